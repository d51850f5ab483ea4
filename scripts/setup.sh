#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Tarmel needs, then configures
# and builds everything: the program, the tools, the tests and the benchmarks. Safe to run again:
# packages already present are not fetched twice.
#   scripts/setup.sh [BUILD_DIR] [CMAKE_OPTION...]
# BUILD_DIR (default: build/ in the repository) is the first argument unless that begins with "-";
# every other argument goes to cmake.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/common.sh"
read_build_args "$@"
install_packages "${run_packages[@]}" "${test_packages[@]}"
# Everything is built, so the tests and benchmarks are on; the build type chosen for a folder
# before (through scripts/run.sh, say) stays.
options_for_a_fresh_folder -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake -S "$root" -B "$build" "${fresh_folder_options[@]}" -DTARMEL_TESTS=ON -DTARMEL_BENCH=ON \
  "${cmake_args[@]}"
cmake --build "$build" -j"$(nproc)"
