#!/usr/bin/env bash
# The window's costs, in a Release build without sanitizers:
# - start to the first paint of the main window, median of 20 starts, offscreen and under
#   Xvfb (each start from a fresh process, timed from just before it is spawned);
# - the idle cost of the running program holding 1,000 alarms, under Xvfb for 60 s:
#   CPU time as a share of one core, and its resident memory.
#
#   bench/ui/run.sh <peltaro_window_probe> <peltaro> [starts] [idle seconds]
set -euo pipefail
. "$(dirname "$0")/../../tools/xserver.sh"
PROBE=$1
PELTARO=$2
STARTS=${3:-20}
IDLE=${4:-60}
WORK=$(mktemp -d)
trap 'xserver_stop; rm -rf "$WORK"' EXIT
export HOME=$WORK/home XDG_CONFIG_HOME=$WORK/home/.config XDG_RUNTIME_DIR=$WORK/run SDL_AUDIODRIVER=dummy
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }

first_paint_ms() {  # prints one start's milliseconds from spawn to first paint
  local start end
  start=$(python3 -c 'import time; print(time.monotonic_ns())')
  end=$(BENCH_FIRST_PAINT=1 "$PROBE" 2>/dev/null)
  echo "($end - $start) / 1000000" | bc -l
}

run_starts() {
  for _ in $(seq "$STARTS"); do first_paint_ms; done | median
}

QT_QPA_PLATFORM=offscreen "$PROBE" --alarms 1000 2>/dev/null
printf 'first paint, offscreen: median %.1f ms of %d starts\n' "$(QT_QPA_PLATFORM=offscreen run_starts)" "$STARTS"
xserver_start "$WORK" 1024x768x24 || exit 1
printf 'first paint, Xvfb:      median %.1f ms of %d starts\n' "$(QT_QPA_PLATFORM=xcb run_starts)" "$STARTS"

# Idle: the real program with 1,000 alarms, left alone under Xvfb.
QT_QPA_PLATFORM=xcb "$PELTARO" 2>/dev/null & P=$!
sleep 5
ticks() { awk '{print $14 + $15}' "/proc/$P/stat"; }
HZ=$(getconf CLK_TCK)
T0=$(ticks); S0=$(date +%s.%N)
sleep "$IDLE"
T1=$(ticks); S1=$(date +%s.%N)
RSS=$(awk '/VmRSS/ {print $2}' "/proc/$P/status")
kill -TERM $P; wait $P
echo "idle with 1000 alarms: $(echo "($T1 - $T0) / $HZ / ($S1 - $S0) * 100" | bc -l | xargs printf "%.3f")% of one core over ${IDLE}s, resident $((RSS / 1024)) MB"
