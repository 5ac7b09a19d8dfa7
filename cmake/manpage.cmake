# Writes a compressed manual page: the program's template with the
# teachers' note (plain UTF-8 text, shared with the README and the browser
# pages) put in for @HINWEISE@ and the part common to all pages appended.
# Script mode:
#   cmake -DPROGRAM=<name> -DTEMPLATE=<file> -DCOMMON=<file> [-DNOTE=<file>]
#         -DGZIP=<gzip> -DOUTPUT=<name.1.gz> -P manpage.cmake
foreach(var PROGRAM TEMPLATE COMMON GZIP OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "manpage.cmake needs -D${var}=...")
  endif()
endforeach()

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

file(READ ${TEMPLATE} page)
file(READ ${COMMON} common)
string(APPEND page "${common}")
string(CONFIGURE "${page}" page @ONLY)
get_filename_component(output_dir ${OUTPUT} DIRECTORY)
string(REGEX REPLACE "\\.gz$" "" plain ${OUTPUT})
file(WRITE ${plain} "${page}")
execute_process(COMMAND ${GZIP} -9nf ${plain} RESULT_VARIABLE code)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "gzip failed on ${plain}")
endif()
