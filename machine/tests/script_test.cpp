// The headless key script: its grammar, and how its keys, waits and
// snapshots reach a program that asks for input.
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "machine/crt.h"
#include "machine/dos.h"
#include "machine/src/key_script.h"
#include "machine/src/keys.h"
#include "machine/tests/headless_fixture.h"

namespace {

using machinetest::HeadlessTest;
using Bytes = std::vector<int>;

// Fixture helpers that run a program body against a key script until the script is used up.
class ScriptTest : public HeadlessTest {
 protected:
  // Every key byte the script delivers to readkey, until it is used up.
  Bytes readAll(const std::string& script) {
    start(script);
    Bytes bytes;
    // The endless loop ends only when the script runs out; runHeadless then returns 124.
    const int code = machine::runHeadless([&] {
      for (;;) bytes.push_back(static_cast<std::uint8_t>(crt::readkey()));
    });
    EXPECT_EQ(code, 124) << script;
    return bytes;
  }

  // What a loop that reads "all waiting keys" after each wait sees.
  std::vector<Bytes> readBatches(const std::string& script) {
    start(script);
    std::vector<Bytes> batches;
    machine::runHeadless([&] {
      for (;;) {
        // The first readkey waits for a key, then every key already waiting is drained into the
        // same batch; this shows which keys the script delivers together.
        Bytes batch{static_cast<std::uint8_t>(crt::readkey())};
        while (crt::keypressed()) batch.push_back(static_cast<std::uint8_t>(crt::readkey()));
        batches.push_back(batch);
      }
    });
    return batches;
  }
};

// Extended keys give 0 followed by a scan code; quoted text gives code page bytes, with '?' for
// each character that has none; ext:/chr: give raw bytes; brackets only group; wait, snap, extra
// whitespace and empty input give no bytes.
TEST_F(ScriptTest, EveryTokenKindDeliversItsBytes) {
  struct Case {
    std::string script;
    Bytes bytes;
  };
  const Case cases[] = {
      {"Esc Enter Tab Backspace Space", {27, 13, 9, 8, 32}},
      {"Up Down Left Right", {0, 72, 0, 80, 0, 75, 0, 77}},
      {"Home End PgUp PgDn Ins Del", {0, 71, 0, 79, 0, 73, 0, 81, 0, 82, 0, 83}},
      {"F1 F2 F9 F10", {0, 59, 0, 60, 0, 67, 0, 68}},
      {"Alt-X Alt-E Alt-D Alt-A Alt-Z Alt-q", {0, 45, 0, 18, 0, 32, 0, 30, 0, 44, 0, 16}},
      {"Ctrl-R Ctrl-A Ctrl-Z ctrl-c", {18, 1, 26, 3}},
      {"\"a B;\"", {'a', ' ', 'B', ';'}},
      {"\"äöüßÄÖÜ\"", {0x84, 0x94, 0x81, 0xE1, 0x8E, 0x99, 0x9A}},
      {"\"\u20AC\"", {'?'}},
      // Four bytes in UTF-8, one character: one '?', and the next ones whole.
      {"\"a\U0001F600b\u00E4\U0001D11E\"", {'a', '?', 'b', 0x84, '?'}},
      {"\"\"", {}},
      {"ext:45 ext:0 chr:65 chr:0 chr:255", {0, 45, 0, 0, 65, 0, 255}},
      {"[ Up \"x\" chr:1 ]", {0, 72, 'x', 1}},
      {"[Up Down]Esc", {0, 72, 0, 80, 27}},
      {"wait:10 snap:a Esc", {27}},
      {"  \n\tEsc\r\n  Enter \n", {27, 13}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(readAll(c.script), c.bytes) << c.script;
}

// Host text goes through the same code page mapping as quoted script text; control characters such
// as tab and DEL are dropped instead of typed.
TEST_F(ScriptTest, HostTypedTextBecomesCodePageKeysWithOneReplacementEach) {
  struct Case {
    std::string typed;  // UTF-8, as a window or a browser page hands it over
    Bytes bytes;
  };
  const Case cases[] = {
      {"a\U0001F600b", {'a', '?', 'b'}},
      {"\U0001F600\U0001F600x", {'?', '?', 'x'}},
      {"\u00DF\u20AC\u00FC", {0xE1, '?', 0x81}},
      {"a\tb\x7F", {'a', 'b'}},  // control characters are not typed
  };
  for (const Case& c : cases) {
    start("");
    Bytes bytes;
    machine::runHeadless([&] {
      // typeHostText queues its keys at once, so the keypressed loop in the same run drains all of
      // them.
      machine::keys::typeHostText(c.typed);
      while (crt::keypressed()) bytes.push_back(static_cast<std::uint8_t>(crt::readkey()));
    });
    EXPECT_EQ(bytes, c.bytes) << c.typed;
  }
}

// Alt with a letter gives an extended key whose scan code counts along the keyboard rows, e.g. X
// is third in the ZXCVBNM row, so Alt-X is 44 + 1 = 45; Ctrl with a letter gives the letter's
// position in the alphabet, e.g. Ctrl-R is 18.
TEST(KeyTables, AltLettersGiveScanCodesOfKeyboardRows) {
  // The letter keys' scan codes run along the rows of the PC keyboard.
  const struct {
    const char* letters;
    int firstScanCode;
  } rows[] = {{"QWERTYUIOP", 16}, {"ASDFGHJKL", 30}, {"ZXCVBNM", 44}};
  int letters = 0;
  for (const auto& row : rows) {
    for (int i = 0; row.letters[i] != 0; ++i, ++letters) {
      const char letter = row.letters[i];
      // A KeyCode is {extended, code}; true means the byte pair 0 followed by code.
      const machine::keys::KeyCode expected{true, static_cast<std::uint8_t>(row.firstScanCode + i)};
      EXPECT_EQ(machine::keys::altLetter(letter), expected) << letter;
      EXPECT_EQ(machine::keys::keyByName(std::string("Alt-") + letter), expected) << letter;
      const machine::keys::KeyCode control{false, static_cast<std::uint8_t>(letter - 'A' + 1)};
      EXPECT_EQ(machine::keys::keyByName(std::string("Ctrl-") + letter), control) << letter;
    }
  }
  // 10 + 9 + 7 = 26, so every letter is checked exactly once.
  EXPECT_EQ(letters, 26);
  EXPECT_FALSE(machine::keys::altLetter('1').has_value());
}

TEST(KeyTables, HostKeysGiveThePcKeysOfTheirModifiers) {
  using machine::keys::HostKey;
  using machine::keys::KeyCode;
  // The fields are set in the order shift, ctrl, alt, the same order in which the failure label
  // prints them.
  const machine::keys::HostModifiers none, shift{true, false, false}, ctrl{false, true, false},
      alt{false, false, true}, altShift{true, false, true}, ctrlShift{true, true, false};
  struct Case {
    std::optional<HostKey> key;
    machine::keys::HostModifiers held;
    std::optional<KeyCode> expected;
    bool typesText;
  };
  // Each helper returns an optional HostKey, empty for input it does not map, as checked at the
  // end.
  const auto F = [](int n) { return machine::keys::hostFunctionKey(n); };
  const auto letter = [](char c) { return machine::keys::hostLetter(c); };
  const auto digit = [](int d) { return machine::keys::hostDigit(d); };
  // Function keys move to a separate scan code range for each modifier; Tab and Backspace change
  // their code only for some modifiers; a plain or shifted key that types text yields no key, and
  // Ctrl or Alt held with a key that has no combination (or with no key) yields neither a key nor
  // text.
  const Case cases[] = {
      {F(1), none, KeyCode{true, 59}, false},
      {F(10), shift, KeyCode{true, 93}, false},
      {F(1), ctrl, KeyCode{true, 94}, false},
      {F(10), alt, KeyCode{true, 113}, false},
      {F(2), altShift, KeyCode{true, 105}, false},  // Alt counts before Shift
      {F(11), alt, KeyCode{true, 133}, false},      // F11 and F12 take no modifiers
      {F(12), ctrl, KeyCode{true, 134}, false},
      {HostKey::kTab, none, KeyCode{false, 9}, false},
      {HostKey::kTab, shift, KeyCode{true, 15}, false},
      {HostKey::kTab, altShift, KeyCode{true, 15}, false},
      {HostKey::kTab, ctrl, KeyCode{false, 9}, false},
      {HostKey::kBackspace, ctrl, KeyCode{false, 127}, false},
      {HostKey::kBackspace, alt, KeyCode{false, 8}, false},
      {HostKey::kEnter, ctrl, KeyCode{false, 13}, false},
      {HostKey::kEsc, shift, KeyCode{false, 27}, false},
      {HostKey::kUp, ctrlShift, KeyCode{true, 72}, false},
      {HostKey::kDel, alt, KeyCode{true, 83}, false},
      {letter('x'), alt, KeyCode{true, 45}, false},
      {letter('R'), ctrl, KeyCode{false, 18}, false},
      {letter('a'), ctrlShift, KeyCode{false, 1}, false},
      {digit(1), alt, KeyCode{true, 120}, false},
      {digit(0), alt, KeyCode{true, 129}, false},
      // Keys that type: their text, unless a combination is held.
      {letter('a'), none, std::nullopt, true},
      {letter('a'), shift, std::nullopt, true},
      {digit(5), ctrl, std::nullopt, false},
      {std::nullopt, none, std::nullopt, true},
      {std::nullopt, alt, std::nullopt, false},
  };
  for (const Case& c : cases) {
    const machine::keys::HostKeyPress press = machine::keys::translateHostKey(c.key, c.held);
    // Label for failure messages: the key as a number, or "none", followed by the three modifier
    // flags.
    const std::string which =
        (c.key ? std::to_string(static_cast<int>(*c.key)) : std::string("none")) + " shift " +
        std::to_string(c.held.shift) + " ctrl " + std::to_string(c.held.ctrl) + " alt " +
        std::to_string(c.held.alt);
    EXPECT_EQ(press.key, c.expected) << which;
    EXPECT_EQ(press.typesText, c.typesText) << which;
  }
  // F13 is outside the function keys, and '1' is not a letter, so both give no HostKey.
  EXPECT_FALSE(machine::keys::hostFunctionKey(13).has_value());
  EXPECT_FALSE(machine::keys::hostLetter('1').has_value());
}

TEST(KeyTables, CtrlAndAltTogetherOrWithAltGrMakeNoCombination) {
  using machine::keys::HostModifiers;
  const auto held = [](bool ctrl, bool alt, bool altGraph) {
    // The first argument (false here) is shift; Ctrl and Alt held together, or either of them with
    // AltGr, clear both flags, so that AltGr characters still type.
    const HostModifiers m = HostModifiers::fromHeld(false, ctrl, alt, altGraph);
    return std::pair{m.ctrl, m.alt};
  };
  EXPECT_EQ(held(true, false, false), std::pair(true, false));
  EXPECT_EQ(held(false, true, false), std::pair(false, true));
  EXPECT_EQ(held(true, true, false), std::pair(false, false));
  EXPECT_EQ(held(true, false, true), std::pair(false, false));
  EXPECT_EQ(held(false, true, true), std::pair(false, false));
}

// Parsing throws std::invalid_argument with the offending token in double quotes. F11 is refused
// here even though the host key table knows it, and nesting or placing wait and snap inside
// brackets is refused as well.
TEST_F(ScriptTest, UnknownTokenIsRefusedNamingIt) {
  struct Case {
    std::string script;
    std::string named;
  };
  const Case cases[] = {
      {"Esc Foo Enter", "Foo"},
      {"F11", "F11"},
      {"Alt-1", "Alt-1"},
      {"Ctrl-", "Ctrl-"},
      {"a", "a"},
      {"ext:256", "ext:256"},
      {"chr:", "chr:"},
      {"chr:x1", "chr:x1"},
      {"wait:-5", "wait:-5"},
      {"snap:", "snap:"},
      {"snap:a/b", "snap:a/b"},
      {"Esc \"open", "\"open"},
      {"[ Esc", "["},
      {"Esc ]", "]"},
      {"[ [ Esc ] ]", "["},
      {"[ wait:5 ]", "wait:5"},
      {"[ snap:x ]", "snap:x"},
  };
  for (const Case& c : cases) {
    try {
      machine::keys::parseKeyScript(c.script);
      ADD_FAILURE() << "accepted: " << c.script;
    } catch (const std::invalid_argument& error) {
      // Searches for the name in quotes, so a message that only contains it as a substring of
      // other text does not pass.
      EXPECT_NE(std::string(error.what()).find("\"" + c.named + "\""), std::string::npos)
          << c.script << " -> " << error.what();
    }
    // startHeadless parses the script too and rejects it before any program runs.
    machine::HeadlessOptions options;
    options.script = c.script;
    EXPECT_THROW(machine::startHeadless(options), std::invalid_argument) << c.script;
  }
}

// Keys outside brackets come one per readkey wake-up, even the characters of one quoted string;
// only brackets make keys arrive together.
TEST_F(ScriptTest, ReadAllLoopSeesExactlyTheGroups) {
  struct Case {
    std::string script;
    std::vector<Bytes> batches;
  };
  const Case cases[] = {
      {"[Up Up Down] Esc", {{0, 72, 0, 72, 0, 80}, {27}}},
      {"Up Up", {{0, 72}, {0, 72}}},
      {"\"ab\" [\"cd\"]", {{'a'}, {'b'}, {'c', 'd'}}},
      {"[F1] [Esc Esc] wait:100 [Enter]", {{0, 59}, {27, 27}, {13}}},
  };
  for (const Case& c : cases) EXPECT_EQ(readBatches(c.script), c.batches) << c.script;
}

// keypressed on an empty buffer already pulls the next script key, so the loop never spins and
// polls stays 0.
TEST_F(ScriptTest, KeypressedOnEmptyBufferAsksForInput) {
  start("Esc");
  int polls = 0;
  char key = 0;
  machine::runHeadless([&] {
    while (!crt::keypressed()) ++polls;
    key = crt::readkey();
  });
  EXPECT_EQ(polls, 0);
  EXPECT_EQ(key, 27);
}

// The wait starts after Enter is read, and keypressed stays false until the virtual clock passes
// it; each delay(10) moves the clock on, so at least 50 turns pass and Esc arrives in the first 10
// ms step at or after 500.
TEST_F(ScriptTest, WaitHoldsNextKeyBackInVirtualTime) {
  start("Enter wait:500 Esc");
  std::uint64_t escAtMs = 0;
  int frames = 0;
  machine::runHeadless([&] {
    crt::readkey();
    while (!crt::keypressed()) {
      ++frames;
      crt::delay(10);
    }
    escAtMs = machine::frontEnd().nowMs();
    EXPECT_EQ(crt::readkey(), 27);
  });
  EXPECT_GE(escAtMs, 500u);
  EXPECT_LT(escAtMs, 520u);
  EXPECT_GE(frames, 50);
}

// Trace: Esc at 0; delay brings the clock to 20, where the next readkey starts wait:300, so Enter
// comes at 320; delay gives 340; wait:0 adds nothing, so Tab comes at 340.
TEST_F(ScriptTest, BlockingReadAdvancesClockToEndOfWait) {
  start("Esc wait:300 Enter wait:0 Tab");
  std::vector<std::uint64_t> times;
  machine::runHeadless([&] {
    for (;;) {
      crt::readkey();
      times.push_back(machine::frontEnd().nowMs());
      crt::delay(20);
    }
  });
  EXPECT_EQ(times, (std::vector<std::uint64_t>{0, 320, 340}));
}

// Trace: Esc at 0; the loop asks again at 50, which starts the 200 ms wait; the run ends when the
// clock reaches 250, with code 124, having recorded 250 last.
TEST_F(ScriptTest, WaitAtEndLetsTheProgramRunBeforeFinal) {
  start("Esc wait:200");
  std::uint64_t endedAtMs = 0;
  const int code = machine::runHeadless([&] {
    crt::readkey();
    for (;;) {
      endedAtMs = machine::frontEnd().nowMs();
      if (crt::keypressed()) crt::readkey();
      crt::delay(50);
    }
  });
  EXPECT_EQ(code, 124);
  EXPECT_EQ(endedAtMs, 250u) << "the wait starts when the program next asks (at 50 ms)";
}

// A snap is written when the program next asks for a key, after the writes before that readkey, so
// each file shows one more letter; the final snapshot is taken when the used-up script ends the
// run.
TEST_F(ScriptTest, SnapShowsScreenBeforeNextKey) {
  start("snap:first Esc snap:second Enter");
  machine::runHeadless([&] {
    crt::write("A");
    crt::readkey();
    crt::write("B");
    crt::readkey();
    crt::write("C");
    crt::readkey();
  });
  EXPECT_EQ(simtest::readSnapshot(dir.path(), "first").textAt(1, 1, 3), "A  ");
  EXPECT_EQ(simtest::readSnapshot(dir.path(), "second").textAt(1, 1, 3), "AB ");
  EXPECT_EQ(simtest::readSnapshot(dir.path(), "final").textAt(1, 1, 3), "ABC");
}

// The second readkey finds the script used up, so the body never goes on: the final snapshot shows
// "done", and no exit snapshot exists.
TEST_F(ScriptTest, UsedUpScriptWritesFinalAndEndsWith124) {
  start("Esc");
  bool endedAfterScript = true;
  const int code = machine::runHeadless([&] {
    crt::readkey();
    crt::write("done");
    crt::readkey();
    endedAfterScript = false;
  });
  EXPECT_EQ(code, 124);
  EXPECT_TRUE(endedAfterScript);
  EXPECT_EQ(simtest::readSnapshot(dir.path(), "final").textAt(1, 1, 4), "done");
  EXPECT_FALSE(dir.exists("exit.json"));
}

// A loop that only polls keypressed also ends when the empty script is used up, and it still
// writes the final image.
TEST_F(ScriptTest, UsedUpScriptEndsAPollingLoopToo) {
  start("");
  EXPECT_EQ(machine::runHeadless([] {
              for (;;) {
                if (crt::keypressed()) crt::readkey();
                crt::delay(10);
              }
            }),
            124);
  EXPECT_TRUE(dir.exists("final.png"));
}

// A ProgramExit carries its code out of runHeadless and writes an exit snapshot instead of a final
// one; a body that just returns gives -1 and also writes exit.
TEST_F(ScriptTest, ProgramEndingByItselfWritesExitWithItsCode) {
  start("Esc Esc");
  EXPECT_EQ(machine::runHeadless([] {
              crt::readkey();
              crt::write("bye");
              throw machine::ProgramExit{7};
            }),
            7);
  EXPECT_EQ(simtest::readSnapshot(dir.path(), "exit").textAt(1, 1, 3), "bye");
  EXPECT_FALSE(dir.exists("final.json"));

  start("");
  EXPECT_EQ(machine::runHeadless([] { crt::write("ok"); }), -1) << "returned normally";
  EXPECT_EQ(simtest::readSnapshot(dir.path(), "exit").textAt(1, 1, 2), "ok");
}

TEST_F(ScriptTest, ClockStartsAtSimClockAndAdvancesWithDelay) {
  struct Case {
    std::string clock;
    unsigned delayMs;
    int hour, minute, second, hundredths;
  };
  // Trace: 08:30:15 plus 1250 ms is 08:30:16.25; 23:59:59 plus 1500 ms wraps past midnight to
  // 00:00:00.50; a clock string that does not parse starts at 12:00:00.
  const Case cases[] = {
      {"12:00:00", 0, 12, 0, 0, 0},
      {"08:30:15", 1250, 8, 30, 16, 25},
      {"23:59:59", 1500, 0, 0, 0, 50},
      {"nonsense", 0, 12, 0, 0, 0},
  };
  for (const Case& c : cases) {
    start("", c.clock);
    crt::delay(c.delayMs);
    int hour = -1, minute = -1, second = -1, hundredths = -1;
    machine::frontEnd().timeOfDay(hour, minute, second, hundredths);
    EXPECT_EQ(hour, c.hour) << c.clock;
    EXPECT_EQ(minute, c.minute) << c.clock;
    EXPECT_EQ(second, c.second) << c.clock;
    EXPECT_EQ(hundredths, c.hundredths) << c.clock;
  }
}

// At 08:30:16.25 the registers are CX = 08h:1Eh and DX = 10h:19h, which concatenate to 0x081E1019;
// two runs show that the same start and delay give the same seed.
TEST_F(ScriptTest, RandomizeWithoutSeedTakesTheVirtualClock) {
  // DOS gives the time as CX = hour:minute, DX = second:hundredths.
  for (int run = 0; run < 2; ++run) {
    start("", "08:30:15");
    crt::delay(1250);
    dos::randomize();
    EXPECT_EQ(dos::randSeed(), 0x081E1019u) << "run " << run;
  }
}

TEST_F(ScriptTest, SeedComesFromOptions) {
  // Without a seed option, frontEnd() reports no fixed seed.
  EXPECT_FALSE(machine::frontEnd().fixedSeed().has_value());
  machine::HeadlessOptions options;
  options.seed = 42;
  options.snapDir = dir.path().string();
  machine::startHeadless(options);
  EXPECT_EQ(machine::frontEnd().fixedSeed(), 42u);
}

// Each tones.log line is start ms, frequency and duration: 440 Hz runs from 100 to 300; 880 Hz
// from 300 for 50; the second nosound adds nothing; the bell logs 800 Hz for 100 at 350; the 1000
// Hz tone still sounding at the end is closed at 30 ms. text.log keeps the numeric arguments and
// converts the code page text to UTF-8.
TEST_F(ScriptTest, TonesAndTextAreLogged) {
  start("");
  machine::runHeadless([] {
    crt::delay(100);
    crt::sound(440);
    crt::delay(200);
    crt::sound(880);  // a new tone ends the previous one
    crt::delay(50);
    crt::nosound();
    crt::nosound();
    crt::writeChar('\a');
    crt::sound(1000);
    crt::delay(30);  // still sounding when the program ends
    machine::frontEnd().logText(1, 10, 20, 14, 7, 4,
                                "Gr\x94\xE1"
                                "e");
  });
  EXPECT_EQ(simtest::readLogLines(dir.path() / "tones.log"),
            (std::vector<std::string>{"100 440 200", "300 880 50", "350 800 100", "350 1000 30"}));
  EXPECT_EQ(simtest::readLogLines(dir.path() / "text.log"),
            (std::vector<std::string>{"1 10 20 14 7 4 Größe"}));
}

}  // namespace
