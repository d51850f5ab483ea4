#!/usr/bin/env bash
# Regenerates the screenshots in docs/screenshots/: every page of the program (Main Panel, Band
# Monitoring during a run, Load Data with a file imported, About) and the update notice, in the
# dark and the light theme, at the window's minimum size of 1200 × 700. The program runs against the simulated
# instrument under an X server of its own (Xvfb), in a temporary home, so nothing of the user's
# is touched; the release list offering a newer version comes from a loopback server.
#   scripts/screenshots.sh [BUILD_DIR]
# BUILD_DIR (default build/ in the repository) must be configured with the tests (the default);
# the script builds the programs it needs there. Needs Xvfb, xdotool and ImageMagick.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
# Absolute, because the program is started from a folder of its own.
build=$(cd "${1:-$root/build}" && pwd)
out=$root/docs/screenshots
. "$root/tests/e2e/e2e_lib.sh"

cmake --build "$build" -j4 --target tarmel-harness instrument-sim loopback-http-serve
harness=$build/tools/harness/tarmel-harness
sim=$build/tools/instrument-sim/instrument-sim
serve=$build/tests/support/loopback_http/loopback-http-serve

begin_test

# press <text>: clicks that button and gives the window time to answer.
press() {
  click button "$1"
  sleep 0.5
}
# shot <name>: the window as docs/screenshots/<name>-<theme>.png, with the pointer out of the way.
shot() {
  xdotool mousemove --window "$window" 1190 690
  settle "$items"
  import -window "$window" "$work/shot.png"
  convert "$work/shot.png" -strip -define png:compression-level=9 "$out/$1-$theme.png"
  echo "$out/$1-$theme.png"
}

start_xvfb "$work"
make_home "$work"
printf '{"last_successful_check":"2025-01-01T00:00:00+00:00","ignore_updates":false}' \
  >"$home/.local/share/VESK/tarmel/app.json"
serve_release_list "$work" "$serve"
stub_zenity "$work"
start_simulator "$work" "$sim" --time-scale 0

launch_program "$work" "$harness" "$sim_port" TARMEL_TEST_RELEASE_LIST_URL="$release_list_url"
wait_for 30 "the connection" button_enabled "▶ Single"
xdotool windowsize "$window" 1200 700
wait_for 10 "the window at 1200 x 700" bash -c \
  "xdotool getwindowgeometry '$window' | grep -q 'Geometry: 1200x700'"
xdotool windowfocus --sync "$window" 2>/dev/null || true
mkdir -p "$out"

# The update notice shows at start-up, over the Main Panel.
wait_for 10 "the update notice" items_have '^item\tlabel\tNew Update Available\t'
theme=dark
shot update-notice
press "☀"
theme=light
shot update-notice
press "🌙"
theme=dark
press "Close"

# Main Panel: a Background, a Reference, and spectra in two traces.
xdotool key --window "$window" ctrl+space
wait_for 10 "live acquisition" button_enabled "⏹ Stop"
press "Capture Background"
wait_for 20 "the Background" bash -c "[ \$(grep -cP '^item\tbutton\t🗑\t.*\t1\$' '$items') -ge 1 ]"
press "Capture Reference"
wait_for 20 "the Reference" bash -c "[ \$(grep -cP '^item\tbutton\t🗑\t.*\t1\$' '$items') -eq 2 ]"
xdotool key --window "$window" ctrl+space
wait_for 10 "live acquisition to stop" button_enabled "▶ Continuous"
xdotool key --window "$window" ctrl+2
xdotool key --window "$window" space
sleep 1
xdotool key --window "$window" ctrl+1
xdotool key --window "$window" ctrl+s
wait_for 10 "the saved spectrum" bash -c "ls '$home'/Documents/VESK-Spectra_*.csv >/dev/null 2>&1"
ls "$home"/Documents/VESK-Spectra_*.csv | head -n 1 | tr -d '\n' >"$work/answer"

pages() {
  xdotool key --window "$window" F1
  wait_for 10 "the Main Panel" items_have '^item\tbutton\tCapture Background\t'
  shot main-panel
  xdotool key --window "$window" F3
  wait_for 10 "the Load Data page" button_enabled "Import file"
  if ! items_have '^item\tplot\tImported_Data_Plot\t'; then
    press "Import file"
    wait_for 10 "the imported file" items_have '^item\tplot\tImported_Data_Plot\t'
  fi
  shot load-data
  xdotool key --window "$window" F4
  wait_for 10 "the About page" items_have '^item\t[a-z]+\t.*1\.0\.2'
  shot about
  xdotool key --window "$window" F2
  wait_for 10 "the Band Monitoring page" button_enabled "▶ Start"
  xdotool key --window "$window" ctrl+space
  wait_for 10 "the run" button_enabled "⏹ Stop"
  sleep 6
  shot band-monitoring
  xdotool key --window "$window" ctrl+space
  wait_for 10 "the end of the run" button_enabled "▶ Start"
}
pages
# The theme button is in the icon bar of the pages with a settings panel.
xdotool key --window "$window" F1
wait_for 10 "the Main Panel" items_have '^item\tbutton\t☀\t'
press "☀"
theme=light
pages

close_program 15
