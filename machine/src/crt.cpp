// The text console: the colour text page, cursor and attribute, writing
// with wrap and scroll, the key buffer, delays and the PC speaker.
#include "machine/crt.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "machine/src/internal.h"

namespace crt {

namespace {

constexpr unsigned kBellHz = 800;
constexpr unsigned kBellMs = 100;
constexpr std::uint8_t kBlank = ' ';
constexpr char kBackspace = 8;
constexpr char kBell = 7;
constexpr char kLineFeed = 10;
constexpr char kCarriageReturn = 13;

// A ring buffer of waiting key bytes; far larger than any typeahead a
// program or script produces.
class KeyBuffer {
 public:
  bool empty() const { return count_ == 0; }
  std::size_t size() const { return count_; }
  void clear() { head_ = count_ = 0; }
  void push(std::uint8_t code) {
    if (count_ == kCapacity) return;  // full: the key is lost, as on a PC
    bytes_[(head_ + count_) % kCapacity] = code;
    ++count_;
  }
  std::uint8_t pop() {
    const std::uint8_t code = bytes_[head_];
    head_ = (head_ + 1) % kCapacity;
    --count_;
    return code;
  }

 private:
  static constexpr std::size_t kCapacity = 4096;
  std::array<std::uint8_t, kCapacity> bytes_{};
  std::size_t head_ = 0;
  std::size_t count_ = 0;
};

struct Console {
  TextPage page{};
  int column = 0;  // 0-based cursor
  int row = 0;
  std::uint8_t attr = kDefaultAttribute;
  KeyBuffer keys;
  // The program has just read the last waiting key: the next keypressed
  // reports "no key" without asking the front end, so a loop that reads
  // all waiting keys ends after exactly what arrived together.
  bool justDrained = false;
};

Console g_console;

void notifyScreen() {
  if (machine::detail::haveFrontEnd()) machine::frontEnd().screenChanged();
}

void blankRow(int row) {
  for (TextCell& cell : g_console.page.cells[row]) cell = {kBlank, g_console.attr};
}

void scrollUp() {
  auto& cells = g_console.page.cells;
  std::memmove(&cells[0][0], &cells[1][0], sizeof(cells[0]) * (kRows - 1));
  blankRow(kRows - 1);
}

void lineFeed() {
  if (++g_console.row == kRows) {
    scrollUp();
    g_console.row = kRows - 1;
  }
}

void putChar(char ch) {
  switch (ch) {
    case kBell:
      if (machine::detail::haveFrontEnd()) machine::frontEnd().beep(kBellHz, kBellMs);
      return;
    case kCarriageReturn:
      g_console.column = 0;
      return;
    case kLineFeed:
      lineFeed();
      return;
    case kBackspace:
      if (g_console.column > 0) --g_console.column;
      return;
    default:
      g_console.page.cells[g_console.row][g_console.column] = {static_cast<std::uint8_t>(ch),
                                                               g_console.attr};
      if (++g_console.column == kColumns) {
        g_console.column = 0;
        lineFeed();
      }
  }
}

void requestKey() {
  g_console.justDrained = false;
  machine::detail::flushVgaChanges();
  while (g_console.keys.empty()) machine::frontEnd().requestInput(true);
}

}  // namespace

TextPage& textPage() { return g_console.page; }

std::uint8_t* textPageBytes() { return reinterpret_cast<std::uint8_t*>(&g_console.page); }

void textPageWritten() { notifyScreen(); }

void textmode(int /*mode*/) {
  g_console.attr = kDefaultAttribute;
  machine::detail::setDisplayMode(machine::DisplayMode::Text);
  clrscr();
}

void clrscr() {
  for (int row = 0; row < kRows; ++row) blankRow(row);
  g_console.column = 0;
  g_console.row = 0;
  notifyScreen();
}

void clreol() {
  for (int column = g_console.column; column < kColumns; ++column) {
    g_console.page.cells[g_console.row][column] = {kBlank, g_console.attr};
  }
  notifyScreen();
}

void insline() {
  auto& cells = g_console.page.cells;
  const int row = g_console.row;
  // On the last row nothing moves down; &cells[kRows] would be past the page.
  if (row + 1 < kRows) {
    std::memmove(&cells[row + 1][0], &cells[row][0], sizeof(cells[0]) * (kRows - 1 - row));
  }
  blankRow(row);
  notifyScreen();
}

void gotoxy(int x, int y) {
  if (x < 1 || x > kColumns || y < 1 || y > kRows) return;
  g_console.column = x - 1;
  g_console.row = y - 1;
  notifyScreen();
}

int wherex() { return g_console.column + 1; }
int wherey() { return g_console.row + 1; }

void textcolor(int colour) {
  const int blink = colour > 15 ? kBlinkBit : 0;
  g_console.attr = static_cast<std::uint8_t>((g_console.attr & 0x70) | (colour & 0x0F) | blink);
}

void textbackground(int colour) {
  g_console.attr = static_cast<std::uint8_t>((g_console.attr & 0x8F) | ((colour & 0x07) << 4));
}

std::uint8_t textAttr() { return g_console.attr; }
void setTextAttr(std::uint8_t attr) { g_console.attr = attr; }

void writeChar(char ch) {
  putChar(ch);
  notifyScreen();
}

void write(std::string_view text) {
  for (const char ch : text) putChar(ch);
  notifyScreen();
}

void writeln(std::string_view text) {
  for (const char ch : text) putChar(ch);
  putChar(kCarriageReturn);
  putChar(kLineFeed);
  notifyScreen();
}

std::string readln(std::size_t maxLength) {
  std::string line;
  for (;;) {
    const char ch = readkey();
    if (ch == 0) {
      readkey();  // the scan code of an extended key, which has no place in a line
      continue;
    }
    if (ch == kCarriageReturn) break;
    if (ch == kBackspace) {
      if (line.empty()) continue;
      line.pop_back();
      // Step back over the echoed character, also across a wrapped row.
      if (g_console.column > 0) {
        --g_console.column;
      } else if (g_console.row > 0) {
        --g_console.row;
        g_console.column = kColumns - 1;
      }
      g_console.page.cells[g_console.row][g_console.column] = {kBlank, g_console.attr};
      notifyScreen();
      continue;
    }
    if (static_cast<std::uint8_t>(ch) < 0x20 || line.size() >= maxLength) continue;
    line += ch;
    writeChar(ch);
  }
  writeln();
  return line;
}

bool keypressed() {
  if (!g_console.keys.empty()) return true;
  if (g_console.justDrained) {
    g_console.justDrained = false;
    return false;
  }
  machine::detail::flushVgaChanges();
  machine::frontEnd().requestInput(false);
  return !g_console.keys.empty();
}

char readkey() {
  if (g_console.keys.empty()) requestKey();
  const std::uint8_t code = g_console.keys.pop();
  g_console.justDrained = g_console.keys.empty();
  return static_cast<char>(code);
}

void waitForKey() {
  if (g_console.keys.empty()) requestKey();
}

void delay(unsigned ms) {
  machine::detail::flushVgaChanges();
  machine::frontEnd().delay(ms);
}
void sound(unsigned hz) { machine::frontEnd().toneOn(hz); }
void nosound() { machine::frontEnd().toneOff(); }

}  // namespace crt

namespace machine {

void pushKey(std::uint8_t code) { crt::g_console.keys.push(code); }

void pushExtendedKey(std::uint8_t scanCode) {
  crt::g_console.keys.push(0);
  crt::g_console.keys.push(scanCode);
}

std::size_t keyBufferSize() { return crt::g_console.keys.size(); }

namespace detail {

void resetConsole() {
  crt::g_console = crt::Console{};
  crt::textmode(crt::kTextModeColour80);
}

int cursorColumn() { return crt::g_console.column; }
int cursorRow() { return crt::g_console.row; }

}  // namespace detail

}  // namespace machine
