#!/bin/bash
# The example host on folders whose configuration does not load, or whose
# system does not come up: it ends at once with its exit status, names the
# file concerned and skips the run script and the scan; a folder without
# configuration gets one line. Its output reaches a pipe while it waits.
set -uo pipefail
host="$(cd "$1" && pwd)/bin/tavrin-host"
src=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL $1: $2"
    failures=$((failures + 1))
}
show() { sed 's/^/    | /' <<<"$1"; }

# Each case prepares its folder (a copy of the example system unless it says
# otherwise) and gives the exit status and the lines the output must hold.
case_none() { rm -rf "$dir"/*; }
case_no_chan() { rm "$dir/Cnf_Chan.txt"; }
# A run script that would wait a minute is not run on a system that is not up.
case_no_chan_long_run() {
    rm "$dir/Cnf_Chan.txt" && sed -i 's/WaitMsec 1000/WaitMsec 60000/' "$dir/Scri_Run.txt"
}
case_fifo_chan() { rm "$dir/Cnf_Chan.txt" && mkfifo "$dir/Cnf_Chan.txt"; }
case_unit_max() { sed -i '2s/^\(System\( *[0-9]*\)\{3\} *\)16/\120/' "$dir/Cnf_Syst.txt"; }
# Not simulated: the CAN ports open on the stand-in's virtual bus, but the
# serial ports name no device (never the machine's own), so node 1 does not
# start.
case_no_node() { sed -i '2s/1$/0/' "$dir/Cnf_Host.txt"; }
case_fifo_script() { rm "$dir/Scri_Ini.txt" && mkfifo "$dir/Scri_Ini.txt"; }

skipped='^The configuration did not load: no run script, no scan and no channel table\.$'
cases=(
    # name        status  lines the output must hold (one per | )
    "none         2       holds none of the configuration files Cnf_Syst.txt, Cnf_Host.txt, Cnf_Node.txt, Cnf_Unit.txt, Cnf_Limi.txt or Cnf_Chan.txt$"
    "no_chan      1       SystStat 8 .*error 12501h|Can't open Calibrat-n File|^        file: Cnf_Chan.txt \(missing|$skipped|^== Scri_Off.txt"
    "no_chan_long_run 1   SystStat 8 .*error 12501h|$skipped|^== Scri_Off.txt"
    "fifo_chan    1       SystStat 8 .*error 12501h|^        file: Cnf_Chan.txt \(missing|$skipped|^== Scri_Off.txt"
    "unit_max     1       SystStat 8 .*error 10501h|UnitMAX number is exceed|^        file: Cnf_Syst.txt, Cnf_Unit.txt or Cnf_Chan.txt \(a line|$skipped"
    "no_node      1       SystStat 8 .*error 2016001h|^The system did not come up: no run script, no scan and no channel table\.$|^== Scri_Off.txt"
    "fifo_script  0       Scri_Ini.txt: cannot open or close the script|SystStat 76 .*ok|^== Channels"
)
for row in "${cases[@]}"; do
    read -r name status expected <<<"$row"
    dir="$work/$name"
    mkdir -p "$dir"
    cp -r "$src/examples/sim/." "$dir"
    "case_$name"
    out=$(cd "$work" && env -u TAVRIN_CAN0 -u TAVRIN_CAN1 TAVRIN_COM1= TAVRIN_COM2= \
        timeout 5 "$host" "$name" 2>&1)
    got=$?
    before=$failures
    if [ "$got" -eq 124 ]; then
        fail "$name" "did not end within 5 s"
        show "$out"
        continue
    fi
    [ "$got" -eq "$status" ] || fail "$name" "exit status $got, not $status"
    IFS='|' read -ra lines <<<"$expected"
    for line in "${lines[@]}"; do
        grep -qE -- "$line" <<<"$out" || fail "$name" "no line matching: $line"
    done
    if [ "$status" -eq 2 ]; then
        [ "$(wc -l <<<"$out")" -eq 1 ] || fail "$name" "more than one line"
    fi
    if [ "$status" -eq 1 ]; then
        if grep -qE 'SystStat 76|^== Channels|^== Scri_Run.txt' <<<"$out"; then
            fail "$name" "ran the run script or scanned although the system is not up"
        fi
        if [ "$name" = no_node ] && grep -q '^        file:' <<<"$out"; then
            fail "$name" "named a file for a code that concerns none"
        fi
    fi
    [ "$failures" -eq "$before" ] || show "$out"
done

# A long wait in the run script: what was printed before it is in the pipe
# when the host is stopped there.
dir="$work/waiting"
mkdir -p "$dir"
cp -r "$src/examples/sim/." "$dir"
sed -i 's/WaitMsec 1000/WaitMsec 60000/' "$dir/Scri_Run.txt"
out=$(timeout 3 "$host" "$dir" 2>&1)
for line in 'SystStat 8 .*ok' '^  Scri_Run.txt   5  Run05 WaitMsec 60000 .*ok'; do
    grep -qE -- "$line" <<<"$out" || { fail waiting "not in the pipe before the wait: $line"; show "$out"; }
done

[ "$failures" -eq 0 ] || exit 1
echo "example host: broken folders end at once with their status and file"
