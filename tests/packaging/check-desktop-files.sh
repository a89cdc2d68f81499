#!/usr/bin/env bash
# check-desktop-files.sh PREFIX: the installed menu and autostart entries and the AppStream data
# are valid, the AppStream data finds its desktop entry in the tree, and the entries start an
# installed program with an installed theme icon.
source "$(dirname "$0")/common.sh"
prefix=$1
entries=("$prefix/share/applications/melobar.desktop" "$prefix/share/melobar/autostart/melobar.desktop")

for entry in "${entries[@]}"; do
  output=$(desktop-file-validate "$entry" 2>&1) && [[ -z $output ]] ||
    fail "desktop-file-validate $entry: $output"
  exec=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
  [[ -x $prefix/bin/$exec ]] || fail "$entry starts '$exec', which is not in $prefix/bin"
  icon=$(sed -n 's/^Icon=//p' "$entry")
  [[ -f $prefix/share/icons/hicolor/scalable/apps/$icon.svg ]] ||
    fail "$entry names the icon '$icon', which is not in the theme folders"
done
grep -qx 'X-GNOME-Autostart-enabled=true' "${entries[1]}" || fail "the autostart entry is disabled"

metainfo=$prefix/share/metainfo/io.github.melobar.Melobar.metainfo.xml
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate $metainfo"
# validate-tree also checks that the component's launchable desktop entry is installed.
appstreamcli validate-tree --no-net "$prefix" || fail "appstreamcli validate-tree $prefix"
