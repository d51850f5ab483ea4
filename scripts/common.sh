# Sourced by the scripts in this folder: the Debian packages they install and how they read their
# arguments.

# What building and running the program needs.
run_packages=(
  build-essential cmake pkg-config
  libimgui-dev libglfw3-dev libgl-dev libgl1-mesa-dri libstb-dev libx11-dev
  libserialport-dev libcurl4-openssl-dev nlohmann-json3-dev libspdlog-dev libfmt-dev
  fonts-inter fonts-symbola fonts-droid-fallback
  zenity xdg-utils tzdata ca-certificates
)

# What the tests, benchmarks, fuzz targets and the developer's tools need besides.
test_packages=(
  git clang-format clang-16 libclang-rt-16-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool imagemagick
)

# Installs those of the given packages that are missing (as root, or through sudo).
install_packages() {
  local missing=() p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  if ((${#missing[@]} == 0)); then
    return 0
  fi
  local sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  # Through env, because sudo does not pass the caller's environment on.
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
}

# Reads "[BUILD_DIR] [CMAKE_OPTION...]" into `build` and `cmake_args`. The first argument is the
# build folder only when it does not begin with "-"; so `-DCMAKE_BUILD_TYPE=Release` alone is an
# option for the default folder build/ of the repository, never a folder of that name.
read_build_args() {
  build="$root/build"
  if (($# > 0)) && [[ $1 != -* ]]; then
    build=$1
    shift
  fi
  cmake_args=("$@")
}

# Sets `fresh_folder_options` to the given options when the folder `build` is not configured yet,
# and to none when it is: a folder configured before keeps the settings it was given, and only
# the options a script always passes change them.
options_for_a_fresh_folder() {
  fresh_folder_options=()
  if [ ! -f "$build/CMakeCache.txt" ]; then
    fresh_folder_options=("$@")
  fi
}
