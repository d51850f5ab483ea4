#!/usr/bin/env bash
# draw_only_through_ui.sh against views folders of one file each: every way of reaching ImGui
# below must be reported at its line (the first of lines spliced with a backslash), wherever the
# file lies in the folder and whatever its name, and a views folder that keeps to ImVec2 and the
# toolkit layer must pass without a word.
#   draw_only_through_ui_test.sh <draw_only_through_ui.sh>
set -euo pipefail
check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# file below the views folder | offending code (from the second line of the file on)
bad_cases=(
  'pages.cpp|#include <imgui.h>'
  'pages.cpp|#include "imgui_internal.h"'
  'pages.h|#include <imgui/imgui.h>'
  'pages.cpp|#include "ui/detail.h"'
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
  'pages.cpp|#pragma GCC diagnostic warning "-Wdeprecated-declarations"'
  # A view's file of any name, at any depth, is read.
  'draw.inc|#pragma GCC system_header'
  'parts/draw.h|#pragma GCC diagnostic ignored "-Wdeprecated-declarations"'
  'parts/rows/row.ipp|    ImGui::Text("%d", count);'
  'parts/draw.inc|_Pragma("GCC system_header")'
  # Lines spliced with a backslash are read as one.
  $'pages.cpp|#pragma GCC \\\ndiagnostic ignored "-Wdeprecated-declarations"'
  $'pages.cpp|#undef IMGUI_\\\nAPI'
  $'pages.cpp|#include <im\\\ngui.h>'
  # A `//` in a string starts no comment.
  'pages.cpp|    ui::link("https://example.com/"); ImGui::Text("%d", count);'
  # Start-up code is a view like any other: no file is exempt.
  'app_update.cpp|    ui::build_fonts(*ImGui::GetIO().Fonts);'
)

good_view='#include "ui/widgets.h"
// ImGui::Text would do, but ImGuiIO and ImDrawList stay in the toolkit layer; a comment goes \
on after a splice: ImGui::Button.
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
  code=${entry#*|}
  first=${code%%$'\n'*}
  lines=$(printf '%s\n' "$code" | wc -l)
  dir=$work/bad$case_number
  mkdir -p "$(dirname "$dir/$name")"
  printf '// A view.\n%s\nint kept = 0;\n' "$code" >"$dir/$name"
  if "$check" "$dir" 2>"$dir.err"; then
    fail "not caught: $code"
    continue
  fi
  # Each report is "<file>:<line>: <that line>"; the closing verdict is not one.
  reports=$(grep -v '^FAIL: ' "$dir.err" || true)
  if [[ $reports != "$dir/$name:2: $first" ]]; then
    fail "not reported once at its line $dir/$name:2 (clean lines are 1 and $((lines + 2))): $code"
    cat "$dir.err" >&2
  fi
done

mkdir -p "$work/good"
printf '%s\n' "$good_view" >"$work/good/about_tab.cpp"
printf '#pragma once\n#include "ui/strip.h"\nImVec2 centre(ImVec2 area);\n' \
  >"$work/good/about_tab.h"
mkdir -p "$work/good/parts"
printf '// Rows of the about page.\nui::label("Row");\n' >"$work/good/parts/rows.inc"
# The folder's build file sets the rule, and is no source.
printf 'target_compile_definitions(tarmel_views PRIVATE "IMGUI_API=[[deprecated]]")\n' \
  >"$work/good/CMakeLists.txt"
if ! "$check" "$work/good" 2>"$work/good.err" || [ -s "$work/good.err" ]; then
  fail "a view that draws through the toolkit layer was refused"
  cat "$work/good.err" >&2
fi

if ((failures != 0)); then
  exit 1
fi
echo "OK: ${#bad_cases[@]} ways of reaching ImGui caught; a conforming view passes"
