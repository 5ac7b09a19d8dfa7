// The characteristic I(Ub): its voltages, the measured curve and its
// maxima, the table text, and the curve screen drawn in-process.
#include "franckhertz/characteristic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "franckhertz/characteristic_screen.h"
#include "franckhertz/sine_table.h"
#include "machine/dos.h"
#include "machine/graph.h"
#include "machine/machine.h"
#include "machine/testing/sim_run.h"

namespace franckhertz {
namespace {

using Change = std::function<void(FranckHertzSettings&)>;

// Each case starts from default settings, applies its change and checks the count and the first
// and last voltage. For example, Ub 31.3 with the 0.5 V step gives 62 points ending at 31.0 V.
// Steps below 0.1 V, zero and negative steps all become 0.1 V, giving 300 points up to 30 V.
TEST(CharacteristicVoltages, RunFromOneStepToTheLargerOfUbAnd30Volts) {
  struct Case {
    const char* what;
    Change change;
    std::size_t count;
    double first_V;
    double last_V;
  };
  const Case cases[] = {
      {"defaults", [](FranckHertzSettings&) {}, 60, 0.5, 30.0},
      {"Ub 40", [](FranckHertzSettings& s) { s.Anfangs_Ub = 40; }, 80, 0.5, 40.0},
      {"Ub 31.3", [](FranckHertzSettings& s) { s.Anfangs_Ub = 31.3; }, 62, 0.5, 31.0},
      {"Ub 0", [](FranckHertzSettings& s) { s.Anfangs_Ub = 0; }, 60, 0.5, 30.0},
      // 30 / 0.3 is a hair below 100 in binary.
      {"step 0.3", [](FranckHertzSettings& s) { s.Schrittweite_für_Spannung = 0.3; }, 100, 0.3,
       30.0},
      {"step 0.05 is raised", [](FranckHertzSettings& s) { s.Schrittweite_für_Spannung = 0.05; },
       300, 0.1, 30.0},
      {"step 0", [](FranckHertzSettings& s) { s.Schrittweite_für_Spannung = 0; }, 300, 0.1, 30.0},
      {"step -1", [](FranckHertzSettings& s) { s.Schrittweite_für_Spannung = -1; }, 300, 0.1, 30.0},
      {"Ub 1e30 is cut", [](FranckHertzSettings& s) { s.Anfangs_Ub = 1e30; },
       kMaxCharacteristicPoints, 0.5, 500.0},
  };
  for (const Case& c : cases) {
    FranckHertzSettings settings;
    c.change(settings);
    const std::vector<double> voltages = characteristicVoltages(settings);
    // ASSERT, so front() and back() are never read on an empty vector.
    ASSERT_EQ(voltages.size(), c.count) << c.what;
    // Each voltage as a six-byte real holds it: 0.3 is 0.3000000000002.
    EXPECT_NEAR(voltages.front(), c.first_V, 1e-9) << c.what;
    EXPECT_NEAR(voltages.back(), c.last_V, 1e-9) << c.what;
  }
}

// Pairs of (electrons per pass, expected passes per point): 15 electrons need 7 passes (105
// electrons), 3 need 34 (102), and 0 electrons still gives one pass.
TEST(CharacteristicVoltages, EachPointMovesAtLeastAHundredElectrons) {
  const std::pair<std::uint16_t, unsigned> cases[] = {{15, 7}, {50, 2}, {1, 100},
                                                      {3, 34}, {0, 1},  {100, 2}};
  for (const auto& [electrons, passes] : cases) {
    FranckHertzSettings settings;
    settings.Elektonen_Zahl = electrons;
    EXPECT_EQ(passesPerPoint(settings), passes) << electrons << " electrons";
  }
}

// Measures in-process; the generator is seeded per test.
class CharacteristicTest : public ::testing::Test {
 protected:
  // Each test gets a fresh headless machine with 200000 bytes of heap and a filled sine table,
  // since the table values take part in the results.
  void SetUp() override {
    machine::HeadlessOptions options;
    options.snapDir = snapDir_.path().string();
    machine::startHeadless(options, 200000);
    initSineTable();
  }

  // The generator is seeded right before measuring, so the same seed and settings give the same
  // curve within a test.
  static Characteristic measure(const Change& change, std::uint32_t seed,
                                const CharacteristicProgress& progress = {}) {
    FranckHertzSettings settings;
    change(settings);
    dos::setRandSeed(seed);
    return measureCharacteristic(settings, progress);
  }

  // Lives as long as the fixture, so the snapshot directory exists for the whole test.
  simtest::TempDir snapDir_;
};

// Two thresholds and two seeds each: the spacing of the maxima must lie within 0.5 V of the
// threshold.
TEST_F(CharacteristicTest, MaximaLieTheThresholdApart) {
  struct Case {
    const char* what;
    Change change;
    double spacing_V;
    std::size_t maxima;
  };
  const Case cases[] = {
      {"defaults", [](FranckHertzSettings&) {}, 4.9, 6},
      {"Sprungwert 8.0", [](FranckHertzSettings& s) { s.Sprungwert = 8.0; }, 8.0, 3},
  };
  for (const Case& c : cases) {
    for (const std::uint32_t seed : {1u, 2u}) {
      const Characteristic curve = measure(c.change, seed);
      EXPECT_EQ(curve.end, MeasurementEnd::Complete);
      EXPECT_EQ(curve.points.size(), 60u);
      const std::vector<CharacteristicPoint> maxima = findMaxima(curve.points);
      EXPECT_EQ(maxima.size(), c.maxima) << c.what << ", seed " << seed;
      const std::optional<double> spacing_V = meanMaximaSpacing_V(maxima);
      // ASSERT, because the optional is dereferenced on the next line.
      ASSERT_TRUE(spacing_V.has_value()) << c.what << ", seed " << seed;
      EXPECT_NEAR(*spacing_V, c.spacing_V, 0.5) << c.what << ", seed " << seed;
    }
  }
}

TEST_F(CharacteristicTest, CounterFieldDecidesWhetherAnyElectronArrives) {
  // Below about 4 V the counter field of 1 V stops every electron.
  const Characteristic none = measure([](FranckHertzSettings& s) { s.Sprungwert = 3.0; }, 1);
  ASSERT_EQ(none.points.size(), 60u);
  EXPECT_TRUE(withoutCurrent(none.points));
  EXPECT_TRUE(findMaxima(none.points).empty());

  // Without a counter field every electron arrives at every voltage, and
  // a flat curve has no maximum.
  const Characteristic all = measure([](FranckHertzSettings& s) { s.Gegen_Spannung = 0; }, 1);
  ASSERT_EQ(all.points.size(), 60u);
  // Every point carries the full current of 15 electrons per pass.
  for (const CharacteristicPoint& p : all.points) EXPECT_EQ(p.current, 15.0) << p.ub_V << " V";
  EXPECT_TRUE(findMaxima(all.points).empty());
}

// The progress callback is asked before each point with (done, total), and returning false stops.
// It says yes for done = 0 .. 9, so ten points up to 10 × 0.5 = 5.0 V are kept, and it is asked
// eleven times.
TEST_F(CharacteristicTest, StoppingKeepsThePointsMeasured) {
  std::vector<std::pair<std::size_t, std::size_t>> asked;
  const Characteristic curve = measure([](FranckHertzSettings&) {}, 1,
                                       [&](std::size_t done, std::size_t total) {
                                         asked.emplace_back(done, total);
                                         return done < 10;
                                       });
  EXPECT_EQ(curve.end, MeasurementEnd::Stopped);
  EXPECT_EQ(curve.plannedPoints, 60u);
  EXPECT_EQ(curve.plannedTop_V, 30.0);
  ASSERT_EQ(curve.points.size(), 10u);
  EXPECT_EQ(curve.points.back().ub_V, 5.0);
  ASSERT_EQ(asked.size(), 11u);
  for (std::size_t i = 0; i < asked.size(); ++i) {
    EXPECT_EQ(asked[i], std::make_pair(i, std::size_t{60}));
  }
  // The same seed gives the same points as the whole measurement.
  const Characteristic whole = measure([](FranckHertzSettings&) {}, 1);
  for (std::size_t i = 0; i < curve.points.size(); ++i) {
    EXPECT_EQ(curve.points[i].current, whole.points[i].current) << curve.points[i].ub_V << " V";
  }
}

// With no plate distance or no time step the electrons cannot move. The settings are built here
// directly, so the Delta_T limit of the file reader does not apply.
TEST_F(CharacteristicTest, SettingsWithoutMotionGiveNoPoints) {
  for (const Change& change : {Change([](FranckHertzSettings& s) { s.d = 0; }),
                               Change([](FranckHertzSettings& s) { s.Delta_T = 0; })}) {
    const Characteristic curve = measure(change, 1);
    EXPECT_EQ(curve.end, MeasurementEnd::PassEndedEarly);
    EXPECT_TRUE(curve.points.empty());
  }
}

TEST_F(CharacteristicTest, AThresholdNearZeroRunsOutOfStepsInsteadOfTakingHours) {
  // The default sweep needs a small part of the budget; with a threshold
  // of 0.01 eV every collision restarts an electron, which then barely
  // moves, and the budget ends the measurement with the points before.
  const Characteristic normal = measure([](FranckHertzSettings&) {}, 1);
  EXPECT_EQ(normal.end, MeasurementEnd::Complete);
  EXPECT_LT(normal.steps, kMaxCharacteristicSteps / 10) << normal.steps;

  // The budget is passed as the third argument in place of kMaxCharacteristicSteps, so the slow
  // run ends quickly.
  constexpr std::uint64_t kBudget = 2'000'000;
  FranckHertzSettings crawling;
  crawling.Sprungwert = 0.01;
  dos::setRandSeed(1);
  const Characteristic slow = measureCharacteristic(crawling, {}, kBudget);
  EXPECT_EQ(slow.end, MeasurementEnd::TooSlow);
  // The run uses the budget exactly before it ends as TooSlow.
  EXPECT_EQ(slow.steps, kBudget);
  EXPECT_LT(slow.points.size(), slow.plannedPoints);
}

// A front end whose clock moves a tenth of a second at every look, so the
// program looks for keys at every point; it answers the first polls with
// no key, then with Esc, and a wait for a key with Esc too.
class PollingFrontEnd : public machine::FrontEnd {
 public:
  explicit PollingFrontEnd(int pollsWithoutKey) : pollsWithoutKey_(pollsWithoutKey) {}
  // A blocking wait always gets kKeyBack; non-blocking polls get it only after pollsWithoutKey
  // polls without a key.
  void requestInput(bool blocking) override {
    if (blocking || ++polls_ > pollsWithoutKey_) machine::pushKey(kKeyBack);
  }
  // A delay only advances the fake clock; nothing sleeps.
  void delay(std::uint32_t ms) override { now_ms_ += ms; }
  std::uint64_t nowMs() override { return now_ms_; }
  // Each look advances 100 ms. Example: at 6100 ms, cs = 610, giving second 6 and hundredths 10;
  // the hour stays 12.
  void timeOfDay(int& hour, int& minute, int& second, int& hundredths) override {
    now_ms_ += 100;
    const std::uint64_t cs = now_ms_ / 10;
    hour = 12;
    minute = static_cast<int>(cs / 6000 % 60);
    second = static_cast<int>(cs / 100 % 60);
    hundredths = static_cast<int>(cs % 100);
  }
  void toneOn(unsigned) override {}
  void toneOff() override {}
  void beep(unsigned, unsigned) override {}
  // Only the text is kept; the position and colour arguments are ignored.
  void logText(int, int, int, int, int, int, const std::string& text) override {
    texts.push_back(text);
  }
  std::vector<std::string> texts;

 private:
  int pollsWithoutKey_;
  int polls_ = 0;
  std::uint64_t now_ms_ = 0;
};

// Runs fn with graphics open on a PollingFrontEnd; returns its texts.
std::vector<std::string> textsOfRun(int pollsWithoutKey, const std::function<void()>& fn) {
  auto created = std::make_unique<PollingFrontEnd>(pollsWithoutKey);
  // The raw pointer is taken before ownership moves into the machine, so the texts can still be
  // read after the run.
  PollingFrontEnd* frontEnd = created.get();
  machine::installFrontEnd(std::move(created));
  machine::reset();
  initSineTable();
  // The program body runs inside runHeadless, and the test expects it to return -1.
  const int code = machine::runHeadless([&] {
    int driver = graph::VGA;
    int mode = graph::VGAMED;
    graph::initgraph(driver, mode, std::string(SIM_DRIVER_DIR) + "/");
    // Seeded after graphics are open, so every run of this helper draws the same collisions.
    dos::setRandSeed(1);
    fn();
  });
  EXPECT_EQ(code, -1);
  return frontEnd->texts;
}

bool contains(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST(CharacteristicScreen, EscStopsTheMeasurementAndTheCurveSaysWhere) {
  MeasurementState state;
  const std::vector<std::string> texts = textsOfRun(3, [&] {
    runCharacteristic(FranckHertzSettings{}, state,
                      [](const toolbox::ShortString&) { ADD_FAILURE() << "no message expected"; });
  });
  // Three points measured (0.5, 1.0, 1.5 V) before Esc came.
  EXPECT_TRUE(contains(texts, "Messung abgebrochen nach 1.5 V"));
  EXPECT_TRUE(contains(texts, "Kein Strom:"));  // none below 4 V
  // The progress screen and the curve each took a page.
  EXPECT_EQ(state.drawPage, 0);
}

// The curve is built directly: three points, 60 planned up to 30 V, ended by PassEndedEarly. With
// 0 polls before the key, the first poll already gets kKeyBack.
TEST(CharacteristicScreen, ACurveCutShortByTheSettingsSaysWhere) {
  MeasurementState state;
  const Characteristic cut{
      {{0.5, 0}, {1.0, 0}, {1.5, 2}}, 60, 30.0, MeasurementEnd::PassEndedEarly};
  const std::vector<std::string> texts = textsOfRun(0, [&] { showCurve(cut, state); });
  EXPECT_TRUE(contains(texts, toolbox::cp("Kein Durchgang mehr über 1.5 V")));
  EXPECT_EQ(state.drawPage, 1);
}

// Point i of each case lies at Ub = i + 1 V, so a maximum at 3.5 V is the middle of the plateau
// from 2 V to 5 V.
TEST(CharacteristicMaxima, AreTheMiddlesOfClosedHumps) {
  // Currents at 1 V, 2 V, 3 V, ...
  auto curve = [](const std::vector<double>& currents) {
    std::vector<CharacteristicPoint> points;
    for (std::size_t i = 0; i < currents.size(); ++i) {
      points.push_back({static_cast<double>(i + 1), currents[i]});
    }
    return points;
  };
  struct Case {
    const char* what;
    std::vector<double> currents;
    std::vector<std::pair<double, double>> maxima;  // (Ub, current)
  };
  const Case cases[] = {
      {"one point", {0, 0, 10, 0}, {{3, 10}}},
      {"a plateau, marked in its middle", {0, 15, 15, 15, 15, 0}, {{3.5, 15}}},
      {"a dip within the top band stays one hump", {0, 15, 14, 15, 0}, {{3, 15}}},
      {"the top band is a tenth of the highest current", {0, 15, 13, 0}, {{2, 15}}},
      {"a small current between humps does not join them", {0, 10, 2, 10, 0}, {{2, 10}, {4, 10}}},
      {"still rising at the end", {0, 10, 0, 5, 10}, {{2, 10}}},
      {"high from the start", {10, 10, 0, 10, 0}, {{4, 10}}},
      {"flat", {15, 15, 15}, {}},
      {"no current", {0, 0, 0}, {}},
      {"empty", {}, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<double, double>> found;
    for (const CharacteristicPoint& m : findMaxima(curve(c.currents))) {
      found.emplace_back(m.ub_V, m.current);
    }
    EXPECT_EQ(found, c.maxima) << c.what;
  }
  // The mean of the gaps: (9.25 − 4.25 + 14.0 − 9.25) / 2 = (5 + 4.75) / 2 = 4.875.
  EXPECT_EQ(meanMaximaSpacing_V({{4.25, 15}, {9.25, 15}, {14.0, 15}}), 4.875);
  // A single maximum has no gap, so there is no spacing.
  EXPECT_FALSE(meanMaximaSpacing_V({{4.25, 15}}).has_value());
}

TEST(CharacteristicTable, HasAHeaderAndDecimalCommas) {
  // Whole numbers keep one decimal (21 → "21,0"), and 66/7 = 9.4285… shows as "9,429". Every line
  // ends in CR LF.
  EXPECT_EQ(characteristicTable({{0.5, 0}, {4.25, 15}, {21, 66.0 / 7}, {30, 0.1}}),
            "Ub in V;Strom in Elektronen pro Durchgang\r\n"
            "0,5;0,0\r\n"
            "4,25;15,0\r\n"
            "21,0;9,429\r\n"
            "30,0;0,1\r\n");
  // An empty curve still gives the header line.
  EXPECT_EQ(characteristicTable({}), "Ub in V;Strom in Elektronen pro Durchgang\r\n");
}

}  // namespace
}  // namespace franckhertz
