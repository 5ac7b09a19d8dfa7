// The window front end on a real X server (Xvfb): the window fills most of
// the screen and shows exactly what renderScreen draws, scaled by the
// presenter's rule and centred; real key presses arrive as DOS key codes,
// F11 switches full screen and F12 saves the snapshot's picture enlarged. Skipped
// when Xvfb is not installed.
//
// The server has a German keyboard layout, as a school's computers have:
// umlauts are on keys of their own. (Without them xdotool binds each
// umlaut to a spare key only for the moment of its press, and a window
// that looks the key up a little later, on a loaded machine, reads
// another character or none.) Waits for the window end on what it shows
// or receives, with a generous limit, never after a fixed time alone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "machine/crt.h"
#include "machine/dos.h"
#include "machine/machine.h"
#include "machine/present/presenter.h"
#include "machine/testing/sim_run.h"
#include "machine/tests/png_decode.h"
#include "machine/vga.h"

// Last: Xlib defines macros with plain names.
#include <X11/Xlib.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kExitNoWindow = 3;

std::string findProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    const fs::path candidate = fs::path(dir.empty() ? "." : dir) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return "";
}

// Runs a program with arguments while the window keeps handling its
// events (a key typed through a temporary key mapping must be looked up
// while that mapping holds); returns the program's exit status.
int runWhileWindowWaits(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  for (int i = 0; i < 500 && ::waitpid(pid, &status, WNOHANG) == 0; ++i) crt::delay(10);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::uint8_t> bytesOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Image {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;  // 0xFFRRGGBB
};

// Reads the binary PPM the window writes when SIM_WINDOW_CAPTURE is set.
Image readPpm(const fs::path& file) {
  Image image;
  std::ifstream in(file, std::ios::binary);
  std::string magic;
  int maxValue = 0;
  in >> magic >> image.width >> image.height >> maxValue;
  in.get();
  if (magic != "P6" || maxValue != 255) return {};
  std::vector<unsigned char> rgb(static_cast<std::size_t>(image.width) * image.height * 3);
  in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
    image.pixels.push_back(0xFF000000u | rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2]);
  }
  return image;
}

// Number of window pixels that differ from frame scaled to the window's
// size by the presenter's rule, centred on black.
int differences(const Image& window, const machine::Frame& frame) {
  machine::present::PictureScaler scaler;
  scaler.setArea(window.width, window.height);
  scaler.draw(frame, machine::present::Rect{});
  int count = 0;
  for (std::size_t i = 0; i < window.pixels.size(); ++i) {
    if (window.pixels[i] != scaler.pixels()[i]) ++count;
  }
  return count;
}

// An Xvfb server of our own for the tests of this file.
class WindowOnXvfb : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string xvfb = findProgram("Xvfb");
    if (xvfb.empty()) return;
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return;
    const std::string fd = std::to_string(pipeFds[1]);
    std::vector<std::string> args = {xvfb,          "-displayfd", fd,    "-screen", "0",
                                     "1280x800x24", "-nolisten",  "tcp", "-noreset"};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    // Its output must not hold the test runner's pipes open.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int error =
        ::posix_spawn(&xvfbPid_, xvfb.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (error != 0) {
      ::close(pipeFds[0]);
      xvfbPid_ = 0;
      return;
    }
    // Xvfb writes its display number when it accepts connections.
    std::string number;
    pollfd wait{pipeFds[0], POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline && number.find('\n') == std::string::npos) {
      if (::poll(&wait, 1, 200) <= 0) continue;
      char buffer[16];
      const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
      if (got <= 0) break;
      number.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipeFds[0]);
    if (number.find('\n') == std::string::npos) return;
    number.resize(number.find('\n'));
    display_ = std::string(":").append(number);
    const std::string setxkbmap = findProgram("setxkbmap");
    if (!setxkbmap.empty()) {
      pid_t pid = 0;
      std::vector<std::string> layout = {setxkbmap, "-display", display_, "-layout", "de"};
      std::vector<char*> layoutArgv;
      for (std::string& arg : layout) layoutArgv.push_back(arg.data());
      layoutArgv.push_back(nullptr);
      if (::posix_spawn(&pid, setxkbmap.c_str(), nullptr, nullptr, layoutArgv.data(), environ) ==
          0) {
        ::waitpid(pid, nullptr, 0);
      }
    }
  }

  static void TearDownTestSuite() {
    if (xvfbPid_ > 0) {
      ::kill(xvfbPid_, SIGTERM);
      ::waitpid(xvfbPid_, nullptr, 0);
      xvfbPid_ = 0;
    }
  }

  void SetUp() override {
    captureFile_ =
        fs::temp_directory_path() / ("window_test_" + std::to_string(::getpid()) + ".ppm");
    ::setenv("SIM_DISPLAY", "window", 1);
    ::setenv("SIM_SOUND", "off", 1);
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("SIM_WINDOW_CAPTURE", captureFile_.c_str(), 1);
  }
  void TearDown() override {
    for (const char* name : {"SIM_DISPLAY", "SIM_SOUND", "SDL_VIDEODRIVER", "SIM_WINDOW_CAPTURE"}) {
      ::unsetenv(name);
    }
    fs::remove(captureFile_);
  }

  void requireXvfb() {
    if (display_.empty()) GTEST_SKIP() << "Xvfb is not installed or did not start";
    ::setenv("DISPLAY", display_.c_str(), 1);
  }

  // Runs fn as a program in the window; skips when this build has no window.
  void runInWindow(const std::function<void()>& fn) {
    const int code = machine::runProgram({"fenstertest", 100000}, fn);
    if (code == kExitNoWindow) GTEST_SKIP() << "this build has no window front end";
    EXPECT_EQ(code, 0);
  }

  // Lets the window show the current screen, then compares what it shows;
  // returns what it shows.
  Image expectWindowShowsScreen(const char* what) {
    fs::remove(captureFile_);
    machine::frontEnd().screenChanged();
    crt::delay(300);  // long enough for the cursor to blink once
    const Image shown = readPpm(captureFile_);
    EXPECT_GT(shown.width, 0) << what << ": the window wrote no picture";
    if (shown.width <= 0) return shown;
    EXPECT_GE(shown.width, 720) << what;
    EXPECT_GE(shown.height, 400) << what;
    // The cursor and blinking text may be in either phase.
    int diff = -1;
    for (bool blinkOn : {true, false}) {
      for (bool showCursor : {true, false}) {
        machine::Frame frame;
        machine::renderScreen(frame, {.blinkOn = blinkOn, .showCursor = showCursor});
        const int d = differences(shown, frame);
        if (diff < 0 || d < diff) diff = d;
      }
    }
    EXPECT_EQ(diff, 0) << what << ": pixels differ from the rendered screen (window " << shown.width
                       << "x" << shown.height << ")";
    return shown;
  }

  // Gives the window the keyboard focus (xdotool, while the window serves
  // its events); false when xdotool is missing.
  bool focusWindow() {
    xdotool_ = findProgram("xdotool");
    if (xdotool_.empty()) return false;
    crt::delay(200);  // the window is mapped
    return runWhileWindowWaits({xdotool_, "search", "--sync", "--name", "Physik-Simulationen",
                                "windowfocus", "--sync"}) == 0;
  }
  void pressKey(const std::string& key) {
    EXPECT_EQ(runWhileWindowWaits({xdotool_, "key", key}), 0) << key;
    crt::delay(300);  // handled and shown
  }

  static inline pid_t xvfbPid_ = 0;
  static inline std::string display_;
  fs::path captureFile_;
  std::string xdotool_;
};

TEST_F(WindowOnXvfb, ShowsTheTextScreenAndTheModeSwitch) {
  requireXvfb();
  runInWindow([&] {
    crt::textbackground(1);
    crt::textcolor(14);
    crt::clrscr();
    crt::gotoxy(10, 5);
    crt::write("Physik-Simulationen \x84\x94\x81\xE1 \xC9\xCD\xBB");
    crt::gotoxy(1, 25);
    crt::textcolor(15);
    crt::write("F1 Hilfe  F10 Start  Esc Ende  ");
    crt::textcolor(132);  // blinking red
    crt::write("Achtung");
    expectWindowShowsScreen("text mode");

    vga::biosSetMode13h();
    for (std::uint16_t i = 0; i < 64000; ++i) vga::pokeByte(i, static_cast<std::uint8_t>(i % 251));
    expectWindowShowsScreen("mode 13h, centred");
    crt::textmode(crt::kTextModeColour80);
  });
}

// On a 1280x800 screen the window opens at most of the screen's size,
// F11 switches to full screen and back, and F12 saves the snapshot's
// picture enlarged for a worksheet without a key for the program.
TEST_F(WindowOnXvfb, FillsTheScreenAndSavesPictures) {
  requireXvfb();
  if (findProgram("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
  simtest::TempDir folders;
  ::setenv("XDG_CONFIG_HOME", folders.path().c_str(), 1);
  ::setenv("XDG_PICTURES_DIR", (folders.path() / "Bilder").c_str(), 1);
  runInWindow([&] {
    crt::textbackground(1);
    crt::clrscr();
    crt::textcolor(142);
    crt::write("Ein Bild f\x81r das Arbeitsblatt");
    const Image opened = expectWindowShowsScreen("opened");
    EXPECT_TRUE(opened.width >= 1280 * 9 / 10 || opened.height >= 800 * 9 / 10)
        << "the window uses " << opened.width << "x" << opened.height << " of 1280x800";
    ASSERT_TRUE(focusWindow());

    pressKey("F11");
    // The server resizes the window in its own time.
    for (int i = 0; i < 50 && readPpm(captureFile_).width != 1280; ++i) crt::delay(100);
    const Image full = expectWindowShowsScreen("full screen");
    EXPECT_EQ(full.width, 1280);
    EXPECT_EQ(full.height, 800);
    pressKey("F11");
    for (int i = 0; i < 50 && readPpm(captureFile_).width == 1280; ++i) crt::delay(100);
    EXPECT_EQ(expectWindowShowsScreen("back from full screen").width, opened.width);

    pressKey("F12");
    machine::writeSnapshot(folders.path().string(), "headless");
    std::vector<fs::path> pictures;
    for (const auto& entry : fs::directory_iterator(folders.path() / "Bilder")) {
      pictures.push_back(entry.path());
    }
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0].filename().string().rfind("fenstertest-", 0), 0u) << pictures[0];
    // The snapshot's picture, each pixel a 2 x 2 square: 1440 x 800.
    const auto saved = machinetest::decodePng(bytesOf(pictures[0]));
    const auto snapshot = machinetest::decodePng(bytesOf(folders.path() / "headless.png"));
    EXPECT_EQ(saved.width, 1440);
    EXPECT_EQ(saved.height, 800);
    EXPECT_EQ(machinetest::notEnlarged(saved, snapshot, 2), "");
    EXPECT_FALSE(crt::keypressed()) << "F12 reached the program";
    expectWindowShowsScreen("after the picture");
  });
  ::unsetenv("XDG_CONFIG_HOME");
  ::unsetenv("XDG_PICTURES_DIR");
}

TEST_F(WindowOnXvfb, StartsInFullScreenWhenAskedTo) {
  requireXvfb();
  ::setenv("SIM_FULLSCREEN", "1", 1);
  runInWindow([&] {
    crt::write("Vollbild");
    const Image shown = expectWindowShowsScreen("started in full screen");
    EXPECT_EQ(shown.width, 1280);
    EXPECT_EQ(shown.height, 800);
  });
  ::unsetenv("SIM_FULLSCREEN");
}

TEST_F(WindowOnXvfb, RealKeyPressesArriveAsDosKeys) {
  requireXvfb();
  const std::string xdotool = findProgram("xdotool");
  if (xdotool.empty()) GTEST_SKIP() << "xdotool is not installed";
  const std::vector<int> expected = {0,  59, 0,   45,  18,   27,   0,   72,
                                     13, 8,  'a', 'A', 0x84, 0x94, 0xE1};
  std::vector<int> keys;
  runInWindow([&] {
    crt::writeln("Tasten bitte");
    crt::delay(200);  // the window is mapped
    ASSERT_EQ(runWhileWindowWaits({xdotool, "search", "--sync", "--name", "Physik-Simulationen",
                                   "windowfocus", "--sync"}),
              0);
    ASSERT_EQ(runWhileWindowWaits({xdotool, "key", "--delay", "20", "F1", "alt+x", "ctrl+r",
                                   "Escape", "Up", "KP_Enter", "BackSpace", "a", "shift+a"}),
              0);
    ASSERT_EQ(runWhileWindowWaits({xdotool, "type", "--delay", "20", "\xC3\xA4\xC3\xB6\xC3\x9F"}),
              0);  // äöß
    // The server hands the keys on in its own time; then a little longer
    // for any key too many.
    const auto readKeys = [&] {
      while (crt::keypressed()) keys.push_back(static_cast<unsigned char>(crt::readkey()));
    };
    for (int i = 0; i < 500 && keys.size() < expected.size(); ++i) {
      readKeys();
      crt::delay(20);
    }
    crt::delay(200);
    readKeys();
  });
  EXPECT_EQ(keys, expected);
}

TEST_F(WindowOnXvfb, CtrlBreakEndsTheProgramAtOnce) {
  requireXvfb();
  const std::string xdotool = findProgram("xdotool");
  if (xdotool.empty()) GTEST_SKIP() << "xdotool is not installed";
  bool afterBreak = false;
  const int code = machine::runProgram({"fenstertest", 100000}, [&] {
    crt::delay(200);
    runWhileWindowWaits(
        {xdotool, "search", "--sync", "--name", "Physik-Simulationen", "windowfocus", "--sync"});
    // Pressed on the X server itself (XTEST), so the keys are released
    // again although the window is gone by then.
    runWhileWindowWaits({xdotool, "key", "ctrl+Pause"});
    for (int i = 0; i < 500 && !crt::keypressed(); ++i) crt::delay(20);
    afterBreak = true;
  });
  if (code == kExitNoWindow) GTEST_SKIP() << "this build has no window front end";
  EXPECT_EQ(code, 255);
  EXPECT_FALSE(afterBreak);
}

// SDL wakes the waiting window over a second connection to the server at
// every key press. When that key ends the program, the window may be gone
// before the server handles the wake-up, which it then answers with
// BadWindow; the program still ends with its own code, not with Xlib's
// "X Error" and exit code 1. Here a second connection sends the wake-up
// to a window that is closed already, as the server sees it then.
TEST_F(WindowOnXvfb, AWakeUpForAClosedWindowDoesNotEndTheProgram) {
  requireXvfb();
  bool ranOn = false;
  runInWindow([&] {
    Display* other = XOpenDisplay(display_.c_str());
    ASSERT_NE(other, nullptr);
    const ::Window closed =
        XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 1, 1, 0, 0, 0);
    XDestroyWindow(other, closed);
    XEvent wakeUp{};
    wakeUp.xclient.type = ClientMessage;
    wakeUp.xclient.window = closed;
    wakeUp.xclient.format = 8;
    XSendEvent(other, closed, 0, NoEventMask, &wakeUp);
    XSync(other, 0);  // the answer, BadWindow, arrives here
    XCloseDisplay(other);
    crt::write("weiter");
    expectWindowShowsScreen("after the lost wake-up");
    ranOn = true;
  });
  EXPECT_TRUE(ranOn);
}

TEST_F(WindowOnXvfb, StartedProgramsRunWhileTheWindowWaits) {
  requireXvfb();
  runInWindow([&] {
    crt::writeln("Editor l\x84uft");
    EXPECT_EQ(dos::exec("/bin/sleep", "0.3"), 0);
    EXPECT_EQ(dos::exec("keinEditor.com", "ELK.ini"), dos::kFileNotFound);
    expectWindowShowsScreen("after the started program");
  });
}

TEST_F(WindowOnXvfb, WithoutADisplayTheProgramSaysHowToRunHeadless) {
  struct Case {
    const char* what;
    const char* display;         // nullptr: not set
    const char* sdlVideoDriver;  // nullptr: SDL chooses
  };
  // With nothing set SDL would settle for its memory-only driver; that must
  // not give an invisible window waiting for keys.
  for (const Case c :
       {Case{"no server at DISPLAY", ":4711", "x11"}, Case{"nothing set", nullptr, nullptr}}) {
    if (c.display) {
      ::setenv("DISPLAY", c.display, 1);
    } else {
      ::unsetenv("DISPLAY");
    }
    if (c.sdlVideoDriver) {
      ::setenv("SDL_VIDEODRIVER", c.sdlVideoDriver, 1);
    } else {
      ::unsetenv("SDL_VIDEODRIVER");
    }
    testing::internal::CaptureStderr();
    bool ran = false;
    const int code = machine::runProgram({"fenstertest", 100000}, [&] { ran = true; });
    const std::string message = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, kExitNoWindow) << c.what;
    EXPECT_FALSE(ran) << c.what;
    EXPECT_NE(message.find("SIM_DISPLAY=headless"), std::string::npos) << c.what << ": " << message;
  }
}

}  // namespace
