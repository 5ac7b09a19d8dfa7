/*
 * Test helpers that run a program in a child process and read back what it left behind. TempDir
 * gives a scratch directory that is removed with the object. runProgram builds a headless
 * environment (key script, snapshot directory and seed as SIM_ variables) and may drop to the
 * ordinary user through a reachable copy of the program. It collects the exit code and both output
 * streams through CaptureFile. readSnapshot parses the files writeSnapshot produces, picking which
 * to load by the mode in the JSON. The experiment readers parse versuche.txt and the files beside
 * it, and prepareExperiment copies those with the driver files into a TempDir.
 */
#include "machine/testing/sim_run.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

#include "machine/machine.h"

// POSIX leaves the declaration of environ to the program; runProgram copies the inherited
// variables from it.
extern char** environ;

namespace simtest {

namespace fs = std::filesystem;

namespace {

std::string readWholeFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Splits on '\n' and drops one trailing '\r' per line. A final newline adds no empty line, so
// "a\n\nb\n" gives a, an empty line and b, and empty text gives no lines.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

// A file for a child's output stream, removed when done.
struct CaptureFile {
  // mkstemp replaces the X's in place and opens the file, so path names the file actually created.
  CaptureFile() {
    std::string pattern = (fs::temp_directory_path() / "simrun-out-XXXXXX").string();
    fd = ::mkstemp(pattern.data());
    path = pattern;
  }
  // Closes the descriptor and deletes the file. Errors are ignored so destruction cannot throw.
  ~CaptureFile() {
    if (fd >= 0) ::close(fd);
    std::error_code error;
    fs::remove(path, error);
  }
  std::string contents() const { return readWholeFile(path); }
  int fd = -1;
  fs::path path;
};

// The number after "key": in a flat JSON object, or fallback.
int jsonInt(const std::string& json, const std::string& key, int fallback = 0) {
  // The quotes are part of the search, so "attr" does not match inside "attrs". atoi gives 0 when
  // no number follows the colon, so fallback applies only when the key or the colon is missing.
  const std::size_t at = json.find("\"" + key + "\"");
  if (at == std::string::npos) return fallback;
  const std::size_t colon = json.find(':', at);
  if (colon == std::string::npos) return fallback;
  return std::atoi(json.c_str() + colon + 1);
}

// The text between the first pair of quotes after the key's colon, without unescaping. Empty when
// the key or the quotes are missing.
std::string jsonString(const std::string& json, const std::string& key) {
  const std::size_t at = json.find("\"" + key + "\"");
  if (at == std::string::npos) return {};
  const std::size_t open = json.find('"', json.find(':', at));
  const std::size_t close = json.find('"', open + 1);
  if (open == std::string::npos || close == std::string::npos) return {};
  return json.substr(open + 1, close - open - 1);
}

std::vector<std::uint8_t> bytesOf(const std::string& text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Byte offset of the character index-th (0-based) of a UTF-8 line.
std::size_t utf8Offset(const std::string& line, int index) {
  // Each step passes one lead byte and its 10xxxxxx continuation bytes, and an index past the end
  // clamps to line.size(). For a two-byte character followed by "b", index 1 gives offset 2.
  std::size_t pos = 0;
  for (int i = 0; i < index && pos < line.size(); ++i) {
    ++pos;
    while (pos < line.size() && (static_cast<unsigned char>(line[pos]) & 0xC0) == 0x80) ++pos;
  }
  return pos;
}

}  // namespace

// mkdtemp fills in the X's in place; a failure marks the test failed without throwing.
TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "simtest-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "cannot create a temporary directory: " << std::strerror(errno);
  }
  path_ = pattern;
}

// Removes the whole tree; the error code keeps a failure from throwing in a destructor.
TempDir::~TempDir() {
  std::error_code error;
  fs::remove_all(path_, error);
}

// Copies only the regular files at the top of SIM_DRIVER_DIR, replacing same-named files. sub
// picks a subdirectory, created if needed.
void TempDir::copyDriverFiles(const std::string& sub) const {
  const fs::path target = sub.empty() ? path_ : path_ / sub;
  fs::create_directories(target);
  for (const auto& entry : fs::directory_iterator(SIM_DRIVER_DIR)) {
    if (entry.is_regular_file()) {
      fs::copy_file(entry.path(), target / entry.path().filename(),
                    fs::copy_options::overwrite_existing);
    }
  }
}

// name may include directories, which are created first; any existing content is replaced.
void TempDir::writeFile(const std::string& name, const std::string& bytes) const {
  const fs::path file = path_ / name;
  if (file.has_parent_path()) fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string TempDir::readFile(const std::string& name) const { return readWholeFile(path_ / name); }

bool TempDir::exists(const std::string& name) const { return fs::exists(path_ / name); }

RunResult runProgram(const std::string& exe, const fs::path& dir, const std::string& script,
                     const std::map<std::string, std::string>& env) {
  return runProgram(exe, dir, script, env, ProcessLimits{});
}

// Only root can hand files over, so for any other user this does nothing. The same id serves as
// owner and as group.
void giveToOrdinaryUser(const fs::path& path) {
  if (::geteuid() != 0) return;
  if (::chown(path.c_str(), kOrdinaryUserId, kOrdinaryUserId) != 0) {
    ADD_FAILURE() << "cannot give " << path << " away: " << std::strerror(errno);
  }
}

namespace {

// The first directory on the way to path (path included) that the
// ordinary user may not pass through, or "" when every one is open to it.
// The permission bits are read rather than asked with access(), which
// answers for the tests' user, and root passes everywhere.
fs::path firstClosedDirectory(const fs::path& path) {
  std::vector<fs::path> chain;
  // Collects path and each ancestor up to the root. The next loop checks them from the root down,
  // so the outermost closed directory is the one reported.
  for (fs::path at = fs::absolute(path); !at.empty(); at = at.parent_path()) {
    chain.push_back(at);
    if (at == at.root_path()) break;
  }
  for (auto step = chain.rbegin(); step != chain.rend(); ++step) {
    struct stat st {};
    // Missing entries and non-directories are skipped rather than reported.
    if (::stat(step->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    // The ordinary user's id also serves as its group id here, as in giveToOrdinaryUser.
    const bool open = st.st_uid == kOrdinaryUserId   ? (st.st_mode & S_IXUSR) != 0
                      : st.st_gid == kOrdinaryUserId ? (st.st_mode & S_IXGRP) != 0
                                                     : (st.st_mode & S_IXOTH) != 0;
    if (!open) return *step;
  }
  return {};
}

// A copy of a program in a directory of its own that every user may
// enter, for a run as the ordinary user: the build tree may lie in a
// directory only its owner may enter (root's home, a private clone).
// Removed with the object.
class ReachableCopy {
 public:
  // dir_ is constructed before this body runs, so the copy lands in a fresh TempDir. On a failed
  // copy the test is marked failed and no permissions are changed.
  explicit ReachableCopy(const fs::path& program) {
    path_ = dir_.path() / program.filename();
    std::error_code error;
    fs::copy_file(program, path_, fs::copy_options::overwrite_existing, error);
    if (error) {
      ADD_FAILURE() << "cannot copy " << program << " for the ordinary user: " << error.message();
      return;
    }
    for (const fs::path& entry : {dir_.path(), path_}) {
      // 0755 on both lets any user enter the directory and run the file.
      fs::permissions(entry, fs::perms(0755), error);
      if (error) ADD_FAILURE() << "cannot open " << entry << " to others: " << error.message();
    }
  }
  const fs::path& path() const { return path_; }

 private:
  TempDir dir_;
  fs::path path_;
};

}  // namespace

// Runs exe once in dir, with stdin from /dev/null, and waits for it. exitCode is the exit status,
// or 128 plus the signal number when a signal ended the child, so SIGKILL gives 137.
RunResult runProgram(const std::string& exe, const fs::path& dir, const std::string& script,
                     const std::map<std::string, std::string>& env, const ProcessLimits& limits) {
  RunResult result;
  // The environment: the inherited one without any SIM_ variable, then
  // the headless contract, then the caller's additions.
  std::map<std::string, std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::size_t equals = text.find('=');
    // Inherited SIM_ variables are dropped so the outer environment cannot steer the run. The map
    // then lets the contract values, and after them env, override by name.
    if (equals == std::string::npos || text.rfind("SIM_", 0) == 0) continue;
    variables[text.substr(0, equals)] = text.substr(equals + 1);
  }
  variables["SIM_DISPLAY"] = "headless";
  variables["SIM_KEYS"] = script;
  variables["SIM_SNAP_DIR"] = fs::absolute(dir).string();
  variables["SIM_SEED"] = "1";
  for (const auto& [name, value] : env) variables[name] = value;
  // envp points into texts, so texts must stay alive and unchanged until execve. Every string is
  // built before fork, so the child allocates nothing.
  std::vector<std::string> texts;
  for (const auto& [name, value] : variables) texts.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& text : texts) envp.push_back(text.data());
  envp.push_back(nullptr);

  // Privileges are dropped only when running as root, the only case where that is possible.
  const bool dropToOrdinaryUser = limits.asOrdinaryUser && ::geteuid() == 0;
  std::optional<ReachableCopy> copy;
  if (dropToOrdinaryUser) {
    copy.emplace(fs::absolute(exe));
    // Both the copy's directory and the run directory must be reachable by the ordinary user.
    // Otherwise the test fails here and no child is started.
    for (const fs::path& needed : {copy->path().parent_path(), fs::absolute(dir)}) {
      const fs::path closed = firstClosedDirectory(needed);
      if (!closed.empty()) {
        ADD_FAILURE() << "the ordinary user cannot enter " << closed << " on the way to " << needed
                      << " (TMPDIR=" << (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "") << ")";
        return result;
      }
    }
  }
  std::string program = copy ? copy->path().string() : fs::absolute(exe).string();
  std::string workDir = fs::absolute(dir).string();
  std::vector<char*> argv{program.data(), nullptr};
  // The capture files are open before the change of user, so the child
  // writes its output through them whoever it runs as.
  CaptureFile out;
  CaptureFile err;

  const pid_t pid = ::fork();
  if (pid < 0) {
    ADD_FAILURE() << "fork failed: " << std::strerror(errno);
    return result;
  }
  if (pid == 0) {
    // Only async-signal-safe calls between fork and exec; a step that
    // fails says which on the captured error output.
    ::dup2(out.fd, STDOUT_FILENO);
    ::dup2(err.fd, STDERR_FILENO);
    const auto fail = [](const char* message, int code) {
      ::write(STDERR_FILENO, message, std::strlen(message));
      ::_exit(code);
    };
    // stdin comes from /dev/null, so a program that reads it sees end of file instead of blocking.
    const int devNull = ::open("/dev/null", O_RDONLY);
    if (devNull >= 0) ::dup2(devNull, STDIN_FILENO);
    if (limits.maxFileBytes > 0) {
      // The signal as a user's shell leaves it: the program itself must
      // ignore it to see the failed write.
      struct sigaction byDefault {};
      byDefault.sa_handler = SIG_DFL;
      ::sigaction(SIGXFSZ, &byDefault, nullptr);
      // Sets the hard limit as well, so an unprivileged program cannot raise it again.
      const rlimit fileSize{limits.maxFileBytes, limits.maxFileBytes};
      if (::setrlimit(RLIMIT_FSIZE, &fileSize) != 0) fail("simtest: setrlimit failed\n", 125);
    }
    if (dropToOrdinaryUser) {
      const gid_t group = kOrdinaryUserId;
      // Supplementary groups and the group come first: once the user id is no longer root, those
      // calls would be refused.
      if (::setgroups(0, nullptr) != 0 || ::setresgid(group, group, group) != 0 ||
          ::setresuid(kOrdinaryUserId, kOrdinaryUserId, kOrdinaryUserId) != 0) {
        fail("simtest: cannot become the ordinary user\n", 125);
      }
    }
    // Exit codes 125, 126 and 127 tell a failed setup step, an unreachable directory and a failed
    // exec apart, next to the message on the captured error output.
    if (::chdir(workDir.c_str()) != 0) fail("simtest: cannot enter the run's directory\n", 126);
    ::execve(program.c_str(), argv.data(), envp.data());
    fail("simtest: cannot start the program\n", 127);
  }
  int status = 0;
  // Retries when a signal interrupts the wait, so an interrupted wait does not leave the child
  // unreaped.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) {
    result.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.exitCode = 128 + WTERMSIG(status);
  }
  // Read after the child has ended, so the capture files hold everything it wrote.
  result.stdoutText = out.contents();
  result.stderrText = err.contents();
  return result;
}

// column and row are 1-based, and each cell takes two hex digits, so column 3 reads characters 4
// and 5 of its line. A row outside attrs throws from at().
int Snapshot::cellAttr(int column, int row) const {
  const std::string& line = attrs.at(static_cast<std::size_t>(row - 1));
  return std::stoi(line.substr(static_cast<std::size_t>(column - 1) * 2, 2), nullptr, 16);
}

// Counts characters, not bytes: column 2 with count 3 gives the second to fourth characters,
// whatever their byte lengths. A range past the end is cut at the line's end.
std::string Snapshot::textAt(int column, int row, int count) const {
  const std::string& line = text.at(static_cast<std::size_t>(row - 1));
  const std::size_t begin = utf8Offset(line, column - 1);
  const std::size_t end = utf8Offset(line, column - 1 + count);
  return line.substr(begin, end - begin);
}

// Matches within a single line only; text spanning two rows is not found.
bool Snapshot::shows(const std::string& wanted) const {
  return std::any_of(text.begin(), text.end(), [&](const std::string& line) {
    return line.find(wanted) != std::string::npos;
  });
}

// lstat describes a symlink itself, not its target. A missing path returns the state untouched,
// and contents are read only for regular files.
EntryState entryState(const fs::path& path) {
  EntryState state;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return state;
  state.mode = st.st_mode;
  state.owner = st.st_uid;
  state.group = st.st_gid;
  state.inode = st.st_ino;
  if (S_ISLNK(st.st_mode)) {
    state.linkTarget = fs::read_symlink(path).string();
  } else if (S_ISREG(st.st_mode)) {
    state.bytes = readWholeFile(path);  // never a pipe, which would wait for a writer
  }
  return state;
}

// Sorted so results do not depend on directory order.
std::vector<std::string> entryNames(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Without the JSON file the test fails and an empty snapshot is returned. Missing companion files
// read as empty.
Snapshot readSnapshot(const fs::path& dir, const std::string& name) {
  Snapshot snapshot;
  const fs::path jsonFile = dir / (name + ".json");
  if (!fs::exists(jsonFile)) {
    ADD_FAILURE() << "snapshot " << jsonFile << " is missing";
    return snapshot;
  }
  const std::string json = readWholeFile(jsonFile);
  snapshot.mode = jsonString(json, "mode");
  // The cursor is a two-element array: x follows the '[' and y follows the comma.
  const std::size_t cursor = json.find('[', json.find("\"cursor\""));
  if (cursor != std::string::npos) {
    snapshot.cursorX = std::atoi(json.c_str() + cursor + 1);
    const std::size_t comma = json.find(',', cursor);
    if (comma != std::string::npos) snapshot.cursorY = std::atoi(json.c_str() + comma + 1);
  }
  snapshot.attr = jsonInt(json, "attr");
  snapshot.visualPage = jsonInt(json, "visualPage");
  snapshot.activePage = jsonInt(json, "activePage");
  // The files loaded follow the mode, as writeSnapshot writes them. Text mode has text and
  // attributes; other modes have colour numbers, and vga256 adds the palette and cell text.
  if (snapshot.mode == "text") {
    snapshot.text = splitLines(readWholeFile(dir / (name + ".txt")));
    snapshot.attrs = splitLines(readWholeFile(dir / (name + ".attr")));
  } else {
    snapshot.idx = bytesOf(readWholeFile(dir / (name + ".idx")));
    if (snapshot.mode == "vga256") {
      snapshot.pal = bytesOf(readWholeFile(dir / (name + ".pal")));
      snapshot.text = splitLines(readWholeFile(dir / (name + ".txt")));
    }
  }
  return snapshot;
}

std::vector<std::string> readLogLines(const fs::path& file) {
  return splitLines(readWholeFile(file));
}

std::vector<Experiment> readExperiments(const std::string& program) {
  const fs::path dir = fs::path(SIM_EXPERIMENT_DIR) / program;
  // versuche.txt holds sections headed [name], with title= and observe= lines. Lines before the
  // first header are ignored, and so is "[]". A repeated key keeps its last value.
  const std::string list = readWholeFile(dir / "versuche.txt");
  std::vector<Experiment> experiments;
  for (const std::string& line : splitLines(list)) {
    if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
      experiments.push_back({line.substr(1, line.size() - 2), "", "", {}});
    } else if (!experiments.empty() && line.rfind("title=", 0) == 0) {
      experiments.back().title = line.substr(6);
    } else if (!experiments.empty() && line.rfind("observe=", 0) == 0) {
      experiments.back().observe = line.substr(8);
    }
  }
  for (Experiment& experiment : experiments) {
    std::error_code error;
    // The error code makes a missing experiment directory give no files instead of throwing.
    for (const auto& entry : fs::directory_iterator(dir / experiment.name, error)) {
      if (entry.is_regular_file()) {
        experiment.files[entry.path().filename().string()] = readWholeFile(entry.path());
      }
    }
  }
  if (experiments.empty()) ADD_FAILURE() << "no experiments of " << program << " in " << dir;
  return experiments;
}

Experiment readExperiment(const std::string& program, const std::string& name) {
  // Reads the whole list on each call; the first matching name wins.
  for (Experiment& experiment : readExperiments(program)) {
    if (experiment.name == name) return experiment;
  }
  ADD_FAILURE() << program << " has no experiment " << name;
  return {};
}

void expectExperimentList(const std::string& program, std::size_t count,
                          const std::string& settingsFile) {
  const std::vector<Experiment> experiments = readExperiments(program);
  // ASSERT_EQ returns from this function on a wrong count, so the per-experiment checks run only
  // when the count matches.
  ASSERT_EQ(experiments.size(), count) << program;
  for (const Experiment& e : experiments) {
    SCOPED_TRACE(program + " " + e.name);
    EXPECT_FALSE(e.title.empty());
    EXPECT_FALSE(e.observe.empty());
    // Each experiment must carry exactly one file, the settings file.
    ASSERT_EQ(e.files.size(), 1u);
    EXPECT_EQ(e.files.begin()->first, settingsFile);
  }
}

void prepareExperiment(const TempDir& dir, const Experiment& experiment) {
  // Driver files go first, so an experiment file with the same name replaces the driver's copy.
  dir.copyDriverFiles();
  for (const auto& [name, bytes] : experiment.files) dir.writeFile(name, bytes);
}

// Returns the code of a machine::ProgramExit thrown by fn, or -1 when fn returns normally. Other
// exceptions pass through.
int exitCodeOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const machine::ProgramExit& exit) {
    return exit.code;
  }
  return -1;
}

}  // namespace simtest
