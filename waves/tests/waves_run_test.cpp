// The program end to end on the headless machine: start-up with the
// settings file and the driver prompt, the menu, the pictures, the editor
// and the quit question.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "machine/testing/sim_run.h"

namespace {

using simtest::readSnapshot;
using simtest::RunResult;
using simtest::Snapshot;
using simtest::TempDir;

// Drives the built program with scripted key presses on the simulated machine, then checks the
// snapshots, the settings file and the text log it leaves behind. Each test makes a fresh TempDir,
// writes Wogen.ini with settingsFile, and runs a script through run or simtest::runProgram. In a
// script, a "snap:name" token names a snapshot that the test later reads back with readSnapshot
// under that name; the quoted strings and key names between these tokens are the input. Helpers
// such as expectMenu and the particle checks hold the cell and pixel positions that several tests
// share, so one change to the menu layout or the wave drawing shows up in every test that uses
// them.
constexpr const char* kPrompt = "Pfad zu dem GX-BGI-Verzeichnis? (z.B.: D:\\gx\\bgi\\) ";
constexpr int kLightGreyBox = 0x70;  // black on light grey
// The attribute of the key names inside the menu boxes; expectMenu checks it cell by cell against
// kLightGreyBox.
constexpr int kRedOnGrey = 0x74;

// Runs the program in dir with the given script and no extra environment entries or limits. Tests
// that need their own PATH, another snapshot directory or an ordinary user call
// simtest::runProgram directly.
RunResult run(const TempDir& dir, const std::string& script) {
  return simtest::runProgram(PROGRAM_EXE, dir.path(), script);
}

// Builds Wogen.ini with the five keys in the order and CRLF form that the first test expects the
// program to write back, so whole files can be compared. For example, settingsFile("10", "10", "",
// "15") gives the lines Longitudinal_Periode=10, Transversal_Periode=10, BGI-Pfad=, Editor= and
// Abstand_Longitudinal=15, each ended by \r\n. Callers append any further key, such as
// Markiertes_Teilchen.
std::string settingsFile(const std::string& periodL, const std::string& periodT,
                         const std::string& driverDir, const std::string& spacing,
                         const std::string& editor = "") {
  return "Longitudinal_Periode=" + periodL + "\r\nTransversal_Periode=" + periodT +
         "\r\nBGI-Pfad=" + driverDir + "\r\nEditor=" + editor +
         "\r\nAbstand_Longitudinal=" + spacing + "\r\n";
}

// The whole text page, one line per row.
std::string screenText(const Snapshot& s) {
  std::string all;
  // A newline after each row keeps the end of one row and the start of the next from forming a
  // false match in find.
  for (const std::string& line : s.text) all += line + "\n";
  return all;
}

// The menu as it must look, with the F4 box and key bar for `standing`.
void expectMenu(const Snapshot& s, bool standing, const std::string& what) {
  // Tags every failure below with the snapshot's name, because each test calls this for several
  // snapshots.
  SCOPED_TRACE(what);
  // A graphics snapshot has no menu to check, so the remaining checks are skipped when the mode is
  // wrong.
  ASSERT_EQ(s.mode, "text");
  // Positions are 1-based column and row, so 80, 25 is the bottom-right cell, and row 25 is the
  // key bar read further down.
  EXPECT_EQ(s.cursorX, 80);
  EXPECT_EQ(s.cursorY, 25);
  // The six frames: top-left and bottom-right corners.
  const struct {
    int x1, y1, x2, y2;
  } frames[] = {{4, 4, 36, 10},   {44, 4, 76, 10}, {4, 12, 36, 17},
                {52, 12, 72, 17}, {4, 18, 36, 24}, {56, 18, 65, 22}};
  // The bottom-right corner is read one column left of x2 and two rows above y2. For {4, 4, 36,
  // 10}, the ╝ must therefore sit at 35, 8.
  for (const auto& f : frames) {
    EXPECT_EQ(s.textAt(f.x1, f.y1, 1), "╔") << f.x1 << "," << f.y1;
    EXPECT_EQ(s.textAt(f.x2 - 1, f.y2 - 2, 1), "╝") << f.x2 << "," << f.y2;
  }
  EXPECT_EQ(s.textAt(6, 5, 28), "Bitte drücken Sie F1 für die");
  EXPECT_EQ(s.textAt(6, 6, 26), "Simulation einer Transver-");
  EXPECT_EQ(s.textAt(6, 7, 9), "salwelle!");
  EXPECT_EQ(s.textAt(46, 5, 28), "Bitte drücken Sie F2 für die");
  EXPECT_EQ(s.textAt(46, 6, 27), "Simulation einer Longitudi-");
  EXPECT_EQ(s.textAt(46, 7, 9), "nalwelle!");
  EXPECT_EQ(s.textAt(6, 13, 28), "Bitte drücken Sie F3 für die");
  EXPECT_EQ(s.textAt(6, 14, 28), "Simulation einer Kugelwelle!");
  // Only a part of this box's text is matched, so the rest of its title may differ.
  EXPECT_NE(s.textAt(54, 13, 17).find("Physik-Simula"), std::string::npos);
  EXPECT_EQ(s.textAt(6, 19, 21), standing ? "F4 [x] stehende Welle" : "F4 [ ] stehende Welle");
  // Key names (" F1") in red, the rest black on light grey.
  for (int x : {23, 24, 25}) EXPECT_EQ(s.cellAttr(x, 5), kRedOnGrey) << x;
  for (int x : {6, 22, 26}) EXPECT_EQ(s.cellAttr(x, 5), kLightGreyBox) << x;
  // Column 64 is the F of F2, the same offset from column 46 as 24 is from 6. Row 13 below repeats
  // this for F3.
  EXPECT_EQ(s.cellAttr(64, 5), kRedOnGrey);
  EXPECT_EQ(s.cellAttr(24, 13), kRedOnGrey);
  // In the F4 box the key name starts the line, so column 6 is red, and the space after "F4" at
  // column 8 is grey.
  EXPECT_EQ(s.cellAttr(6, 19), kRedOnGrey);
  EXPECT_EQ(s.cellAttr(8, 19), kLightGreyBox);
  // The clock of the redraw (SIM_CLOCK 12:00:00) with its blinking colon.
  EXPECT_EQ(s.textAt(58, 19, 5), "12:00");
  EXPECT_EQ(s.cellAttr(58, 19), kLightGreyBox);
  // "12:00" starts at column 58, so column 60 is the colon, and only it carries the other
  // attribute.
  EXPECT_EQ(s.cellAttr(60, 19), 0xF0);
  // The key bar; the F4 label names what F4 switches to.
  EXPECT_EQ(s.textAt(1, 25, 8), " 1TransW");
  EXPECT_EQ(s.textAt(9, 25, 7), " 2LongW");
  EXPECT_EQ(s.textAt(17, 25, 8), " 3KugelW");
  EXPECT_EQ(s.textAt(25, 25, 7), standing ? " 4harm." : " 4steh.");
  EXPECT_EQ(s.textAt(33, 25, 8), " 5      ");
  EXPECT_EQ(s.textAt(65, 25, 6), " 9Edit");
  EXPECT_EQ(s.textAt(73, 25, 6), "10Ende");
  // In " 1TransW" column 2 is the key digit and column 3 starts the label, so their two attributes
  // set the number apart from the label.
  EXPECT_EQ(s.cellAttr(3, 25), kLightGreyBox);
  EXPECT_EQ(s.cellAttr(2, 25), 0x0F);
}

// The script answers the prompt with Enter, turns on standing-wave mode with F4 and turns it off
// with ">". It opens the quit question with F10, declines with "n", opens it again with Esc, and
// ends with "J".
TEST(WavesRun, FirstStartCreatesTheFileAsksForTheDriverAndQuitsOnJ) {
  TempDir dir;
  dir.copyDriverFiles();
  // "edit.com" in the second directory along PATH becomes the Editor entry.
  std::filesystem::create_directories(dir.path() / "tools");
  dir.writeFile("tools/edit.com", "");
  // The PATH entries are joined with ";". The first directory, "none", is never created, so the
  // editor has to be found past it.
  const std::string path = (dir.path() / "none").string() + ";" + (dir.path() / "tools").string();
  const RunResult r = simtest::runProgram(PROGRAM_EXE, dir.path(),
                                          "snap:prompt Enter snap:menu F4 snap:standing \">\" "
                                          "snap:plain F10 snap:quit \"n\" snap:back Esc snap:esc "
                                          "\"J\"",
                                          {{"PATH", path}});
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;

  const Snapshot prompt = readSnapshot(dir.path(), "prompt");
  EXPECT_EQ(prompt.textAt(1, 1, 51), kPrompt);
  // The text rows are 0-based, so text.at(1) is row 2, which must stay empty below the prompt.
  EXPECT_EQ(prompt.text.at(1).find_first_not_of(' '), std::string::npos);

  // The file with its five keys in order; the empty answer was written back.
  EXPECT_EQ(dir.readFile("Wogen.ini"),
            settingsFile("10", "10", "", "15", (dir.path() / "tools").string() + "\\edit.com"));

  // The "plain" and "back" snapshots must match the first menu in full, so leaving standing mode
  // or the quit question redraws the whole menu, clock included.
  expectMenu(readSnapshot(dir.path(), "menu"), false, "menu");
  expectMenu(readSnapshot(dir.path(), "standing"), true, "after F4");
  expectMenu(readSnapshot(dir.path(), "plain"), false, "after \">\"");
  expectMenu(readSnapshot(dir.path(), "back"), false, "after \"n\"");

  // F10 and Esc must both lead to the same quit box.
  for (const char* name : {"quit", "esc"}) {
    const Snapshot quit = readSnapshot(dir.path(), name);
    EXPECT_EQ(quit.textAt(14, 11, 1), "╔") << name;
    EXPECT_EQ(quit.textAt(15, 12, 44), "   Wollen Sie wirklich Schluß machen ? (J/N)") << name;
  }

  const Snapshot bye = readSnapshot(dir.path(), "exit");
  EXPECT_EQ(bye.textAt(1, 2, 12), "...Tschüß ! ");
  EXPECT_EQ(bye.cellAttr(1, 2), 0x07);
  // Row 1 must be blank; the farewell appears on row 2.
  EXPECT_EQ(bye.text.at(0).find_first_not_of(' '), std::string::npos);
}

TEST(WavesRun, EmptyDriverDirectoryAsksAtEveryStartASetOneGoesStraightToTheMenu) {
  TempDir dir;
  dir.copyDriverFiles();
  dir.writeFile("Wogen.ini", settingsFile("10", "10", "", "15"));
  run(dir, "snap:first Enter Esc \"j\"");
  EXPECT_EQ(readSnapshot(dir.path(), "first").textAt(1, 1, 51), kPrompt);

  // The driver files are copied into a subdirectory, and the file is rewritten to point there
  // before the second start.
  dir.copyDriverFiles("drv");
  dir.writeFile("Wogen.ini", settingsFile("10", "10", "drv\\", "15"));
  EXPECT_EQ(run(dir, "snap:first Esc \"j\"").exitCode, 0);
  expectMenu(readSnapshot(dir.path(), "first"), false, "second start");
}

TEST(WavesRun, EmptyDriverDirectoryIsAskedForAtEachStartWithoutANotFoundLine) {
  TempDir dir;
  dir.copyDriverFiles();
  dir.writeFile("Wogen.ini", settingsFile("10", "10", "", "15"));
  // Two starts in the same directory show that answering Enter leaves BGI-Pfad empty, so the
  // second start meets exactly the state of the first.
  for (int start = 1; start <= 2; ++start) {
    SCOPED_TRACE(testing::Message() << "start " << start);
    EXPECT_EQ(run(dir, "snap:prompt Enter snap:menu Esc \"j\"").exitCode, 0);
    const Snapshot prompt = readSnapshot(dir.path(), "prompt");
    EXPECT_EQ(prompt.textAt(1, 1, 51), kPrompt);
    // Unlike a wrong directory, an empty one gets no "nicht gefunden" line before the prompt.
    EXPECT_EQ(screenText(prompt).find("nicht gefunden"), std::string::npos) << screenText(prompt);
    expectMenu(readSnapshot(dir.path(), "menu"), false, "menu");
    // The empty answer is stored, so the next start asks again.
    EXPECT_EQ(dir.readFile("Wogen.ini"), settingsFile("10", "10", "", "15"));
  }
}

TEST(WavesRun, AWrongDirectoryIsAskedForAgainUntilTheDriverIsFound) {
  TempDir dir;
  dir.copyDriverFiles("drv");
  dir.writeFile("Wogen.ini", settingsFile("10", "10", "wrong\\", "15"));
  // The first answer, "drv", lacks the backslash, so the program looks for drvegavga.bgi and asks
  // again. Only the second answer, drv\, is accepted.
  const RunResult r =
      run(dir, "snap:first \"drv\" Enter snap:second \"drv\\\" Enter snap:menu Esc \"j\"");
  EXPECT_EQ(r.exitCode, 0);

  const Snapshot first = readSnapshot(dir.path(), "first");
  // Messages and prompts stack down the screen rather than clearing it: the first failure fills
  // rows 2 and 3, and the second fills rows 5 and 6.
  EXPECT_EQ(first.text.at(0).find_first_not_of(' '), std::string::npos);
  EXPECT_EQ(first.textAt(1, 2, 33), "wrong\\egavga.bgi nicht gefunden !");
  EXPECT_EQ(first.textAt(1, 3, 51), kPrompt);
  // Without the final backslash the joined name does not exist either.
  const Snapshot second = readSnapshot(dir.path(), "second");
  EXPECT_EQ(second.textAt(1, 5, 30), "drvegavga.bgi nicht gefunden !");
  EXPECT_EQ(second.textAt(1, 6, 51), kPrompt);
  expectMenu(readSnapshot(dir.path(), "menu"), false, "menu");
  // Only the accepted directory is written back, not the failed answers.
  EXPECT_EQ(dir.readFile("Wogen.ini"), settingsFile("10", "10", "drv\\", "15"));
}

TEST(WavesRun, PlainCharactersActLikeTheKeysWithTheirCode) {
  TempDir dir;
  dir.copyDriverFiles("drv");
  dir.writeFile("Wogen.ini", settingsFile("10", "10", "drv\\", "15", "nothere.exe"));
  // Each plain character stands in for the key named by the snapshot after it: ";" for F1, "=" for
  // F3, "D" for F10, "C" for F9, Ctrl-R for Alt-E and "-" for Alt-X. The editor "nothere.exe" is
  // chosen so that F9 and Alt-E both end in the error box.
  const RunResult r = run(dir,
                          "\";\" snap:f1 Esc \"=\" snap:f3 Esc \"D\" snap:f10 \"n\" \"C\" snap:f9 "
                          "Enter Ctrl-R snap:alte Enter \"-\" snap:altx \"j\"");
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  std::string log;
  // Texts drawn in graphics mode are checked in text.log, because the snapshot holds them only as
  // pixels.
  for (const std::string& line : simtest::readLogLines(dir.path() / "text.log")) log += line + "\n";
  EXPECT_NE(log.find("Transversal-Welle"), std::string::npos) << log;
  EXPECT_NE(log.find("Kugelwelle"), std::string::npos) << log;
  EXPECT_EQ(readSnapshot(dir.path(), "f1").mode, "graphics");
  EXPECT_EQ(readSnapshot(dir.path(), "f3").mode, "graphics");
  for (const char* name : {"f10", "altx"}) {
    EXPECT_NE(screenText(readSnapshot(dir.path(), name)).find("Wollen Sie wirklich"),
              std::string::npos)
        << name;
  }
  for (const char* name : {"f9", "alte"}) {
    EXPECT_NE(screenText(readSnapshot(dir.path(), name)).find("Fehler beim Ausführen von"),
              std::string::npos)
        << name;
  }
}

// Particle 1 of the transversal wave in step 2 sits at 175 + e; the column
// x = 20 is lit exactly on rows 172 + e .. 178 + e (apart from the rest line).
void expectTransversalParticle1(const Snapshot& s, int e, const std::string& what) {
  SCOPED_TRACE(what);
  ASSERT_EQ(s.mode, "graphics");
  // The lit run from 172 + e to 178 + e is seven pixels centred on 175 + e, and the pixel just
  // beyond each end must be black.
  EXPECT_EQ(s.pixel(20, 172 + e), 15);
  EXPECT_EQ(s.pixel(20, 178 + e), 15);
  EXPECT_EQ(s.pixel(20, 171 + e), 0);
  EXPECT_EQ(s.pixel(20, 179 + e), 0);
}

// Particle 1 of the longitudinal wave: its square spans x - 2 .. x + 2.
void expectLongitudinalParticle1(const Snapshot& s, int x, const std::string& what) {
  SCOPED_TRACE(what);
  ASSERT_EQ(s.mode, "graphics");
  EXPECT_EQ(s.pixel(x - 2, 175), 15);
  EXPECT_EQ(s.pixel(x + 2, 175), 15);
  EXPECT_EQ(s.pixel(x - 3, 175), 0);
  EXPECT_EQ(s.pixel(x + 3, 175), 0);
}

int firstLitRightOfCentre(const Snapshot& s) {
  // Scans row 174 rightwards from column 326 and returns the distance from column 325; a first lit
  // pixel at 349 gives 24, and -1 means the row is dark.
  for (int x = 326; x < 640; ++x)
    if (s.pixel(x, 174) != 0) return x - 325;
  return -1;
}

TEST(WavesRun, MissingKeysAreReportedInReadingOrderAndThePicturesUseTheDefaults) {
  struct Case {
    const char* what;
    std::string file;
    int boxes;                         // message boxes before the prompt or the menu
    std::vector<std::string> missing;  // keys reported missing, in this order
    bool prompt;
  };
  const Case cases[] = {
      {"empty file",
       "",
       8,
       {"Longitudinal_Periode", "Transversal_Periode", "BGI-Pfad", "Editor",
        "Abstand_Longitudinal"},
       true},
      {"editor and spacing left out",
       "Longitudinal_Periode=10\r\nTransversal_Periode=10\r\nBGI-Pfad=\r\n",
       3,
       {"Editor", "Abstand_Longitudinal"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.copyDriverFiles();
    dir.writeFile("Wogen.ini", c.file);
    std::string script;
    // Each box gets its own snapshot and an Enter to close it. Boxes without "Achtung: Wert " are
    // skipped below, so the empty file's eight boxes yield five names and the other case's three
    // yield two.
    for (int i = 0; i < c.boxes; ++i) script += "snap:box" + std::to_string(i) + " Enter ";
    script += "snap:prompt Enter snap:menu F1 Space snap:t2 Esc F2 Space snap:l2 Esc Esc \"j\"";
    // An empty PATH keeps the run from depending on the test machine's own PATH.
    const RunResult r = simtest::runProgram(PROGRAM_EXE, dir.path(), script, {{"PATH", ""}});
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;

    std::vector<std::string> reported;
    for (int i = 0; i < c.boxes; ++i) {
      const std::string shown = screenText(readSnapshot(dir.path(), "box" + std::to_string(i)));
      const std::size_t at = shown.find("Achtung: Wert ");
      if (at == std::string::npos) continue;
      const std::size_t key = at + std::string("Achtung: Wert ").size();
      // The key name runs up to the next space or frame bar, so "Achtung: Wert Editor nicht
      // gefunden!" yields "Editor".
      reported.push_back(shown.substr(key, shown.find_first_of(" ║", key) - key));
      EXPECT_NE(shown.find("nicht gefunden!"), std::string::npos) << shown;
    }
    EXPECT_EQ(reported, c.missing);
    EXPECT_EQ(readSnapshot(dir.path(), "prompt").textAt(1, 1, 51), kPrompt);
    expectMenu(readSnapshot(dir.path(), "menu"), false, "menu");
    // With the default T = 10 each step is 36 degrees, and 35 sin 36 deg = 20.57 rounds to 21.
    expectTransversalParticle1(readSnapshot(dir.path(), "t2"), -21, "default T = 10");
    expectLongitudinalParticle1(readSnapshot(dir.path(), "l2"), 16, "default d = 15");
  }
}

TEST(WavesRun, PicturesStepWithTheKeysAndOddPeriodsAreUsedAsTheNextEvenOne) {
  TempDir dir;
  dir.copyDriverFiles("drv");
  const std::string file = settingsFile("9", "7", "drv\\", "15");
  dir.writeFile("Wogen.ini", file);
  // F1 steps with Space and Right, and "<" opens the longitudinal wave. F3 opens the spherical
  // wave, which "x" steps, and "-" brings up the quit question that "j" answers.
  const RunResult r = run(dir,
                          "F1 snap:t1 Space snap:t2 Right snap:t3 Esc snap:menu1 "
                          "\"<\" Space snap:l2 Esc "
                          "F3 snap:k1 \"x\" snap:k2 Esc snap:menu2 \"-\" \"j\"");
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;

  // T = 8 (7 made even): step 2 lifts particle 1 by R(35 sin 45 deg) = 25.
  expectTransversalParticle1(readSnapshot(dir.path(), "t1"), 0, "step 1");
  const Snapshot t2 = readSnapshot(dir.path(), "t2");
  expectTransversalParticle1(t2, -25, "step 2");
  // Step 3: the crest 25 pixels up has reached particle 2.
  const Snapshot t3 = readSnapshot(dir.path(), "t3");
  // Particle 2 is 20 columns right of particle 1. Its top at rest is row 172, so lifted by 25 it
  // starts at row 147, and row 146 above it stays black.
  EXPECT_EQ(t3.pixel(40, 147), 15);
  EXPECT_EQ(t3.pixel(40, 146), 0);
  // Pages alternate: step 1 on page 1, step 2 on page 0.
  EXPECT_EQ(readSnapshot(dir.path(), "t1").visualPage, 1);
  EXPECT_EQ(t2.visualPage, 0);
  expectMenu(readSnapshot(dir.path(), "menu1"), false, "after the transversal wave");

  // "<" like F2; T = 10 (9 made even), d = 15: particle 1 at 20 - 4. The run
  // goes on with the page the transversal run left: after three steps it is
  // page 0.
  const Snapshot l2 = readSnapshot(dir.path(), "l2");
  expectLongitudinalParticle1(l2, 16, "longitudinal step 2");
  EXPECT_EQ(l2.visualPage, 1);

  // The spherical wave: ring 1 from 24 to 28.
  EXPECT_EQ(firstLitRightOfCentre(readSnapshot(dir.path(), "k1")), 24);
  EXPECT_EQ(firstLitRightOfCentre(readSnapshot(dir.path(), "k2")), 28);
  expectMenu(readSnapshot(dir.path(), "menu2"), false, "after the spherical wave");

  // The file keeps the odd values.
  EXPECT_EQ(dir.readFile("Wogen.ini"), file);

  // The texts in the stroked font 7 at size 2, on both pages.
  const std::vector<std::string> log = simtest::readLogLines(dir.path() / "text.log");
  int transversalTitles = 0, sphericalNames = 0;
  for (const std::string& line : log) {
    if (line.find("Transversal-Welle") != std::string::npos) {
      // The line must carry colour 15 followed by font 7 and size 2.
      EXPECT_NE(line.find(" 15 7 2 "), std::string::npos) << line;
      ++transversalTitles;
    }
    if (line.find("Kugelwelle") != std::string::npos) ++sphericalNames;
  }
  // One title for each of the two pages.
  EXPECT_EQ(transversalTitles, 2);
  EXPECT_EQ(sphericalNames, 2);  // written anew with each of the two steps
}

TEST(WavesRun, UnusableSettingsAreRefusedWithTheKeyAndRangeAndTheDefaultsUsed) {
  TempDir dir;
  dir.copyDriverFiles("drv");
  // 65535 lies just above 1 to 65534, 0 just below it, and the spacing 5 below 11 to 22. Each
  // value is refused in its own box, closed by Enter in reading order m1 to m3.
  const std::string file = settingsFile("65535", "0", "drv\\", "5");
  dir.writeFile("Wogen.ini", file);
  const RunResult r = run(dir,
                          "snap:m1 Enter snap:m2 Enter snap:m3 Enter snap:menu "
                          "F1 Space snap:t2 Esc F2 Space snap:l2 Esc Esc \"j\"");
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  const struct {
    const char* snap;
    const char* key;
    const char* range;
  } boxes[] = {{"m1", "Longitudinal_Periode=65535", "1 bis 65534"},
               {"m2", "Transversal_Periode=0", "1 bis 65534"},
               {"m3", "Abstand_Longitudinal=5", "11 bis 22"}};
  for (const auto& box : boxes) {
    const std::string all = screenText(readSnapshot(dir.path(), box.snap));
    EXPECT_NE(all.find(box.key), std::string::npos) << box.snap << "\n" << all;
    EXPECT_NE(all.find(box.range), std::string::npos) << box.snap << "\n" << all;
    EXPECT_NE(all.find("Standardwert"), std::string::npos) << box.snap << "\n" << all;
  }
  expectMenu(readSnapshot(dir.path(), "menu"), false, "menu after the messages");
  expectTransversalParticle1(readSnapshot(dir.path(), "t2"), -21, "default T = 10");
  expectLongitudinalParticle1(readSnapshot(dir.path(), "l2"), 16, "default d = 15");
  // The defaults are used for the run, but the file keeps the refused values.
  EXPECT_EQ(dir.readFile("Wogen.ini"), file);
}

TEST(WavesRun, SpacingLimits) {
  const struct {
    const char* spacing;
    bool refused;
  } cases[] = {{"0", true}, {"10", true}, {"11", false}, {"22", false}, {"23", true}};
  for (const auto& c : cases) {
    TempDir dir;
    dir.copyDriverFiles("drv");
    dir.writeFile("Wogen.ini", settingsFile("10", "10", "drv\\", c.spacing));
    // An accepted value leads straight to the menu, so "first" is then the menu, where Enter does
    // nothing. The key's name on that screen therefore shows a refusal.
    run(dir, "snap:first Enter Esc \"j\"");
    const std::string screen = screenText(readSnapshot(dir.path(), "first"));
    EXPECT_EQ(screen.find("Abstand_Longitudinal") != std::string::npos, c.refused)
        << "Abstand_Longitudinal=" << c.spacing << ":\n"
        << screen;
  }
}

// A marked particle must be one whose rest place is on the screen in the
// transversal picture (1 to 31) and in the longitudinal one with its
// spacing (fewer for spacings above 20); anything else is reported once at
// the start and no particle is marked.
TEST(WavesRun, AMarkedParticleOffTheScreenIsRefusedWithItsRange) {
  const struct {
    const char* spacing;
    const char* value;
    const char* range;  // nullptr: used without a message
  } cases[] = {
      {"15", "31", nullptr},       {"15", " 4 ", nullptr},     {"15", "32", "0 bis 31"},
      {"15", "-1", "0 bis 31"},    {"15", "drei", "0 bis 31"}, {"20", "31", nullptr},
      {"21", "31", "0 bis 30"},    {"22", "28", nullptr},      {"22", "29", "0 bis 28"},
      {"15", "99999", "0 bis 31"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "Abstand_Longitudinal=" << c.spacing << ", Markiertes_Teilchen=" << c.value);
    TempDir dir;
    dir.copyDriverFiles("drv");
    const std::string file =
        settingsFile("10", "10", "drv\\", c.spacing) + "Markiertes_Teilchen=" + c.value + "\r\n";
    dir.writeFile("Wogen.ini", file);
    // Enter closes the message, or does nothing in the menu.
    const RunResult r =
        run(dir, "snap:first Enter F1 Space snap:t2 Esc F2 Space snap:l2 Esc Esc \"j\"");
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    const std::string first = screenText(readSnapshot(dir.path(), "first"));
    if (c.range) {
      EXPECT_NE(first.find(std::string("Markiertes_Teilchen=") + c.value), std::string::npos)
          << first;
      EXPECT_NE(first.find(c.range), std::string::npos) << first;
      EXPECT_NE(first.find("es wird kein Teilchen markiert."), std::string::npos) << first;
    } else {
      expectMenu(readSnapshot(dir.path(), "first"), false, "no message");
    }
    for (const char* picture : {"t2", "l2"}) {
      const Snapshot shown = readSnapshot(dir.path(), picture);
      // Pixels with index 12 must appear in both pictures after an accepted value, and in neither
      // after a refused one.
      const long lightRed = std::count(shown.idx.begin(), shown.idx.end(), 12);
      EXPECT_EQ(lightRed > 0, c.range == nullptr) << picture << ": " << lightRed;
    }
    EXPECT_EQ(dir.readFile("Wogen.ini"), file);
  }
}

TEST(WavesRun, GraphicsErrorAndEditorFailureAreReportedAndTheEditorsChangesRead) {
  TempDir dir;
  dir.copyDriverFiles("drv");
  std::filesystem::create_directories(dir.path() / "bad");
  // A driver file that exists but holds no driver gets past the file check and fails in Initgraph.
  dir.writeFile("bad/egavga.bgi", "this is no driver");
  // An "editor" that sets the transversal period to 6 in the file it gets.
  const std::string editor = (dir.path() / "ed.sh").string();
  // The replacement keeps the \r, so the edited line still ends in CRLF, as checked after the
  // second run.
  dir.writeFile("ed.sh",
                "#!/bin/sh\nsed -i 's/^Transversal_Periode=.*/Transversal_Periode=6\\r/' \"$1\"\n");
  // The script needs the execute bit to be started as the editor.
  std::filesystem::permissions(editor, std::filesystem::perms::owner_exec,
                               std::filesystem::perm_options::add);
  dir.writeFile("Wogen.ini", settingsFile("10", "10", "bad\\", "15", "nothere.exe"));
  const RunResult r = run(dir, "F1 snap:gerr Enter F9 snap:eerr Enter Esc \"j\"");
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;

  std::string all = screenText(readSnapshot(dir.path(), "gerr"));
  // Only the "#-" before the number is matched, so the exact negative code is not pinned.
  EXPECT_NE(all.find("Fehler #-"), std::string::npos) << all;
  EXPECT_NE(all.find(" bei Initgraph,"), std::string::npos) << all;
  EXPECT_NE(all.find(" überprüfen Sie \"BGI-Pfad\" in \"wogen.ini\"."), std::string::npos) << all;

  all = screenText(readSnapshot(dir.path(), "eerr"));
  EXPECT_NE(all.find("Fehler #2,Fehler beim Ausführen von : "), std::string::npos) << all;
  // The command shown is the Editor entry followed by wogen.ini.
  EXPECT_NE(all.find("\"nothere.exe wogen.ini\""), std::string::npos) << all;
  EXPECT_NE(all.find("vielleicht liegt \"edit\" nicht im Pfad."), std::string::npos) << all;

  // Now with a working editor: the new period counts at once.
  dir.writeFile("Wogen.ini", settingsFile("10", "10", "drv\\", "15", editor));
  // Alt-E runs the editor, and F1 right after it draws with T = 6, so the file is read again
  // before the picture, with no restart.
  const RunResult r2 = run(dir, "Alt-E F1 Space snap:t2 Esc Esc \"j\"");
  EXPECT_EQ(r2.exitCode, 0) << r2.stderrText;
  EXPECT_NE(dir.readFile("Wogen.ini").find("Transversal_Periode=6\r\n"), std::string::npos);
  // T = 6: R(35 sin 60 deg) = R(30.31) = 30.
  expectTransversalParticle1(readSnapshot(dir.path(), "t2"), -30, "after the editor");
}

TEST(WavesRun, WhatCannotBeReadIsReportedOnceTheDefaultsHoldAndItIsNeverWritten) {
  namespace fs = std::filesystem;
  struct Case {
    const char* what;
    void (*make)(const TempDir& dir);
    const char* firstLine;
  };
  const Case cases[] = {
      {"unreadable file",
       [](const TempDir& dir) {
         dir.writeFile("Wogen.ini", settingsFile("10", "10", "", "15"));
         simtest::giveToOrdinaryUser(dir.path() / "Wogen.ini");
         // The write-only mode 0222 blocks reading only for a non-root process, which is why the
         // file and the run belong to an ordinary user.
         fs::permissions(dir.path() / "Wogen.ini", fs::perms(0222));
       },
       "Die Datei \"Wogen.ini\" kann nicht gelesen werden."},
      {"directory", [](const TempDir& dir) { fs::create_directory(dir.path() / "Wogen.ini"); },
       "\"Wogen.ini\" ist ein Verzeichnis, keine Datei."},
      {"named pipe",
       [](const TempDir& dir) { ASSERT_EQ(::mkfifo((dir.path() / "Wogen.ini").c_str(), 0666), 0); },
       "\"Wogen.ini\" ist eine benannte Pipe (FIFO), keine Datei."},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.copyDriverFiles();
    c.make(dir);
    simtest::giveToOrdinaryUser(dir.path());
    // The entry's state and the directory listing are taken before the run, to show afterwards
    // that nothing was written or created.
    const simtest::EntryState before = simtest::entryState(dir.path() / "Wogen.ini");
    const std::vector<std::string> names = simtest::entryNames(dir.path());
    // Snapshots go to a separate directory through SIM_SNAP_DIR, so they add no entries to the
    // directory being compared.
    TempDir snaps;
    simtest::giveToOrdinaryUser(snaps.path());
    // Without settings the driver directory is asked for, and the answer
    // is not written anywhere.
    const RunResult r = simtest::runProgram(PROGRAM_EXE, dir.path(),
                                            "snap:msg Enter snap:prompt Enter snap:menu Esc \"J\"",
                                            {{"SIM_SNAP_DIR", snaps.path().string()}, {"PATH", ""}},
                                            simtest::ProcessLimits{.asOrdinaryUser = true});
    EXPECT_EQ(r.exitCode, 0) << c.what << ": " << r.stderrText;
    const Snapshot msg = readSnapshot(snaps.path(), "msg");
    EXPECT_TRUE(msg.shows(c.firstLine)) << c.what << "\n" << screenText(msg);
    EXPECT_TRUE(msg.shows("Das Programm arbeitet mit seinen Standardwerten.")) << c.what;
    EXPECT_EQ(readSnapshot(snaps.path(), "prompt").textAt(1, 1, 51), kPrompt) << c.what;
    expectMenu(readSnapshot(snaps.path(), "menu"), false, c.what);
    EXPECT_TRUE(simtest::entryState(dir.path() / "Wogen.ini") == before) << c.what;
    EXPECT_EQ(simtest::entryNames(dir.path()), names) << c.what;
  }
}

}  // namespace
