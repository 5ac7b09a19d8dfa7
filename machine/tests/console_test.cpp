// The text console: writing with wrap and scroll, line editing operations,
// colours and line input.
#include <string>

#include "machine/crt.h"
#include "machine/tests/headless_fixture.h"

namespace {

using crt::textPage;
using machinetest::HeadlessTest;

// Builds the text of a 1-based row, so row 1 reads cells[0]; each cell gives one byte, so a
// character above 127 arrives as its raw byte and not as UTF-8.
std::string rowText(int row) {  // 1-based
  std::string text;
  for (const crt::TextCell& cell : textPage().cells[row - 1]) text += static_cast<char>(cell.ch);
  return text;
}

// Drops only trailing spaces, so leading blanks still count when rows are compared: "  a   "
// becomes "  a".
std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

class ConsoleTest : public HeadlessTest {};

// The write, the colour change and then textmode together show that textmode resets the attribute
// to 0x07, blanks the page and homes the cursor, and does not only switch the mode.
TEST_F(ConsoleTest, StartsBlankInLightGreyWithCursorHome) {
  crt::write("x");
  crt::textcolor(14);
  crt::textmode(crt::kTextModeColour80);
  EXPECT_EQ(crt::textAttr(), 0x07);
  EXPECT_EQ(crt::wherex(), 1);
  EXPECT_EQ(crt::wherey(), 1);
  EXPECT_EQ(textPage().cells[0][0].ch, ' ');
  EXPECT_EQ(textPage().cells[0][0].attr, 0x07);
  EXPECT_EQ(machine::displayMode(), machine::DisplayMode::Text);
}

// From column 79 of row 3, 'A' lands in cells[2][78] and 'B' in column 80 (index 79); 'C' wraps to
// row 4, column 1, in the current attribute 0x1E, which leaves the cursor at (2,4).
TEST_F(ConsoleTest, WritesInCurrentAttributeAndWrapsAtColumn80) {
  crt::setTextAttr(0x1E);
  crt::gotoxy(79, 3);
  crt::write("ABC");
  EXPECT_EQ(textPage().cells[2][78].ch, 'A');
  EXPECT_EQ(textPage().cells[2][79].ch, 'B');
  EXPECT_EQ(textPage().cells[3][0].ch, 'C');
  EXPECT_EQ(textPage().cells[3][0].attr, 0x1E);
  EXPECT_EQ(crt::wherex(), 2);
  EXPECT_EQ(crt::wherey(), 4);
}

// Writing the very last cell scrolls once: "top" is lost, "second" rises to row 1, 'Z' moves up to
// cells[23][79], and the new row 25 is blank in 0x4F with the cursor at its start.
TEST_F(ConsoleTest, WritingBottomRightCellScrollsPageUp) {
  crt::gotoxy(1, 1);
  crt::write("top");
  crt::gotoxy(1, 2);
  crt::write("second");
  crt::setTextAttr(0x4F);
  crt::gotoxy(80, 25);
  crt::writeChar('Z');
  EXPECT_EQ(trimmed(rowText(1)), "second");
  EXPECT_EQ(textPage().cells[23][79].ch, 'Z');
  EXPECT_EQ(trimmed(rowText(25)), "");
  EXPECT_EQ(textPage().cells[24][0].attr, 0x4F) << "the new row is blank in the current attribute";
  EXPECT_EQ(crt::wherex(), 1);
  EXPECT_EQ(crt::wherey(), 25);
}

// Only the bottom-right cell triggers a scroll; after column 79 of row 25 the cursor simply moves
// to column 80.
TEST_F(ConsoleTest, WritingOtherCellsOfLastRowDoesNotScroll) {
  crt::write("top");
  crt::gotoxy(79, 25);
  crt::writeChar('Y');
  EXPECT_EQ(trimmed(rowText(1)), "top");
  EXPECT_EQ(textPage().cells[24][78].ch, 'Y');
  EXPECT_EQ(crt::wherex(), 80);
  EXPECT_EQ(crt::wherey(), 25);
}

TEST_F(ConsoleTest, ControlCharactersMoveTheCursor) {
  struct Case {
    const char* name;
    int startX, startY;
    std::string text;
    int endX, endY;
    std::string row1;  // the first row afterwards, trimmed
  };
  // Each case gives a start position, the text, the expected end position and row 1 afterwards;
  // for example, the CR case writes "ab" at columns 5 and 6, returns to column 1, writes X there
  // and ends at column 2, which gives "X   ab".
  const Case cases[] = {
      {"CR goes to column 1", 5, 1, "ab\rX", 2, 1, "X   ab"},
      {"LF keeps the column", 3, 1, "a\nb", 5, 2, "  a"},
      {"CR LF starts the next line", 3, 1, "a\r\nb", 2, 2, "  a"},
      {"BS steps left without erasing", 1, 1, "ab\b", 2, 1, "ab"},
      {"BS stops at column 1", 1, 1, "\b\bq", 2, 1, "q"},
      {"BEL writes nothing", 1, 1, "a\ab", 3, 1, "ab"},
  };
  // clrscr before each case keeps the text of earlier cases out of row 1.
  for (const Case& c : cases) {
    crt::clrscr();
    crt::gotoxy(c.startX, c.startY);
    crt::write(c.text);
    EXPECT_EQ(crt::wherex(), c.endX) << c.name;
    EXPECT_EQ(crt::wherey(), c.endY) << c.name;
    EXPECT_EQ(trimmed(rowText(1)), c.row1) << c.name;
  }
}

TEST_F(ConsoleTest, WritelnEndsTheLine) {
  crt::gotoxy(10, 5);
  crt::writeln("hi");
  EXPECT_EQ(crt::wherex(), 1);
  EXPECT_EQ(crt::wherey(), 6);
}

TEST_F(ConsoleTest, InslineMovesLowerRowsDownAndLosesTheLast) {
  // Each row is labelled "rowN", so every shift of a row can be seen by its label.
  for (int row = 1; row <= crt::kRows; ++row) {
    crt::gotoxy(1, row);
    crt::write("row" + std::to_string(row));
  }
  crt::setTextAttr(0x30);
  crt::gotoxy(7, 3);
  // insline at row 3 pushes rows 3 to 24 down one and drops the old row 25; the inserted row is
  // blank in the current attribute 0x30.
  crt::insline();
  EXPECT_EQ(trimmed(rowText(2)), "row2");
  EXPECT_EQ(trimmed(rowText(3)), "");
  EXPECT_EQ(textPage().cells[2][0].attr, 0x30);
  EXPECT_EQ(trimmed(rowText(4)), "row3");
  EXPECT_EQ(trimmed(rowText(25)), "row24");
  EXPECT_EQ(crt::wherex(), 7) << "the cursor stays";
  EXPECT_EQ(crt::wherey(), 3);
}

// On row 25 there is nothing below to move, so only that row is blanked and row 24 stays as it
// was.
TEST_F(ConsoleTest, InslineOnLastRowOnlyBlanksIt) {
  crt::gotoxy(1, 25);
  crt::write("last");
  crt::gotoxy(1, 24);
  crt::write("before");
  crt::gotoxy(1, 25);
  crt::insline();
  EXPECT_EQ(trimmed(rowText(24)), "before");
  EXPECT_EQ(trimmed(rowText(25)), "");
}

TEST_F(ConsoleTest, ClreolBlanksToEndOfRowOnly) {
  // Eighty x's fill row 1 exactly and the cursor wraps, so "next" starts at row 2, column 1.
  crt::write(std::string(80, 'x'));
  crt::write("next");
  crt::setTextAttr(0x21);
  crt::gotoxy(40, 1);
  // From column 40, clreol blanks columns 40 to 80 (41 cells) in attribute 0x21; columns 1 to 39
  // keep their x's and 0x07.
  crt::clreol();
  EXPECT_EQ(rowText(1), std::string(39, 'x') + std::string(41, ' '));
  EXPECT_EQ(textPage().cells[0][79].attr, 0x21);
  EXPECT_EQ(textPage().cells[0][38].attr, 0x07);
  EXPECT_EQ(trimmed(rowText(2)), "next");
  EXPECT_EQ(crt::wherex(), 40);
}

TEST_F(ConsoleTest, ClrscrBlanksInCurrentAttribute) {
  crt::write("abc");
  // textbackground(1) on the default 0x07 gives 0x17, and clrscr then fills every cell with that
  // attribute.
  crt::textbackground(1);
  crt::clrscr();
  EXPECT_EQ(textPage().cells[24][79].ch, ' ');
  EXPECT_EQ(textPage().cells[24][79].attr, 0x17);
  EXPECT_EQ(crt::wherex(), 1);
  EXPECT_EQ(crt::wherey(), 1);
}

TEST_F(ConsoleTest, GotoxyOutsideScreenIsIgnored) {
  crt::gotoxy(5, 6);
  // Each pair lies outside 1..80 by 1..25; gotoxy must leave the cursor at (5,6) and not clamp it.
  const int outside[][2] = {{0, 1}, {81, 1}, {1, 0}, {1, 26}, {-3, -3}};
  for (const auto& xy : outside) {
    crt::gotoxy(xy[0], xy[1]);
    EXPECT_EQ(crt::wherex(), 5) << xy[0] << "," << xy[1];
    EXPECT_EQ(crt::wherey(), 6) << xy[0] << "," << xy[1];
  }
  crt::gotoxy(80, 25);
  EXPECT_EQ(crt::wherex(), 80);
  EXPECT_EQ(crt::wherey(), 25);
}

TEST_F(ConsoleTest, TextColourAndBackgroundSetTheirBits) {
  struct Case {
    std::uint8_t before;
    bool background;
    int colour;
    std::uint8_t after;
  };
  // textcolor keeps bits 4 to 6 and takes the low nibble from colour & 15; in these cases bit 7 is
  // set exactly when colour exceeds 15 (20 gives 0x84, 132 gives 0x94), and 4 on 0x84 clears it.
  // textbackground uses only colour's low three bits (9 acts like 1) and keeps blink and
  // foreground: 4 on 0x8E gives 0xCE.
  const Case cases[] = {
      {0x17, false, 4, 0x14},  {0x17, false, 15, 0x1F},      {0x17, false, 132, 0x94},
      {0x07, false, 20, 0x84}, {0x07, false, 16 + 15, 0x8F}, {0x84, false, 4, 0x04},
      {0x07, true, 1, 0x17},   {0x07, true, 9, 0x17},        {0x8E, true, 4, 0xCE},
      {0x7F, true, 0, 0x0F},
  };
  for (const Case& c : cases) {
    crt::setTextAttr(c.before);
    if (c.background) {
      crt::textbackground(c.colour);
    } else {
      crt::textcolor(c.colour);
    }
    EXPECT_EQ(crt::textAttr(), c.after) << (c.background ? "textbackground(" : "textcolor(")
                                        << c.colour << ") on " << int{c.before};
  }
}

TEST_F(ConsoleTest, TextPageBytesAreTheCells) {
  // Two bytes per cell, 80 cells per row: offset 2*(80*2+3) is row 3, column 4's character, and
  // the next byte is its attribute; the write must show up in cells.
  crt::textPageBytes()[2 * (80 * 2 + 3)] = 'Q';
  crt::textPageBytes()[2 * (80 * 2 + 3) + 1] = 0x5A;
  EXPECT_EQ(textPage().cells[2][3].ch, 'Q');
  EXPECT_EQ(textPage().cells[2][3].attr, 0x5A);
}

TEST_F(ConsoleTest, ReadlnEchoesAndHonoursBackspace) {
  struct Case {
    std::string script;
    std::size_t maxLength;
    std::string expected;
  };
  // Quoted text is typed and names press keys. The cases cover Backspace on an empty line doing
  // nothing, a maximum of 3 dropping the extra characters, navigation and function keys being
  // ignored, and typed "Größe" coming back as code page 437 bytes.
  const Case cases[] = {
      {"\"abc\" Backspace \"d\" Enter", 255, "abd"},
      {"Backspace \"x\" Enter", 255, "x"},
      {"\"abcdef\" Enter", 3, "abc"},
      {"\"a\" Up F1 Esc Tab \"b\" Enter", 255, "ab"},
      {"Enter", 255, ""},
      {"\"Größe\" Enter", 255,
       "Gr\x94\xE1"
       "e"},
  };
  for (const Case& c : cases) {
    start(c.script);
    crt::gotoxy(1, 4);
    crt::write("> ");
    std::string line;
    // -1 means readln returned normally and did not end the program.
    EXPECT_EQ(machine::runHeadless([&] { line = crt::readln(c.maxLength); }), -1) << c.script;
    EXPECT_EQ(line, c.expected) << c.script;
    EXPECT_EQ(trimmed(rowText(4)), trimmed("> " + c.expected)) << c.script;
    EXPECT_EQ(crt::wherex(), 1) << c.script;
    // Enter ends the input line, so the cursor goes to column 1 of the row below.
    EXPECT_EQ(crt::wherey(), 5) << c.script;
  }
}

// A line feed on row 25 scrolls the page ("second" reaches row 1) and keeps both the column and
// the row of the cursor.
TEST_F(ConsoleTest, LineFeedOnLastRowScrolls) {
  crt::gotoxy(1, 2);
  crt::write("second");
  crt::gotoxy(4, 25);
  crt::write("\n");
  EXPECT_EQ(trimmed(rowText(1)), "second");
  EXPECT_EQ(crt::wherex(), 4);
  EXPECT_EQ(crt::wherey(), 25);
}

// From column 80, 'x' fills (80,1) and 'y' wraps to (1,2); the two Backspaces must step back
// across the row boundary and erase, so 'Z' overwrites column 80 and the wrapped cell ends blank.
TEST_F(ConsoleTest, ReadlnBackspaceCrossesWrappedRow) {
  start("\"xy\" Backspace Backspace \"Z\" Enter");
  crt::gotoxy(80, 1);
  std::string line;
  machine::runHeadless([&] { line = crt::readln(); });
  EXPECT_EQ(line, "Z");
  EXPECT_EQ(textPage().cells[0][79].ch, 'Z');
  EXPECT_EQ(textPage().cells[1][0].ch, ' ');
}

}  // namespace
