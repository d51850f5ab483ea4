#!/usr/bin/env bash
# The real program in a real window against the simulated instrument: it starts without an
# instrument, connects once the instrument appears, takes a spectrum on Space, notices an
# unplugged instrument and reconnects when it is back, goes full screen and back, asks before
# closing on the window's close button (with the window's close and maximise functions switched
# off meanwhile), asks again on Escape and ends when "Close Program" is clicked.
# Starts its own X server (Xvfb), so it needs no display. Needs Xvfb and xdotool.
#   program_test.sh <tarmel-harness> <instrument-sim> <send-close>
set -euo pipefail
. "$(dirname "$0")/e2e_lib.sh"

harness=$1
sim=$2
send_close=$3
work=$(mktemp -d)
sim_pid=
app_pid=
xvfb_pid=

cleanup() {
  local status=$?
  stop_processes "$app_pid" "$sim_pid" "$xvfb_pid"
  if [ "$status" -ne 0 ]; then
    for f in "$work"/VESK_Logging_*.log "$work/program.out"; do
      [ -f "$f" ] && { echo "---- $f"; tail -n 40 "$f"; }
    done
    [ -f "$work/items.txt" ] && { echo "---- items"; head -n 2 "$work/items.txt"; }
  fi
  rm -rf "$work"
}
trap cleanup EXIT

log_has() {
  grep -qE "$1" "$work"/VESK_Logging_*.log 2>/dev/null
}

items_have() {
  grep -qF -- "$1" "$work/items.txt" 2>/dev/null
}

start_xvfb "$work"

make_home "$work"
# The program looks for the instrument at a link that does not exist yet: it starts without one.
port_link=$work/instrument
launch_program "$work" "$harness" "$port_link"
# Title, minimum size and icon as the window manager sees them (xprop, where it is installed).
if command -v xprop >/dev/null; then
  wait_for 10 "the minimum size 1200 x 700" bash -c \
    "xprop -id '$window' WM_NORMAL_HINTS | grep -q 'minimum size: 1200 by 700'"
  wait_for 10 "the 128 x 128 icon" bash -c \
    "xprop -id '$window' _NET_WM_ICON | grep -q 'Icon (128 x 128)'"
fi
# F11 and Ctrl+F switch full screen on and off.
size_is() {
  [ "$(xdotool getwindowgeometry "$window" | awk '/Geometry:/ {print $2}')" = "$1" ]
}
wait_for 10 "the window's first size" size_is 1280x800
xdotool key --window "$window" F11
wait_for 10 "full screen" size_is 1600x1000
xdotool key --window "$window" ctrl+f
wait_for 10 "the window back from full screen" size_is 1280x800

wait_for 30 "the connection warning" items_have "Attempting connection to device"
wait_for 10 "the record of the missing device" log_has "WARN \[Tarmel\] .*: No device connected\.$"

# Plugs a fresh simulated instrument in at the link the program looks at.
plug_in() {
  : >"$work/sim.out"
  "$sim" --echo --time-scale 0 >"$work/sim.out" 2>"$work/sim.err" </dev/null &
  sim_pid=$!
  wait_for 10 "the simulator's port" test -s "$work/sim.out"
  ln -sfn "$(head -n 1 "$work/sim.out")" "$port_link"
}
plug_in
wait_for 30 "the connection" log_has \
  "INFO \[Tarmel\] .*: Successfully connected to the device: .+\.$"
wait_for 10 "the warning to go" bash -c "! grep -qF 'Attempting connection to device' '$work/items.txt'"

# Space takes one spectrum.
measurements() { grep -ciE '^received: \*?meas:dark' "$work/sim.err" || true; }
before=$(measurements)
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key --window "$window" space
wait_for 10 "a measurement" bash -c "[ \$(grep -ciE '^received: \*?meas:dark' '$work/sim.err') -gt $before ]"

# Unplugged, the next measurement fails: the program says so, warns, and reconnects once an
# instrument is back.
kill "$sim_pid"
wait "$sim_pid" 2>/dev/null || true
sim_pid=
xdotool key --window "$window" space
wait_for 20 "the record of the lost device" log_has \
  "WARN \[Tarmel\] .*: Connection lost with the device: .+\.$"
wait_for 10 "the warning after the loss" items_have "Attempting connection to device"
plug_in
wait_for 30 "the reconnection" bash -c \
  "[ \$(grep -cE 'INFO \[Tarmel\] .*: Successfully connected to the device: .+\.$' '$work'/VESK_Logging_*.log) -ge 2 ]"
wait_for 10 "the warning to go again" bash -c \
  "! grep -qF 'Attempting connection to device' '$work/items.txt'"

# The window's close button asks first and the window stays; "Cancel" takes the question back.
"$send_close" "$window"
wait_for 10 "the exit confirmation after the close button" items_have "Are you sure you want to exit?"
wait_for 10 "the title-bar functions while it asks" items_have "$(printf 'title_bar\t0\t1\t0')"
sleep 0.3
kill -0 "$app_pid" || fail "the close button closed the window"
click_button() {
  click_item "$work/items.txt" "$window" button "$1"
}
click_button Cancel
wait_for 10 "the question to go" bash -c \
  "! grep -qF 'Are you sure you want to exit?' '$work/items.txt'"
wait_for 10 "the title-bar functions back" items_have "$(printf 'title_bar\t1\t1\t1')"

# Escape asks first; meanwhile the window manager is told to offer no close and no maximise.
xdotool key --window "$window" Escape
wait_for 10 "the exit confirmation" items_have "Are you sure you want to exit?"
wait_for 10 "the title-bar functions" items_have "$(printf 'title_bar\t0\t1\t0')"
kill -0 "$app_pid" || fail "the program ended before the exit was confirmed"

click_button "Close Program"

deadline=$((SECONDS + 15))
while kill -0 "$app_pid" 2>/dev/null; do
  [ "$SECONDS" -lt "$deadline" ] || fail "the window did not close after Close Program"
  sleep 0.1
done
status=0
wait "$app_pid" || status=$?
app_pid=
[ "$status" -eq 0 ] || fail "the program ended with status $status"
echo "PASS"
