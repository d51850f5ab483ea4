#!/usr/bin/env bash
# draw_only_through_ui.sh against views folders of one file each: every way of reaching ImGui
# below must be reported at its line, and a view that keeps to ImVec2 and the toolkit layer
# must pass without a word.
#   draw_only_through_ui_test.sh <draw_only_through_ui.sh>
set -euo pipefail
check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# file name | offending line (the second line of the file)
bad_cases=(
  'pages.cpp|#include <imgui.h>'
  'pages.cpp|#include "imgui_internal.h"'
  'pages.h|#include <imgui/imgui.h>'
  'pages.cpp|using namespace ImGui;'
  'pages.cpp|    ImGui::Text("%d", count);'
  'pages.cpp|namespace gui = ImGui;'
  'pages.cpp|using ImGui::Button;'
  'pages.cpp|void outline(ImDrawList& list, ImVec2 from, ImVec2 to);'
  'pages.h|void keys(ImGuiIO& io);'
  'pages.cpp|    ImGuiContext* context = ui_context();'
  'pages.cpp|    ImFont* face = ui::font(14);'
  'pages.cpp|    ImFontAtlas& atlas = atlas_of(app);'
  'pages.cpp|    release(GImGui);'
  'pages.cpp|const ImVec4 kRed{1, 0, 0, 1};'
  'pages.cpp|const auto kRed = IM_COL32(255, 0, 0, 255);'
  'pages.cpp|#undef IMGUI_API'
  'pages.cpp|#pragma GCC diagnostic ignored "-Wdeprecated-declarations"'
  'pages.cpp|_Pragma("clang diagnostic ignored \"-Wdeprecated-declarations\"")'
  # Start-up code is a view like any other: no file is exempt.
  'app_update.cpp|    ui::build_fonts(*ImGui::GetIO().Fonts);'
)

good_view='#include "ui/widgets.h"
// ImGui::Text would do, but ImGuiIO and ImDrawList stay in the toolkit layer.
void about(ImVec2 area) {
    const ImVec2 half(area.x / 2, area.y / 2);  // not ImGui::GetContentRegionAvail()
    ui::label("Imaging");
    ui::button("Start", {.min_size = half});
}'

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

case_number=0
for entry in "${bad_cases[@]}"; do
  case_number=$((case_number + 1))
  name=${entry%%|*}
  line=${entry#*|}
  dir=$work/bad$case_number
  mkdir -p "$dir"
  printf '// A view.\n%s\nint kept = 0;\n' "$line" >"$dir/$name"
  if "$check" "$dir" 2>"$dir.err"; then
    fail "not caught: $line"
  elif ! grep -qF "$dir/$name:2: $line" "$dir.err"; then
    fail "caught, but not reported at its line: $line"
    cat "$dir.err" >&2
  elif grep -q ":[13]: " "$dir.err"; then
    fail "a clean line reported beside: $line"
    cat "$dir.err" >&2
  fi
done

mkdir -p "$work/good"
printf '%s\n' "$good_view" >"$work/good/about_tab.cpp"
printf '#pragma once\n#include "ui/strip.h"\nImVec2 centre(ImVec2 area);\n' \
  >"$work/good/about_tab.h"
if ! "$check" "$work/good" 2>"$work/good.err" || [ -s "$work/good.err" ]; then
  fail "a view that draws through the toolkit layer was refused"
  cat "$work/good.err" >&2
fi

if ((failures != 0)); then
  exit 1
fi
echo "OK: ${#bad_cases[@]} ways of reaching ImGui caught; a conforming view passes"
