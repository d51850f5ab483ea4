#!/usr/bin/env bash
# Screenshots of the real program in a real window (its own Xvfb) against the simulated
# instrument: the connection warning before the instrument appears, then the Main Panel during
# live acquisition in the dark theme and, after a click on the theme switch, in the light theme.
# Test tooling for looking at the pages; needs Xvfb, xdotool and ImageMagick.
#   live_screenshots.sh <build-dir> <out-dir>
set -euo pipefail

build=$(cd "${1:?build dir}" && pwd)
out=${2:?output dir}
harness="$build/tools/harness/tarmel-harness"
sim="$build/tools/instrument-sim/instrument-sim"
mkdir -p "$out"
work=$(mktemp -d)
pids=()

cleanup() {
  local status=$?
  if [ "$status" -ne 0 ]; then
    for f in "$work"/VESK_Logging_*.log "$work/program.out" "$work/sim.err"; do
      [ -f "$f" ] && { echo "---- $f"; tail -n 20 "$f"; }
    done
  fi
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

wait_for() {
  local seconds=$1 what=$2
  shift 2
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "timed out waiting for $what" >&2
      exit 1
    fi
    sleep 0.1
  done
}
items_have() { grep -qF -- "$1" "$work/items.txt" 2>/dev/null; }
# Clicks the middle of the first drawn item with this label.
click_item() {
  local x y
  read -r x y < <(awk -F'\t' -v label="$1" '$1 == "item" && $3 == label {
    printf "%d %d\n", ($4 + $6) / 2, ($5 + $7) / 2; exit }' "$work/items.txt")
  xdotool mousemove --window "$window" "$x" "$y"
  sleep 0.2
  xdotool click --window "$window" 1
}
shot() { import -window root "$out/$1.png"; }

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" </dev/null \
  >"$work/xvfb.out" 2>&1 &
pids+=($!)
wait_for 20 "the X server" test -s "$work/display"
export DISPLAY=":$(head -n 1 "$work/display")"

home=$work/home
mkdir -p "$home/Documents" "$home/.local/share/VESK/tarmel"
printf '{"last_successful_check":"2026-01-01T00:00:00+00:00","ignore_updates":true}' \
  >"$home/.local/share/VESK/tarmel/app.json"
port_link=$work/instrument
(
  cd "$work"
  exec env HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" \
    TARMEL_TEST_PORT="$port_link" TARMEL_TEST_ITEMS="$work/items.txt" \
    "$harness" </dev/null >"$work/program.out" 2>&1
) &
pids+=($!)
wait_for 30 "the window" bash -c "xdotool search --name '^Tarmel\$' >/dev/null 2>&1"
window=$(xdotool search --name '^Tarmel$' | head -n 1)
wait_for 30 "the connection warning" items_have "Attempting connection to device"
sleep 1
shot connection_warning

"$sim" --time-scale 0.2 >"$work/sim.out" 2>"$work/sim.err" </dev/null &
pids+=($!)
wait_for 10 "the simulator's port" test -s "$work/sim.out"
ln -s "$(head -n 1 "$work/sim.out")" "$port_link"
wait_for 30 "the warning to go" bash -c "! grep -qF 'Attempting connection to device' '$work/items.txt'"

xdotool windowfocus --sync "$window" 2>/dev/null || true
click_item "▶ Continuous"
wait_for 10 "the plot" items_have "$(printf 'plot\tplot')"
sleep 2
xdotool mousemove --window "$window" 800 300
sleep 1
shot main_live_dark

click_item "☀"
wait_for 10 "the light theme" items_have "🌙"
xdotool mousemove --window "$window" 800 300
sleep 1
shot main_live_light
echo "screenshots in $out"
