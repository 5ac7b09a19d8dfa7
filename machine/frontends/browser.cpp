// The browser front end (emscripten): shows the machine's screen in a
// canvas, takes keys from the page, plays the PC speaker through Web Audio
// and opens the page's editor for exec. Every wait (readkey, delay, line
// input) suspends the program with ASYNCIFY and hands control back to the
// browser, which wakes it on a key or a timer, so a waiting page uses no
// CPU. The page side lives in web/sim.js (Module.sim); the file system
// side (settings in IndexedDB, the driver files) in browser_pre.js.
#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/cp437.h"
#include "machine/crt.h"
#include "machine/src/internal.h"
#include "machine/src/keys.h"

// --- the page's side, called from the program ---------------------------------
// The bodies are JavaScript: kept out of the C++ formatter.
// clang-format off

// Sleeps until a key arrives or timeout_ms pass (timeout_ms < 0: until a
// key). Returns 1 when keys wait.
EM_JS(int, sim_wait_event, (int timeout_ms), {
  return Asyncify.handleSleep(function(wakeUp) { Module.sim.waitEvent(timeout_ms, wakeUp); });
});

// Sleeps timeout_ms (0: just lets the browser handle its events and draw).
EM_JS(void, sim_sleep, (int timeout_ms), {
  Asyncify.handleSleep(function(wakeUp) { Module.sim.sleep(timeout_ms, wakeUp); });
});

// The next key event of the page as "kind\tkey\tcode\tmodifiers" in buffer;
// returns 0 when none waits.
EM_JS(int, sim_next_event, (char* buffer, int size), {
  var event = Module.sim.nextEvent();
  if (!event) return 0;
  stringToUTF8(event, buffer, size);
  return 1;
});

// Shows width x height RGBA pixels in the canvas; only the rectangle
// (x, y, w, h) differs from what the canvas shows.
EM_JS(void, sim_show, (const std::uint8_t* rgba, int width, int height, int x, int y, int w, int h), {
  Module.sim.show(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height, x, y, w, h);
});

EM_JS(int, sim_still_screen, (), { return Module.sim.still ? 1 : 0; });
// A fixed seed for the random generator (?seed=N, for tests); -1: none.
EM_JS(int, sim_fixed_seed, (), { return Module.sim.seed === null ? -1 : Module.sim.seed; });
EM_JS(void, sim_waiting_for_key, (int waiting), { Module.sim.setWaiting(waiting != 0); });
EM_JS(void, sim_tone, (int hz), { Module.sim.tone(hz); });
EM_JS(void, sim_beep, (int hz, int ms), { Module.sim.beep(hz, ms); });
EM_JS(void, sim_program_ended, (int code), { Module.sim.programEnded(code); });

// Opens the page editor on a file's text; sleeps until Save (returns the
// byte length of the new UTF-8 text) or Cancel (-1).
EM_JS(int, sim_edit, (const char* name, const char* text), {
  var fileName = UTF8ToString(name);
  var content = UTF8ToString(text);
  return Asyncify.handleSleep(function(wakeUp) {
    Module.sim.edit(fileName, content, function(saved) {
      if (saved === null) {
        wakeUp(-1);
      } else {
        Module.sim.editedText = saved;
        wakeUp(lengthBytesUTF8(saved));
      }
    });
  });
});

// Copies the text saved in the editor (size bytes + terminator).
EM_JS(void, sim_edited_text, (char* buffer, int size), {
  stringToUTF8(Module.sim.editedText || "", buffer, size);
  Module.sim.editedText = null;
});

// Offers the file at path (in the page's file system) as a download.
EM_JS(void, sim_offer_download, (const char* path), {
  var name = UTF8ToString(path);
  var blob = new Blob([FS.readFile(name)], {type: "application/octet-stream"});
  var link = document.createElement("a");
  link.href = URL.createObjectURL(blob);
  link.download = name.split("/").pop();
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(function() { URL.revokeObjectURL(link.href); }, 0);
});
// clang-format on

namespace machine::detail {

namespace {

// At most one frame per kMinFrameMs while the program draws without
// waiting; a program that computes for long gives the browser a turn
// every kMaxBusyMs so the page stays responsive.
constexpr std::uint64_t kMinFrameMs = 16;
constexpr std::uint64_t kMaxBusyMs = 50;
constexpr int kIdleWaitMs = -1;  // no blink to show: sleep until a key
constexpr int kEventBufferBytes = 256;

// The text screen's cells and its underline cursor (lines 13 and 14).
constexpr int kCellWidth = 9;
constexpr int kCellHeight = 16;
constexpr int kCursorFirstLine = 13;

// Modifier bits of a page key event.
constexpr unsigned kModShift = 1;
constexpr unsigned kModCtrl = 2;
constexpr unsigned kModAlt = 4;
constexpr unsigned kModAltGraph = 8;

struct DomKey {
  std::string_view name;
  std::uint8_t scan;
};

// Cursor-block keys by their DOM name (the keypad delivers these names
// when Num Lock is off, digits when it is on).
constexpr std::array<DomKey, 10> kCursorKeys{{
    {"Home", keys::kScanHome},
    {"ArrowUp", keys::kScanUp},
    {"PageUp", keys::kScanPgUp},
    {"ArrowLeft", keys::kScanLeft},
    {"ArrowRight", keys::kScanRight},
    {"End", keys::kScanEnd},
    {"ArrowDown", keys::kScanDown},
    {"PageDown", keys::kScanPgDn},
    {"Insert", keys::kScanIns},
    {"Delete", keys::kScanDel},
}};

// The first Unicode character of UTF-8 text and whether it is the only one.
std::optional<char32_t> singleCharacter(std::string_view utf8) {
  if (utf8.empty()) return std::nullopt;
  const auto lead = static_cast<unsigned char>(utf8[0]);
  std::size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 4;
  if (length != utf8.size()) return std::nullopt;
  char32_t ch = length == 1   ? lead
                : length == 2 ? (lead & 0x1F)
                : length == 3 ? (lead & 0x0F)
                              : (lead & 0x07);
  for (std::size_t i = 1; i < length; ++i) {
    ch = (ch << 6) | (static_cast<unsigned char>(utf8[i]) & 0x3F);
  }
  return ch;
}

// The letter of a key for Alt and Ctrl combinations: the key's own text
// when it is a letter (the keyboard layout applied), else the physical
// key ("KeyZ"), as some hosts give other characters with Alt held.
std::optional<char> letterOf(std::string_view key, std::string_view code) {
  if (key.size() == 1 && std::isalpha(static_cast<unsigned char>(key[0]))) return key[0];
  if (code.size() == 4 && code.substr(0, 3) == "Key") return code[3];
  return std::nullopt;
}

std::optional<int> digitOf(std::string_view code) {
  if (code.size() == 6 && code.substr(0, 5) == "Digit") return code[5] - '0';
  return std::nullopt;
}

// What a page key event delivers: a key, text, or nothing.
struct KeyResult {
  std::optional<keys::KeyCode> key;
  std::optional<char32_t> text;
};

KeyResult mapKey(std::string_view key, std::string_view code, unsigned mods) {
  const bool altGraph = (mods & kModAltGraph) != 0;
  // AltGr (Ctrl+Alt on some hosts) types characters (@, \, {): no combination.
  const bool ctrl = (mods & kModCtrl) != 0 && (mods & kModAlt) == 0 && !altGraph;
  const bool alt = (mods & kModAlt) != 0 && (mods & kModCtrl) == 0 && !altGraph;
  const bool shift = (mods & kModShift) != 0;
  KeyResult result;
  if (key.size() >= 2 && key.size() <= 3 && key[0] == 'F' &&
      std::isdigit(static_cast<unsigned char>(key[1]))) {
    const int number = std::stoi(std::string(key.substr(1)));
    if (number >= 1 && number <= 12) result.key = keys::functionKey(number, shift, ctrl, alt);
    return result;
  }
  for (const DomKey& cursor : kCursorKeys) {
    if (key == cursor.name) {
      result.key = keys::KeyCode{true, cursor.scan};
      return result;
    }
  }
  if (key == "Enter") {
    result.key = keys::KeyCode{false, keys::kEnter};
  } else if (key == "Escape") {
    result.key = keys::KeyCode{false, keys::kEsc};
  } else if (key == "Tab") {
    result.key = keys::tabKey(shift);
  } else if (key == "Backspace") {
    result.key = keys::backspaceKey(ctrl);
  } else if (alt && letterOf(key, code)) {
    result.key = keys::altLetter(*letterOf(key, code));
  } else if (alt && digitOf(code)) {
    result.key = keys::altDigit(*digitOf(code));
  } else if (ctrl && letterOf(key, code)) {
    result.key = keys::ctrlLetter(*letterOf(key, code));
  } else if (!alt && !ctrl) {
    // Printable characters come as the key's text (layout, Shift, AltGr
    // and dead keys applied by the browser).
    if (auto ch = singleCharacter(key); ch && *ch >= 0x20 && *ch != 0x7F) result.text = ch;
  }
  return result;
}

std::vector<std::string_view> splitTabs(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t tab = text.find('\t', start);
    parts.push_back(text.substr(start, tab == std::string_view::npos ? tab : tab - start));
    if (tab == std::string_view::npos) return parts;
    start = tab + 1;
  }
}

class BrowserFrontEnd : public FrontEnd {
 public:
  BrowserFrontEnd() : still_(sim_still_screen() != 0), start_(emscripten_get_now()) {}

  void requestInput(bool blocking) override {
    takeEvents();
    if (!blocking) {
      if (dirty_ && now() - lastFrame_ >= kMinFrameMs) present();
      if (now() - lastYield_ >= kMinFrameMs) yieldToBrowser(0);
      takeEvents();
      return;
    }
    redrawIfDue();
    while (keyBufferSize() == 0) {
      sim_waiting_for_key(1);
      sim_wait_event(msToNextPhase());
      sim_waiting_for_key(0);
      lastYield_ = now();
      takeEvents();
      redrawIfDue();
    }
  }

  void delay(std::uint32_t ms) override {
    const std::uint64_t deadline = now() + ms;
    redrawIfDue();
    if (ms == 0) {
      if (now() - lastYield_ >= kMinFrameMs) yieldToBrowser(0);
      return;
    }
    for (std::uint64_t t = now(); t < deadline; t = now()) {
      std::uint64_t wait = deadline - t;
      const int phase = msToNextPhase();
      if (phase >= 0) wait = std::min<std::uint64_t>(wait, static_cast<std::uint64_t>(phase));
      yieldToBrowser(static_cast<int>(std::max<std::uint64_t>(wait, 1)));
      redrawIfDue();
    }
  }

  std::uint64_t nowMs() override { return now(); }

  std::optional<std::uint32_t> fixedSeed() override {
    const int seed = sim_fixed_seed();
    if (seed < 0) return std::nullopt;
    return static_cast<std::uint32_t>(seed);
  }

  void timeOfDay(int& hour, int& minute, int& second, int& hundredths) override {
    hostTimeOfDay(hour, minute, second, hundredths);
  }

  void toneOn(unsigned hz) override { sim_tone(static_cast<int>(hz)); }
  void toneOff() override { sim_tone(0); }
  void beep(unsigned hz, unsigned duration_ms) override {
    sim_beep(static_cast<int>(hz), static_cast<int>(duration_ms));
  }

  void screenChanged() override {
    dirty_ = true;
    // A program that draws for long without asking for keys still gets
    // its picture shown and the page kept alive.
    if (++changesSinceCheck_ < kChangesPerClockCheck) return;
    changesSinceCheck_ = 0;
    const std::uint64_t t = now();
    if (t - lastFrame_ >= kMinFrameMs) present();
    if (t - lastYield_ >= kMaxBusyMs) yieldToBrowser(0);
  }

  void programEnding(int code, bool /*byItself*/) override {
    sim_tone(0);
    present();
    sim_program_ended(code);
  }

  void offerDownload(const std::string& hostPath) override {
    sim_offer_download(hostPath.c_str());
  }

  // The external editor is the page's editor: it opens the file named by
  // the first argument, whatever the program. The file stays in code page
  // 437 with CR LF line ends.
  int runExternal(const std::string& /*hostProgram*/,
                  const std::vector<std::string>& hostArgs) override {
    if (hostArgs.empty()) return 2;  // nothing to edit: as if not found
    const std::string& path = hostArgs.front();
    std::string bytes;
    if (std::ifstream in(path, std::ios::binary); in) {
      bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string text;
    for (const char c : bytes) {
      if (c != '\r') text += c;
    }
    present();
    const int length = sim_edit(path.c_str(), cp437::toUtf8(text).c_str());
    lastYield_ = now();
    if (length < 0) return 0;  // Cancel: the file stays as it was
    std::string saved(static_cast<std::size_t>(length) + 1, '\0');
    sim_edited_text(saved.data(), length + 1);
    saved.resize(static_cast<std::size_t>(length));
    std::string out;
    for (const char c : cp437::fromUtf8(saved)) {
      if (c == '\r') continue;
      if (c == '\n') out += '\r';
      out += c;
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) return 5;
    file << out;
    return 0;
  }

 private:
  static constexpr int kChangesPerClockCheck = 64;

  std::uint64_t now() const { return static_cast<std::uint64_t>(emscripten_get_now() - start_); }

  void yieldToBrowser(int ms) {
    sim_sleep(ms);
    lastYield_ = now();
    takeEvents();
  }

  // Moves the page's waiting key events into the key buffer.
  void takeEvents() {
    std::array<char, kEventBufferBytes> buffer{};
    while (sim_next_event(buffer.data(), static_cast<int>(buffer.size())) != 0) {
      const std::vector<std::string_view> parts = splitTabs(buffer.data());
      if (parts.size() < 2) continue;
      if (parts[0] == "b") {  // an on-screen button, by its key name
        if (auto key = keys::keyByName(parts[1])) keys::pushHostKey(*key);
      } else if (parts[0] == "t") {  // text from the page's text input
        keys::typeHostText(parts[1]);
      } else if (parts[0] == "k" && parts.size() >= 4) {
        const unsigned mods = static_cast<unsigned>(std::atoi(std::string(parts[3]).c_str()));
        const KeyResult result = mapKey(parts[1], parts[2], mods);
        if (result.key) keys::pushHostKey(*result.key);
        if (result.text) keys::typeHostCharacter(*result.text);
      }
    }
  }

  bool cursorPhase(std::uint64_t t) const { return still_ || (t / kCursorPhaseMs) % 2 == 0; }
  bool blinkPhase(std::uint64_t t) const { return still_ || (t / kBlinkPhaseMs) % 2 == 0; }

  bool pageHasBlink() const {
    const std::uint8_t* bytes = crt::textPageBytes();
    for (std::size_t i = 1; i < crt::kTextPageBytes; i += 2) {
      if (bytes[i] & crt::kBlinkBit) return true;
    }
    return false;
  }

  // Milliseconds until the text screen would look different (-1: never).
  int msToNextPhase() const {
    if (still_ || displayMode() != DisplayMode::Text) return kIdleWaitMs;
    const std::uint64_t t = now();
    std::uint64_t wait = kCursorPhaseMs - t % kCursorPhaseMs;
    if (shownBlinkMatters_) wait = std::min(wait, kBlinkPhaseMs - t % kBlinkPhaseMs);
    return static_cast<int>(wait);
  }

  void redrawIfDue() {
    const std::uint64_t t = now();
    bool due = dirty_;
    if (displayMode() == DisplayMode::Text) {
      due = due || cursorPhase(t) != shownCursor_ ||
            (shownBlinkMatters_ && blinkPhase(t) != shownBlink_);
    }
    if (due) present();
  }

  // The canvas pixels for a blink phase, made once per change of the screen.
  const std::vector<std::uint8_t>& frameFor(bool blinkOn, bool cursorOn, int& width, int& height) {
    const auto index = static_cast<std::size_t>((blinkOn ? 1 : 0) + (cursorOn ? 2 : 0));
    if (!cacheValid_[index]) {
      renderScreen(frame_, RenderOptions{.blinkOn = blinkOn, .showCursor = cursorOn});
      std::vector<std::uint8_t>& rgba = cache_[index];
      rgba.resize(frame_.pixels.size() * 4);
      for (std::size_t i = 0; i < frame_.pixels.size(); ++i) {
        const std::uint32_t p = frame_.pixels[i];
        rgba[i * 4] = static_cast<std::uint8_t>(p >> 16);
        rgba[i * 4 + 1] = static_cast<std::uint8_t>(p >> 8);
        rgba[i * 4 + 2] = static_cast<std::uint8_t>(p);
        rgba[i * 4 + 3] = 0xFF;
      }
      cacheWidth_[index] = frame_.width;
      cacheHeight_[index] = frame_.height;
      cacheValid_[index] = true;
    }
    width = cacheWidth_[index];
    height = cacheHeight_[index];
    return cache_[index];
  }

  void present() {
    const std::uint64_t t = now();
    if (dirty_) {
      cacheValid_ = {};
      shownBlinkMatters_ = displayMode() == DisplayMode::Text && pageHasBlink();
    }
    dirty_ = false;
    lastFrame_ = t;
    const bool text = displayMode() == DisplayMode::Text;
    shownCursor_ = cursorPhase(t);
    shownBlink_ = blinkPhase(t);
    int width = 0, height = 0;
    const bool blinkOn = shownBlink_ || !shownBlinkMatters_;
    const bool cursorOn = text && shownCursor_ && !still_;
    const std::vector<std::uint8_t>& rgba = frameFor(blinkOn, cursorOn, width, height);
    if (width <= 0 || height <= 0) return;
    // A change of the blink phase alone (the cached frames are still
    // valid) sends only the rows and columns that differ.
    const auto index = static_cast<std::size_t>((blinkOn ? 1 : 0) + (cursorOn ? 2 : 0));
    int x0 = 0, y0 = 0, x1 = width, y1 = height;
    if (shownValid_ && cacheValid_[shownIndex_] && shownIndex_ != index) {
      if ((shownIndex_ & 1) == (index & 1)) {
        // Only the cursor blinked: its lines in its cell.
        x0 = cursorColumn() * kCellWidth;
        y0 = cursorRow() * kCellHeight + kCursorFirstLine;
        x1 = std::min(x0 + kCellWidth, width);
        y1 = std::min(y0 + kCellHeight - kCursorFirstLine, height);
      } else {
        changedArea(cache_[shownIndex_], rgba, width, height, x0, y0, x1, y1);
      }
    }
    shownIndex_ = index;
    shownValid_ = true;
    if (x1 > x0 && y1 > y0) sim_show(rgba.data(), width, height, x0, y0, x1 - x0, y1 - y0);
  }

  // The bounding box [x0, x1) x [y0, y1) of the pixels that differ.
  static void changedArea(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b,
                          int width, int height, int& x0, int& y0, int& x1, int& y1) {
    x0 = width;
    y0 = height;
    x1 = 0;
    y1 = 0;
    if (a.size() != b.size()) {
      x0 = y0 = 0;
      x1 = width;
      y1 = height;
      return;
    }
    const auto* pa = reinterpret_cast<const std::uint32_t*>(a.data());
    const auto* pb = reinterpret_cast<const std::uint32_t*>(b.data());
    for (int y = 0; y < height; ++y) {
      const std::uint32_t* ra = pa + static_cast<std::size_t>(y) * width;
      const std::uint32_t* rb = pb + static_cast<std::size_t>(y) * width;
      if (std::equal(ra, ra + width, rb)) continue;
      y0 = std::min(y0, y);
      y1 = y + 1;
      int left = 0;
      while (ra[left] == rb[left]) ++left;
      int right = width - 1;
      while (ra[right] == rb[right]) --right;
      x0 = std::min(x0, left);
      x1 = std::max(x1, right + 1);
    }
  }

  bool still_;  // tests: no cursor, blinking text always on
  double start_;
  Frame frame_;
  std::array<std::vector<std::uint8_t>, 4> cache_;  // by blink phase and cursor
  std::array<int, 4> cacheWidth_{}, cacheHeight_{};
  std::array<bool, 4> cacheValid_{};
  std::size_t shownIndex_ = 0;  // the cached frame the canvas shows
  bool shownValid_ = false;
  std::uint64_t lastFrame_ = 0;
  std::uint64_t lastYield_ = 0;
  int changesSinceCheck_ = 0;
  bool dirty_ = true;
  bool shownCursor_ = false;
  bool shownBlink_ = false;
  bool shownBlinkMatters_ = false;
};

}  // namespace

std::unique_ptr<FrontEnd> createBrowserFrontEnd(const ProgramInfo& /*info*/) {
  return std::make_unique<BrowserFrontEnd>();
}

}  // namespace machine::detail
