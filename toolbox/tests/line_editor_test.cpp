// The line editor on the headless machine.
#include <gtest/gtest.h>

#include "machine/crt.h"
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

TEST(LineEditor, InsertCursorAndEndCases) {
  const EditCase cases[] = {
      // A right-aligned 12: the cursor starts on the 1; the 2 falls out.
      {"insert before 1", "   12", 5, EditMode::kInteger, "\"3\" Enter", "   31", kKeyEnter},
      // A blank number field: the cursor stands behind it; typing there and
      // on the last cell replaces the last cell.
      {"behind the field", "", 5, EditMode::kInteger, "\"78\" Enter", "    8", kKeyEnter},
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
      {"F1 ends", "ab", 3, EditMode::kText, "\"x\" F1", "xab", kKeyF1},
      {"Down ends", "ab", 3, EditMode::kText, "Down", "ab ", kKeyDown},
      {"F2 ignored", "ab", 3, EditMode::kText, "F2 Up", "ab ", kKeyUp},
  };
  for (const EditCase& c : cases) {
    ShortString text = c.start;
    char lastKey = 0;
    const int code = runWithKeys(c.keys, [&] {
      crt::gotoxy(10, 5);
      crt::setTextAttr(0x0F);
      lastKey = editLine(text, static_cast<std::uint8_t>(c.width), c.mode, false);
      EXPECT_EQ(crt::textAttr(), 0x0F) << c.name;
    });
    EXPECT_EQ(code, -1) << c.name;
    EXPECT_EQ(text, c.text) << c.name;
    EXPECT_EQ(lastKey, c.lastKey) << c.name;
  }
}

TEST(LineEditor, ShowsTheFieldAndKeepsTheCursorInside) {
  runWithKeys("\"3\" snap:edit Enter", [] {
    ShortString text = "   12";
    crt::gotoxy(10, 5);
    crt::setTextAttr(0x0F);
    editLine(text, 5, EditMode::kInteger, false);
    EXPECT_EQ(textAt(10, 5, 5), "   31");
    EXPECT_EQ(tbtest::attrAt(14, 5), 0x0F);
  });
}

TEST(LineEditor, ShowOnlyDrawsAndReadsNoKey) {
  const int code = runWithKeys("", [] {
    ShortString text = "12";
    crt::gotoxy(3, 4);
    crt::setTextAttr(0x1F);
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
  const BeepCase cases[] = {
      {"Backspace at first cell", {{kKeyHome, true}, {kKeyBackspace}, {kKeyEnter}}, {1000, 1000}},
      {"Left at first cell", {{kKeyHome, true}, {kKeyLeft, true}, {kKeyEnter}}, {1000}},
      {"Right at last cell",
       {{kKeyEnd, true}, {kKeyRight, true}, {kKeyRight, true}, {kKeyRight, true}, {kKeyEnter}},
       {1000}},
      {"letter in a number", {{'a'}, {kKeyEnter}}, {1000}},
      {"Tab clicks", {{kKeyTab}}, {3000}},
      {"Enter is silent", {{kKeyEnter}}, {}},
  };
  for (const BeepCase& c : cases) {
    tbtest::RecordingFrontEnd* frontEnd = nullptr;
    std::vector<std::vector<Key>> groups;
    for (const Key& key : c.keys) groups.push_back({key});
    tbtest::runRecorded(frontEnd, groups, [] {
      ShortString text = "12";
      crt::gotoxy(1, 1);
      editLine(text, 5, EditMode::kInteger, false);
    });
    std::vector<unsigned> tones;
    for (const auto& tone : frontEnd->tones) tones.push_back(tone.hz);
    EXPECT_EQ(tones, c.tones) << c.name;
  }
}

}  // namespace
}  // namespace toolbox
