/*
 * Tests how loadSettings handles ELK.ini: it creates the commented file from the current values
 * when the file is missing, reads edited values back with their limits, asks for the driver
 * directory, and reports a missing entry in a message box. defaultFile builds the exact bytes the
 * program writes, and withLine edits one line of that text for a single case. Each test runs
 * loadSettings through SettingsFileTest::inDirectory. That helper moves the process into a
 * temporary directory holding the driver files and starts a headless machine whose key script
 * answers prompts and takes screen snapshots. TearDown moves the process back afterwards.
 */
#include "franckhertz/settings_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "machine/machine.h"
#include "machine/testing/sim_run.h"
#include "toolbox/types.h"

namespace franckhertz {
namespace {

namespace fs = std::filesystem;

// "ELK.ini" as the program creates it with the default settings and the
// driver in the current directory (code page 437, CR LF).
std::string defaultFile() {
  // Each setting is followed by its '#' comment line, in the order the file is written, so the
  // expected bytes also pin the layout.
  const char* const lines[] = {
      "Sprungwert (Real)= 4.9",
      "#Bsp: 4.9 für E_übergang = 4.9 eV",
      "Anfangs_Ub (Real)=21.0",
      "#Startwert für die Beschleunigunssp.",
      "Schrittweite_für_Spannung (Real)= 0.5",
      "#In dieser Schrittweite läßt sich mit \"+\" und \"-\" UB verändern",
      "Gegen_Spannung (Real)=1.0",
      "# Hierüber läßt sich das Gegenfeld einstellen",
      "Delta_T (Real)=0.0000030",
      "#je dichter umso langsamer aber auch feiner ",
      "Gas_Dichte (Word)=1",
      "#je geringer umso öfter, Bsp.: bei 1 geschieht bei jedem 2., bei 3 bei jedem 4 ein "
      "Zusammenstoß",
      "Elektonen_Zahl (Word)=15",
      "#Anzahl der Elektronenbahnen ( nicht größer als 100)",
      "Winkel_Abweichung (Word)=10",
      "#Bei Zusammenstößen der Winkel der größtmöglichen Abweichung",
      "#---------- diese Werte mit äußerster Vorsicht ändern ! -----------",
      "d (Real)= 53.0000",
      "#Abstand der Kondensatorplatten",
      "Anpass_Faktor (Real)=   9.000",
      "#Hierüber und mit d (Real) läßt sich das Programm so einstellen, daß die Berechnungen mit "
      "den Versuchen übereinstimmen",
      "BGI_Pfad=",
      "#Pfad zu den BGI-Dateien",
      "Edit_Pfad=",
      "#Pfadangabe des bevorzugten Editors",
  };
  std::string file;
  // Every line gets CR LF, the last one included, so the file ends with a line break.
  for (const char* line : lines) file += toolbox::cp(line) + "\r\n";
  return file;
}

// Replaces the line that starts with `start` (or removes it for an empty
// replacement).
std::string withLine(std::string file, const std::string& start, const std::string& replacement) {
  // Searching for CR LF plus the start matches only the start of a line after the first one. For
  // "d (Real)=" this finds the entry and not the "#Hierüber ... d (Real)" comment, where "d" does
  // not follow a line break.
  const std::size_t at = file.find("\r\n" + start);
  EXPECT_NE(at, std::string::npos) << start;
  // The search starts at at + 2 to skip the leading CR LF. The replaced span runs from that CR LF
  // to just before the next one, so a non-empty replacement keeps the line count and an empty one
  // removes the whole line.
  const std::size_t end = file.find("\r\n", at + 2);
  file.replace(at, end - at, replacement.empty() ? "" : "\r\n" + replacement);
  return file;
}

// Runs body in-process in a fresh directory holding the driver files, with
// a key script for the message boxes and prompts.
class SettingsFileTest : public ::testing::Test {
 protected:
  // inDirectory changes the process-wide current directory, so it must be restored or later tests
  // would run inside a deleted temporary directory.
  void TearDown() override { fs::current_path(oldDirectory_); }

  // The current directory is changed first, so the relative name ELK.ini resolves inside the
  // temporary directory. Snapshots named in the script are written there too, and the tests expect
  // -1 from runHeadless.
  int inDirectory(const std::string& script, const std::function<void()>& body) {
    fs::current_path(dir_.path());
    machine::HeadlessOptions options;
    options.script = script;
    options.snapDir = dir_.path().string();
    options.writeLogs = false;
    machine::startHeadless(options, 200000);
    return machine::runHeadless(body);
  }

  // Captured when the fixture is constructed, before any inDirectory call moves the process.
  fs::path oldDirectory_ = fs::current_path();
  simtest::TempDir dir_;
};

TEST_F(SettingsFileTest, CreatesTheCommentedFileFromTheCurrentValues) {
  dir_.copyDriverFiles();
  FranckHertzSettings settings;
  EXPECT_EQ(inDirectory("", [&] { loadSettings(settings); }), -1);
  const std::string expected = defaultFile();
  EXPECT_EQ(dir_.readFile("ELK.ini"), expected);
  // Ten entries with one comment each, a second one for entry 8, and the
  // two paths with theirs.
  EXPECT_EQ(std::count(expected.begin(), expected.end(), '\n'), 25);
  // Creating the file writes the values but does not read them back, so the preset editor path is
  // still there.
  EXPECT_EQ(settings.editorPath, "ncedit.exe");  // nothing read yet
  // The temporary file used while writing must not be left behind.
  EXPECT_FALSE(dir_.exists("temp_ini.tmp"));

  // Read back, the file gives the defaults again.
  FranckHertzSettings read;
  // Non-default values are preset so the checks below prove the file overwrote them.
  read.Anfangs_Ub = 99;
  read.Elektonen_Zahl = 3;
  EXPECT_EQ(inDirectory("", [&] { loadSettings(read); }), -1);
  EXPECT_EQ(read.Anfangs_Ub, 21.0);
  EXPECT_EQ(read.Elektonen_Zahl, 15);
  EXPECT_EQ(read.Delta_T, toolbox::Real48(0.000003));
  EXPECT_EQ(read.Sprungwert, toolbox::Real48(4.9));
  EXPECT_EQ(read.d, 53.0);
  EXPECT_EQ(read.Anpass_Faktor, 9.0);
  EXPECT_EQ(read.driverDirectory, "");
  // Reading an existing file leaves its bytes unchanged.
  EXPECT_EQ(dir_.readFile("ELK.ini"), expected);
}

TEST_F(SettingsFileTest, RecreatesAMissingFileWithTheVoltageSetByTheKeys) {
  dir_.copyDriverFiles();
  FranckHertzSettings settings;
  // The value set before loading is the one written: 22.5 appears as "22.5", where the default
  // 21.0 appears as "21.0".
  settings.Anfangs_Ub = 22.5;
  EXPECT_EQ(inDirectory("", [&] { loadSettings(settings); }), -1);
  EXPECT_EQ(dir_.readFile("ELK.ini"),
            withLine(defaultFile(), "Anfangs_Ub (Real)=", "Anfangs_Ub (Real)=22.5"));
}

TEST_F(SettingsFileTest, AsksForTheDriverDirectoryWhenCreatingTheFile) {
  dir_.copyDriverFiles("bgi");
  FranckHertzSettings settings;
  // The driver files are only in "bgi", so the program prompts; the script types bgi, a backslash
  // (character 92) and Enter.
  EXPECT_EQ(inDirectory("\"bgi\" chr:92 Enter", [&] { loadSettings(settings); }), -1);
  EXPECT_EQ(settings.driverDirectory, "bgi\\");
  // The answer takes the place of the empty entry: the layout stays.
  EXPECT_EQ(dir_.readFile("ELK.ini"), withLine(defaultFile(), "BGI_Pfad=", "BGI_Pfad=bgi\\"));
}

TEST_F(SettingsFileTest, ReadsEditedValuesWithTheirLimits) {
  struct Case {
    const char* key;
    const char* line;
    std::function<void(const FranckHertzSettings&)> check;
  };
  // Delta_T is raised to at least 0.000001, and Elektonen_Zahl is cut to 50. Word values wrap to
  // 16 bits before the limit: 65536 gives 0, 65539 gives 3 and -1 gives 65535. Spaces around a
  // Real value are accepted, and paths are taken as written even when they do not exist.
  const Case cases[] = {
      {"Delta_T (Real)=", "Delta_T (Real)=0",
       [](const FranckHertzSettings& s) { EXPECT_EQ(s.Delta_T, toolbox::Real48(0.000001)); }},
      {"Delta_T (Real)=", "Delta_T (Real)=0.0000001",
       [](const FranckHertzSettings& s) { EXPECT_EQ(s.Delta_T, toolbox::Real48(0.000001)); }},
      {"Delta_T (Real)=", "Delta_T (Real)=0.00001",
       [](const FranckHertzSettings& s) { EXPECT_EQ(s.Delta_T, toolbox::Real48(0.00001)); }},
      {"Elektonen_Zahl (Word)=", "Elektonen_Zahl (Word)=100",
       [](const FranckHertzSettings& s) { EXPECT_EQ(s.Elektonen_Zahl, 50); }},
      {"Elektonen_Zahl (Word)=", "Elektonen_Zahl (Word)=65536",
       [](const FranckHertzSettings& s) { EXPECT_EQ(s.Elektonen_Zahl, 0); }},
      {"Elektonen_Zahl (Word)=", "Elektonen_Zahl (Word)=50",
       [](const FranckHertzSettings& s) { EXPECT_EQ(s.Elektonen_Zahl, 50); }},
      {"Gas_Dichte (Word)=", "Gas_Dichte (Word)=65539",
       [](const FranckHertzSettings& s) { EXPECT_EQ(s.Gas_Dichte, 3); }},
      {"Winkel_Abweichung (Word)=", "Winkel_Abweichung (Word)=-1",
       [](const FranckHertzSettings& s) { EXPECT_EQ(s.Winkel_Abweichung, 65535); }},
      {"Gegen_Spannung (Real)=", "Gegen_Spannung (Real)= -2.5 ",
       [](const FranckHertzSettings& s) { EXPECT_EQ(s.Gegen_Spannung, -2.5); }},
      {"BGI_Pfad=", "BGI_Pfad=C:\\WRONG\\",
       [](const FranckHertzSettings& s) { EXPECT_EQ(s.driverDirectory, "C:\\WRONG\\"); }},
      {"Edit_Pfad=", "Edit_Pfad=C:\\DOS\\EDIT.COM",
       [](const FranckHertzSettings& s) { EXPECT_EQ(s.editorPath, "C:\\DOS\\EDIT.COM"); }},
  };
  dir_.copyDriverFiles();
  for (const Case& c : cases) {
    // Each case starts from the default file with only its one line replaced.
    dir_.writeFile("ELK.ini", withLine(defaultFile(), c.key, c.line));
    FranckHertzSettings settings;
    // No message box and no prompt: the script is empty.
    EXPECT_EQ(inDirectory("", [&] { loadSettings(settings); }), -1) << c.line;
    c.check(settings);
    // The unchanged neighbouring entry still reads as its default, so one edited line does not
    // disturb the rest.
    EXPECT_EQ(settings.Anfangs_Ub, 21.0) << c.line;
  }
}

TEST_F(SettingsFileTest, MissingPlateDistanceIsReportedAndReadAsZero) {
  dir_.copyDriverFiles();
  // The comment of the fit factor mentions "d (Real)" but is never matched.
  dir_.writeFile("ELK.ini", withLine(defaultFile(), "d (Real)=", ""));
  FranckHertzSettings settings;
  // The script snapshots the message box as "missing" and then dismisses it with Enter.
  EXPECT_EQ(inDirectory("snap:missing Enter", [&] { loadSettings(settings); }), -1);
  EXPECT_EQ(settings.d, 0.0);
  // Entries after the missing one are still read.
  EXPECT_EQ(settings.Anpass_Faktor, 9.0);
  EXPECT_EQ(settings.Gegen_Spannung, 1.0);
  const simtest::Snapshot box = simtest::readSnapshot(dir_.path(), "missing");
  std::string shown;
  for (const std::string& row : box.text) shown += row + "\n";
  EXPECT_NE(shown.find("Achtung: Wert d (Real)"), std::string::npos) << shown;
  EXPECT_NE(shown.find("nicht gefunden!"), std::string::npos) << shown;
}

}  // namespace
}  // namespace franckhertz
