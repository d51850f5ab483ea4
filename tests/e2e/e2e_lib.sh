# Shared by the real-window tests; sourced after `work` (the test's temporary folder) is set.
# The processes a test starts go into app_pid, sim_pid and xvfb_pid; `cleanup` ends them (by
# their ids), shows the program's log and output when the test failed, and removes `work`.

app_pid=
sim_pid=
xvfb_pid=

cleanup() {
  local status=$?
  for pid in "$app_pid" "$sim_pid" "$xvfb_pid"; do
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
      kill "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
    fi
  done
  if [ "$status" -ne 0 ]; then
    for f in "$work"/VESK_Logging_*.log "$work/program.out"; do
      [ -f "$f" ] && { echo "---- $f"; tail -n 40 "$f"; }
    done
    [ -f "$work/items.txt" ] && { echo "---- items"; head -n 2 "$work/items.txt"; }
    ls -l "$work/home/Documents" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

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

log_has() {
  grep -qE "$1" "$work"/VESK_Logging_*.log 2>/dev/null
}

# Starts Xvfb and exports its DISPLAY; sets xvfb_pid. Xvfb picks a free display number itself
# and reports it, so parallel runs never collide.
start_x_server() {
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" </dev/null \
    >"$work/xvfb.out" 2>&1 &
  xvfb_pid=$!
  # The number is complete once its line is.
  wait_for 20 "the X server" bash -c "[ \$(wc -l <'$work/display') -ge 1 ]"
  export DISPLAY=":$(head -n 1 "$work/display")"
  wait_for 10 "the X server to answer" bash -c "xdotool getdisplaygeometry >/dev/null 2>&1"
}

# A home of its own under $work/home: a Documents folder, and a configuration whose weekly check
# is off, so the program does not reach out to the network.
make_home() {
  home=$work/home
  mkdir -p "$home/Documents" "$home/.local/share/VESK/tarmel"
  printf '{"last_successful_check":"2026-01-01T00:00:00+00:00","ignore_updates":true}' \
    >"$home/.local/share/VESK/tarmel/app.json"
}

# start_program <tarmel-harness> <port path>: the program in $work with the test's home, logging
# at info level and listing what it draws in $work/items.txt; sets app_pid, and `window` once
# the window is up.
start_program() {
  (
    cd "$work"
    exec env HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" \
      TARMEL_LOG=info TARMEL_TEST_PORT="$2" TARMEL_TEST_ITEMS="$work/items.txt" \
      ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" \
      "$1" </dev/null >"$work/program.out" 2>&1
  ) &
  app_pid=$!
  wait_for 30 "the window" bash -c "xdotool search --name '^Tarmel\$' >/dev/null 2>&1"
  window=$(xdotool search --name '^Tarmel$' | head -n 1)
}
