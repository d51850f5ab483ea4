# Helpers of the end-to-end scripts; sourced, not run.

# fail <reason>: ends the test as failed (the script's EXIT trap cleans up).
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# wait_for <seconds> <description> <command...>: polls the command every 0.1 s.
wait_for() {
  local seconds=$1 what=$2
  shift 2
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || fail "timed out waiting for $what"
    sleep 0.1
  done
}

# stop_processes <pid...>: ends each process that still runs and collects it; empty ids are skipped.
stop_processes() {
  local pid
  for pid in "$@"; do
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
      kill "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
    fi
  done
}

# start_xvfb <work dir>: an X server of the test's own, on a display number it picks itself and
# reports, so parallel runs never collide. Exports DISPLAY and sets xvfb_pid.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$1/display" </dev/null \
    >"$1/xvfb.out" 2>&1 &
  xvfb_pid=$!
  # The number is complete once its line is.
  wait_for 20 "the X server" bash -c "[ \$(wc -l <'$1/display') -ge 1 ]"
  export DISPLAY=":$(head -n 1 "$1/display")"
  wait_for 10 "the X server to answer" bash -c "xdotool getdisplaygeometry >/dev/null 2>&1"
}

# click_item <items file> <window> <kind> <label>: clicks the middle of the first item of that kind
# and label in the program's last item dump (tools/harness).
click_item() {
  local x y
  read -r x y < <(awk -F'\t' -v kind="$3" -v label="$4" '$1 == "item" && $2 == kind && $3 == label {
    printf "%d %d\n", ($4 + $6) / 2, ($5 + $7) / 2; exit }' "$1")
  [ -n "${x:-}" ] || fail "no $3 $4"
  xdotool mousemove --window "$2" "$x" "$y"
  sleep 0.2
  xdotool click --window "$2" 1
}

# make_home <work dir>: a home of its own with a Documents folder and a configuration whose weekly
# check is off, so the program does not reach out to the network. Sets home.
make_home() {
  home=$1/home
  mkdir -p "$home/Documents" "$home/.local/share/VESK/tarmel"
  printf '{"last_successful_check":"2026-01-01T00:00:00+00:00","ignore_updates":true}' \
    >"$home/.local/share/VESK/tarmel/app.json"
}

# launch_program <work dir> <tarmel-harness> <port path>: the program in the work folder with the
# home of make_home, logging at info level and listing what it draws in <work dir>/items.txt.
# Sets app_pid, and window once the window is up.
launch_program() {
  (
    cd "$1"
    exec env HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" \
      TARMEL_LOG=info TARMEL_TEST_PORT="$3" TARMEL_TEST_ITEMS="$1/items.txt" \
      ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" \
      "$2" </dev/null >"$1/program.out" 2>&1
  ) &
  app_pid=$!
  wait_for 30 "the window" bash -c "xdotool search --name '^Tarmel\$' >/dev/null 2>&1"
  window=$(xdotool search --name '^Tarmel$' | head -n 1)
}
