// The window front end (SDL2): shows the machine's screen scaled by a whole
// number, turns host keys into DOS key codes, plays the PC speaker as a
// square wave and waits for events without using the CPU.
#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "machine/cp437.h"
#include "machine/crt.h"
#include "machine/src/internal.h"
#include "machine/src/keys.h"

namespace machine::detail {

namespace {

// Frames shown while the program draws without waiting: at most one per
// kMinFrameMs. Events are looked at every kMinPumpMs while it computes.
constexpr std::uint64_t kMinFrameMs = 16;
constexpr std::uint64_t kMinPumpMs = 5;
// A program counts as busy (and gets frames shown while it draws) once it
// has not waited for this long.
constexpr std::uint64_t kMaxBusyMs = 50;
// With no blink to show, a waiting program wakes up this seldom.
constexpr Uint32 kIdleWaitMs = 1000;
// How often the window looks whether a started host program has ended.
constexpr int kChildPollMs = 100;
constexpr int kExitCodeBreak = 255;

constexpr int kTextWidth = 720, kTextHeight = 400;

// The PC speaker: a square wave, generated on SDL's audio thread.
class Speaker {
 public:
  explicit Speaker(bool enabled) : enabled_(enabled) {}
  ~Speaker() { close(); }

  void tone(unsigned hz) {
    toneHz_.store(hz);
    if (hz != 0) start();
  }
  void beep(unsigned hz, unsigned duration_ms) {
    if (!open()) return;
    beepHz_.store(hz);
    beepSamples_.store(static_cast<int>(static_cast<long>(sampleRate_) * duration_ms / 1000));
    start();
  }
  bool active() const { return device_ != 0 && !paused_; }
  // Stops the audio thread's work once nothing sounds any more.
  void pauseWhenSilent() {
    if (active() && toneHz_.load() == 0 && beepSamples_.load() <= 0) {
      SDL_PauseAudioDevice(device_, 1);
      paused_ = true;
    }
  }
  void close() {
    if (device_ != 0) {
      SDL_CloseAudioDevice(device_);
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      device_ = 0;
    }
  }

 private:
  static constexpr int kSampleRate = 44100;
  static constexpr Sint16 kAmplitude = 3000;  // a moderate volume for a square wave

  void start() {
    if (!open()) return;
    if (paused_) {
      SDL_PauseAudioDevice(device_, 0);
      paused_ = false;
    }
  }
  // Opens the audio device on the first tone; no device means silence.
  bool open() {
    if (device_ != 0) return true;
    if (!enabled_ || tried_) return false;
    tried_ = true;
    if (!audioMayExist()) return false;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want{};
    want.freq = kSampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 1024;
    want.callback = &Speaker::fill;
    want.userdata = this;
    SDL_AudioSpec have{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device_ == 0) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return false;
    }
    sampleRate_ = have.freq;
    paused_ = true;
    return true;
  }

  // Without a sound server or a sound card there is nothing to open (and
  // the sound libraries would only complain on standard error).
  static bool audioMayExist() {
    if (std::getenv("SDL_AUDIODRIVER") || std::getenv("PULSE_SERVER")) return true;
    std::error_code error;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) {
      const std::filesystem::path dir(runtime);
      if (std::filesystem::exists(dir / "pulse" / "native", error) ||
          std::filesystem::exists(dir / "pipewire-0", error)) {
        return true;
      }
    }
    return std::filesystem::exists("/dev/snd", error) &&
           !std::filesystem::is_empty("/dev/snd", error);
  }

  static void fill(void* user, Uint8* stream, int len) {
    auto* self = static_cast<Speaker*>(user);
    auto* out = reinterpret_cast<Sint16*>(stream);
    const int count = len / static_cast<int>(sizeof(Sint16));
    int beepLeft = self->beepSamples_.load();
    const unsigned toneHz = self->toneHz_.load();
    const unsigned beepHz = self->beepHz_.load();
    for (int i = 0; i < count; ++i) {
      const unsigned hz = beepLeft > 0 ? beepHz : toneHz;
      if (beepLeft > 0) --beepLeft;
      if (hz == 0 || hz * 2 >= static_cast<unsigned>(self->sampleRate_)) {
        out[i] = 0;
        self->phase_ = 0.0;
        continue;
      }
      self->phase_ += static_cast<double>(hz) / self->sampleRate_;
      self->phase_ -= std::floor(self->phase_);
      out[i] = self->phase_ < 0.5 ? kAmplitude : static_cast<Sint16>(-kAmplitude);
    }
    self->beepSamples_.store(beepLeft);
  }

  bool enabled_;
  bool tried_ = false;
  bool paused_ = true;
  SDL_AudioDeviceID device_ = 0;
  int sampleRate_ = kSampleRate;
  double phase_ = 0.0;  // audio thread only
  std::atomic<unsigned> toneHz_{0};
  std::atomic<unsigned> beepHz_{0};
  std::atomic<int> beepSamples_{0};
};

class WindowFrontEnd : public FrontEnd {
 public:
  WindowFrontEnd(SDL_Window* window, bool soundOn) : window_(window), speaker_(soundOn) {
    if (const char* capture = std::getenv("SIM_WINDOW_CAPTURE")) capturePath_ = capture;
    seed_ = seedFromEnvironment();
    start_ = SDL_GetTicks64();
  }
  // The window is closed in programEnding. The destructor does not touch
  // the display: it also runs from exit() when the X server went away,
  // and a call into the dead connection would never return.
  ~WindowFrontEnd() override = default;

  void requestInput(bool blocking) override {
    if (!window_) endProgram(kExitCodeBreak);
    if (!blocking) {
      pumpEvents(false);
      if (dirty_ && busyForLong()) present();
      return;
    }
    pumpEvents(true);
    redrawIfDue();
    while (keyBufferSize() == 0) {
      waitForEvent(std::nullopt);
      redrawIfDue();
    }
    lastYield_ = ticks();
  }

  // Waits until ms after the call, to well under a millisecond: events and
  // redraws are served meanwhile, and the last millisecond is slept off on
  // the fine clock (the event wait only knows whole milliseconds).
  void delay(std::uint32_t ms) override {
    if (!window_) return;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms);
    pumpEvents(true);
    redrawIfDue();
    for (Clock::time_point now = Clock::now(); now < deadline; now = Clock::now()) {
      const auto left_ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
      if (left_ms.count() >= 2) {
        waitForEvent(static_cast<std::uint64_t>(left_ms.count() - 1));
        redrawIfDue();
      } else {
        std::this_thread::sleep_until(deadline);
      }
    }
    lastYield_ = ticks();
  }

  std::uint64_t nowMs() override { return SDL_GetTicks64() - start_; }

  void timeOfDay(int& hour, int& minute, int& second, int& hundredths) override {
    hostTimeOfDay(hour, minute, second, hundredths);
  }

  void toneOn(unsigned hz) override { speaker_.tone(hz); }
  void toneOff() override { speaker_.tone(0); }
  void beep(unsigned hz, unsigned duration_ms) override { speaker_.beep(hz, duration_ms); }

  std::optional<std::uint32_t> fixedSeed() override { return seed_; }

  void screenChanged() override {
    dirty_ = true;
    if (!window_) return;
    // A program that computes for long without waiting still gets its
    // picture shown and its window kept alive. A program that waits soon
    // is shown in its wait, so that drawing never lengthens a timed delay.
    if (busyForLong()) {
      pumpEvents(false);
      present();
    }
  }

  void programEnding(int /*code*/, bool /*byItself*/) override { shutDown(); }

  // The host program (an editor) runs while the window stays alive: it
  // is redrawn when uncovered, so the desktop does not take it for hung.
  // Keys typed into the window meanwhile are dropped, as DOS gave them to
  // the started program; closing it ends the simulation afterwards.
  int runExternal(const std::string& hostProgram,
                  const std::vector<std::string>& hostArgs) override {
    if (!window_) return FrontEnd::runExternal(hostProgram, hostArgs);
    auto result = std::async(std::launch::async,
                             [&] { return FrontEnd::runExternal(hostProgram, hostArgs); });
    bool closeRequested = false;
    while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, kChildPollMs)) {
        do {
          if (event.type == SDL_QUIT ||
              (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)) {
            closeRequested = true;
          } else if (event.type == SDL_WINDOWEVENT) {
            fullRedraw_ = true;
            dirty_ = true;
          }
        } while (SDL_PollEvent(&event));
      }
      if (dirty_) present();
    }
    const int error = result.get();
    if (closeRequested) endProgram(kExitCodeBreak);
    return error;
  }

 private:
  std::uint64_t ticks() const { return SDL_GetTicks64(); }

  [[noreturn]] void endProgram(int code) { endProgramFromFrontEnd(code); }

  // Handles the events that wait; without force at most every kMinPumpMs.
  void pumpEvents(bool force) {
    const std::uint64_t now = ticks();
    if (!force && now - lastPump_ < kMinPumpMs) return;
    lastPump_ = now;
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle(event);
  }

  // Sleeps in the host's event wait until an event comes, the blink phase
  // changes or limit_ms have passed; then handles what came.
  // The program has run without a delay or a blocking wait for a while,
  // and the last frame shown is old enough for the next.
  bool busyForLong() const {
    const std::uint64_t now = ticks();
    return now - lastYield_ >= kMaxBusyMs && now - lastFrame_ >= kMinFrameMs;
  }

  void waitForEvent(std::optional<std::uint64_t> limit_ms) {
    std::uint64_t timeout = msToNextPhase();
    if (limit_ms) timeout = std::min(timeout, *limit_ms);
    if (speaker_.active()) timeout = std::min<std::uint64_t>(timeout, 100);
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, static_cast<int>(std::max<std::uint64_t>(timeout, 1)))) {
      handle(event);
      while (SDL_PollEvent(&event)) handle(event);
    }
    lastPump_ = ticks();
    speaker_.pauseWhenSilent();
  }

  bool cursorPhase(std::uint64_t now) const { return (now / kCursorPhaseMs) % 2 == 0; }
  bool blinkPhase(std::uint64_t now) const { return (now / kBlinkPhaseMs) % 2 == 0; }

  bool pageHasBlink() const {
    const std::uint8_t* bytes = crt::textPageBytes();
    for (std::size_t i = 1; i < crt::kTextPageBytes; i += 2) {
      if (bytes[i] & crt::kBlinkBit) return true;
    }
    return false;
  }

  // Milliseconds until the text screen would look different.
  std::uint64_t msToNextPhase() const {
    if (displayMode() != DisplayMode::Text) return kIdleWaitMs;
    const std::uint64_t now = ticks();
    std::uint64_t wait = kCursorPhaseMs - now % kCursorPhaseMs;
    if (shownBlinkMatters_) wait = std::min(wait, kBlinkPhaseMs - now % kBlinkPhaseMs);
    return wait;
  }

  void redrawIfDue() {
    if (!window_) return;
    const std::uint64_t now = ticks();
    bool due = dirty_;
    if (displayMode() == DisplayMode::Text) {
      due = due || cursorPhase(now) != shownCursor_ ||
            (shownBlinkMatters_ && blinkPhase(now) != shownBlink_);
    }
    if (due) present();
  }

  // The frame for a blink phase, rendered once per change of the screen;
  // returns its index in cache_.
  int frameFor(bool blinkOn, bool cursorOn) {
    const int index = (blinkOn ? 1 : 0) + (cursorOn ? 2 : 0);
    if (!cacheValid_[index]) {
      renderScreen(cache_[index], RenderOptions{.blinkOn = blinkOn, .showCursor = cursorOn});
      cacheValid_[index] = true;
    }
    return index;
  }

  // The screen changed: the cached frames are rendered anew. The frame the
  // window shows is kept to find what changed.
  void invalidateCache() {
    if (shownIndex_ >= 0) std::swap(shown_, cache_[shownIndex_]);
    shownIndex_ = -1;
    cacheValid_ = {};
    for (auto& row : phaseChange_) row.fill(std::nullopt);
  }

  const Frame& shownFrame() const { return shownIndex_ >= 0 ? cache_[shownIndex_] : shown_; }

  // What differs between what the window shows and cache_[index]; between
  // two blink phases of one screen this is worked out only once.
  std::optional<SDL_Rect> changeTo(int index) {
    if (shownIndex_ < 0) return changedArea(shown_, cache_[index]);
    auto& known = phaseChange_[shownIndex_][index];
    if (!known) known = changedArea(cache_[shownIndex_], cache_[index]);
    return *known;
  }

  // Shows the screen in the window surface. Only the part that differs
  // from what the window shows is scaled and sent to the display, so a
  // blinking cursor costs one cell.
  void present() {
    if (!window_) return;
    const std::uint64_t now = ticks();
    if (dirty_) invalidateCache();
    dirty_ = false;
    lastFrame_ = now;
    const bool text = displayMode() == DisplayMode::Text;
    shownCursor_ = cursorPhase(now);
    shownBlink_ = blinkPhase(now);
    if (!cacheValid_[0] && !cacheValid_[1] && !cacheValid_[2] && !cacheValid_[3]) {
      shownBlinkMatters_ = text && pageHasBlink();
    }
    const int index = frameFor(shownBlink_ || !shownBlinkMatters_, text && shownCursor_);
    const Frame& frame = cache_[index];

    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface || frame.width <= 0 || frame.height <= 0) return;
    const int scale = std::max(1, std::min(surface->w / frame.width, surface->h / frame.height));
    const int left = (surface->w - frame.width * scale) / 2;
    const int top = (surface->h - frame.height * scale) / 2;

    const Frame& before = shownFrame();
    const bool full = fullRedraw_ || surface != shownSurface_ || surface->w != shownSurfaceWidth_ ||
                      surface->h != shownSurfaceHeight_ || frame.width != before.width ||
                      frame.height != before.height;
    SDL_Rect changed{0, 0, frame.width, frame.height};
    if (!full) {
      const std::optional<SDL_Rect> area = changeTo(index);
      if (!area) {
        shownIndex_ = index;
        return;
      }
      changed = *area;
    }
    // Only the part of the frame that lies inside the window.
    const int firstX = left < 0 ? (-left + scale - 1) / scale : 0;
    const int firstY = top < 0 ? (-top + scale - 1) / scale : 0;
    const int endX = std::min(frame.width, (surface->w - left) / scale);
    const int endY = std::min(frame.height, (surface->h - top) / scale);
    const int x0 = std::max(changed.x, firstX), y0 = std::max(changed.y, firstY);
    const int x1 = std::min(changed.x + changed.w, endX);
    const int y1 = std::min(changed.y + changed.h, endY);

    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    if (full) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    if (x1 > x0 && y1 > y0)
      scaleInto(surface, frame, scale, left, top, SDL_Rect{x0, y0, x1 - x0, y1 - y0});
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);

    if (full) {
      SDL_UpdateWindowSurface(window_);
    } else if (x1 > x0 && y1 > y0) {
      const SDL_Rect area{left + x0 * scale, top + y0 * scale, (x1 - x0) * scale,
                          (y1 - y0) * scale};
      SDL_UpdateWindowSurfaceRects(window_, &area, 1);
    }
    shownIndex_ = index;
    fullRedraw_ = false;
    shownSurface_ = surface;
    shownSurfaceWidth_ = surface->w;
    shownSurfaceHeight_ = surface->h;
    if (!capturePath_.empty()) capture(surface);
  }

  // The bounding box of the pixels in which two frames of one size differ.
  static std::optional<SDL_Rect> changedArea(const Frame& from, const Frame& frame) {
    int minX = frame.width, maxX = -1, minY = frame.height, maxY = -1;
    for (int y = 0; y < frame.height; ++y) {
      const std::uint32_t* a = &frame.pixels[static_cast<std::size_t>(y) * frame.width];
      const std::uint32_t* b = &from.pixels[static_cast<std::size_t>(y) * frame.width];
      if (std::memcmp(a, b, sizeof(std::uint32_t) * frame.width) == 0) continue;
      minY = std::min(minY, y);
      maxY = y;
      int x = 0;
      while (a[x] == b[x]) ++x;
      minX = std::min(minX, x);
      x = frame.width - 1;
      while (a[x] == b[x]) --x;
      maxX = std::max(maxX, x);
    }
    if (maxY < 0) return std::nullopt;
    return SDL_Rect{minX, minY, maxX - minX + 1, maxY - minY + 1};
  }

  // Copies the area of frame into the surface, each pixel as a square of
  // scale x scale, in the surface's own pixel format.
  static void scaleInto(SDL_Surface* surface, const Frame& frame, int scale, int left, int top,
                        const SDL_Rect& area) {
    const int bytes = surface->format->BytesPerPixel;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(area.w) * bytes);
    auto* base = static_cast<std::uint8_t*>(surface->pixels);
    for (int y = area.y; y < area.y + area.h; ++y) {
      SDL_ConvertPixels(area.w, 1, SDL_PIXELFORMAT_ARGB8888,
                        &frame.pixels[static_cast<std::size_t>(y) * frame.width + area.x],
                        area.w * 4, surface->format->format, row.data(), area.w * bytes);
      std::uint8_t* line = base + static_cast<std::ptrdiff_t>(top + y * scale) * surface->pitch +
                           static_cast<std::ptrdiff_t>(left + area.x * scale) * bytes;
      for (int x = 0; x < area.w; ++x) {
        for (int k = 0; k < scale; ++k) {
          std::memcpy(line + static_cast<std::ptrdiff_t>(x * scale + k) * bytes,
                      &row[static_cast<std::size_t>(x) * bytes], bytes);
        }
      }
      for (int k = 1; k < scale; ++k) {
        std::memcpy(line + static_cast<std::ptrdiff_t>(k) * surface->pitch, line,
                    static_cast<std::size_t>(area.w) * scale * bytes);
      }
    }
  }

  // Writes what the window shows as a binary PPM (for tests).
  void capture(SDL_Surface* surface) {
    const int width = surface->w, height = surface->h;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    if (SDL_ConvertPixels(width, height, surface->format->format, surface->pixels, surface->pitch,
                          SDL_PIXELFORMAT_ARGB8888, pixels.data(), width * 4) != 0) {
      return;
    }
    const std::string temporary = capturePath_ + ".tmp";
    std::FILE* out = std::fopen(temporary.c_str(), "wb");
    if (!out) return;
    std::fprintf(out, "P6\n%d %d\n255\n", width, height);
    std::vector<std::uint8_t> rgb;
    rgb.reserve(pixels.size() * 3);
    for (std::uint32_t p : pixels) {
      rgb.push_back(static_cast<std::uint8_t>(p >> 16));
      rgb.push_back(static_cast<std::uint8_t>(p >> 8));
      rgb.push_back(static_cast<std::uint8_t>(p));
    }
    std::fwrite(rgb.data(), 1, rgb.size(), out);
    std::fclose(out);
    std::rename(temporary.c_str(), capturePath_.c_str());
  }

  void handle(const SDL_Event& event) {
    switch (event.type) {
      case SDL_QUIT:
        endProgram(kExitCodeBreak);
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) endProgram(kExitCodeBreak);
        // Exposed, resized, restored: the whole window is drawn anew.
        fullRedraw_ = true;
        dirty_ = true;
        break;
      case SDL_KEYDOWN:
        keyDown(event.key.keysym);
        break;
      case SDL_TEXTINPUT:
        if (!textTakenByKey_) keys::typeHostText(event.text.text);
        break;
      default:
        break;
    }
  }

  static std::optional<keys::KeyCode> cursorKey(SDL_Keycode sym, bool numLock) {
    switch (sym) {
      case SDLK_HOME:
        return keys::KeyCode{true, keys::kScanHome};
      case SDLK_UP:
        return keys::KeyCode{true, keys::kScanUp};
      case SDLK_PAGEUP:
        return keys::KeyCode{true, keys::kScanPgUp};
      case SDLK_LEFT:
        return keys::KeyCode{true, keys::kScanLeft};
      case SDLK_RIGHT:
        return keys::KeyCode{true, keys::kScanRight};
      case SDLK_END:
        return keys::KeyCode{true, keys::kScanEnd};
      case SDLK_DOWN:
        return keys::KeyCode{true, keys::kScanDown};
      case SDLK_PAGEDOWN:
        return keys::KeyCode{true, keys::kScanPgDn};
      case SDLK_INSERT:
        return keys::KeyCode{true, keys::kScanIns};
      case SDLK_DELETE:
        return keys::KeyCode{true, keys::kScanDel};
      default:
        break;
    }
    if (numLock) return std::nullopt;  // the keypad types digits then
    switch (sym) {
      case SDLK_KP_7:
        return keys::KeyCode{true, keys::kScanHome};
      case SDLK_KP_8:
        return keys::KeyCode{true, keys::kScanUp};
      case SDLK_KP_9:
        return keys::KeyCode{true, keys::kScanPgUp};
      case SDLK_KP_4:
        return keys::KeyCode{true, keys::kScanLeft};
      case SDLK_KP_6:
        return keys::KeyCode{true, keys::kScanRight};
      case SDLK_KP_1:
        return keys::KeyCode{true, keys::kScanEnd};
      case SDLK_KP_2:
        return keys::KeyCode{true, keys::kScanDown};
      case SDLK_KP_3:
        return keys::KeyCode{true, keys::kScanPgDn};
      case SDLK_KP_0:
        return keys::KeyCode{true, keys::kScanIns};
      case SDLK_KP_PERIOD:
        return keys::KeyCode{true, keys::kScanDel};
      default:
        return std::nullopt;
    }
  }

  void keyDown(const SDL_Keysym& keysym) {
    textTakenByKey_ = false;
    const SDL_Keycode sym = keysym.sym;
    const Uint16 mod = keysym.mod;
    // The right Alt key is AltGr on German keyboards (@, \, {, ...): only
    // the left one makes Alt combinations.
    const bool ctrl = (mod & KMOD_CTRL) != 0;
    const bool alt = (mod & KMOD_LALT) != 0 && !ctrl;
    const bool shift = (mod & KMOD_SHIFT) != 0;

    if (alt && (sym == SDLK_RETURN || sym == SDLK_KP_ENTER)) {
      textTakenByKey_ = true;
      const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
      SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
      dirty_ = true;
      return;
    }
    if (ctrl && (sym == SDLK_PAUSE || sym == SDLK_CANCEL)) endProgram(kExitCodeBreak);

    std::optional<keys::KeyCode> key;
    if (sym >= SDLK_F1 && sym <= SDLK_F10) {
      key = keys::functionKey(static_cast<int>(sym - SDLK_F1) + 1, shift, ctrl, alt);
    } else if (sym == SDLK_F11 || sym == SDLK_F12) {
      key = keys::functionKey(sym == SDLK_F11 ? 11 : 12, shift, ctrl, alt);
    } else if (auto cursor = cursorKey(sym, (mod & KMOD_NUM) != 0)) {
      key = cursor;
    } else if (sym == SDLK_RETURN || sym == SDLK_KP_ENTER) {
      key = keys::KeyCode{false, keys::kEnter};
    } else if (sym == SDLK_ESCAPE) {
      key = keys::KeyCode{false, keys::kEsc};
    } else if (sym == SDLK_TAB) {
      key = keys::tabKey(shift);
    } else if (sym == SDLK_BACKSPACE) {
      key = keys::backspaceKey(ctrl);
    } else if (alt && sym >= SDLK_a && sym <= SDLK_z) {
      key = keys::altLetter(static_cast<char>(sym));
    } else if (alt && sym >= SDLK_0 && sym <= SDLK_9) {
      key = keys::altDigit(static_cast<int>(sym - SDLK_0));
    } else if (ctrl && !(mod & KMOD_ALT) && sym >= SDLK_a && sym <= SDLK_z) {
      key = keys::ctrlLetter(static_cast<char>(sym));
    }

    if (key) {
      textTakenByKey_ = true;
      keys::pushHostKey(*key);
    } else if (alt || (ctrl && !(mod & KMOD_ALT))) {
      textTakenByKey_ = true;  // other Alt and Ctrl combinations type nothing
    }
  }

  void shutDown() {
    speaker_.close();
    SDL_Window* window = window_;
    window_ = nullptr;  // first, so that nothing below runs twice
    if (window) {
      SDL_DestroyWindow(window);
      SDL_Quit();
    }
  }

  SDL_Window* window_;
  std::array<Frame, 4> cache_;  // by blink phase and cursor
  std::array<bool, 4> cacheValid_{};
  int shownIndex_ = -1;  // the window shows cache_[shownIndex_], or shown_ when -1
  Frame shown_;
  std::array<std::array<std::optional<std::optional<SDL_Rect>>, 4>, 4> phaseChange_;
  SDL_Surface* shownSurface_ = nullptr;
  int shownSurfaceWidth_ = 0, shownSurfaceHeight_ = 0;
  Speaker speaker_;
  std::string capturePath_;
  std::optional<std::uint32_t> seed_;
  std::uint64_t start_ = 0;
  std::uint64_t lastFrame_ = 0;
  std::uint64_t lastPump_ = 0;
  std::uint64_t lastYield_ = 0;  // when the program last came back from a wait
  bool dirty_ = true;
  bool fullRedraw_ = true;
  bool shownCursor_ = false;
  bool shownBlink_ = false;
  bool shownBlinkMatters_ = false;
  bool textTakenByKey_ = false;
};

// The largest whole scale at which the text screen fits on the display.
int initialScale() {
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
  const int scale = std::min(usable.w * 9 / 10 / kTextWidth, usable.h * 9 / 10 / kTextHeight);
  return std::max(1, scale);
}

}  // namespace

std::unique_ptr<FrontEnd> createWindowFrontEnd(const ProgramInfo& info) {
  // The window surface goes straight to the display (shared memory on
  // X11): no GL context, no driver threads, and updates of a small area
  // send only that area.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return nullptr;
  // Without a display SDL falls back to a video driver that draws into
  // memory only: a window nobody sees, and a program waiting for keys that
  // can never come. That counts as no display, unless asked for by name.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* requested = std::getenv("SDL_VIDEODRIVER");
  if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
      !(requested && *requested)) {
    SDL_Quit();
    return nullptr;
  }
  const int scale = initialScale();
  const std::string title = std::string("Physik-Simulationen: ") + info.name;
  SDL_Window* window =
      SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                       kTextWidth * scale, kTextHeight * scale, SDL_WINDOW_RESIZABLE);
  if (!window) {
    SDL_Quit();
    return nullptr;
  }
  SDL_SetWindowMinimumSize(window, kTextWidth, kTextHeight);
  if (!SDL_GetWindowSurface(window)) {
    SDL_DestroyWindow(window);
    SDL_Quit();
    return nullptr;
  }
  SDL_StartTextInput();
  const char* sound = std::getenv("SIM_SOUND");
  const bool soundOn = !(sound && std::string(sound) == "off");
  return std::make_unique<WindowFrontEnd>(window, soundOn);
}

}  // namespace machine::detail
