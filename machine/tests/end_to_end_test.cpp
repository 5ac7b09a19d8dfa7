// A program run as its own process through runProgram and the SIM_*
// environment, as the program tests run the simulations. The test binary
// plays the program: started with MACHINE_TEST_PROGRAM set, it runs only
// the test ChildProgram.Run, which becomes that program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "machine/crt.h"
#include "machine/dos.h"
#include "machine/key_codes.h"
#include "machine/machine.h"
#include "machine/testing/sim_run.h"

namespace {

// Chosen to differ from 0 for a normal return, 124 for a used-up script and 2 for a refused
// script, so the tests can tell the program's own halt apart from the endings the runner produces.
constexpr int kEscExitCode = 3;

// Echoes the keys it reads; Esc ends it with exit code 3, "q" by returning.
void echoProgram() {
  // Yellow on black; the exit snapshot checks this as attribute 0x0E in the first cell.
  crt::textcolor(14);
  crt::write("Taste:");
  for (;;) {
    const char key = crt::readkey();
    // halt ends the run from inside the program, which is the case that leaves an "exit" snapshot
    // and no "final" one.
    if (key == machine::kKeyEsc) dos::halt(kEscExitCode);
    if (key == 'q') return;
    crt::writeChar(key);
  }
}

// Skipped in an ordinary test run. When runChild relaunches this binary with the two variables
// set, only this test runs, and it turns the process into the echo program.
TEST(ChildProgram, Run) {
  if (std::getenv("MACHINE_TEST_PROGRAM") == nullptr) {
    GTEST_SKIP() << "runs only as the program of the end-to-end tests";
  }
  // Passes the program's exit code out as the process's exit code, so the parent sees 0, 3, 124 or
  // 2 directly.
  std::exit(machine::runProgram({"echo", 100000}, echoProgram));
}

// Relaunches the test binary itself through /proc/self/exe. The two entries overwrite any the
// caller passed, so the child always runs ChildProgram.Run.
simtest::RunResult runChild(const simtest::TempDir& dir, const std::string& script,
                            std::map<std::string, std::string> env = {}) {
  env["MACHINE_TEST_PROGRAM"] = "1";
  env["GTEST_FILTER"] = "ChildProgram.Run";
  return simtest::runProgram("/proc/self/exe", dir.path(), script, env);
}

TEST(EndToEnd, ProgramEndingItselfKeepsItsCodeAndWritesExit) {
  simtest::TempDir dir;
  // At "snap:mid" only "ab" has been echoed, so column 9 is still blank; "ü" then fills it, and
  // Esc ends the program.
  const simtest::RunResult result = runChild(dir, "\"ab\" snap:mid \"ü\" Esc");
  EXPECT_EQ(result.exitCode, kEscExitCode) << result.stderrText;
  const simtest::Snapshot mid = simtest::readSnapshot(dir.path(), "mid");
  EXPECT_EQ(mid.textAt(1, 1, 9), "Taste:ab ");
  const simtest::Snapshot exit = simtest::readSnapshot(dir.path(), "exit");
  EXPECT_EQ(exit.textAt(1, 1, 9), "Taste:abü");
  EXPECT_EQ(exit.cellAttr(1, 1), 0x0E);
  // "Taste:abü" takes nine cells, so the 1-based cursor column after it is 10.
  EXPECT_EQ(exit.cursorX, 10);
  EXPECT_FALSE(dir.exists("final.json"));
  EXPECT_TRUE(dir.exists("tones.log"));
  EXPECT_TRUE(dir.exists("text.log"));

  // Reuses the same directory; "q" returns from echoProgram instead of halting.
  const simtest::RunResult returned = runChild(dir, "\"q\"");
  EXPECT_EQ(returned.exitCode, 0) << "a program that returns ends with 0";
}

TEST(EndToEnd, UsedUpScriptEndsWith124AndFinal) {
  simtest::TempDir dir;
  const simtest::RunResult result = runChild(dir, "\"xy\"");
  // The script runs out while the program still waits for a key: exit code 124 and a "final"
  // snapshot instead of "exit".
  EXPECT_EQ(result.exitCode, 124);
  EXPECT_EQ(simtest::readSnapshot(dir.path(), "final").textAt(1, 1, 8), "Taste:xy");
  EXPECT_FALSE(dir.exists("exit.json"));
}

TEST(EndToEnd, RefusedScriptEndsWith2NamingTheToken) {
  simtest::TempDir dir;
  // Esc comes before the bad token but is not played either, since neither an exit nor a final
  // snapshot appears.
  const simtest::RunResult result = runChild(dir, "Esc Bogus");
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_NE(result.stderrText.find("\"Bogus\""), std::string::npos) << result.stderrText;
  EXPECT_FALSE(dir.exists("exit.json"));
  EXPECT_FALSE(dir.exists("final.json"));
}

TEST(EndToEnd, KeyScriptFromFileAndSnapshotsInOwnDirectory) {
  simtest::TempDir dir;
  // One token per line; the script argument is empty, so the keys come only from this file.
  dir.writeFile("keys.txt", "\"k\"\nsnap:one\nEsc\n");
  const simtest::RunResult result = runChild(dir, "",
                                             {{"SIM_KEYS_FILE", (dir.path() / "keys.txt").string()},
                                              {"SIM_SNAP_DIR", (dir.path() / "pics").string()}});
  EXPECT_EQ(result.exitCode, kEscExitCode) << result.stderrText;
  EXPECT_EQ(simtest::readSnapshot(dir.path() / "pics", "one").textAt(1, 1, 7), "Taste:k");
  // Snapshots in the redirected directory also get an image beside the data read above.
  EXPECT_TRUE(dir.exists("pics/exit.png"));
}

}  // namespace
