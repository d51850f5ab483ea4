#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. Tests that need a window start their own
# Xvfb, so no display is needed here.
#   scripts/test.sh [build-dir] [extra cmake arguments...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build"}
shift || true
"$root/scripts/setup.sh" "$build" "$@"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
