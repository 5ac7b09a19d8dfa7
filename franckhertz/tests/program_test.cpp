// The program end to end: the executable runs headless in a directory of
// its own with a key script; the tests read its snapshots, logs and files.
#include "franckhertz/program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "characteristic_table.h"
#include "franckhertz/characteristic.h"
#include "franckhertz/characteristic_screen.h"
#include "machine/testing/sim_run.h"
#include "toolbox/types.h"

namespace franckhertz {
namespace {

namespace fs = std::filesystem;

const std::string kVoltageTextPrefix = "100 5 15 7 2 Ub: ";
// The current text has its own fields, so its lines never match the voltage prefix; logged() turns
// "0 500 5 15 7 2 Strom: 15e " into "0 15e ".
const std::string kCurrentTextPrefix = "500 5 15 7 2 Strom: ";

// Settings file lines by key; only the entries a test changes matter, the
// rest are the defaults. A change without "=" leaves the key out.
std::string settingsFile(const std::vector<std::string>& changed) {
  // These defaults give the voltage text "21.0 Volt (+/-) 0.5" and the 15 electrons that the tests
  // expect. The file keeps this order whatever the changes are.
  std::vector<std::string> lines = {
      "Sprungwert (Real)= 4.9",
      "Anfangs_Ub (Real)=21.0",
      "Schrittweite_für_Spannung (Real)= 0.5",
      "Gegen_Spannung (Real)=1.0",
      "Delta_T (Real)=0.0000030",
      "Gas_Dichte (Word)=1",
      "Elektonen_Zahl (Word)=15",
      "Winkel_Abweichung (Word)=10",
      "d (Real)= 53.0000",
      "Anpass_Faktor (Real)=   9.000",
      "BGI_Pfad=",
      "Edit_Pfad=none.exe",
  };
  // Every change replaces each default line that begins with its key. The key is the text before
  // "=", or the whole change when it has no "=".
  for (const std::string& change : changed) {
    // When there is no "=", find gives npos and substr keeps the whole string. "Gas_Dichte (Word)"
    // then replaces its line with a line that has no "=", and that line is dropped below.
    const std::string key = change.substr(0, change.find('='));
    for (std::string& line : lines) {
      // rfind from position 0 is a starts-with test, so a key only matches lines that begin with
      // it, not lines that merely contain it.
      if (line.rfind(key, 0) == 0) line = change;
    }
  }
  std::string file;
  for (const std::string& line : lines) {
    // Only lines with "=" are written, each passed through toolbox::cp and ended with CR LF, so a
    // key left out is missing from the file altogether.
    if (line.find('=') != std::string::npos) file += toolbox::cp(line) + "\r\n";
  }
  return file;
}

// One run of the executable together with the text lines it logged.
struct ProgramRun {
  simtest::RunResult result;
  std::vector<std::string> texts;  // text.log
};

// gtest builds a new fixture for each test, so each test starts with an empty dir_. Tests that
// loop over cases reuse that directory between runs.
class ProgramTest : public ::testing::Test {
 protected:
  // Runs the executable with the key script in dir_ as its directory, then reads text.log from the
  // same place.
  ProgramRun run(const std::string& script) {
    ProgramRun r;
    r.result = simtest::runProgram(PROGRAM_EXE, dir_.path(), script);
    r.texts = simtest::readLogLines(dir_.path() / "text.log");
    return r;
  }

  // The lines of text.log that start (after the page) with prefix.
  static std::vector<std::string> logged(const ProgramRun& r, const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& line : r.texts) {
      // blank ends the page number, which is the first field of every text line.
      const std::size_t blank = line.find(' ');
      if (line.compare(blank + 1, prefix.size(), prefix) == 0) {
        // Keeps the page, a single space and the text after the prefix. Tests can therefore check
        // both the page a text was drawn on and its wording.
        found.push_back(line.substr(0, blank) + " " + line.substr(blank + 1 + prefix.size()));
      }
    }
    return found;
  }

  // Joins the snapshot's text rows with newlines, so a message can be found with find wherever it
  // stands on the screen.
  std::string screenText(const std::string& snapshot) {
    std::string shown;
    for (const std::string& row : simtest::readSnapshot(dir_.path(), snapshot).text) {
      shown += row + "\n";
    }
    return shown;
  }

  simtest::TempDir dir_;
};

// Script tokens in quotes are typed, snap:name takes a snapshot, and named keys are pressed.
// chr:92 types the backslash that the stored answer "bgi\" ends with.
TEST_F(ProgramTest, FirstStartAsksForTheDriverDrawsThePassesAndSaysGoodbye) {
  // The driver files go into the subdirectory bgi, so the program cannot find them at first and
  // has to ask for their path.
  dir_.copyDriverFiles("bgi");
  // There is no ELK.ini yet. The program creates it with the defaults and the answer; "+" draws a
  // second pass and Esc quits.
  const ProgramRun r = run("snap:prompt \"bgi\" chr:92 Enter snap:first \"+\" Esc");
  EXPECT_EQ(r.result.exitCode, 0) << r.result.stderrText;

  const simtest::Snapshot prompt = simtest::readSnapshot(dir_.path(), "prompt");
  EXPECT_EQ(prompt.textAt(1, 1, 37), "initialisiere sin-cos-Tabelle ... ok ");
  EXPECT_EQ(prompt.textAt(1, 2, 29), "lese Konfigarationsdatei ... ");
  EXPECT_EQ(prompt.textAt(1, 3, 28), "egavga.bgi nicht gefunden ! ");
  EXPECT_EQ(prompt.textAt(1, 4, 29), "Pfad zu dem GX-BGI-Verzeichni");

  const std::string file = dir_.readFile("ELK.ini");
  // The answer is stored with its trailing backslash, followed by its comment line.
  EXPECT_NE(file.find("\r\nBGI_Pfad=bgi\\\r\n#Pfad zu den BGI-Dateien\r\n"), std::string::npos);
  EXPECT_EQ(file.rfind("Sprungwert (Real)= 4.9\r\n", 0), 0u);

  // The first picture: plates, grid, start rows.
  const simtest::Snapshot first = simtest::readSnapshot(dir_.path(), "first");
  ASSERT_EQ(first.mode, "graphics");
  EXPECT_EQ(first.visualPage, 0);
  // The same spread as startRow: 40 + round(290/15 × (i − 0.5)). For i = 1 this is 40 +
  // round(9.67) = 50. The product 29(2i − 1)/3 never ends in .5, so no ties come up.
  std::set<int> startRows;
  for (int i = 1; i <= 15; ++i)
    startRows.insert(40 + static_cast<int>(std::nearbyint((290.0 / 15) * (i - 0.5))));
  int gridWhite = 0;
  for (int y = 40; y <= 330; ++y) {
    // Column 60 is the cathode: white, except at the start rows, where the tracks begin in colour
    // 10.
    EXPECT_EQ(first.pixel(60, y), startRows.count(y) ? 10 : 15) << "cathode row " << y;
    const int collector = first.pixel(580, y);
    // The collector may be covered in colour 14 where a track ends on it.
    EXPECT_TRUE(collector == 15 || collector == 14) << "collector row " << y;
    // The grid is dotted, two pixels on and two off from its top.
    const int grid = first.pixel(550, y);
    // On the off rows of the dotted grid the pixel is never white. The on rows are only counted,
    // because tracks can paint over them.
    if ((y - 40) % 4 >= 2) {
      EXPECT_NE(grid, 15) << "grid row " << y;
    } else {
      gridWhite += grid == 15;
    }
  }
  EXPECT_GT(gridWhite, 60);  // of 73, a few hidden under tracks
  // One row above and one below the plates stay black.
  for (int y : {39, 331}) {
    EXPECT_EQ(first.pixel(60, y), 0);
    EXPECT_EQ(first.pixel(580, y), 0);
  }

  // Texts of the two passes: the start voltage and one step up with "+".
  ASSERT_EQ(r.texts.size(), 6u);
  // Each pass logs three texts: the voltage, the credit line and the current. The second pass goes
  // to page 1 at 21.0 + 0.5 V.
  EXPECT_EQ(r.texts[0], "0 100 5 15 7 2 Ub: 21.0 Volt (+/-) 0.5");
  EXPECT_EQ(r.texts[1], "0 200 320 15 7 2 Physik-Simulationen (MIT)");
  EXPECT_TRUE(std::regex_match(r.texts[2], std::regex("0 500 5 15 7 2 Strom: [0-9]+e ")))
      << r.texts[2];
  EXPECT_EQ(r.texts[3], "1 100 5 15 7 2 Ub: 21.5 Volt (+/-) 0.5");
  EXPECT_TRUE(std::regex_match(r.texts[5], std::regex("1 500 5 15 7 2 Strom: [0-9]+e ")))
      << r.texts[5];

  // The farewell screen: a blinking red project name in a white line.
  const simtest::Snapshot bye = simtest::readSnapshot(dir_.path(), "exit");
  // After Esc the program leaves graphics and writes its farewell in text mode.
  ASSERT_EQ(bye.mode, "text");
  EXPECT_EQ(bye.text[0], std::string(80, ' '));
  const std::size_t nameAt = bye.text[1].find("Physik-Simulationen");
  ASSERT_NE(nameAt, std::string::npos) << bye.text[1];
  EXPECT_NE(bye.text[1].find("MIT"), std::string::npos) << bye.text[1];
  // find gives a 0-based index, while cellAttr and textAt count columns and rows from 1. Row 2 is
  // therefore text[1].
  const int nameColumn = static_cast<int>(nameAt) + 1;
  EXPECT_EQ(bye.cellAttr(nameColumn - 1, 2), 0x0F);
  // The 19 cells are exactly the letters of "Physik-Simulationen"; the cells on either side are
  // white again.
  for (int c = 0; c < 19; ++c) EXPECT_EQ(bye.cellAttr(nameColumn + c, 2), 0x84);
  EXPECT_EQ(bye.cellAttr(nameColumn + 19, 2), 0x0F);
  EXPECT_EQ(bye.textAt(1, 3, 76),
            std::string(30, ' ') + ".......bis zum nächsten Mal in diesem Programm");
  EXPECT_EQ(bye.cellAttr(31, 3), 0x0F);
  // The text attribute is back at 07h and the cursor stands below the three farewell lines.
  EXPECT_EQ(bye.attr, 0x07);
  EXPECT_EQ(bye.cursorY, 4);
}

TEST_F(ProgramTest, DriverPromptAsksAgainUntilTheDriverIsFoundAndStoresTheAnswer) {
  dir_.copyDriverFiles("bgi");
  struct Case {
    const char* what;
    bool fileThere;
    std::string expectedFile;  // the whole file, or (when created) the part around the answer
  };
  // Without a file, the program writes one and only its end is checked. With an existing file,
  // only the empty BGI_Pfad line may change.
  const Case cases[] = {
      {"file created", false,
       "\r\nBGI_Pfad=bgi\\\r\n#Pfad zu den BGI-Dateien\r\nEdit_Pfad=\r\n#Pfadangabe des "
       "bevorzugten Editors\r\n"},
      {"empty BGI_Pfad", true, settingsFile({"BGI_Pfad=bgi\\"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The file from the case before is removed, so each case starts from its own state.
    fs::remove(dir_.path() / "ELK.ini");
    if (c.fileThere) dir_.writeFile("ELK.ini", settingsFile({}));
    // The first answer does not hold the driver, so the prompt comes again. The snapshot is taken
    // before the second answer.
    const ProgramRun r = run("\"wrong\" chr:92 Enter snap:again \"bgi\" chr:92 Enter Esc");
    EXPECT_EQ(r.result.exitCode, 0) << r.result.stderrText;
    const simtest::Snapshot again = simtest::readSnapshot(dir_.path(), "again");
    EXPECT_EQ(again.textAt(1, 3, 28), "egavga.bgi nicht gefunden ! ");
    EXPECT_EQ(again.textAt(1, 4, 58),
              "Pfad zu dem GX-BGI-Verzeichnis? (z.B.: D:\\gx\\bgi\\ ) wrong\\");
    // A blank row separates the failed attempt from the repeated message.
    EXPECT_EQ(again.text.at(4).find_first_not_of(' '), std::string::npos);
    // The message names the path that was tried, placed in front of the driver's name.
    EXPECT_EQ(again.textAt(1, 6, 34), "wrong\\egavga.bgi nicht gefunden ! ");
    EXPECT_EQ(again.textAt(1, 7, 52), "Pfad zu dem GX-BGI-Verzeichnis? (z.B.: D:\\gx\\bgi\\ ) ");
    // Only the answer that holds the driver is stored, once, in its place.
    const std::string file = dir_.readFile("ELK.ini");
    if (c.fileThere) {
      EXPECT_EQ(file, c.expectedFile);
    } else {
      EXPECT_TRUE(file.ends_with(c.expectedFile)) << file;
    }
    EXPECT_EQ(file.find("wrong"), std::string::npos) << file;
    // One pass is drawn, on page 0, and only after the right answer.
    EXPECT_EQ(logged(r, kVoltageTextPrefix), std::vector<std::string>{"0 21.0 Volt (+/-) 0.5"});
  }
}

TEST_F(ProgramTest, MissingKeysAreReportedInReadingOrderAndReadAsZero) {
  dir_.copyDriverFiles();
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::string> reported;  // keys in the order of their messages
    std::string voltages;               // voltage texts of the passes, joined
  };
  // The program reports missing keys in its own reading order, not the order of the file. Each
  // message waits for Enter.
  const Case cases[] = {
      // Nothing at all: no voltage and no step, so the passes end early and
      // "+" changes nothing.
      {"empty file",
       "",
       {"Sprungwert (Real)", "Anfangs_Ub (Real)", "Delta_T (Real)", "Gas_Dichte (Word)", "d (Real)",
        "Anpass_Faktor (Real)", "Elektonen_Zahl (Word)", "Winkel_Abweichung (Word)",
        "Gegen_Spannung (Real)", "Schrittweite_für_Spannung (Real)", "BGI_Pfad", "Edit_Pfad"},
       "0  0.0 Volt (+/-) 0.0|0  0.0 Volt (+/-) 0.0|"},
      {"two keys left out",
       settingsFile({"Schrittweite_für_Spannung (Real)", "Gas_Dichte (Word)"}),
       {"Gas_Dichte (Word)", "Schrittweite_für_Spannung (Real)"},
       "0 21.0 Volt (+/-) 0.0|1 21.0 Volt (+/-) 0.0|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir_.writeFile("ELK.ini", c.file);
    std::string script;
    // One snapshot before each Enter captures each message in turn.
    for (std::size_t i = 0; i < c.reported.size(); ++i) {
      script += "snap:m" + std::to_string(i) + " Enter ";
    }
    // "+" asks for a second pass and Esc quits. The voltages show what the missing keys were read
    // as.
    const ProgramRun r = run(script + "\"+\" Esc");
    EXPECT_EQ(r.result.exitCode, 0) << r.result.stderrText;
    for (std::size_t i = 0; i < c.reported.size(); ++i) {
      const std::string shown = screenText("m" + std::to_string(i));
      EXPECT_NE(shown.find("Achtung: Wert " + c.reported[i]), std::string::npos)
          << c.reported[i] << "\n"
          << shown;
      EXPECT_NE(shown.find("nicht gefunden!"), std::string::npos) << shown;
    }
    std::string voltages;
    for (const std::string& v : logged(r, kVoltageTextPrefix)) voltages += v + "|";
    EXPECT_EQ(voltages, c.voltages);
  }
}

TEST_F(ProgramTest, CurrentCountsTheCollectedElectrons) {
  dir_.copyDriverFiles();
  struct Case {
    std::vector<std::string> settings;
    const char* current;
  };
  // With no counter voltage every electron arrives. With no electrons the count is 0. A single
  // electron without counter voltage gives 1.
  const Case cases[] = {
      {{"Gegen_Spannung (Real)=0"}, "0 15e "},
      {{"Elektonen_Zahl (Word)=0"}, "0 0e "},
      {{"Elektonen_Zahl (Word)=1", "Gegen_Spannung (Real)=0"}, "0 1e "},
  };
  for (const Case& c : cases) {
    dir_.writeFile("ELK.ini", settingsFile(c.settings));
    // Esc right away: only the first pass, on page 0, is logged.
    const ProgramRun r = run("Esc");
    EXPECT_EQ(r.result.exitCode, 0) << c.settings[0];
    EXPECT_EQ(logged(r, kCurrentTextPrefix), std::vector<std::string>{c.current}) << c.settings[0];
  }
}

TEST_F(ProgramTest, VoltageKeysStepDownToZeroAndNoFurther) {
  dir_.copyDriverFiles();
  dir_.writeFile("ELK.ini", settingsFile({"Anfangs_Ub (Real)=1.0"}));
  // Alt-X has the code of "-".
  const ProgramRun r = run("\"-\" Alt-X snap:zero \"-\" \"E\" \"+\" snap:up Esc");
  // 1.0 V and 0.5 V are shown on pages 0 and 1. Alt-X takes Ub to 0.0, and that pass ends early on
  // hidden page 0, so page 1 stays visible. "-" at 0.0 leaves Ub alone but still starts a pass.
  // "E" does nothing. "+" gives 0.5 V, shown on page 0.
  EXPECT_EQ(r.result.exitCode, 0);
  // 1.0 and 0.5 are shown; the passes at 0.0 draw on the hidden page and
  // end there; "E" starts no pass; "+" goes back to 0.5.
  EXPECT_EQ(logged(r, kVoltageTextPrefix),
            (std::vector<std::string>{"0  1.0 Volt (+/-) 0.5", "1  0.5 Volt (+/-) 0.5",
                                      "0  0.0 Volt (+/-) 0.5", "0  0.0 Volt (+/-) 0.5",
                                      "0  0.5 Volt (+/-) 0.5"}));
  // Passes that end early log no current, so only the passes at 1.0, 0.5 and 0.5 V count.
  EXPECT_EQ(logged(r, kCurrentTextPrefix).size(), 3u);
  EXPECT_EQ(simtest::readSnapshot(dir_.path(), "zero").visualPage, 1);
  EXPECT_EQ(simtest::readSnapshot(dir_.path(), "up").visualPage, 0);
}

TEST_F(ProgramTest, MinusGoesBelowZeroAndTheScreenKeepsTheLastPicture) {
  dir_.copyDriverFiles();
  dir_.writeFile("ELK.ini", settingsFile({"Anfangs_Ub (Real)=0.3"}));
  // "-" steps 0.3 to −0.2 because Ub was still positive. The second "-" finds Ub negative and
  // leaves it, but still starts a pass.
  const ProgramRun r = run("snap:first \"-\" snap:below \"-\" \"+\" snap:back Esc");
  EXPECT_EQ(r.result.exitCode, 0);
  // -0.2 V is drawn on the hidden page and the pass ends there; a second
  // "-" leaves it; "+" comes back to 0.3 V and shows that page.
  EXPECT_EQ(logged(r, kVoltageTextPrefix),
            (std::vector<std::string>{"0  0.3 Volt (+/-) 0.5", "1 -0.2 Volt (+/-) 0.5",
                                      "1 -0.2 Volt (+/-) 0.5", "1  0.3 Volt (+/-) 0.5"}));
  // Both passes at −0.2 V end early, so only the 0.3 V passes log a current.
  EXPECT_EQ(logged(r, kCurrentTextPrefix).size(), 2u);
  const simtest::Snapshot first = simtest::readSnapshot(dir_.path(), "first");
  const simtest::Snapshot below = simtest::readSnapshot(dir_.path(), "below");
  EXPECT_EQ(below.visualPage, 0);
  // idx compares the whole picture: the early pass never touched the visible page 0.
  EXPECT_TRUE(below.idx == first.idx) << "the 0.3 V picture stays on the screen";
  EXPECT_EQ(simtest::readSnapshot(dir_.path(), "back").visualPage, 1);
}

TEST_F(ProgramTest, F1AndSemicolonShowTheHelpQuietlyAndRecompute) {
  dir_.copyDriverFiles();
  // F1 and ";" show the same box. After each Enter a new pass follows, and so does one after
  // Alt-D.
  dir_.writeFile("ELK.ini", settingsFile({}));
  // Alt-D has the code of Space.
  const ProgramRun r = run("F1 snap:help Enter \";\" snap:help2 Enter Alt-D Esc");
  EXPECT_EQ(r.result.exitCode, 0);
  const std::vector<std::string> box = {
      "╔══════════════════════════════════════════════════════════╗",
      "║ F1    : zeigt diese Hilfe an                             ║",
      "║ Space : neue Berechnung für aktuelles Ub                 ║",
      "║ +     : erhöht Ub um einen bestimmten Wert               ║",
      "║ -     : erniedriegt Ub um einen bestimmten Wert          ║",
      "║ e     : ermöglicht das Editieren der Konfiguartionsdatei ║",
      "║ k     : misst die Kennlinie I(Ub)                        ║",
      "║ ESC   : beendet das Programm                             ║",
      "╚══════════════════════════════════════════════════════════╝",
  };
  // The box stands at column 10, rows 7 to 15, and is 60 cells wide in both snapshots.
  for (const char* name : {"help", "help2"}) {
    const simtest::Snapshot help = simtest::readSnapshot(dir_.path(), name);
    ASSERT_EQ(help.mode, "text") << name;
    for (std::size_t i = 0; i < box.size(); ++i) {
      EXPECT_EQ(help.textAt(10, 7 + static_cast<int>(i), 60), box[i]) << name << " row " << i;
    }
  }
  // No tone is logged: the help box opens without a beep.
  EXPECT_TRUE(simtest::readLogLines(dir_.path() / "tones.log").empty());
  // A new pass after each box, on alternating pages.
  std::vector<std::string> pages;
  // The first character of each logged current line is its page. Four passes alternate between
  // pages 0 and 1.
  for (const std::string& line : logged(r, kCurrentTextPrefix)) pages.push_back(line.substr(0, 1));
  EXPECT_EQ(pages, (std::vector<std::string>{"0", "1", "0", "1"}));
}

// Sorted, so the comparisons of directory contents do not depend on the order of directory
// iteration.
std::vector<std::string> namesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(ProgramTest, CharacteristicIsMeasuredShownSavedAndLeftForANewPass) {
  dir_.copyDriverFiles();
  dir_.writeFile("ELK.ini", settingsFile({}));
  // "k" measures and shows the curve, "s" saves the table and opens a box, and Enter closes it.
  // The first Esc goes back to the tube and the second quits.
  const ProgramRun r = run("\"k\" snap:curve \"s\" snap:saved Enter snap:again Esc snap:tube Esc");
  ASSERT_EQ(r.result.exitCode, 0) << r.result.stderrText;

  // The table holds the 60 points from 0.5 V to 30 V, and each of them
  // lies on the curve shown.
  const std::vector<CharacteristicPoint> points = readTable(dir_.readFile(kCharacteristicFile));
  ASSERT_EQ(points.size(), 60u);
  // The scale is built from the table, with 60 points up to 30 V and a complete measurement, so it
  // maps each point to the pixel where the curve screen drew it.
  const CurveScale scale = curveScale({points, 60, 30.0, MeasurementEnd::Complete});
  const simtest::Snapshot curve = simtest::readSnapshot(dir_.path(), "curve");
  ASSERT_EQ(curve.mode, "graphics");
  for (std::size_t i = 0; i < points.size(); ++i) {
    // Point i is at 0.5 × (i + 1) V: 0.5 V first and 30 V last.
    EXPECT_NEAR(points[i].ub_V, 0.5 * static_cast<double>(i + 1), 1e-9);
    const int colour = curve.pixel(scale.x(points[i].ub_V), scale.y(points[i].current));
    EXPECT_TRUE(colour == kCurveColour || colour == kMaximumColour)
        << points[i].ub_V << " V: colour " << colour;
  }
  // The spacing written on the screen is that of the table's maxima.
  const std::vector<CharacteristicPoint> maxima = findMaxima(points);
  const std::optional<double> spacing_V = meanMaximaSpacing_V(maxima);
  ASSERT_TRUE(spacing_V.has_value());
  EXPECT_NEAR(*spacing_V, 4.9, 0.5);
  // The spacing text has its own fields. substr(2) drops the page and its space.
  const std::vector<std::string> spacing = logged(r, "400 5 15 7 2 ");
  ASSERT_FALSE(spacing.empty());
  EXPECT_EQ(spacing.front().substr(2), spacingText(*spacing_V));
  for (const CharacteristicPoint& m : maxima) {
    // Each maximum has a mark three pixels above its curve point.
    EXPECT_EQ(curve.pixel(scale.x(m.ub_V), scale.y(m.current) - 3), kMaximumColour) << m.ub_V;
  }

  // The box says where the table went, without the alarm; the same curve
  // comes back after it.
  const std::string box = screenText("saved");
  EXPECT_NE(box.find("Die Kennlinie steht in"), std::string::npos) << box;
  EXPECT_NE(box.find((dir_.path() / kCharacteristicFile).string()), std::string::npos) << box;
  EXPECT_TRUE(simtest::readLogLines(dir_.path() / "tones.log").empty());
  // Closing the box brings back exactly the picture that was there before.
  EXPECT_EQ(simtest::readSnapshot(dir_.path(), "again").idx, curve.idx);

  // Esc: a new pass at the voltage of before.
  const std::vector<std::string> voltages = logged(r, kVoltageTextPrefix);
  // Two voltage texts: the first pass, and the new pass after Esc at the unchanged 21.0 V.
  ASSERT_EQ(voltages.size(), 2u);
  EXPECT_EQ(voltages.back().substr(2), "21.0 Volt (+/-) 0.5");
  EXPECT_EQ(logged(r, kCurrentTextPrefix).size(), 2u);
  EXPECT_EQ(simtest::readSnapshot(dir_.path(), "tube").pixel(60, 40), 15);
}

TEST_F(ProgramTest, CharacteristicScreenSaysWhyThereIsNoSpacing) {
  dir_.copyDriverFiles();
  struct Case {
    std::vector<std::string> settings;
    std::vector<std::string> verdict;  // heading texts besides the title
  };
  // Each setting leads to one verdict below the title: no current at any voltage, a flat curve
  // with fewer than two maxima, or no pass at all.
  const Case cases[] = {
      // Below about 4 V the counter field lets no electron through.
      {{"Sprungwert (Real)= 3.0"},
       {"Kein Strom:", "Bei keiner Spannung erreicht ein Elektron die Anode."}},
      // Every electron arrives everywhere: a flat curve.
      {{"Gegen_Spannung (Real)=0"}, {"Weniger als zwei Maxima"}},
      {{"d (Real)=0"},
       {"Keine Messpunkte:", toolbox::cp("Mit diesen Einstellungen gibt es keinen Durchgang.")}},
  };
  for (const Case& c : cases) {
    dir_.writeFile("ELK.ini", settingsFile(c.settings));
    // "k" measures, the first Esc leaves the curve screen for a pass and the second quits.
    const ProgramRun r = run("\"k\" Esc Esc");
    EXPECT_EQ(r.result.exitCode, 0) << c.settings[0];
    // The large texts of the curve screen besides its title.
    std::vector<std::string> headings;
    // Large texts are logged with these fields on page 0 or 1. The group captures the text alone.
    const std::regex heading("[01] [0-9]+ [0-9]+ 15 7 2 (.*)");
    const std::set<std::string> others = {"Kennlinie I(Ub)", "Physik-Simulationen (MIT)"};
    for (const std::string& line : r.texts) {
      std::smatch match;
      if (!std::regex_match(line, match, heading)) continue;
      const std::string text = match[1];
      // Texts that appear on every run (title, credit, voltage, current and the progress line) are
      // skipped, so only the verdict is left.
      if (others.count(text) || text.rfind("Ub: ", 0) == 0 || text.rfind("Strom: ", 0) == 0 ||
          text.rfind("wird gemessen: ", 0) == 0) {
        continue;
      }
      headings.push_back(text);
    }
    EXPECT_EQ(headings, c.verdict) << c.settings[0];
  }
}

TEST_F(ProgramTest, CharacteristicInAReadOnlyDirectoryIsRefusedAndLosesNothing) {
  struct Case {
    const char* what;
    bool tableBefore;     // a Kennlinie.csv of yesterday is there
    const char* outcome;  // what the box says of the file
  };
  const Case cases[] = {
      {"old table", true, "Die Datei bleibt, wie sie war. Verzeichnis:"},
      {"no table", false, "Es wurde keine Datei angelegt. Verzeichnis:"},
  };
  for (const Case& c : cases) {
    simtest::TempDir dir;
    dir.copyDriverFiles();
    dir.writeFile("ELK.ini", settingsFile({"BGI_Pfad=.\\"}));
    // When there is an old table, it must survive the refused save byte for byte.
    if (c.tableBefore) dir.writeFile(kCharacteristicFile, "the table of yesterday\r\n");
    const std::vector<std::string> before = namesIn(dir.path());
    simtest::TempDir snaps;
    // The snapshots and logs go to a directory of their own, which the ordinary user may write to
    // while dir cannot be written.
    simtest::giveToOrdinaryUser(snaps.path());
    // Nobody may create anything in the directory; as root the run takes
    // an ordinary user, whom file modes stop.
    fs::permissions(dir.path(), fs::perms(0555));
    // "k" measures, "s" tries to save, and Enter closes the error box. The first Esc goes back to
    // the tube and the second quits.
    const simtest::RunResult result = simtest::runProgram(
        PROGRAM_EXE, dir.path(), "\"k\" \"s\" snap:refused Enter Esc Esc",
        {{"SIM_SNAP_DIR", snaps.path().string()}}, simtest::ProcessLimits{.asOrdinaryUser = true});
    // Write access is restored right after the run, before the checks read the directory and
    // before TempDir removes it.
    fs::permissions(dir.path(), fs::perms(0755));
    EXPECT_EQ(result.exitCode, 0) << c.what << ": " << result.stderrText;

    std::string box;
    for (const std::string& row : simtest::readSnapshot(snaps.path(), "refused").text) {
      box += row + "\n";
    }
    EXPECT_NE(box.find("Kennlinie.csv konnte nicht geschrieben werden:"), std::string::npos) << box;
    // The box gives error 5 in words and as a number.
    EXPECT_NE(box.find("Zugriff verweigert (Fehler 5)"), std::string::npos) << box;
    EXPECT_NE(box.find(c.outcome), std::string::npos) << c.what << "\n" << box;
    EXPECT_NE(box.find(dir.path().string()), std::string::npos) << box;
    // Unlike a successful save, the refusal sounds the alarm.
    EXPECT_FALSE(simtest::readLogLines(snaps.path() / "tones.log").empty());  // the alarm
    // The same names as before: no new table and no temporary file was left behind.
    EXPECT_EQ(namesIn(dir.path()), before) << c.what;
    if (c.tableBefore) {
      EXPECT_EQ(dir.readFile(kCharacteristicFile), "the table of yesterday\r\n");
    }
  }
}

TEST_F(ProgramTest, AnUnreadableSettingsFileOrADirectoryIsReportedAndLeftAlone) {
  struct Case {
    const char* what;
    bool directory;
    const char* firstLine;
  };
  const Case cases[] = {
      {"unreadable file", false, "Die Datei \"ELK.ini\" kann nicht gelesen werden."},
      {"directory", true, "\"ELK.ini\" ist ein Verzeichnis, keine Datei."},
  };
  for (const Case& c : cases) {
    simtest::TempDir dir;
    dir.copyDriverFiles();
    if (c.directory) {
      fs::create_directory(dir.path() / "ELK.ini");
    } else {
      dir.writeFile("ELK.ini", settingsFile({}));
      // The file is made write-only and belongs to the ordinary user, so the run as that user
      // cannot read it.
      simtest::giveToOrdinaryUser(dir.path() / "ELK.ini");
      fs::permissions(dir.path() / "ELK.ini", fs::perms(0222));
    }
    // The directory belongs to the same user, so the program could write there. The unchanged
    // entry and names show that it leaves ELK.ini alone.
    simtest::giveToOrdinaryUser(dir.path());
    const simtest::EntryState before = simtest::entryState(dir.path() / "ELK.ini");
    const std::vector<std::string> names = namesIn(dir.path());
    simtest::TempDir snaps;
    simtest::giveToOrdinaryUser(snaps.path());
    const simtest::RunResult result = simtest::runProgram(
        PROGRAM_EXE, dir.path(), "snap:msg Enter snap:tube Esc",
        {{"SIM_SNAP_DIR", snaps.path().string()}}, simtest::ProcessLimits{.asOrdinaryUser = true});
    EXPECT_EQ(result.exitCode, 0) << c.what << ": " << result.stderrText;
    const simtest::Snapshot msg = simtest::readSnapshot(snaps.path(), "msg");
    // The message names the cause, and a second line says the defaults are used.
    EXPECT_TRUE(msg.shows(c.firstLine)) << c.what;
    EXPECT_TRUE(msg.shows("Das Programm arbeitet mit seinen Standardwerten.")) << c.what;
    // The defaults: the first pass at 21 V.
    EXPECT_EQ(simtest::readSnapshot(snaps.path(), "tube").mode, "graphics") << c.what;
    const std::vector<std::string> texts = simtest::readLogLines(snaps.path() / "text.log");
    EXPECT_NE(std::find_if(texts.begin(), texts.end(),
                           [](const std::string& line) {
                             return line.find("Ub: 21.0 Volt (+/-) 0.5") != std::string::npos;
                           }),
              texts.end())
        << c.what;
    // The entry (file or directory) is unchanged after the run: the program did not replace it
    // with a fresh file of defaults.
    EXPECT_TRUE(simtest::entryState(dir.path() / "ELK.ini") == before) << c.what;
    EXPECT_EQ(namesIn(dir.path()), names) << c.what;
  }
}

TEST_F(ProgramTest, UnderAFileSizeLimitTheProgramGoesOnWithoutItsFileAndLeavesNothing) {
  dir_.copyDriverFiles();
  // No ELK.ini exists, so the program tries to write one with all its defaults, and that file is
  // larger than 300 bytes.
  const std::vector<std::string> before = namesIn(dir_.path());
  simtest::TempDir snaps;
  // The new ELK.ini is larger than the limit; the message box takes Enter.
  const simtest::RunResult result = simtest::runProgram(
      PROGRAM_EXE, dir_.path(), "Enter Esc", {{"SIM_SNAP_DIR", snaps.path().string()}},
      simtest::ProcessLimits{.maxFileBytes = 300});
  // Ended by the program, not by the file size signal.
  EXPECT_EQ(result.exitCode, 0) << result.stderrText;
  // The entries that fitted are there, each written whole, and no
  // temporary file is left.
  std::vector<std::string> expected = before;
  expected.push_back("ELK.ini");
  std::sort(expected.begin(), expected.end());
  // ELK.ini is the only new name.
  EXPECT_EQ(namesIn(dir_.path()), expected);
  const std::string file = dir_.readFile("ELK.ini");
  EXPECT_LE(file.size(), 300u);
  EXPECT_EQ(file.rfind("Sprungwert (Real)= 4.9\r\n", 0), 0u) << file;
  // The file starts with the first default line and ends with a complete line.
  EXPECT_TRUE(file.ends_with("\r\n")) << file;
}

TEST_F(ProgramTest, ASprungwertOfZeroOrBelowIsRefusedAndTheDefaultHolds) {
  dir_.copyDriverFiles();
  // Zero and a negative threshold are both refused.
  for (const char* value : {"0.0", "-1.0"}) {
    const std::string file = settingsFile({std::string("Sprungwert (Real)= ") + value});
    dir_.writeFile("ELK.ini", file);
    // The message waits for Enter. Then the characteristic is measured and saved, so its maxima
    // show which threshold was used.
    const ProgramRun r = run("snap:msg Enter \"k\" \"s\" Enter Esc Esc");
    EXPECT_EQ(r.result.exitCode, 0) << value << ": " << r.result.stderrText;
    const std::string box = screenText("msg");
    EXPECT_NE(box.find(std::string("Sprungwert (Real)=") + value +
                       " in \"ELK.ini\" ist nicht verwendbar."),
              std::string::npos)
        << box;
    // The message names the default that replaces the value.
    EXPECT_NE(box.find("es gilt der Standardwert 4.9."), std::string::npos) << box;
    // The characteristic shows maxima 4.9 V apart, and the file stays.
    const std::optional<double> spacing_V =
        meanMaximaSpacing_V(findMaxima(readTable(dir_.readFile(kCharacteristicFile))));
    ASSERT_TRUE(spacing_V.has_value()) << value;
    EXPECT_NEAR(*spacing_V, 4.9, 0.5) << value;
    // The refused value stays in the file as it was written.
    EXPECT_EQ(dir_.readFile("ELK.ini"), file) << value;
  }
}

TEST_F(ProgramTest, EditKeyRunsTheEditorAndReadsTheSettingsAgain) {
  dir_.copyDriverFiles();
  // A stand-in editor that sets the voltage to 30.
  dir_.writeFile(
      "edit.sh",
      "#!/bin/sh\nsed -i 's/^Anfangs_Ub (Real)=.*$/Anfangs_Ub (Real)=30.0\\r/' \"$1\"\n");
  // Only the owner may read, write and run the script; it must be executable for the program to
  // start it.
  fs::permissions(dir_.path() / "edit.sh", fs::perms::owner_all);
  dir_.writeFile("ELK.ini", settingsFile({"Edit_Pfad=edit.sh"}));
  // The program passes the name of the settings file to the editor, as the failure message below
  // shows. sed replaces the voltage line, and its \r keeps the CR LF line end.
  const ProgramRun r = run("\"e\" Esc");
  EXPECT_EQ(r.result.exitCode, 0) << r.result.stderrText;
  // After the editor the settings are read again, and the second pass on page 1 uses 30.0 V.
  EXPECT_EQ(logged(r, kVoltageTextPrefix),
            (std::vector<std::string>{"0 21.0 Volt (+/-) 0.5", "1 30.0 Volt (+/-) 0.5"}));

  // An editor that cannot be started is reported; the pass follows anyway.
  dir_.writeFile("ELK.ini", settingsFile({"Edit_Pfad=nothere.exe"}));
  const ProgramRun failed = run("\"e\" snap:failed Enter Esc");
  EXPECT_EQ(failed.result.exitCode, 0);
  const std::string shown = screenText("failed");
  // The editor that cannot be found is reported with error 2 and the full command line.
  EXPECT_NE(shown.find("Fehler #2,"), std::string::npos) << shown;
  EXPECT_NE(shown.find("\"nothere.exe ELK.ini\""), std::string::npos) << shown;
  // Even after the failure a second pass is drawn.
  EXPECT_EQ(logged(failed, kCurrentTextPrefix).size(), 2u);

  // Settings that leave graphics closed are reported instead of drawing
  // blind, and end the program. Ctrl-F8 has the code of "e".
  dir_.writeFile("edit.sh",
                 "#!/bin/sh\nsed -i 's/^BGI_Pfad=.*$/BGI_Pfad=C:\\\\WRONG\\\\\\r/' \"$1\"\n");
  dir_.writeFile("ELK.ini", settingsFile({"Edit_Pfad=edit.sh"}));
  // ext:101 is Ctrl-F8, with the same code as "e". The script writes a driver path that cannot be
  // opened, so reopening graphics fails.
  const ProgramRun wrong = run("ext:101 snap:wrong Enter");
  // The program ends with its own graphics error code and leaves the edited file as the editor
  // wrote it.
  EXPECT_EQ(wrong.result.exitCode, kGraphicsErrorExitCode);
  EXPECT_NE(dir_.readFile("ELK.ini").find("BGI_Pfad=C:\\WRONG\\\r\n"), std::string::npos);
  EXPECT_NE(screenText("wrong").find("Graphikfehler : "), std::string::npos) << screenText("wrong");
  // Only the first pass, from before the edit, logged a current.
  EXPECT_EQ(logged(wrong, kCurrentTextPrefix).size(), 1u);
}

TEST(VoltageKeys, StepTheVoltageWhileItIsPositive) {
  struct Case {
    char key;
    double before;
    double after;
    bool newPass;
  };
  // "+" always adds the step, but "-" only subtracts while Ub is above zero: 0.3 goes to −0.2,
  // while 0.0 and −1.0 stay. Space, "e" and key code 59 start a pass without changing Ub; "E" and
  // "x" do neither.
  const Case cases[] = {
      {'+', 21.0, 21.5, true},  {'-', 1.0, 0.5, true},    {'-', 0.5, 0.0, true},
      {'-', 0.0, 0.0, true},    {'-', 0.3, -0.2, true},   {'-', -1.0, -1.0, true},
      {' ', 21.0, 21.0, true},  {'e', 21.0, 21.0, true},  {59, 21.0, 21.0, true},
      {'E', 21.0, 21.0, false}, {'x', 21.0, 21.0, false},
  };
  for (const Case& c : cases) {
    FranckHertzSettings settings;
    settings.Anfangs_Ub = c.before;
    // The return value says whether the key starts a new pass.
    EXPECT_EQ(applyVoltageKey(c.key, settings), c.newPass) << c.key << " at " << c.before;
    EXPECT_NEAR(settings.Anfangs_Ub, c.after, 1e-9) << c.key << " at " << c.before;
  }
}

TEST_F(ProgramTest, GraphicsErrorIsShownAndEndsTheProgram) {
  dir_.copyDriverFiles();
  dir_.writeFile("ELK.ini", settingsFile({"BGI_Pfad=C:\\WRONG\\"}));
  // Graphics cannot open, so the error message waits for Enter and the program ends.
  const ProgramRun r = run("snap:error Enter");
  EXPECT_EQ(r.result.exitCode, kGraphicsErrorExitCode);
  const std::string shown = screenText("error");
  EXPECT_NE(shown.find("Graphikfehler : "), std::string::npos) << shown;
  EXPECT_NE(shown.find("Editieren Sie die Datei \"ELK.ini\" und passen sie"), std::string::npos)
      << shown;
  EXPECT_NE(shown.find("\"BGI-Pfad\" an. (\"..\\BGI\")"), std::string::npos) << shown;
  // Nothing was drawn, so no text was logged.
  EXPECT_TRUE(r.texts.empty());
}

TEST_F(ProgramTest, ZeroPlateDistanceEndsEveryPassEarly) {
  dir_.copyDriverFiles();
  dir_.writeFile("ELK.ini", settingsFile({"d (Real)=0"}));
  // Space asks for a second pass. With zero plate distance both passes end early.
  const ProgramRun r = run("Space Esc");
  EXPECT_EQ(r.result.exitCode, 0);
  EXPECT_EQ(logged(r, kVoltageTextPrefix).size(), 2u);
  // The voltage text is logged for each pass, but no current, because no electrons were counted.
  EXPECT_TRUE(logged(r, kCurrentTextPrefix).empty());
}

}  // namespace
}  // namespace franckhertz
