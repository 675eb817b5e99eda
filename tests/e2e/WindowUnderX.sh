#!/usr/bin/env bash
# peltaro on a real X server (Xvfb), with a real notification area (trayer):
# the window appears with its title and size; started at log-in it hides in the tray;
# a second start brings it back and ends with 0; SIGTERM ends it through the shut-down,
# which saves; minimised under a window manager it hides in the tray with its balloon
# beside the icon, and a click on the balloon or a second start restores it; with no sound
# output that opens, a countdown set in its fields still ends with its alert. From a
# program folder of its own: SIGTERM during a sound import ends it
# at once, saved, with no converter left; a program file replaced while it runs (as an
# upgrade does) is still the one the autostart entry starts, and one whose folder is moved
# while it runs is started from the new place; a save that fails at exit is reported in
# one box while the closed window stays closed, the other file is saved, and the exit
# code is 1.
#   tests/e2e/WindowUnderX.sh <peltaro>
set -euo pipefail
. "$(dirname "$0")/../../tools/xserver.sh"
PELTARO=$(realpath "$1")
WORK=$(mktemp -d)
trap 'xserver_stop; rm -rf "$WORK"' EXIT
export HOME=$WORK/home XDG_CONFIG_HOME=$WORK/home/.config XDG_RUNTIME_DIR=$WORK/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM
export PELTARO WORK
xserver_start "$WORK" 1024x768x24 || exit 1
bash -euo pipefail -c '
fail() {
  local state="no longer answers"
  xdpyinfo >/dev/null 2>&1 && state="still answers"
  echo "FAIL: $* (X server $DISPLAY, which $state; its log follows)" >&2; cat "$WORK/xvfb.log" >&2; exit 1
}
DATA="$HOME/Documents/Quorinex Peltaro"
# xdotool search ends with an X error, having found nothing, when a window goes while it
# searches (a process that has just ended loses its windows when the X server sees it go):
# it searches again then.
search() {
  local found
  for _ in $(seq 20); do
    found=$(xdotool search "$@" 2>"$WORK/search.err") && { echo "$found"; return 0; }
    grep -q "X Error" "$WORK/search.err" || return 1
  done
  return 1
}
# Waits up to 20 s for a command to succeed.
wait_for() { for _ in $(seq 200); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done; return 1; }
window() { search --name "^Quorinex Peltaro\$" | head -n 1; }
visible() { search --onlyvisible --name "^Quorinex Peltaro\$" | grep -q .; }
hidden() { [ -n "$(window)" ] && ! visible; }
stop() {  # SIGTERM, then the exit code must be 0
  kill -TERM "$1"; local rc=0; wait "$1" || rc=$?
  [ "$rc" -eq 0 ] || fail "exit code $rc after SIGTERM"
}
# The window that holds the selection of the notification area, 0 when none does: what the
# program asks before it hides in the area. A started trayer takes it only after a while
# (seconds on a loaded machine), and one that is ended gives it up only once the X server
# has seen it go; a program minimised before then only minimises.
tray_owner() {
  python3 - <<"PY"
import ctypes
X = ctypes.CDLL("libX11.so.6")
X.XOpenDisplay.restype = ctypes.c_void_p
X.XOpenDisplay.argtypes = [ctypes.c_char_p]
X.XInternAtom.restype = ctypes.c_ulong
X.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
X.XGetSelectionOwner.restype = ctypes.c_ulong
X.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
D = X.XOpenDisplay(None)
print(X.XGetSelectionOwner(D, X.XInternAtom(D, b"_NET_SYSTEM_TRAY_S0", 0)) if D else 0)
PY
}
tray_up() { [ "$(tray_owner)" != 0 ]; }
tray_gone() { [ "$(tray_owner)" = 0 ]; }
wm_up() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"; }
shown() {  # each shown window of the program: width height x y
  local w g
  for w in $(search --onlyvisible --class peltaro); do
    g=$(xdotool getwindowgeometry --shell "$w" 2>/dev/null) || continue  # gone meanwhile
    eval "$g"
    echo "$WIDTH $HEIGHT $X $Y"
  done
}
# Hidden in the notification area: the main window is not shown, its icon in the area is.
# A window manager that only minimised the window would also leave it unshown.
in_tray() { hidden && shown | awk "\$1 <= 64 && \$2 <= 64 { f = 1 } END { exit !f }"; }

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
wait_for tray_up || fail "trayer took no notification area"
"$PELTARO" /StartUp & P=$!
wait_for in_tray || fail "the window was not hidden at log-in"
# ... and a second start brings it back and ends with 0, leaving the first running.
rc=0; timeout 20 "$PELTARO" || rc=$?
[ "$rc" -eq 0 ] || fail "second start ended with $rc"
wait_for visible || fail "the second start did not bring the window back"
kill -0 $P || fail "the first instance ended"
[ "$(search --name "^Quorinex Peltaro\$" | wc -l)" -eq 1 ] || fail "more than one main window"
stop $P
kill $TRAYER 2>/dev/null || true
wait $TRAYER 2>/dev/null || true
wait_for tray_gone || fail "the ended trayer still holds the notification area"

# 3. Under a window manager, minimising hides the window in the notification area, and
#    the balloon that tells how to bring it back points at the icon in the corner of the area,
#    not at the top-left corner of the screen. This run has no sound output that opens.
openbox >/dev/null 2>&1 & WM=$!
trayer --edge bottom --align right --widthtype pixel --width 100 --heighttype pixel --height 24 >/dev/null 2>&1 & TRAYER=$!
wait_for wm_up || fail "openbox did not take the screen"
wait_for tray_up || fail "trayer took no notification area"
SDL_AUDIODRIVER=no-such-driver "$PELTARO" & P=$!
wait_for visible || fail "no window appeared under the window manager"
sleep 1
W=$(window)
xdotool windowminimize "$W"
wait_for in_tray || fail "minimising did not hide the window in the tray"
# The balloon is the one wide, low window of the program that is shown now.
balloon() { shown | awk "\$1 > 100 && \$2 < 200 { print \$3, \$4, \$1, \$2; f = 1; exit } END { exit !f }"; }
wait_for balloon || fail "no balloon after hiding in the tray"
read -r BX BY BW BH <<< "$(balloon)"
import -window root "$WORK/balloon.png" 2>/dev/null || true
[ "$BX" -gt 512 ] && [ "$BY" -gt 384 ] || fail "the balloon is at $BX,$BY, far from the tray icon at the bottom right"
# 3a. A second start brings the window back from the tray within 2 s: mapped, not minimised,
#     and the icon leaves the area. So does a click on the text of the next balloon.
restored() { xwininfo -id "$W" | grep -q IsViewable && xprop -id "$W" WM_STATE | grep -q "window state: Normal"; }
no_icon() { shown | awk "\$1 <= 64 && \$2 <= 64 { f = 1 } END { exit f }"; }
within_2s() { for _ in $(seq 20); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done; return 1; }
rc=0; timeout 20 "$PELTARO" || rc=$?
[ "$rc" -eq 0 ] || fail "second start ended with $rc"
within_2s restored || fail "a second start left the window in the tray"
within_2s no_icon || fail "the tray icon stayed after a second start"
xdotool windowminimize "$W"
wait_for in_tray || fail "minimising again did not hide the window in the tray"
wait_for balloon || fail "no balloon after hiding in the tray again"
read -r BX BY BW BH <<< "$(balloon)"
xdotool mousemove $((BX + BW / 2)) $((BY + BH / 2)) click 1
within_2s restored || fail "a click on the balloon did not bring the window back"
within_2s no_icon || fail "the tray icon stayed after a click on the balloon"
# 3b. With no sound output, a countdown of 5 s set in its fields ends with its alert box
#     within 8 s: the expand button, the seconds field, the start button, all in the row at
#     the bottom of the window (in the window: the row is 41 pixels high from y = 448).
eval "$(xwininfo -id "$W" | awk "/Absolute upper-left X/ { print \"WX=\" \$NF } /Absolute upper-left Y/ { print \"WY=\" \$NF }")"
at() { xdotool mousemove $((WX + $1)) $((WY + $2)) click "${@:3}" 1; }
at 18 468
sleep 1
at 252 469 --repeat 2
sleep 0.3
xdotool type 5
sleep 0.3
at 54 468
T0=$(date +%s%N)
alert_box() {  # a box of the program: a shown window of its title that is not the main window
  local w g
  for w in $(search --onlyvisible --name "^Quorinex Peltaro\$"); do
    [ "$w" = "$W" ] && continue
    g=$(xdotool getwindowgeometry --shell "$w" 2>/dev/null) || continue
    eval "$g"; [ "$WIDTH" -gt 64 ] && return 0
  done
  return 1
}
for _ in $(seq 80); do alert_box && break; sleep 0.1; done
import -window root "$WORK/countdown.png" 2>/dev/null || true
alert_box || fail "no alert 8 s after a 5-second countdown started with no sound output"
echo "countdown of 5 s without sound output alerted after $(( ($(date +%s%N) - T0) / 1000000 )) ms"
xdotool key Return
stop $P

# 4. From a program folder of its own, as installed: the program, its converter, its pictures.
APP="$WORK/app"
mkdir -p "$APP"
ln "$PELTARO" "$APP/peltaro" 2>/dev/null || cp "$PELTARO" "$APP/peltaro"
ln "$(dirname "$PELTARO")/drumelin" "$APP/drumelin" 2>/dev/null || cp "$(dirname "$PELTARO")/drumelin" "$APP/drumelin"
ln -s "$(dirname "$PELTARO")/Resource" "$APP/Resource"
converter_pids() {  # converters of this folder still running
  local p
  for p in /proc/[0-9]*; do [ "$(readlink "$p/exe" 2>/dev/null)" = "$APP/drumelin" ] && echo "${p#/proc/}"; done
  return 0
}
converters() { converter_pids | wc -l; }
importing() { search --onlyvisible --name "^Import...\$" | grep -q .; }
files_open() { search --onlyvisible --name "^Open\$" | grep -q .; }

# 4a. SIGTERM while the import dialog waits on its converter (the source is a pipe nobody
#     writes) ends the program within a few seconds, saved, the converter gone.
mkfifo "$WORK/Piped.wav"
rm -f "$DATA/Configures.xml"
"$APP/peltaro" & P=$!
wait_for visible || fail "no window for the import"
sleep 1
W=$(window)
xdotool windowactivate --sync "$W" key ctrl+Tab ctrl+Tab
sleep 0.5
# The middle of "Browse..." on the Options tab.
xdotool mousemove --window "$W" 260 266 click 1
wait_for files_open || fail "Browse... opened no file dialog"
sleep 0.5
xdotool type --delay 20 "$WORK/Piped.wav"
xdotool key Return
wait_for importing || fail "no import dialog"
[ "$(converters)" -eq 1 ] || fail "no converter waits for the source"
import -window root "$WORK/import.png" 2>/dev/null || true
T0=$(date +%s%N)
kill -TERM $P; rc=0
for _ in $(seq 50); do kill -0 $P 2>/dev/null || break; sleep 0.1; done
if kill -0 $P 2>/dev/null; then
  kill -KILL $P $(converter_pids)  # a left converter would hold the output open
  fail "still running 5 s after SIGTERM during an import"
fi
wait $P || rc=$?
echo "ended $(( ($(date +%s%N) - T0) / 1000000 )) ms after SIGTERM during an import"
[ "$rc" -eq 0 ] || fail "exit code $rc after SIGTERM during an import"
[ -f "$DATA/Configures.xml" ] || fail "nothing saved at SIGTERM during an import"
[ "$(converters)" -eq 0 ] || { kill -KILL $(converter_pids); fail "a converter was left running"; }

# 4b. A program file replaced while it runs, as a package upgrade moves a new file over it:
#     the autostart entry still names the program path.
"$APP/peltaro" & P=$!
wait_for visible || fail "no window before the upgrade"
cp "$PELTARO" "$APP/peltaro.new" && mv -f "$APP/peltaro.new" "$APP/peltaro"
stop $P
ENTRY="$XDG_CONFIG_HOME/autostart/Quorinex Peltaro.desktop"
grep -qxF "Exec=\"$APP/peltaro\" /StartUp" "$ENTRY" || fail "autostart entry after an upgrade: $(grep Exec "$ENTRY")"

# 4c. The program folder moved while the program runs: the autostart entry names the new place.
"$APP/peltaro" & P=$!
wait_for visible || fail "no window before the folder is moved"
mv "$APP" "$WORK/moved app"
stop $P
mv "$WORK/moved app" "$APP"
grep -qxF "Exec=\"$WORK/moved app/peltaro\" /StartUp" "$ENTRY" || fail "autostart entry after a move: $(grep Exec "$ENTRY")"

# 4d. "SoundList.xml" cannot be written at exit: one "Application Error" box, while which
#     the closed window stays closed and a second start ends with 0; "Configures.xml" is
#     saved; the exit code is 1.
rm -f "$DATA/Configures.xml"
"$APP/peltaro" & P=$!
wait_for visible || fail "no window before the failing save"
rm -f "$DATA/SoundList.xml" && mkdir "$DATA/SoundList.xml"
kill -TERM $P
error_box() { search --onlyvisible --name "^Application Error\$" | grep -q .; }
wait_for error_box || fail "no Application Error box"
[ -f "$DATA/Configures.xml" ] || fail "Configures.xml not saved when SoundList.xml could not be"
rc=0; timeout 20 "$APP/peltaro" || rc=$?
[ "$rc" -eq 0 ] || fail "a second start during the error box ended with $rc"
sleep 2
visible && fail "the closed window came back while the error box was open"
import -window root "$WORK/error.png" 2>/dev/null || true
xdotool windowactivate --sync "$(search --onlyvisible --name "^Application Error\$" | head -n 1)" key Return
rc=0; wait $P || rc=$?
[ "$rc" -eq 1 ] || fail "exit code $rc after a failed save"
rmdir "$DATA/SoundList.xml"
kill $TRAYER $WM 2>/dev/null || true
echo "window under X: all checks passed"
'
