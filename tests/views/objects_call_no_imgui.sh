#!/usr/bin/env bash
# The views draw through the toolkit layer, and what they compile to shows whether they do: no
# object file of the views may need a symbol of ImGui's, or of the layer's internals, from
# elsewhere. This holds however the source spells the call (a name glued by a macro, an `__asm__`
# label, a pragma that silences the build's rule, ImGui's own inline code that a view sets off),
# where the build's rule and draw_only_through_ui.sh read the spelling. What needs no such symbol
# passes: a field of an ImGui object written, ImGui's purely inline helpers, a call through an
# address looked up at run time.
#
# A symbol is ImGui's when the entity it names, read from its demangled name without return
# type, template arguments and parameters, is
#   - in namespace ImGui (ImGui::Text, ImGui::MemAlloc),
#   - a member of one of ImGui's classes, all of which are named Im and a capital letter
#     (ImFont::CalcTextSizeA, ImDrawList::AddLine, ImGuiIO::AddInputCharacter,
#     ImGuiTextBuffer::append; ImColor and ImVec2 members too, though ImGui 1.86 defines those
#     inline so that they are never undefined),
#   - or such a name at global scope: ImGui's other functions (ImHashStr, ImTextStrToUtf8, the
#     backends' ImGui_ImplGlfw_NewFrame) and its context variable GImGui.
# The toolkit layer's internals count as ImGui's too: they work on ImGui's objects and hand them
# out (detail's imgui_font gives an ImFont whose fields need no call to change), and no view needs
# them. Those are the entities in namespace tarmel::ui::detail (the layer's state and what its
# widgets share) and tarmel::ui::plot_detail (the plot widget's mapping, lines and drawing).
# The first names of that entity are read from the mangled symbol, where they stand in a fixed
# place (the demangled text puts a function template's return type before them); a symbol of C
# linkage or a variable at global scope is its own name. The toolkit layer's other functions,
# those that take or give ImVec2 too, are its interface (tarmel::ui::…), not ImGui's.
#   objects_call_no_imgui.sh <object file or archive>...
set -euo pipefail

# Sets `name` to the first name of the entity a symbol names: for _ZN5ImGui4TextEPKcz "ImGui",
# for _ZNK6ImFont13CalcTextSizeA… "ImFont", for _Z9ImHashStrPKcmj "ImHashStr", for GImGui
# "GImGui"; to nothing for a name that starts with std:: or a substitution. Sets `scope` to its
# first three names joined by "::", as far as they go: "tarmel::ui::detail" for
# _ZN6tarmel2ui6detail10imgui_fontENS0_4FontE.
first_name() {
  local s=$1
  name=
  scope=
  if [[ $s != _Z* ]]; then
    name=$s
    scope=$s
    return
  fi
  s=${s#_Z}
  # Special names carry the entity after a prefix: guard variables, reference temporaries,
  # virtual tables, type information, thread-local wrappers, thunks with their offsets, and the
  # function that holds a local name.
  while :; do
    case $s in
    GV* | GR* | TV* | TT* | TI* | TS* | TH* | TW*) s=${s:2} ;;
    Th*) s=${s:2} && [[ $s =~ ^n?[0-9]+_(.*)$ ]] && s=${BASH_REMATCH[1]} ;;
    Tv*) s=${s:2} && [[ $s =~ ^n?[0-9]+_n?[0-9]+_(.*)$ ]] && s=${BASH_REMATCH[1]} ;;
    Z*) s=${s:1} ;;
    *) break ;;
    esac
  done
  # A nested name starts with N and the qualifiers of a member function; only there do the names
  # that follow the first belong to the entity's, not to its parameters' types.
  local most=1
  [[ $s =~ ^N[rVK]*[RO]?(.*)$ ]] && s=${BASH_REMATCH[1]} && most=3
  local length part count=0
  while ((count < most)) && [[ $s =~ ^([0-9]+) ]]; do
    length=${BASH_REMATCH[1]}
    part=${s:${#length}:$length}
    s=${s:${#length}+$length}
    if ((count == 0)); then
      name=$part
      scope=$part
    else
      scope+=::$part
    fi
    count=$((count + 1))
  done
}

symbols=$(nm --undefined-only --print-file-name --format=posix "$@")
status=0
while read -r file symbol _; do
  first_name "$symbol"
  if [[ $name == GImGui || $name =~ ^Im[A-Z] || $scope == tarmel::ui::detail ||
    $scope == tarmel::ui::plot_detail ]]; then
    echo "${file%:}: needs $(c++filt "$symbol")" >&2
    status=1
  fi
done <<<"$symbols"
if ((status != 0)); then
  echo "FAIL: the view objects above call ImGui or the toolkit layer's internals instead of" \
    "its interface (src/ui)" >&2
fi
exit $status
