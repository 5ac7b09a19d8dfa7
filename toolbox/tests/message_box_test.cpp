// The message box, the alarm and the key readers, on the headless machine.
#include <gtest/gtest.h>

#include "machine/crt.h"
#include "machine/machine.h"
#include "machine/testing/sim_run.h"
#include "support.h"
#include "toolbox/toolbox.h"

namespace toolbox {
namespace {

using tbtest::runWithKeys;

// One expected box. The entries of lines belong in order to rows top+1 to bottom-1, so there must
// be bottom-top-1 of them, or .at throws.
struct BoxCase {
  const char* text;                                // UTF-8
  int left, right, top, bottom;                    // frame columns and rows
  std::vector<std::pair<int, std::string>> lines;  // start column and text of each row
};

// The frame, the attributes inside and the untouched cells around it.
void expectBox(const simtest::Snapshot& snap, const BoxCase& c) {
  // A label added to every failure message, so the failing case can be identified.
  const std::string where = std::string("text \"") + c.text + "\"";
  const int width = c.right - c.left + 1;
  std::string horizontal;
  // The border has width-2 double lines between the corners. For example, left 38 and right 41
  // give a width of 4 and two "═".
  for (int i = 0; i < width - 2; ++i) horizontal += "═";
  EXPECT_EQ(snap.textAt(c.left, c.top, width), "╔" + horizontal + "╗") << where;
  EXPECT_EQ(snap.textAt(c.left, c.bottom, width), "╚" + horizontal + "╝") << where;
  for (int row = c.top + 1; row < c.bottom; ++row) {
    EXPECT_EQ(snap.textAt(c.left, row, 1), "║") << where << " row " << row;
    EXPECT_EQ(snap.textAt(c.right, row, 1), "║") << where << " row " << row;
    // Row top+1 maps to lines[0].
    const auto& line = c.lines.at(static_cast<std::size_t>(row - c.top - 1));
    // The number of blanks is the start column minus the first interior column (left+1). For
    // example, left 19 and start 21 give one blank.
    std::string expected(static_cast<std::size_t>(line.first - c.left - 1), ' ');
    expected += line.second;
    // The interior: blanks, then the line from its column (up to the frame).
    const std::string interior = snap.textAt(c.left + 1, row, width - 2);
    // Only a prefix as long as the expected text is compared, so the padding between the text and
    // the right border is not checked.
    EXPECT_EQ(interior.substr(0, expected.size()), expected) << where << " row " << row;
  }
  // Every cell of the frame and its inside must carry 0x4F. ASSERT stops at the first wrong cell,
  // so one bad box does not produce hundreds of failures.
  for (int row = c.top; row <= c.bottom; ++row) {
    for (int column = c.left; column <= c.right; ++column) {
      ASSERT_EQ(snap.cellAttr(column, row), 0x4F) << where << " at " << column << "," << row;
    }
    // The neighbouring cells keep fillPattern's attributes, which are below 0x40. So a 0x4F there
    // means the box is too wide.
    EXPECT_NE(snap.cellAttr(c.left - 1, row), 0x4F) << where;
    EXPECT_NE(snap.cellAttr(c.right + 1, row), 0x4F) << where;
  }
  for (int column = c.left; column <= c.right; ++column) {
    EXPECT_NE(snap.cellAttr(column, c.top - 1), 0x4F) << where;
    EXPECT_NE(snap.cellAttr(column, c.bottom + 1), 0x4F) << where;
  }
}

// Each case starts a fresh machine, draws the box over a known pattern, and checks two things.
// While the box waits for a key, the snapshot shows the box. After it returns, the screen text,
// the attributes, the cursor, the text attribute and both stacks are as they were before.
TEST(MessageBox, PlacesTheBoxAndRestoresEverything) {
  const BoxCase cases[] = {
      {"Listenanfang hat keinen gültigen Wert!",
       19,
       60,
       10,
       12,
       {{21, "Listenanfang hat keinen gültigen Wert!"}}},
      {"Achtung: Init_Liste ;zuwenig Speicher",
       28,
       51,
       10,
       13,
       {{30, "Achtung: Init_Liste "}, {30, "zuwenig Speicher"}}},
      {"", 38, 41, 10, 12, {{40, ""}}},
      {";;", 37, 42, 9, 13, {{39, ""}, {39, ""}, {39, ""}}},
      // Keywords anywhere, trimmed as a whole, blanks inside lines stay.
      {"  CENTERED Hallo;  Welt und mehr QUIET ",
       31,
       48,
       10,
       13,
       {{33 + 5, "Hallo"}, {33, "  Welt und mehr"}}},
      // A second CENTERED stays in the text.
      {"CENTERED CENTERED", 34, 45, 10, 12, {{36, "CENTERED"}}},
  };
  for (const BoxCase& c : cases) {
    std::string before;
    std::string attrsBefore;
    char result = 0;
    // The script writes snapshot "box" while showMessage waits, then feeds Enter. A result of -1
    // means fn returned before the script ran out of keys.
    const int code = runWithKeys("snap:box Enter", [&] {
      tbtest::fillPattern();
      crt::gotoxy(7, 3);
      crt::setTextAttr(0x1E);
      before = tbtest::screenText();
      // One char per cell, row by row: 2000 attribute bytes to compare against afterwards.
      for (int row = 1; row <= 25; ++row)
        for (int column = 1; column <= 80; ++column)
          attrsBefore += char(tbtest::attrAt(column, row));
      result = showMessage(cp(c.text));
      std::string attrsAfter;
      for (int row = 1; row <= 25; ++row)
        for (int column = 1; column <= 80; ++column)
          attrsAfter += char(tbtest::attrAt(column, row));
      EXPECT_EQ(tbtest::screenText(), before) << c.text;
      EXPECT_EQ(attrsAfter, attrsBefore) << c.text;
      EXPECT_EQ(crt::wherex(), 7);
      EXPECT_EQ(crt::wherey(), 3);
      EXPECT_EQ(crt::textAttr(), 0x1E);
      // Both stacks must be back to zero, so showMessage pops everything it pushes.
      EXPECT_EQ(positionStackDepth(), 0);
      EXPECT_EQ(colourStackDepth(), 0);
    });
    EXPECT_EQ(code, -1) << c.text;
    EXPECT_EQ(result, kKeyEnter);
    // The snapshot file is read after the run ends.
    expectBox(simtest::readSnapshot(tbtest::snapDir(), "box"), c);
  }
}

// Each script puts keys in the buffer, and a bracketed group arrives together. showMessage returns
// the last key of all, upper-cases only ASCII letters, and sets extended when that last key was a
// scan code.
TEST(MessageBox, ConsumesAllWaitingKeysAndReturnsTheLastUpperCased) {
  struct KeyCase {
    const char* script;
    char result;
    bool extended;
  };
  const KeyCase cases[] = {
      {"\"x\"", 'X', false},       {"[ \"abc\" ]", 'C', false},
      {"[ \"q\" F1 ]", ';', true},                                   // F1 is scan code 59
      {"Esc", kKeyEsc, false},     {"\"\xc3\xa4\"", '\x84', false},  // "ä" is not upper-cased
  };
  for (const KeyCase& c : cases) {
    char result = 0;
    const int code = runWithKeys(c.script, [&] {
      const KeyPress press = showMessage("Hallo");
      result = press.key;
      EXPECT_EQ(press.extended, c.extended) << c.script;
      EXPECT_EQ(machine::keyBufferSize(), 0u) << c.script;
    });
    EXPECT_EQ(code, -1) << c.script;
    EXPECT_EQ(result, c.result) << c.script;
  }
}

// With an empty script, any blocking wait would end the run with 124. So -1 shows that the pushed
// 'j' alone closed the box, returned upper-cased.
TEST(MessageBox, AKeyAlreadyWaitingClosesTheBoxAtOnce) {
  char result = 0;
  const int code = runWithKeys("", [&] {
    machine::pushKey('j');
    result = showMessage("Beenden ?");
  });
  EXPECT_EQ(code, -1);  // no key was asked for
  EXPECT_EQ(result, 'J');
}

TEST(MessageBox, AlarmSoundsAfterTheEmptyBoxAndBeforeTheText) {
  tbtest::RecordingFrontEnd* frontEnd = nullptr;
  // One group holding 'x' closes the box.
  const int code = tbtest::runRecorded(frontEnd, {{{'x'}}}, [] { showMessage("Hallo"); });
  EXPECT_EQ(code, -1);
  // Six tones alternate 1000 and 600 Hz.
  ASSERT_EQ(frontEnd->tones.size(), 6u);
  const unsigned expectedHz[] = {1000, 600, 1000, 600, 1000, 600};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(frontEnd->tones[i].hz, expectedHz[i]);
  // "Hallo": frame columns 36..43, text from column 38 on row 11.
  const std::string& screen = frontEnd->tones[0].screen;
  // This is the screen from the row after the one holding the top-left corner onward. "Hallo" must
  // not appear there at the first tone yet.
  const std::string row11 = screen.substr(screen.find('\n', screen.find("╔")) + 1);
  EXPECT_NE(screen.find("╔══════╗"), std::string::npos);
  EXPECT_EQ(row11.find("Hallo"), std::string::npos);
  // The recording clock advances only through delay, so 300 is the sum of every delay in the run.
  EXPECT_EQ(frontEnd->nowMs(), 300u);

  // runRecorded installs a new front end and repoints frontEnd, so tones starts empty. The QUIET
  // keyword silences the alarm.
  const int quietCode =
      tbtest::runRecorded(frontEnd, {{{'x'}}}, [] { showMessage("Hallo QUIET"); });
  EXPECT_EQ(quietCode, -1);
  EXPECT_TRUE(frontEnd->tones.empty());
}

TEST(MessageBox, OnlyTheLongBoxKeepsMoreThan255Characters) {
  // Eight lines of 39 characters: the QUIET at the end lies beyond 255.
  std::string text;
  // The text is 8 × 39 = 312 characters plus " QUIET", which makes 318. showMessage keeps only 255
  // of them, which drops QUIET.
  for (int i = 0; i < 8; ++i) text += std::string(38, 'a' + i) + ";";
  text += " QUIET";
  tbtest::RecordingFrontEnd* frontEnd = nullptr;
  EXPECT_EQ(tbtest::runRecorded(frontEnd, {{{'x'}}}, [&] { showMessage(text); }), -1);
  EXPECT_EQ(frontEnd->tones.size(), 6u);  // cut: the alarm sounds
  EXPECT_EQ(tbtest::runRecorded(frontEnd, {{{'x'}}}, [&] { showLongMessage(text); }), -1);
  EXPECT_TRUE(frontEnd->tones.empty());
}

TEST(MessageBox, TheDisplayIsToldAboutTheRestoredPage) {
  // The page is copied back directly; a display that draws when told must
  // be told after that copy, or it keeps showing the box.
  tbtest::RecordingFrontEnd* frontEnd = nullptr;
  const int code = tbtest::runRecorded(frontEnd, {{{'x'}}}, [&] {
    tbtest::fillPattern();
    crt::gotoxy(7, 3);
    showMessage("Hallo QUIET");
    // The check runs inside fn, right after showMessage returned. lastNotifiedPage holds the page
    // from the last screenChanged call.
    EXPECT_TRUE(frontEnd->lastNotifiedPage == tbtest::pageBytes())
        << "the box stays on the display";
  });
  EXPECT_EQ(code, -1);
}

TEST(KeyReaders, ReadKeyExtAndReadLastKey) {
  // Keys: "a" alone, F10 alone, then two groups.
  runWithKeys("\"a\" F10 [ \"xy\" ] [ \"z\" F1 ]", [] {
    KeyPress press = readKeyExt();
    EXPECT_EQ(press.key, 'a');
    EXPECT_FALSE(press.extended);
    press = readKeyExt();
    EXPECT_EQ(press.key, kKeyF10);
    EXPECT_TRUE(press.extended);
    // readLastKey takes a whole waiting group and returns its last key, so [ "xy" ] gives 'y'.
    EXPECT_EQ(readLastKey(), 'y');
    EXPECT_EQ(readLastKey(), kKeyF1);  // the scan code came last
    EXPECT_EQ(machine::keyBufferSize(), 0u);
  });
}

// flushKeyboard empties both plain and extended entries. Nothing waits afterwards, so the run ends
// with -1.
TEST(KeyReaders, FlushKeyboardDiscardsWaitingKeys) {
  const int code = runWithKeys("", [] {
    machine::pushKey('a');
    machine::pushExtendedKey(kKeyF1);
    flushKeyboard();
    EXPECT_EQ(machine::keyBufferSize(), 0u);
  });
  EXPECT_EQ(code, -1);
}

}  // namespace
}  // namespace toolbox
