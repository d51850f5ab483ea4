#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a short while (seconds per target,
# default 20), starting from its seed corpus in fuzz/corpus/<target>. Fails when clang is missing,
# when a target has no seeds, and when a target finds a fault.
#   fuzz/run.sh [seconds-per-target]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
secs=${1:-20}
build="$root/build-fuzz"
if ! command -v clang-16 >/dev/null || ! command -v clang++-16 >/dev/null; then
  echo "fuzz: clang-16 not found; scripts/setup.sh installs it" >&2
  exit 1
fi
CC=clang-16 CXX=clang++-16 cmake -S "$root" -B "$build" -DTARMEL_FUZZ=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build "$build" -j"$(nproc)"
# libFuzzer lets inputs grow to the size of the largest seed (4096 bytes at least); a target that
# needs more says so here. The file import reads through an 8192-byte buffer, and a real row of
# 2048 values (about 15 KB) crosses its refill more than once.
declare -A max_len=([fuzz_data_file_import]=131072)
mapfile -t targets < <(sort "$build/fuzz/targets.txt")
if ((${#targets[@]} == 0)); then
  echo "fuzz: no targets were built" >&2
  exit 1
fi
for t in "${targets[@]}"; do
  name=$(basename "$t")
  seeds="$root/fuzz/corpus/$name"
  if [ ! -d "$seeds" ]; then
    echo "fuzz: $name has no seed corpus in fuzz/corpus/$name" >&2
    exit 1
  fi
  # New inputs go to the first folder, so the seeds in the repository stay as they are.
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  echo "fuzz: $name for ${secs}s"
  options=()
  if [ -n "${max_len[$name]:-}" ]; then
    options+=(-max_len="${max_len[$name]}")
  fi
  "$t" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 "${options[@]}" \
    -artifact_prefix="$build/$name-" "$corpus" "$seeds" >"$build/$name.log" 2>&1 || {
    echo "fuzz: $name FAILED" >&2
    tail -n 60 "$build/$name.log" >&2
    exit 1
  }
done
echo "fuzz: all ${#targets[@]} targets ran clean"
