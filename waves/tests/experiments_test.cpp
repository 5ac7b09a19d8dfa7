// waves' prepared experiments: each one's Wogen.ini run headless into the
// transversal (F1) or longitudinal (F2) picture, step by step, and what
// its sentence promises read off the pictures: where the particles are,
// where the marked one is, how far apart crests and troughs lie.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "machine/testing/sim_run.h"
#include "waves/longitudinal_wave.h"
#include "waves/marks.h"
#include "waves/transversal_wave.h"

namespace waves {
namespace {

using simtest::Experiment;
using simtest::Snapshot;
using simtest::TempDir;

constexpr int kVisibleTransversal = 31;  // particles wholly on the screen
constexpr int kFirstStep = 40;           // every visible particle moves by then

// A value of the experiment's Wogen.ini, by its key.
int setting(const Experiment& e, const std::string& key) {
  const std::regex line("(^|\n)" + key + "=([0-9]+)\r");
  std::smatch m;
  if (!std::regex_search(e.files.at("Wogen.ini"), m, line)) return 0;
  return std::stoi(m[2]);
}

// Runs the picture of `key` ("F1" or "F2") and snaps the steps
// kFirstStep .. kFirstStep + count - 1.
std::vector<Snapshot> steps(const Experiment& e, const std::string& key, int count) {
  TempDir dir;
  simtest::prepareExperiment(dir, e);
  std::string script = key;
  for (int step = 1; step < kFirstStep; ++step) script += " Space";
  for (int i = 0; i < count; ++i) script += " snap:s" + std::to_string(i) + " Space";
  const simtest::RunResult r = simtest::runProgram(PROGRAM_EXE, dir.path(), script);
  EXPECT_EQ(r.exitCode, 124) << r.stderrText;
  std::vector<Snapshot> shown;
  for (int i = 0; i < count; ++i)
    shown.push_back(simtest::readSnapshot(dir.path(), "s" + std::to_string(i)));
  return shown;
}

bool particleColour(int colour) { return colour == kWhite || colour == kMarkedParticleColour; }

// The height of transversal particle i: the middle of its square's rows in
// a column inside the square, the rest line's row left out.
double transversalY(const Snapshot& s, int i) {
  const int x = kTransversalSpacingPx * i - 2;
  int top = -1, bottom = -1;
  for (int y = kTransversalBandTop; y <= kTransversalBandBottom; ++y) {
    if (y == kTransversalRestY || !particleColour(s.pixel(x, y))) continue;
    if (top < 0) top = y;
    bottom = y;
  }
  return (top + bottom) / 2.0;
}

// The place of longitudinal particle i (the centre of the i-th square on
// its row, from the left).
std::vector<double> longitudinalXs(const Snapshot& s) {
  std::vector<double> centres;
  const int y = kLongitudinalRestY - kLongitudinalHalfSizePx;
  for (int x = 0; x < kScreenWidth; ++x) {
    if (!particleColour(s.pixel(x, y))) continue;
    const int first = x;
    while (x + 1 < kScreenWidth && particleColour(s.pixel(x + 1, y))) ++x;
    centres.push_back((first + x) / 2.0);
  }
  return centres;
}

// The box of the marked particle's colour.
struct Box {
  int left = 10000, top = 10000, right = -1, bottom = -1;
  double x() const { return (left + right) / 2.0; }
  double y() const { return (top + bottom) / 2.0; }
};
Box markedBox(const Snapshot& s) {
  Box box;
  for (int y = 0; y < 350; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      if (s.pixel(x, y) != kMarkedParticleColour) continue;
      box.left = std::min(box.left, x);
      box.right = std::max(box.right, x);
      box.top = std::min(box.top, y);
      box.bottom = std::max(box.bottom, y);
    }
  }
  return box;
}

// The crests (smallest height on the screen) or troughs of a row of
// heights, each at the middle of its run of equal values, in particles;
// the row's ends are left out.
std::vector<double> extremes(const std::vector<double>& heights, bool crests) {
  std::vector<double> found;
  const auto higher = [&](double a, double b) { return crests ? a < b : a > b; };
  for (std::size_t i = 1; i + 1 < heights.size();) {
    std::size_t end = i;
    while (end + 1 < heights.size() && heights[end + 1] == heights[i]) ++end;
    if (end + 1 < heights.size() && higher(heights[i], heights[i - 1]) &&
        higher(heights[i], heights[end + 1])) {
      found.push_back((i + end) / 2.0 + 1);  // particle numbers count from 1
    }
    i = end + 1;
  }
  return found;
}

std::vector<double> transversalHeights(const Snapshot& s) {
  std::vector<double> heights;
  for (int i = 1; i <= kVisibleTransversal; ++i) heights.push_back(transversalY(s, i));
  return heights;
}

TEST(Experiments, EachHasATitleASentenceAndItsSettingsFile) {
  simtest::expectExperimentList("waves", 4, "Wogen.ini");
}

// Transversal: the marked particle stays at its place, swinging up and
// down over its rest mark, while every particle takes the height its left
// neighbour had one step before (the wave runs on to the right).
TEST(Experiments, TheMarkedParticleSwingsUpAndDownInPlaceAsTheWaveRunsOn) {
  const Experiment e = simtest::readExperiment("waves", "teilchen-quer");
  const int marked = setting(e, "Markiertes_Teilchen");
  const int period = setting(e, "Transversal_Periode");
  ASSERT_GT(marked, 0);
  EXPECT_TRUE(e.says("F1") && e.says("auf und ab um seine Ruhelage")) << e.observe;
  const std::vector<Snapshot> shown = steps(e, "F1", period + 1);
  double highest = 1e9, lowest = -1e9;
  for (std::size_t s = 0; s < shown.size(); ++s) {
    SCOPED_TRACE("step " + std::to_string(kFirstStep + s));
    const Box box = markedBox(shown[s]);
    EXPECT_EQ(box.x(), kTransversalSpacingPx * marked);
    EXPECT_EQ(box.right - box.left, 2 * kTransversalHalfSizePx);
    EXPECT_NEAR(box.y(), transversalY(shown[s], marked), 0.5);
    highest = std::min(highest, box.y());
    lowest = std::max(lowest, box.y());
    // The rest mark below it, where the particle leaves it free.
    const int markX = kTransversalSpacingPx * marked;
    for (int y : {kTransversalRestY - kRestMarkHalfPx, kTransversalRestY + kRestMarkHalfPx}) {
      if (std::abs(y - box.y()) > kTransversalHalfSizePx) {
        EXPECT_EQ(shown[s].pixel(markX, y), kMarkColour) << y;
      }
    }
    if (s == 0) continue;
    const std::vector<double> before = transversalHeights(shown[s - 1]);
    const std::vector<double> now = transversalHeights(shown[s]);
    for (int i = 2; i <= kVisibleTransversal; ++i) {
      EXPECT_NEAR(now[i - 1], before[i - 2], 0.5) << "particle " << i;
    }
  }
  // Over one period it reaches both turning points.
  EXPECT_NEAR(highest, kTransversalRestY - kTransversalAmplitude, 1.5);
  EXPECT_NEAR(lowest, kTransversalRestY + kTransversalAmplitude, 1.5);
}

// Longitudinal: the marked particle swings to and fro about its rest mark,
// never further than half a spacing, while the pattern of the row moves one
// particle to the right per step.
TEST(Experiments, TheMarkedParticleSwingsToAndFroInPlaceAsTheCompressionsRunOn) {
  const Experiment e = simtest::readExperiment("waves", "teilchen-laengs");
  const int marked = setting(e, "Markiertes_Teilchen");
  const int period = setting(e, "Longitudinal_Periode");
  const int spacing = setting(e, "Abstand_Longitudinal");
  ASSERT_GT(marked, 0);
  EXPECT_TRUE(e.says("F2") && e.says("hin und her um seine Ruhelage")) << e.observe;
  const std::vector<Snapshot> shown = steps(e, "F2", period + 1);
  const double rest = spacing * marked + kLongitudinalXOffset;
  double leftmost = 1e9, rightmost = -1e9;
  for (std::size_t s = 0; s < shown.size(); ++s) {
    SCOPED_TRACE("step " + std::to_string(kFirstStep + s));
    const Box box = markedBox(shown[s]);
    EXPECT_EQ(box.y(), kLongitudinalRestY);
    EXPECT_LE(std::abs(box.x() - rest), spacing / 2.0 + 0.5);
    leftmost = std::min(leftmost, box.x());
    rightmost = std::max(rightmost, box.x());
    const std::vector<double> xs = longitudinalXs(shown[s]);
    ASSERT_GE(xs.size(), static_cast<std::size_t>(marked));
    EXPECT_EQ(xs[marked - 1], box.x());
    if (std::abs(rest - box.x()) > kLongitudinalHalfSizePx) {
      EXPECT_EQ(shown[s].pixel(static_cast<int>(rest), kLongitudinalRestY - kRestMarkHalfPx),
                kMarkColour);
    }
    if (s == 0) continue;
    // Particles wholly on the screen before and after the step.
    const std::vector<double> before = longitudinalXs(shown[s - 1]);
    const std::size_t whole = (kScreenWidth - spacing) / spacing - 1;
    ASSERT_GE(before.size(), whole);
    ASSERT_GE(xs.size(), whole);
    for (std::size_t i = 1; i < whole; ++i) {
      EXPECT_NEAR(xs[i] - spacing, before[i - 1], 0.5) << "particle " << i + 1;
    }
  }
  EXPECT_LT(leftmost, rest - spacing / 2.0 + 1.5);
  EXPECT_GT(rightmost, rest + spacing / 2.0 - 1.5);
}

// The wavelength is the period in particles: crests one period apart,
// 120 pixels for the period 6, five and a third of them across the screen.
TEST(Experiments, CrestsOfTheShortWaveLieOnePeriodApart) {
  const Experiment e = simtest::readExperiment("waves", "kurze-welle");
  const int period = setting(e, "Transversal_Periode");
  const int wavelengthPx = period * kTransversalSpacingPx;
  EXPECT_TRUE(e.says("Periode " + std::to_string(period) + ":") &&
              e.says("nur " + std::to_string(period) + " Teilchen lang") &&
              e.says("alle " + std::to_string(wavelengthPx) + " Pixel") &&
              e.says("gut fünf Wellenlängen"))
      << e.observe;
  EXPECT_EQ(kScreenWidth / wavelengthPx, 5);
  for (const Snapshot& s : steps(e, "F1", period)) {
    // Four or five crests between the first and the last particle shown.
    const std::vector<double> crests = extremes(transversalHeights(s), true);
    EXPECT_GE(crests.size(), 4u);
    for (std::size_t c = 1; c < crests.size(); ++c) {
      EXPECT_EQ((crests[c] - crests[c - 1]) * kTransversalSpacingPx, wavelengthPx);
    }
  }
}

// Half a wavelength between a crest and the next trough.
TEST(Experiments, CrestAndTroughOfTheLongWaveLieHalfAPeriodApart) {
  const Experiment e = simtest::readExperiment("waves", "lange-welle");
  const int period = setting(e, "Transversal_Periode");
  const int halfPx = period / 2 * kTransversalSpacingPx;
  EXPECT_TRUE(e.says("Periode " + std::to_string(period) + ":") &&
              e.says(std::to_string(period) + " Teilchen lang") &&
              e.says(std::to_string(halfPx) + " Pixel auseinander"))
      << e.observe;
  int pairs = 0;
  for (const Snapshot& s : steps(e, "F1", period)) {
    const std::vector<double> heights = transversalHeights(s);
    for (double crest : extremes(heights, true)) {
      for (double trough : extremes(heights, false)) {
        EXPECT_EQ(std::abs(trough - crest) * kTransversalSpacingPx, halfPx);
        ++pairs;
      }
    }
  }
  EXPECT_GT(pairs, period / 2);
}

}  // namespace
}  // namespace waves
