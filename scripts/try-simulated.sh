#!/usr/bin/env bash
# Try Tarmel without an instrument: starts the simulated spectrometer on a pseudo-terminal and the
# application attached to it, and stops the simulator when the application ends.
#
#   scripts/try-simulated.sh [BUILD_DIR] [-- INSTRUMENT-SIM OPTIONS...]
#
# BUILD_DIR defaults to build/ in the repository; an argument that begins with "-" is never taken
# for it. A directory that is not configured yet is set up by scripts/setup.sh (packages,
# configure, build); otherwise the two programs are brought up to date. The window connects to the simulated instrument on its own; "▶ Single" or Space takes
# a spectrum, "▶ Continuous" or Ctrl+Space runs live acquisition.
# Options after "--" go to instrument-sim, e.g. "-- --uncalibrated" for an instrument without a
# wavelength calibration or "-- --sensor-class 110"; `instrument-sim --help` lists them.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$root/build
if [[ $# -gt 0 && $1 != -* ]]; then
    build_dir=$1
    shift
fi
if [[ $# -gt 0 && $1 == "--" ]]; then
    shift
fi

find_program() {
    find "$build_dir" -type f -name "$1" -perm -u+x 2>/dev/null | head -n 1
}

if [[ ! -f $build_dir/CMakeCache.txt ]]; then
    "$root/scripts/setup.sh" "$build_dir"
else
    cmake --build "$build_dir" -j3 --target tarmel-harness instrument-sim
fi

sim=$(find_program instrument-sim)
harness=$(find_program tarmel-harness)
if [[ -z $sim || -z $harness ]]; then
    echo "try-simulated: instrument-sim and tarmel-harness not found under '$build_dir'." >&2
    exit 1
fi

work=$(mktemp -d)
sim_pid=""
cleanup() {
    if [[ -n $sim_pid ]] && kill -0 "$sim_pid" 2>/dev/null; then
        kill -TERM "$sim_pid" 2>/dev/null || true
        wait "$sim_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

# The simulator names its port on the first line of its output and keeps serving until stopped.
mkfifo "$work/sim.out"
"$sim" "$@" >"$work/sim.out" &
sim_pid=$!
exec 3<"$work/sim.out"
if ! IFS= read -r -t 10 port <&3 || [[ -z $port ]]; then
    echo "try-simulated: instrument-sim did not name its port." >&2
    exit 1
fi
# Keep draining its output so that it never blocks on a full pipe.
cat <&3 >/dev/null &
exec 3<&-

echo "Simulated instrument on $port"
TARMEL_TEST_PORT=$port "$harness"
