cmake_minimum_required(VERSION 3.25)
# Fails when a file of the portable core includes anything but the C++
# standard library and the project's own headers.
set(allowed algorithm array atomic cmath cstddef cstdint cstdlib cstring exception
    functional limits memory optional span stdexcept string string_view
    utility vector)
file(GLOB_RECURSE sources
  ${SOURCE_DIR}/src/app/*.h ${SOURCE_DIR}/src/app/*.cc
  ${SOURCE_DIR}/src/input/*.h ${SOURCE_DIR}/src/input/*.cc
  ${SOURCE_DIR}/src/macro/*.h ${SOURCE_DIR}/src/macro/*.cc
  ${SOURCE_DIR}/src/launcher/*.h ${SOURCE_DIR}/src/launcher/*.cc)
# The seam itself, but not the backends below it.
file(GLOB seam ${SOURCE_DIR}/src/platform/*.h ${SOURCE_DIR}/src/platform/*.cc)
list(APPEND sources ${seam})
set(bad "")
foreach(source IN LISTS sources)
  if(source MATCHES "_test\\.cc$")
    continue()
  endif()
  file(STRINGS ${source} lines REGEX "^#include <")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^#include <([^>]+)>.*" "\\1" header "${line}")
    if(NOT header IN_LIST allowed)
      list(APPEND bad "${source}: <${header}>")
    endif()
  endforeach()
endforeach()
if(bad)
  list(JOIN bad "\n" text)
  message(FATAL_ERROR "the core includes headers outside the standard library:\n${text}")
endif()
message(STATUS "core includes only standard headers")
