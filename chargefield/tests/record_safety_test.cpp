// The record file when it may not be written, and when the program ends
// in the middle of a picture. The program runs as an ordinary user where
// file modes matter (the tests may run as root, who may write anything).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "machine/testing/sim_run.h"

namespace {

namespace fs = std::filesystem;
using simtest::Snapshot;
using simtest::TempDir;

const std::string kDefaultRecord(
    "\x4B\0\0\0\x64\0\0\0\xC8\0\0\0\x64\0\0\0\x1E\0\xF6\xFF\x01\0\x01\x01", 24);
const std::string kClearPosition = "Home Del Del Del ";

// kDefaultRecord with sphere1X at x (below 256).
std::string recordWithSphere1X(unsigned char x) {
  std::string record = kDefaultRecord;
  record[0] = static_cast<char>(x);
  return record;
}

// The alarm of a message box: three tones of 1000 Hz, 50 ms each.
int alarmsIn(const std::vector<std::string>& toneLog) {
  int tones = 0;
  for (const std::string& line : toneLog) {
    long long startMs = 0;
    int hz = 0, durationMs = 0;
    std::istringstream(line) >> startMs >> hz >> durationMs;
    tones += hz == 1000 && durationMs == 50;
  }
  return tones / 3;
}

// Runs as the ordinary user with the snapshots in a directory of their own.
struct OrdinaryRun {
  OrdinaryRun(const TempDir& dir, const std::string& script) {
    simtest::giveToOrdinaryUser(snaps.path());
    result = simtest::runProgram(PROGRAM_EXE, dir.path(), script,
                                 {{"SIM_SNAP_DIR", snaps.path().string()}},
                                 simtest::ProcessLimits{.asOrdinaryUser = true});
  }
  Snapshot snapshot(const std::string& name) const {
    return simtest::readSnapshot(snaps.path(), name);
  }
  int alarms() const { return alarmsIn(simtest::readLogLines(snaps.path() / "tones.log")); }
  TempDir snaps;
  simtest::RunResult result;
};

TEST(RecordSafety, AReadOnlyRecordIsReadAndNeverWritten) {
  TempDir dir;
  dir.writeFile("Lad_bild.rec", recordWithSphere1X(100));
  simtest::giveToOrdinaryUser(dir.path());
  simtest::giveToOrdinaryUser(dir.path() / "Lad_bild.rec");
  fs::permissions(dir.path() / "Lad_bild.rec", fs::perms(0444));
  const simtest::EntryState before = simtest::entryState(dir.path() / "Lad_bild.rec");

  // Field 1 changed, then the picture and the end each try to store the
  // record: one message box, closed by Enter; after it the picture drops
  // the key typed while it was drawn, takes Esc, and the form the last Esc.
  const OrdinaryRun run(dir,
                        "snap:form " + kClearPosition + "\"120\" F10 snap:msg Enter Esc Esc Esc");
  EXPECT_EQ(run.result.exitCode, 0) << run.result.stderrText;
  EXPECT_EQ(run.alarms(), 1);
  EXPECT_EQ(run.snapshot("form").textAt(22, 8, 3), "100") << "the stored values are read";
  const Snapshot msg = run.snapshot("msg");
  EXPECT_TRUE(msg.shows("Die Datei \"Lad_bild.rec\" ist schreibgeschützt."));
  EXPECT_TRUE(msg.shows("Änderungen daran werden nicht gespeichert."));
  EXPECT_TRUE(simtest::entryState(dir.path() / "Lad_bild.rec") == before)
      << "bytes, mode or owner changed";
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(RecordSafety, InAReadOnlyDirectoryTheProgramRunsOnItsDefaults) {
  TempDir dir;
  fs::permissions(dir.path(), fs::perms(0555));
  // The message at the start is the only one: the picture and the end
  // find the user told already.
  const OrdinaryRun run(dir, "snap:msg Enter snap:form F10 Esc Esc");
  fs::permissions(dir.path(), fs::perms(0755));
  EXPECT_EQ(run.result.exitCode, 0) << run.result.stderrText;
  EXPECT_EQ(run.alarms(), 1);
  EXPECT_TRUE(
      run.snapshot("msg").shows("Im Verzeichnis kann \"Lad_bild.rec\" nicht angelegt werden."));
  EXPECT_EQ(run.snapshot("form").textAt(22, 8, 3), " 75");
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(RecordSafety, TheRecordIsStoredBeforeEachPicture) {
  TempDir dir;
  // The script ends while the picture is on screen, as when the window is
  // closed there: the parameters of that picture are kept.
  const auto run =
      simtest::runProgram(PROGRAM_EXE, dir.path(), kClearPosition + "\"120\" F10 snap:picture");
  EXPECT_EQ(run.exitCode, 124) << run.stderrText;
  EXPECT_EQ(simtest::readSnapshot(dir.path(), "picture").mode, "vga256");
  EXPECT_EQ(dir.readFile("Lad_bild.rec"), recordWithSphere1X(120));
}

TEST(RecordSafety, WhatCannotBeReadIsReportedOnceNeverOpenedAndNeverWritten) {
  struct Case {
    const char* what;
    void (*make)(const fs::path& file);
    const char* firstLine;
  };
  const Case cases[] = {
      {"unreadable record",
       [](const fs::path& file) {
         std::ofstream(file, std::ios::binary) << recordWithSphere1X(100);
         simtest::giveToOrdinaryUser(file);
         fs::permissions(file, fs::perms(0222));
       },
       "Die Datei \"Lad_bild.rec\" kann nicht gelesen werden."},
      {"directory", [](const fs::path& file) { fs::create_directory(file); },
       "\"Lad_bild.rec\" ist ein Verzeichnis, keine Datei."},
      // Opened for reading, a named pipe would wait for a writer for ever.
      {"named pipe", [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0666), 0); },
       "\"Lad_bild.rec\" ist eine benannte Pipe (FIFO), keine Datei."},
  };
  for (const Case& c : cases) {
    TempDir dir;
    c.make(dir.path() / "Lad_bild.rec");
    simtest::giveToOrdinaryUser(dir.path());
    const simtest::EntryState before = simtest::entryState(dir.path() / "Lad_bild.rec");
    // The picture and the end would store the record: no further message.
    const OrdinaryRun run(dir, "snap:msg Enter snap:form F10 Esc Esc");
    EXPECT_EQ(run.result.exitCode, 0) << c.what << ": " << run.result.stderrText;
    EXPECT_EQ(run.alarms(), 1) << c.what;
    const Snapshot msg = run.snapshot("msg");
    EXPECT_TRUE(msg.shows(c.firstLine)) << c.what;
    EXPECT_TRUE(msg.shows("Das Programm arbeitet mit seinen Standardwerten.")) << c.what;
    EXPECT_EQ(run.snapshot("form").textAt(22, 8, 3), " 75") << c.what;
    EXPECT_TRUE(simtest::entryState(dir.path() / "Lad_bild.rec") == before) << c.what;
    EXPECT_EQ(simtest::entryNames(dir.path()), std::vector<std::string>{"Lad_bild.rec"}) << c.what;
  }
}

TEST(RecordSafety, UnderAFileSizeLimitTheOldRecordStaysWholeAndNothingIsLeftBehind) {
  TempDir dir;
  // Below the limit of 16 bytes a new record of 24 cannot be completed.
  dir.writeFile("Lad_bild.rec", recordWithSphere1X(100));
  TempDir snaps;
  const auto run = simtest::runProgram(
      PROGRAM_EXE, dir.path(), kClearPosition + "\"120\" F10 Enter Esc Esc Esc",
      {{"SIM_SNAP_DIR", snaps.path().string()}}, simtest::ProcessLimits{.maxFileBytes = 16});
  // Ended by the program itself, not by the file size signal.
  EXPECT_EQ(run.exitCode, 0) << run.stderrText;
  EXPECT_EQ(dir.readFile("Lad_bild.rec"), recordWithSphere1X(100));
  EXPECT_EQ(simtest::entryNames(dir.path()), std::vector<std::string>{"Lad_bild.rec"});
}

TEST(RecordSafety, ASharedRecordBehindALinkIsSavedInPlaceKeepingOwnerAndMode) {
  TempDir base;
  fs::permissions(base.path(), fs::perms(0755));
  const fs::path program = base.path() / "programm";
  const fs::path shared = base.path() / "geteilt";
  fs::create_directories(program);
  fs::create_directories(shared);
  std::ofstream(shared / "lad_bild.rec", std::ios::binary) << recordWithSphere1X(100);
  fs::permissions(shared / "lad_bild.rec", fs::perms(0666));
  fs::create_symlink("../geteilt/lad_bild.rec", program / "Lad_bild.rec");
  simtest::giveToOrdinaryUser(program);
  if (::geteuid() != 0) fs::permissions(shared, fs::perms(0555));
  const simtest::EntryState before = simtest::entryState(shared / "lad_bild.rec");

  TempDir snaps;
  simtest::giveToOrdinaryUser(snaps.path());
  const auto run = simtest::runProgram(PROGRAM_EXE, program, kClearPosition + "\"120\" F10 Esc Esc",
                                       {{"SIM_SNAP_DIR", snaps.path().string()}},
                                       simtest::ProcessLimits{.asOrdinaryUser = true});
  fs::permissions(shared, fs::perms(0755));
  EXPECT_EQ(run.exitCode, 0) << run.stderrText;
  const simtest::EntryState after = simtest::entryState(shared / "lad_bild.rec");
  EXPECT_EQ(after.bytes, recordWithSphere1X(120));
  EXPECT_EQ(after.mode, before.mode);
  EXPECT_EQ(after.owner, before.owner);
  EXPECT_EQ(after.inode, before.inode);
  EXPECT_TRUE(fs::is_symlink(program / "Lad_bild.rec"));
  EXPECT_EQ(simtest::entryNames(program), std::vector<std::string>{"Lad_bild.rec"});
  EXPECT_EQ(simtest::entryNames(shared), std::vector<std::string>{"lad_bild.rec"});
}

}  // namespace
