# Keeps the floors of src: a file includes headers of its own folder and of folders on lower
# floors, never of its own floor's other folders or of a floor above. A file of kest_core (logic,
# no widgets) includes no header of kest_ui and none of Qt's widget modules.
#
#   cmake -DSOURCE_DIR=src -DCORE_FILES=core.txt -DUI_FILES=ui.txt -P floors.cmake
#
# CORE_FILES and UI_FILES name files that list the two libraries' sources, one path a line.
cmake_minimum_required(VERSION 3.22)

# The floors, lowest first; the folders of one floor are independent of each other.
set(floors
  "data"
  "input audit"
  "desk"
  "jet masters session privacy"
  "expected"
  "visitors devices legacy mail"
  "search calendar"
  "reports"
  "gate"
  "app")

set(floor 0)
foreach(folders IN LISTS floors)
  string(REPLACE " " ";" folders "${folders}")
  foreach(folder IN LISTS folders)
    set(floor_of_${folder} ${floor})
  endforeach()
  math(EXPR floor "${floor} + 1")
endforeach()

set(faults 0)
macro(fault text)
  message(NOTICE "${text}")
  math(EXPR faults "${faults} + 1")
endmacro()

file(GLOB folders LIST_DIRECTORIES true RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
foreach(folder IN LISTS folders)
  if(IS_DIRECTORY ${SOURCE_DIR}/${folder} AND NOT DEFINED floor_of_${folder})
    fault("src/${folder} has no floor: add it to the floors in tests/build/floors.cmake")
  endif()
endforeach()

file(STRINGS ${UI_FILES} ui_files)
file(STRINGS ${CORE_FILES} core_files)

file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
list(SORT files)
foreach(file IN LISTS files)
  string(REGEX MATCH "^[^/]+" folder "${file}")
  if(NOT DEFINED floor_of_${folder})
    continue()
  endif()
  set(in_core FALSE)
  if("${SOURCE_DIR}/${file}" IN_LIST core_files)
    set(in_core TRUE)
  endif()
  file(STRINGS ${SOURCE_DIR}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(include IN LISTS includes)
    if(include MATCHES "\"(([^\"/]+)/[^\"]+)\"")
      set(header ${CMAKE_MATCH_1})
      set(to ${CMAKE_MATCH_2})
      if(NOT to STREQUAL folder)
        if(NOT DEFINED floor_of_${to})
          fault("src/${file}: ${include}: src/${to} has no floor")
        elseif(NOT floor_of_${to} LESS floor_of_${folder})
          fault("src/${file}: ${include}: src/${to} is not on a floor below src/${folder}")
        endif()
      endif()
      if(in_core AND "${SOURCE_DIR}/${header}" IN_LIST ui_files)
        fault("src/${file}: ${include}: a file of kest_core includes a header of kest_ui")
      endif()
    elseif(in_core AND include MATCHES "<Qt(Widgets|PrintSupport)/")
      fault("src/${file}: ${include}: a file of kest_core includes Qt's widgets")
    endif()
  endforeach()
endforeach()

if(faults GREATER 0)
  message(FATAL_ERROR "${faults} of the lines above break the floors")
endif()
list(LENGTH files count)
message(STATUS "${count} files keep the floors")
