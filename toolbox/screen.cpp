// The screen unit: message box, alarm, extended key reading and the line
// editor.
#include "toolbox/screen.h"

#include <algorithm>

#include "machine/crt.h"
#include "toolbox/conversion.h"
#include "toolbox/internal.h"
#include "toolbox/window.h"

namespace toolbox {

namespace {

constexpr char kFrameHorizontal = static_cast<char>(0xCD);   // ═
constexpr char kFrameVertical = static_cast<char>(0xBA);     // ║
constexpr char kFrameTopLeft = static_cast<char>(0xC9);      // ╔
constexpr char kFrameTopRight = static_cast<char>(0xBB);     // ╗
constexpr char kFrameBottomLeft = static_cast<char>(0xC8);   // ╚
constexpr char kFrameBottomRight = static_cast<char>(0xBC);  // ╝

constexpr std::string_view kCentered = "CENTERED";
constexpr std::string_view kQuiet = "QUIET";

constexpr unsigned kAlarmHighHz = 1000;
constexpr unsigned kAlarmLowHz = 600;
constexpr unsigned kAlarmToneMs = 50;
constexpr int kAlarmRepeats = 3;

// Writes ch at the cursor like the console, except that a frame ending in
// the bottom-right cell puts its character there without scrolling the
// screen.
void writeFrameChar(char ch) {
  if (crt::wherex() == crt::kColumns && crt::wherey() == crt::kRows) {
    crt::textPage().cells[crt::kRows - 1][crt::kColumns - 1] = {static_cast<std::uint8_t>(ch),
                                                                crt::textAttr()};
    crt::textPageWritten();
    return;
  }
  crt::writeChar(ch);
}

void putAt(int column, int row, char ch) {
  crt::gotoxy(column, row);
  writeFrameChar(ch);
}

// Removes the first occurrence of word from text; true when there was one.
bool removeWord(ShortString& text, std::string_view word) {
  const auto at = text.find(word);
  if (at == ShortString::npos) return false;
  text.erase(at, word.size());
  return true;
}

// The length of the longest line between the semicolons (the whole text's
// length when every line is empty).
std::size_t longestLineLength(const ShortString& text) {
  std::size_t maxLength = 0;
  std::size_t lineLength = 0;
  for (char c : text) {
    if (c == ';') {
      lineLength = 0;
    } else {
      maxLength = std::max(maxLength, ++lineLength);
    }
  }
  return maxLength == 0 ? text.size() : maxLength;
}

// Writes the lines between the semicolons one below the other from
// (column, row); centred within centreWidth cells unless that is 0.
void writeMessageLines(const ShortString& text, std::uint8_t column, std::uint8_t row,
                       std::uint8_t centreWidth) {
  std::uint8_t lineNumber = 0;
  ShortString line;
  auto writeLine = [&] {
    crt::gotoxy(column, static_cast<std::uint8_t>(row + lineNumber));
    if (centreWidth != 0) crt::write(ShortString((centreWidth - line.size()) / 2, ' '));
    crt::write(line);
    line.clear();
    ++lineNumber;
  };
  for (char c : text) {
    if (c == ';') {
      writeLine();
    } else {
      line.push_back(c);
    }
  }
  writeLine();
}

}  // namespace

namespace internal {

void drawFrame(int left, int top, int right, int bottom) {
  crt::gotoxy(left, top);
  for (int i = 0; i < right - left; ++i) crt::writeChar(kFrameHorizontal);
  for (int row = top + 1; row <= bottom - 3; ++row) {
    putAt(left, row, kFrameVertical);
    putAt(right - 1, row, kFrameVertical);
  }
  crt::gotoxy(left, bottom - 2);
  for (int i = 0; i < right - left; ++i) writeFrameChar(kFrameHorizontal);
  putAt(left, top, kFrameTopLeft);
  putAt(right - 1, top, kFrameTopRight);
  putAt(left, bottom - 2, kFrameBottomLeft);
  putAt(right - 1, bottom - 2, kFrameBottomRight);
  for (int row = top + 1; row <= bottom - 3; ++row) {
    for (int column = left + 1; column <= right - 2; ++column) putAt(column, row, ' ');
  }
}

}  // namespace internal

// --- Message box -----------------------------------------------------------------

namespace {

KeyPress showMessageBox(std::string text) {
  const crt::TextPage savedPage = crt::textPage();
  const int savedX = crt::wherex();
  const int savedY = crt::wherey();
  const std::uint8_t savedAttr = crt::textAttr();
  // A stack report (full stack) comes here with that stack full; the box
  // then keeps its position or colour to itself instead of pushing again.
  const bool pushedColours = colourStackDepth() < kStackDepth;
  if (pushedColours) Push_Farben();
  const bool pushedPosition = positionStackDepth() < kStackDepth;
  if (pushedPosition) Push_pos();
  crt::textbackground(kRed);
  crt::textcolor(kWhite);

  const bool centered = removeWord(text, kCentered);
  const bool quiet = removeWord(text, kQuiet);
  text = trimBlanks(text);

  const auto semicolons = static_cast<std::uint8_t>(std::count(text.begin(), text.end(), ';'));
  const auto textWidth = static_cast<std::uint8_t>(longestLineLength(text));

  // The box, in the 8-bit arithmetic of the screen coordinates.
  const std::uint8_t left = static_cast<std::uint8_t>(38 - textWidth / 2);
  const std::uint8_t right = static_cast<std::uint8_t>(textWidth / 2 + 42);
  const std::uint8_t top = static_cast<std::uint8_t>(10 - semicolons / 2);
  const std::uint8_t bottom = static_cast<std::uint8_t>(semicolons / 2 + 14 + semicolons % 2);

  crt::textcolor(kWhite);
  crt::textbackground(kRed);
  internal::drawFrame(left, top, right, bottom);
  if (!quiet) playAlarm();

  writeMessageLines(text, static_cast<std::uint8_t>(left + 2), static_cast<std::uint8_t>(top + 1),
                    centered ? textWidth : 0);

  crt::waitForKey();
  KeyPress result;
  while (crt::keypressed()) {
    result = readKeyExt();
    result.key = upperCaseChar(result.key);
  }

  if (pushedPosition) {
    Pop_pos();
  } else {
    crt::gotoxy(savedX, savedY);
  }
  crt::textPage() = savedPage;
  crt::textPageWritten();
  if (pushedColours) {
    Pop_Farben();
  } else {
    crt::setTextAttr(savedAttr);
  }
  return result;
}

}  // namespace

KeyPress showMessage(ShortString text) { return showMessageBox(toShortString(text)); }

KeyPress showLongMessage(std::string_view text) { return showMessageBox(std::string(text)); }

void playAlarm() {
  for (int i = 0; i < kAlarmRepeats; ++i) {
    crt::sound(kAlarmHighHz);
    crt::delay(kAlarmToneMs);
    crt::sound(kAlarmLowHz);
    crt::delay(kAlarmToneMs);
  }
  crt::nosound();
}

KeyPress readKeyExt() {
  KeyPress press{crt::readkey(), false};
  press.extended = press.key == 0;
  if (press.extended) press.key = crt::readkey();
  return press;
}

// --- Line editor ------------------------------------------------------------------

namespace {

bool accepts(EditMode mode, char ch) {
  const bool digit = ch >= '0' && ch <= '9';
  switch (mode) {
    case EditMode::kText:
      return true;
    case EditMode::kReal:
      return digit || ch == ',' || ch == '-' || ch == '.';
    case EditMode::kInteger:
      return digit || ch == '-';
    case EditMode::kYesNo:
      return ch == 'j' || ch == 'n';
  }
  return false;
}

// One editing call: the field's cells and the cursor on them.
//
// When editing starts, the whole value is selected and shown in
// kSelectionAttr: a character the mode accepts, typed first, replaces the
// value; any other first key (a movement, Del, Backspace, Tab, Enter, Esc,
// a function key) only ends the selection and then does what it always
// does. A refused character beeps and keeps the selection.
//
// The cursor may stand just behind the field. In a text or yes/no field a
// redraw brings it back onto the last cell. A number field (real or
// integer) keeps it there, like a calculator's display: a character typed
// behind it moves the cells one to the left when the first cell is blank
// and goes into the last cell, and is refused with a beep when the field
// is full, so that no typed digit is lost unseen.
class LineEditor {
 public:
  LineEditor(int width, EditMode mode, const KeySet& exitKeys, bool selected)
      : width_(width),
        mode_(mode),
        exitKeys_(exitKeys),
        startX_(crt::wherex()),
        startY_(crt::wherey()),
        selected_(selected) {}

  void prepare(ShortString& text) {
    const int trimmedLength = static_cast<int>(trimBlanks(text).size());
    text = padOrCut(text, width_);
    cells_ = text;
    redraw();
    placeCursorFor(trimmedLength);
  }

  // Edits until an ending key; returns it.
  KeyPress run() {
    for (;;) {
      const KeyPress press = readKeyExt();
      const char key = press.key;
      if (selected_) takeFirstKey(press);
      if (!press.extended) {
        if (key != kKeyEnter && key != kKeyEsc) type(key);
      } else {
        handleExtended(key);
      }
      if (key == kKeyTab || key == kKeyEnter || key == kKeyEsc) return press;
      if (press.extended && contains(exitKeys_, key)) return press;
    }
  }

  const ShortString& cells() const { return cells_; }

 private:
  bool keepsCursorBehind() const { return mode_ == EditMode::kReal || mode_ == EditMode::kInteger; }

  // Text fields start on the first cell; the others on the first
  // character of their right-aligned value, behind the field when blank.
  void placeCursorFor(int trimmedLength) {
    cursor_ = mode_ == EditMode::kText ? 0 : std::max(0, width_ - trimmedLength);
    placeCursor();
  }

  void placeCursor() { crt::gotoxy(startX_ + cursor_, startY_); }

  void paint() {
    crt::gotoxy(startX_, startY_);
    const std::uint8_t attr = crt::textAttr();
    if (selected_) crt::setTextAttr(kSelectionAttr);
    crt::write(cells_);
    crt::setTextAttr(attr);
  }

  void redraw() {
    paint();
    if (cursor_ == width_ && !keepsCursorBehind()) cursor_ = width_ - 1;
    placeCursor();
  }

  // The first key while the value is selected: an accepted character
  // clears the field (and is then typed into it), a refused one leaves the
  // selection, any other key ends it.
  void takeFirstKey(const KeyPress& press) {
    const char key = press.key;
    const bool character = !press.extended && key != kKeyEnter && key != kKeyEsc &&
                           key != kKeyTab && key != kKeyBackspace;
    const char typed = mode_ == EditMode::kYesNo ? lowerCaseChar(key) : key;
    if (character && !accepts(mode_, typed)) return;
    selected_ = false;
    if (character) {
      cells_.assign(width_, ' ');
      placeCursorFor(0);
    } else {
      paint();
      placeCursor();
    }
  }

  void deleteAt(int position) {
    if (position < 0) {
      errorBeep();
      return;
    }
    // Behind the field there is nothing to delete.
    if (position < width_) {
      for (int i = position; i + 1 < width_; ++i) cells_[i] = cells_[i + 1];
      cells_[width_ - 1] = ' ';
    }
    redraw();
  }

  void handleExtended(char key) {
    switch (key) {
      case kKeyRight:
        if (cursor_ < width_ - 1) {
          ++cursor_;
          redraw();
        } else {
          errorBeep();
        }
        break;
      case kKeyLeft:
        if (cursor_ > 0) {
          --cursor_;
          redraw();
        } else {
          errorBeep();
        }
        break;
      case kKeyDel:
        deleteAt(cursor_);
        break;
      case kKeyHome:
        cursor_ = 0;
        redraw();
        break;
      case kKeyEnd: {
        // Behind the last non-blank cell, but at least on the second cell
        // and at most on the last one.
        int behind = width_;
        while (behind > 1 && cells_[behind - 1] == ' ') --behind;
        cursor_ = std::min(behind, width_ - 1);
        redraw();
        break;
      }
      default:
        break;
    }
  }

  void type(char ch) {
    if (mode_ == EditMode::kYesNo) ch = lowerCaseChar(ch);
    if (ch == kKeyBackspace) {
      deleteAt(cursor_ - 1);
      if (cursor_ > 0) {
        --cursor_;
      } else {
        errorBeep();
      }
      redraw();
      return;
    }
    if (ch == kKeyTab) {
      clickBeep();
      return;
    }
    if (!accepts(mode_, ch)) {
      errorBeep();
      return;
    }
    if (cursor_ < width_) {
      cells_.insert(cells_.begin() + cursor_, ch);
      cells_.resize(width_);
      ++cursor_;
    } else if (!keepsCursorBehind()) {
      cells_[width_ - 1] = ch;
    } else if (cells_[0] == ' ') {
      cells_.erase(cells_.begin());
      cells_.push_back(ch);
    } else {
      errorBeep();
      return;
    }
    redraw();
  }

  int width_;
  EditMode mode_;
  const KeySet& exitKeys_;
  int startX_;
  int startY_;
  bool selected_;
  int cursor_ = 0;
  ShortString cells_;
};

}  // namespace

KeyPress editLine(ShortString& text, std::uint8_t width, EditMode mode, bool showOnly,
                  const KeySet& editExitKeys) {
  // A field without cells has nothing to edit.
  const bool edits = !showOnly && width != 0;
  LineEditor editor(width, mode, editExitKeys, edits);
  editor.prepare(text);
  if (!edits) return {};
  const KeyPress press = editor.run();
  if (press.key != kKeyEsc) text = editor.cells();
  return press;
}

}  // namespace toolbox
