#include "oscillo/diagram_screen.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "machine/crt.h"
#include "machine/graph.h"
#include "toolbox/conversion.h"
#include "toolbox/screen.h"
#include "toolbox/table_file.h"

namespace oscillo {

namespace {

using toolbox::cp;
using toolbox::ShortString;

// The plot: time axis along the bottom, displacement axis on the left.
constexpr int kPlotLeft = 64;
constexpr int kPlotRight = 600;
constexpr int kPlotTop = 92;
constexpr int kPlotBottom = 296;
// At most this many intervals between the displacement ticks.
constexpr double kMostDisplacementTicks = 12;
// The displacement axis reaches at least this far (a curve that stays at
// 0 still gets an axis).
constexpr double kSmallestAxisReach = 1.0;

// Texts in the built-in 8 × 8 font, as the vector display writes them.
constexpr int kTextLeft = 20;
constexpr int kTextRight = 620;
constexpr int kTitleY = 8;
constexpr int kFirstLineY = 24;
constexpr int kLineSpacing = 12;
constexpr int kKeyLineY = 338;

// A value that lies this close to a whole number is written as one.
constexpr double kWholeSlack = 0.05;

const char* const kTitle = "Wippwerk - Liniendiagramm y(t)";
const char* const kTimeName = "t in Schritten";
const char* const kDisplacementName = "Auslenkung";
const char* const kKeyLine = "s=speichern  ESC=zurück";

// Steps as a whole number, or with one decimal where that says more.
ShortString stepsText(double steps) {
  const bool whole = std::abs(steps - std::round(steps)) < kWholeSlack;
  return toolbox::realToText(steps, 0, whole ? 0 : 1);
}

ShortString periodLine(int which, double periode) {
  const ShortString name = "Schwingung " + toolbox::intToText(which);
  const ShortString setting = "Periode" + toolbox::intToText(which);
  if (const std::optional<double> steps = turnSteps(periode)) {
    return name + ": Periode " + stepsText(*steps) + " Schritte (aus " + setting + " = " +
           toolbox::realToText(periode, 0, 2) + ")";
  }
  return name + ": " + setting + " = 0, der Zeiger steht still - keine Periode";
}

ShortString sumLine(const SumMeasures& sum) {
  if (sum.staysZero) return cp("Summe: bleibt bei 0 - keine Auslenkung zu messen");
  return cp("Summe: größte Auslenkung ") + toolbox::realToText(sum.largest, 0, 1);
}

ShortString beatLine(const SumMeasures& sum, const std::optional<double>& computed) {
  const ShortString computedText =
      computed ? "berechnet " + stepsText(*computed) + " Schritte" : "berechnet: keine";
  if (!sum.beatPeriod) {
    return "Schwebungsdauer: keine zwei Minima im Bild, " + computedText;
  }
  return "Schwebungsdauer: gemessen " + toolbox::realToText(*sum.beatPeriod, 0, 0) + ", " +
         computedText;
}

ShortString settingsLine(const OscillationSettings& s) {
  return "Amplituden " + toolbox::intToText(s.Amplitude1) + " und " +
         toolbox::intToText(s.Amplitude2) + ", Phasendifferenz " +
         toolbox::intToText(s.Differenz_zw_den_Pendeln) + " Grad";
}

// One curve: its samples joined by lines, step by step.
template <typename Member>
void drawCurve(const toolbox::PlotFrame& frame, const std::vector<DiagramSample>& samples,
               Member member, int colour) {
  graph::setcolor(colour);
  int lastX = 0;
  int lastY = 0;
  for (std::size_t t = 0; t < samples.size(); ++t) {
    const int x = frame.x(static_cast<double>(t));
    const int y = frame.y(samples[t].*member);
    if (t == 0) {
      graph::putpixel(x, y, colour);
    } else {
      graph::line(lastX, lastY, x, y);
    }
    lastX = x;
    lastY = y;
  }
}

void drawTexts(const LineDiagram& d) {
  graph::settextstyle(graph::DefaultFont, graph::HorizDir, 1);
  graph::setcolor(kDiagramAxisColour);
  graph::outtextxy(kTextLeft, kTitleY, kTitle);
  int y = kFirstLineY;
  for (const DiagramText& line : diagramTexts(d)) {
    graph::setcolor(line.colour);
    graph::outtextxy(kTextLeft, y, line.text);
    y += kLineSpacing;
  }
  graph::setcolor(kDiagramAxisColour);
  graph::outtextxy(kTextLeft, kKeyLineY, cp(kKeyLine));
  // The rest of the settings, so that a printed picture tells them all.
  const ShortString settings = settingsLine(d.settings);
  graph::setcolor(kSettingsTextColour);
  graph::outtextxy(kTextRight - graph::textwidth(settings), kKeyLineY, settings);
}

// The zero line across the plot and a dotted line through each minimum
// of the envelope that the beat period was measured from.
void drawGuides(const toolbox::PlotFrame& frame, const LineDiagram& d) {
  graph::setcolor(kZeroLineColour);
  graph::line(frame.left + 1, frame.y(0), frame.right, frame.y(0));
  if (!d.sum.beatPeriod) return;
  graph::setcolor(kEnvelopeMinimumColour);
  graph::setlinestyle(graph::DottedLn, 0, graph::NormWidth);
  for (const double step : d.sum.envelopeMinima) {
    const int x = frame.x(step);
    graph::line(x, frame.top, x, frame.bottom - 1);
  }
  graph::setlinestyle(graph::SolidLn, 0, graph::NormWidth);
}

// A message box on the text screen, then graphics again.
void showMessageInTextMode(const ShortString& text) {
  crt::textmode(crt::kTextModeColour80);
  toolbox::showMessage(text);
  openDisplayGraphics();
}

}  // namespace

toolbox::PlotFrame diagramFrame(std::int32_t spanSteps, double largest) {
  toolbox::PlotFrame frame;
  frame.left = kPlotLeft;
  frame.right = kPlotRight;
  frame.top = kPlotTop;
  frame.bottom = kPlotBottom;
  frame.horizontal = toolbox::plotAxis(0, std::max(spanSteps, 1), kDiagramMostTimeTicks);
  const double reach = std::max(largest, kSmallestAxisReach);
  frame.vertical = toolbox::plotAxis(-reach, reach, kMostDisplacementTicks);
  return frame;
}

double largestDisplacement(const std::vector<DiagramSample>& samples) {
  double largest = 0;
  for (const DiagramSample& s : samples) {
    largest =
        std::max({largest, std::abs(s.oscillation1), std::abs(s.oscillation2), std::abs(s.sum)});
  }
  return largest;
}

std::vector<DiagramText> diagramTexts(const LineDiagram& d) {
  std::vector<DiagramText> texts = {
      {kPointer1Colour, periodLine(1, d.settings.Periode1)},
      {kPointer2Colour, periodLine(2, d.settings.Periode2)},
      {kSumColour, sumLine(d.sum)},
  };
  if (d.sum.beats) texts.push_back({kSumColour, beatLine(d.sum, computedBeatPeriod(d.settings))});
  return texts;
}

void showLineDiagram(const LineDiagram& d) {
  const int page = 1 - graph::getvisualpage();
  graph::setactivepage(page);
  graph::cleardevice();
  const toolbox::PlotFrame frame = diagramFrame(d.spanSteps, largestDisplacement(d.samples));
  drawTexts(d);
  drawGuides(frame, d);
  toolbox::drawPlotAxes(frame, kTimeName, kDisplacementName, kDiagramAxisColour);
  // The sum last: it matters most where the curves cross.
  drawCurve(frame, d.samples, &DiagramSample::oscillation1, kPointer1Colour);
  drawCurve(frame, d.samples, &DiagramSample::oscillation2, kPointer2Colour);
  drawCurve(frame, d.samples, &DiagramSample::sum, kSumColour);
  graph::setvisualpage(page);
}

toolbox::ShortString saveDiagramTable(const LineDiagram& d) {
  return toolbox::saveTableFile(kDiagramTableFile, diagramTable(d.samples), "Die Tabelle steht in");
}

void runLineDiagram(const OscillationSettings& settings) {
  const LineDiagram diagram = makeLineDiagram(settings);
  showLineDiagram(diagram);
  for (;;) {
    const toolbox::KeyPress key = toolbox::readKeyExt();
    if (key.extended) continue;
    if (key == kKeyDiagramBack) return;
    if (key == kKeySaveTable) {
      showMessageInTextMode(saveDiagramTable(diagram));
      showLineDiagram(diagram);
    }
  }
}

}  // namespace oscillo
