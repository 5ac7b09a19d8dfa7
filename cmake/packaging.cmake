# Install rules and the Debian package (cpack -G DEB in the build directory).
# The layout is the same for every prefix:
#   bin/                     the programs and the launcher physik-simulationen
#   share/physik-simulationen/   the driver and font files (egavga.bgi, tscr.chr)
#   share/physik-simulationen/programs/   the list of the programs and, in a
#                            folder per program, the files a new working
#                            directory starts with (sim_first_start_file)
#   share/physik-simulationen/versuche/   per program the list of its prepared
#                            experiments and a folder per experiment with its
#                            files (cmake/experiments.cmake)
#   share/applications/      one desktop entry per program
#   share/icons/hicolor/     the icons made by cmake/pictures.cmake
#   share/man/man1/          a German manual page per program and the launcher
#   share/doc/physik-simulationen/copyright
# The launcher finds the drivers as ../share/physik-simulationen next to
# itself, so an installation never refers to the build tree.
include(GNUInstallDirs)

set(SIM_PACKAGE physik-simulationen)
set(SIM_PACKAGE_VERSION 1.0.0 CACHE STRING "Version of the Debian package")
set(SIM_PACKAGE_MAINTAINER "Physik-Simulationen <physik-simulationen@example.org>"
    CACHE STRING "Maintainer field of the Debian package (name <address>)")
set(SIM_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(SIM_DATA_DESTINATION ${CMAKE_INSTALL_DATADIR}/${SIM_PACKAGE})

# Manual pages: each program's template with its teachers' note, its name
# and title from the list of programs, its experiments from its list.
set(_sim_manpages)
set(_sim_experiment_lists)
foreach(program ${SIM_PROGRAMS})
  if(EXISTS ${PROJECT_SOURCE_DIR}/programs/${program}/versuche.txt)
    list(APPEND _sim_experiment_lists ${PROJECT_SOURCE_DIR}/programs/${program}/versuche.txt)
  endif()
endforeach()
foreach(page ${SIM_PROGRAMS} ${SIM_PACKAGE})
  set(output ${CMAKE_BINARY_DIR}/man/${page}.1.gz)
  set(note ${PROJECT_SOURCE_DIR}/docs/hinweise/${page}.txt)
  if(NOT EXISTS ${note})
    set(note "")
  endif()
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=${page} -DPROGRAM_LIST=${SIM_PROGRAM_LIST}
            -DTEMPLATE=${SIM_PACKAGING_DIR}/man/${page}.1.in -DMAN_DIR=${SIM_PACKAGING_DIR}/man
            -DNOTE=${note} -DGZIP=${SIM_GZIP} -DOUTPUT=${output}
            -P ${PROJECT_SOURCE_DIR}/cmake/manpage.cmake
    DEPENDS ${SIM_PACKAGING_DIR}/man/${page}.1.in ${SIM_PACKAGING_DIR}/man/head.in
            ${SIM_PACKAGING_DIR}/man/start.in ${SIM_PACKAGING_DIR}/man/common.in
            ${SIM_PROGRAM_LIST} ${_sim_experiment_lists} ${note}
            ${PROJECT_SOURCE_DIR}/cmake/manpage.cmake ${PROJECT_SOURCE_DIR}/cmake/program_list.cmake
    COMMENT "Writing the manual page ${page}(1)"
    VERBATIM)
  list(APPEND _sim_manpages ${output})
endforeach()
add_custom_target(sim_manpages ALL DEPENDS ${_sim_manpages})

# The installed programs are linked as Debian links its own: relocations
# read-only and bound at start (full RELRO).
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  foreach(program ${SIM_PROGRAMS})
    target_link_options(${program} PRIVATE -Wl,-z,relro,-z,now)
  endforeach()
endif()
install(TARGETS ${SIM_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(PROGRAMS ${PROJECT_SOURCE_DIR}/simulationen DESTINATION ${CMAKE_INSTALL_BINDIR}
        RENAME ${SIM_PACKAGE})
install(FILES ${SIM_DRIVER_DIR}/egavga.bgi ${SIM_DRIVER_DIR}/tscr.chr
        DESTINATION ${SIM_DATA_DESTINATION})
install(FILES ${_sim_manpages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The launcher's list of the programs and the files a new working
# directory starts with.
install(FILES ${SIM_PROGRAM_LIST} DESTINATION ${SIM_DATA_DESTINATION}/programs)
foreach(program ${SIM_PROGRAMS})
  get_property(_sim_first_start GLOBAL PROPERTY SIM_FIRST_START_FILES_${program})
  if(_sim_first_start)
    install(FILES ${_sim_first_start} DESTINATION ${SIM_DATA_DESTINATION}/programs/${program})
  endif()
endforeach()
# The prepared experiments, as the build made them.
foreach(program ${SIM_PROGRAMS})
  get_property(_sim_experiments GLOBAL PROPERTY SIM_EXPERIMENTS_${program})
  if(_sim_experiments)
    set(_sim_destination ${SIM_DATA_DESTINATION}/versuche/${program})
    install(FILES ${SIM_EXPERIMENT_DIR}/${program}/versuche.txt DESTINATION ${_sim_destination})
    foreach(experiment ${_sim_experiments})
      get_property(_sim_files GLOBAL PROPERTY SIM_EXPERIMENT_FILES_${program}_${experiment})
      install(FILES ${_sim_files} DESTINATION ${_sim_destination}/${experiment})
    endforeach()
  endif()
endforeach()
# A Debian package needs a changelog next to its copyright.
set(_sim_changelog ${CMAKE_BINARY_DIR}/packaging/changelog)
string(TIMESTAMP _sim_changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${SIM_PACKAGING_DIR}/changelog.in ${_sim_changelog} @ONLY)
add_custom_command(
  OUTPUT ${_sim_changelog}.gz
  COMMAND ${SIM_GZIP} -9nkf ${_sim_changelog}
  DEPENDS ${_sim_changelog}
  VERBATIM)
add_custom_target(sim_changelog ALL DEPENDS ${_sim_changelog}.gz)
# The copyright file names the programs' files.
set(_sim_copyright ${CMAKE_BINARY_DIR}/packaging/copyright)
list(TRANSFORM SIM_PROGRAMS PREPEND usr/bin/ OUTPUT_VARIABLE _sim_program_files)
string(JOIN " " SIM_PROGRAM_FILES ${_sim_program_files})
configure_file(${SIM_PACKAGING_DIR}/copyright.in ${_sim_copyright} @ONLY)
install(FILES ${_sim_copyright} ${_sim_changelog}.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${SIM_PACKAGE})
foreach(program ${SIM_PROGRAMS})
  install(FILES ${SIM_PACKAGING_DIR}/desktop/${SIM_PACKAGE}-${program}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
endforeach()
foreach(size ${SIM_ICON_SIZES})
  set(folder ${size}x${size})
  set(destination ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${folder}/apps)
  foreach(program ${SIM_PROGRAMS})
    install(FILES ${SIM_ICON_DIR}/${folder}/${program}.png DESTINATION ${destination}
            RENAME ${SIM_PACKAGE}-${program}.png)
  endforeach()
  install(FILES ${SIM_ICON_DIR}/${folder}/${SIM_PACKAGE}.png DESTINATION ${destination})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${SIM_PACKAGE})
set(CPACK_PACKAGE_VERSION ${SIM_PACKAGE_VERSION})
set(CPACK_PACKAGE_VENDOR "Physik-Simulationen")
set(CPACK_PACKAGE_CONTACT ${SIM_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "interactive physics simulations for school")
# Lines of the long description stay within 80 columns (dpkg shows them as
# they are); one line per program, with its German title.
set(_sim_description_programs)
foreach(program ${SIM_PROGRAMS})
  list(APPEND _sim_description_programs " - ${program}: ${SIM_PROGRAM_${program}_TITLE}")
endforeach()
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Physics teaching simulations from the DOS era, rebuilt in C++ with the"
  "same screens, keys and German texts:"
  ${_sim_description_programs}
  "Each runs in a window on a software stand-in for a PC with a VGA card."
  "The desktop menu starts it in its own working directory, where it keeps"
  "its settings; prepared experiments run in directories of their own. A"
  "German manual page per program lists them and carries notes for"
  "teachers on what the model shows and where it simplifies.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The settings editor opens through xdg-open or a terminal emulator when
# there is no terminal; notify-send tells why a program could not start.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libnotify-bin")
include(CPack)

# The package is built and checked by the tests (packaging/test_package.sh).
if(SIM_BUILD_TESTS)
  add_test(NAME packaging.deb
           COMMAND bash ${SIM_PACKAGING_DIR}/test_package.sh ${CMAKE_BINARY_DIR}
                   ${PROJECT_SOURCE_DIR} ${CMAKE_CPACK_COMMAND})
  set_tests_properties(packaging.deb PROPERTIES TIMEOUT 900)
endif()
