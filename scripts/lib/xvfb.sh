# shellcheck shell=bash
# Xvfb on a display of its own choosing, for the shell scripts (the Python drivers have
# tests/support/xvfb.py). Source it, set the script's own EXIT trap, then:
#
#   xvfb_start NAME WIDTHxHEIGHT
#
# starts the server with -displayfd, waits for the display it picked (10 s at most, else
# "NAME: Xvfb didn't start" and status 1), exports DISPLAY and QT_QPA_PLATFORM=xcb and unsets
# WAYLAND_DISPLAY. The server stops when the script exits, after the script's own EXIT trap,
# so the clients go before their server. Only the server started here is stopped; it is no job
# of the script's, so a clean-up that waits for every job doesn't wait for it.

xvfb_pid=
_xvfb_script_exit_trap=

xvfb_start() {
  local name=$1 screen=$2 fd number
  exec {fd}<> <(:)
  Xvfb -displayfd "$fd" -screen 0 "${screen}x24" -nolisten tcp -noreset 2>/dev/null &
  xvfb_pid=$!
  disown "$xvfb_pid"
  _xvfb_take_exit_trap
  if ! read -r -t 10 -u "$fd" number; then
    exec {fd}<&-
    echo "$name: Xvfb didn't start" >&2
    return 1
  fi
  exec {fd}<&-
  export DISPLAY=":$number" QT_QPA_PLATFORM=xcb
  unset WAYLAND_DISPLAY
}

xvfb_stop() {
  [[ -n $xvfb_pid ]] || return 0
  local pid=$xvfb_pid
  xvfb_pid=
  kill "$pid" 2>/dev/null || return 0
  for _ in {1..50}; do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
}

# Runs the script's EXIT trap, then stops the server.
_xvfb_on_exit() {
  eval "$_xvfb_script_exit_trap"
  xvfb_stop
}

_xvfb_take_exit_trap() {
  local current words
  current=$(trap -p EXIT)
  [[ $current == *_xvfb_on_exit* ]] && return 0
  if [[ -n $current ]]; then
    eval "words=($current)"  # trap -- 'COMMAND' EXIT
    _xvfb_script_exit_trap=${words[2]}
  fi
  trap _xvfb_on_exit EXIT
}
