# Keeps the layout of the code: every source of src, tests and bench is as the project's
# .clang-format lays it out. A file that is not fails the check and is named with the lines
# that differ.
#
#   cmake -DCLANG_FORMAT=clang-format -DROOT=. -P format.cmake
cmake_minimum_required(VERSION 3.22)

if(NOT CLANG_FORMAT OR NOT EXISTS "${CLANG_FORMAT}")
  message(FATAL_ERROR "clang-format is missing: install clang-format (scripts/install-deps.sh --tests)")
endif()

file(GLOB_RECURSE sources RELATIVE ${ROOT}
  ${ROOT}/src/*.h ${ROOT}/src/*.cpp
  ${ROOT}/tests/*.h ${ROOT}/tests/*.cpp
  ${ROOT}/bench/*.h ${ROOT}/bench/*.cpp)
list(SORT sources)
execute_process(
  COMMAND ${CLANG_FORMAT} --style=file --dry-run -Werror ${sources}
  WORKING_DIRECTORY ${ROOT}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Sources not laid out as .clang-format says: run\n"
                      "  clang-format -i FILE\non each file named above.")
endif()
list(LENGTH sources count)
message(STATUS "${count} sources laid out as .clang-format says")
