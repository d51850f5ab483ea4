#!/usr/bin/env bash
# Starts the gallery under Xvfb and saves screenshots of the dark and light theme.
#   tests/ui/gallery/screenshot.sh <build-dir> [out-prefix]
set -euo pipefail
build=${1:?build dir}
out=${2:-shot}
gallery="$build/tests/ui/gallery/tarmel_ui_gallery"
for theme in dark light; do
  flag=""
  [[ $theme == light ]] && flag="--light"
  xvfb-run -a -s "-screen 0 1280x800x24" bash -c "
    '$gallery' $flag --frames 400 & pid=\$!
    sleep 3
    xdotool mousemove 700 250 || true
    sleep 1
    import -window root '${out}_${theme}.png'
    kill \$pid 2>/dev/null || true
    wait \$pid 2>/dev/null || true"
done
