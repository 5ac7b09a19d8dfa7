// The machine: our software stand-in for a DOS PC with a VGA card.
//
// The machine keeps all state (text page, cursor, colours, key buffer,
// graphics pages, mode 13h frame buffer and DAC, clock, heap budget).
// A front end (window, headless, browser) shows that state and pushes keys
// in; it never owns program state. Programs talk to the machine through the
// DOS-like free functions of crt.h, graph.h, vga.h and dos.h.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace machine {

enum class DisplayMode { Text, Graphics, Vga256 };

// Thrown to end the program with an exit code (dos::halt, window closed,
// script used up). Caught by runProgram; program code never catches it.
struct ProgramExit {
  int code;
};

// What a front end has to provide. Every call comes from the program's
// own thread; there are no other threads.
class FrontEnd {
 public:
  virtual ~FrontEnd() = default;

  // The key buffer is empty and the program asks for input. With
  // blocking = true the front end must put at least one key into the
  // buffer (pushKey/pushExtendedKey) before returning, or end the program
  // by throwing ProgramExit. With blocking = false it may push keys and
  // must return quickly.
  virtual void requestInput(bool blocking) = 0;

  // Waits ms milliseconds (the headless front end advances its clock).
  virtual void delay(std::uint32_t ms) = 0;

  // Milliseconds since the machine started (virtual in headless).
  virtual std::uint64_t nowMs() = 0;

  // Local time of day. The default reads the host's clock (the headless
  // front end keeps a virtual one).
  virtual void timeOfDay(int& hour, int& minute, int& second, int& hundredths);

  // PC speaker: a square wave of hz until toneOff. hz = 0 means silence.
  virtual void toneOn(unsigned hz) = 0;
  virtual void toneOff() = 0;

  // A short tone that does not block the program (the console bell).
  virtual void beep(unsigned hz, unsigned duration_ms) = 0;

  // Seed for the random generator when the program asks for a clock seed.
  // The headless front end returns SIM_SEED when it is set.
  virtual std::optional<std::uint32_t> fixedSeed() { return std::nullopt; }

  // Something on the visible screen may have changed.
  virtual void screenChanged() {}

  // One outtextxy call (for text.log in headless). text is code page 437.
  virtual void logText(int /*page*/, int /*x*/, int /*y*/, int /*colour*/, int /*font*/,
                       int /*size*/, const std::string& /*text*/) {}

  // The program is about to end with code. byItself is false when the end
  // came from the front end (script used up, window closed).
  virtual void programEnding(int /*code*/, bool /*byItself*/) {}

  // Runs an external program and waits for it (exec). The default runs a
  // host process; the browser front end opens its page editor instead.
  // Returns the DOS error code (0, 2, 5, 8, 11).
  virtual int runExternal(const std::string& hostProgram, const std::vector<std::string>& hostArgs);

  // The program has written the file hostPath for the user to take away
  // (a table, a picture). The browser offers it as a download and returns
  // true: the user finds it among the browser's downloads. Elsewhere the
  // file is already where the user can find it (false).
  virtual bool offerDownload(const std::string& /*hostPath*/) { return false; }
};

// Options of the headless front end (also read from SIM_* variables).
struct HeadlessOptions {
  std::string script;             // the key script (SIM_KEYS or SIM_KEYS_FILE's text)
  std::string snapDir = ".";      // SIM_SNAP_DIR
  std::string clock = "12:00:00"; // SIM_CLOCK
  std::optional<std::uint32_t> seed;  // SIM_SEED
  bool writeLogs = true;          // tones.log and text.log
  bool writeSnapshots = true;     // snap:, "final" and "exit" files (tests may turn them off)
};

struct ProgramInfo {
  const char* name;             // "oscillo", ...
  std::size_t heapBytes;        // the program's heap budget
};

// Runs programMain on the front end chosen by SIM_DISPLAY ("window", the
// default, or "headless"), after starting the machine in text mode 3.
// Returns the exit code: the program's own, 124 when a headless script was
// used up, 2 for a refused script, non-zero when no window can be opened.
int runProgram(const ProgramInfo& info, const std::function<void()>& programMain);

// For tests: resets the whole machine and installs a headless front end.
// Throws std::invalid_argument with a message naming the token when the
// script is refused.
void startHeadless(const HeadlessOptions& options, std::size_t heapBytes = 100000);

// For tests: runs fn on the current (headless) machine and returns the
// exit code it ended with, or -1 when fn returned normally. Writes the
// "exit" snapshot like runProgram when the program ended by itself.
int runHeadless(const std::function<void()>& fn);

// Installs a front end (used by runProgram and by front-end tests).
void installFrontEnd(std::unique_ptr<FrontEnd> frontEnd);
FrontEnd& frontEnd();

// Resets all machine state to power-on (text mode 3, empty buffers).
void reset();

// Key buffer, filled by front ends. A normal key is one byte; an extended
// key is 0 followed by its scan code.
void pushKey(std::uint8_t code);
void pushExtendedKey(std::uint8_t scanCode);
std::size_t keyBufferSize();

DisplayMode displayMode();

// Snapshot of the visible screen into dir/NAME.* (png, json, and
// txt+attr, or idx, or idx+pal, depending on the mode).
void writeSnapshot(const std::string& dir, const std::string& name);

// The visible screen as RGBA pixels (0xAARRGGBB), exactly as a front end
// shows it at scale 1.
struct Frame {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0xFFRRGGBB, row after row
};
struct RenderOptions {
  bool blinkOn = true;     // blinking text visible in this phase
  bool showCursor = false; // the text cursor (underline) drawn
};
void renderScreen(Frame& frame, const RenderOptions& options);

}  // namespace machine
