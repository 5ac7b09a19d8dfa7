// The line diagram on the graphics screen, beside the vector display: the
// three curves in the pointers' colours on a time axis, what was measured
// on the sum, and the table saved as "Schwingung.csv".
#pragma once

#include <cstdint>
#include <vector>

#include "machine/key_codes.h"
#include "oscillo/line_diagram.h"
#include "toolbox/plot.h"
#include "toolbox/types.h"

namespace oscillo {

// The key of the vector display that shows the diagram, and the keys of
// the diagram screen.
constexpr char kKeyDiagram = 'd';
constexpr char kKeySaveTable = 's';
constexpr char kKeyDiagramBack = machine::kKeyEsc;

// The table file, in the working directory.
inline constexpr const char* kDiagramTableFile = "Schwingung.csv";

// Colours besides the pointers' ones.
constexpr int kDiagramAxisColour = machine::kWhite;
constexpr int kZeroLineColour = machine::kDarkGray;
constexpr int kEnvelopeMinimumColour = machine::kLightGray;
constexpr int kSettingsTextColour = machine::kLightGray;

// Where the curves lie: the time axis from step 0 to the span along the
// bottom, the displacement axis on the left, symmetric about 0 and
// reaching at least `largest` (the largest displacement of any curve).
toolbox::PlotFrame diagramFrame(std::int32_t spanSteps, double largest);
// The largest displacement of any of the three curves.
double largestDisplacement(const std::vector<DiagramSample>& samples);

// The texts about the curves, each in the colour of its curve: the period
// of each oscillation from the settings, the sum's largest displacement
// and, where the sum beats, its beat period measured and computed.
struct DiagramText {
  int colour = 0;
  toolbox::ShortString text;
};
std::vector<DiagramText> diagramTexts(const LineDiagram& diagram);

// Draws the whole diagram screen on the page that is not shown and shows
// it.
void showLineDiagram(const LineDiagram& diagram);

// Writes the table to kDiagramTableFile in the working directory and
// returns what the message box says: where it went, or why it could not
// be written (the old file then stays as it was).
toolbox::ShortString saveDiagramTable(const LineDiagram& diagram);

// The key "d" of the vector display: shows the diagram of the settings,
// saves the table on "s" (the message box through text mode and back) and
// returns on Esc, with the diagram still shown.
void runLineDiagram(const OscillationSettings& settings);

}  // namespace oscillo
