#!/usr/bin/env bash
# A FIFO at the settings file's place: the program must come up (its error
# box waiting in the event loop) without ever opening the FIFO, whose
# opening for reading would wait for a writer for ever. Checked from
# outside, on the process: its main thread must be waiting in the event
# loop's poll, not for the FIFO's writer (wait_for_partner), within a
# generous time; the elapsed time is printed, not judged.
#   tests/settings/fifo_start_test.sh PROGRAM
set -euo pipefail
program=${1:?usage: $0 PROGRAM}
work=$(mktemp -d)
pid=
cleanup() {
    if [[ -n "$pid" ]]; then
        kill -9 "$pid" 2> /dev/null || true
        wait "$pid" 2> /dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work"/Software "$work"/state
mkfifo "$work"/Software/Quilmaro.conf
start=$(date +%s%N)
XDG_CONFIG_HOME=$work XDG_STATE_HOME=$work/state QT_QPA_PLATFORM=offscreen "$program" &
pid=$!
idle=0
for _ in $(seq 200); do
    sleep 0.05
    [[ -d /proc/$pid ]] || { echo "FAILED: the program ended"; exit 1; }
    if ls -l /proc/"$pid"/fd 2> /dev/null | grep -q 'Quilmaro\.conf'; then
        echo "FAILED: the program opened the FIFO"
        exit 1
    fi
    case $(cat /proc/"$pid"/wchan 2> /dev/null) in
        do_sys_poll) idle=$(( idle + 1 )) ;;
        *) idle=0 ;;
    esac
    # Waiting in the event loop for a few looks in a row: the box is up.
    if (( idle >= 4 )); then
        echo "fifo start test: waiting in the event loop by $(( ($(date +%s%N) - start) / 1000000 )) ms after the start (the last 150 ms of it the looks in a row)"
        exit 0
    fi
done
echo "FAILED: not waiting in the event loop within 10 s (wchan $(cat /proc/"$pid"/wchan 2> /dev/null))"
exit 1
