#!/usr/bin/env bash
# The views draw through the toolkit layer. The build refuses a view's call of an ImGui function
# written in its own code (src/views/CMakeLists.txt), and objects_call_no_imgui.sh any call of
# ImGui's or of the layer's internals that a view's object needs; this script reads the text for
# the plain spellings of a view's ways to ImGui: an #include of a path that holds "imgui" or is
# "ui/detail.h" (the toolkit layer's internal header, which hands out ImGui's fonts and state);
# ImGui's namespace, types and macros named (a bare ImDrawList or ImGuiIO draws nothing until
# something hands one over); and a #pragma or _Pragma that names diagnostic or system_header, as
# one that silences the build's rule does. ImVec2, the point type of the toolkit layer's
# interface, is the one ImGui name the views may use.
#
# It reads text, not C++, and other spellings pass it: %:pragma and %:include, a _Pragma that a
# macro writes, a line marker (`# 1 "x" 3`), an include through a macro or by another path
# ("../ui/detail.h"), a comment within a directive, and the rest of a line after a `//` inside a
# raw string that holds a quote. What they hide is left to the build and the objects check.
#
# It reads every file below the folder, whatever its name or depth (a view may include any file),
# but the folder's CMakeLists.txt, which sets the rule and is no source. It reads them as the
# compiler does in this respect: a line that ends in a backslash goes on in the next one, and a
# finding is reported at the first line of the joined lines. `//` comments, and so the rest of
# the joined lines, may name ImGui; a `//` inside a string starts none.
#   draw_only_through_ui.sh <src/views>
set -euo pipefail
views=$1
if [ ! -d "$views" ]; then
  echo "no views folder: $views" >&2
  exit 2
fi
forbidden='#[[:space:]]*include[[:space:]]*[<"]([^>"]*imgui|ui/detail\.h)'
forbidden+='|\b(Im[A-Z_][A-Za-z0-9_]*|GImGui|IM_[A-Z0-9_]+|IMGUI_[A-Z0-9_]+)\b'
forbidden+='|(#[[:space:]]*pragma|\b_Pragma)\b.*\b(diagnostic|system_header)\b'

# Prints each logical line of a file (spliced lines joined) as "<first line number>:<code>",
# without its `//` comment.
logical_lines() {
  awk '
    function code(s, out, i, c, quote, previous) {
      out = ""
      quote = ""
      previous = ""
      for (i = 1; i <= length(s); i++) {
        c = substr(s, i, 1)
        if (quote != "") {
          out = out c
          if (c == "\\") {
            out = out substr(s, i + 1, 1)
            i++
          } else if (c == quote) {
            quote = ""
          }
        } else if (c == "/" && substr(s, i + 1, 1) == "/") {
          break
        } else {
          # A quote after a digit or letter separates digits (1'"'"'000) or ends a prefix.
          if (c == "\"" || (c == "'"'"'" && previous !~ /[A-Za-z0-9_]/)) {
            quote = c
          }
          out = out c
        }
        previous = c
      }
      return out
    }
    {
      line = $0
      sub(/\r$/, "", line)
      if (!open) {
        start = NR
        joined = ""
      }
      if (line ~ /\\$/) {
        joined = joined substr(line, 1, length(line) - 1)
        open = 1
        next
      }
      open = 0
      print start ":" code(joined line)
    }
    END {
      if (open) {
        print start ":" code(joined)
      }
    }
  ' "$1"
}

status=0
while IFS= read -r -d '' file; do
  if found=$(logical_lines "$file" | sed -E 's/\bImVec2\b//g' | grep -E "$forbidden" |
    cut -d: -f1); then
    while IFS= read -r line; do
      echo "$file:$line: $(sed -n "${line}p" "$file")" >&2
    done <<<"$found"
    status=1
  fi
done < <(find "$views" -type f ! -name CMakeLists.txt -print0 | sort -z)
if ((status != 0)); then
  echo "FAIL: the views above use ImGui directly instead of the toolkit layer (src/ui)" >&2
fi
exit $status
