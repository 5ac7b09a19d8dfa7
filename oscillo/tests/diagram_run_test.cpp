// The line diagram end to end on the headless machine: "d" in the vector
// display, the texts and curves of the diagram screen, the table
// "Schwingung.csv", and the way back to the pointers. The numbers are
// compared with the superposition of the two oscillations worked out here.
//
// In the display every frame takes one key token of the script; a snap
// token just before the k-th key token shows time step k + 1 (the first
// frame takes no key).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "diagram_output.h"
#include "machine/testing/sim_run.h"
#include "oscillo/diagram_screen.h"

namespace {

namespace fs = std::filesystem;
using simtest::readSnapshot;
using simtest::Snapshot;
using simtest::TempDir;
using namespace oscillo_test;

const std::string kFormKeys = "Enter Enter Enter Enter Enter Enter ";
constexpr int kCyan = 3, kGreen = 2, kYellow = 14, kLightMagenta = 13;

struct Oscillations {
  double p1, p2;
  int a1, a2, phase;
};

std::string settingsFile(const Oscillations& o) {
  std::ostringstream file;
  file << "Periode1=" << o.p1 << "\r\nPeriode2=" << o.p2 << "\r\nAmplitude1=" << o.a1
       << "\r\nAmplitude2=" << o.a2 << "\r\nDifferenz_zw_den_Pendeln=" << o.phase
       << "\r\nEditor=\r\n";
  return file.str();
}

// The displacements at step t, upward positive: a pointer of length a at
// angle t*p - phase degrees has its bar at 175 + a*sin(angle) on the
// screen, whose y grows downward.
double displacement(int a, double p, int phase, double t) {
  return -a * std::sin((t * p - phase) * std::numbers::pi / 180.0);
}
double displacement1(const Oscillations& o, double t) { return displacement(o.a1, o.p1, 0, t); }
double displacement2(const Oscillations& o, double t) {
  return displacement(o.a2, o.p2, o.phase, t);
}

// Nearest integer, halves away from zero, as the pointer display rounds.
int nearest(double v) {
  return static_cast<int>(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5));
}

std::string screenText(const Snapshot& s) {
  std::string text;
  for (const std::string& row : s.text) text += row + "\n";
  return text;
}

// The rows of column x around y (±1) hold one of the colours.
bool colourNear(const Snapshot& s, int x, int y, std::initializer_list<int> colours) {
  for (int row = y - 1; row <= y + 1; ++row) {
    if (row < 0 || row >= 350) continue;
    if (std::find(colours.begin(), colours.end(), s.pixel(x, row)) != colours.end()) return true;
  }
  return false;
}

// The centre of the 11 rows of a bar of this colour in the bar strip.
std::optional<int> barCentre(const Snapshot& s, int colour) {
  std::vector<int> rows;
  for (int y = 0; y < 350; ++y) {
    if (s.pixel(150, y) == colour) rows.push_back(y);
  }
  if (rows.size() != 11 || rows.back() - rows.front() != 10) return std::nullopt;
  return rows.front() + 5;
}

double largestInTable(const std::vector<TableRow>& rows) {
  double largest = 0;
  for (const TableRow& r : rows) {
    largest = std::max({largest, std::abs(r.d1), std::abs(r.d2), std::abs(r.sum)});
  }
  return largest;
}

class DiagramRun : public ::testing::Test {
 protected:
  simtest::RunResult run(const Oscillations& o, const std::string& script) {
    dir_.writeFile("Wippo.ini", settingsFile(o));
    return simtest::runProgram(PROGRAM_EXE, dir_.path(), script, {{"PATH", ""}});
  }
  TempDir dir_;
};

TEST_F(DiagramRun, TenAndElevenDegreesPerStepBeatEvery360Steps) {
  const Oscillations o{10, 11, 60, 60, 0};
  const auto r =
      run(o, kFormKeys + "\"d\" snap:diagram \"s\" snap:saved Enter snap:again Esc Esc Esc");
  EXPECT_EQ(r.exitCode, 1) << r.stderrText;

  const std::vector<std::string> texts = loggedTexts(dir_.path());
  EXPECT_TRUE(logged(texts, "p=Pause s=Reset d=Diagramm"));
  EXPECT_TRUE(logged(texts, "Wippwerk - Liniendiagramm y(t)"));
  EXPECT_TRUE(logged(texts, "s=speichern  ESC=zurück"));
  EXPECT_TRUE(logged(texts, "t in Schritten"));
  EXPECT_TRUE(logged(texts, "Auslenkung"));
  // The periods from the settings: 360 / 10 and 360 / 11 steps.
  EXPECT_TRUE(logged(texts, "Schwingung 1: Periode 36 Schritte (aus Periode1 = 10.00)"));
  EXPECT_TRUE(logged(texts, "Schwingung 2: Periode 32.7 Schritte (aus Periode2 = 11.00)"));
  // 60 sin(10t) + 60 sin(11t) = 120 sin(10.5t) cos(0.5t).
  const std::optional<double> largest = numberAfter(texts, "Summe: größte Auslenkung ");
  ASSERT_TRUE(largest.has_value());
  EXPECT_NEAR(*largest, 120, 1);
  const double beat = 360.0 / std::abs(o.p1 - o.p2);
  const std::regex beatLine("Schwebungsdauer: gemessen ([0-9]+), berechnet ([0-9]+) Schritte");
  std::smatch m;
  const auto found = std::find_if(texts.begin(), texts.end(), [&](const std::string& text) {
    return std::regex_match(text, m, beatLine);
  });
  ASSERT_NE(found, texts.end()) << "no beat line";
  EXPECT_NEAR(std::stod(m[1]), beat, 4);
  EXPECT_EQ(std::stod(m[2]), beat);

  // The table: every step from 0, at least two beats long.
  const std::vector<TableRow> rows = readTable(dir_.readFile(oscillo::kDiagramTableFile));
  ASSERT_GE(rows.size(), static_cast<std::size_t>(2 * beat) + 1);
  for (std::size_t t = 0; t < rows.size(); ++t) {
    SCOPED_TRACE(t);
    ASSERT_EQ(rows[t].step, static_cast<int>(t));
    EXPECT_NEAR(rows[t].d1, displacement1(o, t), 0.05);
    EXPECT_NEAR(rows[t].d2, displacement2(o, t), 0.05);
    EXPECT_NEAR(rows[t].sum, rows[t].d1 + rows[t].d2, 0.1 + 1e-9);
  }
  // Step 9: pointer 1 at 90 degrees, its bar 60 pixels below the axis.
  EXPECT_NEAR(rows[9].d1, -60, 1);

  // The box says where the table went, without the alarm; the same
  // diagram comes back after it.
  const std::string box = screenText(readSnapshot(dir_.path(), "saved"));
  EXPECT_NE(box.find("Die Tabelle steht in"), std::string::npos) << box;
  EXPECT_NE(box.find((dir_.path() / "Schwingung.csv").string()), std::string::npos) << box;
  EXPECT_TRUE(simtest::readLogLines(dir_.path() / "tones.log").empty());
  EXPECT_EQ(readSnapshot(dir_.path(), "again").idx, readSnapshot(dir_.path(), "diagram").idx);
}

TEST_F(DiagramRun, EqualPeriodsShowNoBeatAndASumThatStaysZeroIsNamed) {
  struct Case {
    int phase;
    std::optional<double> largest;  // none: the sum stays at 0
  };
  const Case cases[] = {{90, 60 * std::numbers::sqrt2}, {180, std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phase);
    const Oscillations o{5, 5, 60, 60, c.phase};
    const auto r = run(o, kFormKeys + "\"d\" \"s\" Enter Esc Esc Esc");
    EXPECT_EQ(r.exitCode, 1) << r.stderrText;
    const std::vector<std::string> texts = loggedTexts(dir_.path());
    for (const std::string& text : texts) {
      EXPECT_EQ(text.find("Schwebung"), std::string::npos) << text;
    }
    const std::optional<double> largest = numberAfter(texts, "Summe: größte Auslenkung ");
    EXPECT_EQ(logged(texts, "Summe: bleibt bei 0 - keine Auslenkung zu messen"),
              !c.largest.has_value());
    const std::vector<TableRow> rows = readTable(dir_.readFile(oscillo::kDiagramTableFile));
    ASSERT_GE(rows.size(), 361u);
    if (c.largest) {
      ASSERT_TRUE(largest.has_value());
      EXPECT_NEAR(*largest, *c.largest, 1);
    } else {
      EXPECT_FALSE(largest.has_value());
      for (const TableRow& row : rows) EXPECT_NEAR(row.sum, 0, 1) << row.step;
    }
  }
}

TEST_F(DiagramRun, CurvePointsAreTheBarsOfThePointerDisplayAndTheTable) {
  const Oscillations o{12, -5, 50, 80, 30};
  // F3: both pointers and their sum (F3 clears the page shown in the next
  // frame); pictures of time steps 4, 7 and 12.
  const auto r =
      run(o, kFormKeys +
                 "F3 \"x\" snap:step4 \"x\" \"x\" \"x\" snap:step7 \"x\" \"x\" \"x\" "
                 "\"x\" \"x\" snap:step12 \"x\" \"d\" snap:diagram \"s\" Enter Esc Esc Esc");
  EXPECT_EQ(r.exitCode, 1) << r.stderrText;
  const std::vector<TableRow> rows = readTable(dir_.readFile(oscillo::kDiagramTableFile));
  ASSERT_GE(rows.size(), 361u);
  const Snapshot diagram = readSnapshot(dir_.path(), "diagram");
  ASSERT_EQ(diagram.mode, "graphics");
  const toolbox::PlotFrame frame =
      oscillo::diagramFrame(static_cast<std::int32_t>(rows.size() - 1), largestInTable(rows));

  // The bars at three steps, where none of them hides another.
  for (const int step : {4, 7, 12}) {
    SCOPED_TRACE(step);
    const int y1 = nearest(-displacement1(o, step));
    const int y2 = nearest(-displacement2(o, step));
    const int ySum = nearest(-(displacement1(o, step) + displacement2(o, step)));
    ASSERT_GT(std::min({std::abs(y1 - y2), std::abs(y1 - ySum), std::abs(y2 - ySum)}), 11);
    const Snapshot pointers = readSnapshot(dir_.path(), "step" + std::to_string(step));
    const int x = frame.x(step);
    struct Curve {
      int colour;
      double table;
    };
    for (const Curve& c : {Curve{kCyan, rows[step].d1}, Curve{kYellow, rows[step].d2},
                           Curve{kLightMagenta, rows[step].sum}}) {
      SCOPED_TRACE(c.colour);
      const std::optional<int> bar = barCentre(pointers, c.colour);
      ASSERT_TRUE(bar.has_value());
      // Upward positive: the bar's height above the axis.
      const int height = 175 - *bar;
      EXPECT_NEAR(c.table, height, 0.55);
      EXPECT_TRUE(colourNear(diagram, x, frame.y(height), {c.colour}));
    }
  }

  // Every step of the table on the screen; where the curves cross, the
  // later drawn one (oscillation 2 over 1, the sum over both) shows.
  for (const TableRow& row : rows) {
    SCOPED_TRACE(row.step);
    const int x = frame.x(row.step);
    EXPECT_TRUE(colourNear(diagram, x, frame.y(row.d1), {kCyan, kYellow, kLightMagenta}));
    EXPECT_TRUE(colourNear(diagram, x, frame.y(row.d2), {kYellow, kLightMagenta}));
    EXPECT_TRUE(colourNear(diagram, x, frame.y(row.sum), {kLightMagenta}));
  }
}

int countColour(const Snapshot& s, int colour) {
  int n = 0;
  for (int y = 0; y < 320; ++y) {
    for (int x = 0; x < 640; ++x) n += s.pixel(x, y) == colour;
  }
  return n;
}

TEST_F(DiagramRun, EscReturnsToThePointersFromStepOneWithModeAndSpeedKept) {
  const Oscillations o{10, 11, 60, 60, 90};
  // F4: trace on; F9: speed 99; F7: Periode2 12 from the next frame on.
  // As after the form, the first frame after the diagram takes no key.
  const auto r = run(o, kFormKeys +
                            "F4 F9 F7 \"x\" \"d\" snap:diagram Esc snap:back2 \"x\" \"x\" \"x\" "
                            "snap:back5 Esc Esc");
  EXPECT_EQ(r.exitCode, 1) << r.stderrText;
  const std::vector<std::string> texts = loggedTexts(dir_.path());
  // The diagram took the period changed in the display.
  EXPECT_TRUE(logged(texts, "Schwingung 2: Periode 30 Schritte (aus Periode2 = 12.00)"));
  // The speed stays 99 after the diagram.
  const auto diagramAt = std::find(texts.begin(), texts.end(), "Wippwerk - Liniendiagramm y(t)");
  ASSERT_NE(diagramAt, texts.end());
  EXPECT_NE(std::find(diagramAt, texts.end(), "F9/F10= +/- : 99"), texts.end());

  // Back from time step 1 on: both pointers, the sum and the three bars
  // of step 2.
  const Oscillations changed{10, 12, 60, 60, 90};
  auto tip = [&](int step) {
    const double r = std::numbers::pi / 180;
    const double x1 = 60 * std::cos(10 * step * r), y1 = 60 * std::sin(10 * step * r);
    const double x2 = 60 * std::cos((12 * step - 90) * r);
    const double y2 = 60 * std::sin((12 * step - 90) * r);
    struct {
      int x1, y1, x2, y2, xSum, ySum;
    } t{360 + nearest(x1), 175 + nearest(y1),      360 + nearest(x2),
        175 + nearest(y2), 360 + nearest(x1 + x2), 175 + nearest(y1 + y2)};
    return t;
  };
  const Snapshot back2 = readSnapshot(dir_.path(), "back2");
  ASSERT_EQ(back2.mode, "graphics");
  const auto t2 = tip(2);
  EXPECT_EQ(back2.pixel(t2.x1, t2.y1), kCyan);
  EXPECT_EQ(back2.pixel(t2.x2, t2.y2), kYellow);
  EXPECT_EQ(back2.pixel(t2.xSum, t2.ySum), kLightMagenta);
  EXPECT_EQ(back2.pixel(150, t2.y1), kCyan);
  EXPECT_EQ(back2.pixel(150, t2.y2), kYellow);
  EXPECT_EQ(back2.pixel(150, t2.ySum), kLightMagenta);
  EXPECT_NEAR(-displacement2(changed, 2), t2.y2 - 175, 0.5);

  // The trace is still on: dots at the tips of the sum of steps 1 to 4
  // (a dot may be cut where a pointer was erased over it).
  const Snapshot back5 = readSnapshot(dir_.path(), "back5");
  // Nothing of the diagram is left on either page: a pointer and a bar of
  // each colour, no guides.
  for (const Snapshot* page : {&back2, &back5}) {
    EXPECT_LT(countColour(*page, kCyan), 250);
    EXPECT_LT(countColour(*page, kYellow), 250);
    EXPECT_LT(countColour(*page, kLightMagenta), 250);
    EXPECT_EQ(countColour(*page, oscillo::kEnvelopeMinimumColour), 0);
  }
  int dots = 0;
  for (const int step : {1, 2, 3, 4}) dots += back5.pixel(tip(step).xSum, tip(step).ySum) == kGreen;
  EXPECT_GE(dots, 3);
}

TEST(DiagramRunReadOnly, AReadOnlyDirectoryGivesTheMessageAndLosesNothing) {
  TempDir dir;
  dir.writeFile("Wippo.ini", settingsFile({10, 11, 60, 60, 0}));
  dir.writeFile("Schwingung.csv", "die Tabelle von gestern\r\n");
  const std::vector<std::string> before = simtest::entryNames(dir.path());
  TempDir snaps;
  simtest::giveToOrdinaryUser(snaps.path());
  // Nobody may create anything in the directory; as root the run takes an
  // ordinary user, whom file modes stop. The first Enter closes the box
  // that says the settings cannot be saved.
  fs::permissions(dir.path(), fs::perms(0555));
  const auto r = simtest::runProgram(PROGRAM_EXE, dir.path(),
                                     kFormKeys +
                                         "Enter \"d\" snap:diagram \"s\" snap:refused Enter "
                                         "snap:again Esc Esc Esc",
                                     {{"PATH", ""}, {"SIM_SNAP_DIR", snaps.path().string()}},
                                     simtest::ProcessLimits{.asOrdinaryUser = true});
  fs::permissions(dir.path(), fs::perms(0755));
  EXPECT_EQ(r.exitCode, 1) << r.stderrText;

  const std::string box = screenText(readSnapshot(snaps.path(), "refused"));
  EXPECT_NE(box.find("Schwingung.csv konnte nicht geschrieben werden:"), std::string::npos) << box;
  EXPECT_NE(box.find("Zugriff verweigert (Fehler 5)"), std::string::npos) << box;
  EXPECT_NE(box.find("Die Datei bleibt, wie sie war."), std::string::npos) << box;
  EXPECT_NE(box.find(dir.path().string()), std::string::npos) << box;
  EXPECT_FALSE(simtest::readLogLines(snaps.path() / "tones.log").empty());  // the alarm
  EXPECT_EQ(readSnapshot(snaps.path(), "again").idx, readSnapshot(snaps.path(), "diagram").idx);
  EXPECT_EQ(simtest::entryNames(dir.path()), before);
  EXPECT_EQ(dir.readFile("Schwingung.csv"), "die Tabelle von gestern\r\n");
}

}  // namespace
