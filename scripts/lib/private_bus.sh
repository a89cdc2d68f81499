# shellcheck shell=bash
# A private session bus and mpv (with its MPRIS script) on it, for the bench scripts. Source
# it after scripts/lib/xvfb.sh if the script needs a display too. The caller keeps a `pids`
# array and stops what is in it in its EXIT trap; both functions add what they start to it.
#
#   private_bus_start NAME      starts dbus-daemon, exports DBUS_SESSION_BUS_ADDRESS
#   private_mpv_start NAME ARGS starts mpv playing ARGS, quiet and without sound or video, and
#                               waits until it owns org.mpris.MediaPlayer2.mpv (10 s at most);
#                               its pid is then in $private_mpv_pid
#
# Either one prints "NAME: ..." and returns 1 when its peer never comes up.

private_mpv_plugin=${MPV_MPRIS_PLUGIN:-/etc/mpv/scripts/mpris.so}
private_mpv_pid=

private_bus_start() {
  local name=$1 fd address
  exec {fd}<> <(:)
  dbus-daemon --session --nofork --print-address="$fd" 2>/dev/null &
  pids+=($!)
  if ! read -r -t 10 -u "$fd" address; then
    exec {fd}<&-
    echo "$name: dbus-daemon didn't start" >&2
    return 1
  fi
  exec {fd}<&-
  export DBUS_SESSION_BUS_ADDRESS=$address
}

private_mpv_start() {
  local name=$1
  shift
  mpv --no-config --script="$private_mpv_plugin" --no-video --ao=null --really-quiet "$@" \
    >/dev/null 2>&1 &
  private_mpv_pid=$!
  pids+=("$private_mpv_pid")
  for _ in {1..100}; do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.mpris.MediaPlayer2.mpv 2>/dev/null |
      grep -q "boolean true" && return 0
    sleep 0.1
  done
  echo "$name: mpv never showed up on the bus" >&2
  return 1
}
