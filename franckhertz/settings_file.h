// "ELK.ini": the program's settings file, which explains itself with a
// comment line (or two) after every entry.
#pragma once

#include <string_view>

#include "franckhertz/measurement.h"
#include "toolbox/settings.h"

namespace franckhertz {

inline constexpr std::string_view kSettingsFileName = "ELK.ini";

// How the program asks for its driver directory and starts the editor.
inline constexpr toolbox::EditorProfile kEditorProfile{
    "ELK.ini",  "ELK.ini",
    "BGI_Pfad", "Pfad zu dem GX-BGI-Verzeichnis? (z.B.: D:\\gx\\bgi\\ ) ",
    "edit.com", "vielleicht liegt der Editor nicht im Pfad.;",
    true,
};

// The smallest time step the reader accepts.
constexpr double kMinDeltaT = 0.000001;

// Fills settings from "ELK.ini", or creates the file from the current
// values when it is missing (then nothing is read). A missing key is
// reported by the settings-file reader and gives 0, 0.0 or empty text.
void loadSettings(FranckHertzSettings& settings);

// Writes every entry with its comments from the current values, asking for
// the driver directory first when the driver is not found there.
void writeSettingsFile(toolbox::IniFile& file, FranckHertzSettings& settings);

}  // namespace franckhertz
