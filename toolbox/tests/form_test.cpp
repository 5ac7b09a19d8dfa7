// The entry form on the headless machine.
#include <gtest/gtest.h>

#include <vector>

#include "machine/crt.h"
#include "machine/testing/sim_run.h"
#include "support.h"
#include "toolbox/toolbox.h"

namespace toolbox {
namespace {

using tbtest::attrAt;
using tbtest::runWithKeys;
using tbtest::textAt;

// The program's variables and what the hooks saw.
struct Program {
  std::uint8_t small = 0;
  Real48 real = 0.0;
  bool yes = false;
  ShortString name;
  std::vector<int> fieldHookCalls;  // currentField at each field hook call
  std::vector<int> checkHookCalls;
  int stayWhenAbove = 1000;  // check hook: keep the cursor when field 1 is above
  int stayOnEscOnce = 0;     // check hook: keep the form open on the first Esc
};
Program program;
// The form's state as the last run left it, and whether its list was empty.
FormState endState;
bool endListEmpty = false;

void recordFieldHook(FormState& state) { program.fieldHookCalls.push_back(state.currentField); }

void checkHookForTests(FormState& state) {
  program.checkHookCalls.push_back(state.currentField);
  if (state.currentField == 1 && textToInt(state.editText) > program.stayWhenAbove) {
    state.stayOnField = true;
  }
  if (state.lastEditKey == kKeyEsc && program.stayOnEscOnce > 0) {
    --program.stayOnEscOnce;
    state.stayOnField = true;
  }
}

// Four fields at rows 3 to 6: a byte, a real, yes/no and a text.
void addFields(Form& form, bool secondReadOnly = false) {
  addField(form, 5, 3, "Zahl: ", program.small, 3);
  FieldOptions secondOptions;
  secondOptions.readOnly = secondReadOnly;
  addField(form, 5, 4, "Wert: ", program.real, 8, 2, secondOptions);
  addField(form, 5, 5, "Ja/Nein: ", program.yes, 1);
  addField(form, 5, 6, "Name: ", program.name, 10);
}

// Runs the form and keeps what it left.
void runAndKeep(Form& form) {
  runForm(form);
  endState = form.state;
  endListEmpty = form.fields.isEmpty;
}

// Runs the form with the keys from a fresh start; returns the exit code.
int runFormWith(const std::string& keys, const std::function<void(Form&)>& before = {}) {
  program = Program{};
  program.small = 12;
  program.real = 1.5;
  program.name = "Otto";
  return runWithKeys(keys, [&] {
    Form form;
    form.fieldHook = recordFieldHook;
    form.checkHook = checkHookForTests;
    if (before) before(form);
    addFields(form);
    runAndKeep(form);
  });
}

TEST(Form, ShowsAllFieldsInTheirColours) {
  runFormWith("snap:form Esc");
  const simtest::Snapshot snap = simtest::readSnapshot(tbtest::snapDir(), "form");
  EXPECT_EQ(snap.textAt(5, 3, 9), "Zahl:  12");
  EXPECT_EQ(snap.textAt(5, 4, 14), "Wert:     1.50");
  EXPECT_EQ(snap.textAt(5, 5, 10), "Ja/Nein: n");
  EXPECT_EQ(snap.textAt(5, 6, 16), "Name: Otto      ");
  EXPECT_EQ(snap.cellAttr(5, 3), 0x70);
  EXPECT_EQ(snap.cellAttr(11, 3), kSelectionAttr);  // in work, its value selected
  EXPECT_EQ(snap.cellAttr(11, 4), 0x1F);            // the others: white on blue
  EXPECT_EQ(snap.cellAttr(15, 6), 0x1F);
  EXPECT_EQ(snap.cursorX, 12);  // on the 1 of " 12"
  EXPECT_EQ(snap.cursorY, 3);
}

TEST(Form, TheSelectionGoesWithTheFirstKeyAndComesBackInTheNextField) {
  runFormWith("Left snap:moved Enter snap:next \"7\" snap:typed Esc");
  const simtest::Snapshot moved = simtest::readSnapshot(tbtest::snapDir(), "moved");
  for (int column = 11; column <= 13; ++column) {
    EXPECT_EQ(moved.cellAttr(column, 3), 0x0F) << column;  // in work: white on black
  }
  EXPECT_EQ(moved.textAt(11, 3, 3), " 12");
  const simtest::Snapshot next = simtest::readSnapshot(tbtest::snapDir(), "next");
  EXPECT_EQ(next.cellAttr(11, 3), 0x1F);
  for (int column = 11; column <= 18; ++column) {
    EXPECT_EQ(next.cellAttr(column, 4), kSelectionAttr) << column;
  }
  const simtest::Snapshot typed = simtest::readSnapshot(tbtest::snapDir(), "typed");
  EXPECT_EQ(typed.textAt(11, 4, 8), "       7");
  EXPECT_EQ(typed.cellAttr(11, 4), 0x0F);
  EXPECT_EQ(program.real.value(), Real48(1.5).value()) << "Esc gave the value back";
}

TEST(Form, EscEndsAndKeepsTheShownValues) {
  const int code = runFormWith("\"9\" Esc");
  EXPECT_EQ(code, -1);
  EXPECT_EQ(endState.lastEditKey, kKeyEsc);
  EXPECT_EQ(program.small, 12);
  EXPECT_EQ(endState.currentField, 1);
  EXPECT_TRUE(endListEmpty);
}

TEST(Form, AHookKeyDropsWhatWasTyped) {
  const int code = runFormWith("Home \"9\" F1 snap:dropped Esc");
  EXPECT_EQ(code, -1);
  EXPECT_EQ(program.small, 12);
  const simtest::Snapshot snap = simtest::readSnapshot(tbtest::snapDir(), "dropped");
  EXPECT_EQ(snap.textAt(11, 3, 3), " 12");
}

TEST(Form, EscStoresARealRoundedToTheShownDecimals) {
  program = Program{};
  runWithKeys("Down \"7\" Esc", [] {
    program.real = 1.236;
    Form form;
    addFields(form);
    runForm(form);
  });
  EXPECT_DOUBLE_EQ(program.real.value(), Real48(1.24).value());
}

TEST(Form, MovingBetweenFields) {
  struct MoveCase {
    const char* keys;
    bool leaveAfterLast;
    std::vector<int> visited;  // field hook calls
    int endField;
  };
  const MoveCase cases[] = {
      {"Up Esc", true, {1, 4}, 4},
      {"Tab Enter Down Enter", true, {1, 2, 3, 4}, 1},
      {"Tab Enter Down Enter Esc", false, {1, 2, 3, 4, 1}, 1},
      {"Down Down Up Esc", true, {1, 2, 3, 2}, 2},
      {"F1 F10 Esc", true, {1, 1, 1, 1, 1}, 1},  // a hook key calls the hooks again
  };
  for (const MoveCase& c : cases) {
    const int code =
        runFormWith(c.keys, [&](Form& form) { form.leaveAfterLast = c.leaveAfterLast; });
    EXPECT_EQ(code, -1) << c.keys;
    EXPECT_EQ(program.fieldHookCalls, c.visited) << c.keys;
    EXPECT_EQ(endState.currentField, c.endField) << c.keys;
  }
}

TEST(Form, ReadOnlyFieldsAreSkippedBothWaysAndShownOnCyan) {
  program = Program{};
  const int code = runWithKeys("snap:ro Enter Enter Up Up Esc", [] {
    Form form;
    form.fieldHook = recordFieldHook;
    addFields(form, true);
    runForm(form);
  });
  EXPECT_EQ(code, -1);
  EXPECT_EQ(program.fieldHookCalls, (std::vector<int>{1, 3, 4, 3, 1}));
  const simtest::Snapshot snap = simtest::readSnapshot(tbtest::snapDir(), "ro");
  EXPECT_EQ(snap.cellAttr(11, 4), 0x3F);
  EXPECT_EQ(snap.cellAttr(5, 4), 0x70);
}

TEST(Form, CheckHookKeepsTheCursorInTheField) {
  // 300 is too large: the value is stored (300 mod 256 = 44) and the cursor
  // stays; then 12 is accepted and the form moves on.
  const int code = runFormWith("Home \"300\" Enter snap:kept Home \"12\" Enter Esc",
                               [](Form&) { program.stayWhenAbove = 255; });
  EXPECT_EQ(code, -1);
  EXPECT_EQ(program.checkHookCalls, (std::vector<int>{1, 1, 2}));
  EXPECT_EQ(program.fieldHookCalls, (std::vector<int>{1, 1, 2}));
  EXPECT_EQ(program.small, 12);
  const simtest::Snapshot snap = simtest::readSnapshot(tbtest::snapDir(), "kept");
  EXPECT_EQ(snap.cursorY, 3);
  EXPECT_EQ(snap.textAt(11, 3, 3), " 44");  // the stored value shown again
}

TEST(Form, StayOnFieldAlsoKeepsTheFormOpenAfterEsc) {
  const int code = runFormWith("Esc Esc", [](Form&) { program.stayOnEscOnce = 1; });
  EXPECT_EQ(code, -1);
  EXPECT_EQ(program.checkHookCalls, (std::vector<int>{1, 1}));
  // With only one Esc the form would ask for another key.
  EXPECT_EQ(runFormWith("Esc", [](Form&) { program.stayOnEscOnce = 1; }), 124);
}

TEST(Form, NumberFieldsAreJoinedAndRightAligned) {
  // "   12" edited to "3  1" (Home, 3): the blanks go, 31 is stored and shown.
  runWithKeys("Home \"3\" Enter snap:joined Esc", [] {
    program = Program{};
    std::int32_t wide = 12;
    Form form;
    addField(form, 2, 2, "N ", wide, 5);
    addField(form, 2, 3, "M ", program.small, 3);
    runForm(form);
    EXPECT_EQ(wide, 31);
  });
  const simtest::Snapshot snap = simtest::readSnapshot(tbtest::snapDir(), "joined");
  EXPECT_EQ(snap.textAt(4, 2, 5), "   31");
  EXPECT_EQ(snap.cellAttr(8, 2), 0x1F);
}

// Every number kind is shown again right-aligned as soon as the key that
// moves on from it is pressed, before the next field is edited.
TEST(Form, EveryNumberFieldIsRightAlignedRightAfterItsEdit) {
  struct Numbers {
    std::uint8_t byte = 12;
    std::uint16_t word = 12;
    std::int16_t integer = 12;
    std::int32_t longInt = 12;
    Real48 real = 1.5;
  };
  struct AlignCase {
    int field;          // 1 to 5, row field + 1
    const char* key;    // that leaves the field
    const char* shown;  // the last cell but one deleted, the rest right-aligned
  };
  const AlignCase cases[] = {
      {1, "Enter", "  2"},      {2, "Tab", "    2"}, {3, "Down", "    2"},  {4, "Up", "    2"},
      {5, "Enter", "     1.0"}, {1, "Up", "  2"},    {3, "Enter", "    2"}, {5, "Up", "     1.0"},
  };
  const int widths[] = {3, 5, 5, 5, 8};
  for (const AlignCase& c : cases) {
    std::string keys;
    for (int i = 1; i < c.field; ++i) keys += "Tab ";
    // The edited text, e.g. " 2 " or "    1.0 ", is no longer right-aligned.
    keys += std::string("End Backspace ") + c.key + " snap:after Esc";
    Numbers numbers;
    runWithKeys(keys, [&] {
      Form form;
      form.leaveAfterLast = false;
      addField(form, 2, 2, "B ", numbers.byte, 3);
      addField(form, 2, 3, "W ", numbers.word, 5);
      addField(form, 2, 4, "I ", numbers.integer, 5);
      addField(form, 2, 5, "L ", numbers.longInt, 5);
      addField(form, 2, 6, "R ", numbers.real, 8, 2);
      runForm(form);
    });
    const simtest::Snapshot snap = simtest::readSnapshot(tbtest::snapDir(), "after");
    const int row = c.field + 1;
    const int width = widths[c.field - 1];
    EXPECT_EQ(snap.textAt(4, row, width), c.shown) << keys;
    for (int column = 4; column < 4 + width; ++column) {
      EXPECT_EQ(snap.cellAttr(column, row), 0x1F) << keys << ", column " << column;
    }
    EXPECT_NE(snap.cursorY, row) << keys << ": moved on";
  }
}

TEST(Form, YesNoTextAndCharFieldsStoreTheirValues) {
  runWithKeys("\"J\" Enter End \" M\" Enter \"q\" Enter Esc", [] {
    program = Program{};
    program.name = "Otto";
    char letter = 'a';
    Form form;
    addField(form, 2, 2, "J/N ", program.yes, 1);
    addField(form, 2, 3, "Name ", program.name, 10);
    addField(form, 2, 4, "Zeichen ", letter, 1);
    form.leaveAfterLast = false;
    runForm(form);
    EXPECT_TRUE(program.yes);
    EXPECT_EQ(program.name, "Otto M");
    EXPECT_EQ(letter, 'q');
  });
}

TEST(Form, ASecondRunStartsWhereTheFirstEnded) {
  program = Program{};
  runWithKeys("Tab Tab Esc Esc", [] {
    Form form;
    form.fieldHook = recordFieldHook;
    addFields(form);
    runForm(form);
    EXPECT_EQ(form.state.currentField, 3);
    addFields(form);
    runForm(form);
  });
  EXPECT_EQ(program.fieldHookCalls, (std::vector<int>{1, 2, 3, 3}));
}

TEST(Form, PerFieldHooksRunBeforeTheProgramWideOnes) {
  static std::vector<std::string> calls;
  calls.clear();
  runWithKeys("Esc", [] {
    Form form;
    std::int32_t value = 0;
    addField(form, 1, 1, "A ", value, 3, 0,
             {.fieldHook = [](FormState&) { calls.push_back("field own"); },
              .checkHook = [](FormState&) { calls.push_back("check own"); }});
    form.fieldHook = [](FormState&) { calls.push_back("field all"); };
    form.checkHook = [](FormState&) { calls.push_back("check all"); };
    runForm(form);
  });
  EXPECT_EQ(calls, (std::vector<std::string>{"field own", "field all", "check own", "check all"}));
}

TEST(Form, ARealFieldReadsADecimalCommaAndRefusesWhatIsNoNumber) {
  const std::string clear = "Down Home Del Del Del Del Del Del Del Del ";
  struct RealCase {
    const char* typed;  // into field 2, which holds 1.5, then Enter
    bool refused;       // the message, the old value and the cursor stay
    double stored;
    const char* shown;  // field 2 after the pass, as typed with a point
  };
  const RealCase cases[] = {
      {"\"1,25\"", false, 1.25, "    1.25"}, {"\"-,5\"", false, -0.5, "     -.5"},
      {"\"1.2.3\"", true, 1.5, "    1.50"},  {"\"1,2,3\"", true, 1.5, "    1.50"},
      {"\"-\"", true, 1.5, "    1.50"},      {"", true, 1.5, "    1.50"},
  };
  for (const RealCase& c : cases) {
    const std::string keys =
        clear + c.typed + " Enter" + (c.refused ? " snap:box Space" : "") + " snap:after Esc";
    EXPECT_EQ(runFormWith(keys), -1) << c.typed;
    EXPECT_EQ(program.real.value(), Real48(c.stored).value()) << c.typed;
    EXPECT_EQ(endState.currentField, c.refused ? 2 : 3) << c.typed;
    // The refused pass calls no check hook; the Esc pass after it does.
    const std::vector<int> checked = c.refused ? std::vector<int>{1, 2} : std::vector<int>{1, 2, 3};
    EXPECT_EQ(program.checkHookCalls, checked) << c.typed;
    const simtest::Snapshot after = simtest::readSnapshot(tbtest::snapDir(), "after");
    EXPECT_EQ(after.textAt(11, 4, 8), c.shown) << c.typed;
    if (c.refused) {
      EXPECT_TRUE(simtest::readSnapshot(tbtest::snapDir(), "box").shows(kNotANumberMessage))
          << c.typed;
    }
  }
}

TEST(Form, AHookKeyInARealFieldDropsTheTextWithoutAMessage) {
  EXPECT_EQ(runFormWith("Down Home \"1.2.\" F1 Esc"), -1);
  EXPECT_EQ(program.real.value(), Real48(1.5).value());
}

}  // namespace
}  // namespace toolbox
