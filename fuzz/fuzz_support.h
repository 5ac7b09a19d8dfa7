// Shared by the fuzz targets: a headless machine to run code on, a private
// working directory, and a reader that splits the fuzzer's bytes into parts.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "machine/machine.h"

namespace fuzzing {

// The directory the fuzzer was started in (libFuzzer reads its corpus and
// writes its findings there, by relative names).
inline int startDirectory() {
  static const int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return fd;
}

// Stops the run with a message; libFuzzer saves the input that led here.
[[noreturn]] inline void fail(const std::string& what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
  if (::fchdir(startDirectory()) != 0) std::perror("fchdir");
  std::abort();
}

inline void check(bool condition, const std::string& what) {
  if (!condition) fail(what);
}

// While it lives, a fresh directory under $TMPDIR (or /tmp), made once per
// process and removed at its end, is the current directory, so that the
// targets' file names are plain names of their own.
class PrivateDirectory {
 public:
  PrivateDirectory() {
    struct Made {
      std::string path;
      ~Made() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
      }
    };
    static const Made made = [] {
      (void)startDirectory();
      const char* base = std::getenv("TMPDIR");
      std::string pattern = std::string(base && *base ? base : "/tmp") + "/sim-fuzz-XXXXXX";
      if (::mkdtemp(pattern.data()) == nullptr) fail("no private directory under " + pattern);
      return Made{pattern};
    }();
    if (::chdir(made.path.c_str()) != 0) fail("cannot enter " + made.path);
  }
  ~PrivateDirectory() {
    if (::fchdir(startDirectory()) != 0) std::perror("fchdir");
  }
  PrivateDirectory(const PrivateDirectory&) = delete;
  PrivateDirectory& operator=(const PrivateDirectory&) = delete;
};

// Runs fn on a headless machine without snapshots or logs and returns the
// exit code it ended with, or -1 when it returned. A program end (a message
// box with no key left in the empty script ends with 124) starts a fresh
// machine for the next call.
inline int runOnMachine(const std::function<void()>& fn) {
  static bool needsStart = true;
  if (needsStart) {
    machine::HeadlessOptions options;
    options.writeLogs = false;
    options.writeSnapshots = false;
    machine::startHeadless(options);
    needsStart = false;
  }
  const int code = machine::runHeadless(fn);
  if (code != -1) needsStart = true;
  return code;
}

// Reads the fuzzer's bytes as a sequence of parts.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size)
      : rest_(reinterpret_cast<const char*>(data), size) {}

  bool empty() const { return rest_.empty(); }
  std::uint8_t byte() {
    if (rest_.empty()) return 0;
    const auto value = static_cast<std::uint8_t>(rest_.front());
    rest_.remove_prefix(1);
    return value;
  }
  // The text up to the next separator byte (or the end), without it.
  std::string_view part(char separator = '\n') {
    const std::size_t end = rest_.find(separator);
    const std::string_view text = rest_.substr(0, end);
    rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + 1);
    return text;
  }
  std::string_view remaining() {
    const std::string_view text = rest_;
    rest_ = {};
    return text;
  }

 private:
  std::string_view rest_;
};

}  // namespace fuzzing
