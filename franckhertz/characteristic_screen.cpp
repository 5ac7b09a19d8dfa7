#include "franckhertz/characteristic_screen.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "franckhertz/rounding.h"
#include "machine/crt.h"
#include "machine/dos.h"
#include "machine/graph.h"
#include "toolbox/conversion.h"
#include "toolbox/plot.h"
#include "toolbox/table_file.h"
#include "toolbox/window.h"

namespace franckhertz {

namespace {

using toolbox::cp;
using toolbox::ShortString;

// The plot: voltage axis along the bottom, current axis on the left.
constexpr int kPlotLeft = 80;     // x of the current axis and of 0 V
constexpr int kPlotRight = 600;   // x of the top voltage
constexpr int kPlotTop = 50;      // y of the top current
constexpr int kPlotBottom = 290;  // y of the voltage axis and of no current
constexpr int kMaximumRadius = 3;

// At most this many tick intervals on each axis.
constexpr double kMostVoltageTicks = 10;
constexpr double kMostCurrentTicks = 5;

// Texts: the headings in the stroked font at the size of the tube
// picture's texts, everything else in the small built-in font (the
// stroked font at half that size is hard to read).
constexpr int kHeadingSize = 2;
constexpr int kTitleX = 60;
constexpr int kHeadingY = 5;
constexpr int kHeadingRight = 620;
constexpr int kNoteY = 318;
constexpr int kKeyLineY = 336;
constexpr int kNoCurrentY = 140;
constexpr int kLineSpacing = 25;

// The progress bar while measuring.
constexpr int kProgressLeft = 120;
constexpr int kProgressRight = 520;
constexpr int kProgressTop = 160;
constexpr int kProgressBottom = 180;
constexpr int kProgressTextY = 120;
constexpr int kProgressHintY = 200;

// Keys are looked at every so many hundredths of a second of the clock,
// often enough for Esc to answer at once and for the window to stay
// alive, seldom enough to cost nothing. A headless run has a clock that
// stands while the program computes, so its script is read only when the
// curve waits for a key.
constexpr int kKeyPoll_cs = 5;
constexpr int kCentisecondsPerDay = 24 * 60 * 60 * 100;

const char* const kTitle = "Kennlinie I(Ub)";
const char* const kVoltageName = "Ub in V";
const char* const kCurrentName = "Strom";
const char* const kKeyLine = "s=speichern  ESC=zurück";

ShortString volts(double value_V) { return toolbox::realToText(value_V, 0, 1) + " V"; }

void setFont(int font, int size) {
  graph::settextstyle(font, graph::HorizDir, size);
  if (graph::graphresult() != graph::grOk) {
    // Without the script font file every text comes in the built-in font.
    graph::settextstyle(graph::DefaultFont, graph::HorizDir, 1);
  }
}

void clearPage() {
  graph::setfillstyle(graph::SolidFill, 0);
  graph::bar(0, 0, graph::getmaxx(), graph::getmaxy());
}

void drawTitle() {
  setFont(graph::TriplexScrFont, kHeadingSize);
  graph::setcolor(kAxisColour);
  graph::outtextxy(kTitleX, kHeadingY, kTitle);
}

void drawAxes(const CurveScale& scale) {
  toolbox::drawPlotAxes(scale, kVoltageName, kCurrentName, kAxisColour);
}

void drawPoints(const CurveScale& scale, const std::vector<CharacteristicPoint>& points) {
  graph::setcolor(kCurveColour);
  for (std::size_t i = 0; i < points.size(); ++i) {
    const int x = scale.x(points[i].ub_V);
    const int y = scale.y(points[i].current);
    if (i == 0) {
      graph::putpixel(x, y, kCurveColour);
    } else {
      graph::line(scale.x(points[i - 1].ub_V), scale.y(points[i - 1].current), x, y);
    }
  }
}

// Each maximum: a circle on the curve and a dotted line down to the axis.
void drawMaxima(const CurveScale& scale, const std::vector<CharacteristicPoint>& maxima) {
  graph::setcolor(kMaximumColour);
  for (const CharacteristicPoint& m : maxima) {
    const int x = scale.x(m.ub_V);
    const int y = scale.y(m.current);
    graph::circle(x, y, kMaximumRadius);
    graph::setlinestyle(graph::DottedLn, 0, graph::NormWidth);
    graph::line(x, y + kMaximumRadius + 1, x, kPlotBottom - 1);
    graph::setlinestyle(graph::SolidLn, 0, graph::NormWidth);
  }
}

// Texts about the whole curve: the spacing of the maxima at the top
// right, or in the plot why there is nothing to see.
void drawVerdict(const Characteristic& c, const std::vector<CharacteristicPoint>& maxima) {
  graph::setcolor(kAxisColour);
  setFont(graph::TriplexScrFont, kHeadingSize);
  auto centred = [](int y, const ShortString& text) {
    graph::outtextxy((kPlotLeft + kPlotRight - graph::textwidth(text)) / 2, y, text);
  };
  if (c.points.empty()) {
    centred(kNoCurrentY, "Keine Messpunkte:");
    centred(kNoCurrentY + kLineSpacing, cp("Mit diesen Einstellungen gibt es keinen Durchgang."));
    return;
  }
  if (withoutCurrent(c.points)) {
    centred(kNoCurrentY, "Kein Strom:");
    centred(kNoCurrentY + kLineSpacing, "Bei keiner Spannung erreicht ein Elektron die Anode.");
    return;
  }
  ShortString spacing = "Weniger als zwei Maxima";
  if (const std::optional<double> spacing_V = meanMaximaSpacing_V(maxima)) {
    spacing = spacingText(*spacing_V);
  }
  graph::outtextxy(kHeadingRight - graph::textwidth(spacing), kHeadingY, spacing);
}

void drawNoteAndKeys(const Characteristic& c) {
  setFont(graph::DefaultFont, 1);
  graph::setcolor(kAxisColour);
  if (c.end == MeasurementEnd::Stopped) {
    const double last_V = c.points.empty() ? 0 : c.points.back().ub_V;
    graph::outtextxy(kPlotLeft, kNoteY, "Messung abgebrochen nach " + volts(last_V));
  } else if (c.end == MeasurementEnd::PassEndedEarly && !c.points.empty()) {
    graph::outtextxy(kPlotLeft, kNoteY,
                     cp("Kein Durchgang mehr über ") + volts(c.points.back().ub_V));
  } else if (c.end == MeasurementEnd::TooSlow) {
    const double last_V = c.points.empty() ? 0 : c.points.back().ub_V;
    graph::outtextxy(
        kPlotLeft, kNoteY,
        "Zu langsam, abgebrochen nach " + volts(last_V) + ": die Elektronen kommen kaum voran");
  }
  graph::outtextxy(kPlotLeft, kKeyLineY, cp(kKeyLine));
}

// The progress screen: title, an empty bar and the hint, shown at once.
void showProgressScreen(MeasurementState& state, std::size_t planned, double top_V) {
  graph::setactivepage(state.drawPage);
  clearPage();
  drawTitle();
  setFont(graph::TriplexScrFont, kHeadingSize);
  const ShortString text = "wird gemessen: " + toolbox::intToText(static_cast<int>(planned)) +
                           " Spannungen bis " + volts(top_V);
  graph::outtextxy((graph::kWidth - graph::textwidth(text)) / 2, kProgressTextY, text);
  graph::setcolor(kAxisColour);
  graph::line(kProgressLeft - 1, kProgressTop - 1, kProgressRight + 1, kProgressTop - 1);
  graph::line(kProgressLeft - 1, kProgressBottom + 1, kProgressRight + 1, kProgressBottom + 1);
  graph::line(kProgressLeft - 1, kProgressTop - 1, kProgressLeft - 1, kProgressBottom + 1);
  graph::line(kProgressRight + 1, kProgressTop - 1, kProgressRight + 1, kProgressBottom + 1);
  setFont(graph::DefaultFont, 1);
  const ShortString hint = "ESC=Abbruch";
  graph::outtextxy((graph::kWidth - graph::textwidth(hint)) / 2, kProgressHintY, hint);
  graph::setvisualpage(state.drawPage);
  state.drawPage = 1 - state.drawPage;
}

// Fills the bar on the page shown up to the share done of total.
void showProgress(std::size_t done, std::size_t total) {
  if (done == 0 || total == 0) return;
  const int active = graph::getactivepage();
  graph::setactivepage(graph::getvisualpage());
  const int width = kProgressRight - kProgressLeft + 1;
  const int filled = static_cast<int>(static_cast<double>(width) * done / total);
  graph::setfillstyle(graph::SolidFill, kCurveColour);
  graph::bar(kProgressLeft, kProgressTop, kProgressLeft + filled - 1, kProgressBottom);
  graph::setactivepage(active);
}

int centisecondsOfDay() {
  int hour = 0, minute = 0, second = 0, hundredths = 0;
  dos::gettime(hour, minute, second, hundredths);
  return ((hour * 60 + minute) * 60 + second) * 100 + hundredths;
}

// Reads the keys waiting (every kKeyPoll_cs) and tells whether Esc was
// among them; other keys are dropped.
class EscapeWatch {
 public:
  bool escapePressed() {
    const int now = centisecondsOfDay();
    const int elapsed = (now - lastPoll_ + kCentisecondsPerDay) % kCentisecondsPerDay;
    if (elapsed < kKeyPoll_cs) return false;
    lastPoll_ = now;
    bool escape = false;
    while (crt::keypressed()) {
      const char key = crt::readkey();
      if (key == 0) {
        crt::readkey();  // the scan code of an extended key
      } else if (key == kKeyBack) {
        escape = true;
      }
    }
    return escape;
  }

 private:
  int lastPoll_ = centisecondsOfDay();
};

}  // namespace

CurveScale curveScale(const Characteristic& c) {
  CurveScale scale;
  scale.left = kPlotLeft;
  scale.right = kPlotRight;
  scale.top = kPlotTop;
  scale.bottom = kPlotBottom;
  const double range_V = std::max(c.plannedTop_V, kCharacteristicMinTop_V);
  scale.horizontal = toolbox::plotAxis(0, range_V, kMostVoltageTicks);
  double highest = 0;
  for (const CharacteristicPoint& p : c.points) highest = std::max(highest, p.current);
  // A curve without current still gets an axis of one electron.
  scale.vertical = toolbox::plotAxis(0, std::max(highest, 1.0), kMostCurrentTicks);
  return scale;
}

ShortString spacingText(double spacing_V) { return "Abstand der Maxima: " + volts(spacing_V); }

void showCurve(const Characteristic& c, MeasurementState& state) {
  graph::setactivepage(state.drawPage);
  clearPage();
  const CurveScale scale = curveScale(c);
  const std::vector<CharacteristicPoint> maxima = findMaxima(c.points);
  drawTitle();
  drawAxes(scale);
  drawPoints(scale, c.points);
  drawMaxima(scale, maxima);
  drawVerdict(c, maxima);
  drawNoteAndKeys(c);
  graph::setvisualpage(state.drawPage);
  state.drawPage = 1 - state.drawPage;
}

ShortString saveCharacteristic(const std::vector<CharacteristicPoint>& points) {
  return toolbox::saveTableFile(kCharacteristicFile, characteristicTable(points),
                                "Die Kennlinie steht in");
}

void runCharacteristic(const FranckHertzSettings& settings, MeasurementState& state,
                       const MessageInTextMode& showMessageInTextMode) {
  const std::vector<double> voltages = characteristicVoltages(settings);
  showProgressScreen(state, voltages.size(), voltages.empty() ? 0 : voltages.back());
  EscapeWatch watch;
  const Characteristic c =
      measureCharacteristic(settings, [&](std::size_t done, std::size_t total) {
        showProgress(done, total);
        return !watch.escapePressed();
      });
  showCurve(c, state);
  while (true) {
    const char key = toolbox::readLastKey();
    if (key == kKeyBack) return;
    if (key == kKeySaveTable) {
      showMessageInTextMode(saveCharacteristic(c.points));
      showCurve(c, state);
    }
  }
}

}  // namespace franckhertz
