# shellcheck shell=bash
# Sourced by the packaging checks: failures name what is wrong and end the check.
set -euo pipefail

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# Rows of expected-files.txt without comments: "KIND PATH [TARGET]".
expected_files() {
  grep -v '^#' "$(dirname "${BASH_SOURCE[0]}")/expected-files.txt"
}

# The ELF files under a folder (programs and shared libraries, not their links).
elf_files() {
  find "$1" -type f -print0 | while IFS= read -r -d '' file; do
    if [[ $(head -c 4 "$file" | od -An -c | tr -d ' ') == '177ELF' ]]; then
      printf '%s\n' "$file"
    fi
  done
}

# check_copyright FILE LICENSE: FILE is a machine-readable Debian copyright file (DEP-5): the
# format line first, paragraphs of "Field: value" lines and continuation lines, a "Files: *"
# paragraph, every Files paragraph with a Copyright and a License, the text of every licence
# it names present, and the Expat text the same as the terms in LICENSE.
check_copyright() {
  local file=$1 licence=$2 problems
  [[ -f $file ]] || fail "no copyright file $file"
  [[ $(head -n 1 "$file") == 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ]] ||
    fail "$file does not start with the DEP-5 Format line"
  problems=$(awk '
    function close_paragraph() {
      if (files != "") {
        if (!copyright || licence_name == "") print "a Files paragraph without Copyright or License"
        used[licence_name] = 1
      }
      if (licence_name != "" && has_text) text[licence_name] = 1
      files = ""; copyright = 0; licence_name = ""; has_text = 0; field = ""
    }
    /^[ \t]*$/ { close_paragraph(); next }
    /^[ \t]/ { if (field == "") print "a continuation line outside a field: " $0
               if (field == "License") has_text = 1
               next }
    /^[A-Za-z][A-Za-z0-9-]*:/ {
      field = substr($0, 1, index($0, ":") - 1)
      value = substr($0, index($0, ":") + 1); sub(/^[ \t]+/, "", value); sub(/[ \t]+$/, "", value)
      if (field == "Files") { files = value; if (value == "*") all = 1 }
      if (field == "Copyright" && value != "") copyright = 1
      if (field == "License") licence_name = value
      next
    }
    { print "not a field: " $0 }
    END {
      close_paragraph()
      if (!all) print "no \"Files: *\" paragraph"
      for (name in used) if (!(name in text)) print "no text for the licence " name
    }' "$file")
  [[ -z $problems ]] || fail "$file: $problems"
  # The Expat text, continuation lines decoded, against LICENSE after its title and copyright.
  diff <(awk '/^License: Expat$/ {on = 1; next} on && /^[^ \t]/ {on = 0} on {
               sub(/^ /, ""); if ($0 == ".") $0 = ""; print }' "$file" | sed -e '/./,$!d') \
       <(tail -n +5 "$licence") >/dev/null ||
    fail "$file: the Expat text differs from $licence"
}
