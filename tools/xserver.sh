# A private X server (Xvfb) for the scripts that run the program on a real display: the
# end-to-end test and the window benchmark. Sourced, not run:
#
#   . tools/xserver.sh
#   trap 'xserver_stop; rm -rf "$WORK"' EXIT
#   xserver_start "$WORK" [screen, 1024x768x24 unless given] || exit 1
#
# xserver_start exports DISPLAY for the server it started; its log is "$WORK/xvfb.log",
# printed on stderr when no server could be had. xserver_stop ends it (and does nothing
# when there is none), so the caller's exit trap may call it at any time.
#
# xvfb-run -a picks the first number without a lock file, which another server starting
# at the same moment may take too, and it does not see a display whose socket is only an
# abstract one (a container may share the abstract sockets of a host's :0 without its
# lock file; a client tries the abstract socket first). So a number is taken at random,
# checked free of lock files and sockets, named or abstract, in this network namespace;
# the server names the number once it listens, and is asked once whether it answers; a
# number taken meanwhile is tried again with another.

XSERVER_PID=

xserver_display_free() {
  [ ! -e "/tmp/.X$1-lock" ] && [ ! -e "/tmp/.X11-unix/X$1" ] &&
    ! grep -q "/tmp/.X11-unix/X$1\$" /proc/net/unix 2>/dev/null
}

xserver_start() {
  local work=$1 screen=${2:-1024x768x24} n
  for _ in $(seq 20); do
    n=$((100 + RANDOM % 900))
    xserver_display_free "$n" || continue
    : >"$work/display"
    Xvfb ":$n" -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    XSERVER_PID=$!
    for _ in $(seq 200); do
      [ -s "$work/display" ] && break
      kill -0 "$XSERVER_PID" 2>/dev/null || break
      sleep 0.1
    done
    if [ -s "$work/display" ] && DISPLAY=":$n" xdpyinfo >/dev/null 2>&1; then
      export DISPLAY=":$n"
      return 0
    fi
    xserver_stop
  done
  cat "$work/xvfb.log" >&2 2>/dev/null || true
  echo "FAIL: no X server" >&2
  return 1
}

xserver_stop() {
  [ -n "$XSERVER_PID" ] || return 0
  kill "$XSERVER_PID" 2>/dev/null || true
  wait "$XSERVER_PID" 2>/dev/null || true
  XSERVER_PID=
}
