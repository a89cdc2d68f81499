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
