#!/usr/bin/env bash
# Installs what building and running Tarmel needs, builds the program alone and starts it. The
# program writes its log file into the current directory.
#   scripts/run.sh [BUILD_DIR] [CMAKE_OPTION...]
# BUILD_DIR (default: build/ in the repository) is the first argument unless that begins with "-";
# every other argument goes to cmake, e.g. scripts/run.sh -DCMAKE_BUILD_TYPE=Release.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/common.sh"
read_build_args "$@"
install_packages "${run_packages[@]}"
# Tests and benchmarks need packages not installed here, and a compiler other than ours may warn
# where ours does not: neither must stop the program from being built.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARMEL_TESTS=OFF \
  -DTARMEL_BENCH=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=OFF "${cmake_args[@]}"
cmake --build "$build" -j"$(nproc)" --target tarmel
exec "$build/src/tarmel"
