// The window unit: screen stack, windows, desktop, key bar, beeps, key
// routines, the position and colour stacks, the fatal error report and the
// start-up of the toolbox.
#include "toolbox/window.h"

#include <array>
#include <cstring>
#include <optional>

#include "machine/dos.h"
#include "toolbox/conversion.h"
#include "toolbox/internal.h"
#include "toolbox/screen.h"
#include "toolbox/toolbox.h"

namespace toolbox {

namespace {

constexpr char kFullBlock = static_cast<char>(0xDB);  // █
constexpr std::uint8_t kShadowAttr = 0x08;            // dark grey on black
constexpr int kKeyBarRow = crt::kRows;
constexpr int kKeyBarSlotWidth = 8;
constexpr int kKeyNumberWidth = 2;

constexpr unsigned kErrorBeepHz = 1000;
constexpr unsigned kErrorBeepMs = 10;
constexpr unsigned kClickBeepHz = 3000;
constexpr unsigned kClickBeepMs = 1;

// A stack of at most kStackDepth entries for strictly nested saving and
// restoring. A push on a full stack and a pop on an empty one change
// nothing and are refused; the caller reports them.
template <typename Entry>
class NestingStack {
 public:
  bool push(const Entry& entry) {
    if (depth_ == kStackDepth) return false;
    entries_[depth_++] = entry;
    return true;
  }
  std::optional<Entry> pop() {
    if (depth_ == 0) return std::nullopt;
    return entries_[--depth_];
  }
  int depth() const { return depth_; }
  void clear() { depth_ = 0; }

 private:
  std::array<Entry, kStackDepth> entries_{};
  std::uint8_t depth_ = 0;
};

struct Position {
  std::uint8_t column;
  std::uint8_t row;
};
NestingStack<Position> positionStack;
NestingStack<std::uint8_t> colourStack;  // text attributes

std::uint8_t attribute(int foreground, int background) {
  return static_cast<std::uint8_t>(foreground | (background << 4));
}

crt::TextCell& cellAt(int column, int row) { return crt::textPage().cells[row - 1][column - 1]; }

bool onScreen(int column, int row) {
  return column >= 1 && column <= crt::kColumns && row >= 1 && row <= crt::kRows;
}

}  // namespace

// --- Screen stack --------------------------------------------------------------------

void ScreenStack::loadElement(const void* stored) {
  if (stored == nullptr) {
    fatalError(cp("Achtung die Liste ist beschädigt, beende sofort das Programm"),
               kToolboxErrorCode);
  }
  std::memcpy(&page, stored, sizeof page);
}

void ScreenStack::storeElement(std::uint16_t& size, void*& stored) {
  size = static_cast<std::uint16_t>(sizeof page);
  stored = dos::getMem(size);
  std::memcpy(stored, &page, sizeof page);
}

ScreenStack& screenStack() {
  static ScreenStack stack;
  return stack;
}

void pushScreen() {
  ScreenStack& stack = screenStack();
  stack.page = crt::textPage();
  stack.Eintrag_Anhaengen();
}

void popScreen() {
  ScreenStack& stack = screenStack();
  if (stack.isEmpty) return;
  stack.takeLast();
  crt::textPage() = stack.page;
  crt::textPageWritten();
}

void pushAll() {
  pushScreen();
  Push_pos();
  Push_Farben();
}

void popAll() {
  Pop_Farben();
  Pop_pos();
  popScreen();
}

// --- Windows, desktop, key bar ----------------------------------------------------------

void drawWindow(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  crt::textbackground(kBlack);
  crt::textcolor(kDarkGray);
  for (int row = y1 + 1; row <= y2 - 1; ++row) {
    for (int column = x1 + 2; column <= x2 + 1; ++column) {
      // Shadow cells beyond the screen are left out.
      if (onScreen(column, row)) cellAt(column, row).attr = kShadowAttr;
    }
  }
  crt::textcolor(kBlack);
  crt::textbackground(kLightGray);
  internal::drawFrame(x1, y1, x2, y2);
  crt::gotoxy(x1 + 1, y1 + 1);
}

void paintDesktop() {
  crt::clrscr();
  crt::TextPage& page = crt::textPage();
  for (int column = 0; column < crt::kColumns; ++column) {
    page.cells[0][column] = {static_cast<std::uint8_t>(kFullBlock), attribute(kBlue, kBlack)};
    for (int row = 1; row < crt::kRows - 1; ++row) {
      page.cells[row][column] = {' ', attribute(kBlack, kBlue)};
    }
    page.cells[crt::kRows - 1][column] = {static_cast<std::uint8_t>(kFullBlock),
                                          attribute(kLightGray, kBlue)};
  }
  crt::gotoxy(1, 2);
  crt::textbackground(kBlack);
  crt::textcolor(kBlue);
}

void showKeyBar(const std::array<ShortString, 10>& labels) {
  Push_pos();
  Push_Farben();
  for (int i = 1; i <= 10; ++i) {
    const int column = kKeyBarSlotWidth * (i - 1) + 1;
    crt::gotoxy(column, kKeyBarRow);
    crt::textcolor(kWhite);
    crt::textbackground(kBlack);
    crt::write(padLeft(intToText(i), kKeyNumberWidth));
    crt::textcolor(kBlack);
    crt::textbackground(kLightGray);
    ShortString label = labels[static_cast<std::size_t>(i - 1)].substr(0, kKeyBarLabelWidth);
    if (label.empty())
      label = ShortString(i == 10 ? kKeyBarLabelWidth - 1 : kKeyBarLabelWidth, ' ');
    // Writing the bottom-right cell through the console would scroll the
    // screen; a full F10 label puts its last character there directly.
    const int lastColumn = column + kKeyNumberWidth + static_cast<int>(label.size()) - 1;
    if (lastColumn >= crt::kColumns) {
      const std::size_t fitting =
          static_cast<std::size_t>(crt::kColumns - column - kKeyNumberWidth);
      crt::write(label.substr(0, fitting));
      cellAt(crt::kColumns, kKeyBarRow) = {static_cast<std::uint8_t>(label[fitting]),
                                           crt::textAttr()};
    } else {
      crt::write(label);
    }
  }
  Pop_Farben();
  Pop_pos();
}

void writeAt(std::uint8_t column, std::uint8_t row, const ShortString& text) {
  Push_pos();
  crt::gotoxy(column, row);
  crt::write(text);
  Pop_pos();
}

// --- Beeps and keys ------------------------------------------------------------------------

void errorBeep() {
  crt::sound(kErrorBeepHz);
  crt::delay(kErrorBeepMs);
  crt::nosound();
}

void clickBeep() {
  crt::sound(kClickBeepHz);
  crt::delay(kClickBeepMs);
  crt::nosound();
}

void flushKeyboard() {
  while (crt::keypressed()) crt::readkey();
}

char readLastKey() {
  crt::waitForKey();
  char key = 0;
  while (crt::keypressed()) key = crt::readkey();
  return key;
}

// --- Position and colour stacks ------------------------------------------------------------

void Push_pos() {
  const Position here{static_cast<std::uint8_t>(crt::wherex()),
                      static_cast<std::uint8_t>(crt::wherey())};
  if (!positionStack.push(here)) showMessage("Push_pos: maximale Verschachtelungs-Tiefe erreicht!");
}

void Pop_pos() {
  const std::optional<Position> position = positionStack.pop();
  if (!position) {
    showMessage("Pop_pos ohne voriges Push_pos!");
    return;
  }
  crt::gotoxy(position->column, position->row);
}

void Push_Farben() {
  if (!colourStack.push(crt::textAttr())) {
    showMessage("Push_Farben: maximale Verschachtelungs-Tiefe erreicht!");
  }
}

void Pop_Farben() {
  const std::optional<std::uint8_t> colours = colourStack.pop();
  if (!colours) {
    showMessage("Pop_Farben ohne voriges Push_Farben!");
    return;
  }
  crt::setTextAttr(*colours);
}

int positionStackDepth() { return positionStack.depth(); }
int colourStackDepth() { return colourStack.depth(); }

void fatalError(const ShortString& message, std::uint8_t code) {
  showMessage(toShortString(message + "; ;Fehler: " + intToText(code) + " CENTERED"));
  dos::halt(code);
}

void sayGoodbye(const ShortString& creditStart, int colourAfter) {
  crt::textbackground(kBlack);
  crt::clrscr();
  crt::textcolor(kWhite);
  crt::writeln();
  crt::write(creditStart);
  crt::textcolor(kRed + kBlink);
  crt::write("Physik-Simulationen");
  crt::textcolor(kWhite);
  crt::writeln(" (MIT-Lizenz)");
  crt::writeln(cp("                              .......bis zum nächsten Mal in diesem Programm"));
  crt::textcolor(colourAfter);
  dos::halt(0);
}

// --- Start-up ------------------------------------------------------------------------------

void startUp() {
  // The window unit: an empty screen stack and empty position and colour
  // stacks. Screens a previous run left on the stack (it ended inside a
  // message box) are given back first.
  screenStack().disposeList();
  screenStack().initList();
  positionStack.clear();
  colourStack.clear();
  // The list, screen and form units keep no state of their own (a form's
  // state lives in the program's Form); the settings unit's flag and the
  // files whose failed save was reported.
  internal::startSettingsUnit();
}

}  // namespace toolbox
