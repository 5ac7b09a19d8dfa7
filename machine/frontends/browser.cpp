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
#include "machine/present/presenter.h"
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

// The next key event of the page (kEventKey and the others below) in
// buffer; returns 0 when none waits.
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

// Places the picture in the page's area (device pixels): the canvas holds
// the frame enlarged by a whole number and is shown at width x height.
EM_JS(void, sim_set_placement, (int left, int top, int width, int height, int enlarge), {
  Module.sim.setPlacement(left, top, width, height, enlarge);
});

// Offers PNG bytes to the user as a download under name.
EM_JS(void, sim_download_picture, (const std::uint8_t* png, int size, const char* name), {
  Module.sim.download(HEAPU8.slice(png, png + size), UTF8ToString(name), "image/png");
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
  Module.sim.download(FS.readFile(name), name.split("/").pop(), "application/octet-stream");
});
// clang-format on

namespace machine::detail {

namespace {

// A program that computes for long gives the browser a turn every
// kMaxBusyMs so the page stays responsive.
using present::kMaxBusyMs;
using present::kMinFrameMs;
constexpr int kIdleWaitMs = -1;  // no blink to show: sleep until a key
constexpr int kEventBufferBytes = 256;

// The page's key events, as web/sim.js queues them and sim_next_event
// hands them over: one text each, its fields apart by tabs, the kind first.
//   k <key> <code> <modifiers>  a key pressed: KeyboardEvent.key and .code,
//                               and the sum of the modifier bits below in
//                               decimal
//   t <text>                    text typed into the page's text input (the
//                               on-screen keyboards of tablets)
//   b <name>                    an on-screen button: the key by its name in
//                               key scripts ("F1", "Esc", "Left")
// web/sim.js names the kinds and bits with the same constants.
constexpr std::string_view kEventKey = "k";
constexpr std::string_view kEventText = "t";
constexpr std::string_view kEventButton = "b";
constexpr char kEventFieldSeparator = '\t';
constexpr unsigned kModShift = 1;
constexpr unsigned kModCtrl = 2;
constexpr unsigned kModAlt = 4;
constexpr unsigned kModAltGraph = 8;

// The page's key names (KeyboardEvent.key) of the keys with a PC key of
// their own; the keypad delivers the cursor names when Num Lock is off,
// digits when it is on.
struct DomKey {
  std::string_view name;
  keys::HostKey key;
};
constexpr std::array<DomKey, 14> kDomKeys{{
    {"Escape", keys::HostKey::kEsc},
    {"Enter", keys::HostKey::kEnter},
    {"Tab", keys::HostKey::kTab},
    {"Backspace", keys::HostKey::kBackspace},
    {"Home", keys::HostKey::kHome},
    {"ArrowUp", keys::HostKey::kUp},
    {"PageUp", keys::HostKey::kPgUp},
    {"ArrowLeft", keys::HostKey::kLeft},
    {"ArrowRight", keys::HostKey::kRight},
    {"End", keys::HostKey::kEnd},
    {"ArrowDown", keys::HostKey::kDown},
    {"PageDown", keys::HostKey::kPgDn},
    {"Insert", keys::HostKey::kIns},
    {"Delete", keys::HostKey::kDel},
}};

// The Unicode character of UTF-8 text that holds exactly one.
std::optional<char32_t> singleCharacter(std::string_view utf8) {
  if (utf8.empty()) return std::nullopt;
  std::size_t pos = 0;
  const char32_t ch = cp437::decodeUtf8(utf8, pos);
  if (pos != utf8.size()) return std::nullopt;
  return ch;
}

// The host key of a page key event: by its name; a letter by the key's
// own text when that is a letter (the keyboard layout applied), else by
// the physical key ("KeyZ"), as some hosts give other characters with Alt
// held; a digit by the physical key ("Digit1").
std::optional<keys::HostKey> hostKey(std::string_view key, std::string_view code) {
  for (const DomKey& entry : kDomKeys) {
    if (key == entry.name) return entry.key;
  }
  if (key.size() >= 2 && key.size() <= 3 && key[0] == 'F' &&
      std::isdigit(static_cast<unsigned char>(key[1]))) {
    return keys::hostFunctionKey(std::stoi(std::string(key.substr(1))));
  }
  if (key.size() == 1 && std::isalpha(static_cast<unsigned char>(key[0]))) {
    return keys::hostLetter(key[0]);
  }
  if (code.size() == 4 && code.substr(0, 3) == "Key") return keys::hostLetter(code[3]);
  if (code.size() == 6 && code.substr(0, 5) == "Digit") return keys::hostDigit(code[5] - '0');
  return std::nullopt;
}

// A page key event into the key buffer: its PC key, or the text it types
// (layout, Shift, AltGr and dead keys applied by the browser).
void takeKeyEvent(std::string_view key, std::string_view code, unsigned mods) {
  const keys::HostModifiers held =
      keys::HostModifiers::fromHeld((mods & kModShift) != 0, (mods & kModCtrl) != 0,
                                    (mods & kModAlt) != 0, (mods & kModAltGraph) != 0);
  const keys::HostKeyPress press = keys::translateHostKey(hostKey(key, code), held);
  if (press.key) {
    keys::pushHostKey(*press.key);
  } else if (press.typesText) {
    if (auto ch = singleCharacter(key); ch && *ch >= 0x20 && *ch != 0x7F) {
      keys::typeHostCharacter(*ch);
    }
  }
}

std::vector<std::string_view> splitFields(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t tab = text.find(kEventFieldSeparator, start);
    parts.push_back(text.substr(start, tab == std::string_view::npos ? tab : tab - start));
    if (tab == std::string_view::npos) return parts;
    start = tab + 1;
  }
}

class BrowserFrontEnd : public FrontEnd {
 public:
  BrowserFrontEnd() : presenter_(sim_still_screen() != 0), start_(emscripten_get_now()) {}

  void requestInput(bool blocking) override {
    takeEvents();
    if (!blocking) {
      if (presenter_.dirty() && now() - lastFrame_ >= kMinFrameMs) present();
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

  void toneOn(unsigned hz) override { sim_tone(static_cast<int>(hz)); }
  void toneOff() override { sim_tone(0); }
  void beep(unsigned hz, unsigned duration_ms) override {
    sim_beep(static_cast<int>(hz), static_cast<int>(duration_ms));
  }

  void screenChanged() override {
    presenter_.screenChanged();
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

  bool offerDownload(const std::string& hostPath) override {
    sim_offer_download(hostPath.c_str());
    return true;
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
      const std::vector<std::string_view> parts = splitFields(buffer.data());
      if (parts.size() < 2) continue;
      if (parts[0] == kEventButton) {
        if (auto key = keys::keyByName(parts[1])) keys::pushHostKey(*key);
      } else if (parts[0] == kEventText) {
        keys::typeHostText(parts[1]);
      } else if (parts[0] == kEventKey && parts.size() >= 4) {
        const unsigned mods = static_cast<unsigned>(std::atoi(std::string(parts[3]).c_str()));
        takeKeyEvent(parts[1], parts[2], mods);
      }
    }
  }

  // Milliseconds until the text screen would look different (-1: never).
  int msToNextPhase() const {
    const std::optional<std::uint64_t> wait = presenter_.msToNextPhase(now());
    return wait ? static_cast<int>(*wait) : kIdleWaitMs;
  }

  void redrawIfDue() {
    if (presenter_.due(now())) present();
  }

  // Sends the part of the frame that differs from what the canvas shows.
  void present() {
    lastFrame_ = now();
    const std::optional<present::Rect> change = presenter_.update(lastFrame_);
    if (!change) return;
    const Frame& frame = presenter_.shown();
    rgba_.resize(frame.pixels.size() * 4);
    for (int y = change->y; y < change->y + change->height; ++y) {
      for (int x = change->x; x < change->x + change->width; ++x) {
        const std::size_t i = static_cast<std::size_t>(y) * frame.width + x;
        const std::uint32_t p = frame.pixels[i];
        rgba_[i * 4] = static_cast<std::uint8_t>(p >> 16);
        rgba_[i * 4 + 1] = static_cast<std::uint8_t>(p >> 8);
        rgba_[i * 4 + 2] = static_cast<std::uint8_t>(p);
        rgba_[i * 4 + 3] = 0xFF;
      }
    }
    sim_show(rgba_.data(), frame.width, frame.height, change->x, change->y, change->width,
             change->height);
  }

  present::Presenter presenter_;
  double start_;
  std::vector<std::uint8_t> rgba_;  // the shown frame as the canvas takes it
  std::uint64_t lastFrame_ = 0;
  std::uint64_t lastYield_ = 0;
  int changesSinceCheck_ = 0;
};

// The running program's name, for the names of its pictures.
std::string& programName() {
  static std::string name;
  return name;
}

}  // namespace

std::unique_ptr<FrontEnd> createBrowserFrontEnd(const ProgramInfo& info) {
  programName() = info.name;
  return std::make_unique<BrowserFrontEnd>();
}

}  // namespace machine::detail

// Called by the page when its area or the frame's size changes: places the
// picture by the presenter's rule (sizes in device pixels).
extern "C" EMSCRIPTEN_KEEPALIVE void sim_place_picture(int frameWidth, int frameHeight,
                                                       int areaWidth, int areaHeight) {
  const machine::present::Placement placement =
      machine::present::placePicture(frameWidth, frameHeight, areaWidth, areaHeight);
  const machine::present::Rect& picture = placement.picture;
  sim_set_placement(picture.x, picture.y, picture.width, picture.height, placement.enlarge);
}

// The page's picture button: the screen picture enlarged for a worksheet
// (as the window's F12 saves it), named after the program and the local
// time. The program's screen and keys stay.
extern "C" EMSCRIPTEN_KEEPALIVE void sim_save_picture() {
  const std::vector<std::uint8_t> png = machine::present::savedPicturePng();
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const std::string name = machine::present::pictureName(machine::detail::programName(), local);
  sim_download_picture(png.data(), static_cast<int>(png.size()), name.c_str());
}
