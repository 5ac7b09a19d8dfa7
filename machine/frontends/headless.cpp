// The headless front end: no window, no audio, a virtual clock, keys from a
// script, snapshots and logs in a directory. Automated tests and scripted
// runs that make pictures use it.
#include <cctype>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "machine/cp437.h"
#include "machine/src/internal.h"
#include "machine/src/keys.h"

namespace machine::detail {

namespace {

constexpr int kScriptUsedUpExitCode = 124;
constexpr std::uint32_t kMaxWaitMs = 24u * 60 * 60 * 1000;
constexpr std::uint64_t kMsPerDay = 24ull * 60 * 60 * 1000;

// One step of a key script: keys that go into the buffer together (one key,
// or a group), a wait, or a snapshot.
struct ScriptStep {
  enum class Kind { Keys, Wait, Snap };
  Kind kind = Kind::Keys;
  std::vector<keys::KeyCode> keys;
  std::uint32_t waitMs = 0;
  std::string snapName;
};

[[noreturn]] void refuse(std::string_view why, std::string_view token) {
  throw std::invalid_argument("Tastenskript: " + std::string(why) + ": \"" + std::string(token) +
                              "\"");
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

// The decimal number after a prefix such as "chr:", or nothing when the
// rest is not a number of at most maxValue.
std::optional<std::uint32_t> numberAfter(std::string_view word, std::size_t prefixLength,
                                         std::uint32_t maxValue) {
  const std::string_view digits = word.substr(prefixLength);
  if (digits.empty()) return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size() || value > maxValue) {
    return std::nullopt;
  }
  return value;
}

bool isSnapName(std::string_view name) {
  if (name.empty()) return false;
  for (const char ch : name) {
    const bool ok =
        std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '-' || ch == '.';
    if (!ok) return false;
  }
  return name != "." && name != "..";
}

bool isBlank(char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; }

std::vector<ScriptStep> parseScript(std::string_view script) {
  std::vector<ScriptStep> steps;
  bool inGroup = false;
  ScriptStep group;
  auto addKey = [&](keys::KeyCode key) {
    if (inGroup) {
      group.keys.push_back(key);
    } else {
      steps.push_back(ScriptStep{ScriptStep::Kind::Keys, {key}, 0, {}});
    }
  };

  std::size_t pos = 0;
  while (pos < script.size()) {
    const char ch = script[pos];
    if (isBlank(ch)) {
      ++pos;
      continue;
    }
    if (ch == '[') {
      if (inGroup) refuse("Gruppe in einer Gruppe", "[");
      inGroup = true;
      group = ScriptStep{};
      ++pos;
      continue;
    }
    if (ch == ']') {
      if (!inGroup) refuse("Gruppenende ohne Gruppe", "]");
      inGroup = false;
      if (!group.keys.empty()) steps.push_back(group);
      ++pos;
      continue;
    }
    if (ch == '"') {
      const std::size_t close = script.find('"', pos + 1);
      if (close == std::string_view::npos)
        refuse("Text ohne schließendes Anführungszeichen", script.substr(pos));
      for (const char code : cp437::fromUtf8(script.substr(pos + 1, close - pos - 1))) {
        addKey(keys::KeyCode{false, static_cast<std::uint8_t>(code)});
      }
      pos = close + 1;
      continue;
    }
    std::size_t end = pos;
    while (end < script.size() && !isBlank(script[end]) && script[end] != '[' &&
           script[end] != ']') {
      ++end;
    }
    const std::string_view word = script.substr(pos, end - pos);
    pos = end;
    if (const auto key = keys::keyByName(word)) {
      addKey(*key);
    } else if (startsWithIgnoringCase(word, "ext:")) {
      const auto scan = numberAfter(word, 4, 255);
      if (!scan) refuse("unbekanntes Element", word);
      addKey(keys::KeyCode{true, static_cast<std::uint8_t>(*scan)});
    } else if (startsWithIgnoringCase(word, "chr:")) {
      const auto code = numberAfter(word, 4, 255);
      if (!code) refuse("unbekanntes Element", word);
      addKey(keys::KeyCode{false, static_cast<std::uint8_t>(*code)});
    } else if (startsWithIgnoringCase(word, "wait:")) {
      const auto ms = numberAfter(word, 5, kMaxWaitMs);
      if (!ms) refuse("unbekanntes Element", word);
      if (inGroup) refuse("in einer Gruppe nicht erlaubt", word);
      steps.push_back(ScriptStep{ScriptStep::Kind::Wait, {}, *ms, {}});
    } else if (startsWithIgnoringCase(word, "snap:")) {
      const std::string_view name = word.substr(5);
      if (!isSnapName(name)) refuse("unbekanntes Element", word);
      if (inGroup) refuse("in einer Gruppe nicht erlaubt", word);
      steps.push_back(ScriptStep{ScriptStep::Kind::Snap, {}, 0, std::string(name)});
    } else {
      refuse("unbekanntes Element", word);
    }
  }
  if (inGroup) refuse("Gruppe ohne Ende", "[");
  return steps;
}

// "HH:MM:SS" (or "HH:MM") as milliseconds since midnight; noon when the
// text is not a time of day.
std::uint64_t parseClock(const std::string& text) {
  constexpr std::uint64_t kNoon = 12ull * 60 * 60 * 1000;
  int hour = 0, minute = 0, second = 0;
  const int fields = std::sscanf(text.c_str(), "%d:%d:%d", &hour, &minute, &second);
  if (fields < 2 || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 ||
      second > 59) {
    return kNoon;
  }
  return ((static_cast<std::uint64_t>(hour) * 60 + minute) * 60 + second) * 1000;
}

class HeadlessFrontEnd final : public FrontEnd {
 public:
  explicit HeadlessFrontEnd(const HeadlessOptions& options)
      : steps_(parseScript(options.script)),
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

  void requestInput(bool blocking) override {
    for (;;) {
      if (readyAtMs_ > nowMs_) {
        if (!blocking) return;
        nowMs_ = readyAtMs_;
      }
      if (next_ == steps_.size()) {
        scriptUsedUp_ = true;
        if (writeSnapshots_) writeSnapshot(snapDir_, "final");
        endProgramFromFrontEnd(kScriptUsedUpExitCode);
      }
      const ScriptStep& step = steps_[next_++];
      switch (step.kind) {
        case ScriptStep::Kind::Snap:
          if (writeSnapshots_) writeSnapshot(snapDir_, step.snapName);
          break;
        case ScriptStep::Kind::Wait:
          readyAtMs_ = nowMs_ + step.waitMs;
          break;
        case ScriptStep::Kind::Keys:
          for (const keys::KeyCode key : step.keys) {
            if (key.extended) {
              pushExtendedKey(key.code);
            } else {
              pushKey(key.code);
            }
          }
          return;
      }
    }
  }

  void delay(std::uint32_t ms) override { nowMs_ += ms; }

  std::uint64_t nowMs() override { return nowMs_; }

  void timeOfDay(int& hour, int& minute, int& second, int& hundredths) override {
    const std::uint64_t ms = (clockStartMs_ + nowMs_) % kMsPerDay;
    hour = static_cast<int>(ms / 3600000);
    minute = static_cast<int>(ms / 60000 % 60);
    second = static_cast<int>(ms / 1000 % 60);
    hundredths = static_cast<int>(ms % 1000 / 10);
  }

  void toneOn(unsigned hz) override {
    endTone();
    if (hz == 0) return;
    toneHz_ = hz;
    toneStartMs_ = nowMs_;
  }

  void toneOff() override { endTone(); }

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
    if (byItself && !scriptUsedUp_ && writeSnapshots_) writeSnapshot(snapDir_, "exit");
    closeLogs();
  }

 private:
  std::FILE* openLog(const char* name) {
    const std::string path = (std::filesystem::path(snapDir_) / name).string();
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file) std::fprintf(stderr, "Protokoll \"%s\" kann nicht angelegt werden\n", path.c_str());
    return file;
  }

  void closeLogs() {
    if (tonesLog_) std::fclose(tonesLog_);
    if (textLog_) std::fclose(textLog_);
    tonesLog_ = textLog_ = nullptr;
  }

  void logTone(std::uint64_t startMs, unsigned hz, std::uint64_t durationMs) {
    if (!tonesLog_) return;
    std::fprintf(tonesLog_, "%llu %u %llu\n", static_cast<unsigned long long>(startMs), hz,
                 static_cast<unsigned long long>(durationMs));
    std::fflush(tonesLog_);
  }

  void endTone() {
    if (toneHz_ == 0) return;
    logTone(toneStartMs_, toneHz_, nowMs_ - toneStartMs_);
    toneHz_ = 0;
  }

  std::vector<ScriptStep> steps_;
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

void validateScript(const std::string& script) { parseScript(script); }

std::unique_ptr<FrontEnd> createHeadlessFrontEnd(const HeadlessOptions& options) {
  return std::make_unique<HeadlessFrontEnd>(options);
}

}  // namespace machine::detail
