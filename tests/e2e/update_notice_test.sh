#!/usr/bin/env bash
# The update notice in the real program: a release list on a loopback HTTP server offers a newer
# version, so the first start (no configuration file yet) fetches it and shows the notice in the
# window. "Don't show again" alone writes nothing; "Close" takes the notice away and stamps the
# configuration with the flag. The next start then makes no request and shows no notice.
# Starts its own X server (Xvfb), so it needs no display. Needs Xvfb and xdotool.
#   update_notice_test.sh <tarmel-harness> <loopback-http-serve>
set -euo pipefail
. "$(dirname "$0")/e2e_lib.sh"

harness=$1
serve=$2
begin_test
failure_files=('run*/VESK_Logging_*.log' 'run*/program.out' server.out home/.local/share/VESK/tarmel/app.json)

frames_at_least() {
  [ "$(frames_drawn "$items")" -ge "$1" ] 2>/dev/null
}

start_xvfb "$work"
serve_release_list "$work" "$serve"

# A home of its own with no configuration file: the first start creates it with the old default
# date, so the weekly check is due at once.
home=$work/home
mkdir -p "$home/Documents"
config=$home/.local/share/VESK/tarmel/app.json

# start_program <n>: starts the program in its own working directory (its own log file); no
# instrument is attached.
start_program() {
  mkdir -p "$work/run$1"
  # The pointer rests outside the window-to-be, so that moving onto it later is a crossing that
  # gives the window the focus (without a window manager the focus follows the pointer).
  xdotool mousemove 1590 990
  launch_program "$work/run$1" "$harness" "" TARMEL_TEST_RELEASE_LIST_URL="$release_list_url"
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  wait_for 30 "the first frames" frames_at_least 3
}

# ---- First start: the list is fetched once and the notice shows on the Main Panel.
start_program 1
wait_for 10 "the notice" items_have '^item\tlabel\tNew Update Available\t'
settle "$items"
items_have '^item\tbutton\tGo to download page\t' || fail "no download button"
items_have '^item\tlink\tRead the release notes\t' || fail "no release-notes link"
[ "$(requests "$work")" -eq 1 ] || fail "$(requests "$work") requests instead of 1"
grep -q '^request GET /download-spec-v1.json$' "$work/server.out" || fail "not a GET of the list"
# The stamp waits for the user's answer.
default_config='{"last_successful_check":"2024-12-03T14:50:16+01:00","ignore_updates":false}'
[ "$(cat "$config")" = "$default_config" ] || fail "configuration before the answer: $(cat "$config")"

# "Don't show again" alone writes nothing.
click checkbox "Don't show again"
# The frame that ticks the box would also have written the file.
wait_for 10 "the ticked checkbox" items_have "^state\tcheckbox\tDon't show again\t1\t"
[ "$(cat "$config")" = "$default_config" ] || fail "the checkbox wrote the file by itself"

# "Close" takes the notice away and stamps the file together with the flag.
click button "Close"
wait_for 10 "the notice to go" items_lack 'New Update Available'
stamp='^\{"last_successful_check":"[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}(\.[0-9]+)?[+-][0-9]{2}:[0-9]{2}","ignore_updates":true\}$'
wait_for 10 "the stamp" bash -c "grep -qE '$stamp' '$config'"
grep -qF '2024-12-03T14:50:16+01:00' "$config" && fail "the date was not stamped"
close_program 15

# ---- Second start: the check is switched off, so no request and no notice.
start_program 2
settle "$items"
items_have "New Update Available" && fail "the notice came back"
[ "$(requests "$work")" -eq 1 ] || fail "the second start asked the server again"
log_has 'INFO \[Tarmel::config\] .*: Updates ignored$' ||
  fail "no record of the ignored check"
close_program 15
echo "PASS"
