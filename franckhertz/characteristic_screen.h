// The characteristic on the graphics screen: its progress while it is
// measured, then the curve with its maxima, and the table saved as
// "Kennlinie.csv".
#pragma once

#include <functional>
#include <vector>

#include "franckhertz/characteristic.h"
#include "franckhertz/measurement.h"
#include "machine/colours.h"
#include "machine/key_codes.h"
#include "toolbox/plot.h"
#include "toolbox/types.h"

namespace franckhertz {

// Keys of the curve screen.
constexpr char kKeySaveTable = 's';
constexpr char kKeyBack = machine::kKeyEsc;  // also stops the measurement

// The table file, in the working directory.
inline constexpr const char* kCharacteristicFile = "Kennlinie.csv";

// Colours of the curve screen.
constexpr int kAxisColour = machine::kWhite;
constexpr int kCurveColour = machine::kLightGreen;
constexpr int kMaximumColour = machine::kYellow;

// Where the curve lies on the screen: the voltage axis from 0 V, the
// current axis from no current, both with ticks at their steps.
using CurveScale = toolbox::PlotFrame;
CurveScale curveScale(const Characteristic& characteristic);

// The line under the spacing of the maxima: "Abstand der Maxima: 4.9 V".
toolbox::ShortString spacingText(double spacing_V);

// Draws the whole curve screen on page state.drawPage, shows it and
// switches drawPage, as a pass does.
void showCurve(const Characteristic& characteristic, MeasurementState& state);

// Writes the table to kCharacteristicFile in the working directory and
// returns what the message box says: where it went, or why it could not
// be written (the old file then stays as it was).
toolbox::ShortString saveCharacteristic(const std::vector<CharacteristicPoint>& points);

// Shows a message box and comes back to graphics (the program's way,
// through text mode).
using MessageInTextMode = std::function<void(const toolbox::ShortString& text)>;

// The key "k": measures the characteristic with the progress on the
// screen (Esc stops it and keeps the points), shows the curve, saves the
// table on "s" and returns on Esc. The settings stay as they are.
void runCharacteristic(const FranckHertzSettings& settings, MeasurementState& state,
                       const MessageInTextMode& showMessageInTextMode);

}  // namespace franckhertz
