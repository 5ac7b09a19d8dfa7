// The program oscillo around the vector display: start-up, the settings
// file "Wippo.ini" and the entry form for the two oscillations.
#pragma once

#include "oscillo/vector_display.h"
#include "toolbox/form.h"
#include "toolbox/settings.h"

namespace oscillo {

// The settings file in the current directory.
inline constexpr char kSettingsFile[] = "Wippo.ini";

// Everything the program keeps during its run.
struct OscilloProgram {
  OscillationSettings settings;
  bool quitRequested = false;  // "Beenden ?" in the form
  toolbox::IniFile settingsFile{false, kSettingsFile};
  toolbox::Form form;
};

// Reads "Wippo.ini", or creates it with the defaults when it is missing.
void loadOscillationSettings(OscilloProgram& program);
// Looks for the editor anew, then writes all six keys.
void saveOscillationSettings(OscilloProgram& program);
// The form's check hook: limits the periods to +/-20 and refuses
// amplitudes outside 0..120.
void validateOscillationField(toolbox::FormState& state);

// The whole program: form, save, display, until the user ends it.
void run();

}  // namespace oscillo
