# Writes the man page brondel.1.gz from the program's own --help text, so
# that the two never disagree. Run with -DPROGRAM=... -DOUTPUT=...
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help failed: ${status}")
endif()
execute_process(COMMAND ${PROGRAM} --version OUTPUT_VARIABLE version
                OUTPUT_STRIP_TRAILING_WHITESPACE)
string(REGEX REPLACE "^Brondel " "" version "${version}")

# roff: a backslash is written \e, a leading dot or quote needs \&, a minus
# sign \-.
string(REPLACE "\\" "\\e" help "${help}")
string(REPLACE "-" "\\-" help "${help}")
string(REPLACE "\n." "\n\\&." help "${help}")
string(REPLACE "\n'" "\n\\&'" help "${help}")
string(STRIP "${help}" help)
# The first line is the usage; the rest is shown as printed. (NOTE: not
# with REGEX REPLACE and "^": CMake anchors it again after each match.)
string(FIND "${help}" "\n" firstBreak)
string(SUBSTRING "${help}" 0 ${firstBreak} usage)
math(EXPR bodyStart "${firstBreak} + 1")
string(SUBSTRING "${help}" ${bodyStart} -1 body)
string(REPLACE "Usage: " "" usage "${usage}")

string(TIMESTAMP year "%Y" UTC)
file(WRITE ${OUTPUT}.tmp
".TH BRONDEL 1 \"${year}\" \"Brondel ${version}\" \"User Commands\"
.SH NAME
brondel \\- record and play keystrokes with a single key
.SH SYNOPSIS
.B ${usage}
.SH DESCRIPTION
.nf
${body}
.fi
.SH FILES
.TP
.I ~/.config/brondel/macros.txt
the twelve macros, one line per function key (\\fB$XDG_CONFIG_HOME\\fR is
used in place of \\fB~/.config\\fR when set)
.TP
.I ~/.config/brondel/settings.ini
the settings of the window's menu and its timing slider
.SH SEE ALSO
The README in /usr/share/doc/brondel.
")
file(ARCHIVE_CREATE OUTPUT ${OUTPUT} PATHS ${OUTPUT}.tmp FORMAT raw COMPRESSION GZip)
file(REMOVE ${OUTPUT}.tmp)
