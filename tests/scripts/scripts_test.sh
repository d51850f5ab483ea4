#!/usr/bin/env bash
# The scripts of scripts/ in a copy of the repository, with apt-get, dpkg-query, cmake, ctest and
# the program replaced by stand-ins that write down how they were called: which packages each
# script installs, how it reads its arguments and what it builds. And fuzz/run.sh without clang.
#   scripts_test.sh <source dir>
set -euo pipefail
src=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL [$case_name]: $*" >&2
  failures=$((failures + 1))
}

# Stand-ins: nothing is installed yet, the caller is root, and every call is logged.
stubs=$work/stubs
mkdir -p "$stubs"
cat >"$stubs/dpkg-query" <<'E'
#!/bin/sh
exit 1
E
cat >"$stubs/id" <<'E'
#!/bin/sh
echo 0
E
for tool in apt-get ctest; do
  printf '#!/bin/sh\necho "%s $*" >>"$CALLS"\n' "$tool" >"$stubs/$tool"
done
# cmake --build also leaves a program behind that notes that it was started.
cat >"$stubs/cmake" <<'E'
#!/bin/sh
echo "cmake $*" >>"$CALLS"
if [ "$1" = --build ]; then
  mkdir -p "$2/src"
  printf '#!/bin/sh\necho "started $0" >>"$CALLS"\n' >"$2/src/tarmel"
  chmod +x "$2/src/tarmel"
fi
E
chmod +x "$stubs"/*

# Runs one script of a fresh copy of the repository from an empty working directory; the calls
# land in $calls.
run_script() {
  repo=$work/$case_name/repo
  cwd=$work/$case_name/cwd
  home=$work/$case_name/home
  calls=$work/$case_name/calls
  mkdir -p "$repo" "$cwd" "$home"
  cp -r "$src/scripts" "$repo/"
  : >"$calls"
  status=0
  (cd "$cwd" && env CALLS="$calls" HOME="$home" PATH="$stubs:$PATH" "$repo/$1" "${@:2}" \
    >"$work/$case_name/out" 2>&1) || status=$?
  [ "$status" -eq 0 ] || fail "exit status $status: $(cat "$work/$case_name/out")"
}

# The line of $calls that starts with $1.
call() { grep -m1 "^$1" "$calls" || true; }

test_only=(clang-16 libclang-rt-16-dev libgtest-dev libgmock-dev libbenchmark-dev imagemagick xvfb
  xdotool clang-format)

# case | script and arguments | build folder expected | cmake options expected at the end
cases=(
  "run-default|scripts/run.sh|repo/build|"
  "run-option-only|scripts/run.sh -DCMAKE_BUILD_TYPE=Release|repo/build|-DCMAKE_BUILD_TYPE=Release"
  "run-folder-and-options|scripts/run.sh out -DCMAKE_BUILD_TYPE=Release -DX=1|cwd/out|-DCMAKE_BUILD_TYPE=Release -DX=1"
  "test-option-only|scripts/test.sh -DCMAKE_BUILD_TYPE=Debug|repo/build|-DCMAKE_BUILD_TYPE=Debug"
  "test-folder|scripts/test.sh b|cwd/b|"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r case_name command expected_build expected_tail <<<"$entry"
  read -r -a argv <<<"$command"
  run_script "${argv[@]}"
  script=$(basename "${argv[0]}")

  configure=$(call "cmake -S")
  [ -n "$configure" ] || { fail "not configured"; continue; }
  # The folder cmake is given: the default one in the repository, or the argument as it stands.
  given=$(sed -E 's/.* -B ([^ ]+).*/\1/' <<<"$configure")
  case $expected_build in
    repo/*) [ "$given" = "$work/$case_name/$expected_build" ] || fail "build folder $given" ;;
    cwd/*) [ "$given" = "${expected_build#cwd/}" ] || fail "build folder $given" ;;
  esac
  [[ "$configure" == *"$expected_tail" ]] || fail "cmake options do not end in '$expected_tail': $configure"
  # No folder is ever named after an option.
  if find "$work/$case_name" -name '-*' | grep . >/dev/null; then
    fail "a folder named after an option: $(find "$work/$case_name" -name '-*')"
  fi

  install=$(call "apt-get install")
  [ -n "$install" ] || fail "installed nothing"
  if [ "$script" = run.sh ]; then
    for p in "${test_only[@]}"; do
      [[ " $install " != *" $p "* ]] || fail "installs the test-only package $p"
    done
    for option in -DTARMEL_TESTS=OFF -DTARMEL_BENCH=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=OFF; do
      [[ "$configure" == *" $option"* ]] || fail "configured without $option"
    done
    [[ "$(call "cmake --build")" == *" --target tarmel" ]] || fail "builds more than the program"
    [ -n "$(call started)" ] || fail "the program was not started"
    # The program finds its Documents folder itself, also on a fresh account.
    [ -z "$(ls -A "$home")" ] || fail "the start script made folders in the home: $(ls -A "$home")"
  else
    for p in "${test_only[@]}"; do
      [[ " $install " == *" $p "* ]] || fail "does not install $p"
    done
    for option in -DTARMEL_TESTS=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=ON; do
      [[ "$configure" == *" $option"* ]] || fail "configured without $option"
    done
    [[ "$(call "cmake --build")" != *--target* ]] || fail "does not build everything"
    [ -n "$(call "ctest --test-dir $given")" ] || fail "ran no tests in $given"
  fi
done

# The two commands of the README, one after the other in the same build folder, with the real
# cmake on a tiny project in place of the program: a target tarmel, and a test target when
# TARMEL_TESTS is on. A folder keeps the settings it was given, so neither script undoes the
# other's and compiles everything again. Only the first test after a start compiles the program
# once more: its objects were made without warnings as errors, which the test promises.
tiny_project() {
  mkdir -p "$1/src"
  cat >"$1/CMakeLists.txt" <<'E'
cmake_minimum_required(VERSION 3.25)
project(Tiny LANGUAGES CXX)
option(TARMEL_TESTS "" ON)
option(TARMEL_BENCH "" ON)
add_subdirectory(src)
if(TARMEL_TESTS)
  add_executable(tiny_test test.cpp)
endif()
E
  echo 'add_executable(tarmel main.cpp)' >"$1/src/CMakeLists.txt"
  printf '#include <cstdio>\nint main() { std::puts("started"); }\n' >"$1/src/main.cpp"
  echo 'int main() {}' >"$1/test.cpp"
}
real_cmake=$work/real-cmake
mkdir -p "$real_cmake"
for tool in dpkg-query id apt-get ctest; do
  ln -s "$stubs/$tool" "$real_cmake/$tool"
done

# case | then each step: script and arguments > the sources it compiles > warnings as errors in
# the folder's cache afterwards
sequences=(
  "test-then-run|scripts/test.sh>main.cpp test.cpp>ON|scripts/run.sh>>ON|scripts/test.sh>>ON"
  "run-then-test|scripts/run.sh>main.cpp>OFF|scripts/test.sh>main.cpp test.cpp>ON|scripts/run.sh>>ON|scripts/test.sh>>ON|scripts/run.sh>>ON"
  "start-options-stay|scripts/test.sh>main.cpp test.cpp>ON|scripts/run.sh -DCMAKE_BUILD_TYPE=Debug>main.cpp>ON|scripts/test.sh>test.cpp>ON|scripts/run.sh>>ON"
)
for entry in "${sequences[@]}"; do
  IFS='|' read -r -a steps <<<"$entry"
  case_name=${steps[0]}
  repo=$work/$case_name/repo
  mkdir -p "$repo"
  cp -r "$src/scripts" "$repo/"
  tiny_project "$repo"
  for step in "${steps[@]:1}"; do
    IFS='>' read -r command expected_sources expected_werror <<<"$step"
    read -r -a argv <<<"$command"
    out=$work/$case_name/out
    status=0
    (cd "$repo" && env CALLS=/dev/null PATH="$real_cmake:$PATH" "${argv[@]}" >"$out" 2>&1) ||
      status=$?
    [ "$status" -eq 0 ] || { fail "$command: exit status $status: $(cat "$out")"; break; }
    compiled=$(sed -n -E 's|.*Building CXX object .*/([^/]+)\.o$|\1|p' "$out" | sort | xargs)
    [ "$compiled" = "$expected_sources" ] ||
      fail "$command compiled '$compiled', expected '$expected_sources'"
    werror=$(sed -n 's/^CMAKE_COMPILE_WARNING_AS_ERROR:[A-Z]*=//p' "$repo/build/CMakeCache.txt")
    [ "$werror" = "$expected_werror" ] ||
      fail "$command left warnings as errors at '$werror', expected '$expected_werror'"
    if [ "${argv[0]}" = scripts/run.sh ]; then
      grep -qx started "$out" || fail "$command did not start the program: $(cat "$out")"
    fi
  done
done

# Without clang the fuzz run cannot happen, and CI must not pass as if it had.
case_name=fuzz-without-clang
repo=$work/$case_name/repo
mkdir -p "$repo/fuzz" "$work/$case_name/bin"
cp "$src/fuzz/run.sh" "$repo/fuzz/"
ln -s "$(command -v dirname)" "$work/$case_name/bin/dirname"
status=0
env PATH="$work/$case_name/bin" /bin/bash "$repo/fuzz/run.sh" 1 >"$work/$case_name/out" 2>&1 ||
  status=$?
[ "$status" -ne 0 ] || fail "succeeded: $(cat "$work/$case_name/out")"
grep -q "clang-16 not found" "$work/$case_name/out" || fail "no reason given: $(cat "$work/$case_name/out")"

if ((failures > 0)); then
  exit 1
fi
echo PASS
