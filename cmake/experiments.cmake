# The programs' prepared experiments ("Versuche"). A program's list
# programs/<name>/versuche.txt names them (a block per experiment: its
# name, title= and observe=), and programs/<name>/versuche/<experiment>/
# holds each one's settings file in the program's own format. A file
# named <file>.formular holds instead the values to type into the
# program's form, one key=value line per field in the form's order; the
# build types them, leaves the form with Esc and keeps the <file> the
# program writes (for a binary record such as chargefield's
# Lad_bild.rec).
#
# The build puts every program's experiments into one tree, from which the
# launcher, the package and the web pages take them:
#   ${SIM_EXPERIMENT_DIR}/<name>/versuche.txt
#   ${SIM_EXPERIMENT_DIR}/<name>/<experiment>/<file>...
# Target sim_experiments makes them all, <name>_experiments one program's.
# Global properties for the install rules: SIM_EXPERIMENTS_<name> (the
# experiments) and SIM_EXPERIMENT_FILES_<name>_<experiment> (their files).
set(SIM_EXPERIMENT_DIR ${CMAKE_BINARY_DIR}/versuche)
add_custom_target(sim_experiments ALL)

# The key script that types the values of a .formular file into a form.
function(_sim_form_keys formular out)
  file(STRINGS ${formular} lines ENCODING UTF-8)
  set(keys "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^(#.*)?$")
      continue()
    endif()
    if(NOT line MATCHES "^[A-Za-z0-9_]+=([^\"]*)$")
      message(FATAL_ERROR "${formular}: cannot read the line \"${line}\"")
    endif()
    string(APPEND keys "\"${CMAKE_MATCH_1}\" Enter ")
  endforeach()
  set(${out} "${keys}Esc" PARENT_SCOPE)
endfunction()

# sim_add_experiments(<name>): the experiments of the program <name>, if it
# has any (called by sim_add_program).
function(sim_add_experiments name)
  set(source ${PROJECT_SOURCE_DIR}/programs/${name})
  set(list ${source}/versuche.txt)
  if(NOT EXISTS ${list} OR CMAKE_CROSSCOMPILING)
    return()
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list})
  sim_read_blocks(${list} experiments experiment)
  set(out_dir ${SIM_EXPERIMENT_DIR}/${name})
  configure_file(${list} ${out_dir}/versuche.txt COPYONLY)
  set(outputs ${out_dir}/versuche.txt)
  foreach(experiment IN LISTS experiments)
    if(NOT experiment_${experiment}_TITLE OR NOT experiment_${experiment}_OBSERVE)
      message(FATAL_ERROR "${list}: [${experiment}] needs title= and observe=")
    endif()
    file(GLOB files CONFIGURE_DEPENDS ${source}/versuche/${experiment}/*)
    if(NOT files)
      message(FATAL_ERROR "${list}: [${experiment}] has no files in ${source}/versuche/${experiment}")
    endif()
    set(experiment_files)
    foreach(file IN LISTS files)
      get_filename_component(file_name ${file} NAME)
      if(file_name MATCHES "^(.+)\\.formular$")
        set(taken ${CMAKE_MATCH_1})
        set(output ${out_dir}/${experiment}/${taken})
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
        _sim_form_keys(${file} keys)
        set(keys_file ${CMAKE_CURRENT_BINARY_DIR}/experiment-${experiment}-${taken}.keys)
        file(CONFIGURE OUTPUT ${keys_file} CONTENT "${keys}")
        add_custom_command(
          OUTPUT ${output}
          COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${name}> -DKEYS_FILE=${keys_file}
                  -DDRIVER_DIR=${SIM_DRIVER_DIR}
                  -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/experiment-work/${experiment}
                  -DTAKE=${taken} -DOUTPUT=${output}
                  -P ${PROJECT_SOURCE_DIR}/cmake/run_headless.cmake
          DEPENDS ${name} machine_driver_dir ${keys_file} ${file}
                  ${PROJECT_SOURCE_DIR}/cmake/run_headless.cmake
          COMMENT "Letting ${name} write ${taken} of the experiment ${experiment}"
          VERBATIM)
      else()
        set(output ${out_dir}/${experiment}/${file_name})
        configure_file(${file} ${output} COPYONLY)
      endif()
      list(APPEND experiment_files ${output})
    endforeach()
    list(APPEND outputs ${experiment_files})
    set_property(GLOBAL PROPERTY SIM_EXPERIMENT_FILES_${name}_${experiment} ${experiment_files})
  endforeach()
  set_property(GLOBAL PROPERTY SIM_EXPERIMENTS_${name} ${experiments})
  add_custom_target(${name}_experiments DEPENDS ${outputs})
  add_dependencies(sim_experiments ${name}_experiments)
endfunction()
