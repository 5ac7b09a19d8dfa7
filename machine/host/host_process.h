// The host's processes and clock under the DOS services.
#pragma once

#include <string>
#include <vector>

namespace host {

// Starts program with the arguments (never through a shell) and waits for
// it. Returns 0 once it has run, whatever its exit code, or the errno of
// a failed start.
int spawnAndWait(const std::string& program, const std::vector<std::string>& args);

// A write beyond the file size limit (ulimit -f) then fails with EFBIG, as
// on a full disk, instead of ending the program at once with SIGXFSZ: the
// program keeps the old file whole and says so. Programs started by
// spawnAndWait get the signal's default back.
void ignoreFileSizeSignal();

struct TimeOfDay {
  int hour = 0;
  int minute = 0;
  int second = 0;
  int hundredths = 0;
};
// The local time of day from the host's clock.
TimeOfDay localTimeOfDay();

}  // namespace host
