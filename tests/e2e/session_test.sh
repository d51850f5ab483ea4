#!/usr/bin/env bash
# A whole working session in the real program, driven by keys and clicks as a person would, with
# files on disk and log records checked at each step:
#   1. start with the simulated instrument attached and a release list on a loopback server that
#      offers a newer version (the notice floats over the plot, not touching the settings panel);
#      live acquisition; Background and Reference taken; Transmission shown;
#   2. Space and Ctrl+S: the single-spectrum file in Documents, read back with a plain split at the
#      tab and compared with the frames the simulator sent;
#   3. a periodic capture of three spectra: the multi-spectra file has exactly three spectrum rows;
#   4. Load Data: the file of step 2 imported through a stub `zenity` and shown;
#   5. Band Monitoring: a run of a few samples, Pause, Continue, Stop; the band file's rows;
#   6. the instrument unplugged during live acquisition: the warning and one "Connection lost"
#      record; plugged in again: one "Successfully connected" record and live acquisition goes on;
#   7. "Close" on the update notice stamps the configuration;
#   8. Escape and "Close Program": exit status 0, and the log file holds every record of the
#      session in order, its last the shutdown.
# The simulator's n-th frame has (n * 4096 + i) mod 65536 counts at pixel i.
# Starts its own X server (Xvfb), so it needs no display. Needs Xvfb and xdotool.
#   session_test.sh <tarmel-harness> <instrument-sim> <loopback-http-serve>
set -euo pipefail
. "$(dirname "$0")/e2e_lib.sh"

harness=$1
sim=$2
serve=$3
begin_test
failure_files+=(server.out home/Documents)
port_link=$work/instrument

start_xvfb "$work"
make_home "$work"
documents=$home/Documents
config=$home/.local/share/VESK/tarmel/app.json
# The weekly check is due: the last one was long ago and updates are not ignored.
old_config='{"last_successful_check":"2025-01-01T00:00:00+00:00","ignore_updates":false}'
printf '%s' "$old_config" >"$config"
serve_release_list "$work" "$serve"
stub_zenity "$work"

# ---- 1. Start, connect, live acquisition, Background, Reference, Transmission ---------------
plug_in "$work" "$sim" "$port_link"
launch_program "$work" "$harness" "$port_link" TARMEL_LOG=info,Tarmel=debug \
  TARMEL_TEST_RELEASE_LIST_URL="$release_list_url"
wait_for 60 "the connection" button_enabled "▶ Single"
xdotool windowfocus --sync "$window" 2>/dev/null || true
logs=("$work"/VESK_Logging_*.log)
[ "${#logs[@]}" -eq 1 ] || fail "${#logs[@]} log files instead of 1"
log=${logs[0]}
wait_for 10 "the update notice" items_have '^item\tlabel\tNew Update Available\t'
[ "$(requests "$work")" -eq 1 ] || fail "the release list was not asked for once"
[ "$(cat "$config")" = "$old_config" ] || fail "the configuration changed before the notice was answered"
[ -z "$(ls -A "$documents")" ] || fail "files in Documents before any save: $(ls "$documents")"

xdotool key --window "$window" ctrl+space
wait_for 10 "live acquisition" button_enabled "⏹ Stop"
before=$(measurements "$work")
wait_for 20 "live spectra" measurements_above "$work" $((before + 3))
click button "Capture Background"
wait_for 20 "the Background" bash -c \
  "[ \$(grep -cP '^item\tbutton\t🗑\t.*\t1\$' '$items') -ge 1 ]"
click button "Capture Reference"
wait_for 20 "the Reference" bash -c \
  "[ \$(grep -cP '^item\tbutton\t🗑\t.*\t1\$' '$items') -eq 2 ]"
click selectable "Transmission"
wait_for 10 "the Transmission mode" items_have '^state\tselectable\tTransmission\t1\t'
wait_for 10 "the Transmission range of the y axis" bash -c \
  "grep -qP '^state\tdrag\ty_min\t-\t0\.000\$' '$items' && grep -qP '^state\tdrag\ty_max\t-\t1\.100\$' '$items'"
items_have '^item\tplot\tplot\t' || fail "no plot"
# Background subtraction belongs to raw counts.
items_have '^item\tselectable\tSubtract Background\t.*\t0$' ||
  fail "Subtract Background is offered in Transmission mode"
click selectable "Raw"
wait_for 10 "the Raw mode again" items_have '^state\tselectable\tRaw\t1\t'

# ---- 2. A single spectrum saved with Ctrl+S -------------------------------------------------
xdotool key --window "$window" ctrl+space
wait_for 10 "live acquisition to stop" button_enabled "▶ Continuous"
# The last live measurement may still be on its way to the echo.
settled=-1
until [ "$settled" -eq "$(measurements "$work")" ]; do
  settled=$(measurements "$work")
  sleep 1
done
xdotool key --window "$window" space
wait_for 10 "the single measurement" measurements_above "$work" "$settled"
single_frame=$settled
xdotool key --window "$window" ctrl+s
wait_for 10 "the single-spectrum file" bash -c "ls '$documents'/VESK-Spectra_*.csv >/dev/null 2>&1"
single=$(ls "$documents"/VESK-Spectra_*.csv)
[ "$(echo "$single" | wc -l)" -eq 1 ] || fail "more than one single-spectrum file"
wait_for 10 "the save record" log_has \
  "$(record INFO Tarmel::main_panel "Successfully saved file 'Some\(\"$single\"\)'\.")"
header=$(header_lines "$single")
[ "$header" -eq 9 ] || fail "the single-spectrum file has $header header lines"
[ "$(wc -l <"$single")" -eq $((header + 8)) ] || fail "the single-spectrum file has $(wc -l <"$single") lines"
grep -qx '# Trace Mode: Raw' "$single" || fail "the file is not in raw counts"
[ "$(file_row "$single" $((header + 4)))" = "$(expected_row "$single_frame")" ] ||
  fail "trace 1 is not the simulator's frame $single_frame"
# Background and Reference are whole frames of the simulator (which ones depends on the pace of
# live acquisition; the counts tell frames apart only modulo 16).
frame_of_row() {
  local row first
  row=$(file_row "$single" $((header + $1)))
  first=${row%%$'\t'*}
  [[ $first =~ ^[0-9]+$ ]] && [ $((first % 4096)) -eq 0 ] || fail "row $1 is no frame of the simulator"
  [ "$row" = "$(expected_row $((first / 4096)))" ] || fail "row $1 is no frame of the simulator"
}
frame_of_row 2
frame_of_row 3
for row in 5 6 7 8; do
  nan=$(file_row "$single" $((header + row)) | tr '\t' '\n' | grep -c '^NaN$' || true)
  [ "$nan" -eq 2048 ] || fail "row $row of the single-spectrum file is not 2048 NaN"
done

# ---- 3. A periodic capture of three spectra --------------------------------------------------
periodic_capture_of_three "$work" "$documents"

# ---- 4. Load Data: the file of step 2 ---------------------------------------------------------
xdotool key --window "$window" F3
wait_for 10 "the Load Data page" button_enabled "Import file"
printf '%s' "$single" >"$work/answer"
click button "Import file"
wait_for 10 "the success line" items_have '^item\tlabel\tFile loaded successfully!\t'
wait_for 10 "the record of the import" log_has \
  "$(record INFO Tarmel::loaddata_tab "Successfully loaded file '\"$single\"'")"
[ "$(grep -c -- '--file-selection' "$work/zenity.calls")" -eq 1 ] || fail "the dialog was not asked once"
items_have "^item\tlabel\t$single\t" || fail "the page does not name the file"
items_have '^item\tplot\tImported_Data_Plot\t' || fail "no Load Data plot"
items_have '^item\tradio\tTrace 1 \t.*\t1$' || fail "the file's trace is not offered"
items_have '^item\tradio\tTrace 2\t.*\t0$' || fail "a trace the file does not hold is offered"

# ---- 5. Band Monitoring: a run with a pause --------------------------------------------------
xdotool key --window "$window" F2
wait_for 10 "the Band Monitoring page" button_enabled "▶ Start"
xdotool key --window "$window" ctrl+space
wait_for 10 "the start" log_has "$(record INFO Tarmel::band_monitoring_tab 'Started Band Monitoring\.')"
wait_for 10 "the band-monitoring file" bash -c "ls '$documents'/VESK-BandMonitoring_*.csv >/dev/null 2>&1"
band=$(ls "$documents"/VESK-BandMonitoring_*.csv)
[ "$(echo "$band" | wc -l)" -eq 1 ] || fail "more than one band-monitoring file"
wait_for 30 "two samples" data_rows_at_least "$band" 2
wait_for 10 "the Pause button" button_enabled "⏸ Pause"
xdotool key --window "$window" space
wait_for 10 "the pause" log_has "$(record INFO Tarmel::band_monitoring_tab 'Paused Band Monitoring\.')"
wait_for 10 "the Continue button" button_enabled "▶ Continue"
paused_rows=$(data_rows "$band")
# Samples come once a second: three seconds without a row show the pause holds.
sleep 3
[ "$(data_rows "$band")" -eq "$paused_rows" ] || fail "rows were written during the pause"
xdotool key --window "$window" space
wait_for 10 "the continuation" log_has "$(record INFO Tarmel::band_monitoring_tab 'Resumed Band Monitoring\.')"
wait_for 30 "two more samples" data_rows_at_least "$band" $((paused_rows + 2))
xdotool key --window "$window" ctrl+space
wait_for 10 "the stop" log_has "$(record INFO Tarmel::band_monitoring_tab 'Finished Band Monitoring\.')"
wait_for 10 "the record of the band-monitoring file" log_has \
  "$(record INFO Tarmel::save_file "Successfully saved file 'Some\(\"$band\"\)'\.")"
wait_for 10 "the Start button again" button_enabled "▶ Start"
header=$(header_lines "$band")
[ "$header" -eq 9 ] || fail "the band-monitoring file has $header header lines"
grep -qx '# Columns: Time \[s\], MeanBand1' "$band" || fail "no columns line for band 1"
# Times rise about a second apart, except once by the pause; band 1's mean of a frame's pixels is
# a whole or half count.
awk -F'\t' -v paused="$paused_rows" '!/^#/ {
    n++
    if (NF != 2) { print "row " n " has " NF " values"; bad = 1 }
    if ($2 !~ /^[0-9]+(\.5)?$/) { print "row " n " band value " $2; bad = 1 }
    if (n > 1 && n != paused + 1 && !($1 >= prev + 0.9 && $1 <= prev + 5)) { print "row " n " time " $1 " after " prev; bad = 1 }
    if (n == paused + 1 && !($1 >= prev + 3)) { print "no pause before row " n ": " $1 " after " prev; bad = 1 }
    prev = $1
  }
  END { exit bad }' "$band" || fail "unexpected rows: $(awk '!/^#/' "$band")"

# ---- 6. Unplugged during live acquisition, then back -----------------------------------------
# Stop left live acquisition on.
xdotool key --window "$window" F1
wait_for 10 "the Main Panel with live acquisition on" button_enabled "⏹ Stop"
lost=$(record WARN Tarmel 'Connection lost with the device: .+\.')
connected=$(record INFO Tarmel 'Successfully connected to the device: .+\.')
[ "$(log_count "$lost")" -eq 0 ] && [ "$(log_count "$connected")" -eq 0 ] ||
  fail "connection records before the instrument was unplugged"
unplug "$port_link"
wait_for 20 "the record of the lost instrument" log_has "$lost"
wait_for 10 "the connection warning" items_have 'Attempting connection to device'
sleep 1
[ "$(log_count "$lost")" -eq 1 ] || fail "$(log_count "$lost") records of the lost instrument"
plug_in "$work" "$sim" "$port_link"
wait_for 60 "the reconnection" log_has "$connected"
wait_for 10 "the warning to go" items_lack 'Attempting connection to device'
wait_for 20 "live acquisition on the new instrument" measurements_above "$work" 3
button_enabled "⏹ Stop" || fail "live acquisition did not go on"
[ "$(log_count "$lost")" -eq 1 ] || fail "$(log_count "$lost") records of the lost instrument"
[ "$(log_count "$connected")" -eq 1 ] || fail "$(log_count "$connected") records of the reconnection"

# ---- 7. The update notice answered -----------------------------------------------------------
click button "Close"
wait_for 10 "the notice to go" items_lack 'New Update Available'
stamp='^\{"last_successful_check":"[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}(\.[0-9]+)?[+-][0-9]{2}:[0-9]{2}","ignore_updates":false\}$'
wait_for 10 "the stamp" bash -c "grep -qE '$stamp' '$config'"
grep -qF '2025-01-01T00:00:00+00:00' "$config" && fail "the date was not stamped"
[ "$(requests "$work")" -eq 1 ] || fail "the release list was asked for again"

# ---- 8. Escape and "Close Program" -----------------------------------------------------------
close_program 15
unplug "$port_link"
# The log holds the session's records in the order of its steps, and the shutdown last.
expected_records=(
  "$(record INFO Tarmel::main_panel 'Successfully saved file .*VESK-Spectra_.*')"
  "$(record INFO Tarmel::main_panel 'Started capturing multispectra in periodic mode\.')"
  "$(record INFO Tarmel::main_panel 'Finshed capturing multispectra in periodic mode\.')"
  "$(record INFO Tarmel::loaddata_tab 'Successfully loaded file .*')"
  "$(record INFO Tarmel::band_monitoring_tab 'Started Band Monitoring\.')"
  "$(record INFO Tarmel::band_monitoring_tab 'Paused Band Monitoring\.')"
  "$(record INFO Tarmel::band_monitoring_tab 'Resumed Band Monitoring\.')"
  "$(record INFO Tarmel::save_file 'Successfully saved file .*VESK-BandMonitoring_.*')"
  "$(record INFO Tarmel::band_monitoring_tab 'Finished Band Monitoring\.')"
  "$lost"
  "$connected"
  "$(record DEBUG Tarmel 'Shutting down\.\.')"
)
line=0
for pattern in "${expected_records[@]}"; do
  found=$(awk -v from="$line" -v re="$pattern" 'NR > from && $0 ~ re { print NR; exit }' "$log")
  [ -n "$found" ] || fail "no record matching $pattern after line $line of the log"
  line=$found
done
[ "$(tail -n 1 "$log")" = "$(grep -E "$(record DEBUG Tarmel 'Shutting down\.\.')" "$log" | tail -n 1)" ] ||
  fail "the log goes on after the shutdown: $(tail -n 1 "$log")"
[ -z "$(tail -c 1 "$log")" ] || fail "the log's last line is cut off"
echo "PASS"
