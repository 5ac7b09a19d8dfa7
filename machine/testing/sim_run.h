// Test support: run a program executable headless in a directory of its
// own with a key script, then read what it left there (snapshots, logs,
// settings files).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace simtest {

// A fresh empty directory under the system's temporary directory, removed
// when the object goes out of scope.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // Copies the build's driver directory files (egavga.bgi, tscr.chr) here
  // or into the subdirectory sub.
  void copyDriverFiles(const std::string& sub = "") const;
  void writeFile(const std::string& name, const std::string& bytes) const;
  std::string readFile(const std::string& name) const;  // "" when missing
  bool exists(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

struct RunResult {
  int exitCode = -1;
  std::string stdoutText;
  std::string stderrText;
};

// Runs exe with SIM_DISPLAY=headless, SIM_KEYS=script, SIM_SNAP_DIR=dir,
// SIM_SEED=1 (unless env sets it) in dir, plus the extra variables.
RunResult runProgram(const std::string& exe, const std::filesystem::path& dir,
                     const std::string& script, const std::map<std::string, std::string>& env = {});

// The user and group an ordinary user's run takes when the tests run as
// root ("nobody"): root may write any file whatever its mode.
constexpr unsigned kOrdinaryUserId = 65534;

// How the program's process is limited beyond its environment.
struct ProcessLimits {
  // Run as kOrdinaryUserId (user and group, no other groups) when the
  // tests run as root; otherwise as the user the tests run as. The
  // directories the run needs must then be open to that user.
  bool asOrdinaryUser = false;
  // Files the program writes may not grow beyond this many bytes (0: no
  // limit), as under `prlimit --fsize`; SIGXFSZ keeps its default action,
  // which ends a program that does not ignore it.
  std::uint64_t maxFileBytes = 0;
};
RunResult runProgram(const std::string& exe, const std::filesystem::path& dir,
                     const std::string& script, const std::map<std::string, std::string>& env,
                     const ProcessLimits& limits);

// Everything about a directory entry that writing to it could change.
struct EntryState {
  std::string bytes;       // a file's contents
  std::string linkTarget;  // a symbolic link's own target text
  unsigned mode = 0;       // of the entry itself (a link is a link)
  unsigned owner = 0, group = 0;
  std::uint64_t inode = 0;
  bool operator==(const EntryState&) const = default;
};
EntryState entryState(const std::filesystem::path& path);
// The names in dir, sorted.
std::vector<std::string> entryNames(const std::filesystem::path& dir);

// Gives path to kOrdinaryUserId when the tests run as root, so that an
// ordinary user's run may use it (a no-op otherwise).
void giveToOrdinaryUser(const std::filesystem::path& path);

// A snapshot written by a headless run.
struct Snapshot {
  std::string mode;  // "text", "graphics" or "vga256"
  int cursorX = 0, cursorY = 0;
  int attr = 0, visualPage = 0, activePage = 0;
  std::vector<std::string> text;   // text mode: 25 lines, UTF-8; vga256: the BIOS's 25 text rows
  std::vector<std::string> attrs;  // text mode: 25 lines of hex pairs
  std::vector<std::uint8_t> idx;   // graphics: 640*350, vga256: 64000
  std::vector<std::uint8_t> pal;   // vga256: 768
  int width() const { return mode == "vga256" ? 320 : 640; }
  int pixel(int x, int y) const { return idx.at(static_cast<std::size_t>(y) * width() + x); }
  // The attribute of text cell (column, row), 1-based.
  int cellAttr(int column, int row) const;
  // The text of row (1-based) from column, count characters (UTF-8 aware).
  std::string textAt(int column, int row, int count) const;
  // True when some row of a text page (or of mode 13h's text cells)
  // contains text (UTF-8).
  bool shows(const std::string& text) const;
};
// Reads dir/NAME.json and the files that go with it; fails the current
// test (ADD_FAILURE) and returns an empty snapshot when it is missing.
Snapshot readSnapshot(const std::filesystem::path& dir, const std::string& name);

// Lines of dir/text.log or dir/tones.log.
std::vector<std::string> readLogLines(const std::filesystem::path& file);

// A program's prepared experiment as the build keeps it for the launcher,
// the package and the pages: its name, German title and sentence on what
// to observe, and its files (name: bytes).
struct Experiment {
  std::string name;
  std::string title;
  std::string observe;
  std::map<std::string, std::string> files;
  // Whether the sentence on what to observe contains text.
  bool says(const std::string& text) const { return observe.find(text) != std::string::npos; }
};
// The experiments of program, in the order of its list; fails the current
// test (ADD_FAILURE) when the build made none.
std::vector<Experiment> readExperiments(const std::string& program);
// One of them by name; fails the current test and returns an empty one
// when there is none of that name.
Experiment readExperiment(const std::string& program, const std::string& name);
// Checks the experiments of program: count of them, each with a title, a
// sentence on what to observe and only the settings file settingsFile.
void expectExperimentList(const std::string& program, std::size_t count,
                          const std::string& settingsFile);
// The driver files and the experiment's files in dir, as the launcher
// prepares an experiment's working directory.
void prepareExperiment(const TempDir& dir, const Experiment& experiment);

// Runs fn in this process on a started machine and returns the exit code
// it ended the program with (dos::halt), or -1 when fn returned.
int exitCodeOf(const std::function<void()>& fn);

}  // namespace simtest
