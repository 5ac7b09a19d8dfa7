// The profile on a screen of its own, in mode 13h with the BIOS palette:
// the potential along the line through both spheres as a graph with its
// axes, the zero line, the spheres and the zero crossings; "s" saves the
// table, Esc brings the picture back as it was.
#pragma once

#include <cstdint>
#include <vector>

#include "chargefield/field_parameters.h"
#include "chargefield/profile.h"
#include "chargefield/vga_screen.h"
#include "machine/colours.h"
#include "machine/key_codes.h"
#include "toolbox/plot.h"

namespace chargefield {

// Keys of the picture and of the profile screen.
constexpr char kKeyProfile = 'v';
constexpr char kKeySaveProfile = 's';
constexpr char kKeyLeaveProfile = machine::kKeyEsc;

// The profile screen's colours: entries of the BIOS palette, which the
// screen loads for itself.
constexpr std::uint8_t kProfileTextColour = machine::kWhite;
constexpr std::uint8_t kProfileAxisColour = machine::kWhite;
constexpr std::uint8_t kProfileZeroLineColour = machine::kLightGray;
constexpr std::uint8_t kProfileSphereColour = machine::kDarkGray;
constexpr std::uint8_t kProfileCurveColour = machine::kYellow;
constexpr std::uint8_t kProfileCrossingColour = machine::kLightRed;

// The graph's place on the screen and its axes: the stepped coordinate
// across the field, the values from the lowest to the highest (and 0).
toolbox::PlotFrame profileFrame(const Profile& profile);

// Clears the screen, loads the BIOS palette and draws the whole profile
// screen (or says why there is no graph).
void drawProfileScreen(const Profile& profile, const std::vector<double>& crossings,
                       const FieldParameters& p, const DacPalette& biosPalette);

// The key "v" of the picture: keeps the picture and its palette, shows the
// profile, saves the table on "s" (with a message box on the text screen)
// and on Esc puts the picture and its palette back exactly.
void runProfile(const FieldParameters& p, double scanMax, const DacPalette& biosPalette);

}  // namespace chargefield
