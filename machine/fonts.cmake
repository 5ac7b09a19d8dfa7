# Generated parts of the machine: the bitmap fonts, converted from VGA
# console fonts at build time, and the driver directory ${SIM_DRIVER_DIR}
# with the driver descriptor "egavga.bgi" and the stroked font "tscr.chr".

set(SIM_CONSOLEFONT_DIR /usr/share/consolefonts CACHE PATH
    "Directory of the VGA console fonts (Debian package console-setup-linux)")
set(SIM_HERSHEY_DIR /usr/share/hershey-fonts CACHE PATH
    "Directory of the Hershey fonts (Debian package hershey-fonts-data)")

# The VGA fonts with the widest code page 437 coverage first; later fonts
# fill in characters the first one lacks.
set(SIM_TEXT_FONTS FullGreek-VGA16.psf.gz Uni2-VGA16.psf.gz)
set(SIM_GRAPHICS_FONTS Uni2-VGA8.psf.gz FullGreek-VGA8.psf.gz)
set(SIM_SCRIPT_FONT scriptc.jhf)

set(_sim_text_font_files)
set(_sim_graphics_font_files)
foreach(font ${SIM_TEXT_FONTS})
  list(APPEND _sim_text_font_files ${SIM_CONSOLEFONT_DIR}/${font})
endforeach()
foreach(font ${SIM_GRAPHICS_FONTS})
  list(APPEND _sim_graphics_font_files ${SIM_CONSOLEFONT_DIR}/${font})
endforeach()
foreach(file ${_sim_text_font_files} ${_sim_graphics_font_files})
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "The VGA console font ${file} is missing. Install the Debian package "
                        "console-setup-linux (apt-get install console-setup-linux) or set "
                        "SIM_CONSOLEFONT_DIR to the directory holding its fonts.")
  endif()
endforeach()
set(_sim_script_font_file ${SIM_HERSHEY_DIR}/${SIM_SCRIPT_FONT})
if(NOT EXISTS ${_sim_script_font_file})
  message(FATAL_ERROR "The Hershey script font ${_sim_script_font_file} is missing. Install the "
                      "Debian package hershey-fonts-data (apt-get install hershey-fonts-data) or "
                      "set SIM_HERSHEY_DIR to the directory holding its .jhf files.")
endif()
find_program(SIM_GZIP gzip)
if(NOT SIM_GZIP)
  message(FATAL_ERROR "gzip is needed to read the console fonts (apt-get install gzip).")
endif()

set(_sim_fonts_cpp ${CMAKE_CURRENT_BINARY_DIR}/generated/fonts.cpp)
add_custom_command(
  OUTPUT ${_sim_fonts_cpp}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/generated
  COMMAND fontgen ${_sim_fonts_cpp} --font16 ${_sim_text_font_files}
          --font8 ${_sim_graphics_font_files}
  DEPENDS fontgen ${_sim_text_font_files} ${_sim_graphics_font_files}
  COMMENT "Converting the VGA console fonts to code page 437"
  VERBATIM)
target_sources(machine PRIVATE ${_sim_fonts_cpp})

# The driver directory.
set(_sim_driver_outputs)
if(TARGET drivergen)
  list(APPEND _sim_driver_outputs ${SIM_DRIVER_DIR}/egavga.bgi)
  add_custom_command(
    OUTPUT ${SIM_DRIVER_DIR}/egavga.bgi
    COMMAND ${CMAKE_COMMAND} -E make_directory ${SIM_DRIVER_DIR}
    COMMAND drivergen ${SIM_DRIVER_DIR}/egavga.bgi
    DEPENDS drivergen
    COMMENT "Writing the driver descriptor egavga.bgi"
    VERBATIM)
endif()
if(TARGET strokefontgen)
  list(APPEND _sim_driver_outputs ${SIM_DRIVER_DIR}/tscr.chr)
  add_custom_command(
    OUTPUT ${SIM_DRIVER_DIR}/tscr.chr
    COMMAND ${CMAKE_COMMAND} -E make_directory ${SIM_DRIVER_DIR}
    COMMAND strokefontgen ${_sim_script_font_file} ${SIM_DRIVER_DIR}/tscr.chr
    DEPENDS strokefontgen ${_sim_script_font_file}
    COMMENT "Converting the Hershey script font to tscr.chr"
    VERBATIM)
endif()
add_custom_target(machine_driver_dir ALL DEPENDS ${_sim_driver_outputs})
add_dependencies(machine machine_driver_dir)
