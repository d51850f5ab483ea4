#!/usr/bin/env bash
# The views draw through the toolkit layer: no view but app_update.cpp (which builds the font
# atlas at start-up) includes an ImGui header or calls an ImGui function. ImVec2, the point type of
# the toolkit layer's interface, is theirs to use.
#   draw_only_through_ui.sh <src/views>
set -euo pipefail
views=$1
status=0
for file in "$views"/*.cpp "$views"/*.h; do
  case $(basename "$file") in
    app_update.cpp | app_update.h) continue ;;
  esac
  # Comments may name ImGui's functions; code may not.
  if found=$(sed 's://.*$::' "$file" | grep -nE 'ImGui::|#include *[<"]imgui'); then
    while IFS= read -r line; do
      echo "$file:$line" >&2
    done <<<"$found"
    status=1
  fi
done
if ((status != 0)); then
  echo "FAIL: the views above use ImGui directly instead of the toolkit layer (src/ui)" >&2
fi
exit $status
