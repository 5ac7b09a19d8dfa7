// "Wippo.ini" at the edges of the file system, run as an ordinary user:
// a file that cannot be read or is no regular file, a link to a shared
// file, links in a world-writable sticky directory, and lines a program
// does not write (longer than a read sees, after an end-of-file mark).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "machine/testing/sim_run.h"

namespace {

namespace fs = std::filesystem;
using simtest::entryNames;
using simtest::entryState;
using simtest::EntryState;
using simtest::Snapshot;
using simtest::TempDir;

const std::string kSettings =
    "; von Hand\r\nPeriode1=12\r\nPeriode2=-1\r\nAmplitude1=10\r\nAmplitude2=100\r\n"
    "Differenz_zw_den_Pendeln=0\r\nEditor=\r\n";
// What Esc in the form writes from kSettings.
const std::string kSaved =
    "; von Hand\r\nPeriode1=12.0\r\nPeriode2=-1.0\r\nAmplitude1=10\r\nAmplitude2=100\r\n"
    "Differenz_zw_den_Pendeln=0\r\nEditor=\r\n";
const std::string kDefaultFormLine = "Erste Schwingung  : Periode1,  12.0 ,Amplitude1,  10";

struct OrdinaryRun {
  OrdinaryRun(const fs::path& dir, const std::string& script) {
    simtest::giveToOrdinaryUser(snaps.path());
    result = simtest::runProgram(PROGRAM_EXE, dir, script,
                                 {{"PATH", ""}, {"SIM_SNAP_DIR", snaps.path().string()}},
                                 simtest::ProcessLimits{.asOrdinaryUser = true});
  }
  Snapshot snapshot(const std::string& name) const {
    return simtest::readSnapshot(snaps.path(), name);
  }
  TempDir snaps;
  simtest::RunResult result;
};

bool runsAsRoot() { return ::geteuid() == 0; }

TEST(OscilloFileEdges, WhatCannotBeReadIsReportedOnceTheDefaultsHoldAndItIsNeverWritten) {
  struct Case {
    const char* what;
    void (*make)(const fs::path& file);
    const char* firstLine;
  };
  const Case cases[] = {
      {"unreadable file",
       [](const fs::path& file) {
         std::ofstream(file) << kSettings;
         simtest::giveToOrdinaryUser(file);
         fs::permissions(file, fs::perms(0222));  // writable, not readable
       },
       "Die Datei \"Wippo.ini\" kann nicht gelesen werden."},
      {"directory", [](const fs::path& file) { fs::create_directory(file); },
       "\"Wippo.ini\" ist ein Verzeichnis, keine Datei."},
      {"named pipe", [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0666), 0); },
       "\"Wippo.ini\" ist eine benannte Pipe (FIFO), keine Datei."},
      {"link to a device", [](const fs::path& file) { fs::create_symlink("/dev/null", file); },
       "\"Wippo.ini\" ist ein Gerät, keine Datei."},
  };
  for (const Case& c : cases) {
    TempDir dir;
    c.make(dir.path() / "Wippo.ini");
    simtest::giveToOrdinaryUser(dir.path());
    const EntryState before = entryState(dir.path() / "Wippo.ini");
    // Esc saves all six settings: nothing may reach the file, and no second
    // message box may ask for a key the script does not have.
    const OrdinaryRun run(dir.path(), "snap:msg Enter snap:form Esc");
    EXPECT_EQ(run.result.exitCode, 1) << c.what << ": " << run.result.stderrText;
    const Snapshot msg = run.snapshot("msg");
    EXPECT_TRUE(msg.shows(c.firstLine)) << c.what;
    EXPECT_TRUE(msg.shows("Das Programm arbeitet mit seinen Standardwerten.")) << c.what;
    EXPECT_EQ(run.snapshot("form").textAt(12, 6, 52), kDefaultFormLine) << c.what;
    EXPECT_TRUE(entryState(dir.path() / "Wippo.ini") == before) << c.what << ": it changed";
    EXPECT_EQ(entryNames(dir.path()), std::vector<std::string>{"Wippo.ini"}) << c.what;
  }
}

// A program directory and a shared directory side by side in a base that
// the ordinary user may pass through; "Wippo.ini" links to the shared file.
struct SharedLink {
  SharedLink() {
    fs::permissions(base.path(), fs::perms(0755));
    fs::create_directories(program);
    fs::create_directories(shared);
    std::ofstream(shared / "wippo.ini") << kSettings;
    fs::permissions(shared / "wippo.ini", fs::perms(0666));
    fs::create_symlink("../geteilt/wippo.ini", program / "Wippo.ini");
    simtest::giveToOrdinaryUser(program);
    // The shared directory is not the user's to write: root's as the tests
    // run as root, read-only otherwise.
    if (!runsAsRoot()) fs::permissions(shared, fs::perms(0555));
  }
  ~SharedLink() { fs::permissions(shared, fs::perms(0755)); }
  TempDir base;
  fs::path program = base.path() / "programm";
  fs::path shared = base.path() / "geteilt";
};

TEST(OscilloFileEdges, ASharedFileBehindALinkIsSavedInPlaceKeepingOwnerAndMode) {
  SharedLink setup;
  const EntryState before = entryState(setup.shared / "wippo.ini");
  const EntryState link = entryState(setup.program / "Wippo.ini");
  const OrdinaryRun run(setup.program, "Esc");
  EXPECT_EQ(run.result.exitCode, 1) << run.result.stderrText;
  const EntryState after = entryState(setup.shared / "wippo.ini");
  EXPECT_EQ(after.bytes, kSaved);
  EXPECT_EQ(after.mode, before.mode);
  EXPECT_EQ(after.owner, before.owner);
  EXPECT_EQ(after.group, before.group);
  EXPECT_EQ(after.inode, before.inode) << "the shared file itself was written";
  EXPECT_TRUE(entryState(setup.program / "Wippo.ini") == link) << "the link changed";
  EXPECT_EQ(entryNames(setup.program), std::vector<std::string>{"Wippo.ini"}) << "copy left";
  EXPECT_EQ(entryNames(setup.shared), std::vector<std::string>{"wippo.ini"});
}

TEST(OscilloFileEdges, ASharedFileIsNotWrittenInPlaceWhereNoCopyCanBeMadeFirst) {
  SharedLink setup;
  fs::permissions(setup.program, fs::perms(0555));
  const EntryState before = entryState(setup.shared / "wippo.ini");
  const OrdinaryRun run(setup.program, "Esc snap:msg Enter");
  fs::permissions(setup.program, fs::perms(0755));
  EXPECT_EQ(run.result.exitCode, 1) << run.result.stderrText;
  const Snapshot msg = run.snapshot("msg");
  EXPECT_TRUE(msg.shows("\"Wippo.ini\" wird an Ort und Stelle überschrieben (fremde"));
  EXPECT_TRUE(msg.shows("die vorher entstehen muss, kann hier nicht angelegt werden."));
  EXPECT_TRUE(msg.shows("Änderungen werden nicht gespeichert."));
  EXPECT_TRUE(entryState(setup.shared / "wippo.ini") == before);
  EXPECT_EQ(entryNames(setup.program), std::vector<std::string>{"Wippo.ini"});
}

TEST(OscilloFileEdges, ALinkInAWorldWritableStickyDirectoryIsFollowedOnlyAsTheKernelWould) {
  if (!runsAsRoot()) GTEST_SKIP() << "links of another user need root to make";
  constexpr unsigned kThirdUser = 1;  // neither the directory's owner nor the one who runs
  struct Case {
    const char* what;
    unsigned linkOwner;
    bool followed;
  };
  const Case cases[] = {
      {"link of another user", kThirdUser, false},
      {"link of the user", simtest::kOrdinaryUserId, true},
  };
  for (const Case& c : cases) {
    TempDir dir;
    fs::permissions(dir.path(), fs::perms(01777));
    TempDir elsewhere;
    fs::permissions(elsewhere.path(), fs::perms(0755));
    const fs::path target = elsewhere.path() / "ziel.ini";
    std::ofstream(target) << kSettings;
    simtest::giveToOrdinaryUser(target);
    fs::create_symlink(target, dir.path() / "Wippo.ini");
    ASSERT_EQ(::lchown((dir.path() / "Wippo.ini").c_str(), c.linkOwner, c.linkOwner), 0);

    const OrdinaryRun run(dir.path(), c.followed ? "snap:form Esc" : "snap:msg Enter Esc");
    EXPECT_EQ(run.result.exitCode, 1) << c.what << ": " << run.result.stderrText;
    if (c.followed) {
      EXPECT_EQ(entryState(target).bytes, kSaved) << c.what;
    } else {
      EXPECT_TRUE(run.snapshot("msg").shows("Die Datei \"Wippo.ini\" kann nicht gelesen werden."))
          << c.what;
      EXPECT_EQ(entryState(target).bytes, kSettings) << c.what;
    }
    EXPECT_TRUE(fs::is_symlink(dir.path() / "Wippo.ini")) << c.what;
    EXPECT_EQ(entryNames(dir.path()), std::vector<std::string>{"Wippo.ini"}) << c.what;
  }
}

TEST(OscilloFileEdges, LinesTheProgramDoesNotWriteAreCopiedThroughUnchanged) {
  const std::string longComment = "; " + std::string(300, 'L') + " Ende";
  const std::string longLine = "Notiz: " + std::string(280, 'n') + " Periode1=7";
  const std::string afterMark =
      "\x1A"
      "Rest nach Strg-Z\r\nPeriode2=99\r\n";
  const std::string file = longComment + "\r\n" + kSettings + longLine + "\r\n" + afterMark;
  TempDir dir;
  dir.writeFile("Wippo.ini", file);
  simtest::giveToOrdinaryUser(dir.path());
  simtest::giveToOrdinaryUser(dir.path() / "Wippo.ini");
  const OrdinaryRun run(dir.path(), "snap:form Esc");
  EXPECT_EQ(run.result.exitCode, 1) << run.result.stderrText;
  // The key beyond what a read sees does not count; the mark ends the file.
  EXPECT_EQ(run.snapshot("form").textAt(12, 6, 52), kDefaultFormLine);
  EXPECT_EQ(dir.readFile("Wippo.ini"),
            longComment + "\r\n" + kSaved + longLine + "\r\n" + afterMark);
}

}  // namespace
