// oscillo's prepared experiments: each one's Wippo.ini run headless through
// the form into the line diagram, and what its sentence promises checked
// against what the diagram shows and its table, with the numbers of the
// sentence taken from the superposition worked out here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <regex>
#include <string>
#include <vector>

#include "diagram_output.h"
#include "machine/testing/sim_run.h"
#include "oscillo/diagram_screen.h"

namespace {

using namespace oscillo_test;
using simtest::Experiment;
using simtest::TempDir;

const std::string kToDiagram = "Enter Enter Enter Enter Enter Enter \"d\" \"s\" Enter";

// German decimal text with one decimal, without a trailing ",0".
std::string german(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  std::string out = text;
  if (out.size() > 2 && out.compare(out.size() - 2, 2, ".0") == 0) out.resize(out.size() - 2);
  for (char& c : out) {
    if (c == '.') c = ',';
  }
  return out;
}

// What the diagram of an experiment shows: its texts and its table.
struct Diagram {
  std::vector<std::string> texts;
  std::vector<TableRow> rows;
};

Diagram diagramOf(const Experiment& experiment) {
  TempDir dir;
  simtest::prepareExperiment(dir, experiment);
  const simtest::RunResult r =
      simtest::runProgram(PROGRAM_EXE, dir.path(), kToDiagram, {{"PATH", ""}});
  EXPECT_EQ(r.exitCode, 124) << r.stderrText;
  return {loggedTexts(dir.path()), readTable(dir.readFile(oscillo::kDiagramTableFile))};
}

// The period shown for an oscillation: "Schwingung N: Periode X Schritte".
std::optional<double> shownPeriod(const Diagram& d, int oscillation) {
  return numberAfter(d.texts, "Schwingung " + std::to_string(oscillation) + ": Periode ");
}

TEST(Experiments, EachHasATitleASentenceAndItsSettingsFile) {
  simtest::expectExperimentList("oscillo", 4, "Wippo.ini");
}

// Periods 10 and 11 degrees per step: a beat every 360 / |10 - 11| steps,
// measured on the envelope.
TEST(Experiments, BeatsEvery360Steps) {
  const Experiment e = simtest::readExperiment("oscillo", "schwebung");
  const Diagram d = diagramOf(e);
  const double beat = 360.0 / std::abs(10.0 - 11.0);
  const std::regex beatLine("Schwebungsdauer: gemessen ([0-9]+), berechnet ([0-9]+) Schritte");
  std::smatch m;
  bool found = false;
  for (const std::string& text : d.texts) found = found || std::regex_match(text, m, beatLine);
  ASSERT_TRUE(found) << "the diagram measures no beat";
  EXPECT_NEAR(std::stod(m[1]), beat, 4);
  EXPECT_TRUE(e.says("alle " + german(beat) + " Schritte eine Schwebung")) << e.observe;
  ASSERT_TRUE(shownPeriod(d, 1) && shownPeriod(d, 2));
  EXPECT_TRUE(e.says("Perioden " + german(*shownPeriod(d, 1)) + " und " +
                     german(*shownPeriod(d, 2)) + " Schritte"))
      << e.observe;
  // It swells and shrinks: 120 |cos(t / 2)| sin(10.5 t) in degrees, near
  // twice one amplitude about steps 0 and 360, near 0 about step 180.
  auto largestBetween = [&](std::size_t first, std::size_t last) {
    double largest = 0;
    for (std::size_t t = first; t <= last && t < d.rows.size(); ++t) {
      largest = std::max(largest, std::abs(d.rows[t].sum));
    }
    return largest;
  };
  EXPECT_GT(largestBetween(0, 20), 110);
  EXPECT_LT(largestBetween(170, 190), 15);
  EXPECT_GT(largestBetween(340, 380), 110);
}

// Equal periods and amplitudes half a turn apart: the sum stays 0.
TEST(Experiments, CancellationKeepsTheSumAtZero) {
  const Experiment e = simtest::readExperiment("oscillo", "ausloeschung");
  const Diagram d = diagramOf(e);
  EXPECT_TRUE(logged(d.texts, "Summe: bleibt bei 0 - keine Auslenkung zu messen"));
  ASSERT_GE(d.rows.size(), 361u);
  for (const TableRow& row : d.rows) {
    EXPECT_EQ(row.sum, 0.0) << "step " << row.step;
    EXPECT_NEAR(row.d1, -row.d2, 0.1 + 1e-9) << "step " << row.step;
  }
  EXPECT_TRUE(e.says("180 Grad") && e.says("die Summe bleibt 0")) << e.observe;
}

// A quarter turn apart: the same period, sqrt(2) times one amplitude.
TEST(Experiments, QuarterTurnGivesRootTwoTimesTheAmplitude) {
  const Experiment e = simtest::readExperiment("oscillo", "phase90");
  const Diagram d = diagramOf(e);
  const double amplitude = 60 * std::numbers::sqrt2;
  const std::optional<double> largest = numberAfter(d.texts, "Summe: größte Auslenkung ");
  ASSERT_TRUE(largest.has_value());
  EXPECT_NEAR(*largest, amplitude, 0.01 * amplitude);
  EXPECT_TRUE(e.says("etwa " + std::to_string(static_cast<int>(std::lround(*largest)))))
      << e.observe;
  EXPECT_TRUE(e.says("√2-fachen") && e.says("(60)")) << e.observe;
  // The sum repeats with the period of both, 36 steps.
  for (std::size_t t = 0; t + 36 < d.rows.size(); ++t) {
    EXPECT_NEAR(d.rows[t + 36].sum, d.rows[t].sum, 0.1 + 1e-9) << "step " << t;
  }
}

// Periods 72 and 36 steps: the sum repeats every 72 steps with two humps
// of different heights in each, which no sine has.
TEST(Experiments, RatioOneToTwoRepeatsWithTheSlowerPeriod) {
  const Experiment e = simtest::readExperiment("oscillo", "frequenz-1-2");
  const Diagram d = diagramOf(e);
  ASSERT_TRUE(shownPeriod(d, 1) && shownPeriod(d, 2));
  EXPECT_EQ(*shownPeriod(d, 1), 72);
  EXPECT_EQ(*shownPeriod(d, 2), 36);
  EXPECT_TRUE(e.says("36 statt 72 Schritte") && e.says("alle 72 Schritte")) << e.observe;
  ASSERT_GE(d.rows.size(), 2 * 72u + 1);
  for (std::size_t t = 0; t + 72 < d.rows.size(); ++t) {
    EXPECT_NEAR(d.rows[t + 72].sum, d.rows[t].sum, 0.1 + 1e-9) << "step " << t;
  }
  bool repeatsSooner = true;
  for (std::size_t t = 0; t + 36 < d.rows.size(); ++t) {
    repeatsSooner = repeatsSooner && std::abs(d.rows[t + 36].sum - d.rows[t].sum) < 1;
  }
  EXPECT_FALSE(repeatsSooner);
  // The humps (local maxima) of one period, from step 72 on.
  std::vector<double> humps;
  for (std::size_t t = 73; t < 145; ++t) {
    if (d.rows[t].sum > d.rows[t - 1].sum && d.rows[t].sum >= d.rows[t + 1].sum) {
      humps.push_back(d.rows[t].sum);
    }
  }
  ASSERT_EQ(humps.size(), 2u);
  EXPECT_GT(std::max(humps[0], humps[1]), 2 * std::min(humps[0], humps[1]));
}

}  // namespace
