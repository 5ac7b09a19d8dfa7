// The settings file "Wogen.ini": created with its defaults at the first
// start, read at every start and after the editor, with the values the
// pictures cannot use refused.
#pragma once

#include <cstdint>

#include "toolbox/settings.h"
#include "waves/wave_model.h"

namespace waves {

// The name the file is written as; the editor is started with the
// lower-case name (file names ignore case on the system).
inline constexpr const char* kSettingsFile = "Wogen.ini";

// How the program asks for its driver directory and starts the editor.
inline constexpr toolbox::EditorProfile kEditorProfile{
    "wogen.ini", "Wogen.ini",
    "BGI-Pfad",  "Pfad zu dem GX-BGI-Verzeichnis? (z.B.: D:\\gx\\bgi\\) ",
    "EDIT.COM",  "vielleicht liegt \"edit\" nicht im Pfad.;",
    false,
};

constexpr std::uint16_t kDefaultPeriod = 10;
constexpr std::uint16_t kDefaultSpacingPx = 15;

// Reads the five keys when "wogen.ini" exists (periods made even after
// reading; refused values reported and replaced by their defaults, the file
// left as it is), then "Markiertes_Teilchen" if the file has it (0 without
// a message when it has not). Otherwise looks for "edit.com" along PATH and
// creates the file with the five keys' defaults; no particle is marked. A
// file that cannot be read, or a directory under its name, is reported and
// left alone, and the defaults hold. standingWave and sphericalWave are not
// touched.
void loadWaveSettings(WaveSettings& settings);

}  // namespace waves
