// franckhertz's prepared experiments: each one's ELK.ini run headless into
// the characteristic ("k", saved with "s"), and what its sentence promises
// checked against what the screen shows and the table, for a few seeds of
// the random collisions.
#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "characteristic_table.h"
#include "franckhertz/characteristic.h"
#include "franckhertz/characteristic_screen.h"
#include "machine/testing/sim_run.h"

namespace franckhertz {
namespace {

using simtest::Experiment;
using simtest::TempDir;

const char* const kSeeds[] = {"1", "2", "3"};

// A value of the experiment's ELK.ini, by its key.
double setting(const Experiment& e, const std::string& key) {
  const std::string& file = e.files.at("ELK.ini");
  const std::regex line("(^|\n)" + std::regex_replace(key, std::regex(R"([()])"), R"(\$&)") +
                        "= *([-0-9.]+)\r");
  std::smatch m;
  if (!std::regex_search(file, m, line)) {
    ADD_FAILURE() << "no " << key << " in ELK.ini";
    return 0;
  }
  return std::stod(m[2]);
}

// German text of a value with one decimal ("18,7").
std::string german(double value) {
  std::string text = std::to_string(static_cast<int>(value * 10 + (value < 0 ? -0.5 : 0.5)));
  if (text.size() < 2) text.insert(0, "0");
  return text.substr(0, text.size() - 1) + "," + text.back();
}

struct Characteristic {
  std::vector<CharacteristicPoint> points;  // from the table
  std::optional<double> shownSpacing_V;     // "Abstand der Maxima: X V"
  bool fewerThanTwo = false;                // "Weniger als zwei Maxima"
};

Characteristic characteristicOf(const Experiment& e, const char* seed) {
  TempDir dir;
  simtest::prepareExperiment(dir, e);
  const simtest::RunResult r =
      simtest::runProgram(PROGRAM_EXE, dir.path(), "\"k\" \"s\" Enter", {{"SIM_SEED", seed}});
  EXPECT_EQ(r.exitCode, 124) << r.stderrText;
  Characteristic c;
  c.points = readTable(dir.readFile(kCharacteristicFile));
  const std::regex spacing("Abstand der Maxima: ([0-9.]+) V");
  for (const std::string& line : simtest::readLogLines(dir.path() / "text.log")) {
    std::smatch m;
    if (std::regex_search(line, m, spacing)) c.shownSpacing_V = std::stod(m[1]);
    c.fewerThanTwo = c.fewerThanTwo || line.find("Weniger als zwei Maxima") != std::string::npos;
  }
  return c;
}

TEST(Experiments, EachHasATitleASentenceAndItsSettingsFile) {
  simtest::expectExperimentList("franckhertz", 3, "ELK.ini");
}

// Mercury is the program's own first start: the file it writes then.
TEST(Experiments, MercuryIsTheProgramsOwnSettings) {
  const Experiment e = simtest::readExperiment("franckhertz", "quecksilber");
  TempDir dir;
  dir.copyDriverFiles();
  simtest::runProgram(PROGRAM_EXE, dir.path(), "");
  EXPECT_EQ(e.files.at("ELK.ini"), dir.readFile("ELK.ini"));
  EXPECT_TRUE(e.says("Die Einstellungen des Programms")) << e.observe;
}

// The maxima lie one excitation energy apart, within one voltage step; the
// sentence names that energy, and for neon the range and the count.
TEST(Experiments, MaximaLieTheExcitationEnergyApart) {
  for (const char* name : {"quecksilber", "neon"}) {
    const Experiment e = simtest::readExperiment("franckhertz", name);
    const double excitation_V = setting(e, "Sprungwert (Real)");
    const double step_V = setting(e, "Schrittweite_f\x81r_Spannung (Real)");
    EXPECT_TRUE(e.says("Abstand von etwa " + german(excitation_V) + " V")) << e.observe;
    for (const char* seed : kSeeds) {
      SCOPED_TRACE(std::string(name) + ", seed " + seed);
      const Characteristic c = characteristicOf(e, seed);
      ASSERT_TRUE(c.shownSpacing_V.has_value()) << "the screen shows no spacing";
      EXPECT_NEAR(*c.shownSpacing_V, excitation_V, step_V);
      const std::vector<CharacteristicPoint> maxima = findMaxima(c.points);
      EXPECT_GE(maxima.size(), 2u);
      if (std::string(name) == "neon") {
        EXPECT_EQ(maxima.size(), 2u);
        ASSERT_FALSE(c.points.empty());
        EXPECT_EQ(c.points.back().ub_V, setting(e, "Anfangs_Ub (Real)"));
      }
    }
  }
  const Experiment neon = simtest::readExperiment("franckhertz", "neon");
  EXPECT_TRUE(neon.says("bis " +
                        std::to_string(static_cast<int>(setting(neon, "Anfangs_Ub (Real)"))) +
                        " V") &&
              neon.says("zwei Maxima"))
      << neon.observe;
}

// Without the counter voltage every electron reaches the collector at
// every voltage: the full current throughout, no maximum.
TEST(Experiments, WithoutCounterVoltageEveryElectronArrives) {
  const Experiment e = simtest::readExperiment("franckhertz", "ohne-gegenspannung");
  EXPECT_EQ(setting(e, "Gegen_Spannung (Real)"), 0.0);
  const double electrons = setting(e, "Elektonen_Zahl (Word)");
  for (const char* seed : kSeeds) {
    SCOPED_TRACE(std::string("seed ") + seed);
    const Characteristic c = characteristicOf(e, seed);
    ASSERT_GE(c.points.size(), 60u);
    for (const CharacteristicPoint& p : c.points) EXPECT_EQ(p.current, electrons) << p.ub_V << " V";
    EXPECT_TRUE(findMaxima(c.points).empty());
    EXPECT_TRUE(c.fewerThanTwo);
    EXPECT_FALSE(c.shownSpacing_V.has_value());
  }
  EXPECT_TRUE(e.says("beim vollen Strom") && e.says("die Maxima verschwinden")) << e.observe;
}

}  // namespace
}  // namespace franckhertz
