# Writes to OUTPUT how the build compiles a view: the working folder of the compiler on the first
# line, then the compiler and its arguments one a line, without the source, the object file and
# the dependency file, so that another source can be compiled in its place.
#   cmake -DCOMPILE_COMMANDS=<build>/compile_commands.json -DVIEWS_DIR=<src/views> -DOUTPUT=<file>
#         -P view_compile_command.cmake
cmake_minimum_required(VERSION 3.25)

file(READ "${COMPILE_COMMANDS}" commands)
string(JSON count LENGTH "${commands}")
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON source GET "${commands}" ${i} file)
  cmake_path(GET source PARENT_PATH folder)
  if(folder PATH_EQUAL VIEWS_DIR)
    string(JSON directory GET "${commands}" ${i} directory)
    string(JSON command GET "${commands}" ${i} command)
    break()
  endif()
endforeach()
if(NOT DEFINED command)
  message(FATAL_ERROR "no source of ${VIEWS_DIR} in ${COMPILE_COMMANDS}")
endif()

separate_arguments(arguments UNIX_COMMAND "${command}")
set(kept "${directory}")
set(skip_next FALSE)
foreach(argument IN LISTS arguments)
  if(skip_next)
    set(skip_next FALSE)
  elseif(argument MATCHES "^-(o|MF|MT|MQ)$")
    set(skip_next TRUE)
  elseif(argument MATCHES "^-(c|MD|MMD)$" OR argument PATH_EQUAL source)
  else()
    list(APPEND kept "${argument}")
  endif()
endforeach()
list(JOIN kept "\n" lines)
file(WRITE "${OUTPUT}" "${lines}\n")
