# The programs of the set and how one is declared. The list
# (programs/list.txt) names them; each has a folder of its own whose
# CMakeLists.txt calls sim_add_program and says only what is its own.
include(${CMAKE_CURRENT_LIST_DIR}/program_list.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/experiments.cmake)

set(SIM_PROGRAM_LIST ${PROJECT_SOURCE_DIR}/programs/list.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${SIM_PROGRAM_LIST})
sim_read_program_list(${SIM_PROGRAM_LIST})
# Files made at build time for the programs' working directories
# (sim_first_start_file), one folder per program; target
# sim_first_start_files makes them all.
set(SIM_FIRST_START_DIR ${CMAKE_BINARY_DIR}/programs)
add_custom_target(sim_first_start_files ALL)

# sim_add_program(<name> SOURCES <file>... [BENCHMARKS <file>...])
# Declares the program <name> of the list:
#   <name>_core    a library of SOURCES on top of toolbox and machine
#   <name>         the executable, from main.cpp
#   <name>_tests   with SIM_BUILD_TESTS: tests/*.cpp, found by ctest as
#                  "<name>.<Suite>.<Test>"; PROGRAM_EXE names the executable
#   <name>_bench   with SIM_BUILD_BENCHMARKS: BENCHMARKS, or else
#                  bench/*.cpp; SIM_DRIVER_DIR names the driver directory
#   <name>_experiments  its prepared experiments (cmake/experiments.cmake),
#                  made before its tests
function(sim_add_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;BENCHMARKS")
  if(NOT name IN_LIST SIM_PROGRAMS)
    message(FATAL_ERROR "sim_add_program: ${name} is not in ${SIM_PROGRAM_LIST}")
  endif()
  add_library(${name}_core STATIC ${arg_SOURCES})
  target_include_directories(${name}_core PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name}_core PUBLIC toolbox machine)
  target_compile_options(${name}_core PRIVATE ${SIM_WARNINGS})

  add_executable(${name} main.cpp)
  target_link_libraries(${name} PRIVATE ${name}_core)
  target_compile_options(${name} PRIVATE ${SIM_WARNINGS})
  sim_add_experiments(${name})

  if(SIM_BUILD_TESTS)
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
    if(tests)
      add_executable(${name}_tests ${tests})
      target_link_libraries(${name}_tests PRIVATE ${name}_core machine_testing GTest::gtest_main)
      target_compile_options(${name}_tests PRIVATE ${SIM_WARNINGS})
      target_compile_definitions(${name}_tests PRIVATE PROGRAM_EXE="$<TARGET_FILE:${name}>")
      add_dependencies(${name}_tests ${name})
      if(TARGET ${name}_experiments)
        add_dependencies(${name}_tests ${name}_experiments)
      endif()
      gtest_discover_tests(${name}_tests TEST_PREFIX "${name}." DISCOVERY_TIMEOUT 60)
    endif()
  endif()

  if(SIM_BUILD_BENCHMARKS)
    set(bench ${arg_BENCHMARKS})
    if(NOT bench)
      file(GLOB bench CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/bench/*.cpp)
    endif()
    if(bench)
      add_executable(${name}_bench ${bench})
      target_link_libraries(${name}_bench PRIVATE ${name}_core benchmark::benchmark)
      target_compile_definitions(${name}_bench PRIVATE SIM_DRIVER_DIR="${SIM_DRIVER_DIR}")
      target_compile_options(${name}_bench PRIVATE ${SIM_WARNINGS})
    endif()
  endif()
endfunction()

# sim_first_start_file(<name> <file> <key script>)
# Runs the program <name> headless at build time in a fresh working
# directory as the launcher prepares it (the driver files and edit.com),
# with the key script, and keeps the
# file <file> it leaves there as ${SIM_FIRST_START_DIR}/<name>/<file>: a
# file as the program writes it at its first start. The launcher puts it
# into a new working directory, the package installs it for the launcher,
# and the web pages bring it along. Not in a cross build (the build cannot
# run the program there).
function(sim_first_start_file name file keys)
  if(CMAKE_CROSSCOMPILING)
    return()
  endif()
  set(output ${SIM_FIRST_START_DIR}/${name}/${file})
  set(keys_file ${CMAKE_CURRENT_BINARY_DIR}/first-start-${file}.keys)
  file(CONFIGURE OUTPUT ${keys_file} CONTENT "${keys}")
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${name}> -DKEYS_FILE=${keys_file}
            -DDRIVER_DIR=${SIM_DRIVER_DIR} -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/first-start-work
            -DTAKE=${file} -DOUTPUT=${output} -DWITH_EDITOR=ON
            -P ${PROJECT_SOURCE_DIR}/cmake/run_headless.cmake
    DEPENDS ${name} machine_driver_dir ${keys_file} ${PROJECT_SOURCE_DIR}/cmake/run_headless.cmake
    COMMENT "Letting ${name} write its ${file}"
    VERBATIM)
  add_custom_target(${name}_first_start_${file} DEPENDS ${output})
  add_dependencies(sim_first_start_files ${name}_first_start_${file})
  set_property(GLOBAL APPEND PROPERTY SIM_FIRST_START_FILES_${name} ${output})
endfunction()
