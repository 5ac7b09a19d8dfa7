# Reads the list of programs (programs/list.txt) and lists of the same
# block format (a program's prepared experiments, programs/<name>/
# versuche.txt); usable in a project and in script mode
# (cmake/manpage.cmake).
#
# sim_read_blocks(<file> <names> <prefix>) sets
#   <names>                     the names of the blocks ("[name]"), in order
#   <prefix>_<name>_<KEY>       each line key=value of the block, the key in
#                               capitals (TITLE, DESCRIPTION, OBSERVE)
# A semicolon in a value stays a semicolon (the values are not lists).
#
# sim_read_program_list(<file>) reads the list of programs into
#   SIM_PROGRAMS and SIM_PROGRAM_<name>_<KEY>; every program needs a title.
macro(sim_read_blocks file names prefix)
  file(READ ${file} _sim_list_text)
  # Lines as list items: the text's own semicolons are kept apart first.
  string(ASCII 31 _sim_unit)
  string(REPLACE ";" "${_sim_unit}" _sim_list_text "${_sim_list_text}")
  string(REPLACE "\r" "" _sim_list_text "${_sim_list_text}")
  string(REPLACE "\n" ";" _sim_list_lines "${_sim_list_text}")
  set(${names})
  set(_sim_block "")
  foreach(_sim_line IN LISTS _sim_list_lines)
    if(_sim_line MATCHES "^\\[([a-z0-9_-]+)\\]$")
      set(_sim_block ${CMAKE_MATCH_1})
      list(APPEND ${names} ${_sim_block})
    elseif(_sim_line MATCHES "^([a-z_]+)=(.*)$")
      if(NOT _sim_block)
        message(FATAL_ERROR "${file}: \"${_sim_line}\" before the first [name]")
      endif()
      string(TOUPPER ${CMAKE_MATCH_1} _sim_key)
      string(REPLACE "${_sim_unit}" ";" _sim_value "${CMAKE_MATCH_2}")
      set(${prefix}_${_sim_block}_${_sim_key} "${_sim_value}")
    elseif(NOT _sim_line MATCHES "^(#.*)?$")
      message(FATAL_ERROR "${file}: cannot read the line \"${_sim_line}\"")
    endif()
  endforeach()
endmacro()

macro(sim_read_program_list file)
  sim_read_blocks(${file} SIM_PROGRAMS SIM_PROGRAM)
  foreach(_sim_program IN LISTS SIM_PROGRAMS)
    if(NOT SIM_PROGRAM_${_sim_program}_TITLE)
      message(FATAL_ERROR "${file}: [${_sim_program}] has no title=")
    endif()
  endforeach()
endmacro()
