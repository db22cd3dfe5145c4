#!/bin/sh
# The window on a real X server: gridlet starts, the probe types into it and
# reads the symbol off the screen; both must end well.
#   run_under_xvfb.sh GRIDLET PROBE TYPED EXPECTED [SCREENSHOT.png]
#
# The server is started here rather than by xvfb-run -a, which guesses a free
# display number from lock files in /tmp and then starts the server: on a
# machine where other jobs start X servers at the same time, or share /tmp
# but not process ids, the guess can name a display that is another's.
# -displayfd lets the server take the first number whose sockets it can
# bind, and tell it; the cookie keeps other clients out; -noreset keeps it
# from restarting between the two clients' connections.
set -u
gridlet=$1
probe=$2
shift 2

work=$(mktemp -d "${TMPDIR:-/tmp}/gridlet-xvfb.XXXXXX") || exit 1
server_pid=
cleanup() {
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null
    wait "$server_pid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# The server loads every cookie in its file, whatever display it names; the
# clients look theirs up by display number, which is known only later.
: >"$work/server" && : >"$work/client" || exit 1
cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
xauth -q -f "$work/server" add :0 MIT-MAGIC-COOKIE-1 "$cookie" || exit 1
mkfifo "$work/number" || exit 1
Xvfb -displayfd 3 -nolisten tcp -noreset -auth "$work/server" -screen 0 800x600x24 \
  3>"$work/number" >"$work/log" 2>&1 &
server_pid=$!
# The server writes its number once it accepts connections; if it dies first,
# the read ends empty.
read -r number <"$work/number"
case $number in
  '' | *[!0-9]*)
    echo "run_under_xvfb: Xvfb did not start:" >&2
    cat "$work/log" >&2
    exit 1
    ;;
esac
export DISPLAY=":$number" XAUTHORITY="$work/client"
xauth -q add "$DISPLAY" MIT-MAGIC-COOKIE-1 "$cookie" || exit 1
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
  wait "$gridlet_pid"
  exit 1
fi
wait "$gridlet_pid"
gridlet_status=$?
[ "$probe_status" -eq 0 ] && [ "$gridlet_status" -eq 0 ]
