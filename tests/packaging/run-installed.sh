#!/usr/bin/env bash
# run-installed.sh PREFIX WORK: the installed program, moved to another prefix and started with
# an empty environment, prints the demo's first status line within its deadline, loads its
# libraries from its own prefix and ends with status 0 on SIGTERM.
source "$(dirname "$0")/common.sh"
prefix=$1 work=$2
deadline=10
expected='{"title":"Nora Vale - Harbour Lights ","image":null}'

rm -rf "$work"
mkdir -p "$work"
cp -a "$prefix" "$work/moved"
program=$work/moved/bin/melobar

version=$(timeout "$deadline" env -i "$program" --version) || fail "melobar --version failed"
[[ $version =~ ^melobar\ [0-9.]+\ \(Audrix\ [0-9.]+\)$ ]] || fail "unexpected version text: $version"

while read -r library arrow path _; do
  if [[ $library == libAudrix* || $library == libMelobar* ]]; then
    [[ $arrow == "=>" && $(realpath "$path") == "$work/moved/lib/"* ]] ||
      fail "$library is loaded from '$path', not from the moved prefix"
  fi
done < <(env -i ldd "$program")

coproc MELOBAR { exec env -i "$program" --headless --demo 2>&1; }
pid=$MELOBAR_PID
if ! IFS= read -r -t "$deadline" line <&"${MELOBAR[0]}"; then
  kill -KILL "$pid" 2>/dev/null || true
  fail "no status line within ${deadline}s"
fi
[[ $line == "$expected" ]] || { kill -KILL "$pid"; fail "first line '$line', not '$expected'"; }

kill -TERM "$pid"
for ((waited = 0; waited < deadline * 10; ++waited)); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  kill -KILL "$pid"
  fail "melobar did not end within ${deadline}s of SIGTERM"
fi
status=0
wait "$pid" || status=$?
((status == 0)) || fail "melobar ended with status $status on SIGTERM"
