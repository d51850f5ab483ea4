#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors, and runs every test. Tests
# that need a window start their own Xvfb, so no display is needed here. In a folder that
# scripts/run.sh configured, the program is compiled once more the first time: it was built
# there without warnings as errors, and a warning in it must fail the test. Later runs of either
# script keep the folder's settings and build only what changed.
#   scripts/test.sh [BUILD_DIR] [CMAKE_OPTION...]
# BUILD_DIR (default: build/ in the repository) is the first argument unless that begins with "-";
# every other argument goes to cmake.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/common.sh"
read_build_args "$@"
"$root/scripts/setup.sh" "$build" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON "${cmake_args[@]}"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
