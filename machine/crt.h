// The text console: 80 x 25 colour text page in code page 437, keyboard,
// delays and the PC speaker. Names follow the DOS console library the
// programs were written against.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace crt {

constexpr int kColumns = 80;
constexpr int kRows = 25;
constexpr int kTextModeColour80 = 3;  // the only text mode (CO80)

// Attribute bits: 0-3 foreground, 4-6 background, 7 blink.
constexpr std::uint8_t kBlinkBit = 0x80;
constexpr std::uint8_t kDefaultAttribute = 0x07;  // light grey on black

struct TextCell {
  std::uint8_t ch;    // code page 437
  std::uint8_t attr;  // text attribute
};
struct TextPage {
  TextCell cells[kRows][kColumns];  // [row][column], 0-based
};
static_assert(sizeof(TextCell) == 2);
static_assert(sizeof(TextPage) == 4000);
constexpr std::size_t kTextPageBytes = sizeof(TextPage);

// The colour text page the console shows, for direct reads and writes.
TextPage& textPage();
std::uint8_t* textPageBytes();  // the same 4000 bytes
// Tells the display that the page was written directly (the console's own
// writes tell it themselves).
void textPageWritten();

void textmode(int mode);          // clears the page, cursor (1,1), attribute 07h
void clrscr();                    // blanks in the current attribute, cursor (1,1)
void clreol();                    // blanks from the cursor to the end of its row
void insline();                   // blank line at the cursor row, lower rows move down
void gotoxy(int x, int y);        // 1-based; ignored outside the screen
int wherex();                     // 1-based column
int wherey();                     // 1-based row
void textcolor(int colour);       // 0..15; above 15 also sets the blink bit
void textbackground(int colour);  // low 3 bits
std::uint8_t textAttr();
void setTextAttr(std::uint8_t attr);

// Writes at the cursor in the current attribute. The cursor wraps at
// column 80; writing the bottom-right cell (or a line feed on row 25)
// scrolls the page up one row. CR goes to column 1, LF to the next row,
// BS one column left, BEL (7) sounds a short tone and writes nothing.
void writeChar(char ch);
void write(std::string_view text);
void writeln(std::string_view text = {});

// Reads a line of up to maxLength characters with echo and Backspace,
// ended by Enter (which is not part of the result); then moves to the
// next line. Extended keys are ignored.
std::string readln(std::size_t maxLength = 255);

bool keypressed();
char readkey();     // an extended key arrives as 0, then its scan code
void waitForKey();  // blocks until a key is waiting, without reading it

void delay(unsigned ms);
void sound(unsigned hz);
void nosound();

}  // namespace crt
