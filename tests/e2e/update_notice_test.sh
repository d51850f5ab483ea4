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
work=$(mktemp -d)
server_pid=
app_pid=
xvfb_pid=

cleanup() {
  local status=$?
  stop_processes "$app_pid" "$server_pid" "$xvfb_pid"
  if [ "$status" -ne 0 ]; then
    for f in "$work"/run*/VESK_Logging_*.log "$work"/run*/program.out "$work/server.out" "$config"; do
      [ -f "$f" ] && { echo "---- $f"; tail -n 40 "$f"; echo; }
    done
  fi
  rm -rf "$work"
}
trap cleanup EXIT

items_have() {
  grep -qF -- "$1" "$run/items.txt" 2>/dev/null
}

frames_at_least() {
  [ "$(frames_drawn "$run/items.txt")" -ge "$1" ] 2>/dev/null
}

requests() {
  grep -c '^request ' "$work/server.out" || true
}

start_xvfb "$work"

# A release list whose entry for this program names another version, with release notes.
cat >"$work/list.json" <<'JSON'
{"applications":[{"display_name":"Tarmel","project_name":"tarmel","latest_version":"1.0.3",
"release_date":"2026-03-01","manual_download":"https://downloads.example.com/tarmel",
"direct_download":null,"changelog":"https://downloads.example.com/tarmel/notes"}]}
JSON
"$serve" "$work/list.json" >"$work/server.out" 2>"$work/server.err" </dev/null &
server_pid=$!
wait_for 10 "the loopback server" test -s "$work/server.out"
list_url=$(head -n 1 "$work/server.out")

# A home of its own with no configuration file: the first start creates it with the old default
# date, so the weekly check is due at once.
home=$work/home
mkdir -p "$home/Documents"
config=$home/.local/share/VESK/tarmel/app.json

# start_program <n>: starts the program in its own working directory (its own log file); no
# instrument is attached.
start_program() {
  run=$work/run$1
  mkdir -p "$run"
  # The pointer rests outside the window-to-be, so that moving onto it later is a crossing that
  # gives the window the focus (without a window manager the focus follows the pointer).
  xdotool mousemove 1590 990
  (
    cd "$run"
    exec env HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" \
      TARMEL_LOG=info TARMEL_TEST_PORT= TARMEL_TEST_ITEMS="$run/items.txt" \
      TARMEL_TEST_RELEASE_LIST_URL="$list_url" ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" \
      "$harness" </dev/null >"$run/program.out" 2>&1
  ) &
  app_pid=$!
  wait_for 30 "the window" bash -c "xdotool search --name '^Tarmel\$' >/dev/null 2>&1"
  window=$(xdotool search --name '^Tarmel$' | head -n 1)
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  wait_for 30 "the first frames" frames_at_least 3
}

click() {
  click_item "$run/items.txt" "$window" "$1" "$2"
}

stop_program() {
  xdotool key --window "$window" Escape
  wait_for 10 "the exit confirmation" items_have "Are you sure you want to exit?"
  settle "$run/items.txt"
  click button "Close Program"
  local deadline=$((SECONDS + 15))
  while kill -0 "$app_pid" 2>/dev/null; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the window did not close after Close Program"
    sleep 0.1
  done
  local status=0
  wait "$app_pid" || status=$?
  app_pid=
  [ "$status" -eq 0 ] || fail "the program ended with status $status"
}

# ---- First start: the list is fetched once and the notice shows on the Main Panel.
start_program 1
wait_for 10 "the notice" items_have "$(printf 'label\tNew Update Available\t')"
settle "$run/items.txt"
items_have "$(printf 'button\tGo to download page\t')" || fail "no download button"
items_have "$(printf 'link\tRead the release notes\t')" || fail "no release-notes link"
[ "$(requests)" -eq 1 ] || fail "$(requests) requests instead of 1"
grep -q '^request GET /download-spec-v1.json$' "$work/server.out" || fail "not a GET of the list"
# The stamp waits for the user's answer.
default_config='{"last_successful_check":"2024-12-03T14:50:16+01:00","ignore_updates":false}'
[ "$(cat "$config")" = "$default_config" ] || fail "configuration before the answer: $(cat "$config")"

# "Don't show again" alone writes nothing.
click checkbox "Don't show again"
sleep 0.5
[ "$(cat "$config")" = "$default_config" ] || fail "the checkbox wrote the file by itself"

# "Close" takes the notice away and stamps the file together with the flag.
click button "Close"
wait_for 10 "the notice to go" bash -c "! grep -qF 'New Update Available' '$run/items.txt'"
stamp='^\{"last_successful_check":"[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}(\.[0-9]+)?[+-][0-9]{2}:[0-9]{2}","ignore_updates":true\}$'
wait_for 10 "the stamp" bash -c "grep -qE '$stamp' '$config'"
grep -qF '2024-12-03T14:50:16+01:00' "$config" && fail "the date was not stamped"
stop_program

# ---- Second start: the check is switched off, so no request and no notice.
start_program 2
settle "$run/items.txt"
items_have "New Update Available" && fail "the notice came back"
[ "$(requests)" -eq 1 ] || fail "the second start asked the server again"
grep -qE 'INFO \[Tarmel::config\] .*: Updates ignored$' "$run"/VESK_Logging_*.log ||
  fail "no record of the ignored check"
stop_program
echo "PASS"
