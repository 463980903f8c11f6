#!/bin/bash
# The CANopen sample system over emulated nodes on the virtual bus: every
# line and request succeeds, the scan measures every channel of both nodes,
# and the node received what the run script wrote.
set -euo pipefail
build=$1
src=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$src/examples/canopen/." "$work"
out=$("$build/bin/tavrin-host" --canopen 0:5 --canopen 0:6 "$work")
fail() { echo "FAIL: $1"; echo "$out"; exit 1; }
grep -q 'Script lines and requests refused: 0\.' <<<"$out" || fail "a line or request was refused"
grep -qE '^  SystStat 76 \(one scan of periodic channels\) +ok' <<<"$out" || fail "the scan did not end"
channels=$(grep -cE '^   0  0  0  [01] [ 0-9][0-9] ' <<<"$out")
[ "$channels" -eq 132 ] || fail "$channels channel lines, expected 132"
if grep -qE '^   0  0  0 .*not measured$' <<<"$out"; then fail "a channel was not measured"; fi
grep -qE '^   0  0  0  0  3 +152\.59 +00000049h  ALARM$' <<<"$out" || fail "channel 3 of node 5"
grep -qE '^   0  0  0  1 50 +2479\.55 +00000049h  ALARM$' <<<"$out" || fail "channel 50 of node 6"
grep -q 'digital output PDO 305h: 01 34 02 00 00 00 00 00' <<<"$out" || fail "port 1 output"
grep -q 'emulated node 6 on CAN0: operational, 64 SYNC frames seen, 64 analogue frames sent' \
    <<<"$out" || fail "node 6 after the scan"
echo "example host: the CANopen system scanned over its emulated nodes"
