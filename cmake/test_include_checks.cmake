cmake_minimum_required(VERSION 3.25)
# Shows that the include checks catch what they are for: each case writes a
# tiny source tree whose every layer includes only what it may, plants one
# include in it, runs a check on it and expects it to pass or to fail naming
# the planted file and header.
#
#   cmake -DCHECKS_DIR=<folder of the check scripts> -DWORK_DIR=<scratch>
#         -P test_include_checks.cmake
if(NOT CHECKS_DIR OR NOT WORK_DIR)
  message(FATAL_ERROR "usage: cmake -DCHECKS_DIR=<dir> -DWORK_DIR=<dir> -P ${CMAKE_CURRENT_LIST_FILE}")
endif()

# The clean tree: one file per layer, each including the layer below it.
set(clean_files
  "platform/tick_clock.h|#include <cstdint>"
  "input/keys.h|#include \"platform/tick_clock.h\""
  "macro/player.h|#include \"input/keys.h\""
  "launcher/launcher.h|#include \"macro/player.h\""
  "app/form_brondel.h|#include \"launcher/launcher.h\""
  "app/form_layout.h|#include <string_view>"
  "backends/fake/fake_clock.h|#include \"platform/tick_clock.h\""
  "backends/x11/x11_clock.cc|#include <X11/Xlib.h>\n#include \"platform/tick_clock.h\""
  "backends/qt/qt_form.h|#include \"app/form_brondel.h\"\n#include \"app/form_layout.h\""
  "backends/qt/main.cc|#include \"app/form_brondel.h\"\n#include \"backends/x11/x11_clock.h\""
)

# One case per row: check|file planted|what it includes|expected (pass/fail).
set(cases
  # An upward include in each layer.
  "layer|platform/key_injector.h|input/keys.h|fail"        # the seam leans on the core
  "layer|input/dinput.cc|app/form_layout.h|fail"           # the title taken from above
  "layer|macro/macro_context.h|app/tool_state.h|fail"      # state kept above its users
  "layer|launcher/launcher.cc|app/form_layout.h|fail"
  "layer|app/form_brondel.cc|backends/x11/x11_clock.h|fail"
  "layer|app/form_rig.h|backends/fake/fake_clock.h|fail"   # the test rig belongs in tests/
  "layer|backends/fake/fake_rig.h|app/form_brondel.h|fail" # a rig beside the fake
  "layer|backends/x11/x11_form.cc|app/form_brondel.h|fail" # a service backend knows no form
  # Sideways, and down past the seam into a backend.
  "layer|macro/recorder.cc|launcher/launcher.h|fail"
  "layer|input/keys.cc|backends/x11/x11_clock.h|fail"
  "layer|backends/x11/x11_clock.cc|backends/qt/qt_form.h|fail"
  "layer|backends/qt/qt_form.cc|backends/x11/x11_clock.h|fail"
  # A window backend takes of app/ only the form and its layout table...
  "layer|backends/win32/win32_form.h|app/timer_rest.h|fail"
  "layer|backends/win32/win32_window_finder.cc|launcher/launcher.h|fail"
  "layer|backends/qt/qt_form.cc|app/command_line.h|fail"
  # ...but its main.cc wires the program together.
  "layer|backends/qt/main.cc|app/command_line.h|pass"
  "layer|backends/qt/main.cc|backends/x11/x11_session.h|pass"
  "layer|backends/qt/main.cc|backends/evdev/evdev_key_injector.h|pass"
  "layer|backends/win32/main.cc|app/timer_rest.h|pass"
  # Project headers in angle brackets count as well.
  "layer|input/angle.h|<app/form_layout.h>|fail"
  "layer|platform/angle.h|<backends/fake/fake_clock.h>|fail"
  # Downward and within a layer; tests stand above everything.
  "layer|app/timer_rest.h|input/keys.h|pass"
  "layer|launcher/restore.cc|macro/player.h|pass"
  "layer|input/keys_test.cc|app/form_brondel.h|pass"
  "layer|backends/fake/fake_keys.cc|backends/fake/fake_clock.h|pass"
  # The device backend is a service backend: the seam, never another one.
  "layer|backends/evdev/evdev_source.cc|platform/tick_clock.h|pass"
  "layer|backends/evdev/evdev_source.cc|backends/x11/x11_session.h|fail"
  "layer|backends/evdev/evdev_source.cc|input/key_tables.h|fail"
  # A folder nobody gave a rule.
  "layer|tools/helper.h|platform/tick_clock.h|fail"
  # The other check: the core and the seam include no system header.
  "system|input/keys.cc|<windows.h>|fail"
  "system|platform/tick_clock.cc|<X11/Xlib.h>|fail"
  "system|backends/x11/x11_clock.h|<X11/Xlib.h>|pass"      # a backend may
)
set(script_layer ${CHECKS_DIR}/check_layer_includes.cmake)
set(script_system ${CHECKS_DIR}/check_core_includes.cmake)

set(failures "")
set(index 0)
foreach(row IN LISTS cases)
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 check)
  list(GET fields 1 planted)
  list(GET fields 2 header)
  list(GET fields 3 expected)
  math(EXPR index "${index} + 1")
  set(root ${WORK_DIR}/case${index})
  file(REMOVE_RECURSE ${root})
  foreach(entry IN LISTS clean_files)
    string(FIND "${entry}" "|" bar)
    string(SUBSTRING "${entry}" 0 ${bar} name)
    math(EXPR start "${bar} + 1")
    string(SUBSTRING "${entry}" ${start} -1 text)
    string(REPLACE "\\n" "\n" text "${text}")
    file(WRITE ${root}/src/${name} "${text}\n")
  endforeach()
  if(header MATCHES "^<")
    set(line "#include ${header}")
  else()
    set(line "#include \"${header}\"")
  endif()
  file(APPEND ${root}/src/${planted} "${line}\n")

  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${root} -P ${script_${check}}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(STRIP "${err}" err)
  string(REGEX REPLACE "^<|>$" "" bare "${header}")
  set(what "${check} check, src/${planted} including ${header}")
  if(expected STREQUAL "fail")
    if(result EQUAL 0)
      list(APPEND failures "${what}: passed, should fail")
    else()
      string(FIND "${err}" "src/${planted}" namesFile)
      string(FIND "${err}" "${bare}" namesHeader)
      if(namesFile EQUAL -1 OR namesHeader EQUAL -1)
        list(APPEND failures "${what}: failed without naming it:\n${err}")
      else()
        message(STATUS "${what}: fails as it should\n${err}\n")
      endif()
    endif()
  elseif(NOT result EQUAL 0)
    list(APPEND failures "${what}: failed, should pass:\n${err}")
  endif()
endforeach()

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
message(STATUS "every planted include was caught, every allowed one let through")
