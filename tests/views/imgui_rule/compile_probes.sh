#!/usr/bin/env bash
# Compiles each probe of this folder exactly as the build compiles a view (the command of a source
# of src/views in compile_commands.json) and checks the build's rule: a probe that calls ImGui is
# refused for each call it makes and for nothing else, and the probe that draws through ui
# compiles without a word.
#   compile_probes.sh <build folder> <src/views>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1
views=$2
rule='is deprecated: views draw through ui, not ImGui'

# probe | the ImGui functions its refusal must name (none: it must compile)
cases=(
  'using_namespace.cpp|Text'
  'qualified_call.cpp|Button'
  'draw_list.cpp|AddLine'
  'io.cpp|GetIO AddInputCharacter'
  'conforming.cpp|'
)

. "$here/probe_common.sh"

for entry in "${cases[@]}"; do
  probe=${entry%%|*}
  read -ra names <<<"${entry#*|}"
  out=$work/$probe.out
  status=0
  (cd "$directory" && "${compile[@]}" -fsyntax-only "$here/$probe") >"$out" 2>&1 || status=$?
  if ((${#names[@]} == 0)); then
    if ((status != 0)) || [ -s "$out" ]; then
      fail "$probe keeps to the rule but does not compile cleanly as a view"
      cat "$out" >&2
    fi
    continue
  fi
  if ((status == 0)); then
    fail "$probe calls ImGui and still compiles as a view"
    continue
  fi
  before=$failures
  for name in "${names[@]}"; do
    if ! grep -qE "error: .*\b$name\b.* $rule" "$out"; then
      fail "$probe: no refusal of $name by the rule"
    fi
  done
  if grep "error:" "$out" | grep -vF "$rule" >/dev/null; then
    fail "$probe fails for a reason besides the rule"
  fi
  if ((failures != before)); then
    cat "$out" >&2
  fi
done

if ((failures != 0)); then
  exit 1
fi
echo "OK: every probe that calls ImGui is refused by the rule; the conforming probe compiles"
