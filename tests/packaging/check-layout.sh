#!/usr/bin/env bash
# check-layout.sh PREFIX SOURCE BUILD: the installed tree holds every expected file; programs
# and libraries find their libraries only through $ORIGIN, and every one of the project's
# libraries they need is installed; no installed text file points back into the source or build
# tree other than as the prefix (compiled files may, in their debugging information).
source "$(dirname "$0")/common.sh"
prefix=$1 source_dir=$2 build_dir=$3

while read -r kind path target; do
  case $kind in
    f) [[ -f $prefix/$path && ! -L $prefix/$path ]] || fail "missing file $path" ;;
    x) [[ -f $prefix/$path && -x $prefix/$path ]] || fail "missing program $path" ;;
    l) [[ -L $prefix/$path ]] || fail "missing link $path"
       [[ $(readlink "$prefix/$path") == "$target" ]] ||
         fail "$path links to $(readlink "$prefix/$path"), not $target" ;;
  esac
done < <(expected_files)

for size in 16 22 24 32 48 64 128 256; do
  icon=$prefix/share/icons/hicolor/${size}x${size}/apps/melobar.png
  file -b "$icon" | grep -q "^PNG image data, $size x $size," ||
    fail "$icon is not a ${size}x${size} PNG: $(file -b "$icon")"
done

while IFS= read -r elf; do
  name=${elf#"$prefix"/}
  runpath=$(readelf -d "$elf" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p; s/.*(RPATH).*\[\(.*\)\]/\1/p')
  # Modules in lib/melobar find the libraries one folder up.
  expected='$ORIGIN/../lib'
  [[ $name == lib/melobar/* ]] && expected='$ORIGIN/..'
  [[ $runpath == "$expected" ]] || fail "$name has run path '$runpath', not $expected"
  for needed in $(readelf -d "$elf" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    if [[ $needed == libAudrix* || $needed == libMelobar* ]]; then
      [[ -e $prefix/lib/$needed ]] || fail "$name needs $needed, which is not installed"
    fi
  done
done < <(elf_files "$prefix")

# The prefix itself (inside the build tree here) may be named, as in the pkg-config file.
while IFS= read -r file; do
  content=$(<"$file")
  content=${content//"$prefix"/}
  [[ $content != *"$source_dir"* && $content != *"$build_dir"* ]] ||
    fail "${file#"$prefix"/} names the source or build tree"
done < <(grep -rlIF -e "$source_dir" -e "$build_dir" "$prefix" || true)
