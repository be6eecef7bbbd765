#!/bin/sh
# Runs a program inside the current X display once a window manager manages it, so that
# maximizing a window really changes its size (a bare X server leaves it as it is).
#   with_window_manager.sh PROGRAM [ARGUMENTS...]
set -eu
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
trap 'kill "$wm" 2>/dev/null || true' EXIT
tries=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
  tries=$((tries + 1))
  if [ "$tries" -gt 200 ]; then
    echo "the window manager did not start" >&2
    exit 1
  fi
  sleep 0.05
done
"$@"
