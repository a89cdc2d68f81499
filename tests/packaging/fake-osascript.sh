#!/bin/sh
# Stands in for osascript: answers like a paused player whose track is called "Fake Title".
[ "$#" -eq 2 ] && [ "$1" = "-e" ] || { echo "usage: $0 -e SCRIPT" >&2; exit 64; }
case "$2" in
  *" to get player state") echo kPSp ;;
  *" to get name of current track") echo "Fake Title" ;;
esac
