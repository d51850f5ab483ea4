# Warnings that hold for our own code (not for the libraries we link). They stop the build only
# with -DCMAKE_COMPILE_WARNING_AS_ERROR=ON, which scripts/test.sh and CI set: a packager's newer
# or older compiler may warn where ours does not, and that must not break their build.
function(tarmel_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # clang releases before 19 understate their concepts level, which hides std::expected in
    # libstdc++ 12 although every feature it needs is there (clang 16 and later).
    target_compile_options(${target} PRIVATE -Wno-macro-redefined -Wno-unused-command-line-argument)
  endif()
endfunction()

if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_compile_options(-D__cpp_concepts=202002L -Wno-macro-redefined)
endif()

# Adds each of the given folders below the current source folder.
function(tarmel_add_subdirs)
  foreach(dir IN LISTS ARGN)
    add_subdirectory(${dir})
  endforeach()
endfunction()

# A GoogleTest executable registered with CTest.
#   tarmel_add_test(NAME name SOURCES a.cpp b.cpp LIBS lib1 lib2)
function(tarmel_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  tarmel_warnings(${T_NAME})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

# A Google Benchmark executable (not part of the test run).
function(tarmel_add_bench)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${B_NAME} ${B_SOURCES})
  tarmel_warnings(${B_NAME})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# A libFuzzer target; `fuzz/run.sh` runs each one briefly.
function(tarmel_add_fuzzer)
  cmake_parse_arguments(F "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${F_NAME} ${F_SOURCES})
  tarmel_warnings(${F_NAME})
  target_compile_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  target_include_directories(${F_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/fuzz)
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  set_property(GLOBAL APPEND PROPERTY TARMEL_FUZZERS ${F_NAME})
endfunction()

# One libFuzzer target per fuzz_<name>.cpp in the current folder, each linked with the libraries
# given.
function(tarmel_add_fuzzers_here)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_*.cpp)
  foreach(src IN LISTS sources)
    get_filename_component(stem ${src} NAME_WE)
    tarmel_add_fuzzer(NAME ${stem} SOURCES ${src} LIBS ${ARGN})
  endforeach()
endfunction()

# Test tooling that opens a real window (the toolkit gallery, the views preview), with a smoke
# test that runs it under Xvfb for a few frames and lets it close by itself.
#   tarmel_add_window_tool(NAME program SMOKE_TEST test-name SOURCES a.cpp LIBS lib1)
function(tarmel_add_window_tool)
  cmake_parse_arguments(W "" "NAME;SMOKE_TEST" "SOURCES;LIBS" ${ARGN})
  add_executable(${W_NAME} ${W_SOURCES})
  tarmel_warnings(${W_NAME})
  target_link_libraries(${W_NAME} PRIVATE ${W_LIBS})
  find_program(XVFB_RUN xvfb-run REQUIRED)
  add_test(NAME ${W_SMOKE_TEST}
           COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x800x24" $<TARGET_FILE:${W_NAME}> --frames 5)
  # Mesa's GL driver leaves a few allocations behind after it is unloaded; our own code is
  # leak-checked by the unit tests.
  set_tests_properties(${W_SMOKE_TEST} PROPERTIES TIMEOUT 60 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
endfunction()
