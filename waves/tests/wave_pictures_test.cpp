// The three pictures step by step on the headless machine: every shown
// page is compared with the particle positions worked out here from the
// wave formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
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

std::vector<Page> recordTransversal(bool standing, int steps, int period) {
  WaveSettings settings;
  settings.Transversal_Periode = static_cast<std::uint16_t>(period);
  settings.standingWave = standing;
  TransversalWave wave;
  return recordSteps(settings, steps,
                     {[] { writeTransversalTexts(); },
                      [&](const PagePair& pages) {
                        advanceTransversalWave(wave, settings.Transversal_Periode);
                        drawTransversalStep(wave, settings.standingWave, pages);
                      },
                      75, 250});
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

}  // namespace
}  // namespace waves
