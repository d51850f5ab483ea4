#!/usr/bin/env bash
# Band Monitoring in the real program: against the simulated instrument, F2 opens the page,
# Ctrl+Space starts a run (live acquisition with it), samples are taken once a second, and
# Ctrl+Space again stops it; the band-monitoring file in the Documents folder then holds its
# header and one row per sample, each the time since Start and band 1's mean.
# Starts its own X server (Xvfb), so it needs no display. Needs Xvfb and xdotool.
#   band_monitoring_test.sh <tarmel-harness> <instrument-sim>
set -euo pipefail
. "$(dirname "$0")/e2e_lib.sh"

harness=$1
sim=$2
begin_test
failure_files+=(home/Documents)

start_with_instrument "$work" "$harness" "$sim" --time-scale 0
documents=$home/Documents

xdotool key --window "$window" F2
wait_for 10 "the Band Monitoring page" button_enabled "▶ Start"
xdotool key --window "$window" ctrl+space
wait_for 10 "the start" log_has "INFO \[Tarmel::band_monitoring_tab\] .*: Started Band Monitoring\.$"
wait_for 10 "the band-monitoring file" bash -c "ls '$documents'/VESK-BandMonitoring_*.csv >/dev/null 2>&1"
file=$(ls "$documents"/VESK-BandMonitoring_*.csv | head -n 1)
wait_for 60 "three samples" data_rows_at_least "$file" 3
button_enabled "⏹ Stop" || fail "no Stop button while the run goes on"
xdotool key --window "$window" ctrl+space
wait_for 10 "the stop" log_has "INFO \[Tarmel::band_monitoring_tab\] .*: Finished Band Monitoring\.$"
wait_for 10 "the save record" log_has \
  "INFO \[Tarmel::save_file\] .*: Successfully saved file 'Some\(\"$file\"\)'\.$"
wait_for 10 "the Start button again" button_enabled "▶ Start"

# Nine header lines, then rows of the time (rising, about a second apart) and band 1's mean.
header=$(header_lines "$file")
[ "$header" -eq 9 ] || fail "the band-monitoring file has $header header lines"
grep -qx '# Columns: Time \[s\], MeanBand1' "$file" || fail "no columns line for band 1"
grep -qE '^# Bands: [0-9]+\.[0-9]{3}:[0-9]+\.[0-9]{3}$' "$file" || fail "no bands line"
rows=$(data_rows "$file")
[ "$rows" -ge 3 ] || fail "only $rows rows"
awk -F'\t' '!/^#/ {
    if (NF != 2) { print "row " NR " has " NF " values"; bad = 1 }
    if ($2 !~ /^[0-9]+(\.5)?$/) { print "row " NR " band value " $2; bad = 1 }
    if (n > 0 && !($1 >= prev + 0.9 && $1 <= prev + 5)) { print "row " NR " time " $1 " after " prev; bad = 1 }
    if (n == 0 && !($1 >= 1 && $1 <= 5)) { print "first time " $1; bad = 1 }
    prev = $1; n++
  }
  END { exit bad }' "$file" || fail "unexpected rows: $(awk '!/^#/' "$file" | head -n 5)"
[ -z "$(ls "$documents" | grep -v '^VESK-BandMonitoring_')" ] || fail "other files: $(ls "$documents")"
echo "PASS"
