// The settings file when it cannot or may not be written: a read-only file
// or directory, a full disk, links, and a decimal comma in the form. The
// program runs as an ordinary user where file modes matter (the tests may
// run as root, who may write anything).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "machine/testing/sim_run.h"

namespace {

namespace fs = std::filesystem;
using simtest::entryNames;
using simtest::entryState;
using simtest::EntryState;
using simtest::readSnapshot;
using simtest::Snapshot;
using simtest::TempDir;

const std::string kClearPeriod = "Home Del Del Del Del Del ";
// Hand-written settings: a rewrite would turn "12" into "12.0".
const std::string kSettings =
    "; von Hand\r\nPeriode1=12\r\nPeriode2=-1\r\nAmplitude1=10\r\nAmplitude2=100\r\n"
    "Differenz_zw_den_Pendeln=0\r\nEditor=\r\n";

// A directory for the snapshots that an ordinary user's run may write.
struct SnapDir {
  SnapDir() { simtest::giveToOrdinaryUser(dir.path()); }
  std::map<std::string, std::string> env() const {
    return {{"PATH", ""}, {"SIM_SNAP_DIR", dir.path().string()}};
  }
  Snapshot snapshot(const std::string& name) const { return readSnapshot(dir.path(), name); }
  TempDir dir;
};

simtest::RunResult runAsOrdinaryUser(const TempDir& dir, const SnapDir& snaps,
                                     const std::string& script) {
  return simtest::runProgram(PROGRAM_EXE, dir.path(), script, snaps.env(),
                             simtest::ProcessLimits{.asOrdinaryUser = true});
}

TEST(OscilloSettingsSafety, AReadOnlyFileIsNeverWrittenAndTheUserIsToldOnce) {
  TempDir dir;
  SnapDir snaps;
  dir.writeFile("Wippo.ini", kSettings);
  simtest::giveToOrdinaryUser(dir.path());
  simtest::giveToOrdinaryUser(dir.path() / "Wippo.ini");
  fs::permissions(dir.path() / "Wippo.ini", fs::perms(0444));
  const EntryState before = entryState(dir.path() / "Wippo.ini");

  // Esc saves all six settings; the one message box takes the one Enter
  // (a second box would wait for a key the script does not have).
  const auto run = runAsOrdinaryUser(dir, snaps, "Tab \"5\" Enter Esc snap:msg Enter");
  EXPECT_EQ(run.exitCode, 1) << run.stderrText;
  const Snapshot msg = snaps.snapshot("msg");
  EXPECT_TRUE(msg.shows("Die Datei \"Wippo.ini\" ist schreibgeschützt."));
  EXPECT_TRUE(msg.shows("Änderungen daran werden nicht gespeichert."));
  EXPECT_TRUE(entryState(dir.path() / "Wippo.ini") == before) << "bytes, mode or owner changed";
  EXPECT_EQ(entryNames(dir.path()), std::vector<std::string>{"Wippo.ini"});
}

TEST(OscilloSettingsSafety, InAReadOnlyDirectoryTheProgramRunsOnItsDefaults) {
  TempDir dir;
  SnapDir snaps;
  fs::permissions(dir.path(), fs::perms(0555));  // nobody may create anything here
  const auto run = runAsOrdinaryUser(dir, snaps, "snap:msg Enter snap:form Esc");
  fs::permissions(dir.path(), fs::perms(0755));
  EXPECT_EQ(run.exitCode, 1) << run.stderrText;
  const Snapshot msg = snaps.snapshot("msg");
  EXPECT_TRUE(msg.shows("Im Verzeichnis kann \"Wippo.ini\" nicht angelegt werden."));
  EXPECT_TRUE(msg.shows("Das Programm arbeitet mit seinen Standardwerten,"));
  const Snapshot form = snaps.snapshot("form");
  EXPECT_EQ(form.textAt(12, 6, 52), "Erste Schwingung  : Periode1,  12.0 ,Amplitude1,  10");
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(OscilloSettingsSafety, AFailedWriteKeepsTheOldFileWholeAndLeavesNothingBehind) {
  TempDir dir;
  SnapDir snaps;
  // Larger than the program may write: the new file cannot be completed.
  std::string big = kSettings;
  while (big.size() < 100000) big += ";" + std::string(200, '-') + "\r\n";
  dir.writeFile("Wippo.ini", big);
  const auto run = simtest::runProgram(PROGRAM_EXE, dir.path(), "Esc snap:msg Enter", snaps.env(),
                                       simtest::ProcessLimits{.maxFileBytes = 65536});
  EXPECT_EQ(run.exitCode, 1) << run.stderrText;
  const Snapshot msg = snaps.snapshot("msg");
  EXPECT_TRUE(msg.shows("Die Einstellungen konnten nicht in \"Wippo.ini\" gespeichert werden:"));
  EXPECT_TRUE(msg.shows("Die Datei würde größer, als erlaubt ist."));
  EXPECT_TRUE(msg.shows("Die bisherige Datei bleibt unverändert."));
  EXPECT_EQ(dir.readFile("Wippo.ini"), big);
  EXPECT_EQ(entryNames(dir.path()), std::vector<std::string>{"Wippo.ini"});
}

TEST(OscilloSettingsSafety, AReplacedFileKeepsItsModeOwnerAndLinks) {
  const std::string saved =
      "; von Hand\r\nPeriode1=12.0\r\nPeriode2=-1.0\r\nAmplitude1=10\r\nAmplitude2=100\r\n"
      "Differenz_zw_den_Pendeln=0\r\nEditor=\r\n";
  struct Case {
    const char* what;
    const char* file;          // the file that must hold the new settings
    mode_t mode;               // its permission bits before and after
    bool asOrdinaryUser;       // run as the ordinary user (else as the tests' user)
    bool ownedByOrdinaryUser;  // the file and directory belong to that user
  };
  const Case cases[] = {
      {"private file", "Wippo.ini", 0600, true, true},
      {"group-readable file of another user", "Wippo.ini", 0640, false, true},
      {"link to a shared file", "geteilt/wippo.ini", 0664, true, true},
  };
  for (const Case& c : cases) {
    TempDir dir;
    SnapDir snaps;
    const bool viaLink = std::string(c.file) != "Wippo.ini";
    dir.writeFile(c.file, kSettings);
    if (viaLink) fs::create_symlink(c.file, dir.path() / "Wippo.ini");
    // Someone planted a link under the name the old versions used for
    // their temporary file; what it points to must stay as it is.
    dir.writeFile("opfer.txt", "nicht anfassen");
    fs::create_symlink("opfer.txt", dir.path() / "temp_ini.tmp");
    if (c.ownedByOrdinaryUser) {
      for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
        if (!entry.is_symlink()) simtest::giveToOrdinaryUser(entry.path());
      }
      simtest::giveToOrdinaryUser(dir.path());
    }
    fs::permissions(dir.path() / c.file, fs::perms(c.mode));
    EntryState expected = entryState(dir.path() / c.file);
    const EntryState link = entryState(dir.path() / "Wippo.ini");
    const std::vector<std::string> entries = entryNames(dir.path());

    const auto run =
        simtest::runProgram(PROGRAM_EXE, dir.path(), "Esc", snaps.env(),
                            simtest::ProcessLimits{.asOrdinaryUser = c.asOrdinaryUser});
    EXPECT_EQ(run.exitCode, 1) << c.what << ": " << run.stderrText;
    EntryState after = entryState(dir.path() / c.file);
    EXPECT_EQ(after.bytes, saved) << c.what;
    EXPECT_EQ(after.mode, expected.mode) << c.what;
    EXPECT_EQ(after.owner, expected.owner) << c.what;
    EXPECT_EQ(after.group, expected.group) << c.what;
    if (viaLink) {
      EXPECT_TRUE(entryState(dir.path() / "Wippo.ini") == link) << c.what << ": the link changed";
      EXPECT_EQ(entryNames(dir.path() / "geteilt"), std::vector<std::string>{"wippo.ini"})
          << c.what;
    }
    EXPECT_EQ(entryNames(dir.path()), entries) << c.what;
    EXPECT_EQ(dir.readFile("opfer.txt"), "nicht anfassen") << c.what;
    EXPECT_TRUE(fs::is_symlink(dir.path() / "temp_ini.tmp")) << c.what;
  }
}

TEST(OscilloSettingsSafety, ARealFieldReadsADecimalCommaAndRefusesWhatIsNoNumber) {
  TempDir dir;
  SnapDir snaps;
  dir.writeFile("Wippo.ini", kSettings);
  const std::string script = kClearPeriod + "\"1.2.3\" Enter snap:refused Space snap:stay " +
                             kClearPeriod + "\"1,5\" Enter snap:comma Esc";
  const auto run = simtest::runProgram(PROGRAM_EXE, dir.path(), script, snaps.env());
  EXPECT_EQ(run.exitCode, 1) << run.stderrText;

  EXPECT_TRUE(snaps.snapshot("refused").shows(
      "Geben Sie hier nur eine Zahl ein, zum Beispiel 1.5 oder 1,5!"));
  const Snapshot stay = snaps.snapshot("stay");
  EXPECT_EQ(stay.cursorY, 6) << "the cursor left the refused field";
  EXPECT_EQ(stay.textAt(42, 6, 5), " 12.0") << "the field keeps its value";
  const Snapshot comma = snaps.snapshot("comma");
  EXPECT_EQ(comma.textAt(42, 6, 5), "  1.5");
  EXPECT_EQ(comma.cursorX, 62) << "the cursor moved on to Amplitude1";
  EXPECT_NE(dir.readFile("Wippo.ini").find("Periode1= 1.5\r\n"), std::string::npos)
      << dir.readFile("Wippo.ini");
}

}  // namespace
