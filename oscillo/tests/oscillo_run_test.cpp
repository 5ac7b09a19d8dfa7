// The program end to end on the headless machine: settings file, entry
// form with its checks, the display steered by keys, and the exit codes.
//
// In the display every frame takes exactly one key token of the script
// when it polls the keyboard (a snap token just before it is taken at the
// same moment). The first frame takes none: the Enter that left the form
// was the last key read, and the poll right after it does not ask.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "machine/testing/sim_run.h"
#include "toolbox/screen.h"

namespace {

using simtest::readSnapshot;
using simtest::Snapshot;
using simtest::TempDir;

const std::string kFormKeys = "Enter Enter Enter Enter Enter Enter ";

struct Tip {
  int x, y;
};

int nearest(double v) {
  return static_cast<int>(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5));
}

// Tips of pointer 1, pointer 2 and the sum at time step t.
std::vector<Tip> tips(double p1, double p2, int a1, int a2, int t) {
  const double r = std::numbers::pi / 180.0;
  const double x1 = a1 * std::cos(t * p1 * r), y1 = a1 * std::sin(t * p1 * r);
  const double x2 = a2 * std::cos(t * p2 * r), y2 = a2 * std::sin(t * p2 * r);
  return {{360 + nearest(x1), 175 + nearest(y1)},
          {360 + nearest(x2), 175 + nearest(y2)},
          {360 + nearest(x1 + x2), 175 + nearest(y1 + y2)}};
}

int countColour(const Snapshot& s, int colour, int belowY) {
  int n = 0;
  for (int y = 0; y < belowY; ++y)
    for (int x = 0; x < 640; ++x) n += s.pixel(x, y) == colour;
  return n;
}

bool hasLine(const std::vector<std::string>& lines, const std::string& tail) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
    return l.size() >= tail.size() && l.compare(l.size() - tail.size(), tail.size(), tail) == 0;
  });
}

int countLines(const std::vector<std::string>& lines, const std::string& tail) {
  return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
    return l.size() >= tail.size() && l.compare(l.size() - tail.size(), tail.size(), tail) == 0;
  }));
}

std::string settingsFile(const std::string& p1, const std::string& p2, const std::string& a1,
                         const std::string& a2, const std::string& editor) {
  return "Periode1=" + p1 + "\r\nPeriode2=" + p2 + "\r\nAmplitude1=" + a1 + "\r\nAmplitude2=" + a2 +
         "\r\nDifferenz_zw_den_Pendeln=0\r\nEditor=" + editor + "\r\n";
}

// An editor along PATH, so the "Editor" entry has a value to find.
struct EditorOnPath {
  explicit EditorOnPath(const TempDir& dir) {
    std::filesystem::create_directories(dir.path() / "dosbin");
    dir.writeFile("dosbin/edit.com", "");
    path = (dir.path() / "dosbin").string() + "/";
  }
  std::string path;
  std::string editor() const { return path + "edit.com"; }
};

TEST(OscilloRun, FirstStartCreatesTheFileAndTheFormShowsIt) {
  TempDir dir;
  EditorOnPath dosbin(dir);
  const auto first = simtest::runProgram(PROGRAM_EXE, dir.path(), "", {{"PATH", dosbin.path}});
  EXPECT_EQ(first.exitCode, 124) << first.stderrText;
  EXPECT_EQ(dir.readFile("Wippo.ini"), settingsFile("12", "-1", "10", "100", dosbin.editor()));

  const Snapshot form = readSnapshot(dir.path(), "final");
  ASSERT_EQ(form.mode, "text");
  EXPECT_EQ(form.textAt(10, 5, 1), "╔");
  EXPECT_EQ(form.textAt(69, 13, 1), "╝");
  EXPECT_EQ(form.textAt(12, 6, 52), "Erste Schwingung  : Periode1,  12.0 ,Amplitude1,  10");
  EXPECT_EQ(form.textAt(12, 7, 52), "Zweite Schwingung : Periode2,  -1.0 ,Amplitude2, 100");
  EXPECT_EQ(form.textAt(15, 9, 38), "Phasendifferenz am Beginn in Grad:   0");
  EXPECT_EQ(form.textAt(40, 12, 10), "Beenden ?n");
  EXPECT_EQ(form.cellAttr(32, 6), 0x70);
  EXPECT_EQ(form.cellAttr(42, 6), toolbox::kSelectionAttr);  // the first field is being edited
  EXPECT_EQ(form.cellAttr(61, 6), 0x1F);
  EXPECT_EQ(form.cursorY, 6);

  // A later start reads the file; Esc saves it with the periods as reals and
  // the editor searched anew, and ends the program with exit code 1.
  dir.writeFile("Wippo.ini", settingsFile("12", "-1", "30", "100", "C:\\HAND\\EDIT.EXE"));
  const auto second =
      simtest::runProgram(PROGRAM_EXE, dir.path(), "snap:form Esc", {{"PATH", dosbin.path}});
  EXPECT_EQ(second.exitCode, 1);
  EXPECT_EQ(readSnapshot(dir.path(), "form").textAt(61, 6, 3), " 30");
  EXPECT_EQ(dir.readFile("Wippo.ini"), settingsFile("12.0", "-1.0", "30", "100", dosbin.editor()));
  EXPECT_FALSE(dir.exists("temp_ini.tmp"));
}

TEST(OscilloRun, FormLimitsPeriodsAndRefusesAmplitudes) {
  TempDir dir;
  const std::string clear5 = "Home Del Del Del Del Del ";
  const std::string clear3 = "Home Del Del Del ";
  const std::string script = clear5 + "\"25\" Enter snap:period1 Space " +          // field 1
                             clear3 + "\"121\" Enter snap:amp1 Space snap:stay " +  // field 2
                             clear3 + "\"120\" Enter " +                            // field 2 again
                             clear5 + "\"-30\" Enter Space " +                      // field 3
                             clear3 + "\"-1\" Enter Space " + clear3 + "\"0\" Enter " +  // field 4
                             "Enter \"j\" Enter";  // fields 5 and 6
  const auto run = simtest::runProgram(PROGRAM_EXE, dir.path(), script, {{"PATH", ""}});
  EXPECT_EQ(run.exitCode, 1) << run.stderrText;

  const Snapshot period = readSnapshot(dir.path(), "period1");
  const std::string periodMessage = "Eine Periode von +/- 20 ist schon groß genug !";
  bool shown = false;
  for (const std::string& line : period.text)
    shown |= line.find(periodMessage) != std::string::npos;
  EXPECT_TRUE(shown) << "period message not on the screen";

  const Snapshot amp = readSnapshot(dir.path(), "amp1");
  const std::string ampMessage = "Geben Sie etwas ein, daß zwischen 0 und 120 liegt!";
  shown = false;
  for (const std::string& line : amp.text) shown |= line.find(ampMessage) != std::string::npos;
  EXPECT_TRUE(shown) << "amplitude message not on the screen";
  // Behind the box the limited period is shown already.
  const Snapshot stay = readSnapshot(dir.path(), "stay");
  EXPECT_EQ(stay.textAt(42, 6, 5), " 20.0");
  EXPECT_EQ(stay.cursorY, 6);
  EXPECT_GE(stay.cursorX, 61);
  EXPECT_LE(stay.cursorX, 63);

  EXPECT_EQ(dir.readFile("Wippo.ini"), settingsFile("20.0", "-20.0", "120", "0", ""));
}

// The value of key in the settings file's text ("" when missing).
std::string entry(const std::string& file, const std::string& key) {
  std::istringstream lines(file);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  }
  return "";
}

int errorBeeps(const TempDir& dir) {
  const auto lines = simtest::readLogLines(dir.path() / "tones.log");
  return countLines(lines, " 1000 10");
}

// Typing into the form as a teacher does: the first character replaces a
// field's value, a number grows from the right, and a digit that does not
// fit is refused with the error beep instead of replacing another.
TEST(OscilloRun, TypedValuesReplaceTheFieldAndNoDigitIsLost) {
  const std::string toPhase = "Enter Enter Enter Enter ";
  struct Case {
    std::string keys;  // from Periode1; Esc in a later field ends the program
    const char* key;
    const char* stored;
    int errorBeeps;
  };
  const Case cases[] = {
      {"\"10\" Enter Esc", "Periode1", "10.0", 0},                            // " 12.0"
      {toPhase + "\"180\" Enter Esc", "Differenz_zw_den_Pendeln", "180", 0},  // "  0"
      {toPhase + "Del \"180\" Enter Esc", "Differenz_zw_den_Pendeln", "180", 0},
      {"\"1,5\" Enter Esc", "Periode1", " 1.5", 0},
      {"Enter Home \"5\" Enter Esc", "Amplitude1", "51", 0},  // " 10": "5 1"
      {"Enter Left \"5\" Enter Esc", "Amplitude1", "51", 0},
      {"Enter End \"5\" Enter Esc", "Amplitude1", "15", 0},  // the 0 replaced
      {"Enter Del \"5\" Enter Esc", "Amplitude1", "50", 0},  // " 0 ", then " 50"
      {"Enter Enter Enter \"1105\" Enter Esc", "Amplitude2", "110", 1},
      {"\"-19.95\" Enter Esc", "Periode1", "-19.9", 1},
      {"\"7\" Esc", "Periode1", "12.0", 0},  // Esc gives the value back
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    TempDir dir;
    const auto run = simtest::runProgram(PROGRAM_EXE, dir.path(), c.keys, {{"PATH", ""}});
    EXPECT_EQ(run.exitCode, 1) << run.stderrText;
    EXPECT_EQ(entry(dir.readFile("Wippo.ini"), c.key), c.stored);
    EXPECT_EQ(errorBeeps(dir), c.errorBeeps);
  }
}

TEST(OscilloRun, TheValueInWorkIsShownSelectedAndYesNoTakesJAndN) {
  TempDir dir;
  const std::string toQuit = "Enter Enter Enter Enter Enter ";
  // "n" ends the form into the display; Esc comes back, "J" ends the program.
  const auto run = simtest::runProgram(PROGRAM_EXE, dir.path(),
                                       "snap:selected \"1\" snap:typed Enter " + toQuit +
                                           "\"n\" Enter \"x\" snap:display Esc snap:again " +
                                           toQuit + "\"J\" Enter",
                                       {{"PATH", ""}});
  EXPECT_EQ(run.exitCode, 1) << run.stderrText;
  const Snapshot selected = readSnapshot(dir.path(), "selected");
  const Snapshot typed = readSnapshot(dir.path(), "typed");
  for (int column = 42; column <= 46; ++column) {
    EXPECT_EQ(selected.cellAttr(column, 6), toolbox::kSelectionAttr) << column;
    EXPECT_EQ(typed.cellAttr(column, 6), 0x0F) << column;
  }
  EXPECT_EQ(selected.textAt(42, 6, 5), " 12.0");
  EXPECT_EQ(typed.textAt(42, 6, 5), "    1");
  EXPECT_EQ(readSnapshot(dir.path(), "display").mode, "graphics");
  const Snapshot again = readSnapshot(dir.path(), "again");
  EXPECT_EQ(again.textAt(32, 6, 15), "Periode1,   1.0");
  EXPECT_EQ(again.cellAttr(42, 6), toolbox::kSelectionAttr);
  EXPECT_EQ(entry(dir.readFile("Wippo.ini"), "Periode1"), " 1.0");
}

bool onScreen(const Snapshot& s, const std::string& text) {
  return std::any_of(s.text.begin(), s.text.end(),
                     [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

TEST(OscilloRun, PeriodLimitIsTwentyEitherWay) {
  const std::string clear5 = "Home Del Del Del Del Del ";
  struct Case {
    const char* typed;
    bool limited;        // the message and the field shows the limit
    const char* stored;  // in Wippo.ini after Esc
  };
  const Case cases[] = {
      {"20", false, "20.0"},  {"-20", false, "-20.0"},  {"19.9", false, "19.9"},
      {"20.1", true, "20.0"}, {"-20.1", true, "-20.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    TempDir dir;
    const std::string script = clear5 + "\"" + c.typed + "\" Enter snap:after " +
                               (c.limited ? "Space snap:form " : "snap:form ") + "Esc";
    const auto run = simtest::runProgram(PROGRAM_EXE, dir.path(), script, {{"PATH", ""}});
    EXPECT_EQ(run.exitCode, 1) << run.stderrText;
    EXPECT_EQ(onScreen(readSnapshot(dir.path(), "after"),
                       "Eine Periode von +/- 20 ist schon groß genug !"),
              c.limited);
    const Snapshot form = readSnapshot(dir.path(), "form");
    if (c.limited) {
      std::string shown = form.textAt(42, 6, 5);
      EXPECT_EQ(shown.erase(0, shown.find_first_not_of(' ')), c.stored);
    }
    EXPECT_EQ(form.cursorY, 6);  // accepted: on to the amplitude
    EXPECT_GE(form.cursorX, 61);
    EXPECT_EQ(dir.readFile("Wippo.ini"), settingsFile(c.stored, "-1.0", "10", "100", ""));
  }
}

TEST(OscilloRun, HandEditedSettingsAreReadAsTheyStand) {
  TempDir dir;
  // Comments (one of them looks like an entry), values the form would not
  // accept, an amplitude beyond 16 bits, blanks around a value and no phase
  // difference at all.
  dir.writeFile("Wippo.ini",
                "# von Hand\r\n"
                ";Periode1=5\r\n"
                "Periode1=35\r\n"
                "Periode2=-0.5\r\n"
                "Amplitude1= -5 \r\n"
                "Amplitude2=65636\r\n"
                "Editor=C:\\X\\EDIT.EXE\r\n");
  // Esc ends the form, but only after the period it leaves has been
  // checked like a typed one.
  const auto run = simtest::runProgram(
      PROGRAM_EXE, dir.path(), "snap:missing Enter snap:form Esc snap:limit Space", {{"PATH", ""}});
  EXPECT_EQ(run.exitCode, 1) << run.stderrText;
  const Snapshot missing = readSnapshot(dir.path(), "missing");
  EXPECT_TRUE(onScreen(missing, "Achtung: Wert Differenz_zw_den_Pendeln"));
  EXPECT_TRUE(onScreen(missing, "nicht gefunden!"));

  const Snapshot form = readSnapshot(dir.path(), "form");
  EXPECT_EQ(form.textAt(12, 6, 52), "Erste Schwingung  : Periode1,  35.0 ,Amplitude1,  -5");
  EXPECT_EQ(form.textAt(12, 7, 52), "Zweite Schwingung : Periode2,  -0.5 ,Amplitude2, 100");
  EXPECT_EQ(form.textAt(15, 9, 38), "Phasendifferenz am Beginn in Grad:   0");

  EXPECT_TRUE(onScreen(readSnapshot(dir.path(), "limit"),
                       "Eine Periode von +/- 20 ist schon groß genug !"));

  // Saving keeps the comments where they were, replaces the entries in
  // place and appends the missing one.
  EXPECT_EQ(dir.readFile("Wippo.ini"),
            "# von Hand\r\n"
            ";Periode1=5\r\n"
            "Periode1=20.0\r\n"
            "Periode2=-0.5\r\n"
            "Amplitude1=-5\r\n"
            "Amplitude2=100\r\n"
            "Editor=\r\n"
            "Differenz_zw_den_Pendeln=0\r\n");
}

TEST(OscilloRun, DisplayFollowsTheKeysAndEscReturnsToTheForm) {
  TempDir dir;
  // "x" is a key that does nothing in the display.
  const std::string script =
      kFormKeys +
      "\"x\" \"x\" \"x\" snap:mode1 F2 "                         // frames 1-5
      "\"x\" snap:mode2 F3 "                                     // frames 6-7
      "\"x\" snap:mode3 F4 "                                     // frames 8-9
      "\"x\" \"x\" \"x\" \"x\" \"x\" \"x\" snap:trace F5 "       // frames 10-16
      "\"x\" snap:period F9 F9 F9 \"x\" snap:speed1 F10 \"x\" "  // frames 17-23
      "\"p\" snap:paused Space \"x\" snap:resumed Esc "          // frames 24-26
      "snap:form2 Esc";
  const auto run = simtest::runProgram(PROGRAM_EXE, dir.path(), script, {{"PATH", ""}});
  EXPECT_EQ(run.exitCode, 1) << run.stderrText;

  // Frame 5: pointer 1 alone, with its bar.
  const Snapshot mode1 = readSnapshot(dir.path(), "mode1");
  ASSERT_EQ(mode1.mode, "graphics");
  auto t = tips(12, -1, 10, 100, 5);
  EXPECT_EQ(mode1.pixel(t[0].x, t[0].y), 3);
  for (int y = t[0].y - 5; y <= t[0].y + 5; ++y)
    for (int x = 145; x <= 155; ++x) ASSERT_EQ(mode1.pixel(x, y), 3) << x << "," << y;
  EXPECT_EQ(mode1.pixel(144, t[0].y), 0);
  EXPECT_EQ(mode1.pixel(156, t[0].y), 0);
  EXPECT_EQ(mode1.pixel(0, 175), 8);
  EXPECT_EQ(countColour(mode1, 14, 320), 0);
  EXPECT_EQ(countColour(mode1, 13, 320), 0);

  // Frame 7: both pointers.
  const Snapshot mode2 = readSnapshot(dir.path(), "mode2");
  t = tips(12, -1, 10, 100, 7);
  EXPECT_EQ(mode2.pixel(t[0].x, t[0].y), 3);
  EXPECT_EQ(mode2.pixel(t[1].x, t[1].y), 14);
  EXPECT_EQ(mode2.pixel(150, t[1].y), 14);
  EXPECT_EQ(countColour(mode2, 13, 320), 0);

  // Frame 9: the sum and its bar as well.
  const Snapshot mode3 = readSnapshot(dir.path(), "mode3");
  t = tips(12, -1, 10, 100, 9);
  EXPECT_EQ(mode3.pixel(t[1].x, t[1].y), 14);
  EXPECT_EQ(mode3.pixel(t[2].x, t[2].y), 13);
  EXPECT_EQ(mode3.pixel(150, t[2].y), 13);
  EXPECT_EQ(countColour(mode3, 2, 320), 0);

  // Frame 16: trace dots at the tips of the sum of steps 9 to 14.
  const Snapshot trace = readSnapshot(dir.path(), "trace");
  int dots = 0;
  for (int step = 9; step <= 14; ++step) {
    t = tips(12, -1, 10, 100, step);
    dots += trace.pixel(t[2].x, t[2].y) == 2;
  }
  EXPECT_GE(dots, 5);

  // Frame 18: F5 restarted the time with period 13 (time step 2 now).
  const Snapshot period = readSnapshot(dir.path(), "period");
  t = tips(13, -1, 10, 100, 2);
  EXPECT_EQ(period.pixel(t[0].x, t[0].y), 3);
  EXPECT_EQ(period.pixel(150, t[0].y + 4), 3);
  EXPECT_EQ(period.pixel(t[2].x, t[2].y), 13);

  EXPECT_EQ(readSnapshot(dir.path(), "paused").mode, "graphics");
  EXPECT_EQ(readSnapshot(dir.path(), "resumed").mode, "graphics");
  const Snapshot form2 = readSnapshot(dir.path(), "form2");
  ASSERT_EQ(form2.mode, "text");
  EXPECT_EQ(form2.textAt(32, 6, 15), "Periode1,  13.0");

  const auto log = simtest::readLogLines(dir.path() / "text.log");
  // One frame per key token, one more for the key that ended the pause.
  EXPECT_EQ(countLines(log, " 50 50 15 0 1 ESC=Werte   ALT-X=Ende"), 26);
  EXPECT_TRUE(hasLine(log, " 20 10 15 0 1 Wippwerk - Physik-Simulationen, MIT-Lizenz"));
  EXPECT_TRUE(hasLine(log, " 20 30 15 0 1 p=Pause s=Reset d=Diagramm"));
  EXPECT_TRUE(hasLine(log, " 20 340 13 0 1 F3=2 Vektoren &   resultierender Vektor"));
  EXPECT_TRUE(hasLine(log, " 495 340 10 0 1 F4/F3 Trace-Modus"));
  EXPECT_TRUE(hasLine(log, " 20 330 3 0 1 F1=1 Vektor       F5/F6 +/- P1 : 12.00"));
  EXPECT_TRUE(hasLine(log, " 20 330 3 0 1 F1=1 Vektor       F5/F6 +/- P1 : 13.00"));
  EXPECT_TRUE(hasLine(log, " 350 330 14 0 1 F2=2 Vektoren  F7/F8 +/- P2 : -1.00"));
  for (const char* speed : {"98", "99", "100", " 1"})
    EXPECT_TRUE(hasLine(log, std::string(" 350 340 15 0 1 F9/F10= +/- : ") + speed)) << speed;

  // The period changed in the display is saved when the form is left again.
  EXPECT_EQ(dir.readFile("Wippo.ini"), settingsFile("13.0", "-1.0", "10", "100", ""));
}

TEST(OscilloRun, AltXEndsTheProgramWithoutSaving) {
  TempDir dir;
  const auto run =
      simtest::runProgram(PROGRAM_EXE, dir.path(), kFormKeys + "F5 \"x\" Alt-X", {{"PATH", ""}});
  EXPECT_EQ(run.exitCode, 0) << run.stderrText;
  EXPECT_EQ(readSnapshot(dir.path(), "exit").mode, "text");
  EXPECT_EQ(dir.readFile("Wippo.ini"), settingsFile("12.0", "-1.0", "10", "100", ""));
}

}  // namespace
