#!/bin/sh
# The window on a real X server: gridlet starts, the probe types into it and
# reads the symbol off the screen; both must end well.
#   run_under_xvfb.sh GRIDLET PROBE TYPED EXPECTED [SCREENSHOT.png]
set -u
gridlet=$1
probe=$2
shift 2
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
"$gridlet" &
gridlet_pid=$!
"$probe" "$@"
probe_status=$?
# The probe closes the window; a window that stays open is a failure too.
for _ in 1 2 3 4 5 6 7 8 9 10; do
  kill -0 "$gridlet_pid" 2>/dev/null || break
  sleep 0.5
done
if kill -0 "$gridlet_pid" 2>/dev/null; then
  echo "run_under_xvfb: gridlet did not close" >&2
  kill "$gridlet_pid"
  exit 1
fi
wait "$gridlet_pid"
gridlet_status=$?
[ "$probe_status" -eq 0 ] && [ "$gridlet_status" -eq 0 ]
