cmake_minimum_required(VERSION 3.25)
# Fails when a file under src/ includes a project header from above its own
# layer. From the bottom up, each layer may include its own folder and:
#   the seam (src/platform/*)   only the seam
#   input/                      the seam
#   macro/, launcher/           the seam, input/, macro/
#   app/                        the seam and the core below it; no backend
#   backends/<name>/            the seam; a window backend (qt, win32) also
#                               the form (app/form_brondel.h) and its layout
#                               table (app/form_layout.h); no other backend
# The one exception: a backend's main.cc is the program's composition root.
# It builds the real services and the window and hands them to the logic,
# so it may include any header of app/ and of the service backends.
# Tests (*_test.cc) are left out: a test stands above what it pins.
#
#   cmake -DSOURCE_DIR=<the tree that holds src/> -P check_layer_includes.cmake
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=<root> -P ${CMAKE_CURRENT_LIST_FILE}")
endif()

set(seam "^platform/[^/]+$")
set(core "^(input|macro|launcher|app)/")

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}/src
     ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cc)
list(SORT sources)
set(bad "")
foreach(source IN LISTS sources)
  if(source MATCHES "_test\\.cc$")
    continue()
  endif()
  # `allowed`: patterns an included path must match; `rule`: how to say it.
  if(source MATCHES "^backends/(win32|qt)/")
    string(REGEX REPLACE "^(backends/[^/]+/).*" "^\\1" own "${source}")
    set(allowed "${seam}" "${own}" "^app/form_brondel\\.h$" "^app/form_layout\\.h$")
    set(rule "a window backend includes the seam, its own folder and, of app/, only form_brondel.h and form_layout.h")
    if(source MATCHES "/main\\.cc$")
      list(APPEND allowed "^app/" "^backends/(x11|evdev|win32)/")
      set(rule "a backend's main.cc includes the seam, app/ and the service backends")
    endif()
  elseif(source MATCHES "^backends/(x11|evdev|fake)/")
    string(REGEX REPLACE "^(backends/[^/]+/).*" "^\\1" own "${source}")
    set(allowed "${seam}" "${own}")
    set(rule "a service backend includes only the seam and its own folder")
  elseif(source MATCHES "^platform/[^/]+$")
    set(allowed "${seam}")
    set(rule "the seam includes only the seam")
  elseif(source MATCHES "^input/")
    set(allowed "${seam}" "^input/")
    set(rule "input/ includes only the seam and input/")
  elseif(source MATCHES "^macro/")
    set(allowed "${seam}" "^input/" "^macro/")
    set(rule "macro/ includes only the seam, input/ and macro/")
  elseif(source MATCHES "^launcher/")
    set(allowed "${seam}" "^input/" "^macro/" "^launcher/")
    set(rule "launcher/ includes only the seam, input/, macro/ and launcher/")
  elseif(source MATCHES "^app/")
    set(allowed "${seam}" "${core}")
    set(rule "app/ includes the core and the seam, no backend")
  else()
    # A new folder: every include it makes fails until it is given a rule.
    set(allowed "")
    set(rule "its folder is in no layer yet (give it a rule in this check)")
  endif()

  file(STRINGS ${SOURCE_DIR}/src/${source} lines
       REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*" "\\1"
           header "${line}")
    # System and library headers are the other check's business; a project
    # header is known by its first folder, in quotes or angle brackets.
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<" AND
       NOT header MATCHES "^(platform|backends|input|macro|launcher|app)/")
      continue()
    endif()
    set(ok FALSE)
    foreach(pattern IN LISTS allowed)
      if(header MATCHES "${pattern}")
        set(ok TRUE)
        break()
      endif()
    endforeach()
    if(NOT ok)
      list(APPEND bad "src/${source}: includes \"${header}\", but ${rule}")
    endif()
  endforeach()
endforeach()

if(bad)
  list(JOIN bad "\n" text)
  message(FATAL_ERROR "an include points up a layer:\n${text}")
endif()
message(STATUS "every include points down a layer or stays in it")
