# Helpers of the end-to-end scripts; sourced, not run.

# begin_test: a fresh work folder ($work), no process ids yet, and end_test as the EXIT trap. On
# failure end_test shows the files of failure_files, paths below $work that may hold wildcards:
# the program's log files and output unless the script names others; it may add more.
begin_test() {
  work=$(mktemp -d)
  app_pid=''
  sim_pid=''
  server_pid=''
  xvfb_pid=''
  failure_files=('VESK_Logging_*.log' program.out)
  trap end_test EXIT
}

# end_test: stops the test's processes; after a failure shows the end of each file of failure_files
# (a folder is listed); removes the work folder.
end_test() {
  local status=$? pattern f
  stop_processes "$app_pid" "$sim_pid" "$server_pid" "$xvfb_pid"
  if [ "$status" -ne 0 ]; then
    for pattern in "${failure_files[@]}"; do
      for f in "$work"/$pattern; do
        if [ -d "$f" ]; then
          echo "---- $f"
          ls -l "$f"
        elif [ -f "$f" ]; then
          echo "---- $f"
          tail -n 40 "$f"
          [ -z "$(tail -c 1 "$f")" ] || echo
        fi
      done
    done
  fi
  rm -rf "$work"
}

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
# reports, so parallel runs never collide. Exports DISPLAY and sets xvfb_pid. It does not reset
# when its last client leaves, so a program started just after another one has closed never meets
# a server in the middle of its reset.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset 3>"$1/display" </dev/null \
    >"$1/xvfb.out" 2>&1 &
  xvfb_pid=$!
  # The number is complete once its line is.
  wait_for 20 "the X server" bash -c "[ \$(wc -l <'$1/display') -ge 1 ]"
  export DISPLAY=":$(head -n 1 "$1/display")"
  wait_for 10 "the X server to answer" bash -c "xdotool getdisplaygeometry >/dev/null 2>&1"
}

# click_item <items file> <window> <kind> <label>: clicks the middle of the first item of that kind
# and label in the program's last item dump (tools/harness), once the program has drawn a frame
# with the pointer over it.
click_item() {
  local x y
  read -r x y < <(awk -F'\t' -v kind="$3" -v label="$4" '$1 == "item" && $2 == kind && $3 == label {
    printf "%d %d\n", ($4 + $6) / 2, ($5 + $7) / 2; exit }' "$1") || true
  [ -n "${x:-}" ] || fail "no $3 $4"
  xdotool mousemove --window "$2" "$x" "$y"
  next_frames "$1"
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

# launch_program <work dir> <tarmel-harness> <port path> [NAME=VALUE...]: the program in the work
# folder with the home of make_home, logging at info level and listing what it draws in
# <work dir>/items.txt; further NAME=VALUE arguments add to or replace its environment. Sets
# program_dir, items and app_pid, and window once the window is up.
launch_program() {
  local dir=$1 program=$2 port=$3
  shift 3
  program_dir=$dir
  items=$dir/items.txt
  (
    cd "$dir"
    exec env HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" \
      TARMEL_LOG=info TARMEL_TEST_PORT="$port" TARMEL_TEST_ITEMS="$dir/items.txt" \
      ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" "$@" \
      "$program" </dev/null >"$dir/program.out" 2>&1
  ) &
  app_pid=$!
  wait_for 30 "the window" bash -c "xdotool search --name '^Tarmel\$' >/dev/null 2>&1"
  window=$(xdotool search --name '^Tarmel$' | head -n 1)
}

# wait_for_exit <pid> <seconds>: waits for the program to end and fails unless its status is 0.
wait_for_exit() {
  local pid=$1 deadline=$((SECONDS + $2)) status=0
  while kill -0 "$pid" 2>/dev/null; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the window did not close after Close Program"
    sleep 0.1
  done
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || fail "the program ended with status $status"
}

# item_centre <items file> <label>: "x y right" of the first item with that label in the last frame
# drawn, in window coordinates; nothing when there is none.
item_centre() {
  awk -F'\t' -v label="$2" '$1 == "item" && $3 == label {
    printf "%d %d %d\n", ($4 + $6) / 2, ($5 + $7) / 2, $6; exit }' "$1"
}

# scroll_and_click <items file> <window> <label> [dx]: scrolls the settings panel until the item is
# in view, then clicks it (at dx from its right edge when given, else at its centre). Each step
# waits for frames drawn after it, so that the positions read next are those after the scroll and
# the click has been taken when it returns.
scroll_and_click() {
  local items=$1 win=$2 label=$3 dx=${4:-} x y right tries=0 height
  height=$(xdotool getwindowgeometry "$win" | awk -F'[ x]+' '/Geometry:/ {print $4}')
  while :; do
    read -r x y right < <(item_centre "$items" "$label") || true
    [ -n "${x:-}" ] || fail "no item $label"
    if [ "$y" -gt $((height - 40)) ]; then
      [ "$tries" -lt 40 ] || fail "could not scroll to $label"
      xdotool mousemove --window "$win" 200 $((height / 2))
      xdotool click --window "$win" 5
      tries=$((tries + 1))
      next_frames "$items"
      continue
    fi
    break
  done
  [ -n "$dx" ] && x=$((right - dx))
  xdotool mousemove --window "$win" "$x" "$y"
  next_frames "$items"
  xdotool click --window "$win" 1
  next_frames "$items"
}

# set_multi_count <items file> <window> <n>: types the number of measurements of a multi-spectra
# capture into its value field ("More saving options" open); Ctrl+click opens the field for typing.
# Each step waits for frames drawn after it, so that no two steps fall into one frame (a click and
# the release of Ctrl in one frame make a plain click); the field's drawn value tells when the
# count is set.
set_multi_count() {
  local items=$1 win=$2 n=$3 x y right
  read -r x y right < <(item_centre "$items" "multi_count") || true
  [ -n "${x:-}" ] || fail "no field for the number of measurements"
  xdotool mousemove --window "$win" $((right - 30)) "$y"
  next_frames "$items"
  xdotool keydown ctrl
  next_frames "$items"
  xdotool click 1
  next_frames "$items"
  xdotool keyup ctrl
  next_frames "$items"
  xdotool key ctrl+a
  next_frames "$items"
  xdotool type "$n"
  next_frames "$items"
  xdotool key Return
  wait_for 10 "the number of measurements to read $n" \
    grep -qsP "^state\tslider\tmulti_count\t-\t$n\$" "$items"
}

# stub_zenity <work dir>: puts first on PATH a `zenity` that stands for the desktop's open dialog:
# it notes its arguments in <work dir>/zenity.calls and answers with the path in <work dir>/answer,
# or cancels (status 1, no output) while that file is empty.
stub_zenity() {
  mkdir -p "$1/bin"
  cat >"$1/bin/zenity" <<STUB
#!/bin/sh
echo "\$*" >>"$1/zenity.calls"
answer=\$(cat "$1/answer" 2>/dev/null)
[ -n "\$answer" ] || exit 1
printf '%s\n' "\$answer"
STUB
  chmod +x "$1/bin/zenity"
  : >"$1/answer"
  export PATH="$1/bin:$PATH"
}

# expected_row <n>: the counts per pixel of the simulator's n-th frame (sample i is
# (n * 4096 + i) mod 65536), tab-separated.
expected_row() {
  awk -v n="$1" 'BEGIN { for (i = 0; i < 2048; i++) printf "%s%d", (i ? "\t" : ""), (n * 4096 + i) % 65536; print "" }'
}

# file_row <file> <line>: that line split at the tab and joined again: the values as the file holds
# them.
file_row() {
  awk -F'\t' -v line="$2" 'NR == line { for (i = 1; i <= NF; i++) printf "%s%s", (i > 1 ? "\t" : ""), $i; print ""; exit }' "$1"
}

# header_lines <file>: the number of lines before the first that does not begin with "#".
header_lines() {
  awk '!/^#/ { print NR - 1; exit }' "$1"
}

# frames_drawn <items file>: the number of frames the program has drawn so far.
frames_drawn() {
  awk -F'\t' '$1 == "frame" { print $2; exit }' "$1" 2>/dev/null || true
}

# next_frames <items file>: waits until the program has drawn two more frames. The second of them
# began after this call, so it has taken whatever was sent to the window before.
next_frames() {
  local target
  target=$(($(frames_drawn "$1") + 2))
  wait_for 20 "two more frames" frames_reached "$1" "$target"
}

# frames_reached <items file> <n>: whether the program has drawn at least n frames.
frames_reached() {
  local drawn
  drawn=$(frames_drawn "$1")
  [ -n "$drawn" ] && [ "$drawn" -ge "$2" ]
}

# settle <items file>: waits for a few more frames. A window that fits its contents is measured in
# its first frame and placed in the next, so the item positions of a window that just appeared are
# only right a few frames later.
settle() {
  local now
  now=$(frames_drawn "$1")
  wait_for 20 "a few more frames" bash -c \
    "[ \"\$(awk -F'\t' '\$1 == \"frame\" { print \$2; exit }' '$1' 2>/dev/null)\" -ge $((now + 5)) ]"
}

# items_have <regex>: whether the last frame drew a line of the item list that matches (grep -P).
items_have() {
  grep -qP -- "$1" "$items" 2>/dev/null
}

# items_lack <regex>: whether the last frame drew no line that matches.
items_lack() {
  ! items_have "$1"
}

# button_enabled <text>: whether the last frame drew an enabled button with this text.
button_enabled() {
  items_have "^item\tbutton\t$1\t.*\t1\$"
}

# click <kind> <label>: clicks that item of the program's window (click_item on its item list).
click() {
  click_item "$items" "$window" "$1" "$2"
}

# log_has <regex>: whether a log file of the last program started has a matching line (grep -E).
log_has() {
  grep -qE -- "$1" "$program_dir"/VESK_Logging_*.log 2>/dev/null
}

# log_count <regex>: how many lines of its log files match.
log_count() {
  grep -chE -- "$1" "$program_dir"/VESK_Logging_*.log 2>/dev/null || true
}

# record <level> <logger> <regex>: the pattern of a whole log record with that message.
record() {
  printf '^\\[[^]]+\\] %s \\[%s\\] [^ ]+:[0-9]+: %s$' "$1" "$2" "$3"
}

# data_rows <file>: the number of lines after the header (those not beginning with "#").
data_rows() {
  awk '!/^#/' "$1" | wc -l
}

# data_rows_at_least <file> <n>: whether the file has at least n data rows.
data_rows_at_least() {
  [ "$(data_rows "$1")" -ge "$2" ]
}

# start_simulator <work dir> <instrument-sim> [option...]: the simulated instrument with those
# options; its port path goes to <work dir>/sim.out, what it received to sim.err. Sets sim_pid and
# sim_port.
start_simulator() {
  local dir=$1 program=$2
  shift 2
  # Emptied first: the port of an earlier simulator must not pass for the new one's.
  : >"$dir/sim.out"
  : >"$dir/sim.err"
  "$program" "$@" >"$dir/sim.out" 2>"$dir/sim.err" </dev/null &
  sim_pid=$!
  wait_for 10 "the simulator's port" test -s "$dir/sim.out"
  sim_port=$(head -n 1 "$dir/sim.out")
}

# start_with_instrument <work dir> <tarmel-harness> <instrument-sim> [simulator option...]: an X
# server, the home of make_home, the simulated instrument and the program, once connected to it
# (its buttons enabled) with its window focused.
start_with_instrument() {
  local dir=$1 program=$2 simulator=$3
  shift 3
  start_xvfb "$dir"
  make_home "$dir"
  start_simulator "$dir" "$simulator" "$@"
  launch_program "$dir" "$program" "$sim_port"
  wait_for 60 "the connection" button_enabled "▶ Single"
  xdotool windowfocus --sync "$window" 2>/dev/null || true
}

# measurements <work dir>: the measurements the current simulator was asked for.
measurements() {
  grep -ciE '^received: \*?meas:dark' "$1/sim.err" 2>/dev/null || true
}

# measurements_above <work dir> <n>: whether it was asked for more than n.
measurements_above() {
  [ "$(measurements "$1")" -gt "$2" ]
}

# plug_in <work dir> <instrument-sim> <link>: a fresh simulated instrument (echoing what it
# receives) at the link the program looks at.
plug_in() {
  start_simulator "$1" "$2" --echo --time-scale 0
  ln -sfn "$sim_port" "$3"
}

# unplug <link>: the simulator ends and its port leaves the program's list at once, so that the
# program never talks to whatever gets that pseudo-terminal next.
unplug() {
  rm -f "$1"
  stop_processes "$sim_pid"
  sim_pid=
}

# serve_release_list <work dir> <loopback-http-serve>: a loopback server with a release list whose
# entry for this program names the newer version 1.0.3, with release notes. It notes each request
# in <work dir>/server.out. Sets server_pid and release_list_url.
serve_release_list() {
  cat >"$1/list.json" <<'JSON'
{"applications":[{"display_name":"Tarmel","project_name":"tarmel","latest_version":"1.0.3",
"release_date":"2026-03-01","manual_download":"https://downloads.example.com/tarmel",
"direct_download":null,"changelog":"https://downloads.example.com/tarmel/notes"}]}
JSON
  "$2" "$1/list.json" >"$1/server.out" 2>"$1/server.err" </dev/null &
  server_pid=$!
  wait_for 10 "the loopback server" test -s "$1/server.out"
  release_list_url=$(head -n 1 "$1/server.out")
}

# requests <work dir>: the number of requests the loopback server has answered.
requests() {
  grep -c '^request ' "$1/server.out" || true
}

# close_program <seconds>: Escape, then "Close Program" in the exit confirmation; the program must
# end with status 0 within that time.
close_program() {
  xdotool key --window "$window" Escape
  wait_for 10 "the exit confirmation" items_have 'Are you sure you want to exit\?'
  settle "$items"
  click button "Close Program"
  wait_for_exit "$app_pid" "$1"
  app_pid=
}

# periodic_capture_of_three <work dir> <documents>: sets up a periodic capture of three spectra in
# "More saving options", starts it with Ctrl+M and waits for its end and its file, which must hold
# the periodic capture line and exactly three spectrum rows: the simulator's next three frames, the
# capture's three measurements. Sets multi and capture_first_frame.
periodic_capture_of_three() {
  local dir=$1 documents=$2 header rows n
  scroll_and_click "$items" "$window" "More saving options"
  wait_for 10 "the saving options" items_have '^state\tcollapsing\tMore saving options\t1\t'
  settle "$items"
  scroll_and_click "$items" "$window" "Periodic"
  wait_for 10 "the periodic capture mode" items_have '^state\tcollapsing\tPeriodic\t1\t'
  settle "$items"
  set_multi_count "$items" "$window" 3
  capture_first_frame=$(measurements "$dir")
  # The pointer leaves the settings panel for the plot.
  xdotool mousemove --window "$window" 1000 650
  xdotool key --window "$window" ctrl+m
  wait_for 60 "the end of the capture" log_has \
    "$(record INFO Tarmel::main_panel 'Finshed capturing multispectra in periodic mode\.')"
  multi=$(ls "$documents"/VESK-MultiSpectra_*.csv)
  [ "$(echo "$multi" | wc -l)" -eq 1 ] || fail "more than one multi-spectra file"
  wait_for 10 "the record of the multi-spectra file" log_has \
    "$(record INFO Tarmel::save_file "Successfully saved file 'Some\(\"$multi\"\)'\.")"
  header=$(header_lines "$multi")
  [ "$header" -eq 10 ] || fail "the multi-spectra file has $header header lines"
  grep -qx '# Capture Mode: Periodic (1 s)' "$multi" || fail "no periodic capture line"
  rows=$(($(wc -l <"$multi") - header - 3))
  [ "$rows" -eq 3 ] || fail "the periodic capture wrote $rows spectrum rows, not 3"
  for n in 0 1 2; do
    [ "$(file_row "$multi" $((header + 4 + n)))" = "$(expected_row $((capture_first_frame + n)))" ] ||
      fail "spectrum row $((n + 1)) is not the simulator's frame $((capture_first_frame + n))"
  done
  n=$(($(measurements "$dir") - capture_first_frame))
  [ "$n" -eq 3 ] || fail "the capture measured $n times"
}
