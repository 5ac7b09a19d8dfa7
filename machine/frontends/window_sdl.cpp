// The window front end (SDL2): shows the machine's screen as large as the
// window allows (the presenter's sharp scaling), turns host keys into DOS
// key codes, plays the PC speaker as a square wave and waits for events
// without using the CPU. F11 and Alt-Enter switch full screen, F12 saves
// the screen as a picture.
#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "machine/cp437.h"
#include "machine/crt.h"
#include "machine/frontends/x11_errors.h"
#include "machine/present/presenter.h"
#include "machine/src/internal.h"
#include "machine/src/keys.h"

namespace machine::detail {

namespace {

using present::kMaxBusyMs;
using present::kMinFrameMs;
// Events are looked at every kMinPumpMs while the program computes.
constexpr std::uint64_t kMinPumpMs = 5;
// With no blink to show, a waiting program wakes up this seldom.
constexpr Uint32 kIdleWaitMs = 1000;
// How often the window looks whether a started host program has ended.
constexpr int kChildPollMs = 100;
constexpr int kExitCodeBreak = 255;

constexpr int kTextWidth = 720, kTextHeight = 400;
// The window opens at about this share of the screen's usable area.
constexpr double kShareOfScreen = 0.92;
// How long the title says where a picture went.
constexpr std::uint64_t kTitleNoticeMs = 4000;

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

// SDL's key codes of the keys with a PC key of their own. The keypad's
// cursor keys count only while Num Lock is off (with it on they type
// digits).
struct SdlKey {
  SDL_Keycode sym;
  keys::HostKey key;
  bool keypad = false;
};
constexpr std::array<SdlKey, 25> kSdlKeys{{
    {SDLK_ESCAPE, keys::HostKey::kEsc},
    {SDLK_RETURN, keys::HostKey::kEnter},
    {SDLK_KP_ENTER, keys::HostKey::kEnter},
    {SDLK_TAB, keys::HostKey::kTab},
    {SDLK_BACKSPACE, keys::HostKey::kBackspace},
    {SDLK_HOME, keys::HostKey::kHome},
    {SDLK_UP, keys::HostKey::kUp},
    {SDLK_PAGEUP, keys::HostKey::kPgUp},
    {SDLK_LEFT, keys::HostKey::kLeft},
    {SDLK_RIGHT, keys::HostKey::kRight},
    {SDLK_END, keys::HostKey::kEnd},
    {SDLK_DOWN, keys::HostKey::kDown},
    {SDLK_PAGEDOWN, keys::HostKey::kPgDn},
    {SDLK_INSERT, keys::HostKey::kIns},
    {SDLK_DELETE, keys::HostKey::kDel},
    {SDLK_KP_7, keys::HostKey::kHome, true},
    {SDLK_KP_8, keys::HostKey::kUp, true},
    {SDLK_KP_9, keys::HostKey::kPgUp, true},
    {SDLK_KP_4, keys::HostKey::kLeft, true},
    {SDLK_KP_6, keys::HostKey::kRight, true},
    {SDLK_KP_1, keys::HostKey::kEnd, true},
    {SDLK_KP_2, keys::HostKey::kDown, true},
    {SDLK_KP_3, keys::HostKey::kPgDn, true},
    {SDLK_KP_0, keys::HostKey::kIns, true},
    {SDLK_KP_PERIOD, keys::HostKey::kDel, true},
}};

std::optional<keys::HostKey> hostKey(SDL_Keycode sym, bool numLock) {
  for (const SdlKey& entry : kSdlKeys) {
    if (entry.sym == sym && !(entry.keypad && numLock)) return entry.key;
  }
  if (sym >= SDLK_F1 && sym <= SDLK_F12) return keys::hostFunctionKey(sym - SDLK_F1 + 1);
  if (sym >= SDLK_a && sym <= SDLK_z) return keys::hostLetter(static_cast<char>(sym));
  if (sym >= SDLK_0 && sym <= SDLK_9) return keys::hostDigit(sym - SDLK_0);
  return std::nullopt;
}

class WindowFrontEnd : public FrontEnd {
 public:
  WindowFrontEnd(SDL_Window* window, std::string title, std::string program, bool soundOn)
      : window_(window), title_(std::move(title)), program_(std::move(program)), speaker_(soundOn) {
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
      if (presenter_.dirty() && busyForLong()) present();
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

  void toneOn(unsigned hz) override { speaker_.tone(hz); }
  void toneOff() override { speaker_.tone(0); }
  void beep(unsigned hz, unsigned duration_ms) override { speaker_.beep(hz, duration_ms); }

  std::optional<std::uint32_t> fixedSeed() override { return seed_; }

  void screenChanged() override {
    presenter_.screenChanged();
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
          }
        } while (SDL_PollEvent(&event));
      }
      if (fullRedraw_ || presenter_.dirty()) present();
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

  // The program has run without a delay or a blocking wait for a while,
  // and the last frame shown is old enough for the next.
  bool busyForLong() const {
    const std::uint64_t now = ticks();
    return now - lastYield_ >= kMaxBusyMs && now - lastFrame_ >= kMinFrameMs;
  }

  // Sleeps in the host's event wait until an event comes, the blink phase
  // changes, the title's notice runs out or limit_ms have passed (at most
  // 100 ms while the speaker sounds); then handles what came and lets the
  // speaker rest once it is silent.
  void waitForEvent(std::optional<std::uint64_t> limit_ms) {
    const std::uint64_t now = ticks();
    std::uint64_t timeout = presenter_.msToNextPhase(now).value_or(kIdleWaitMs);
    if (titleNoticeUntil_ != 0)
      timeout = std::min(timeout, titleNoticeUntil_ - std::min(now, titleNoticeUntil_));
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

  void redrawIfDue() {
    if (!window_) return;
    const std::uint64_t now = ticks();
    if (titleNoticeUntil_ != 0 && now >= titleNoticeUntil_) {
      titleNoticeUntil_ = 0;
      SDL_SetWindowTitle(window_, title_.c_str());
      notice_.clear();
      fullRedraw_ = true;  // wipes the notice line off the picture
    }
    if (fullRedraw_ || presenter_.due(now)) present();
  }

  // Shows the screen in the window surface. Only the part that differs
  // from what the window shows is scaled and sent to the display, so a
  // blinking cursor costs a few cells.
  void present() {
    if (!window_) return;
    const std::uint64_t now = ticks();
    lastFrame_ = now;
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) return;
    if (fullRedraw_ || surface != shownSurface_ || surface->w != scaler_.width() ||
        surface->h != scaler_.height()) {
      scaler_.setArea(surface->w, surface->h);
      scaler_.drawAllAgain();
      presenter_.showAllAgain();
      shownSurface_ = surface;
      fullRedraw_ = false;
    }
    if (const std::optional<present::Rect> change = presenter_.update(now)) {
      const present::Rect area = scaler_.draw(presenter_.shown(), *change);
      if (area.width > 0 && area.height > 0) show(surface, area);
    }
    if (!notice_.empty() && isFullScreen()) showNotice(surface);
    if (!capturePath_.empty()) capture(surface);
  }

  // Copies an area of the scaled picture into the surface (in its own
  // pixel format) and sends it to the display.
  void show(SDL_Surface* surface, const present::Rect& area) {
    const int bytes = surface->format->BytesPerPixel;
    const std::uint32_t* from =
        &scaler_.pixels()[static_cast<std::size_t>(area.y) * scaler_.width() + area.x];
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    auto* to = static_cast<std::uint8_t*>(surface->pixels) +
               static_cast<std::ptrdiff_t>(area.y) * surface->pitch +
               static_cast<std::ptrdiff_t>(area.x) * bytes;
    SDL_ConvertPixels(area.width, area.height, SDL_PIXELFORMAT_ARGB8888, from, scaler_.width() * 4,
                      surface->format->format, to, surface->pitch);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (area.width == surface->w && area.height == surface->h) {
      SDL_UpdateWindowSurface(window_);
    } else {
      const SDL_Rect rect{area.x, area.y, area.width, area.height};
      SDL_UpdateWindowSurfaceRects(window_, &rect, 1);
    }
  }

  // Full screen has no title bar to tell where a picture went: a line at
  // the bottom of the window says it there instead, over the picture but
  // outside the machine's screen, until the notice time is over.
  void showNotice(SDL_Surface* surface) {
    const int scale = std::max(1, surface->h / 540);
    const present::NoticeStrip strip = present::noticeStrip(notice_, surface->w, scale);
    if (strip.height > surface->h || strip.width == 0) return;
    const int top = surface->h - strip.height;
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    auto* to = static_cast<std::uint8_t*>(surface->pixels) +
               static_cast<std::ptrdiff_t>(top) * surface->pitch;
    SDL_ConvertPixels(strip.width, strip.height, SDL_PIXELFORMAT_ARGB8888, strip.pixels.data(),
                      strip.width * 4, surface->format->format, to, surface->pitch);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    const SDL_Rect rect{0, top, strip.width, strip.height};
    SDL_UpdateWindowSurfaceRects(window_, &rect, 1);
  }

  bool isFullScreen() const {
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  }

  void toggleFullScreen() {
    const bool full = isFullScreen();
    if (!full) SDL_GetWindowSize(window_, &windowedSize_.x, &windowedSize_.y);
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    // Without a window manager the window would keep the screen's size.
    if (full && windowedSize_.x > 0) SDL_SetWindowSize(window_, windowedSize_.x, windowedSize_.y);
    fullRedraw_ = true;
  }

  // Saves the screen picture, enlarged for a worksheet, into the pictures
  // folder and says where in the title for a few seconds. The program's
  // screen and key buffer stay as they are.
  void savePicture() {
    const std::optional<std::filesystem::path> path =
        present::saveScreenPicture(present::picturesFolder(), program_);
    const std::string notice = path ? "Bild gespeichert: " + path->string()
                                    : std::string("Bild konnte nicht gespeichert werden");
    SDL_SetWindowTitle(window_, (title_ + " \u2013 " + notice).c_str());
    titleNoticeUntil_ = std::max<std::uint64_t>(ticks() + kTitleNoticeMs, 1);
    notice_ = cp437::fromUtf8(notice);
    if (isFullScreen()) present();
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

  void keyDown(const SDL_Keysym& keysym) {
    textTakenByKey_ = false;
    const SDL_Keycode sym = keysym.sym;
    const Uint16 mod = keysym.mod;
    // The right Alt key is AltGr on German keyboards (@, \, {, ...): only
    // the left one makes Alt combinations.
    const keys::HostModifiers held =
        keys::HostModifiers::fromHeld((mod & KMOD_SHIFT) != 0, (mod & KMOD_CTRL) != 0,
                                      (mod & KMOD_LALT) != 0, (mod & KMOD_RALT) != 0);

    if ((held.alt && (sym == SDLK_RETURN || sym == SDLK_KP_ENTER)) || sym == SDLK_F11) {
      textTakenByKey_ = true;
      toggleFullScreen();
      return;
    }
    if (sym == SDLK_F12) {
      textTakenByKey_ = true;
      savePicture();
      return;
    }
    if ((mod & KMOD_CTRL) != 0 && (sym == SDLK_PAUSE || sym == SDLK_CANCEL)) {
      endProgram(kExitCodeBreak);
    }

    const keys::HostKeyPress press =
        keys::translateHostKey(hostKey(sym, (mod & KMOD_NUM) != 0), held);
    if (press.key) keys::pushHostKey(*press.key);
    // The text of the press comes as a text event; a key or a combination
    // takes its place.
    textTakenByKey_ = !press.typesText;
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
  std::string title_;
  std::string program_;
  present::Presenter presenter_;
  present::PictureScaler scaler_;
  SDL_Surface* shownSurface_ = nullptr;
  SDL_Point windowedSize_{0, 0};        // the size before full screen
  std::uint64_t titleNoticeUntil_ = 0;  // when the title stops telling where a picture went
  std::string notice_;                  // the same notice in code page 437, shown in full screen
  Speaker speaker_;
  std::string capturePath_;
  std::optional<std::uint32_t> seed_;
  std::uint64_t start_ = 0;
  std::uint64_t lastFrame_ = 0;
  std::uint64_t lastPump_ = 0;
  std::uint64_t lastYield_ = 0;  // when the program last came back from a wait
  bool fullRedraw_ = true;
  bool textTakenByKey_ = false;
};

// The window's first size: the text screen as large as it fits into
// about 90 % of the display's usable area.
SDL_Point initialSize() {
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return SDL_Point{kTextWidth, kTextHeight};
  const present::Placement placement =
      present::placePicture(kTextWidth, kTextHeight, static_cast<int>(usable.w * kShareOfScreen),
                            static_cast<int>(usable.h * kShareOfScreen));
  return SDL_Point{std::max(kTextWidth, placement.picture.width),
                   std::max(kTextHeight, placement.picture.height)};
}

}  // namespace

std::unique_ptr<FrontEnd> createWindowFrontEnd(const ProgramInfo& info) {
  // The window surface goes straight to the display (shared memory on
  // X11): no GL context, no driver threads, and updates of a small area
  // send only that area.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  ignoreWakeUpsOfClosedWindows();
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
  const SDL_Point size = initialSize();
  const std::string title = std::string("Physik-Simulationen: ") + info.name;
  // SIM_FULLSCREEN=1 starts in full screen (the projector in class).
  const char* fullScreen = std::getenv("SIM_FULLSCREEN");
  const Uint32 flags =
      SDL_WINDOW_RESIZABLE |
      (fullScreen && std::string(fullScreen) == "1" ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  SDL_Window* window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, size.x, size.y, flags);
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
  return std::make_unique<WindowFrontEnd>(window, title, info.name, soundOn);
}

}  // namespace machine::detail
