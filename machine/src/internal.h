// Internal links between the machine's modules. Each module owns its own
// state (crt.cpp the console and key buffer, graph.cpp the 16-colour
// adapter, vga.cpp mode 13h and the DAC, dos.cpp files, heap and random
// generator); machine.cpp owns the display mode and the front end.
#pragma once

#include <cstdint>
#include <string>

#include "machine/machine.h"

namespace machine::detail {

// Power-on state of each module (called by machine::reset()).
void resetConsole();
void resetGraphics();
void resetVga();
void resetDos();

// The display mode; set by textmode (crt), initgraph/closegraph (graph)
// and the BIOS mode switch (vga).
void setDisplayMode(DisplayMode mode);

// Tells the front end about frame-buffer writes of mode 13h made since the
// last call (called before the program waits or asks for input).
void flushVgaChanges();

// The text cursor position, 0-based, for rendering and snapshots.
int cursorColumn();
int cursorRow();

// Heap budget of the running program (dos.cpp).
void setHeapBudget(std::size_t bytes);

// True while a front end is installed.
bool haveFrontEnd();

// Ends the program on behalf of the front end (script used up, window
// closed): throws ProgramExit and makes runProgram report the end as not
// coming from the program itself.
[[noreturn]] void endProgramFromFrontEnd(int code);

// The fonts, converted at build time from a VGA console font (code page
// 437 order): 8 x 16 for the text screen, 8 x 8 for the graphics default
// font. Bit 7 of a row byte is the leftmost pixel.
extern const std::uint8_t kTextFont8x16[256][16];
extern const std::uint8_t kGraphicsFont8x8[256][8];

// Blink periods of a VGA text screen at 70 frames per second: the cursor
// changes every 16 frames, blinking text every 32.
constexpr std::uint64_t kCursorPhaseMs = 229;
constexpr std::uint64_t kBlinkPhaseMs = 457;

// The standard 16 colours as 0xRRGGBB.
extern const std::uint32_t kEgaColours[16];

}  // namespace machine::detail

#include <memory>
#include <optional>

namespace machine::detail {

// Front-end construction. The factory (frontends/factory.cpp) picks one
// from SIM_DISPLAY; it is the one place that knows which front ends this
// build has.
std::unique_ptr<FrontEnd> createHeadlessFrontEnd(const HeadlessOptions& options);
std::unique_ptr<FrontEnd> createWindowFrontEnd(const ProgramInfo& info);  // nullptr: no display

// Reads SIM_DISPLAY and the SIM_* variables of the chosen front end.
// On failure prints a clear message to standard error, sets exitCode
// (2 for a refused key script, 3 when no window can be opened) and
// returns nullptr.
std::unique_ptr<FrontEnd> createFrontEnd(const ProgramInfo& info, int& exitCode);

// SIM_SEED as a number when it is set and not empty: the fixed seed of
// the random generator for repeatable runs.
std::optional<std::uint32_t> seedFromEnvironment();

}  // namespace machine::detail
