# Writes a compressed manual page: the page's template with the teachers'
# note (plain UTF-8 text, shared with the README and the browser pages) put
# in for @HINWEISE@, for a program of the list the head common to the
# programs' pages before it (name, title and synopsis), and the part common
# to all pages appended. Script mode:
#   cmake -DPROGRAM=<name> -DPROGRAM_LIST=<programs/list.txt> -DTEMPLATE=<file>
#         -DMAN_DIR=<dir with head.in and common.in> [-DNOTE=<file>]
#         -DGZIP=<gzip> -DOUTPUT=<name.1.gz> -P manpage.cmake
# The templates may use, besides @HINWEISE@ and @PROGRAM@:
#   @PROGRAM_HEADER@   the name in capitals for .TH
#   @TITLE@            the program's title
#   @PROGRAM_COUNT@    the number of programs
#   @PROGRAM_ITEMS@    one .TP item per program: its name and number, its title
#   @SEE_ALSO@         the launcher's and the programs' pages as .BR lines
foreach(var PROGRAM PROGRAM_LIST TEMPLATE MAN_DIR GZIP OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "manpage.cmake needs -D${var}=...")
  endif()
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/program_list.cmake)
sim_read_program_list(${PROGRAM_LIST})

# roff: a hyphen is written \-, a backslash \e.
function(roff_text text out)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(HINWEISE "")
if(NOTE)
  file(STRINGS ${NOTE} note_lines ENCODING UTF-8)
  foreach(line IN LISTS note_lines)
    # roff: a backslash is written \e; a line may not start a request.
    string(REPLACE "\\" "\\e" line "${line}")
    if(line MATCHES "^[.']")
      string(PREPEND line "\\&")
    endif()
    string(APPEND HINWEISE "${line}\n")
  endforeach()
  string(STRIP "${HINWEISE}" HINWEISE)
endif()

string(TOUPPER "${PROGRAM}" PROGRAM_HEADER)
roff_text("${PROGRAM_HEADER}" PROGRAM_HEADER)
set(TITLE "")
if(DEFINED SIM_PROGRAM_${PROGRAM}_TITLE)
  roff_text("${SIM_PROGRAM_${PROGRAM}_TITLE}" TITLE)
endif()
list(LENGTH SIM_PROGRAMS PROGRAM_COUNT)
set(PROGRAM_ITEMS "")
set(SEE_ALSO ".BR physik\\-simulationen (1)")
set(number 0)
foreach(program IN LISTS SIM_PROGRAMS)
  math(EXPR number "${number} + 1")
  roff_text("${SIM_PROGRAM_${program}_TITLE}" title)
  string(APPEND PROGRAM_ITEMS ".TP\n.BR ${program} \" (Nummer ${number})\"\n${title}\n")
  string(APPEND SEE_ALSO ",\n.BR ${program} (1)")
endforeach()
string(STRIP "${PROGRAM_ITEMS}" PROGRAM_ITEMS)

set(page "")
list(FIND SIM_PROGRAMS "${PROGRAM}" index)
if(index GREATER -1)
  file(READ ${MAN_DIR}/head.in page)
endif()
file(READ ${TEMPLATE} template)
file(READ ${MAN_DIR}/common.in common)
string(APPEND page "${template}${common}")
string(CONFIGURE "${page}" page @ONLY)
string(REGEX REPLACE "\\.gz$" "" plain ${OUTPUT})
file(WRITE ${plain} "${page}")
execute_process(COMMAND ${GZIP} -9nf ${plain} RESULT_VARIABLE code)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "gzip failed on ${plain}")
endif()
