#!/usr/bin/env bash
# The views draw through the toolkit layer, and what they compile to shows whether they do: no
# object file of the views may need a symbol of ImGui's from elsewhere. This holds however the
# source spells the call (a name glued by a macro, an `__asm__` label, a pragma that silences the
# build's rule, ImGui's own inline code that a view sets off), where the build's rule and
# draw_only_through_ui.sh read the spelling.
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
# The first name of that entity is read from the mangled symbol, where it stands in a fixed place
# (the demangled text puts a function template's return type before it); a symbol of C linkage
# or a variable at global scope is its own name. The toolkit layer's functions that take or give
# ImVec2 are the toolkit's (tarmel::ui::…), not ImGui's.
#   objects_call_no_imgui.sh <object file or archive>...
set -euo pipefail

# Sets `name` to the first name of the entity a symbol names: for _ZN5ImGui4TextEPKcz "ImGui",
# for _ZNK6ImFont13CalcTextSizeA… "ImFont", for _Z9ImHashStrPKcmj "ImHashStr", for GImGui
# "GImGui"; to nothing for a name that starts with std:: or a substitution.
first_name() {
  local s=$1
  name=
  if [[ $s != _Z* ]]; then
    name=$s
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
  # A nested name starts with N and the qualifiers of a member function.
  [[ $s =~ ^N[rVK]*[RO]?(.*)$ ]] && s=${BASH_REMATCH[1]}
  if [[ $s =~ ^([0-9]+) ]]; then
    local length=${BASH_REMATCH[1]}
    name=${s:${#length}:$length}
  fi
}

symbols=$(nm --undefined-only --print-file-name --format=posix "$@")
status=0
while read -r file symbol _; do
  first_name "$symbol"
  if [[ $name == GImGui || $name =~ ^Im[A-Z] ]]; then
    echo "${file%:}: needs $(c++filt "$symbol")" >&2
    status=1
  fi
done <<<"$symbols"
if ((status != 0)); then
  echo "FAIL: the view objects above call ImGui instead of the toolkit layer (src/ui)" >&2
fi
exit $status
