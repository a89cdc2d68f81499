#!/usr/bin/env bash
# check-manpage.sh PREFIX: the installed manual page is found by man, renders without warnings,
# and names the same options as `melobar --help` (long options: the short -e of the osascript
# form is not one of the program's), with the help's examples of headless output.
source "$(dirname "$0")/common.sh"
prefix=$1
page=$prefix/share/man/man1/melobar.1.gz

[[ $(MANPATH=$prefix/share/man man -w melobar) == "$page" ]] ||
  fail "man does not find melobar(1) under $prefix/share/man"

# Wide lines, so that no option is broken across two.
warnings=$(MANWIDTH=1000 man --warnings -P cat -l "$page" 2>&1 >/dev/null) || fail "man failed"
[[ -z $warnings ]] || fail "the page renders with warnings: $warnings"
manual=$(MANWIDTH=1000 man -P cat -l "$page")
help=$(timeout 10 env -i "$prefix/bin/melobar" --help) || fail "melobar --help failed"

long_options() { grep -oE -- '--[a-z][a-z0-9-]*' | sort -u; }
help_options=$(long_options <<<"$help")
manual_options=$(long_options <<<"$manual")
[[ -n $help_options ]] || fail "no options found in --help"
only_help=$(comm -23 <(echo "$help_options") <(echo "$manual_options"))
only_manual=$(comm -13 <(echo "$help_options") <(echo "$manual_options"))
[[ -z $only_help ]] || fail "in --help but not in the manual page:" $only_help
[[ -z $only_manual ]] || fail "in the manual page but not in --help:" $only_manual

while IFS= read -r example; do
  grep -qF -- "$example" <<<"$manual" || fail "the help's output example $example is not in the page"
done < <(grep -oE '\{"title".*\}' <<<"$help")
