# Pictures of the programs, taken by the headless machine with the key
# scripts in packaging/keys, and square icons made from them:
#   ${CMAKE_BINARY_DIR}/pictures/<program>.png            (the machine's resolution)
#   ${CMAKE_BINARY_DIR}/icons/<size>x<size>/<program>.png
#   ${CMAKE_BINARY_DIR}/icons/<size>x<size>/physik-simulationen.png (all of them)
# Target: sim_pictures (also part of "all", as the package installs the icons).

set(SIM_ICON_SIZES 16 32 48 64 128 256)
set(SIM_PICTURE_DIR ${CMAKE_BINARY_DIR}/pictures)
set(SIM_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
set(SIM_KEYS_DIR ${PROJECT_SOURCE_DIR}/packaging/keys)

string(REPLACE ";" "," _sim_icon_size_list "${SIM_ICON_SIZES}")
set(_sim_all_pictures)
set(_sim_all_icons)
foreach(program ${SIM_PROGRAMS})
  set(picture ${SIM_PICTURE_DIR}/${program}.png)
  add_custom_command(
    OUTPUT ${picture}
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${program}>
            -DKEYS_FILE=${SIM_KEYS_DIR}/${program}.keys -DDRIVER_DIR=${SIM_DRIVER_DIR}
            -DWORK_DIR=${CMAKE_BINARY_DIR}/pictures-work/${program} -DTAKE=bild.png
            -DOUTPUT=${picture} -P ${PROJECT_SOURCE_DIR}/cmake/run_headless.cmake
    DEPENDS ${program} machine_driver_dir ${SIM_KEYS_DIR}/${program}.keys
            ${PROJECT_SOURCE_DIR}/cmake/run_headless.cmake
    COMMENT "Taking the picture of ${program}"
    VERBATIM)
  list(APPEND _sim_all_pictures ${picture})
  set(icons)
  foreach(size ${SIM_ICON_SIZES})
    list(APPEND icons ${SIM_ICON_DIR}/${size}x${size}/${program}.png)
  endforeach()
  add_custom_command(
    OUTPUT ${icons}
    COMMAND icongen ${SIM_ICON_DIR} ${program} ${_sim_icon_size_list} ${picture}
    DEPENDS icongen ${picture}
    COMMENT "Making the icons of ${program}"
    VERBATIM)
  list(APPEND _sim_all_icons ${icons})
endforeach()

set(icons)
foreach(size ${SIM_ICON_SIZES})
  list(APPEND icons ${SIM_ICON_DIR}/${size}x${size}/physik-simulationen.png)
endforeach()
add_custom_command(
  OUTPUT ${icons}
  COMMAND icongen ${SIM_ICON_DIR} physik-simulationen ${_sim_icon_size_list} ${_sim_all_pictures}
  DEPENDS icongen ${_sim_all_pictures}
  COMMENT "Making the icons of the whole set"
  VERBATIM)
list(APPEND _sim_all_icons ${icons})

add_custom_target(sim_pictures ALL DEPENDS ${_sim_all_pictures} ${_sim_all_icons})
