#!/bin/bash
# The example host runs every script to its end line, also when a line is
# refused or its operation fails, shows such a line with its error, and labels
# each line with the script it came from.
set -euo pipefail
build=$1
src=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$src/examples/sim/." "$work"
# The first line is refused (no host 5): the script must still run to its end.
# The third is run, but its operation fails (the node is not up yet): the
# engine records the failure, the line's result stays 0. The fourth fails the
# same way at the same address, a repeat the error record does not keep.
cat > "$work/Scri_Ini.txt" <<'SCRIPT'
Label Command  Hs Nd Pr Un Ch Keyword  Data
Bad01 Request  5  0  0  0  0  InitHost 0
Ini02 Request  0  0  0  0  0  InitHost 0
Bad03 Request  0  0  0  9  0  InitUnit 0
Bad04 Request  0  0  0  9  0  InitUnit 0
Ini05 None     99
SCRIPT
out=$("$build/bin/tavrin-host" "$work")
fail() { echo "FAIL: $1"; echo "$out"; exit 1; }
grep -qE '^  Scri_Ini.txt   1  Bad01 .*error a4801h$' <<<"$out" || fail "refused line not shown"
grep -qE '^  Scri_Ini.txt   2  Ini02 .*ok$' <<<"$out" || fail "line after the refused one not run"
grep -qE '^  Scri_Ini.txt   3  Bad03 .*error 19001h$' <<<"$out" || fail "failed operation not shown"
grep -A2 -E '^  Scri_Ini.txt   3  Bad03 ' <<<"$out" | grep -q 'ERROR  2: 19001h; .*Un= 9.* InitDCSunit' \
    || fail "failed operation's error text not shown"
grep -A2 -E '^  Scri_Ini.txt   4  Bad04 .*error 19001h$' <<<"$out" \
    | grep -q 'ERROR  3: 19001h; .*Un= 9.* InitDCSunit' || fail "repeated failure not shown"
grep -qE '^  Scri_Ini.txt   5  Ini05 .*end$' <<<"$out" || fail "script not run to its end line"
# The run script's lines carry its own name and text.
grep -qE '^  Scri_Run.txt   1  Run01 .*ok' <<<"$out" || fail "run script not labelled with its own lines"
grep -qE '^  Scri_Run.txt   8  Run08 .*end' <<<"$out" || fail "run script did not end"
if grep -q 'Scri_Run.txt.*Ini0' <<<"$out"; then fail "an Ini line was shown under Scri_Run.txt"; fi
echo "example host: scripts run to their end lines"
