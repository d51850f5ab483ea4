#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a short while (seconds, default 30).
#   fuzz/run.sh [seconds-per-target]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
secs=${1:-30}
build="$root/build-fuzz"
if ! command -v clang++-16 >/dev/null; then
  echo "fuzz: clang++-16 not found, skipped"
  exit 0
fi
CC=clang-16 CXX=clang++-16 cmake -S "$root" -B "$build" -DTARMEL_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)"
mapfile -t targets < <(find "$build/fuzz" -type f -executable -name 'fuzz_*' | sort)
if ((${#targets[@]} == 0)); then
  echo "fuzz: no targets yet"
  exit 0
fi
for t in "${targets[@]}"; do
  name=$(basename "$t")
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  seeds="$root/fuzz/seeds/$name"
  dirs=("$corpus")
  [ -d "$seeds" ] && dirs+=("$seeds")
  echo "fuzz: $name for ${secs}s"
  "$t" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 "${dirs[@]}" >"$build/$name.log" 2>&1 || {
    echo "fuzz: $name FAILED"; tail -n 60 "$build/$name.log"; exit 1; }
done
echo "fuzz: all targets ran clean"
