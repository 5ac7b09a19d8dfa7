# Runs one program headless in a fresh working directory and copies the
# picture its key script takes ("snap:bild") to OUTPUT. Script mode:
#   cmake -DPROGRAM=<exe> -DKEYS_FILE=<file> -DDRIVER_DIR=<dir> -DWORK_DIR=<dir>
#         -DOUTPUT=<file.png> -P snap_program.cmake
# The working directory gets the driver files, as the launcher prepares it.
foreach(var PROGRAM KEYS_FILE DRIVER_DIR WORK_DIR OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "snap_program.cmake needs -D${var}=...")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
file(GLOB driver_files ${DRIVER_DIR}/*)
file(COPY ${driver_files} DESTINATION ${WORK_DIR})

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
if(NOT EXISTS ${WORK_DIR}/bild.png)
  message(FATAL_ERROR "${PROGRAM} took no picture (snap:bild) with ${KEYS_FILE}")
endif()
get_filename_component(output_dir ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${output_dir})
file(COPY_FILE ${WORK_DIR}/bild.png ${OUTPUT})
