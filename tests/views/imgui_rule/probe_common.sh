# Sourced by the probe checks of this folder, with `here`, `build` and `views` set: a work folder
# removed at the end, the command the build compiles a view with (`directory`, where it runs, and
# `compile`, its words, from compile_commands.json), and `fail`, which counts a failure in
# `failures` and says why.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake -DCOMPILE_COMMANDS="$build/compile_commands.json" -DVIEWS_DIR="$views" \
  -DOUTPUT="$work/command" -P "$here/view_compile_command.cmake"
{
  read -r directory
  mapfile -t compile
} <"$work/command"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
