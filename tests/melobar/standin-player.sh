#!/bin/sh
# A stand-in for osascript: `standin-player.sh -e SCRIPT`. Answers the player state, artist and
# title as STANDIN_STATE, STANDIN_ARTIST and STANDIN_TITLE (nothing when unset), appends
# every script to the file STANDIN_LOG, when set, and never answers a script that ends in
# STANDIN_HANG, when set. STANDIN_FILE, when set, names a shell file read on every call that
# may set those, so a test can change them while the program runs.
[ "$1" = "-e" ] || exit 64
if [ -n "${STANDIN_FILE:-}" ] && [ -r "$STANDIN_FILE" ]; then
  . "$STANDIN_FILE"
fi
if [ -n "${STANDIN_LOG:-}" ]; then
  printf '%s\n' "$2" >> "$STANDIN_LOG"
fi
if [ -n "${STANDIN_HANG:-}" ]; then
  case "$2" in *"$STANDIN_HANG") exec sleep 600 ;; esac
fi
case "$2" in
  *" to get player state") [ -n "${STANDIN_STATE+x}" ] && printf '%s\n' "$STANDIN_STATE" ;;
  *" to get artist of current track") [ -n "${STANDIN_ARTIST+x}" ] && printf '%s\n' "$STANDIN_ARTIST" ;;
  *" to get name of current track") [ -n "${STANDIN_TITLE+x}" ] && printf '%s\n' "$STANDIN_TITLE" ;;
esac
exit 0
