#!/usr/bin/env bash
# Installs what building and running Tarmel needs, builds the program alone and starts it. The
# program writes its log file into the current directory. A build folder that is already
# configured keeps its settings; only the options given here change them.
#   scripts/run.sh [BUILD_DIR] [CMAKE_OPTION...]
# BUILD_DIR (default: build/ in the repository) is the first argument unless that begins with "-";
# every other argument goes to cmake, e.g. scripts/run.sh -DCMAKE_BUILD_TYPE=Release.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/common.sh"
read_build_args "$@"
install_packages "${run_packages[@]}"
# A fresh folder gets the program alone: tests and benchmarks need packages not installed here,
# and a compiler other than ours may warn where ours does not, which must not stop the program
# from being built. A folder configured before keeps its settings (scripts/test.sh's, say), so
# that starting the program after testing it compiles nothing again.
options_for_a_fresh_folder -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARMEL_TESTS=OFF -DTARMEL_BENCH=OFF \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=OFF
cmake -S "$root" -B "$build" "${fresh_folder_options[@]}" "${cmake_args[@]}"
cmake --build "$build" -j"$(nproc)" --target tarmel
exec "$build/src/tarmel"
