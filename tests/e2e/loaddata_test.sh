#!/usr/bin/env bash
# The real program opens a data file on the Load Data page: the open dialog is a stub `zenity`
# that this test alone puts first on the program's PATH. The stub first cancels (the status line
# says "No file selected"), then answers with a data file the test wrote; the page shows its path,
# the success line and the plot with the file beside the live spectrum of the simulated
# instrument, and the log has the record of both results.
# Starts its own X server (Xvfb), so it needs no display. Needs Xvfb and xdotool.
#   loaddata_test.sh <tarmel-harness> <instrument-sim>
set -euo pipefail
. "$(dirname "$0")/e2e_lib.sh"

harness=$1
sim=$2
begin_test
failure_files+=(zenity.calls)

stub_zenity "$work"

# A single spectrum as the program writes it: a raw trace and its Background and Reference over
# 2048 wavelengths from 2 to 5 μm, separated by semicolons with the decimal comma.
data=$work/data/Sample_01.csv
mkdir -p "$work/data"
{
  printf '# Software: Tarmel v1.0.2\n# Device Serial Number: SIM-0001\n'
  printf '# Start DateTime: 2026-03-14T10:00:00.120+01:00\n# Exposure Time [ms]: 25\n'
  printf '# Number of Averages: 4\n# Trace Mode: Raw\n'
  printf '# Rows: Wavelength [um], Background, Reference, Trace*\n# Columns: Pixel[0:2047]\n#\n'
  awk 'BEGIN {
    for (r = 0; r < 4; r++) {
      for (i = 0; i < 2048; i++) {
        if (r == 0) v = sprintf("%.4f", 2 + 3 * i / 2047)
        else if (r == 1) v = 1000
        else if (r == 2) v = 30000
        else v = sprintf("%.1f", 1000 + 20000 * exp(-((i - 1024) / 300) ^ 2))
        gsub(/\./, ",", v)
        printf "%s%s", (i ? ";" : ""), v
      }
      print ""
    }
  }'
} >"$data"

start_with_instrument "$work" "$harness" "$sim" --echo --time-scale 0

# A live spectrum, then the Load Data page (F3).
xdotool key --window "$window" space
wait_for 10 "the spectrum in the plot" items_have '^item\tplot\tplot\t'
xdotool key --window "$window" F3
wait_for 10 "the Load Data page" button_enabled "Import file"
items_have '^item\timage\tbytes://images/logo_transp.png\t' || fail "no logo before the first import"

# Cancelled: the status line says so and nothing is loaded.
click button "Import file"
wait_for 10 "the cancelled dialog's status" items_have '^item\timage\tbytes://images/cross.png\t'
wait_for 10 "the record of the cancel" log_has \
  "WARN \[Tarmel::loaddata_tab\] .*: When loading file '\"\"': No file selected$"
[ "$(grep -c -- '--file-selection' "$work/zenity.calls")" -eq 1 ] || fail "the dialog was not asked once"

# Answered with the file.
printf '%s' "$data" >"$work/answer"
xdotool mousemove --window "$window" 900 500
next_frames "$items"
click button "Import file"
wait_for 10 "the success line" items_have '^item\tlabel\tFile loaded successfully!\t'
wait_for 10 "the record of the import" log_has \
  "INFO \[Tarmel::loaddata_tab\] .*: Successfully loaded file '\"$data\"'$"
items_have "^item\tlabel\t$data\t" || fail "the page does not name the file"
items_have '^item\tplot\tImported_Data_Plot\t' || fail "no Load Data plot"
items_have '^item\tradio\tRaw\t.*\t1$' || fail "the file's trace mode is not offered"
items_have '^item\tlabel\t25\t' || fail "the metadata grid does not show the exposure"
echo "PASS"
