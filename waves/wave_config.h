// The settings file "Wogen.ini": created with its defaults at the first
// start, read at every start and after the editor, with the values the
// pictures cannot use refused.
#pragma once

#include <cstdint>

#include "waves/wave_model.h"

namespace waves {

// The name the file is written as; its existence is tested, and the editor
// started, with the lower-case name (file names ignore case on the system).
inline constexpr const char* kSettingsFile = "Wogen.ini";
inline constexpr const char* kSettingsFileLower = "wogen.ini";

constexpr std::uint16_t kDefaultPeriod = 10;
constexpr std::uint16_t kDefaultSpacing = 15;

// Reads the five keys when "wogen.ini" exists (periods made even after
// reading; refused values reported and replaced by their defaults, the file
// left as it is). Otherwise looks for "edit.com" along PATH and creates the
// file with the defaults. standingWave and sphericalWave are not touched.
void loadWaveSettings(WaveSettings& settings);

}  // namespace waves
