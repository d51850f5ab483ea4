#!/usr/bin/env bash
# The views draw through the toolkit layer. The build stops a view that calls an ImGui function
# (src/views/CMakeLists.txt); this catches what the build cannot: an ImGui header included, ImGui's
# namespace or types named (a bare ImDrawList or ImGuiIO draws nothing until something hands one
# over), ImGui's macros, and a pragma that would silence the build's rule. ImVec2, the point type
# of the toolkit layer's interface, is the one ImGui name the views may use.
#   draw_only_through_ui.sh <src/views>
set -euo pipefail
views=$1
status=0
forbidden='#[[:space:]]*include[[:space:]]*[<"][^>"]*imgui'
forbidden+='|\b(Im[A-Z_][A-Za-z0-9_]*|GImGui|IM_[A-Z0-9_]+|IMGUI_[A-Z0-9_]+)\b'
forbidden+='|(#[[:space:]]*pragma|\b_Pragma).*deprecated'
shopt -s nullglob
for file in "$views"/*.cpp "$views"/*.h; do
  # Comments may name ImGui and its functions; code may not. ImVec2 is set aside before looking.
  if found=$(sed -E 's://.*$::; s/\bImVec2\b//g' "$file" | grep -nE "$forbidden" |
    cut -d: -f1); then
    while IFS= read -r line; do
      echo "$file:$line: $(sed -n "${line}p" "$file")" >&2
    done <<<"$found"
    status=1
  fi
done
if ((status != 0)); then
  echo "FAIL: the views above use ImGui directly instead of the toolkit layer (src/ui)" >&2
fi
exit $status
