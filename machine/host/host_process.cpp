// The host's processes and clock on POSIX.
#include "machine/host/host_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>

extern char** environ;

namespace host {

// Builds a null-terminated argv whose first entry is the program path itself, so the child sees
// program as its argv[0]. posix_spawn takes the path as given and does not search PATH.
int spawnAndWait(const std::string& program, const std::vector<std::string>& args) {
  if (program.empty()) return ENOENT;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  // Flushes every stdio output stream first, so output buffered before the start comes out ahead
  // of the child's.
  std::fflush(nullptr);
  // The program gets the file size signal back as the host's default.
  posix_spawnattr_t attributes;
  ::posix_spawnattr_init(&attributes);
  // Only SIGXFSZ goes back to its default. Without POSIX_SPAWN_SETSIGDEF the child would inherit
  // the ignored disposition set by ignoreFileSizeSignal, because ignored signals stay ignored
  // across exec.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGXFSZ);
  ::posix_spawnattr_setsigdefault(&attributes, &defaults);
  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  const int error =
      ::posix_spawn(&pid, program.c_str(), nullptr, &attributes, argv.data(), environ);
  ::posix_spawnattr_destroy(&attributes);
  // posix_spawn returns its errno value directly and does not set errno, so that value is passed
  // on.
  if (error != 0) return error;
  int status = 0;
  // Waits again when a signal interrupts the wait, and stops on any other failure. The child's
  // exit status is collected but not reported.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) break;
  }
  return 0;
}

void ignoreFileSizeSignal() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, nullptr);
}

TimeOfDay localTimeOfDay() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  ::localtime_r(&t, &local);
  // The milliseconds within the current second (0 to 999) come from the same now as the seconds.
  // For example, 1234567 ms gives 567, which becomes 56 hundredths.
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  return {local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(ms / 10)};
}

}  // namespace host
