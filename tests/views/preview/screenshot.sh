#!/usr/bin/env bash
# Starts the views preview under Xvfb and saves a screenshot; the pointer rests over the plot.
#   tests/views/preview/screenshot.sh <build-dir> <out.png> [preview options...]
set -euo pipefail
build=${1:?build dir}
out=${2:?output png}
shift 2
preview="$build/tests/views/preview/tarmel_views_preview"
xvfb-run -a -s "-screen 0 1280x800x24" bash -c "
  '$preview' $* --frames 200 & pid=\$!
  sleep 3
  xdotool mousemove 800 300 || true
  sleep 1
  import -window root '$out'
  kill \$pid 2>/dev/null || true
  wait \$pid 2>/dev/null || true"
