#!/usr/bin/env bash
# peltaro when its X server ends under it, as a log-out can end the server before any
# signal reaches the program: it ends as at a log-out's signal. An alarm added through the
# editor and an option changed are in "Configures.xml", "SoundList.xml" is written, the
# show socket is gone and the exit code is 0; a save that fails then ends it with 1, with
# the other file written and the failure on stderr. A start that fails before the main
# window exists (its error box open when the server ends) writes nothing. All this also when
# Qt's report of the broken connection is switched off. A log-out through a session manager
# writes both files while the program runs on, and its end ends the program with 0.
#   tests/e2e/DisplayGone.sh <peltaro> <session manager stand-in>
set -euo pipefail
. "$(dirname "$0")/../../tools/xserver.sh"
PELTARO=$(realpath "$1")
SESSION=$(realpath "$2")
WORK=$(mktemp -d)
trap 'xserver_stop; rm -rf "$WORK"' EXIT
export HOME=$WORK/home XDG_CONFIG_HOME=$WORK/home/.config XDG_RUNTIME_DIR=$WORK/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM SESSION_MANAGER
DATA="$HOME/Documents/Quorinex Peltaro"

fail() { echo "FAIL: $*" >&2; cat "$WORK/openbox.log" >&2 2>/dev/null || true; cat "$WORK/err" >&2 2>/dev/null || true; exit 1; }
# Waits up to 20 s for a command to succeed.
wait_for() { for _ in $(seq 200); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done; return 1; }
# The window manager's start reads its menus and themes from disk: on a machine busy with
# the other tests it is given a minute, and what it said is shown when it does not come.
wait_for_wm() { for _ in $(seq 600); do wm_up >/dev/null 2>&1 && return 0; sleep 0.1; done; return 1; }
shown() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 | grep .; }
windows() { xdotool search --onlyvisible --name "^Quorinex Peltaro\$" 2>/dev/null | wc -l; }
editor_open() { [ "$(windows)" -eq 2 ]; }
editor_closed() { [ "$(windows)" -eq 1 ]; }
wm_up() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"; }
# A fresh X server with a window manager, and the program started on it.
start() {
  xserver_start "$WORK" || exit 1
  openbox >>"$WORK/openbox.log" 2>&1 &
  wait_for_wm || fail "openbox did not take the screen"
  "$PELTARO" "$@" 2>"$WORK/err" & P=$!
}
# Ends the X server under the program; the program must end within 10 s. Sets RC.
end_display() {
  xserver_stop
  for _ in $(seq 100); do kill -0 $P 2>/dev/null || break; sleep 0.1; done
  if kill -0 $P 2>/dev/null; then kill -KILL $P; fail "still running 10 s after its X server ended"; fi
  RC=0; wait $P || RC=$?
}

# An alarm of the given name added through the editor; the Alarm Clock tab is left open.
add_alarm() {
  wait_for shown "Quorinex Peltaro" || fail "no window appeared"
  W=$(shown "Quorinex Peltaro")
  sleep 0.5
  xdotool windowactivate --sync "$W" key ctrl+Tab
  sleep 0.5
  xdotool mousemove --window "$W" 30 455 click 1  # "New" on the Alarm Clock tab
  wait_for editor_open || fail "no alarm editor"
  sleep 0.5
  xdotool type --delay 20 "$1"
  xdotool key Return
  wait_for editor_closed || fail "the editor stayed open"
}

# 1. An alarm added through the editor and "Play tick" unticked, then the server ends.
start
add_alarm "Kept at log-out"
xdotool windowactivate --sync "$W" key ctrl+Tab
sleep 0.5
xdotool mousemove --window "$W" 34 137 click 1  # "Play tick" on the Options tab
sleep 0.5
import -window root "$WORK/before.png" 2>/dev/null || true
[ ! -e "$DATA/Configures.xml" ] || fail "Configures.xml written before the end"
end_display
[ "$RC" -eq 0 ] || fail "exit code $RC when the X server ended"
grep -q "<Name>Kept at log-out</Name>" "$DATA/Configures.xml" || fail "the alarm is not in Configures.xml"
grep -q "<PlayTick>false</PlayTick>" "$DATA/Configures.xml" || fail "the unticked Play tick is not in Configures.xml"
[ -f "$DATA/SoundList.xml" ] || fail "SoundList.xml not written"
[ -f "$XDG_CONFIG_HOME/autostart/Quorinex Peltaro.desktop" ] || fail "no autostart entry"
[ -z "$(find "$XDG_RUNTIME_DIR" -type s)" ] || fail "the show socket was left: $(find "$XDG_RUNTIME_DIR" -type s)"

# 2. "SoundList.xml" cannot be written: no box (there is no display), "Configures.xml" is
#    written, the failure is on stderr, and the exit code is 1.
start
wait_for shown "Quorinex Peltaro" || fail "no window before the failing save"
rm -f "$DATA/Configures.xml" "$DATA/SoundList.xml" && mkdir "$DATA/SoundList.xml"
end_display
[ "$RC" -eq 1 ] || fail "exit code $RC after a failed save when the X server ended"
grep -q "<Name>Kept at log-out</Name>" "$DATA/Configures.xml" || fail "Configures.xml not saved beside the failed save"
grep -q "SoundList.xml" "$WORK/err" || fail "the failure was not told on stderr"
rmdir "$DATA/SoundList.xml"

# 3. A "Configures.xml" that does not load: the start ends before the main window with its
#    error box; the server ends while the box is open. Nothing is written.
printf 'not xml' >"$DATA/Configures.xml"
touch -d "2001-01-01" "$DATA/Configures.xml"
rm -f "$XDG_CONFIG_HOME/autostart/Quorinex Peltaro.desktop"
start
wait_for shown "Application Error" || fail "no error box for a Configures.xml that does not load"
end_display
[ "$RC" -ne 0 ] || fail "exit code 0 after a failed start"
[ "$(cat "$DATA/Configures.xml")" = "not xml" ] || fail "Configures.xml was written after a failed start"
[ "$(stat -c %Y "$DATA/Configures.xml")" = "$(date -d 2001-01-01 +%s)" ] || fail "Configures.xml was touched"
[ ! -e "$DATA/SoundList.xml" ] || fail "SoundList.xml was written after a failed start"
[ ! -e "$XDG_CONFIG_HOME/autostart/Quorinex Peltaro.desktop" ] || fail "the autostart entry was written after a failed start"

# 4. Qt's report of the broken connection switched off by a logging rule: the program ends
#    the same way at Qt's exit.
rm -f "$DATA/Configures.xml"
QT_LOGGING_RULES="default.warning=false" start
wait_for shown "Quorinex Peltaro" || fail "no window with the report switched off"
end_display
[ "$RC" -eq 0 ] || fail "exit code $RC when the X server ended, its report switched off"
[ -f "$DATA/Configures.xml" ] || fail "Configures.xml not written when the X server ended, its report switched off"

# 5. During an import whose converter waits on its source (a pipe nobody writes): the
#    program ends with 0 and its converter with it. Run from a program folder of its own,
#    so that its converter is told apart from any other test's.
APP="$WORK/app"
mkdir -p "$APP"
ln "$PELTARO" "$APP/peltaro" 2>/dev/null || cp "$PELTARO" "$APP/peltaro"
ln "$(dirname "$PELTARO")/drumelin" "$APP/drumelin" 2>/dev/null || cp "$(dirname "$PELTARO")/drumelin" "$APP/drumelin"
ln -s "$(dirname "$PELTARO")/Resource" "$APP/Resource"
converter_pids() {
  find /proc/[0-9]*/exe -maxdepth 0 -lname "$APP/drumelin" 2>/dev/null | cut -d/ -f3
  return 0
}
converters() { converter_pids | wc -l; }
no_converter() { [ "$(converters)" -eq 0 ]; }
trap 'kill -KILL $(converter_pids) 2>/dev/null || true; xserver_stop; rm -rf "$WORK"' EXIT
mkfifo "$WORK/Piped.wav"
PELTARO_ALL=$PELTARO PELTARO=$APP/peltaro
start
PELTARO=$PELTARO_ALL
wait_for shown "Quorinex Peltaro" || fail "no window for the import"
W=$(shown "Quorinex Peltaro")
sleep 0.5
xdotool windowactivate --sync "$W" key ctrl+Tab ctrl+Tab
sleep 0.5
xdotool mousemove --window "$W" 260 266 click 1  # "Browse..." on the Options tab
wait_for shown "Open" || fail "Browse... opened no file dialog"
sleep 0.5
xdotool type --delay 20 "$WORK/Piped.wav"
xdotool key Return
wait_for shown "Import..." || fail "no import dialog"
[ "$(converters)" -eq 1 ] || fail "no converter waits for the source"
end_display
[ "$RC" -eq 0 ] || fail "exit code $RC when the X server ended during an import"
for _ in $(seq 20); do no_converter && break; sleep 0.1; done
no_converter || fail "the converter outlived the program"

# 6. A log-out through a session manager: asked to save, the program writes both files and
#    runs on; told to end, it ends with 0.
rm -f "$DATA/Configures.xml" "$DATA/SoundList.xml"
xserver_start "$WORK" || exit 1
openbox >>"$WORK/openbox.log" 2>&1 &
wait_for_wm || fail "openbox did not take the screen"
coproc SM { exec "$SESSION" "$PELTARO" 2>"$WORK/err"; }
SM_IN=${SM[1]} SM_OUT=${SM[0]} P=$SM_PID
add_alarm "Kept at session end"
echo save >&"$SM_IN"
read -t 20 -r SAID <&"$SM_OUT" || fail "the program did not answer the session manager's save"
[ "$SAID" = saved ] || fail "the session manager says: $SAID"
grep -q "<Name>Kept at session end</Name>" "$DATA/Configures.xml" || fail "the alarm is not in Configures.xml after the session's save"
[ -f "$DATA/SoundList.xml" ] || fail "SoundList.xml not written at the session's save"
shown "Quorinex Peltaro" >/dev/null || fail "the window went at the session's save"
echo die >&"$SM_IN"
for _ in $(seq 100); do kill -0 $P 2>/dev/null || break; sleep 0.1; done
kill -0 $P 2>/dev/null && fail "still running 10 s after the session manager told it to end"
RC=0; wait $P || RC=$?
[ "$RC" -eq 0 ] || fail "exit code $RC at the session's end"
echo "display gone: all checks passed"
