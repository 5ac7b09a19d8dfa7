// The program oscillo around the vector display: start-up, the settings
// file "Wippo.ini" and the entry form for the two oscillations.
#pragma once

#include "oscillo/vector_display.h"

namespace oscillo {

// The settings file in the current directory.
inline constexpr char kSettingsFile[] = "Wippo.ini";

// The program's one set of parameters.
OscillationSettings& oscillationSettings();

// Reads "Wippo.ini", or creates it with the defaults when it is missing.
void loadOscillationSettings();
// Looks for the editor anew, then writes all six keys.
void saveOscillationSettings();
// The form's check hook: limits the periods to +/-20 and refuses
// amplitudes outside 0..120.
void validateOscillationField();

// The whole program: form, save, display, until the user ends it.
void run();

}  // namespace oscillo
