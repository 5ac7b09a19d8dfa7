# Runs one program headless with a key script in a fresh working directory
# holding the driver files, as the launcher prepares it, and copies the
# file TAKE that the run leaves there (a picture its script took with
# "snap:bild", a settings file it wrote) to OUTPUT. Script mode:
#   cmake -DPROGRAM=<exe> -DKEYS_FILE=<file> -DDRIVER_DIR=<dir> -DWORK_DIR=<dir>
#         -DTAKE=<name> -DOUTPUT=<file> [-DWITH_EDITOR=ON] -P run_headless.cmake
# WITH_EDITOR puts an (empty) edit.com into the working directory too, as
# the launcher does, for a program that looks for its editor at its first
# start.
foreach(var PROGRAM KEYS_FILE DRIVER_DIR WORK_DIR TAKE OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run_headless.cmake needs -D${var}=...")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
file(GLOB driver_files ${DRIVER_DIR}/*)
file(COPY ${driver_files} DESTINATION ${WORK_DIR})
if(WITH_EDITOR)
  file(TOUCH ${WORK_DIR}/edit.com)
endif()

set(ENV{SIM_DISPLAY} headless)
set(ENV{SIM_KEYS_FILE} ${KEYS_FILE})
set(ENV{SIM_SNAP_DIR} ${WORK_DIR})
set(ENV{PATH} "")
unset(ENV{SIM_KEYS})
unset(ENV{SIM_SEED})
unset(ENV{SIM_CLOCK})
execute_process(COMMAND ${PROGRAM} WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE code
                TIMEOUT 120)
# The scripts end the program (0, or 1 for oscillo's Esc) or run out
# while it waits for a key (124); anything else is a fault.
if(NOT code MATCHES "^(0|1|124)$")
  message(FATAL_ERROR "${PROGRAM} ended with ${code}")
endif()
if(NOT EXISTS ${WORK_DIR}/${TAKE})
  message(FATAL_ERROR "${PROGRAM} left no ${TAKE} with the script ${KEYS_FILE}")
endif()
get_filename_component(output_dir ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${output_dir})
file(COPY_FILE ${WORK_DIR}/${TAKE} ${OUTPUT})
