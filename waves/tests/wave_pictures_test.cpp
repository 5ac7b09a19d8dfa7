// The three pictures step by step on the headless machine: every shown
// page is compared with the particle positions worked out here from the
// wave formulas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "machine/graph.h"
#include "machine/machine.h"
#include "machine/testing/sim_run.h"
#include "waves/longitudinal_wave.h"
#include "waves/transversal_wave.h"
#include "waves/wave_menu.h"

namespace waves {
namespace {

constexpr int kW = 640, kH = 350;
using Page = std::vector<std::uint8_t>;

// Rounding as the pictures need it (no exact halves occur in these cases).
int roundHalfUp(double x) { return static_cast<int>(std::lround(x)); }

// Runs `steps` steps of a picture on a fresh headless machine and returns
// the visible page after each, checking on the way that the other page was
// erased where it should be.
struct StepRecorder {
  std::function<void()> start;
  std::function<void(const PagePair&)> step;  // advance and draw on these pages
  int eraseTop = 0, eraseBottom = 0;
};

std::vector<Page> recordSteps(WaveSettings settings, int steps, const StepRecorder& recorder) {
  std::vector<Page> shown;
  const simtest::TempDir snapDir;  // for the snapshot the machine takes at the end
  machine::HeadlessOptions options;
  options.snapDir = snapDir.path().string();
  options.writeLogs = false;
  machine::startHeadless(options);
  const int code = machine::runHeadless([&] {
    settings.BGI_Pfad = std::string(SIM_DRIVER_DIR) + "/";
    ASSERT_EQ(startWaveGraphics(settings), graph::grOk);
    PagePair pages;
    recorder.start();
    for (int s = 1; s <= steps; ++s) {
      recorder.step(pages);
      ASSERT_EQ(graph::getvisualpage(), pages.drawPage) << "step " << s;
      const std::uint8_t* erased = graph::pagePixels(pages.erasePage);
      for (int y = recorder.eraseTop; y <= recorder.eraseBottom; ++y) {
        for (int x = 0; x < kW; ++x) {
          ASSERT_EQ(erased[y * kW + x], 0)
              << "erased page at (" << x << "," << y << "), step " << s;
        }
      }
      const std::uint8_t* p = graph::pagePixels(pages.drawPage);
      shown.emplace_back(p, p + kW * kH);
      pages.swap();
    }
  });
  EXPECT_EQ(code, -1);
  return shown;
}

void fillSquare(Page& page, int cx, int cy, int half, std::uint8_t colour) {
  for (int y = cy - half; y <= cy + half; ++y) {
    for (int x = cx - half; x <= cx + half; ++x) {
      if (x >= 0 && x < kW && y >= 0 && y < kH) page[y * kW + x] = colour;
    }
  }
}

// Compares rows top..bottom and names the first differing pixel.
void expectRowsEqual(const Page& expected, const Page& actual, int top, int bottom,
                     const std::string& what) {
  for (int y = top; y <= bottom; ++y) {
    for (int x = 0; x < kW; ++x) {
      if (expected[y * kW + x] != actual[y * kW + x]) {
        ADD_FAILURE() << what << ": pixel (" << x << "," << y << ") is " << int(actual[y * kW + x])
                      << ", expected " << int(expected[y * kW + x]);
        return;
      }
    }
  }
}

bool anyLit(const Page& page, int x1, int y1, int x2, int y2) {
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x)
      if (page[y * kW + x] != 0) return true;
  return false;
}

// Displacement of particle i in step s (1-based) of a wave whose first
// particle is driven by f(n) in the step with counter n and whose
// reflection enters at particle k with g(n - k).
struct WaveFormula {
  std::function<int(int)> f;  // excitation of particle 1 at counter n
  std::function<int(int)> g;  // value fed in at particle k at counter n - k
  int k;
  int incident(int i, int s) const { return s - i >= 0 ? f(s - i) : 0; }
  int reflected(int i, int s) const {
    const int m = s - 1 - 2 * k + i;  // the reflection moves left one particle a step
    return (i <= k && m >= 0) ? g(m) : 0;
  }
  int shown(int i, int s, bool standing) const {
    return incident(i, s) + (standing ? reflected(i, s) : 0);
  }
};

WaveFormula transversalFormula(int period) {
  auto v = [period](int n) {
    return roundHalfUp(35.0 * std::sin(2.0 * std::numbers::pi * n / period));
  };
  return {[v](int n) { return -v(n); }, v, 32};
}

WaveFormula longitudinalFormula(int period, int d, int k) {
  auto v = [period, d](int n) {
    return roundHalfUp(d * std::sin(2.0 * n * std::numbers::pi / period) * 0.5);
  };
  return {[v](int n) { return -v(n); }, v, k};
}

std::vector<Page> recordTransversal(const WaveSettings& settings, int steps) {
  TransversalWave wave;
  return recordSteps(settings, steps,
                     {[] { writeTransversalTexts(); },
                      [&](const PagePair& pages) {
                        advanceTransversalWave(wave, settings.Transversal_Periode);
                        drawTransversalStep(wave, settings, pages);
                      },
                      75, 250});
}

std::vector<Page> recordTransversal(bool standing, int steps, int period) {
  WaveSettings settings;
  settings.Transversal_Periode = static_cast<std::uint16_t>(period);
  settings.standingWave = standing;
  return recordTransversal(settings, steps);
}

TEST(TransversalWave, StepsFollowTheFormulaAndTheStandingWaveSplitsOffAfterStep33) {
  constexpr int kSteps = 40, kPeriod = 10;
  const WaveFormula wave = transversalFormula(kPeriod);
  std::vector<Page> running, standing;
  for (bool isStanding : {false, true}) {
    std::vector<Page> shown = recordTransversal(isStanding, kSteps, kPeriod);
    ASSERT_EQ(shown.size(), std::size_t{kSteps});
    for (int s = 1; s <= kSteps; ++s) {
      Page expected(kW * kH, 0);
      for (int i = 1; i <= kParticleCount; ++i) {
        fillSquare(expected, 20 * i, 175 + wave.shown(i, s, isStanding), 3, 15);
      }
      for (int x = 0; x < kW; ++x) expected[175 * kW + x] = 15;
      expectRowsEqual(
          expected, shown[s - 1], 75, 250,
          std::string(isStanding ? "standing" : "running") + " step " + std::to_string(s));
      // The texts above and below the band stay on both pages.
      EXPECT_TRUE(anyLit(shown[s - 1], 70, 40, 639, 74)) << "step " << s;
      EXPECT_TRUE(anyLit(shown[s - 1], 270, 290, 639, 349)) << "step " << s;
    }
    (isStanding ? standing : running) = std::move(shown);
  }
  // Step 1: everything at rest; step 2: particle 1 lifted by 21 pixels
  // (35 sin 36 deg = 20.57), its square spanning rows 151..157.
  EXPECT_EQ(running[0][172 * kW + 20], 15);
  EXPECT_EQ(running[1][151 * kW + 20], 15);
  EXPECT_EQ(running[1][157 * kW + 20], 15);
  EXPECT_EQ(running[1][150 * kW + 20], 0);
  EXPECT_EQ(running[1][158 * kW + 20], 0);
  for (int s = 1; s <= 33; ++s) EXPECT_EQ(standing[s - 1], running[s - 1]) << "step " << s;
  EXPECT_NE(standing[33], running[33]) << "step 34";
}

std::vector<Page> recordLongitudinal(WaveSettings settings, int steps) {
  LongitudinalWave wave;
  const bool spherical = settings.sphericalWave;
  return recordSteps(settings, steps,
                     {[&] {
                        wave = startLongitudinalWave(settings);
                        if (!spherical) writeLongitudinalTexts();
                      },
                      [&](const PagePair& pages) {
                        advanceLongitudinalWave(wave, settings.Longitudinal_Periode,
                                                settings.Abstand_Longitudinal);
                        drawLongitudinalStep(wave, settings, pages);
                      },
                      spherical ? 0 : 150, spherical ? kH - 1 : 250});
}

TEST(LongitudinalWave, RowsFollowTheFormulaAloneAndStanding) {
  constexpr int kSteps = 50, kPeriod = 10;
  // The spacing sets the rest positions, the amplitude and where the
  // reflection enters (640 div d: 58, 42 and 29).
  for (const int kSpacing : {15, 11, 22}) {
    SCOPED_TRACE(testing::Message() << "spacing " << kSpacing);
    const WaveFormula wave = longitudinalFormula(kPeriod, kSpacing, 640 / kSpacing);
    for (bool standing : {false, true}) {
      WaveSettings settings;
      settings.Longitudinal_Periode = kPeriod;
      settings.Abstand_Longitudinal = kSpacing;
      settings.standingWave = standing;
      const std::vector<Page> shown = recordLongitudinal(settings, kSteps);
      ASSERT_EQ(shown.size(), std::size_t{kSteps});
      for (int s = 1; s <= kSteps; ++s) {
        Page expected(kW * kH, 0);
        if (standing) {
          for (int i = 1; i <= 60; ++i) {
            fillSquare(expected, kSpacing * i + 5 + wave.shown(i, s, true), 175, 2, 15);
          }
        }
        for (int i = 1; i <= 45; ++i) {
          fillSquare(expected, kSpacing * i + 5 + wave.incident(i, s), standing ? 205 : 175, 2,
                     standing ? 14 : 15);
        }
        expectRowsEqual(
            expected, shown[s - 1], 150, 250,
            std::string(standing ? "standing" : "alone") + " step " + std::to_string(s));
        EXPECT_TRUE(anyLit(shown[s - 1], 70, 40, 639, 149)) << "step " << s;
      }
      if (kSpacing != 15) continue;
      // Step 2: particle 1 at 4 pixels left of its rest x = 20 (7.5 sin 36 deg
      // = 4.41), so its square spans x = 14..18.
      const int row = standing ? 205 : 175;
      EXPECT_EQ(shown[1][row * kW + 14], standing ? 14 : 15);
      EXPECT_EQ(shown[1][row * kW + 18], standing ? 14 : 15);
      EXPECT_EQ(shown[1][row * kW + 13], 0);
      EXPECT_EQ(shown[1][row * kW + 19], 0);
    }
  }
}

// The x positions lit on the row through the centre, right of it.
std::set<int> litRightOfCentre(const Page& page) {
  std::set<int> lit;
  for (int x = 326; x < kW; ++x)
    if (page[174 * kW + x] != 0) lit.insert(x);
  return lit;
}

TEST(SphericalWave, RingRadiiFollowTheFormulaAndTheTextsComeBackEveryStep) {
  constexpr int kSteps = 30, kPeriod = 10;
  // The spacing sets only the amplitude; the rings stay 15 pixels apart.
  for (const int kSpacing : {15, 11, 22}) {
    SCOPED_TRACE(testing::Message() << "spacing " << kSpacing);
    const WaveFormula wave = longitudinalFormula(kPeriod, kSpacing, 20);
    for (bool standing : {false, true}) {
      WaveSettings settings;
      settings.Longitudinal_Periode = kPeriod;
      settings.Abstand_Longitudinal = kSpacing;
      settings.standingWave = standing;
      settings.sphericalWave = true;
      const std::vector<Page> shown = recordLongitudinal(settings, kSteps);
      ASSERT_EQ(shown.size(), std::size_t{kSteps});
      for (int s = 1; s <= kSteps; ++s) {
        std::set<int> expected;
        for (int i = 1; i <= 20; ++i) {
          const int x = 325 + 15 * i + 9 - wave.shown(i, s, standing);
          if (x < kW) expected.insert(x);
        }
        EXPECT_EQ(litRightOfCentre(shown[s - 1]), expected)
            << (standing ? "standing" : "alone") << " step " << s;
        EXPECT_TRUE(anyLit(shown[s - 1], 5, 5, 200, 40)) << "Kugelwelle, step " << s;
        EXPECT_TRUE(anyLit(shown[s - 1], 505, 5, 639, 40)) << "ESC=Ende, step " << s;
        EXPECT_TRUE(anyLit(shown[s - 1], 5, 315, 200, 349)) << "Wogenix, step " << s;
      }
      if (!standing && kSpacing == 15) {
        // Ring 1 grows from 24 to 28 in step 2.
        EXPECT_EQ(*litRightOfCentre(shown[0]).begin(), 325 + 24);
        EXPECT_EQ(*litRightOfCentre(shown[1]).begin(), 325 + 28);
      }
    }
  }
}

TEST(WaveModel, LongitudinalReflectionIndexAndSixteenBitPhase) {
  WaveSettings settings;
  for (int d : {11, 15, 22}) {
    settings.Abstand_Longitudinal = static_cast<std::uint16_t>(d);
    settings.sphericalWave = false;
    EXPECT_EQ(startLongitudinalWave(settings).reflectionIndex, 640 / d) << "d = " << d;
    settings.sphericalWave = true;
    EXPECT_EQ(startLongitudinalWave(settings).reflectionIndex, 20) << "d = " << d;
  }
  // At n = 32768 the doubled counter wraps to 0 in 16 bits, so particle 1
  // is at rest although 2 n pi / T with T = 6 would not be a multiple of pi.
  settings.Abstand_Longitudinal = 20;
  settings.sphericalWave = false;
  LongitudinalWave wave = startLongitudinalWave(settings);
  wave.stepCount = 32768;
  advanceLongitudinalWave(wave, 6, 20);
  EXPECT_EQ(wave.incidentWave[1].displacement, 0);
  wave.stepCount = 32769;  // m = 2: -R(10 sin(2 pi / 6)) = -R(8.66)
  advanceLongitudinalWave(wave, 6, 20);
  EXPECT_EQ(wave.incidentWave[1].displacement, -9);
}

TEST(WaveModel, RoundingTakesHalvesAwayFromZero) {
  const struct {
    double x;
    int rounded;
  } cases[] = {{0.5, 1},      {-0.5, -1},  {2.5, 3},    {-2.5, -3}, {2.4999, 2},
               {-2.4999, -2}, {20.57, 21}, {-4.41, -4}, {0.0, 0}};
  for (const auto& c : cases) EXPECT_EQ(roundHalfAway(c.x), c.rounded) << c.x;
  // 35 sin 30 deg is 17.5 in exact arithmetic but a hair below in doubles.
  EXPECT_EQ(roundHalfAway(35.0 * std::sin(std::numbers::pi / 6)), 18);
  // So the transversal wave with T = 12 lifts particle 1 by 18 in step 2.
  TransversalWave wave;
  advanceTransversalWave(wave, 12);
  advanceTransversalWave(wave, 12);
  EXPECT_EQ(wave.incidentWave[1], -18);
}

// --- The marked particle ---------------------------------------------------

constexpr std::uint8_t kLightRed = 12, kDarkGrey = 8, kWhite = 15, kYellow = 14;

void drawColumn(Page& page, int x, int y1, int y2, std::uint8_t colour) {
  for (int y = y1; y <= y2; ++y) page[y * kW + x] = colour;
}

// The gaps (j, j + 1) of a standing wave, both particles within 1..k, where
// the two particles move opposite to each other in every step of a whole
// period once the reflection has reached them, and do move: the nodes of
// the model. Returns each j.
std::vector<int> nodesOfTheModel(const WaveFormula& wave, int period) {
  std::vector<int> nodes;
  for (int j = 1; j < wave.k; ++j) {
    bool opposite = true, moving = false;
    for (int s = 2 * wave.k + 1; s <= 2 * wave.k + period; ++s) {
      const int left = wave.shown(j, s, true), right = wave.shown(j + 1, s, true);
      opposite = opposite && left == -right;
      moving = moving || left != 0;
    }
    if (opposite && moving) nodes.push_back(j);
  }
  return nodes;
}

struct Box {
  int x1 = kW, y1 = kH, x2 = -1, y2 = -1;
  int count = 0;
  bool operator==(const Box&) const = default;
};

// Where a colour is on the whole page.
Box boxOf(const Page& page, std::uint8_t colour) {
  Box box;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      if (page[y * kW + x] != colour) continue;
      box = {std::min(box.x1, x), std::min(box.y1, y), std::max(box.x2, x), std::max(box.y2, y),
             box.count + 1};
    }
  }
  return box;
}

std::string boxText(const Box& b) {
  return "(" + std::to_string(b.x1) + "," + std::to_string(b.y1) + ")-(" + std::to_string(b.x2) +
         "," + std::to_string(b.y2) + ") " + std::to_string(b.count) + " pixels";
}

// The band of a transversal step: the marks in dark grey (the rest place of
// `marked` 8 pixels either side of the rest line, the nodes 5), the
// particles over them with `marked` light red, the rest line over all.
Page expectedTransversal(const WaveFormula& wave, int s, bool standing, int marked,
                         const std::vector<int>& nodes) {
  Page page(kW * kH, 0);
  if (marked != 0) {
    drawColumn(page, 20 * marked, 167, 183, kDarkGrey);
    for (int j : nodes) drawColumn(page, 20 * j + 10, 170, 180, kDarkGrey);
  }
  for (int i = 1; i <= kParticleCount; ++i) {
    fillSquare(page, 20 * i, 175 + wave.shown(i, s, standing), 3, i == marked ? kLightRed : kWhite);
  }
  for (int x = 0; x < kW; ++x) page[175 * kW + x] = kWhite;
  return page;
}

TEST(MarkedParticle, TransversalOnlyLightRedSquareOverItsRestPlaceAndTheStandingWavesNodes) {
  const struct {
    int period, marked;
    bool standing;
  } cases[] = {{10, 12, false}, {10, 12, true}, {8, 1, true}, {14, 31, true}, {10, 31, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "T " << c.period << ", particle " << c.marked
                                    << (c.standing ? ", standing" : ", running"));
    const WaveFormula wave = transversalFormula(c.period);
    const std::vector<int> nodes =
        c.standing ? nodesOfTheModel(wave, c.period) : std::vector<int>{};
    if (c.standing) {
      EXPECT_FALSE(nodes.empty());
    }
    if (c.standing && c.period == 10) {
      // Half way between 2 and 3, 7 and 8, ...: x = 50, 150, ..., 550.
      EXPECT_EQ(nodes, (std::vector<int>{2, 7, 12, 17, 22, 27}));
    }
    WaveSettings settings;
    settings.Transversal_Periode = static_cast<std::uint16_t>(c.period);
    settings.standingWave = c.standing;
    settings.Markiertes_Teilchen = static_cast<std::uint16_t>(c.marked);
    const int steps = 2 * 32 + 2 * c.period;  // until the standing wave has settled
    const std::vector<Page> shown = recordTransversal(settings, steps);
    ASSERT_EQ(shown.size(), std::size_t(steps));
    for (int s = 1; s <= steps; ++s) {
      const Page expected = expectedTransversal(wave, s, c.standing, c.marked, nodes);
      expectRowsEqual(expected, shown[s - 1], 75, 250, "step " + std::to_string(s));
      // Light red nowhere else on the page: just the square (less the rest
      // line where it crosses it) at the particle's place in this step.
      const int y = 175 + wave.shown(c.marked, s, c.standing);
      const int x = 20 * c.marked;
      const Box box = boxOf(shown[s - 1], kLightRed);
      const Box square{x - 3, y - 3, x + 3, y + 3, (y - 3 <= 175 && 175 <= y + 3) ? 42 : 49};
      EXPECT_EQ(box, square) << "step " << s << ": " << boxText(box);
    }
  }
}

// The band of a longitudinal step, like expectedTransversal: the marked
// particle is the one of the row on the rest line.
Page expectedLongitudinal(const WaveFormula& wave, int s, int d, bool standing, int marked,
                          const std::vector<int>& nodes) {
  Page page(kW * kH, 0);
  auto restX = [d](int i) { return d * i + 5; };
  if (marked != 0) {
    drawColumn(page, restX(marked), 167, 183, kDarkGrey);
    for (int j : nodes) drawColumn(page, (restX(j) + restX(j + 1)) / 2, 170, 180, kDarkGrey);
  }
  if (standing) {
    for (int i = 1; i <= 60; ++i) {
      fillSquare(page, restX(i) + wave.shown(i, s, true), 175, 2, i == marked ? kLightRed : kWhite);
    }
  }
  for (int i = 1; i <= 45; ++i) {
    const std::uint8_t colour = standing ? kYellow : (i == marked ? kLightRed : kWhite);
    fillSquare(page, restX(i) + wave.incident(i, s), standing ? 205 : 175, 2, colour);
  }
  return page;
}

TEST(MarkedParticle, LongitudinalOnlyLightRedSquareOverItsRestPlaceAndTheStandingWavesNodes) {
  const struct {
    int period, spacing, marked;
    bool standing;
  } cases[] = {{10, 15, 7, false}, {10, 15, 7, true},  {14, 11, 31, true},
               {10, 22, 28, true}, {10, 22, 1, false}, {12, 17, 20, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "T " << c.period << ", d " << c.spacing << ", particle "
                                    << c.marked << (c.standing ? ", standing" : ", running"));
    const int k = 640 / c.spacing;
    const WaveFormula wave = longitudinalFormula(c.period, c.spacing, k);
    const std::vector<int> nodes =
        c.standing ? nodesOfTheModel(wave, c.period) : std::vector<int>{};
    if (c.standing) {
      EXPECT_FALSE(nodes.empty());
    }
    WaveSettings settings;
    settings.Longitudinal_Periode = static_cast<std::uint16_t>(c.period);
    settings.Abstand_Longitudinal = static_cast<std::uint16_t>(c.spacing);
    settings.standingWave = c.standing;
    settings.Markiertes_Teilchen = static_cast<std::uint16_t>(c.marked);
    const int steps = 2 * k + 2 * c.period;
    const std::vector<Page> shown = recordLongitudinal(settings, steps);
    ASSERT_EQ(shown.size(), std::size_t(steps));
    for (int s = 1; s <= steps; ++s) {
      const Page expected = expectedLongitudinal(wave, s, c.spacing, c.standing, c.marked, nodes);
      expectRowsEqual(expected, shown[s - 1], 150, 250, "step " + std::to_string(s));
      const int x = c.spacing * c.marked + 5 + wave.shown(c.marked, s, c.standing);
      const Box box = boxOf(shown[s - 1], kLightRed);
      EXPECT_EQ(box, (Box{x - 2, 173, x + 2, 177, 25})) << "step " << s << ": " << boxText(box);
    }
  }
}

TEST(MarkedParticle, TheRingsStayAsTheyAre) {
  for (bool standing : {false, true}) {
    WaveSettings settings;
    settings.sphericalWave = true;
    settings.standingWave = standing;
    const std::vector<Page> plain = recordLongitudinal(settings, 30);
    settings.Markiertes_Teilchen = 7;
    const std::vector<Page> marked = recordLongitudinal(settings, 30);
    ASSERT_EQ(marked.size(), plain.size());
    for (std::size_t s = 0; s < plain.size(); ++s) {
      EXPECT_TRUE(marked[s] == plain[s])
          << (standing ? "standing" : "running") << " step " << s + 1;
    }
  }
}

// --- The key in "Wogen.ini", end to end ------------------------------------

std::string wogenIni(const std::string& markedLine, const std::string& driverDir = "drv\\") {
  return "Longitudinal_Periode=10\r\nTransversal_Periode=10\r\nBGI-Pfad=" + driverDir +
         "\r\nEditor=\r\n" + markedLine + "Abstand_Longitudinal=15\r\n";
}

Page pageOf(const simtest::Snapshot& snap) {
  EXPECT_EQ(snap.mode, "graphics");
  return snap.idx;
}

TEST(MarkedParticleRun, WithoutTheKeyThePicturesAreTheUnmarkedOnesAndNoMessageComes) {
  // Steps 3, 4 and 5 of the transversal wave, 2, 3 and 4 of the standing
  // longitudinal wave.
  const std::string script =
      "snap:menu F1 Space Space snap:t3 Space snap:t4 Space snap:t5 Esc "
      "F4 F2 Space snap:l2 Space snap:l3 Space snap:l4 Esc Esc \"j\"";
  const char* const withoutMark[] = {"", "Markiertes_Teilchen=0\r\n", "#Markiertes_Teilchen=7\r\n",
                                     "Markiertes_Teilchen=\r\n"};
  const WaveFormula transversal = transversalFormula(10);
  const WaveFormula longitudinal = longitudinalFormula(10, 15, 42);
  std::vector<Page> first;
  for (const char* line : withoutMark) {
    SCOPED_TRACE(std::string("file with \"") + line + "\"");
    simtest::TempDir dir;
    dir.copyDriverFiles("drv");
    dir.writeFile("Wogen.ini", wogenIni(line));
    const simtest::RunResult r = simtest::runProgram(PROGRAM_EXE, dir.path(), script);
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    const simtest::Snapshot menu = simtest::readSnapshot(dir.path(), "menu");
    EXPECT_TRUE(menu.shows("Simulation einer Transver-")) << "a message came first";
    std::vector<Page> pages;
    for (int s : {3, 4, 5}) {
      pages.push_back(pageOf(simtest::readSnapshot(dir.path(), "t" + std::to_string(s))));
      expectRowsEqual(expectedTransversal(transversal, s, false, 0, {}), pages.back(), 75, 250,
                      "transversal step " + std::to_string(s));
    }
    for (int s : {2, 3, 4}) {
      pages.push_back(pageOf(simtest::readSnapshot(dir.path(), "l" + std::to_string(s))));
      expectRowsEqual(expectedLongitudinal(longitudinal, s, 15, true, 0, {}), pages.back(), 150,
                      250, "longitudinal step " + std::to_string(s));
    }
    // The whole pages, texts included, are the same for every such file.
    if (first.empty()) first = pages;
    for (std::size_t p = 0; p < pages.size(); ++p) EXPECT_TRUE(pages[p] == first[p]) << p;
    EXPECT_EQ(dir.readFile("Wogen.ini"), wogenIni(line));
  }
}

// The x of the light red square's centre on a transversal picture, or -1.
int markedX(const simtest::Snapshot& snap) {
  const Box box = boxOf(pageOf(snap), kLightRed);
  return box.count == 0 ? -1 : (box.x1 + box.x2) / 2;
}

TEST(MarkedParticleRun, TheKeyIsReadAtEveryStartAndAfterTheEditorAndNeverWritten) {
  simtest::TempDir dir;
  dir.copyDriverFiles("drv");
  // An "editor" that marks particle 9 instead.
  const std::string editor = (dir.path() / "ed.sh").string();
  dir.writeFile("ed.sh",
                "#!/bin/sh\nsed -i 's/^Markiertes_Teilchen=.*/Markiertes_Teilchen=9\\r/' \"$1\"\n");
  std::filesystem::permissions(editor, std::filesystem::perms::owner_exec,
                               std::filesystem::perm_options::add);
  // The driver prompt rewrites the file; the key's line stays as it is.
  const std::string before =
      "Longitudinal_Periode=10\r\nTransversal_Periode=10\r\nBGI-Pfad=\r\nEditor=" + editor +
      "\r\nMarkiertes_Teilchen= 5\r\nAbstand_Longitudinal=15\r\n";
  dir.writeFile("Wogen.ini", before);
  simtest::RunResult r =
      simtest::runProgram(PROGRAM_EXE, dir.path(),
                          "\"drv\\\" Enter F1 Space snap:a Esc F9 F1 Space snap:b Esc Esc \"j\"");
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(markedX(simtest::readSnapshot(dir.path(), "a")), 100);
  EXPECT_EQ(markedX(simtest::readSnapshot(dir.path(), "b")), 180);
  std::string after = before;
  after.replace(after.find("BGI-Pfad="), 9, "BGI-Pfad=drv\\");
  after.replace(after.find("Markiertes_Teilchen= 5"), 22, "Markiertes_Teilchen=9");
  EXPECT_EQ(dir.readFile("Wogen.ini"), after);

  // The next start reads the file again.
  dir.writeFile("Wogen.ini", wogenIni("Markiertes_Teilchen=2\r\n"));
  r = simtest::runProgram(PROGRAM_EXE, dir.path(), "F1 Space snap:c Esc Esc \"j\"");
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(markedX(simtest::readSnapshot(dir.path(), "c")), 40);
  EXPECT_EQ(dir.readFile("Wogen.ini"), wogenIni("Markiertes_Teilchen=2\r\n"));
}

}  // namespace
}  // namespace waves
