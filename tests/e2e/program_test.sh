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
begin_test
failure_files+=(items.txt)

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

# A simulated instrument plugged in at the link the program looks at.
plug_in "$work" "$sim" "$port_link"
wait_for 60 "the connection" log_has \
  "INFO \[Tarmel\] .*: Successfully connected to the device: .+\.$"
wait_for 10 "the warning to go" items_lack 'Attempting connection to device'

# Space takes one spectrum.
before=$(measurements "$work")
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key --window "$window" space
wait_for 10 "a measurement" measurements_above "$work" "$before"

# Unplugged, the next measurement fails: the program says so, warns, and reconnects once an
# instrument is back.
unplug "$port_link"
xdotool key --window "$window" space
wait_for 20 "the record of the lost device" log_has \
  "WARN \[Tarmel\] .*: Connection lost with the device: .+\.$"
wait_for 10 "the warning after the loss" items_have "Attempting connection to device"
plug_in "$work" "$sim" "$port_link"
wait_for 60 "the reconnection" bash -c \
  "[ \$(grep -cE 'INFO \[Tarmel\] .*: Successfully connected to the device: .+\.$' '$work'/VESK_Logging_*.log) -ge 2 ]"
wait_for 10 "the warning to go again" items_lack 'Attempting connection to device'

# ended_or_drawn <n>: whether the program has ended or drawn at least n frames.
ended_or_drawn() {
  ! kill -0 "$app_pid" 2>/dev/null || frames_reached "$items" "$1"
}

# The window's close button asks first and the window stays; "Cancel" takes the question back.
"$send_close" "$window"
wait_for 10 "the exit confirmation after the close button" items_have 'Are you sure you want to exit\?'
wait_for 10 "the title-bar functions while it asks" items_have 'title_bar\t0\t1\t0'
# Two frames after the question the window is still there.
drawn=$(frames_drawn "$items")
wait_for 20 "two more frames or the program's end" ended_or_drawn $((drawn + 2))
kill -0 "$app_pid" || fail "the close button closed the window"
click button Cancel
wait_for 10 "the question to go" items_lack 'Are you sure you want to exit\?'
wait_for 10 "the title-bar functions back" items_have 'title_bar\t1\t1\t1'

# Escape asks first; meanwhile the window manager is told to offer no close and no maximise.
xdotool key --window "$window" Escape
wait_for 10 "the exit confirmation" items_have 'Are you sure you want to exit\?'
wait_for 10 "the title-bar functions" items_have 'title_bar\t0\t1\t0'
kill -0 "$app_pid" || fail "the program ended before the exit was confirmed"

click button "Close Program"
wait_for_exit "$app_pid" 15
app_pid=
echo "PASS"
