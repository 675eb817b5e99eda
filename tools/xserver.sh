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
# The server picks its display itself (-displayfd, with no number given): it takes the
# first number whose sockets it can make, and a server that already listens on a number,
# named or abstract, keeps that number, so two servers starting together never share one.
# A number picked by a script (xvfb-run -a, or one at random) can be taken meanwhile, or
# be held in a way the script does not see. The server names the number it took on the
# descriptor once it listens.
#
# Without -noreset the server resets each time its last client goes: the check that it
# answers is such a client, and a program that connects while the server resets (a while,
# on a loaded machine) is refused ("could not connect to display").

XSERVER_PID=

xserver_start() {
  local work=$1 screen=${2:-1024x768x24} n=
  : >"$work/display"
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
  XSERVER_PID=$!
  # The number comes as one line; a loaded machine may take a while to start the server.
  for _ in $(seq 600); do
    read -r n <"$work/display" 2>/dev/null && break
    n=
    kill -0 "$XSERVER_PID" 2>/dev/null || break
    sleep 0.1
  done
  if [ -n "$n" ] && DISPLAY=":$n" xdpyinfo >/dev/null 2>&1; then
    export DISPLAY=":$n"
    return 0
  fi
  xserver_stop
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
