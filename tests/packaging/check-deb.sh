#!/usr/bin/env bash
# check-deb.sh BUILD WORK: builds the Debian package as `make deb` does and checks it: control
# fields, files under /usr only with everything an installed prefix holds, a machine-readable
# copyright file in every package built, a dependency on the Debian package of every system
# library its programs and libraries need, and ldconfig run on install. Exit 77 (skipped) where the Debian tools are missing.
source "$(dirname "$0")/common.sh"
build=$1 work=$2
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
for tool in dpkg-deb dpkg-shlibdeps dpkg; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is missing"; exit 77; }
done

rm -rf "$work"
mkdir -p "$work"
timeout 240 cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack -G DEB"; }
debs=("$work"/melobar_*.deb)
((${#debs[@]} == 1)) && [[ -f ${debs[0]} ]] || fail "no single melobar_*.deb in $work"
deb=${debs[0]}

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == melobar ]] || fail "Package: $(field Package)"
[[ $(field Section) == sound ]] || fail "Section: $(field Section)"
[[ $(field Architecture) == "$(dpkg --print-architecture)" ]] || fail "Architecture: $(field Architecture)"
[[ -n $(field Version) && -n $(field Maintainer) && -n $(field Description) ]] ||
  fail "Version, Maintainer or Description empty"

listing=$(dpkg-deb -c "$deb" | awk '{print $6}')
if outside=$(grep -v '^\./usr/' <<<"$listing" | grep -vx '\./'); then
  fail "files outside /usr: $outside"
fi
while read -r _ path _; do
  grep -qx "\./usr/$path" <<<"$listing" || fail "the package lacks /usr/$path"
done < <(expected_files)

# Each package's copyright file, in /usr/share/doc under the package's own name.
for each in "$work"/*.deb; do
  package=$(dpkg-deb -f "$each" Package)
  mkdir "$work/doc-$package"
  dpkg-deb -x "$each" "$work/doc-$package"
  check_copyright "$work/doc-$package/usr/share/doc/$package/copyright" "$source_dir/LICENSE"
done

# Every system library needed by a packaged ELF file must come from a package in Depends.
mkdir "$work/tree"
dpkg-deb -x "$deb" "$work/tree"
depends=$(field Depends)
# The Debian package of a library file. dpkg knows a file by the path it was unpacked to, which
# on a merged-/usr system may be the /lib or the /usr/lib spelling.
owner_of() {
  local path candidate
  path=$1
  for candidate in "$path" "${path#/usr}" "/usr$path" "$(readlink -f "$path")"; do
    if dpkg -S "$candidate" >/dev/null 2>&1; then
      dpkg -S "$candidate" | sed -n '1s/:.*//p'
      return
    fi
  done
  fail "no Debian package holds $path"
}
system_libraries=$(ldconfig -p)
owners=()
while IFS= read -r elf; do
  for needed in $(readelf -d "$elf" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    [[ -e $work/tree/usr/lib/$needed ]] && continue
    path=$(awk -v lib="$needed" '$1 == lib && !found {print $NF; found = 1}' <<<"$system_libraries")
    [[ -n $path ]] || fail "$needed is not a system library"
    owners+=("$(owner_of "$path")")
  done
done < <(elf_files "$work/tree")
# The package names of Depends, one a line, without versions and alternatives' bars.
depended=$(sed 's/ *([^)]*)//g; s/ *[,|] */\n/g' <<<"$depends")
for owner in $(printf '%s\n' "${owners[@]}" | sort -u); do
  grep -qxF "$owner" <<<"$depended" || fail "Depends lacks $owner: $depends"
done
if grep -qiE '^(melobar|libaudrix)' <<<"$depended"; then
  fail "the package depends on itself: $depends"
fi

# The desktop's palette through Qt's GTK theme, Qt's Wayland plugin, and a font for CJK titles.
recommends=$(field Recommends)
for wanted in qt6-gtk-platformtheme qt6-wayland; do
  grep -qE "(^|, )$wanted(,|\$)" <<<"$recommends" || fail "Recommends lacks $wanted: $recommends"
done
grep -qE '(^|, )fonts-noto-cjk \| fonts-wqy-microhei(,|$)' <<<"$recommends" ||
  fail "Recommends lacks a CJK font: $recommends"

mkdir "$work/control"
dpkg-deb -e "$deb" "$work/control"
grep -q ldconfig "$work/control/postinst" 2>/dev/null || grep -q ldconfig "$work/control/triggers" 2>/dev/null ||
  fail "installing does not run ldconfig for the package's libraries in /usr/lib"
grep -q '^libAudrix 1 melobar' "$work/control/shlibs" || fail "no shlibs entry for libAudrix.so.1"
