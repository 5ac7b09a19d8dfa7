#include "franckhertz/measurement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "franckhertz/rounding.h"
#include "franckhertz/sine_table.h"
#include "machine/dos.h"
#include "machine/graph.h"
#include "machine/machine.h"
#include "machine/testing/sim_run.h"
#include "toolbox/types.h"

namespace franckhertz {
namespace {

constexpr int kWidth = graph::kWidth;
constexpr int kHeight = graph::kHeight;

// Runs passes in-process on a headless machine with graphics open.
class MeasurementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    machine::HeadlessOptions options;
    options.writeLogs = false;
    options.snapDir = snapDir_.path().string();
    machine::startHeadless(options, 200000);
    initSineTable();
  }

  // Opens graphics, seeds the generator and runs body inside the machine.
  void inMachine(const std::function<void()>& body) {
    const int code = machine::runHeadless([&] {
      int driver = graph::VGA;
      int mode = graph::VGAMED;
      graph::initgraph(driver, mode, std::string(SIM_DRIVER_DIR) + "/");
      ASSERT_EQ(graph::graphresult(), graph::grOk);
      dos::setRandSeed(1234);
      body();
    });
    EXPECT_EQ(code, -1) << "the machine ended the program";
  }

  simtest::TempDir snapDir_;  // for the snapshot the machine writes at the end

  static int pixel(int page, int x, int y) { return graph::pagePixels(page)[y * kWidth + x]; }

  // Every pixel of page with one of the colours, as (x, y) pairs.
  static std::vector<std::pair<int, int>> pixelsOf(int page, int colour) {
    std::vector<std::pair<int, int>> found;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        if (pixel(page, x, y) == colour) found.emplace_back(x, y);
      }
    }
    return found;
  }
};

TEST(Rounding, HalvesGoToTheEvenNeighbour) {
  for (double x : {0.5, 1.5, 2.5, -0.5, -1.5, -2.5, 0.49999999999999994, 72.5, 217.5, 1e15 + 0.5,
                   3e15, -7.3, 0.0, 1e300, -1e300}) {
    EXPECT_EQ(roundHalfEven(x), std::nearbyint(x)) << x;
  }
}

TEST(Rounding, HeldAsReal48MatchesTheToolboxConversion) {
  std::vector<double> values = {0.0,          1.0,    -1.0,  4.9 * 1.6022e-19, 7.743e9, -3.69e9,
                                0.1745329252, 1e-39,  3e-39, 1.7e38,           1.8e38,  -1e300,
                                0x1p-120,     0x1p120};
  // Ties: exactly half a unit of the 40-bit mantissa above an even and an
  // odd last bit, and just beside them.
  for (double base : {1.0, 1.0 + 0x1p-39, 3.75, 3.75 + 0x1p-38, -5.5, -5.5 - 0x1p-37}) {
    const int e = std::ilogb(base);
    const double half = std::ldexp(1.0, e - 40);
    const double tiny = std::ldexp(1.0, e - 52);
    for (double offset : {half, half + tiny, half - tiny}) {
      values.push_back(base + std::copysign(offset, base));
    }
  }
  std::uint64_t state = 12345;
  for (int i = 0; i < 20000; ++i) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    const double mantissa = 1.0 + static_cast<double>(state >> 11) * 0x1p-53;
    const int exponent = static_cast<int>((state >> 3) % 300) - 150;
    values.push_back(((state & 1) ? -1 : 1) * std::ldexp(mantissa, exponent));
  }
  for (double x : values) {
    ASSERT_EQ(heldAsReal48(x), toolbox::Real48(x).value()) << std::hexfloat << x;
  }
}

TEST(StartRows, SpreadTheElectronsEvenlyWithHalvesToEven) {
  std::vector<int> rows;
  for (int i = 1; i <= 15; ++i) rows.push_back(startRow(i, 15));
  EXPECT_EQ(rows, (std::vector<int>{50, 69, 88, 108, 127, 146, 166, 185, 204, 224, 243, 262, 282,
                                    301, 320}));
  EXPECT_EQ(startRow(1, 1), 185);
  // 145 * 0.5 = 72.5 and 145 * 1.5 = 217.5 go to the even neighbours.
  EXPECT_EQ(startRow(1, 2), 112);
  EXPECT_EQ(startRow(2, 2), 258);
}

TEST(Texts, ShowVoltageStepAndCount) {
  FranckHertzSettings settings;
  EXPECT_EQ(voltageText(settings), "Ub: 21.0 Volt (+/-) 0.5");
  settings.Anfangs_Ub = 5.25;
  settings.Schrittweite_für_Spannung = 10;
  EXPECT_EQ(voltageText(settings), "Ub:  5.3 Volt (+/-)10.0");
  EXPECT_EQ(currentText(15), "Strom: 15e ");
  EXPECT_EQ(currentText(0), "Strom: 0e ");
}

TEST_F(MeasurementTest, RandomSignDrawsOneBitAndNegatesOnZero) {
  inMachine([] {
    for (std::uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
      dos::setRandSeed(seed);
      const double expected = dos::random(2) == 0 ? -2.5 : 2.5;
      dos::setRandSeed(seed);
      EXPECT_EQ(randomSign(2.5), expected) << "seed " << seed;
    }
  });
}

TEST_F(MeasurementTest, WithoutElectronsDrawsTheTubeAndCountsZero) {
  inMachine([this] {
    FranckHertzSettings settings;
    settings.Elektonen_Zahl = 0;
    MeasurementState state;
    state.collectedCount = 7;
    // Whatever was on the page below row 10 goes; rows 0 to 9 stay.
    graph::setactivepage(0);
    graph::setfillstyle(graph::SolidFill, 3);
    graph::bar(0, 0, kWidth - 1, kHeight - 1);

    EXPECT_EQ(runMeasurement(settings, state), PassResult::Shown);
    EXPECT_EQ(state.collectedCount, 0);
    EXPECT_EQ(state.drawPage, 1);
    EXPECT_EQ(graph::getvisualpage(), 0);

    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        if (y < kClearTop) {
          ASSERT_EQ(pixel(0, x, y), 3) << x << "," << y;
        } else {
          ASSERT_NE(pixel(0, x, y), 3) << x << "," << y;
        }
      }
    }
    for (int y = 40; y <= 330; ++y) {
      EXPECT_EQ(pixel(0, 60, y), 15) << "cathode row " << y;
      EXPECT_EQ(pixel(0, 580, y), 15) << "collector row " << y;
    }
    // The grid is dotted (pattern CCCCh): two pixels on, two off from its top.
    for (int y = 40; y <= 330; ++y) {
      EXPECT_EQ(pixel(0, 550, y), (y - 40) % 4 < 2 ? 15 : 0) << "grid row " << y;
      if (y < kCreditY) {
        EXPECT_EQ(pixel(0, 549, y), 0) << "beside the grid, row " << y;
      }
    }
    EXPECT_EQ(pixel(0, 60, 39), 0);
    EXPECT_EQ(pixel(0, 60, 331), 0);
    // Only the plates, the grid and the texts are drawn: no track colours.
    EXPECT_TRUE(pixelsOf(0, kAcceleratedTrackColour).empty());
    EXPECT_TRUE(pixelsOf(0, kBrakedTrackColour).empty());
  });
}

TEST_F(MeasurementTest, ANewVoltageTextLeavesNothingOfTheOldOne) {
  inMachine([] {
    FranckHertzSettings settings;
    settings.Elektonen_Zahl = 0;
    MeasurementState state;
    runMeasurement(settings, state);  // 21.0 V on page 0
    runMeasurement(settings, state);  // page 1
    settings.Anfangs_Ub = 15.0;
    runMeasurement(settings, state);  // 15.0 V on page 0
    const std::vector<std::uint8_t> redrawn(graph::pagePixels(0),
                                            graph::pagePixels(0) + 40 * kWidth);

    int driver = graph::VGA;
    int mode = graph::VGAMED;
    graph::initgraph(driver, mode, std::string(SIM_DRIVER_DIR) + "/");
    MeasurementState fresh;
    runMeasurement(settings, fresh);
    const std::vector<std::uint8_t> first(graph::pagePixels(0), graph::pagePixels(0) + 40 * kWidth);
    EXPECT_EQ(redrawn, first);
  });
}

TEST_F(MeasurementTest, DefaultPassLeavesTracksFromCathodeRowsAndAlternatesPages) {
  inMachine([this] {
    FranckHertzSettings settings;
    MeasurementState state;
    ASSERT_EQ(runMeasurement(settings, state), PassResult::Shown);
    EXPECT_EQ(graph::getvisualpage(), 0);
    EXPECT_EQ(state.drawPage, 1);
    EXPECT_LE(state.collectedCount, 15);

    // Electrons stand still for their first steps, so the cathode shows
    // green exactly at the start rows.
    std::set<int> starts;
    for (int i = 1; i <= 15; ++i) starts.insert(startRow(i, 15));
    for (int y = 40; y <= 330; ++y) {
      EXPECT_EQ(pixel(0, 60, y), starts.count(y) ? kAcceleratedTrackColour : 15) << "row " << y;
    }
    // Green tracks and collision circles lie between cathode and grid; the
    // yellow tracks run on behind the grid.
    for (auto [x, y] : pixelsOf(0, kAcceleratedTrackColour)) {
      ASSERT_TRUE(x >= 58 && x <= 551) << x << "," << y;
    }
    int braked = 0;
    for (auto [x, y] : pixelsOf(0, kBrakedTrackColour)) braked += x > 551 && x < 580;
    EXPECT_GT(braked, 15);

    ASSERT_EQ(runMeasurement(settings, state), PassResult::Shown);
    EXPECT_EQ(graph::getvisualpage(), 1);
    EXPECT_EQ(state.drawPage, 0);
  });
}

TEST_F(MeasurementTest, WithoutCounterVoltageEveryElectronIsCollected) {
  inMachine([] {
    FranckHertzSettings settings;
    settings.Gegen_Spannung = 0;
    MeasurementState state;
    ASSERT_EQ(runMeasurement(settings, state), PassResult::Shown);
    EXPECT_EQ(state.collectedCount, 15);

    settings.Gegen_Spannung = 100;  // no electron gets through
    ASSERT_EQ(runMeasurement(settings, state), PassResult::Shown);
    EXPECT_EQ(state.collectedCount, 0);

    settings.Gegen_Spannung = -1;  // pushed on behind the grid
    settings.Elektonen_Zahl = 50;
    ASSERT_EQ(runMeasurement(settings, state), PassResult::Shown);
    EXPECT_EQ(state.collectedCount, 50);
  });
}

TEST_F(MeasurementTest, WithoutDeflectionEveryTrackStaysOnItsStartRow) {
  inMachine([this] {
    FranckHertzSettings settings;
    settings.Winkel_Abweichung = 0;
    settings.Gegen_Spannung = 0;
    MeasurementState state;
    ASSERT_EQ(runMeasurement(settings, state), PassResult::Shown);
    std::set<int> starts;
    for (int i = 1; i <= 15; ++i) starts.insert(startRow(i, 15));
    std::set<int> trackRows;
    for (auto [x, y] : pixelsOf(0, kBrakedTrackColour)) {
      if (x > 548 && x < 580) trackRows.insert(y);
    }
    for (auto [x, y] : pixelsOf(0, kAcceleratedTrackColour)) {
      if (x > 62 && x < 548 && starts.count(y) == 0) {
        // Only collision circles (radius 2) leave the start rows.
        ASSERT_TRUE(starts.count(y - 2) || starts.count(y + 2) || starts.count(y - 1) ||
                    starts.count(y + 1))
            << x << "," << y;
      }
    }
    for (int row : trackRows) {
      EXPECT_TRUE(starts.count(row)) << "yellow track on row " << row;
    }
    EXPECT_EQ(state.collectedCount, 15);
  });
}

TEST_F(MeasurementTest, InelasticCirclesAreWhiteUntilTheFirstElasticCollision) {
  inMachine([this] {
    // Rare collisions and a low threshold: some electrons meet their first
    // gas atom only above the threshold. Without deflection every track
    // stays on its start row, so the row two above it holds nothing but
    // the tops of its collision circles, in the order of the collisions.
    FranckHertzSettings settings;
    settings.Gas_Dichte = 10;
    settings.Sprungwert = 0.5;
    settings.Winkel_Abweichung = 0;
    settings.Elektonen_Zahl = 50;
    MeasurementState state;
    ASSERT_EQ(runMeasurement(settings, state), PassResult::Shown);
    int white = 0;
    int green = 0;
    for (int i = 1; i <= 50; ++i) {
      const int row = startRow(i, 50) - 2;
      if (row >= 315) continue;  // the credit line
      bool greenSeen = false;
      for (int x = kCathodeX + 3; x <= kGridX - 3; ++x) {
        const int colour = pixel(0, x, row);
        if (colour == 15) {
          ++white;
          ASSERT_FALSE(greenSeen) << "white circle after a green one at " << x << "," << row;
        } else if (colour == kAcceleratedTrackColour) {
          ++green;
          greenSeen = true;
        } else {
          ASSERT_EQ(colour, 0) << x << "," << row;
        }
      }
    }
    EXPECT_GT(white, 0);
    EXPECT_GT(green, 0);

    // At every step a collision: the first one comes at rest, elastic, so
    // no circle is white.
    settings.Gas_Dichte = 1;
    ASSERT_EQ(runMeasurement(settings, state), PassResult::Shown);
    for (int i = 1; i <= 50; ++i) {
      const int row = startRow(i, 50) - 2;
      for (int x = kCathodeX + 3; row < 315 && x <= kGridX - 3; ++x) {
        ASSERT_NE(pixel(1, x, row), 15) << x << "," << row;
      }
    }
  });
}

TEST_F(MeasurementTest, SettingsWithoutMotionEndThePassEarly) {
  struct Case {
    const char* what;
    std::function<void(FranckHertzSettings&)> change;
  };
  const Case cases[] = {
      {"Ub 0", [](FranckHertzSettings& s) { s.Anfangs_Ub = 0; }},
      {"Ub -0.5", [](FranckHertzSettings& s) { s.Anfangs_Ub = -0.5; }},
      {"Delta_T 0", [](FranckHertzSettings& s) { s.Delta_T = 0; }},
      {"d 0", [](FranckHertzSettings& s) { s.d = 0; }},
      {"d -53", [](FranckHertzSettings& s) { s.d = -53; }},
      {"Anpass_Faktor 0", [](FranckHertzSettings& s) { s.Anpass_Faktor = 0; }},
      {"Anpass_Faktor -9", [](FranckHertzSettings& s) { s.Anpass_Faktor = -9; }},
      // The first step jumps beyond the 16-bit coordinate range.
      {"Ub 1e8", [](FranckHertzSettings& s) { s.Anfangs_Ub = 1e8; }},
      {"Ub 1e38", [](FranckHertzSettings& s) { s.Anfangs_Ub = 1e38; }},
      {"Gegen_Spannung -1e30", [](FranckHertzSettings& s) { s.Gegen_Spannung = -1e30; }},
  };
  for (const Case& c : cases) {
    inMachine([&] {
      FranckHertzSettings settings;
      MeasurementState state;
      ASSERT_EQ(runMeasurement(settings, state), PassResult::Shown);
      const std::uint16_t shownCount = state.collectedCount;
      std::vector<std::uint8_t> shown(graph::pagePixels(0),
                                      graph::pagePixels(0) + kWidth * kHeight);

      c.change(settings);
      EXPECT_EQ(runMeasurement(settings, state), PassResult::EndedEarly) << c.what;
      EXPECT_FALSE(countCollected(settings).has_value()) << c.what;
      EXPECT_EQ(state.drawPage, 1) << c.what;
      EXPECT_EQ(state.collectedCount, shownCount) << c.what;
      EXPECT_EQ(graph::getvisualpage(), 0) << c.what;
      EXPECT_EQ(std::memcmp(shown.data(), graph::pagePixels(0), shown.size()), 0) << c.what;
      // The hidden page got the plates.
      EXPECT_EQ(pixel(1, 60, 40), 15) << c.what;
      EXPECT_EQ(pixel(1, 580, 330), 15) << c.what;
    });
  }
}

TEST_F(MeasurementTest, ElectronsThatCannotMoveStopAtTheStepBound) {
  struct Case {
    const char* what;
    std::function<void(FranckHertzSettings&)> change;
  };
  // A threshold of 0 eV restarts the acceleration at every step; a tiny
  // voltage never moves the electron a whole pixel.
  const Case cases[] = {
      {"Sprungwert 0", [](FranckHertzSettings& s) { s.Sprungwert = 0; }},
      {"Ub 1e-9", [](FranckHertzSettings& s) { s.Anfangs_Ub = 1e-9; }},
  };
  for (const Case& c : cases) {
    inMachine([&] {
      FranckHertzSettings settings;
      settings.Elektonen_Zahl = 2;
      c.change(settings);
      MeasurementState state;
      ASSERT_EQ(runMeasurement(settings, state), PassResult::Shown) << c.what;
      EXPECT_EQ(state.collectedCount, 0) << c.what;
      // Each electron ends where it stood, marked by its yellow end circle.
      EXPECT_EQ(pixel(0, 61, startRow(1, 2)), kBrakedTrackColour) << c.what;
    });
  }
}

// The centres of the runs of pixels of one colour in row y between the
// columns from and to.
std::vector<int> runCentres(int page, int y, int from, int to, int colour) {
  std::vector<int> centres;
  for (int x = from; x <= to; ++x) {
    if (graph::pagePixels(page)[y * kWidth + x] != colour) continue;
    const int first = x;
    while (x + 1 <= to && graph::pagePixels(page)[y * kWidth + x + 1] == colour) ++x;
    centres.push_back((first + x) / 2);
  }
  return centres;
}

TEST_F(MeasurementTest, InelasticCollisionsComeAboutEveryThresholdEnergyOfPath) {
  inMachine([] {
    // An electron accelerated from rest gains m * a = 7.05e-21 J per pixel
    // at 21 V, so it reaches the 4.9 eV threshold after about 111 pixels,
    // where it loses that energy and starts again from nearly rest. Without
    // deflection each track keeps its start row, and the row two above it
    // shows only the tops of its collision circles.
    FranckHertzSettings settings;
    settings.Winkel_Abweichung = 0;
    MeasurementState state;
    ASSERT_EQ(runMeasurement(settings, state), PassResult::Shown);
    constexpr double kExpectedPx = 111.0;
    constexpr double kTolerancePx = 8.0;
    for (int i = 1; i <= 14; ++i) {  // the last start row lies in the credit line
      const int row = startRow(i, 15) - 2;
      const std::vector<int> circles =
          runCentres(0, row, kCathodeX + 1, kGridX - 1, kAcceleratedTrackColour);
      // 21 V over the whole way is four thresholds and a bit.
      ASSERT_EQ(circles.size(), 4u) << "electron " << i;
      int from = kCathodeX;
      for (int x : circles) {
        EXPECT_NEAR(x - from, kExpectedPx, kTolerancePx) << "electron " << i << " circle at " << x;
        from = x;
      }
    }
  });
}

TEST_F(MeasurementTest, BehindTheGridATrackKeepsItsVerticalStep) {
  inMachine([] {
    // No counter field and no inelastic collision: the yellow track, which
    // starts again at the grid's column, moves in equal steps, and the last
    // stretch before the grid is uniform in the vertical. So every yellow
    // point lies the same number of rows from the one before, and the first
    // lies two such steps (the step across the grid and its own) from the
    // last green point. Wide deflections make the steps big.
    FranckHertzSettings settings;
    settings.Elektonen_Zahl = 1;
    settings.Gegen_Spannung = 0;
    settings.Sprungwert = 1000;
    settings.Winkel_Abweichung = 45;
    settings.Gas_Dichte = 10;
    MeasurementState state;
    int checked = 0;
    int sloped = 0;
    int continued = 0;
    constexpr int kPasses = 40;
    for (int pass = 0; pass < kPasses; ++pass) {
      ASSERT_EQ(runMeasurement(settings, state), PassResult::Shown);
      const int page = 1 - state.drawPage;
      std::vector<std::pair<int, int>> green;   // (x, y) in the last stretch
      std::vector<std::pair<int, int>> yellow;  // (x, y) between grid and collector
      for (int x = 450; x < kCollectorX - 1; ++x) {
        for (int y = kClearTop; y < kHeight; ++y) {
          const int colour = pixel(page, x, y);
          if (x < kGridX && colour == kAcceleratedTrackColour) green.emplace_back(x, y);
          if (x > kGridX && colour == kBrakedTrackColour) yellow.emplace_back(x, y);
        }
      }
      // A track that left the plates' height may run off the screen.
      if (green.size() < 2 || green.back().second < kPlateTop ||
          green.back().second > kCreditY - 10) {
        continue;
      }
      ++checked;
      ASSERT_GE(yellow.size(), 2u) << "pass " << pass;
      // Without a counter field the steps are uniform in both directions,
      // counted from the grid.
      const int stepX = yellow[0].first - kGridX;
      const int stepY = yellow[1].second - yellow[0].second;
      for (std::size_t k = 1; k < yellow.size(); ++k) {
        EXPECT_EQ(yellow[k].first - yellow[k - 1].first, stepX) << "pass " << pass;
        EXPECT_EQ(yellow[k].second - yellow[k - 1].second, stepY) << "pass " << pass;
      }
      const auto [lastX, lastY] = green.back();
      EXPECT_EQ(yellow[0].second - lastY, 2 * stepY) << "pass " << pass << " from " << lastX;
      sloped += stepY != 0;
      // Unless a collision came at the very last green point, the green
      // track ends with the same vertical step.
      continued += stepY != 0 && green.back().second - green[green.size() - 2].second == stepY;
    }
    EXPECT_GT(checked, kPasses * 3 / 4);
    EXPECT_GT(sloped, checked / 2);
    EXPECT_GT(continued, sloped / 2);
  });
}

TEST_F(MeasurementTest, CollectedCountPeaksAboutOneThresholdApart) {
  inMachine([] {
    // Below the threshold voltage every electron gets through; just above
    // it they lose their energy shortly before the grid and the counter
    // field turns them back. The pattern repeats every 4.9 V.
    FranckHertzSettings settings;
    settings.Elektonen_Zahl = 50;
    MeasurementState state;
    struct Case {
      double volts;
      bool high;
    };
    const Case cases[] = {{4.5, true},   {6.0, false}, {9.5, true},
                          {11.0, false}, {14.0, true}, {16.0, false}};
    dos::setRandSeed(2024);
    for (const Case& c : cases) {
      settings.Anfangs_Ub = c.volts;
      ASSERT_EQ(runMeasurement(settings, state), PassResult::Shown);
      if (c.high) {
        EXPECT_GE(state.collectedCount, 30) << c.volts << " V";
      } else {
        EXPECT_LE(state.collectedCount, 5) << c.volts << " V";
      }
    }
  });
}

// The count without a picture must follow the drawn pass electron by
// electron: same seed, same count, and the generator left in the same
// state, over settings that exercise every branch of the motion.
TEST_F(MeasurementTest, CountWithoutPictureAgreesWithTheDrawnPass) {
  struct Case {
    const char* what;
    std::function<void(FranckHertzSettings&)> change;
  };
  const Case cases[] = {
      {"defaults", [](FranckHertzSettings&) {}},
      {"Ub 4.5", [](FranckHertzSettings& s) { s.Anfangs_Ub = 4.5; }},
      {"Ub 9.5, 50 electrons",
       [](FranckHertzSettings& s) {
         s.Anfangs_Ub = 9.5;
         s.Elektonen_Zahl = 50;
       }},
      {"Gas_Dichte 3", [](FranckHertzSettings& s) { s.Gas_Dichte = 3; }},
      {"Gegen_Spannung 0", [](FranckHertzSettings& s) { s.Gegen_Spannung = 0; }},
      {"Winkel_Abweichung 90", [](FranckHertzSettings& s) { s.Winkel_Abweichung = 90; }},
      // Stops at the step bound (one electron: the bound is slow to reach).
      {"Sprungwert 0",
       [](FranckHertzSettings& s) {
         s.Sprungwert = 0;
         s.Elektonen_Zahl = 1;
       }},
  };
  for (const Case& c : cases) {
    inMachine([&] {
      FranckHertzSettings settings;
      c.change(settings);
      MeasurementState state;
      for (std::uint32_t seed : {1u, 77u, 4242u}) {
        dos::setRandSeed(seed);
        ASSERT_EQ(runMeasurement(settings, state), PassResult::Shown) << c.what;
        const std::uint32_t seedAfterDrawn = dos::randSeed();
        dos::setRandSeed(seed);
        EXPECT_EQ(countCollected(settings), std::optional<std::uint16_t>(state.collectedCount))
            << c.what << ", seed " << seed;
        EXPECT_EQ(dos::randSeed(), seedAfterDrawn) << c.what << ", seed " << seed;
      }
    });
  }
}

}  // namespace
}  // namespace franckhertz
