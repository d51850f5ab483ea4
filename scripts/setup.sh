#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Tarmel needs, then configures
# and builds. Safe to run again: packages already present are not fetched twice.
#   scripts/setup.sh [build-dir] [extra cmake arguments...]
set -euo pipefail

packages=(
  build-essential cmake pkg-config git clang-format clang-16 libclang-rt-16-dev
  libimgui-dev libglfw3-dev libgl-dev libgl1-mesa-dri libstb-dev libx11-dev
  libserialport-dev libcurl4-openssl-dev nlohmann-json3-dev libspdlog-dev libfmt-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-inter fonts-symbola fonts-droid-fallback
  zenity xdg-utils xvfb xauth xdotool imagemagick tzdata
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
fi

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build"}
shift || true
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build "$build" -j"$(nproc)"
