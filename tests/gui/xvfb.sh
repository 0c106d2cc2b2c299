# Sourced by the window tests: start_xvfb starts Xvfb on the first free display
# number from 91 on, exports DISPLAY and leaves the server's pid in xvfb_pid
# (the caller stops it by that pid). Returns non-zero when none could start.
# The server never resets: by default it resets whenever its last client
# leaves, and a client connecting at that moment is refused. The polls of the
# tests (xwininfo, xprop) come and go, so the agent, connecting beside them,
# was sometimes refused and ran without a window.
xvfb_pid=""

start_xvfb() {
  local n i
  for n in $(seq 91 140); do
    [ -e "/tmp/.X${n}-lock" ] || [ -e "/tmp/.X11-unix/X${n}" ] && continue
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
    xvfb_pid=$!
    for i in $(seq 1 100); do
      kill -0 "$xvfb_pid" 2>/dev/null || break
      # The socket must be this server's: another test may have taken the
      # number first, and then this server has already exited.
      if [ -e "/tmp/.X11-unix/X${n}" ] && sleep 0.1 && kill -0 "$xvfb_pid" 2>/dev/null; then
        export DISPLAY=":$n"
        return 0
      fi
      sleep 0.1
    done
    kill -TERM "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
  done
  return 1
}
