#!/usr/bin/env bash
# The `tarmel` executable itself, as a user starts it, on a machine without an instrument: it
# opens its window, shows the connection warning, and ends with status 0 through Escape and the
# exit confirmation's "Close Program".
# `tarmel` lists no items, so the test first runs the harness, which draws the same window from
# the same code, to learn where the warning's text and the confirmation's button are; it then
# compares those pixels of the real program's window with the harness's and clicks there.
# Starts its own X server (Xvfb), so it needs no display. Needs Xvfb, xdotool and ImageMagick.
#   tarmel_test.sh <tarmel> <tarmel-harness>
set -euo pipefail
. "$(dirname "$0")/e2e_lib.sh"

tarmel=$1
harness=$2
begin_test
failure_files=('*/VESK_Logging_*.log' '*/program.out')

start_xvfb "$work"
make_home "$work"

# The rectangle of an item as ImageMagick's geometry "WxH+X+Y".
geometry() {
  awk -F'\t' -v kind="$2" -v label="$3" '$1 == "item" && $2 == kind && $3 == label {
    printf "%dx%d+%d+%d\n", $6 - $4, $7 - $5, $4, $5; exit }' "$1"
}
# crop <file> <geometry>: that part of the program's window.
crop() {
  import -window "$window" "$work/window.png"
  convert "$work/window.png" -crop "$2" +repage "$1"
}
# reference <file> <kind> <label>: the pixels of that item in the harness's window, once two looks a
# few frames apart agree (the window around it has found its place). Sets `at` to its geometry.
reference() {
  local tries=0
  while :; do
    settle "$items"
    at=$(geometry "$items" "$2" "$3")
    crop "$1" "$at"
    settle "$items"
    [ "$(geometry "$items" "$2" "$3")" = "$at" ] && shows "$1" "$at" && return 0
    tries=$((tries + 1))
    [ "$tries" -lt 10 ] || fail "the $3 of the harness does not keep still"
  done
}
# Whether that part of the program's window shows the same pixels as the reference image.
shows() {
  crop "$work/now.png" "$2"
  [ "$(compare -metric AE "$1" "$work/now.png" null: 2>&1 || true)" = 0 ]
}
close_through_confirmation() {
  xdotool key --window "$window" Escape
  wait_for 10 "the exit confirmation" shows "$work/question.png" "$question"
  sleep 0.5
  xdotool mousemove --window "$window" "$close_x" "$close_y"
  sleep 0.3
  xdotool click --window "$window" 1
  wait_for_exit "$app_pid" 15
  app_pid=
}

# ---- The harness without an instrument: where things are and what they look like.
mkdir -p "$work/harness"
launch_program "$work/harness" "$harness" ""
wait_for 30 "the harness's connection warning" \
  items_have '^item\tlabel\tAttempting connection to device\t'
reference "$work/warning.png" label "Attempting connection to device"
warning=$at
xdotool key --window "$window" Escape
wait_for 10 "the harness's exit confirmation" \
  items_have '^item\tlabel\tAre you sure you want to exit\?\t'
reference "$work/question.png" label "Are you sure you want to exit?"
question=$at
read -r close_x close_y < <(awk -F'\t' '$1 == "item" && $2 == "button" && $3 == "Close Program" {
  printf "%d %d\n", ($4 + $6) / 2, ($5 + $7) / 2; exit }' "$items")
close_through_confirmation
wait_for 10 "the harness's window to go" bash -c "! xdotool search --name '^Tarmel\$' >/dev/null 2>&1"

# ---- The program itself: its own port list finds no instrument here (it reads none of the
# harness's settings).
mkdir -p "$work/tarmel"
launch_program "$work/tarmel" "$tarmel" "" TARMEL_LOG=info,Tarmel=debug
wait_for 10 "the record of the missing instrument" log_has \
  '^\[[^]]+\] WARN \[Tarmel\] [^ ]+: No device connected\.$'
wait_for 20 "the connection warning" shows "$work/warning.png" "$warning"
close_through_confirmation
log_has '^\[[^]]+\] DEBUG \[Tarmel\] [^ ]+: Shutting down\.\.$' || fail "no record of the shutdown"
echo "PASS"
