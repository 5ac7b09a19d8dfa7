// chargefield's prepared experiments: each one's Lad_bild.rec (written by
// the build from the values typed into the form) run headless into the
// picture, the profile ("v", saved with "s") and the probe, and what its
// sentence promises checked against what they show, with the field
// formula worked out here (reference.h).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "chargefield/probe.h"
#include "chargefield/profile.h"
#include "machine/testing/sim_run.h"
#include "reference.h"
#include "screen_reading.h"

namespace chargefield {
namespace {

using simtest::Experiment;
using simtest::TempDir;

std::int32_t little(const std::string& bytes, int offset, int size) {
  std::uint32_t value = 0;
  for (int k = size - 1; k >= 0; --k) {
    value = (value << 8) | static_cast<std::uint8_t>(bytes[offset + k]);
  }
  if (size == 2) return static_cast<std::int16_t>(value);
  return static_cast<std::int32_t>(value);
}

// The spheres of an experiment's record.
reference::Params spheresOf(const Experiment& e) {
  const std::string& record = e.files.at("Lad_bild.rec");
  reference::Params p;
  p.x1 = little(record, 0, 4);
  p.y1 = little(record, 4, 4);
  p.x2 = little(record, 8, 4);
  p.y2 = little(record, 12, 4);
  p.q1 = little(record, 16, 2);
  p.q2 = little(record, 18, 2);
  p.sign = little(record, 20, 2);
  return p;
}

// German text of a value, with a decimal comma and no trailing zeros.
std::string german(double value) {
  std::string text = std::to_string(value);
  text.erase(text.find_last_not_of('0') + 1);
  if (text.back() == '.') text.pop_back();
  for (char& c : text) {
    if (c == '.') c = ',';
  }
  return text;
}

// The profile of an experiment: the crossings its screen names and the
// table's samples (x; value, none inside a sphere).
struct ShownProfile {
  std::string crossingRow;
  std::vector<double> crossings;
  std::vector<std::pair<int, std::optional<double>>> samples;
};

ShownProfile profileOf(const Experiment& e) {
  TempDir dir;
  simtest::prepareExperiment(dir, e);
  EXPECT_EQ(
      simtest::runProgram(PROGRAM_EXE, dir.path(), "F10 \"v\" snap:profile \"s\" Enter").exitCode,
      124);
  ShownProfile shown;
  const simtest::Snapshot profile = simtest::readSnapshot(dir.path(), "profile");
  for (const char* start : {"Nullstellen bei x = ", "Nullstelle bei x = ", "Keine Nullstelle"}) {
    if (shown.crossingRow.empty()) shown.crossingRow = rowStarting(profile, start);
  }
  shown.crossings = numbersIn(shown.crossingRow);
  std::istringstream table(dir.readFile(kProfileFile));
  std::string line;
  std::getline(table, line);  // the header
  while (std::getline(table, line)) {
    // distance; x; y; value
    std::vector<std::string> cells;
    std::istringstream row(line.substr(0, line.find('\r')));
    for (std::string cell; std::getline(row, cell, ';');) cells.push_back(cell);
    if (cells.size() < 3) continue;
    std::optional<double> value;
    if (cells.size() == 4 && !cells[3].empty()) value = numbersIn(cells[3]).at(0);
    shown.samples.push_back({std::stoi(cells[1]), value});
  }
  return shown;
}

TEST(Experiments, EachHasATitleASentenceAndItsRecordWithTheChargesOfItsTitle) {
  const std::vector<Experiment> experiments = simtest::readExperiments("chargefield");
  ASSERT_EQ(experiments.size(), 4u);
  for (const Experiment& e : experiments) {
    SCOPED_TRACE(e.name);
    EXPECT_FALSE(e.observe.empty());
    ASSERT_EQ(e.files.size(), 1u);
    ASSERT_EQ(e.files.count("Lad_bild.rec"), 1u);
    ASSERT_EQ(e.files.at("Lad_bild.rec").size(), 24u);
    const reference::Params p = spheresOf(e);
    const auto charge = [](long long q) {
      return (q < 0 ? "−" : "+") + std::to_string(std::llabs(q));
    };
    EXPECT_NE(e.title.find("(" + charge(p.q1) + " und " + charge(p.q2) + ")"), std::string::npos)
        << e.title;
    EXPECT_EQ(p.sign, 1);
  }
}

// The unequal charges are the program's own first start.
TEST(Experiments, UnequalChargesAreTheProgramsOwnRecord) {
  const Experiment e = simtest::readExperiment("chargefield", "ungleiche-ladungen");
  TempDir dir;
  simtest::runProgram(PROGRAM_EXE, dir.path(), "");
  EXPECT_EQ(e.files.at("Lad_bild.rec"), dir.readFile("Lad_bild.rec"));
  EXPECT_TRUE(e.says("Die Einstellungen des Programms")) << e.observe;
}

// Where the profile crosses zero, as the screen names it: at the places
// the formula gives (q1 / r1 + q2 / r2 = 0 on the line), and in the
// sentence as the screen shows them.
TEST(Experiments, TheProfileCrossesZeroWhereTheSentenceSays) {
  const struct {
    const char* name;
    std::vector<double> crossings;
  } cases[] = {
      // Half way between equal and opposite charges.
      {"dipol", {(75 + 200) / 2.0}},
      {"gleiche-ladungen", {}},
      // A quarter and a half of the distance from the -10 sphere.
      {"ungleiche-ladungen", {200 - 125 / 4.0, 200 + 125 / 2.0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Experiment e = simtest::readExperiment("chargefield", c.name);
    const ShownProfile shown = profileOf(e);
    ASSERT_EQ(shown.crossings.size(), c.crossings.size()) << shown.crossingRow;
    for (std::size_t k = 0; k < c.crossings.size(); ++k) {
      EXPECT_NEAR(shown.crossings[k], c.crossings[k], 0.1);
      EXPECT_TRUE(e.says("x = " + german(shown.crossings[k]))) << e.observe;
    }
    if (c.crossings.empty()) {
      EXPECT_EQ(shown.crossingRow.rfind("Keine Nullstelle", 0), 0u) << shown.crossingRow;
      EXPECT_TRUE(e.says("keine Nullstelle")) << e.observe;
    } else {
      EXPECT_TRUE(e.says(c.crossings.size() == 1 ? "genau eine Nullstelle" : "zwei Nullstellen"))
          << e.observe;
    }
  }
}

// Two equal positive charges: positive everywhere along the line, lowest
// between the spheres in the middle.
TEST(Experiments, EqualChargesArePositiveEverywhereAndLowestInTheMiddle) {
  const Experiment e = simtest::readExperiment("chargefield", "gleiche-ladungen");
  const reference::Params p = spheresOf(e);
  const ShownProfile shown = profileOf(e);
  ASSERT_GT(shown.samples.size(), 250u);
  double lowest = 1e9;
  std::vector<int> lowestAt;
  for (const auto& [x, value] : shown.samples) {
    if (!value) continue;
    EXPECT_GT(*value, 0) << "x = " << x;
    if (x <= p.x1 || x >= p.x2) continue;
    if (*value < lowest) {
      lowest = *value;
      lowestAt.clear();
    }
    if (*value == lowest) lowestAt.push_back(x);
  }
  ASSERT_FALSE(lowestAt.empty());
  const double middle = (lowestAt.front() + lowestAt.back()) / 2.0;
  EXPECT_EQ(middle, (p.x1 + p.x2) / 2.0);
  EXPECT_TRUE(e.says("überall positiv") && e.says("in der Mitte, bei x = " + german(middle)))
      << e.observe;
}

// Close together, the two charges act from some way off like one charge
// of their sum in their middle: the probe 80 pixels above and 80 pixels
// beside the middle reads nearly the same, within 5 % of that charge's
// value.
TEST(Experiments, SpheresCloseTogetherActLikeOneChargeFromSomeWayOff) {
  const Experiment e = simtest::readExperiment("chargefield", "kugeln-nah");
  const reference::Params p = spheresOf(e);
  const int middleX = static_cast<int>((p.x1 + p.x2) / 2), middleY = static_cast<int>(p.y1);
  ASSERT_EQ(p.y1, p.y2);
  ASSERT_LE(std::llabs(p.x2 - p.x1), 20) << "close together";
  const int away = 80;
  TempDir dir;
  simtest::prepareExperiment(dir, e);
  const std::string script =
      "F10 Right " + arrows(kProbeStartX, kProbeStartY, middleX, middleY - away) + "snap:above " +
      arrows(middleX, middleY - away, middleX + away, middleY) + "snap:beside";
  EXPECT_EQ(simtest::runProgram(PROGRAM_EXE, dir.path(), script).exitCode, 124);
  const BoxText above = boxText(simtest::readSnapshot(dir.path(), "above"));
  const BoxText beside = boxText(simtest::readSnapshot(dir.path(), "beside"));
  ASSERT_EQ(above.value.rfind("Potential ", 0), 0u) << above.value;
  ASSERT_EQ(beside.value.rfind("Potential ", 0), 0u) << beside.value;
  const double one = 100 * (100 * (p.q1 + p.q2) / static_cast<double>(away)) / reference::scan(p);
  EXPECT_NEAR(numberAfter(above.value, "Potential "), one, 0.05 * one);
  EXPECT_NEAR(numberAfter(beside.value, "Potential "), one, 0.05 * one);
  EXPECT_TRUE(e.says("Ladung +" + std::to_string(p.q1 + p.q2)) &&
              e.says(std::to_string(away) + " Pixel über und " + std::to_string(away) +
                     " Pixel neben der Mitte"))
      << e.observe;
}

}  // namespace
}  // namespace chargefield
