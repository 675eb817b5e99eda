#!/usr/bin/env bash
# peltaro on a real X server (Xvfb), with a real notification area (trayer):
# the window appears with its title and size; started at log-in it hides in the tray;
# a second start brings it back and ends with 0; SIGTERM ends it through the shut-down,
# which saves; minimised under a window manager it hides in the tray with its balloon
# beside the icon.
#   tests/e2e/WindowUnderX.sh <peltaro>
set -euo pipefail
PELTARO=$1
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export HOME=$WORK/home XDG_CONFIG_HOME=$WORK/home/.config XDG_RUNTIME_DIR=$WORK/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM
export PELTARO WORK
exec xvfb-run -a -s '-screen 0 1024x768x24' bash -euo pipefail -c '
fail() { echo "FAIL: $*" >&2; exit 1; }
DATA="$HOME/Documents/Quorinex Peltaro"
# Waits up to 20 s for a command to succeed.
wait_for() { for _ in $(seq 200); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done; return 1; }
window() { xdotool search --name "^Quorinex Peltaro\$" | head -n 1; }
visible() { xdotool search --onlyvisible --name "^Quorinex Peltaro\$" | grep -q .; }
hidden() { [ -n "$(window)" ] && ! visible; }
stop() {  # SIGTERM, then the exit code must be 0
  kill -TERM "$1"; local rc=0; wait "$1" || rc=$?
  [ "$rc" -eq 0 ] || fail "exit code $rc after SIGTERM"
}

# 1. A plain start shows the window with its caption and its fixed size.
"$PELTARO" & P=$!
wait_for visible || fail "no window appeared"
W=$(window)
[ "$(xdotool getwindowname "$W")" = "Quorinex Peltaro" ] || fail "title: $(xdotool getwindowname "$W")"
GEOMETRY=$(xdotool getwindowgeometry "$W" | sed -n "s/.*Geometry: //p")
[ "$GEOMETRY" = "429x501" ] || fail "size $GEOMETRY"
import -window root "$WORK/window.png" 2>/dev/null || true
stop $P
[ -f "$DATA/Configures.xml" ] || fail "nothing saved at SIGTERM"
[ -f "$XDG_CONFIG_HOME/autostart/Quorinex Peltaro.desktop" ] || fail "no autostart entry"

# 2. With a notification area, a start at log-in hides the window in it ...
trayer --expand true --widthtype request >/dev/null 2>&1 & TRAYER=$!
sleep 1
"$PELTARO" /StartUp & P=$!
wait_for hidden || fail "the window was not hidden at log-in"
# ... and a second start brings it back and ends with 0, leaving the first running.
rc=0; timeout 20 "$PELTARO" || rc=$?
[ "$rc" -eq 0 ] || fail "second start ended with $rc"
wait_for visible || fail "the second start did not bring the window back"
kill -0 $P || fail "the first instance ended"
[ "$(xdotool search --name "^Quorinex Peltaro\$" | wc -l)" -eq 1 ] || fail "more than one main window"
stop $P
kill $TRAYER 2>/dev/null || true

# 3. Under a window manager, minimising hides the window in the notification area, and
#    the balloon that tells how to bring it back points at the icon in the corner of the area,
#    not at the top-left corner of the screen.
openbox >/dev/null 2>&1 & WM=$!
trayer --edge bottom --align right --widthtype pixel --width 100 --heighttype pixel --height 24 >/dev/null 2>&1 & TRAYER=$!
sleep 1
"$PELTARO" & P=$!
wait_for visible || fail "no window appeared under the window manager"
sleep 1
xdotool windowminimize "$(window)"
wait_for hidden || fail "minimising did not hide the window in the tray"
# The balloon is the one wide, low window of the program that is shown now.
balloon() {
  for w in $(xdotool search --onlyvisible --class peltaro); do
    eval "$(xdotool getwindowgeometry --shell "$w")"
    if [ "$WIDTH" -gt 100 ] && [ "$HEIGHT" -lt 200 ]; then echo "$X $Y"; return 0; fi
  done
  return 1
}
wait_for balloon || fail "no balloon after hiding in the tray"
read -r BX BY <<< "$(balloon)"
import -window root "$WORK/balloon.png" 2>/dev/null || true
[ "$BX" -gt 512 ] && [ "$BY" -gt 384 ] || fail "the balloon is at $BX,$BY, far from the tray icon at the bottom right"
stop $P
kill $TRAYER $WM 2>/dev/null || true
echo "window under X: all checks passed"
'
