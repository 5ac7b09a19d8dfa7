// The headless front end: no window, no audio, a virtual clock, keys from a
// script, snapshots and logs in a directory. Automated tests and scripted
// runs that make pictures use it.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "machine/cp437.h"
#include "machine/src/internal.h"
#include "machine/src/key_script.h"
#include "machine/src/keys.h"

namespace machine::detail {

namespace {

// Exit code when every script step has been taken and the program asks for input again.
constexpr int kScriptUsedUpExitCode = 124;
// 86,400,000 ms; the virtual time of day wraps at this value.
constexpr std::uint64_t kMsPerDay = 24ull * 60 * 60 * 1000;

// "HH:MM:SS" (or "HH:MM") as milliseconds since midnight; noon when the
// text is not a time of day.
std::uint64_t parseClock(const std::string& text) {
  constexpr std::uint64_t kNoon = 12ull * 60 * 60 * 1000;
  int hour = 0, minute = 0, second = 0;
  // Only hour and minute are required: "07:30" gives fields == 2 with second left at 0, so
  // 27,000,000 ms; "7" (one field) or "25:00" falls back to noon.
  const int fields = std::sscanf(text.c_str(), "%d:%d:%d", &hour, &minute, &second);
  if (fields < 2 || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 ||
      second > 59) {
    return kNoon;
  }
  return ((static_cast<std::uint64_t>(hour) * 60 + minute) * 60 + second) * 1000;
}

class HeadlessFrontEnd final : public FrontEnd {
 public:
  // The options' script is parsed again here. An empty snapDir becomes the current directory. The
  // directory is created only when logs are written, and a failure to create it is ignored;
  // openLog then reports the file it cannot create.
  explicit HeadlessFrontEnd(const HeadlessOptions& options)
      : steps_(keys::parseKeyScript(options.script)),
        snapDir_(options.snapDir.empty() ? "." : options.snapDir),
        writeSnapshots_(options.writeSnapshots),
        clockStartMs_(parseClock(options.clock)),
        seed_(options.seed) {
    if (options.writeLogs) {
      std::error_code error;
      std::filesystem::create_directories(snapDir_, error);
      tonesLog_ = openLog("tones.log");
      textLog_ = openLog("text.log");
    }
  }

  ~HeadlessFrontEnd() override { closeLogs(); }

  // Steps are taken in order: Snap runs at once, Wait sets readyAtMs_, Keys pushes its keys and
  // ends the call. Example: at nowMs_ 100 a Wait of 500 sets readyAtMs_ to 600. Non-blocking calls
  // then return without taking steps until delay() moves the clock to 600. A blocking call jumps
  // the clock straight to 600.
  void requestInput(bool blocking) override {
    for (;;) {
      if (readyAtMs_ > nowMs_) {
        if (!blocking) return;
        nowMs_ = readyAtMs_;
      }
      if (next_ == steps_.size()) {
        scriptUsedUp_ = true;
        // The "final" snapshot is written before the program is ended with exit code 124;
        // programEnding then skips the "exit" snapshot.
        if (writeSnapshots_) writeSnapshot(snapDir_, "final");
        endProgramFromFrontEnd(kScriptUsedUpExitCode);
      }
      const keys::ScriptStep& step = steps_[next_++];
      switch (step.kind) {
        case keys::ScriptStep::Kind::Snap:
          if (writeSnapshots_) writeSnapshot(snapDir_, step.snapName);
          break;
        case keys::ScriptStep::Kind::Wait:
          readyAtMs_ = nowMs_ + step.waitMs;
          break;
        case keys::ScriptStep::Kind::Keys:
          for (const keys::KeyCode key : step.keys) {
            if (key.extended) {
              pushExtendedKey(key.code);
            } else {
              pushKey(key.code);
            }
          }
          // A Keys step hands over its whole group; the steps after it wait for the next request.
          return;
      }
    }
  }

  // Nothing sleeps: a delay only moves the virtual clock forward, so scripted runs take no real
  // time.
  void delay(std::uint32_t ms) override { nowMs_ += ms; }

  std::uint64_t nowMs() override { return nowMs_; }

  void timeOfDay(int& hour, int& minute, int& second, int& hundredths) override {
    // Example: clock 23:59:59 (86,399,000 ms) plus 2,500 ms elapsed gives 86,401,500, which wraps
    // to 1,500 ms, so 00:00:01 with hundredths 50.
    const std::uint64_t ms = (clockStartMs_ + nowMs_) % kMsPerDay;
    hour = static_cast<int>(ms / 3600000);
    minute = static_cast<int>(ms / 60000 % 60);
    second = static_cast<int>(ms / 1000 % 60);
    hundredths = static_cast<int>(ms % 1000 / 10);
  }

  void toneOn(unsigned hz) override {
    // Any tone still sounding is logged first, so each tone appears once, with its full length; hz
    // 0 only silences.
    endTone();
    if (hz == 0) return;
    toneHz_ = hz;
    toneStartMs_ = nowMs_;
  }

  void toneOff() override { endTone(); }

  // A beep is logged at the current time but neither moves the clock nor ends a sounding tone.
  void beep(unsigned hz, unsigned duration_ms) override { logTone(nowMs_, hz, duration_ms); }

  std::optional<std::uint32_t> fixedSeed() override { return seed_; }

  void logText(int page, int x, int y, int colour, int font, int size,
               const std::string& text) override {
    if (!textLog_) return;
    std::fprintf(textLog_, "%d %d %d %d %d %d %s\n", page, x, y, colour, font, size,
                 cp437::toUtf8(text).c_str());
    std::fflush(textLog_);
  }

  void programEnding(int /*code*/, bool byItself) override {
    endTone();
    // The "exit" snapshot is only for a program that ended by itself before its script ran out.
    if (byItself && !scriptUsedUp_ && writeSnapshots_) writeSnapshot(snapDir_, "exit");
    closeLogs();
  }

 private:
  std::FILE* openLog(const char* name) {
    const std::string path = (std::filesystem::path(snapDir_) / name).string();
    std::FILE* file = std::fopen(path.c_str(), "w");
    // On failure nullptr is returned, and that log stays off for the rest of the run.
    if (!file) std::fprintf(stderr, "Protokoll \"%s\" kann nicht angelegt werden\n", path.c_str());
    return file;
  }

  void closeLogs() {
    if (tonesLog_) std::fclose(tonesLog_);
    if (textLog_) std::fclose(textLog_);
    // Reset so that the destructor, running after programEnding, does not close the files a second
    // time.
    tonesLog_ = textLog_ = nullptr;
  }

  void logTone(std::uint64_t startMs, unsigned hz, std::uint64_t durationMs) {
    if (!tonesLog_) return;
    // One line per tone: start time, frequency and duration in virtual milliseconds.
    std::fprintf(tonesLog_, "%llu %u %llu\n", static_cast<unsigned long long>(startMs), hz,
                 static_cast<unsigned long long>(durationMs));
    std::fflush(tonesLog_);
  }

  void endTone() {
    if (toneHz_ == 0) return;
    // Example: a 440 Hz tone started at 1000 and ended at 1250 logs "1000 440 250".
    logTone(toneStartMs_, toneHz_, nowMs_ - toneStartMs_);
    toneHz_ = 0;
  }

  std::vector<keys::ScriptStep> steps_;
  std::size_t next_ = 0;
  std::string snapDir_;
  bool writeSnapshots_ = true;
  std::uint64_t clockStartMs_;
  std::optional<std::uint32_t> seed_;
  std::uint64_t nowMs_ = 0;
  std::uint64_t readyAtMs_ = 0;  // the next step is taken only from this time on
  bool scriptUsedUp_ = false;
  std::FILE* tonesLog_ = nullptr;
  std::FILE* textLog_ = nullptr;
  unsigned toneHz_ = 0;  // 0: the speaker is silent
  std::uint64_t toneStartMs_ = 0;
};

}  // namespace

std::unique_ptr<FrontEnd> createHeadlessFrontEnd(const HeadlessOptions& options) {
  return std::make_unique<HeadlessFrontEnd>(options);
}

}  // namespace machine::detail
