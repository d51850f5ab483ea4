#!/usr/bin/env bash
# objects_call_no_imgui.sh against objects that each need one symbol from elsewhere, made from a
# line of C++ that declares the symbol and uses it: every kind of symbol of ImGui's or of the
# toolkit layer's internals below must be refused and named, and the others, however much they
# look like those, must pass.
#   objects_call_no_imgui_test.sh <objects_call_no_imgui.sh> <C++ compiler>
set -euo pipefail
check=$1
compiler=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# verdict | the symbol as the check names it (demangled) | code that needs it
cases=(
  'refuse|ImGui::Text(char const*, ...)|namespace ImGui { void Text(const char*, ...); }
void use() { ImGui::Text("x"); }'
  # A function template: the demangled name starts with its return type.
  'refuse|float ImGui::Scale<int>(int)|namespace ImGui { template <typename T> float Scale(T); }
float use() { return ImGui::Scale(1); }'
  'refuse|ImFont::Width(float) const|struct ImFont { float Width(float) const; };
float use(const ImFont& f) { return f.Width(1); }'
  'refuse|ImDrawList::AddLine(float)|struct ImDrawList { void AddLine(float); };
void use(ImDrawList& l) { l.AddLine(1); }'
  'refuse|ImGuiTextBuffer::ImGuiTextBuffer()|struct ImGuiTextBuffer { ImGuiTextBuffer(); };
void use() { ImGuiTextBuffer b; }'
  'refuse|vtable for ImPanel|struct ImPanel { virtual ~ImPanel(); };
ImPanel* use() { return new ImPanel; }'
  'refuse|ImHashStr(char const*)|unsigned ImHashStr(const char*);
unsigned use() { return ImHashStr("x"); }'
  'refuse|ImGui_ImplGlfw_NewFrame()|void ImGui_ImplGlfw_NewFrame();
void use() { ImGui_ImplGlfw_NewFrame(); }'
  'refuse|GImGui|struct ImGuiContext; extern ImGuiContext* GImGui;
ImGuiContext* use() { return GImGui; }'
  'refuse|ImGuiRender|extern "C" void ImGuiRender();
void use() { ImGuiRender(); }'
  # The toolkit layer's internals, which hand out ImGui's objects, are as good as ImGui's.
  'refuse|tarmel::ui::detail::imgui_font(tarmel::ui::Font)|struct ImFont;
namespace tarmel::ui { struct Font { float size; }; }
namespace tarmel::ui::detail { ImFont* imgui_font(Font); }
ImFont* use() { return tarmel::ui::detail::imgui_font({14}); }'
  'refuse|tarmel::ui::plot_detail::KeptPaths::extent(unsigned long) const|
namespace tarmel::ui::plot_detail { struct KeptPaths { int extent(unsigned long) const; }; }
int use(const tarmel::ui::plot_detail::KeptPaths& k) { return k.extent(1); }'
  # The toolkit layer's functions take and give ImVec2 and are the toolkit's.
  'pass|tarmel::ui::button(ImVec2)|struct ImVec2 { float x, y; };
namespace tarmel::ui { bool button(ImVec2); }
bool use() { return tarmel::ui::button({1, 2}); }'
  'pass|tarmel::ui::Area::operator ImVec2() const|struct ImVec2 { float x, y; };
namespace tarmel::ui { struct Area { operator ImVec2() const; }; }
ImVec2 use(const tarmel::ui::Area& a) { return a; }'
  # The plot's interface is the toolkit's, unlike its internals.
  'pass|tarmel::ui::PlotUi::line(tarmel::ui::Line)|namespace tarmel::ui {
struct Line { int count; };
struct PlotUi { void line(Line); };
}
void use(tarmel::ui::PlotUi& p) { p.line({1}); }'
  'pass|tarmel::ImportedLines::update()|namespace tarmel { struct ImportedLines { void update(); }; }
void use(tarmel::ImportedLines& l) { l.update(); }'
  'pass|std::ImLike::f()|namespace std { struct ImLike { void f(); }; }
void use(std::ImLike& l) { l.f(); }'
  'pass|Imagine()|void Imagine();
void use() { Imagine(); }'
)

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

case_number=0
for entry in "${cases[@]}"; do
  case_number=$((case_number + 1))
  IFS='|' read -r verdict symbol _ <<<"$entry"
  code=${entry#*|*|}
  source=$work/case$case_number.cpp
  object=$work/case$case_number.o
  printf '%s\n' "$code" >"$source"
  "$compiler" -std=c++20 -c "$source" -o "$object"
  if ! nm --undefined-only "$object" | c++filt | grep -F " $symbol" >/dev/null; then
    fail "the object does not need $symbol as the case says: $code"
    nm --undefined-only "$object" | c++filt >&2
    continue
  fi
  if "$check" "$object" 2>"$object.err"; then
    [[ $verdict == pass ]] || fail "not refused: $symbol"
  elif [[ $verdict == pass ]]; then
    fail "refused, but not ImGui's: $symbol"
    cat "$object.err" >&2
  elif ! grep -qxF "$object: needs $symbol" "$object.err"; then
    fail "refused, but not named: $symbol"
    cat "$object.err" >&2
  fi
done

if ((failures != 0)); then
  exit 1
fi
echo "OK: each kind of symbol of ImGui's or ui's internals refused and named; the others pass"
