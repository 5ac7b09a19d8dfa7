// The window unit: the screen stack, framed windows, the desktop, the
// function-key bar, short beeps and key routines, and the cursor position
// and colour stacks with the fatal error report.
#pragma once

#include <array>
#include <cstdint>

#include "machine/crt.h"
#include "toolbox/list.h"
#include "toolbox/types.h"

namespace toolbox {

// Whole text pages on a stack (a record list of 4000-byte copies).
class ScreenStack : public RecordList {
 public:
  crt::TextPage page{};  // the current record

 protected:
  void loadElement(const void* stored) override;
  void storeElement(std::uint16_t& size, void*& stored) override;
};

// The unit's screen stack (made empty by startUp).
ScreenStack& screenStack();

// Strictly nested: every push is matched by a pop of the same kind.
void pushScreen();  // the text page onto the screen stack
void popScreen();   // the last saved page back onto the screen (nothing when empty)
void pushAll();     // pushScreen, Push_pos, Push_Farben
void popAll();      // Pop_Farben, Pop_pos, popScreen

// A light grey window with a double frame and a dark grey shadow. The frame
// takes columns x1..x2-1 and rows y1..y2-2, the interior x1+1..x2-2 and
// y1+1..y2-3; the shadow shows in columns x2 and x2+1 (rows y1+1..y2-1)
// and in row y2-1 (columns x1+2..x2+1). Leaves the cursor at (x1+1, y1+1)
// and the colours black on light grey.
void drawWindow(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);

// Row 1 blue blocks on black, rows 2..24 blank black on blue, row 25 light
// grey blocks on blue; cursor (1, 2), colours blue on black.
void paintDesktop();

// The function-key bar on row 25: slot i at column 8*(i-1)+1, the number
// in white on black, the label (cut to 6) in black on light grey. An empty
// label is six blanks (five for F10, so the bottom-right cell stays
// untouched). Cursor and colours are kept.
constexpr int kKeyBarLabelWidth = 6;
void showKeyBar(const std::array<ShortString, 10>& labels);

// Writes text at (column, row) in the current colours; the cursor stays.
void writeAt(std::uint8_t column, std::uint8_t row, const ShortString& text);

void errorBeep();  // 1000 Hz, 10 ms
void clickBeep();  // 3000 Hz, 1 ms
// Reads and discards the waiting keys.
void flushKeyboard();
// Waits for a key, reads every waiting byte and returns the last one (for
// an extended key its scan code, not marked as such).
char readLastKey();

// --- Position and colour stacks ---------------------------------------

constexpr int kStackDepth = 20;

// Saves / restores the cursor position. A push on a full stack or a pop on
// an empty one is reported in a message box and changes nothing.
void Push_pos();
void Pop_pos();
// Saves / restores the current text attribute, reported the same way.
void Push_Farben();
void Pop_Farben();
int positionStackDepth();
int colourStackDepth();

// Shows message, an empty line and "Fehler: <code>", centred, and ends the
// program with exit code `code`.
[[noreturn]] void fatalError(const ShortString& message, std::uint8_t code);

// The farewell screen, then the end of the program with exit code 0: on
// black, an empty line, creditStart in white, "Physik-Simulationen" in
// blinking red, " (MIT-Lizenz)" in white, the parting line, and last the
// colour colourAfter for whatever writes to the console next.
[[noreturn]] void sayGoodbye(const ShortString& creditStart, int colourAfter);

}  // namespace toolbox
