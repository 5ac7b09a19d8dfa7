# Writes a compressed manual page: the page's template with the teachers'
# note (plain UTF-8 text, shared with the README and the browser pages) put
# in for @HINWEISE@; for a program of the list the head common to the
# programs' pages before it (name, title and synopsis) and the section on
# starting it with its prepared experiments after it (start.in); and the
# part common to all pages appended. Script mode:
#   cmake -DPROGRAM=<name> -DPROGRAM_LIST=<programs/list.txt> -DTEMPLATE=<file>
#         -DMAN_DIR=<dir with head.in, start.in and common.in> [-DNOTE=<file>]
#         -DGZIP=<gzip> -DOUTPUT=<name.1.gz> -P manpage.cmake
# The templates may use, besides @HINWEISE@ and @PROGRAM@:
#   @PROGRAM_HEADER@   the name in capitals for .TH
#   @TITLE@            the program's title
#   @PROGRAM_COUNT@    the number of programs
#   @PROGRAM_ITEMS@    one .TP item per program: its name and number, its title
#   @SEE_ALSO@         the launcher's and the programs' pages as .BR lines
#   @ALL_EXPERIMENT_ITEMS@  one .TP item per experiment of every program: the
#                      words that start it, its title
# and head.in and start.in, for a program:
#   @SYNOPSIS_EXPERIMENT@  the synopsis line of its experiments (if any)
#   @VERSUCHE@         the section on its experiments (if any): one .TP item
#                      each with its name, title and what to observe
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
# Every other page: a page does not name itself.
set(see_also_pages "")
if(NOT PROGRAM STREQUAL "physik-simulationen")
  list(APPEND see_also_pages ".BR physik\\-simulationen (1)")
endif()
set(number 0)
foreach(program IN LISTS SIM_PROGRAMS)
  math(EXPR number "${number} + 1")
  roff_text("${SIM_PROGRAM_${program}_TITLE}" title)
  string(APPEND PROGRAM_ITEMS ".TP\n.BR ${program} \" (Nummer ${number})\"\n${title}\n")
  if(NOT program STREQUAL PROGRAM)
    list(APPEND see_also_pages ".BR ${program} (1)")
  endif()
endforeach()
list(JOIN see_also_pages ",\n" SEE_ALSO)
string(STRIP "${PROGRAM_ITEMS}" PROGRAM_ITEMS)

# A text line of roff: a line may not start a request.
function(roff_line text out)
  roff_text("${text}" text)
  if(text MATCHES "^[.']")
    string(PREPEND text "\\&")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The prepared experiments (programs/<name>/versuche.txt beside the list).
get_filename_component(programs_dir ${PROGRAM_LIST} DIRECTORY)
set(ALL_EXPERIMENT_ITEMS "")
set(VERSUCHE "")
set(SYNOPSIS_EXPERIMENT "")
foreach(program IN LISTS SIM_PROGRAMS)
  set(list ${programs_dir}/${program}/versuche.txt)
  if(NOT EXISTS ${list})
    continue()
  endif()
  sim_read_blocks(${list} experiments experiment)
  set(items "")
  foreach(experiment IN LISTS experiments)
    roff_text("${experiment}" name)
    roff_line("${experiment_${experiment}_TITLE}" title)
    roff_line("${experiment_${experiment}_OBSERVE}" observe)
    string(APPEND ALL_EXPERIMENT_ITEMS ".TP\n.B ${program} ${name}\n${title}\n")
    string(APPEND items ".TP\n.B ${name}\n.I \"${title}\"\n.br\n${observe}\n")
  endforeach()
  if(program STREQUAL PROGRAM AND experiments)
    set(SYNOPSIS_EXPERIMENT ".RI [ versuch ]\n")
    string(CONFIGURE [=[.SH VERSUCHE
Vorbereitete Versuche startet
.BI "physik\-simulationen @PROGRAM@ " versuch
(oder das Menü von
.BR physik\-simulationen ),
jeden in seinem eigenen Arbeitsverzeichnis
.IR ~/Physik\-Simulationen/Versuche/@PROGRAM@/ versuch .
Dort beginnt er mit den Einstellungen des Versuchs; die eigenen Einstellungen in
.I ~/Physik\-Simulationen/@PROGRAM@
bleiben unverändert, und was im Versuch geändert wird, bleibt für ihn erhalten.
Die Versuche und was dabei zu sehen ist:
]=] VERSUCHE @ONLY)
    string(APPEND VERSUCHE "${items}")
  endif()
endforeach()
string(STRIP "${ALL_EXPERIMENT_ITEMS}" ALL_EXPERIMENT_ITEMS)

set(page "")
set(start "")
list(FIND SIM_PROGRAMS "${PROGRAM}" index)
if(index GREATER -1)
  file(READ ${MAN_DIR}/head.in page)
  file(READ ${MAN_DIR}/start.in start)
endif()
file(READ ${TEMPLATE} template)
file(READ ${MAN_DIR}/common.in common)
string(APPEND page "${template}${start}${common}")
string(CONFIGURE "${page}" page @ONLY)
string(REGEX REPLACE "\\.gz$" "" plain ${OUTPUT})
file(WRITE ${plain} "${page}")
execute_process(COMMAND ${GZIP} -9nf ${plain} RESULT_VARIABLE code)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "gzip failed on ${plain}")
endif()
