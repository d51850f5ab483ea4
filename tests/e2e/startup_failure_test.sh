#!/usr/bin/env bash
# Start-up without any display: the log file is still written in the working directory (here
# with the icon's trace records), the window cannot be created, and the program says so on
# standard error with "Error: " and ends with status 1.
#   startup_failure_test.sh <tarmel-harness>
set -euo pipefail
harness=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  for f in "$work"/*.log "$work/err"; do [ -f "$f" ] && { echo "---- $f"; cat "$f"; }; done
  exit 1
}

mkdir -p "$work/home/Documents"
status=0
(cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work/home" TARMEL_LOG=trace \
  ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" "$harness" </dev/null >"$work/out" 2>"$work/err") ||
  status=$?
[ "$status" -eq 1 ] || fail "exit status $status instead of 1"
grep -q '^Error: ' "$work/err" || fail "no 'Error: ' line on standard error"
logs=("$work"/VESK_Logging_*.log)
[ "${#logs[@]}" -eq 1 ] && [ -f "${logs[0]}" ] || fail "no single log file"
[[ "$(basename "${logs[0]}")" =~ ^VESK_Logging_[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{2}-[0-9]{2}-[0-9]{2}\.log$ ]] ||
  fail "log file name ${logs[0]}"
record='^\[[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{6} [+-][0-9]{2}:[0-9]{2}\] TRACE \[Tarmel\] [^ ]+:[0-9]+: '
grep -qE "${record}Attempting to unwrap Option 'icon'\.\$" "${logs[0]}" || fail "no first icon record"
grep -qE "${record}Successfully unwrapped Option 'icon'\.\$" "${logs[0]}" || fail "no second icon record"
# A working directory where no file can be created: the program goes on without its log file and
# says so once.
gone=$work/gone
mkdir -p "$gone"
status=0
(cd "$gone" && rmdir "$gone" && env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work/home" \
  ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" "$harness" </dev/null >"$work/out" 2>"$work/err") ||
  status=$?
[ "$status" -eq 1 ] || fail "without a log file: exit status $status instead of 1"
# One line that names the file once: "Could not create the log file ./VESK_Logging_….log: …".
notice=$(head -n 1 "$work/err")
[[ "$notice" =~ ^Could\ not\ create\ the\ log\ file\ \./VESK_Logging_[0-9_-]+\.log:\ [^\ ] ]] ||
  fail "no notice of the missing log file: $notice"
[ "$(grep -o 'Could not create the log file' <<<"$notice" | wc -l)" -eq 1 ] ||
  fail "the notice says it twice: $notice"
grep -q '^Error: ' "$work/err" || fail "without a log file: no 'Error: ' line"
echo "PASS"
