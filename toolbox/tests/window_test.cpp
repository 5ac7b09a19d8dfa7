// Windows, desktop, key bar, screen stack, the position and colour stacks
// and the fatal error report.
#include <gtest/gtest.h>

#include "machine/crt.h"
#include "machine/testing/sim_run.h"
#include "support.h"
#include "toolbox/toolbox.h"

namespace toolbox {
namespace {

using tbtest::attrAt;
using tbtest::runWithKeys;
using tbtest::textAt;

// Joins n copies of s. Box-drawing characters such as "═" take more than one byte in the UTF-8
// source, so std::string(n, c) cannot build these rows.
std::string repeated(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// drawWindow(10, 5, 70, 15) puts the frame in columns 10..69 and rows 5..13, which is 60 cells
// wide, with the interior in rows 6..12. The shadow falls in columns 70 and 71 for rows 6..14, and
// in row 14 for columns 12..71. The cursor ends at (11, 6) with attribute 0x70.
TEST(Window, DrawWindowFrameInteriorShadowAndCursor) {
  runWithKeys("", [] {
    tbtest::fillPattern();
    const crt::TextPage before = crt::textPage();
    drawWindow(10, 5, 70, 15);
    EXPECT_EQ(textAt(10, 5, 60), "╔" + repeated("═", 58) + "╗");
    EXPECT_EQ(textAt(10, 13, 60), "╚" + repeated("═", 58) + "╝");
    for (int row = 6; row <= 12; ++row) {
      EXPECT_EQ(textAt(10, row, 60), "║" + std::string(58, ' ') + "║") << row;
    }
    for (int row = 5; row <= 13; ++row) {
      for (int column = 10; column <= 69; ++column) {
        ASSERT_EQ(attrAt(column, row), 0x70) << column << "," << row;
      }
    }
    // Shadow: attribute only, the characters stay.
    auto expectShadow = [&](int column, int row) {
      // A shadow cell only changes its attribute to dark grey on black, so its character is
      // compared with the pattern saved before drawing.
      EXPECT_EQ(attrAt(column, row), 0x08) << column << "," << row;
      EXPECT_EQ(crt::textPage().cells[row - 1][column - 1].ch, before.cells[row - 1][column - 1].ch)
          << column << "," << row;
    };
    for (int row = 6; row <= 14; ++row) {
      expectShadow(70, row);
      expectShadow(71, row);
    }
    for (int column = 12; column <= 71; ++column) expectShadow(column, 14);
    // Untouched around it.
    for (auto [column, row] : {std::pair{70, 5}, {72, 6}, {11, 14}, {12, 15}, {9, 10}}) {
      // These cells lie one step beyond each edge of the frame and shadow. (70, 5) is above the
      // right shadow, (72, 6) is to its right, (11, 14) is left of the bottom shadow, (12, 15) is
      // below it, and (9, 10) is left of the frame.
      EXPECT_EQ(attrAt(column, row), before.cells[row - 1][column - 1].attr)
          << column << "," << row;
    }
    EXPECT_EQ(crt::wherex(), 11);
    EXPECT_EQ(crt::wherey(), 6);
    EXPECT_EQ(crt::textAttr(), 0x70);
  });
}

TEST(Window, WindowsAtTheScreensEdgesNeitherScrollNorSpill) {
  struct Case {
    std::int16_t x1, y1, x2, y2;
  };
  // The first one's shadow takes column 80 and row 25; the second one's
  // frame itself ends in the bottom-right cell and its shadow lies off the
  // screen.
  for (const Case c : {Case{41, 10, 80, 26}, Case{61, 19, 81, 27}}) {
    SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2);
    runWithKeys("", [&] {
      tbtest::fillPattern();
      const crt::TextPage before = crt::textPage();
      drawWindow(c.x1, c.y1, c.x2, c.y2);
      // For (41, 10, 80, 26) the frame ends at column 79 and row 24, so the shadow uses column 80
      // and row 25. For (61, 19, 81, 27) the frame ends at (80, 25), and both shadow columns 81
      // and 82 and shadow row 26 are off the screen.
      const int right = c.x2 - 1, bottom = c.y2 - 2;  // last frame column and row
      const int width = right - c.x1 + 1;
      EXPECT_EQ(textAt(c.x1, c.y1, width), "╔" + repeated("═", width - 2) + "╗");
      EXPECT_EQ(textAt(c.x1, bottom, width), "╚" + repeated("═", width - 2) + "╝");
      EXPECT_EQ(attrAt(right, bottom), 0x70);
      for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
          const bool frame = column >= c.x1 && column <= right && row >= c.y1 && row <= bottom;
          // No right-hand bound is needed. In both cases x2 + 1 is at least 81, so every on-screen
          // column right of the frame is shadow for rows y1+1..y2-1.
          const bool shadow = !frame && column >= c.x1 + 2 && row >= c.y1 + 1 && row <= c.y2 - 1;
          const crt::TextCell& was = before.cells[row - 1][column - 1];
          const crt::TextCell& now = crt::textPage().cells[row - 1][column - 1];
          // Frame cells are skipped because their text is checked above. Every other cell must
          // keep its character, and its attribute changes only where it is shadow.
          if (frame) continue;
          ASSERT_EQ(now.ch, was.ch) << column << "," << row;
          ASSERT_EQ(now.attr, shadow ? 0x08 : was.attr) << column << "," << row;
        }
      }
      EXPECT_EQ(crt::wherex(), c.x1 + 1);
      EXPECT_EQ(crt::wherey(), c.y1 + 1);
    });
  }
}

// 0x01 is blue on black in row 1, 0x10 is black on blue in rows 2..24, and 0x17 is light grey on
// blue in row 25.
TEST(Window, PaintDesktopFinalState) {
  runWithKeys("", [] {
    tbtest::fillPattern();
    paintDesktop();
    EXPECT_EQ(textAt(1, 1, 80), repeated("█", 80));
    EXPECT_EQ(textAt(1, 25, 80), repeated("█", 80));
    for (int column = 1; column <= 80; ++column) {
      EXPECT_EQ(attrAt(column, 1), 0x01);
      EXPECT_EQ(attrAt(column, 25), 0x17);
      for (int row = 2; row <= 24; ++row) {
        ASSERT_EQ(attrAt(column, row), 0x10) << column << "," << row;
        ASSERT_EQ(textAt(column, row, 1), " ");
      }
    }
    EXPECT_EQ(crt::wherex(), 1);
    EXPECT_EQ(crt::wherey(), 2);
    EXPECT_EQ(crt::textAttr(), 0x01);
  });
}

TEST(Window, KeyBarSlotsLabelsAndTheBottomRightCell) {
  runWithKeys("", [] {
    tbtest::fillPattern();
    const crt::TextPage before = crt::textPage();
    crt::gotoxy(33, 7);
    crt::setTextAttr(0x1E);
    // The slots start at column 8*(i-1)+1, so F1 is at 1, F2 at 9, F3 at 17, F4 at 25 and F10 at
    // 73. "Langes-Wort" is cut to its first six characters.
    showKeyBar({"Hilfe", "", "Langes-Wort", "ab", "", "", "", "", "", ""});
    // " 1Hilfe" fills only seven cells, so column 8 must still hold whatever the pattern had
    // there.
    EXPECT_EQ(textAt(1, 25, 8), " 1Hilfe" + textAt(8, 25, 1));  // five characters only
    EXPECT_EQ(attrAt(1, 25), 0x0F);
    EXPECT_EQ(attrAt(3, 25), 0x70);
    EXPECT_EQ(attrAt(8, 25), before.cells[24][7].attr);
    EXPECT_EQ(textAt(9, 25, 8), " 2      ");
    EXPECT_EQ(textAt(17, 25, 8), " 3Langes");
    // A label of two characters leaves the other four cells as they were.
    EXPECT_EQ(textAt(25, 25, 4), " 4ab");
    for (int column = 29; column <= 32; ++column) {
      EXPECT_EQ(crt::textPage().cells[24][column - 1].ch, before.cells[24][column - 1].ch);
      EXPECT_EQ(attrAt(column, 25), before.cells[24][column - 1].attr);
    }
    // F10 empty: five blanks, the bottom-right cell untouched, no scrolling.
    EXPECT_EQ(textAt(73, 25, 7), "10     ");
    EXPECT_EQ(crt::textPage().cells[24][79].ch, before.cells[24][79].ch);
    EXPECT_EQ(attrAt(80, 25), before.cells[24][79].attr);
    // Cell (1, 1) keeps its pattern character, which shows the screen did not scroll.
    EXPECT_EQ(crt::textPage().cells[0][0].ch, before.cells[0][0].ch);
    EXPECT_EQ(crt::wherex(), 33);
    EXPECT_EQ(crt::wherey(), 7);
    EXPECT_EQ(crt::textAttr(), 0x1E);

    // A full F10 label reaches the bottom-right cell without scrolling.
    showKeyBar({"", "", "", "", "", "", "", "", "", "Ende!!"});
    // Here lastColumn is 73+2+6-1 = 80, so fitting is 80-73-2 = 5. "Ende!" goes through the
    // console, and the last "!" is stored directly in column 80 with the current attribute 0x70.
    EXPECT_EQ(textAt(73, 25, 8), "10Ende!!");
    EXPECT_EQ(attrAt(80, 25), 0x70);
    EXPECT_EQ(crt::textPage().cells[0][0].ch, before.cells[0][0].ch);
    // Each of six different characters in its own cell, the sixth in the
    // last column; the rows above stay as they were.
    showKeyBar({"", "", "", "", "", "", "", "", "", cp("Schluß")});
    EXPECT_EQ(textAt(73, 25, 8), "10Schluß");
    for (int column = 75; column <= 80; ++column) EXPECT_EQ(attrAt(column, 25), 0x70) << column;
    for (int row = 0; row < 24; ++row) {
      for (int column = 0; column < 80; ++column) {
        ASSERT_EQ(crt::textPage().cells[row][column].ch, before.cells[row][column].ch)
            << column + 1 << "," << row + 1;
      }
    }
  });
}

// pushAll saves the page, the position (4, 4) and the attribute 0x2A. popAll restores them in
// reverse order: colours, then position, then screen. That undoes both the clrscr and the
// setTextAttr(0x07).
TEST(Window, ScreenStackAndWriteAt) {
  runWithKeys("", [] {
    tbtest::fillPattern();
    const std::string first = tbtest::screenText();
    crt::gotoxy(4, 4);
    crt::setTextAttr(0x2A);
    pushAll();
    crt::clrscr();
    pushScreen();
    writeAt(10, 10, "Hallo");
    EXPECT_EQ(textAt(10, 10, 5), "Hallo");
    // The cursor is at the clrscr home position because writeAt restores the cursor after writing.
    EXPECT_EQ(crt::wherex(), 1);
    EXPECT_EQ(crt::wherey(), 1);
    popScreen();
    EXPECT_EQ(textAt(10, 10, 5), "     ");
    crt::setTextAttr(0x07);
    popAll();
    EXPECT_EQ(tbtest::screenText(), first);
    EXPECT_EQ(crt::wherex(), 4);
    EXPECT_EQ(crt::wherey(), 4);
    EXPECT_EQ(crt::textAttr(), 0x2A);
    EXPECT_TRUE(screenStack().isEmpty);
    popScreen();  // nothing saved: nothing happens
    EXPECT_EQ(tbtest::screenText(), first);
  });
}

TEST(Window, TheDisplayIsToldAboutAPoppedScreen) {
  tbtest::RecordingFrontEnd* frontEnd = nullptr;
  const int code = tbtest::runRecorded(frontEnd, {}, [&] {
    tbtest::fillPattern();
    pushScreen();
    crt::write("Hallo");
    popScreen();
    // popScreen calls crt::textPageWritten after copying the page back. Without that call the
    // front end would keep showing "Hallo".
    EXPECT_TRUE(frontEnd->lastNotifiedPage == tbtest::pageBytes())
        << "the display shows the old page";
  });
  EXPECT_EQ(code, -1);
}

TEST(Stacks, TwentyNestedPushesAndPopsInReverse) {
  const int code = runWithKeys("", [] {
    // Each level saves a different position (i, i) and attribute i. The cursor is moved to (80,
    // 25) before every pop, so the restored values can only come from the stacks, in
    // last-in-first-out order.
    for (int i = 1; i <= kStackDepth; ++i) {
      crt::gotoxy(i, i);
      crt::setTextAttr(static_cast<std::uint8_t>(i));
      Push_pos();
      Push_Farben();
    }
    EXPECT_EQ(positionStackDepth(), kStackDepth);
    EXPECT_EQ(colourStackDepth(), kStackDepth);
    for (int i = kStackDepth; i >= 1; --i) {
      crt::gotoxy(80, 25);
      Pop_pos();
      Pop_Farben();
      EXPECT_EQ(crt::wherex(), i);
      EXPECT_EQ(crt::wherey(), i);
      EXPECT_EQ(crt::textAttr(), i);
    }
  });
  EXPECT_EQ(code, -1);  // no message box asked for a key
}

// prepare brings a stack to the state where misuse is refused: empty for a pop, or filled to
// kStackDepth for a push. message is the text the message box is expected to show.
struct StackMisuse {
  const char* name;
  void (*prepare)();
  void (*misuse)();
  const char* message;
};

TEST(Stacks, MisuseIsReportedAndChangesNothing) {
  const StackMisuse cases[] = {
      {"Pop_pos", [] {}, Pop_pos, "Pop_pos ohne voriges Push_pos!"},
      {"Pop_Farben", [] {}, Pop_Farben, "Pop_Farben ohne voriges Push_Farben!"},
      {"Push_pos",
       [] {
         for (int i = 0; i < kStackDepth; ++i) Push_pos();
       },
       Push_pos, "Push_pos: maximale Verschachtelungs-Tiefe erreicht!"},
      {"Push_Farben",
       [] {
         for (int i = 0; i < kStackDepth; ++i) Push_Farben();
       },
       Push_Farben, "Push_Farben: maximale Verschachtelungs-Tiefe erreicht!"},
  };
  for (const StackMisuse& c : cases) {
    int positions = 0;
    int colours = 0;
    const int code = runWithKeys("snap:misuse Esc", [&] {
      c.prepare();
      positions = positionStackDepth();
      colours = colourStackDepth();
      crt::gotoxy(12, 20);
      crt::setTextAttr(0x5A);
      // The pattern is filled after prepare, so the comparison after misuse shows the message box
      // left the screen as it found it.
      tbtest::fillPattern();
      const std::string before = tbtest::screenText();
      c.misuse();
      EXPECT_EQ(positionStackDepth(), positions) << c.name;
      EXPECT_EQ(colourStackDepth(), colours) << c.name;
      EXPECT_EQ(crt::wherex(), 12) << c.name;
      EXPECT_EQ(crt::wherey(), 20) << c.name;
      EXPECT_EQ(crt::textAttr(), 0x5A) << c.name;
      EXPECT_EQ(tbtest::screenText(), before) << c.name;
    });
    EXPECT_EQ(code, -1) << c.name;
    const simtest::Snapshot snap = simtest::readSnapshot(tbtest::snapDir(), "misuse");
    const std::string message = c.message;
    // For "Pop_pos ohne voriges Push_pos!" (30 characters), left is 38 - 15 = 23, so the message
    // is expected in row 11 starting at column 25.
    const int left = 38 - static_cast<int>(message.size()) / 2;
    EXPECT_EQ(snap.textAt(left + 2, 11, static_cast<int>(message.size())), message) << c.name;
  }
}

TEST(Stacks, FatalErrorShowsThreeCentredLinesAndEndsWithTheCode) {
  const int code = runWithKeys("snap:fatal Enter", [] {
    // The message is 60 characters long. The snapshot shows it framed in columns 8..71 and rows
    // 9..13, with the empty line in row 11 and the error code in row 12.
    fatalError(cp("Achtung die Liste ist beschädigt, beende sofort das Programm"), 255);
    // This is reached only if fatalError returns, which its [[noreturn]] declaration forbids.
    ADD_FAILURE() << "fatalError returned";
  });
  // dos::halt passes the code on as the run's exit code. The second call below checks a different
  // code, 3, with a short message.
  EXPECT_EQ(code, 255);
  const simtest::Snapshot snap = simtest::readSnapshot(tbtest::snapDir(), "fatal");
  EXPECT_EQ(snap.textAt(8, 9, 64), "╔" + repeated("═", 62) + "╗");
  EXPECT_EQ(snap.textAt(8, 13, 64), "╚" + repeated("═", 62) + "╝");
  EXPECT_EQ(snap.textAt(10, 10, 60),
            "Achtung die Liste ist beschädigt, beende sofort das Programm");
  EXPECT_EQ(snap.textAt(9, 11, 62), std::string(62, ' '));
  EXPECT_EQ(snap.textAt(10, 12, 36), std::string(24, ' ') + "Fehler: 255 ");
  // 0x4F is white on red, checked at the frame's top-left and bottom-right corners.
  EXPECT_EQ(snap.cellAttr(8, 9), 0x4F);
  EXPECT_EQ(snap.cellAttr(71, 13), 0x4F);

  EXPECT_EQ(runWithKeys("Enter", [] { fatalError("kaputt", 3); }), 3);
}

}  // namespace
}  // namespace toolbox
