#!/usr/bin/env bash
# Ways a view could reach ImGui past a single check, each put to all three checks of the rule that
# views draw only through ui: draw_only_through_ui.sh reads the probe as a views folder, the build
# compiles it exactly as it compiles a view (the command of a source of src/views in
# compile_commands.json), and objects_call_no_imgui.sh reads the object it compiles to. Each row
# says what each check must make of its probe, so the table shows which check catches which form;
# every form must be caught by at least one.
#   check_evasions.sh <build folder> <src/views> <tests/views>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1
views=$2
checks=$3
rule='is deprecated: views draw through ui, not ImGui'

# probe (a file or a views folder of this folder) | the script | the build | the objects
# The script and the objects check "pass" or "refuse"; the build "compiles" (without a word),
# "refuses" (every error the rule's) or "fails: <text of its error>" (no object to read: "-").
cases=(
  # ui hands out no ImFont that a view could change without calling ImGui.
  "evasions/font_from_ui|pass|fails: 'font' is not a member of 'tarmel::ui'|-"
  # Nor does the layer's internal header, whose own use of ImGui's types the build refuses.
  "evasions/internal_font|refuse|fails: 'ImRect' is deprecated: views draw through ui|-"
  # A font in hand: ImGui's inline container code calls ImGui from a system header.
  'evasions/inline_container|refuse|compiles|refuse'
  'evasions/glued_name|pass|compiles|refuse'
  # A font in hand from ui's internals, declared by the view itself.
  'evasions/internal_font_declared|pass|compiles|refuse'
  'evasions/asm_label|pass|compiles|refuse'
  # These silence the build's rule and spell the call it lets through plainly, which the script
  # stops by name too; draw_only_through_ui_test.sh holds the script to each plain silencing form.
  'evasions/system_header_inc|refuse|compiles|refuse'
  'evasions/subfolder_pragma|refuse|compiles|refuse'
  'evasions/split_pragma|refuse|compiles|refuse'
  'evasions/undef_splice|refuse|compiles|refuse'
  # A call the build refuses leaves no object to read.
  'qualified_call.cpp|refuse|refuses|-'
  'conforming.cpp|pass|compiles|pass'
)

. "$here/probe_common.sh"

for entry in "${cases[@]}"; do
  IFS='|' read -r probe script_wants build_wants objects_wants <<<"$entry"
  name=${probe//\//_}
  folder=$work/$name
  if [ -d "$here/$probe" ]; then
    cp -R "$here/$probe" "$folder"
  else
    mkdir "$folder"
    cp "$here/$probe" "$folder/pages.cpp"
  fi

  script=pass
  "$checks/draw_only_through_ui.sh" "$folder" >"$work/$name.script" 2>&1 || script=refuse

  compiled=compiles
  objects=-
  compiler_out=$work/$name.compile
  : >"$compiler_out"
  objects_list=()
  for source in "$folder"/*.cpp; do
    object=$work/$name.$(basename "$source").o
    # In the C locale the compiler quotes names with plain quotes, as the table does.
    if ! (cd "$directory" && LC_ALL=C "${compile[@]}" -c "$source" -o "$object") \
      >>"$compiler_out" 2>&1; then
      compiled=failed
    fi
    objects_list+=("$object")
  done
  if [[ $compiled == failed ]]; then
    if grep "error:" "$compiler_out" | grep -vF "$rule" >/dev/null; then
      compiled="fails"
    else
      compiled=refuses
    fi
  elif [ -s "$compiler_out" ]; then
    compiled="compiles with a word"
  else
    objects=pass
    "$checks/objects_call_no_imgui.sh" "${objects_list[@]}" >"$work/$name.objects" 2>&1 ||
      objects=refuse
  fi

  got_build=$compiled
  if [[ $build_wants == fails:* && $compiled == fails ]]; then
    wanted_error=${build_wants#fails: }
    if grep -qF "$wanted_error" "$compiler_out"; then
      got_build=$build_wants
    fi
  fi

  if [[ $script != "$script_wants" ]]; then
    fail "$probe: the script should $script_wants it, but it did not"
    cat "$work/$name.script" >&2
  fi
  if [[ $got_build != "$build_wants" ]]; then
    fail "$probe: as a view it should give '$build_wants', but gives '$got_build'"
    cat "$compiler_out" >&2
  fi
  if [[ $objects != "$objects_wants" ]]; then
    fail "$probe: the objects check should give '$objects_wants', but gives '$objects'"
    [ -f "$work/$name.objects" ] && cat "$work/$name.objects" >&2
  fi
  if [[ $probe != conforming* && $script_wants == pass && $build_wants == compiles &&
    $objects_wants == pass ]]; then
    fail "$probe: the table lets it through every check"
  fi
  echo "$probe: script: $script; build: $compiled; objects: $objects"
done

if ((failures != 0)); then
  exit 1
fi
echo "OK: each way of reaching ImGui is caught where the table says; the conforming view passes"
