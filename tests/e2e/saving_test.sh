#!/usr/bin/env bash
# The real program saves what it measures: against the simulated instrument, Space takes a
# spectrum and Ctrl+S writes it into the Documents folder; then a periodic capture of three
# spectra, set up in "More saving options" and started with Ctrl+M, writes a file with exactly
# three spectrum rows. Both files are read back here with a plain split at the tab and compared
# with the frames the simulator sent (sample i of its n-th frame is (n * 4096 + i) mod 65536).
# Starts its own X server (Xvfb), so it needs no display. Needs Xvfb and xdotool.
#   saving_test.sh <tarmel-harness> <instrument-sim>
set -euo pipefail
. "$(dirname "$0")/e2e_lib.sh"

harness=$1
sim=$2
begin_test
failure_files+=(home/Documents)

# The instrument is there from the start: connected, the program enables its buttons.
start_with_instrument "$work" "$harness" "$sim" --echo --time-scale 0
documents=$home/Documents

# ---- Space, then Ctrl+S ---------------------------------------------------------------------
xdotool key --window "$window" space
wait_for 10 "the spectrum in the plot" items_have '^item\tplot'
xdotool key --window "$window" ctrl+s
wait_for 10 "the single-spectrum file" bash -c "ls '$documents'/VESK-Spectra_*.csv >/dev/null 2>&1"
single=$(ls "$documents"/VESK-Spectra_*.csv | head -n 1)
wait_for 10 "the save record" log_has "INFO \[Tarmel::main_panel\] .*: Successfully saved file"
header=$(header_lines "$single")
[ "$header" -eq 9 ] || fail "the single-spectrum file has $header header lines"
[ "$(wc -l <"$single")" -eq $((header + 8)) ] || fail "the single-spectrum file has $(wc -l <"$single") lines"
[ "$(file_row "$single" $((header + 4)))" = "$(expected_row 0)" ] ||
  fail "trace 1 is not the simulator's first frame"
for row in 2 3 5 6 7 8; do
  nan=$(file_row "$single" $((header + row)) | tr '\t' '\n' | grep -c '^NaN$' || true)
  [ "$nan" -eq 2048 ] || fail "row $row of the single-spectrum file is not 2048 NaN"
done

# ---- A periodic capture of three spectra ----------------------------------------------------
periodic_capture_of_three "$work" "$documents"
# Only the single spectrum was measured before: the capture's rows are frames 1 to 3.
[ "$capture_first_frame" -eq 1 ] || fail "the capture began at the simulator's frame $capture_first_frame"
echo "PASS"
