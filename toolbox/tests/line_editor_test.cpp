// The line editor on the headless machine.
#include <gtest/gtest.h>

#include "machine/crt.h"
#include "machine/testing/sim_run.h"
#include "support.h"
#include "toolbox/toolbox.h"

namespace toolbox {
namespace {

using tbtest::runWithKeys;
using tbtest::textAt;

struct EditCase {
  const char* name;
  const char* start;
  int width;
  EditMode mode;
  const char* keys;
  const char* text;  // the text afterwards
  char lastKey;
};

// Runs editLine at (10, 5) in white on black on the case's text.
void expectEdit(const EditCase& c) {
  // editLine edits this copy in place, so after the run it holds the padded or edited text that is
  // compared with c.text.
  ShortString text = c.start;
  char lastKey = 0;
  // The check below expects -1, the code these tests see when the function returns by itself; a
  // run still waiting for keys gives 124 and a fatal end 255 in the other tests.
  const int code = runWithKeys(c.keys, [&] {
    crt::gotoxy(10, 5);
    crt::setTextAttr(0x0F);
    // The last argument false makes editLine read keys until one ends the edit;
    // ShowOnlyDrawsAndReadsNoKey passes true to draw only.
    lastKey = editLine(text, static_cast<std::uint8_t>(c.width), c.mode, false);
    // Checked inside the run: editLine must give the text attribute back as it found it, although
    // it draws the selection in other colours.
    EXPECT_EQ(crt::textAttr(), 0x0F) << c.name;
  });
  EXPECT_EQ(code, -1) << c.name;
  EXPECT_EQ(text, c.text) << c.name;
  EXPECT_EQ(lastKey, c.lastKey) << c.name;
}

TEST(LineEditor, InsertCursorAndEndCases) {
  // End puts the cursor one cell behind the last non-blank character ("ab" becomes "abZ  "), on
  // cell 2 for a blank text, and on the last cell when the text fills the field ("abcde" becomes
  // "abcdZ"). The filters keep digits and minus for integers and add comma and point for reals, so
  // "1a.-,2" gives "1-2 " and "1,5.e-" gives "1,5.- ".
  const EditCase cases[] = {
      // A right-aligned 12: the cursor starts on the 1; after a key that
      // ends the selection, a 3 typed there goes in front and the 2 falls out.
      {"insert before 1", "   12", 5, EditMode::kInteger, "Left Right \"3\" Enter", "   31",
       kKeyEnter},
      {"last cell", "abcde", 5, EditMode::kText, "End \"Z\" Enter", "abcdZ", kKeyEnter},
      {"End behind last", "ab", 5, EditMode::kText, "End \"Z\" Enter", "abZ  ", kKeyEnter},
      {"End blank", "", 5, EditMode::kText, "End \"Z\" Enter", " Z   ", kKeyEnter},
      {"End first only", "a", 5, EditMode::kText, "End \"Z\" Enter", "aZ   ", kKeyEnter},
      {"End one cell", "x", 1, EditMode::kText, "End \"Z\" Enter", "Z", kKeyEnter},
      {"Home insert", "   12", 5, EditMode::kInteger, "Home \"9\" Tab", "9   1", kKeyTab},
      {"Backspace first", "abc", 5, EditMode::kText, "Backspace Left Enter", "abc  ", kKeyEnter},
      {"Backspace", "abc", 5, EditMode::kText, "Right Right Backspace Enter", "ac   ", kKeyEnter},
      {"Del", "abc", 5, EditMode::kText, "Right Del Del Enter", "a    ", kKeyEnter},
      {"Right at last", "abc", 3, EditMode::kText, "Right Right Right \"x\" Enter", "abx",
       kKeyEnter},
      {"integer filter", "", 4, EditMode::kInteger, "Home \"1a.-,2\" Enter", "1-2 ", kKeyEnter},
      {"real filter", "", 6, EditMode::kReal, "Home \"1,5.e-\" Enter", "1,5.- ", kKeyEnter},
      {"yes/no", "n", 1, EditMode::kYesNo, "\"xJ\" Enter", "j", kKeyEnter},
      {"control char", "ab", 3, EditMode::kText, "ext:71 chr:1 Enter", "\001ab", kKeyEnter},
      {"Esc keeps prepared", "abcdefg", 5, EditMode::kText, "\"X\" Esc", "abcde", kKeyEsc},
      {"F1 ends", "ab", 3, EditMode::kText, "\"x\" F1", "x  ", kKeyF1},
      {"Down ends", "ab", 3, EditMode::kText, "Down", "ab ", kKeyDown},
      {"F2 ignored", "ab", 3, EditMode::kText, "F2 Up", "ab ", kKeyUp},
  };
  // Each case runs in a fresh headless run of its own through expectEdit.
  for (const EditCase& c : cases) expectEdit(c);
}

// A number is right-aligned after the first character ("10" in width 5 gives "   10"), a text
// left-aligned ("Max   ").
TEST(LineEditor, TheFirstCharacterReplacesTheValue) {
  // Trace of "after Left": in "   12" the cursor starts on the 1 in cell 4; Left moves it to cell
  // 3 and ends the selection, the 3 is inserted there, the 1 moves right and the 2 falls out,
  // giving "  3 1".
  const EditCase cases[] = {
      // A number grows from the right, as the form shows it.
      {"real", " 12.0", 5, EditMode::kReal, "\"10\" Enter", "   10", kKeyEnter},
      {"integer", "  0", 3, EditMode::kInteger, "\"180\" Enter", "180", kKeyEnter},
      {"minus", "  30", 4, EditMode::kInteger, "\"-5\" Tab", "  -5", kKeyTab},
      {"blank number", "", 5, EditMode::kInteger, "\"78\" Enter", "   78", kKeyEnter},
      {"text", "Otto", 6, EditMode::kText, "\"Max\" Enter", "Max   ", kKeyEnter},
      {"control char", "ab", 3, EditMode::kText, "chr:1 Enter", "\001  ", kKeyEnter},
      {"yes/no j", "n", 1, EditMode::kYesNo, "\"j\" Enter", "j", kKeyEnter},
      {"yes/no N", "j", 1, EditMode::kYesNo, "\"N\" Enter", "n", kKeyEnter},
      // A refused character changes nothing, the selection stays.
      {"refused first", " 12", 3, EditMode::kInteger, "\"a1\" Enter", "  1", kKeyEnter},
      // Esc gives the value back, whatever replaced it.
      {"Esc", " 12.0", 5, EditMode::kReal, "\"7\" Esc", " 12.0", kKeyEsc},
      // Any other first key ends the selection and does what it always does.
      {"after Home", "  0", 3, EditMode::kInteger, "Home \"18\" Enter", "18 ", kKeyEnter},
      {"after End", "   12", 5, EditMode::kInteger, "End \"3\" Enter", "   13", kKeyEnter},
      {"after Left", "   12", 5, EditMode::kInteger, "Left \"3\" Enter", "  3 1", kKeyEnter},
      {"after Del", "  0", 3, EditMode::kInteger, "Del \"180\" Enter", "180", kKeyEnter},
      {"after Backspace", "abc", 4, EditMode::kText, "Backspace \"x\" Enter", "xabc", kKeyEnter},
      {"after Right", "ab", 3, EditMode::kText, "Right \"x\" Enter", "axb", kKeyEnter},
      {"after F2", "ab", 3, EditMode::kText, "F2 \"x\" Enter", "xab", kKeyEnter},
      {"Enter", " 12.0", 5, EditMode::kReal, "Enter", " 12.0", kKeyEnter},
  };
  for (const EditCase& c : cases) expectEdit(c);
}

// Trace of "Backspace behind": "18" in width 3 shows " 18" with the cursor behind the field,
// Backspace removes the 8 and the 5 then grows from the right, giving " 15".
TEST(LineEditor, ANumberGrowsFromTheRightBehindItsLastCell) {
  // In "inside", "123" shows " 123"; Home and 9 insert at cell 1, so "9 12" is left and the 3
  // falls out.
  const EditCase cases[] = {
      // Behind a full field a further digit is refused; the value stays.
      {"full", "", 3, EditMode::kInteger, "\"1234\" Enter", "123", kKeyEnter},
      {"full real", "", 4, EditMode::kReal, "\"1.255\" Enter", "1.25", kKeyEnter},
      // A digit typed on the last cell leaves the cursor behind the field.
      {"typed on last cell", "  7", 3, EditMode::kInteger, "End \"12\" Enter", " 12", kKeyEnter},
      {"Backspace behind", "", 3, EditMode::kInteger, "\"18\" Backspace \"5\" Enter", " 15",
       kKeyEnter},
      {"Left from behind", "", 4, EditMode::kInteger, "\"12\" Left \"3\" Enter", "  13", kKeyEnter},
      {"Del behind", "", 3, EditMode::kInteger, "\"12\" Del Enter", " 12", kKeyEnter},
      {"Right behind", "", 3, EditMode::kInteger, "\"12\" Right \"3\" Enter", "123", kKeyEnter},
      // Inside the field the digit is inserted and the last cell falls out.
      {"inside", "", 4, EditMode::kInteger, "\"123\" Home \"9\" Enter", "9 12", kKeyEnter},
      // Text and yes/no fields replace the last cell.
      {"text behind", "abc", 3, EditMode::kText, "End \"xy\" Enter", "aby", kKeyEnter},
      {"yes/no", "", 1, EditMode::kYesNo, "\"jn\" Enter", "n", kKeyEnter},
  };
  for (const EditCase& c : cases) expectEdit(c);
}

TEST(LineEditor, ShowsTheSelectionUntilTheFirstKey) {
  struct ShowCase {
    const char* keys;
    const char* shown;  // the field after the keys
    int attr;           // its colours
    int cursorX;
  };
  // The field covers columns 10 to 14, so 13 is the 1 of "   12" and 15 is the cell behind the
  // field.
  const ShowCase cases[] = {
      {"snap:shown Enter", "   12", kSelectionAttr, 13},  // on the 1
      {"\"3\" snap:shown Enter", "    3", 0x0F, 15},      // behind the field
      {"\"34\" snap:shown Enter", "   34", 0x0F, 15},
      {"Left snap:shown Enter", "   12", 0x0F, 12},
      {"\"x\" snap:shown Enter", "   12", kSelectionAttr, 13},  // refused: still selected
  };
  for (const ShowCase& c : cases) {
    runWithKeys(c.keys, [] {
      ShortString text = "   12";
      crt::gotoxy(10, 5);
      crt::setTextAttr(0x0F);
      // The pattern around the field shows whether editLine draws outside its five cells; the
      // checks on columns 9 and 15 rely on it.
      tbtest::fillPattern();
      editLine(text, 5, EditMode::kInteger, false);
    });
    const simtest::Snapshot snap = simtest::readSnapshot(tbtest::snapDir(), "shown");
    EXPECT_EQ(snap.textAt(10, 5, 5), c.shown) << c.keys;
    for (int column = 10; column < 15; ++column) {
      EXPECT_EQ(snap.cellAttr(column, 5), c.attr) << c.keys << ", column " << column;
    }
    // The cells on either side keep fillPattern's letters.
    EXPECT_EQ(snap.textAt(9, 5, 1), std::string(1, 'a' + (4 + 8) % 26)) << c.keys;
    EXPECT_EQ(snap.textAt(15, 5, 1), std::string(1, 'a' + (4 + 14) % 26)) << c.keys;
    EXPECT_EQ(std::make_pair(snap.cursorX, snap.cursorY), std::make_pair(c.cursorX, 5)) << c.keys;
  }
}

TEST(LineEditor, ShowsTheFieldAndKeepsTheCursorInside) {
  // Left then Right only ends the selection, so the 3 goes in front of the 1 and the 2 falls out.
  runWithKeys("Left Right \"3\" snap:edit Enter", [] {
    ShortString text = "   12";
    crt::gotoxy(10, 5);
    crt::setTextAttr(0x0F);
    editLine(text, 5, EditMode::kInteger, false);
    // Checked inside the run, while the screen still shows the edit.
    EXPECT_EQ(textAt(10, 5, 5), "   31");
    EXPECT_EQ(tbtest::attrAt(14, 5), 0x0F);
  });
}

TEST(LineEditor, ShowOnlyDrawsAndReadsNoKey) {
  const int code = runWithKeys("", [] {
    ShortString text = "12";
    crt::gotoxy(3, 4);
    crt::setTextAttr(0x1F);
    // With true the text is padded to the width and drawn, and the returned press holds key 0.
    const KeyPress press = editLine(text, 5, EditMode::kInteger, true);
    EXPECT_EQ(text, "12   ");
    EXPECT_EQ(textAt(3, 4, 5), "12   ");
    EXPECT_EQ(tbtest::attrAt(7, 4), 0x1F);
    // Three trimmed characters short of the width: the cursor on cell 3.
    EXPECT_EQ(crt::wherex(), 3 + 3);
    EXPECT_EQ(press.key, 0);  // no key read
  });
  EXPECT_EQ(code, -1);
}

TEST(LineEditor, BeepsAndClicks) {
  using Key = tbtest::RecordingFrontEnd::Key;
  struct BeepCase {
    const char* name;
    std::vector<Key> keys;
    std::vector<unsigned> tones;
  };
  // In "digit behind a full field" the first digit replaces "12", five digits fill the width of 5
  // and only the sixth gives a tone.
  const BeepCase cases[] = {
      {"Backspace at first cell", {{kKeyHome, true}, {kKeyBackspace}, {kKeyEnter}}, {1000, 1000}},
      {"Left at first cell", {{kKeyHome, true}, {kKeyLeft, true}, {kKeyEnter}}, {1000}},
      {"Right at last cell",
       {{kKeyEnd, true}, {kKeyRight, true}, {kKeyRight, true}, {kKeyRight, true}, {kKeyEnter}},
       {1000}},
      {"letter in a number", {{'a'}, {kKeyEnter}}, {1000}},
      {"digit behind a full field",
       {{'1'}, {'2'}, {'3'}, {'4'}, {'5'}, {'6'}, {kKeyEnter}},
       {1000}},
      {"digits filling the field", {{'1'}, {'2'}, {'3'}, {'4'}, {'5'}, {kKeyEnter}}, {}},
      {"Tab clicks", {{kKeyTab}}, {3000}},
      {"Enter is silent", {{kKeyEnter}}, {}},
  };
  // runRecorded is handed the pointer, which is read after the run for the tones it recorded.
  for (const BeepCase& c : cases) {
    tbtest::RecordingFrontEnd* frontEnd = nullptr;
    std::vector<std::vector<Key>> groups;
    // Each key goes into a group of its own.
    for (const Key& key : c.keys) groups.push_back({key});
    tbtest::runRecorded(frontEnd, groups, [] {
      ShortString text = "12";
      crt::gotoxy(1, 1);
      editLine(text, 5, EditMode::kInteger, false);
    });
    std::vector<unsigned> tones;
    // Only the frequencies are compared, in the order they sounded.
    for (const auto& tone : frontEnd->tones) tones.push_back(tone.hz);
    EXPECT_EQ(tones, c.tones) << c.name;
  }
}

}  // namespace
}  // namespace toolbox
