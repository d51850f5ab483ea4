#!/usr/bin/env bash
# Installs what is missing, builds, and starts Tarmel. The program writes its log file into the
# current directory.
#   scripts/run.sh [build-dir] [extra cmake arguments...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build"}
shift || true
"$root/scripts/setup.sh" "$build" "$@"
. "$root/scripts/documents-folder.sh"
exec "$build/src/tarmel"
