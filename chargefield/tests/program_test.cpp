// The program end to end on the headless machine: the start screen and the
// record file, the form's checks and help boxes, the picture with its keys
// and the way back to the form, the farewell screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "machine/testing/sim_run.h"
#include "machine/vga.h"
#include "reference.h"
#include "toolbox/screen.h"

namespace {

// The explicit length 24 is needed because the literal contains NUL bytes, where the const char*
// constructor would stop. Its layout is the one the record helper in profile_test writes.
const std::string kDefaultRecord(
    "\x4B\0\0\0\x64\0\0\0\xC8\0\0\0\x64\0\0\0\x1E\0\xF6\xFF\x01\0\x01\x01", 24);

// Runs the program in the directory with the script and no extra environment.
simtest::RunResult run(const simtest::TempDir& dir, const std::string& script) {
  return simtest::runProgram(PROGRAM_EXE, dir.path(), script);
}

// Number of characters of a UTF-8 text.
int length(const std::string& utf8) {
  // Counts only bytes that do not have the form 10xxxxxx, so each UTF-8 character counts once: "ü"
  // is two bytes but length 1.
  return static_cast<int>(
      std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// Removes only the first occurrence of `word` and reports through `found` whether there was one.
std::string withoutFirst(std::string text, const std::string& word, bool& found) {
  const std::size_t at = text.find(word);
  found = at != std::string::npos;
  if (found) text.erase(at, word.size());
  return text;
}

// Checks that the snapshot shows the message box of `text` (with its
// markup) line by line at the box's place. Returns whether it sounds the
// alarm.
bool expectBox(const simtest::Snapshot& snap, const std::string& text, const std::string& what) {
  bool centred = false, quiet = false;
  // CENTERED and QUIET are markup, not box text; QUIET marks a box that sounds no alarm.
  std::string body = withoutFirst(withoutFirst(text, "CENTERED", centred), "QUIET", quiet);
  // Spaces around the whole text are trimmed. A text of spaces only becomes empty: the npos from
  // find_first_not_of erases everything, and npos + 1 wraps to 0.
  body.erase(0, body.find_first_not_of(' '));
  body.erase(body.find_last_not_of(' ') + 1);
  std::vector<std::string> lines;
  std::stringstream in(body);
  for (std::string line; std::getline(in, line, ';');) lines.push_back(line);
  // getline drops a final empty piece, so a trailing ';' is turned back into an empty last line
  // here.
  if (!body.empty() && body.back() == ';') lines.push_back("");
  int maxLen = 0;
  for (const std::string& line : lines) maxLen = std::max(maxLen, length(line));
  const int s = static_cast<int>(lines.size()) - 1;
  // The box is centred on column 38 and row 10. For three lines with the longest 46 characters,
  // left = 38 - 23 = 15 and top = 10 - 1 = 9, so the text starts at column 17 on rows 10 to 12.
  const int left = 38 - maxLen / 2;
  const int top = 10 - s / 2;
  EXPECT_EQ(snap.cellAttr(left, top), 0x4F) << what << ": no box frame";
  for (int k = 0; k <= s; ++k) {
    const std::string shown =
        (centred ? std::string((maxLen - length(lines[k])) / 2, ' ') : "") + lines[k];
    EXPECT_EQ(snap.textAt(left + 2, top + 1 + k, length(shown)), shown)
        << what << ", line " << k + 1;
  }
  return !quiet;
}

// One line of tones.log: start time in ms, frequency in Hz, duration in ms.
struct Tone {
  long long startMs;
  int hz;
  int durationMs;
};
std::vector<Tone> tones(const simtest::TempDir& dir) {
  std::vector<Tone> result;
  for (const std::string& line : simtest::readLogLines(dir.path() / "tones.log")) {
    Tone t{};
    // The Tone is value-initialised, so fields a short line does not supply stay zero.
    std::istringstream(line) >> t.startMs >> t.hz >> t.durationMs;
    result.push_back(t);
  }
  return result;
}
// Counts tones by frequency and duration only, whenever they started.
int countTones(const std::vector<Tone>& all, int hz, int durationMs) {
  return static_cast<int>(std::count_if(all.begin(), all.end(), [&](const Tone& t) {
    return t.hz == hz && t.durationMs == durationMs;
  }));
}

// The value cells of the ten fields: (column, row, width).
struct Cell {
  int column, row, width;
};
// Listed in form order: positions of width 3, charges of width 4, then four one-character fields.
// The help test finds field n's row at index n - 1.
const Cell kFieldCells[10] = {{22, 8, 3},  {34, 8, 3},  {26, 9, 4},  {22, 11, 3}, {34, 11, 3},
                              {26, 12, 4}, {35, 14, 1}, {18, 15, 1}, {23, 16, 1}, {45, 16, 1}};

// Reads each field's value cell as shown, including its leading spaces.
std::vector<std::string> fieldTexts(const simtest::Snapshot& snap) {
  std::vector<std::string> texts;
  for (const Cell& c : kFieldCells) texts.push_back(snap.textAt(c.column, c.row, c.width));
  return texts;
}

TEST(Program, FirstStartCreatesTheRecordAndShowsTheDefaultsInTheForm) {
  simtest::TempDir dir;
  // The script only takes a snapshot and leaves the form open, and such runs are expected to end
  // with 124, as in the other scripts that stop without quitting.
  const auto result = run(dir, "snap:form");
  EXPECT_EQ(result.exitCode, 124);
  // With no record present, the first start writes the default record.
  EXPECT_EQ(dir.readFile("Lad_bild.rec"), kDefaultRecord);

  const auto form = simtest::readSnapshot(dir.path(), "form");
  // Values are shown right-aligned in their cells, so 75 appears as " 75" and -10 as " -10".
  EXPECT_EQ(fieldTexts(form), (std::vector<std::string>{" 75", "100", "  30", "200", "100", " -10",
                                                        "+", "1", "j", "n"}));
  EXPECT_EQ(form.textAt(7, 8, 15), "Kugel1, X-Pos: ");
  EXPECT_EQ(form.textAt(7, 16, 16), "hohe Auflösung: ");
  EXPECT_EQ(form.textAt(35, 16, 10), "Beenden ? ");
  // The headline names the potential, in the window's row as before.
  EXPECT_EQ(form.text[5],
            "    ║      Dieses Programm zeigt das Potential von Coulomb-Ladungen!     ║" +
                std::string(6, ' '));
  EXPECT_EQ(form.textAt(55, 8, 19), "Physik-Simulationen");
  EXPECT_EQ(form.cellAttr(55, 8), 0xF4) << "blinking red on light grey";
  EXPECT_EQ(form.textAt(55, 13, 15), "Eingabebereich:");
  EXPECT_EQ(form.textAt(55, 14, 12), "10..290     ");
  EXPECT_EQ(form.cellAttr(55, 14), 0x70);
  EXPECT_EQ(form.textAt(1, 25, 7), " 1Hilfe");
  EXPECT_EQ(form.textAt(41, 25, 6), " 6Info");
  EXPECT_EQ(form.textAt(73, 25, 6), "10Bild");
  EXPECT_EQ(form.cellAttr(22, 8), toolbox::kSelectionAttr) << "field 1 is being edited";
  EXPECT_EQ(form.cellAttr(34, 8), 0x1F);

  // The window: its frame from column 5 to 74 and row 5 to 18, its shadow
  // two columns wide on the right, the blue desktop around.
  EXPECT_EQ(form.textAt(5, 5, 1), "╔");
  EXPECT_EQ(form.textAt(6, 5, 1), "═");
  EXPECT_EQ(form.textAt(74, 5, 1), "╗");
  EXPECT_EQ(form.textAt(5, 12, 1), "║");
  EXPECT_EQ(form.textAt(74, 12, 1), "║");
  EXPECT_EQ(form.textAt(5, 18, 1), "╚");
  EXPECT_EQ(form.textAt(74, 18, 1), "╝");
  for (int row : {5, 12, 18}) {
    // The frame is at columns 5 and 74; the desktop attribute 0x10 must appear just outside it at
    // column 4.
    EXPECT_EQ(form.cellAttr(4, row), 0x10) << "desktop left of the window, row " << row;
    EXPECT_EQ(form.cellAttr(5, row), 0x70) << "frame, row " << row;
    EXPECT_EQ(form.cellAttr(74, row), 0x70) << "frame, row " << row;
  }
  for (int row : {6, 12, 19}) {
    // The shadow is two columns, 75 and 76, and it runs one row lower than the frame, which ends
    // at row 18; that is why row 19 is checked.
    EXPECT_EQ(form.cellAttr(75, row), 0x08) << "shadow, row " << row;
    EXPECT_EQ(form.cellAttr(76, row), 0x08) << "shadow, row " << row;
    EXPECT_EQ(form.cellAttr(77, row), 0x10) << "desktop right of the shadow, row " << row;
  }
  EXPECT_EQ(form.cellAttr(75, 5), 0x10) << "no shadow beside the top row";
}

TEST(Program, RangeChecksRefuseOutOfRangeValuesAndEscStoresAndSaysGoodbye) {
  simtest::TempDir dir;
  // Home and Del clear field 1. "300" is refused, and Enter closes the box while leaving the
  // cursor in the field. "290" is accepted and moves on to field 2, and a plain Enter to field 3.
  // There "-201" and "201" are refused and "-200" is accepted, reaching field 4 on row 11. Esc
  // stores the record and ends.
  const auto result = run(dir,
                          "Home Del Del Del \"300\" Enter snap:refused300 Enter snap:stay1 "
                          "Home Del Del Del \"290\" Enter snap:field2 Enter "
                          "Home Del Del Del Del \"-201\" Enter snap:refusedMinus201 Enter "
                          "Home Del Del Del Del \"201\" Enter snap:refused201 Enter "
                          "Home Del Del Del Del \"-200\" Enter snap:field4 Esc");
  EXPECT_EQ(result.exitCode, 0);

  const char* kX = "Geben Sie Hier nur Werte zwischen 10 und 290 ein!";
  const char* kCharge = "Geben Sie Hier nur Werte zwischen -200 und 200 ein!";
  EXPECT_TRUE(expectBox(simtest::readSnapshot(dir.path(), "refused300"), kX, "300"));
  EXPECT_TRUE(expectBox(simtest::readSnapshot(dir.path(), "refusedMinus201"), kCharge, "-201"));
  EXPECT_TRUE(expectBox(simtest::readSnapshot(dir.path(), "refused201"), kCharge, "201"));
  // Each refusal sounds three 1000 Hz, 50 ms tones, so the three refusals give 9.
  EXPECT_EQ(countTones(tones(dir), 1000, 50), 9) << "three alarms";

  const auto stay = simtest::readSnapshot(dir.path(), "stay1");
  EXPECT_EQ(stay.cursorY, 8);
  EXPECT_GE(stay.cursorX, 22);
  EXPECT_LE(stay.cursorX, 24);
  EXPECT_EQ(stay.textAt(22, 8, 3), "300");
  const auto field2 = simtest::readSnapshot(dir.path(), "field2");
  EXPECT_EQ(std::make_pair(field2.cursorX, field2.cursorY), std::make_pair(34, 8));
  // Field 2 shows its own range, 10..190.
  EXPECT_EQ(field2.textAt(55, 14, 7), "10..190");
  const auto field4 = simtest::readSnapshot(dir.path(), "field4");
  EXPECT_EQ(field4.cursorY, 11);
  EXPECT_EQ(field4.textAt(26, 9, 4), "-200");

  std::string expected = kDefaultRecord;
  // 290 = 256 + 34, so its little-endian bytes are 0x22, 0x01, 0, 0. -200 as 16 bits is 0xFF38,
  // stored as 0x38, 0xFF.
  expected.replace(0, 4, std::string("\x22\x01\0\0", 4));  // 290
  expected.replace(16, 2, std::string("\x38\xFF", 2));     // -200
  EXPECT_EQ(dir.readFile("Lad_bild.rec"), expected);

  // "exit" is not requested in the script, yet it is read here as the screen the program leaves
  // behind when it ends.
  const auto bye = simtest::readSnapshot(dir.path(), "exit");
  EXPECT_EQ(bye.text[0].find_first_not_of(' '), std::string::npos);
  EXPECT_NE(bye.text[1].find("Physik-Simulationen"), std::string::npos);
  EXPECT_EQ(bye.text[2],
            "                              .......bis zum nächsten Mal in diesem Programm" +
                std::string(4, ' '));
  EXPECT_EQ(bye.attr, 0x87) << "blinking light grey is left set";
}

TEST(Program, SignAndColourModeFieldsCorrectThemselvesSilently) {
  simtest::TempDir dir;
  // Six Enters reach field 7. The "x" there becomes "+" and the "7" in field 8 becomes "1",
  // without any box. Up Up returns to field 7 for a "-", and a lone "-" in field 8 is corrected
  // again. Then "4" is stored in field 8, and "j" in field 10 ends the program.
  const auto result = run(dir,
                          "Enter Enter Enter Enter Enter Enter \"x\" Enter \"7\" Enter "
                          "snap:corrected Up Up \"-\" Enter \"-\" Enter snap:dash "
                          "Up \"4\" Enter snap:kept "
                          "Enter \"j\" Enter");
  EXPECT_EQ(result.exitCode, 0);
  const auto corrected = simtest::readSnapshot(dir.path(), "corrected");
  EXPECT_EQ(corrected.textAt(35, 14, 1), "+");
  EXPECT_EQ(corrected.textAt(18, 15, 1), "1");
  EXPECT_EQ(corrected.cursorY, 16) << "on to field 9";
  EXPECT_EQ(simtest::readSnapshot(dir.path(), "dash").textAt(18, 15, 1), "1")
      << "a lone minus is no colour mode";
  const auto kept = simtest::readSnapshot(dir.path(), "kept");
  EXPECT_EQ(kept.textAt(35, 14, 1), "-");
  EXPECT_EQ(kept.textAt(18, 15, 1), "4");
  EXPECT_EQ(countTones(tones(dir), 1000, 50), 0) << "no message box";

  std::string expected = kDefaultRecord;
  // Probe sign -1 as 16 bits fills bytes 20 and 21 with 0xFF; byte 22 holds colour mode 4.
  expected[20] = '\xFF';  // probe sign -1
  expected[21] = '\xFF';
  expected[22] = 4;
  EXPECT_EQ(dir.readFile("Lad_bild.rec"), expected);
}

TEST(Program, HelpBoxesPerFieldAndTheInformationBox) {
  // Field 3's F1 shows three boxes in turn. Only the first has no QUIET, so only the first sounds
  // the alarm.
  const std::vector<std::string> kPositionHelp = {
      "  Definieren Sie in den ersten 6 Eingabefeldern;Position und Ladung von zwei geladenen "
      "Kugeln(Coulomb-Ladungen). ",
      "  Wenn Sie die Eingaben beenden, zeigt das Programm das Potential,;also die Energie, die "
      "eine Probeladung in jedem Punkt hätte, durch;eine bestimmte Färbung des Punktes an.QUIET",
      "  An der rechten Seite sehen sie eine Skala,;deren Farben Werte von -100 bis +100 "
      ";\"willkürliche Einheiten\" repräsentieren.QUIET"};
  const std::string kInfo =
      "Ein Programm der Physik-Simulationen,;veröffentlicht unter der MIT-Lizenz. Es zeigt die "
      ";inhomogenen elektrischen Felder von geladenen Kugeln. ;Zu Risiken und Nebenwirkungen "
      "fragen Sie ihren Physik-Lehrer! CENTERED";
  struct Case {
    int field;
    const char* key;
    std::vector<std::string> boxes;
  };
  const Case cases[] = {
      {3, "F1", kPositionHelp},
      {7,
       "F1",
       {"Mit diesem Feld, das nur \"-\" oder \"+\" enthält,;läßt sich der Farbverlauf umkehren, "
        "indem man ;das Vorzeichen der Probeladung umdreht."}},
      {8,
       "F1",
       {"Hier können Sie zwischen verschiedenen Darstellungsweisen wählen:;Die Modi "
        "unterscheiden sich nur durch die Anzahl der ;Zwischenstufen und Farben.",
        "Modi 2,3,4,0 kennen 200 versch. Farben, Modus 1 nur 34, in ihm lassen ;sich aber "
        "Bereiche mit gleichem Potential besser erkennen. QUIET",
        "Modi 0 und 5 haben keinen kontinuierlichen Farbverlauf, dafür aber große ;Kontraste, "
        "für Werte, die nahe zusammen liegen. QUIET",
        "Sie können auch im Grafik-Modus, durch Drücken der Tasten [1,2,3,4,5,6];die Farbmodi "
        "anwählen oder mit der Leertaste durchwechseln!;Zusätzlich läßt sich die Farbskala durch "
        "\"+\" bzw \"-\" \"umdrehen\"! QUIET",
        "Im Bild zeigen die Pfeiltasten eine Sonde mit dem Wert an ihrer Stelle,;\"v\" zeichnet "
        "den Verlauf längs der Linie durch beide Kugeln. QUIET"}},
      {9,
       "F1",
       {"Hier können Sie die Auflösung und damit die Geschwindigkeit beeinflussen.;Bei "
        "Computern, die bei hoher Auflösung einschlafen, empfiehlt sich die;niedrige Auflösung!",
        "Wenn die Darstellung den Vorstellungen entspricht, kann man im Grafik-;modus mit \"h\" "
        "und \"l\" das Bild mit hoher, bzw. niedriger Auflösung ;neu berechnen! Die niedrige "
        "Auflösung ist ca. 4x schneller aufgebaut. QUIET"}},
      {10, "F1", {"Um das Program zu verlassen geben Sie hier \"j\" ein, oder drücken ESC!"}},
      {5, "F6", {kInfo}},
      {6, "F2", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("field " + std::to_string(c.field) + " " + c.key);
    simtest::TempDir dir;
    std::string script;
    // Field n is reached with n - 1 Enters from field 1, accepting each default.
    for (int i = 1; i < c.field; ++i) script += "Enter ";
    script += std::string(c.key) + " ";
    for (std::size_t b = 0; b < c.boxes.size(); ++b) {
      script += "snap:box" + std::to_string(b) + " wait:1000 Enter ";
    }
    script += "snap:after";
    EXPECT_EQ(run(dir, script).exitCode, 124);

    int alarms = 0;
    for (std::size_t b = 0; b < c.boxes.size(); ++b) {
      const auto snap = simtest::readSnapshot(dir.path(), "box" + std::to_string(b));
      const bool alarm = expectBox(snap, c.boxes[b], "box " + std::to_string(b + 1));
      EXPECT_EQ(alarm, b == 0) << "only the first box of a field sounds the alarm";
      alarms += alarm;
    }
    const auto all = tones(dir);
    // Each alarm is three 1000 Hz tones and three 600 Hz tones, all 50 ms long.
    EXPECT_EQ(countTones(all, 1000, 50), 3 * alarms);
    EXPECT_EQ(countTones(all, 600, 50), 3 * alarms);
    for (const Tone& t : all) EXPECT_LT(t.startMs, 1000) << "an alarm after the first box";

    const auto after = simtest::readSnapshot(dir.path(), "after");
    EXPECT_NE(after.cellAttr(38, 10), 0x4F) << "no box left";
    // Closing the help boxes must leave the cursor in the same field's row.
    EXPECT_EQ(after.cursorY, kFieldCells[c.field - 1].row) << "still in the field";
  }
}

// 768 bytes are 256 colours of three components each. A shorter palette fails the size check and
// leaves the remaining entries zero.
reference::Pal snapPalette(const simtest::Snapshot& snap) {
  reference::Pal pal{};
  EXPECT_EQ(snap.pal.size(), 768u);
  std::copy_n(snap.pal.begin(), std::min<std::size_t>(768, snap.pal.size()), pal.begin());
  return pal;
}

int countDifferences(const std::vector<std::uint8_t>& shown, const reference::Picture& expected) {
  // Returns -1 for a picture of another size, so the comparison with 0 fails instead of comparing
  // only a prefix.
  if (shown.size() != expected.size()) return -1;
  int wrong = 0;
  for (std::size_t i = 0; i < shown.size(); ++i) wrong += shown[i] != expected[i];
  return wrong;
}

TEST(Program, PictureWithTheDefaultsItsKeysAndTheWayBackToTheSameForm) {
  simtest::TempDir dir;
  // The script switches resolution twice each way, changes colour modes and reverses the scale,
  // runs the "p" animation and stops it with Esc. Enter then returns to the form and Esc ends the
  // program.
  const auto result = run(
      dir,
      R"(snap:form [F10 "2"] snap:hi "l" snap:lo "l" snap:lo2 "h" snap:hi2 "h" "2" snap:m2 "4" snap:m4 )"
      R"("5" snap:m5 Space snap:s0 Tab snap:s1 "-" snap:m1r "0-" snap:m0r "5-" snap:m5r "HLP6" )"
      R"(snap:six "p" wait:1000 Esc snap:anim Space snap:afterAnim Enter snap:formAfter Esc)");
  EXPECT_EQ(result.exitCode, 0);

  reference::Pal bios;
  std::copy(vga::defaultPalette().begin(), vga::defaultPalette().end(), bios.begin());
  // Entries 15 and 8 of the standard VGA palette, at byte offsets 45 and 24, are checked before
  // this palette serves as the expected one.
  EXPECT_EQ(std::vector<int>(bios.begin() + 45, bios.begin() + 48), (std::vector<int>{63, 63, 63}));
  EXPECT_EQ(std::vector<int>(bios.begin() + 24, bios.begin() + 27), (std::vector<int>{21, 21, 21}));

  const reference::Params defaults;
  const reference::Picture high = reference::picture(defaults, true);
  reference::Picture low = high;
  // The low-resolution picture is drawn over a copy of the high one with the same scan maximum,
  // which is what the program shows after "l".
  reference::draw(low, defaults, false, reference::scan(defaults));

  const auto hi = simtest::readSnapshot(dir.path(), "hi");
  EXPECT_EQ(hi.mode, "vga256");
  EXPECT_EQ(countDifferences(hi.idx, high), 0);
  EXPECT_EQ(snapPalette(hi), reference::palette(1, false, bios))
      << "the 2 typed with F10 was thrown away after drawing";
  // Around sphere 1 the scaled values reach +100; sphere 1 has a plus sign.
  EXPECT_EQ(hi.pixel(75, 98), 15);
  EXPECT_EQ(hi.pixel(200, 98), 0) << "minus sign on sphere 2";
  EXPECT_EQ(countDifferences(simtest::readSnapshot(dir.path(), "lo").idx, low), 0);
  EXPECT_EQ(countDifferences(simtest::readSnapshot(dir.path(), "lo2").idx, low), 0);
  EXPECT_EQ(countDifferences(simtest::readSnapshot(dir.path(), "hi2").idx, high), 0);

  const std::pair<const char*, reference::Pal> palettes[] = {
      {"m2", reference::palette(2, false, bios)},
      {"m4", reference::palette(4, false, bios)},
      {"m5", reference::palette(5, false, bios)},
      {"s0", bios},
      {"s1", reference::palette(1, false, bios)},
      {"m1r", reference::palette(1, true, bios)},
      {"m0r", reference::palette(0, true, bios)},
      {"m5r", reference::palette(5, true, bios)},
      {"six", bios},
      {"afterAnim", bios},
  };
  for (const auto& [name, expected] : palettes) {
    EXPECT_EQ(snapPalette(simtest::readSnapshot(dir.path(), name)), expected) << name;
  }
  // After "p" and Esc the stripes of mode 6 stay where the animation left them.
  const reference::Pal animated = snapPalette(simtest::readSnapshot(dir.path(), "anim"));
  reference::Pal stripes = reference::palette(6, false, bios);
  int steps = 0;
  // Rotates mode 6's palette up to 101 times until it equals the snapshot, counting the steps the
  // animation took.
  for (int k = 1; k <= 101 && steps == 0; ++k) {
    stripes = reference::rotated(stripes);
    if (stripes == animated) steps = k;
  }
  EXPECT_GE(steps, 2) << "the animation turned the palette while waiting for Esc";
  EXPECT_LT(steps, 101);

  const auto all = tones(dir);
  // One 1000 Hz, 10 ms tone for each drawn picture: the first high one, the low one after "l", and
  // the high one after "h".
  EXPECT_EQ(countTones(all, 1000, 10), 3) << "one signal per drawn picture";
  EXPECT_EQ(countTones(all, 3000, 1), 5) << "l in low, h in high, Space, Tab, Space";

  const auto form = simtest::readSnapshot(dir.path(), "form");
  const auto after = simtest::readSnapshot(dir.path(), "formAfter");
  EXPECT_EQ(after.mode, "text");
  // Exactly the form from before, with the colour mode the picture left.
  std::vector<std::string> expectedText = form.text;
  ASSERT_EQ(expectedText.size(), 25u);
  // Only the colour mode text may differ from the first form: "Farbmodus: 1" becomes "Farbmodus:
  // 0".
  const std::size_t mode = expectedText[14].find("Farbmodus: 1");
  ASSERT_NE(mode, std::string::npos);
  expectedText[14].replace(mode, 12, "Farbmodus: 0");
  EXPECT_EQ(after.text, expectedText);
  EXPECT_EQ(after.attrs, form.attrs);
  EXPECT_EQ(std::make_pair(after.cursorX, after.cursorY),
            std::make_pair(form.cursorX, form.cursorY));

  std::string expected = kDefaultRecord;
  expected[22] = 0;  // Space after the animation went on with mode 0
  EXPECT_EQ(dir.readFile("Lad_bild.rec"), expected);
}

// Esc on a refused value shows the message again and leaves the program
// running; only a value in range lets the form end.
TEST(Program, EscOnARefusedValueKeepsTheFormUntilTheValueFits) {
  simtest::TempDir dir;
  // "300" is refused; Enter closes the box, and Esc on the same value brings the message back.
  // After another Enter, "100" is accepted and Esc ends the program.
  const auto result = run(dir,
                          "Home Del Del Del \"300\" Enter snap:refused Enter Esc snap:again Enter "
                          "snap:stay Home Del Del Del \"100\" Enter Esc");
  EXPECT_EQ(result.exitCode, 0);
  const char* kX = "Geben Sie Hier nur Werte zwischen 10 und 290 ein!";
  EXPECT_TRUE(expectBox(simtest::readSnapshot(dir.path(), "refused"), kX, "Enter"));
  EXPECT_TRUE(expectBox(simtest::readSnapshot(dir.path(), "again"), kX, "Esc"));
  const auto stay = simtest::readSnapshot(dir.path(), "stay");
  EXPECT_EQ(stay.mode, "text");
  EXPECT_EQ(stay.cursorY, 8);
  EXPECT_EQ(stay.textAt(22, 8, 3), "300");
  std::string expected = kDefaultRecord;
  // Only x1 changes, to 100, which fits in its low byte.
  expected[0] = 100;
  EXPECT_EQ(dir.readFile("Lad_bild.rec"), expected);
}

TEST(Program, QuitWithJAndF10ShowsThePictureOnceMore) {
  simtest::TempDir dir;
  // Nine Enters reach field 10. "j" then F10 shows the picture once more, and Enter ends the
  // program.
  const auto result = run(dir,
                          "Enter Enter Enter Enter Enter Enter Enter Enter Enter \"j\" F10 "
                          "snap:picture Enter");
  EXPECT_EQ(result.exitCode, 0);
  const auto picture = simtest::readSnapshot(dir.path(), "picture");
  EXPECT_EQ(picture.mode, "vga256");
  EXPECT_EQ(countDifferences(picture.idx, reference::picture(reference::Params{}, true)), 0);
  const auto bye = simtest::readSnapshot(dir.path(), "exit");
  EXPECT_EQ(bye.mode, "text");
  // The text row is checked with find rather than for equality, so the padding on either side of
  // the farewell text is not compared.
  EXPECT_NE(bye.text[2].find(".......bis zum nächsten Mal in diesem Programm"), std::string::npos);
  EXPECT_EQ(dir.readFile("Lad_bild.rec"), kDefaultRecord);
}

// Typing into the form as a teacher does: the first character replaces a
// field's value, a number grows from the right, and a digit that does not
// fit is refused with the error beep instead of replacing another.
TEST(Program, TypedValuesReplaceTheFieldAndNoDigitIsLost) {
  // Joins the low and high bytes little-endian and reads them as signed 16 bits, so the bytes
  // 0x38, 0xFF give -200.
  auto value16 = [](const std::string& record, int offset) {
    return static_cast<int>(
        static_cast<std::int16_t>(static_cast<std::uint8_t>(record[offset]) |
                                  static_cast<std::uint8_t>(record[offset + 1]) << 8));
  };
  struct Case {
    const char* keys;  // from field 1, ending the program with Esc
    int offset;        // of the value in the record (its low 16 bits), or of a byte flag
    int stored;
    int errorBeeps;
  };
  const Case cases[] = {
      {"\"80\" Enter Esc", 0, 80, 0},                   // x1 " 75"
      {"Enter \"180\" Enter Esc", 4, 180, 0},           // y1 "100"
      {"\"8x0\" Enter Esc", 0, 80, 1},                  // a letter only beeps
      {"Del \"2\" Enter Esc", 0, 25, 0},                // " 75": the 7 deleted, 2 before the 5
      {"Enter Home \"1\" Enter Esc", 4, 110, 0},        // "1100": the last 0 falls out
      {"End \"0\" Enter Esc", 0, 70, 0},                // on the 5, which the 0 replaces
      {"Enter Enter Left \"1\" Enter Esc", 16, 13, 0},  // "  30": " 1 3"
      {"Enter Enter Enter Enter Enter \"-1999\" Enter Esc", 18, -199, 1},
      {"Enter Enter \"-200\" \"5\" Enter Esc", 16, -200, 1},
      {"\"9\" Esc", 0, 75, 0},  // Esc gives the value back
      {"Enter Enter Enter Enter Enter Enter Enter Enter \"n\" Enter Esc", 23, 0, 0},
      {"Enter Enter Enter Enter Enter Enter Enter Enter \"N\" Enter Up \"J\" Enter Esc", 23, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    simtest::TempDir dir;
    EXPECT_EQ(run(dir, c.keys).exitCode, 0);
    const std::string record = dir.readFile("Lad_bild.rec");
    ASSERT_EQ(record.size(), kDefaultRecord.size());
    // Offset 23 is the one-byte resolution flag; every other offset is read as a 16-bit value.
    const int stored =
        c.offset == 23 ? static_cast<std::uint8_t>(record[23]) : value16(record, c.offset);
    EXPECT_EQ(stored, c.stored);
    // Error beeps are 1000 Hz tones of 10 ms, unlike the 50 ms alarms of the message boxes.
    EXPECT_EQ(countTones(tones(dir), 1000, 10), c.errorBeeps);
  }
}

TEST(Program, TheValueInWorkIsShownSelectedUntilTheFirstKey) {
  simtest::TempDir dir;
  EXPECT_EQ(run(dir, "snap:selected \"8\" snap:typed \"0\" Enter snap:next").exitCode, 124);
  const auto selected = simtest::readSnapshot(dir.path(), "selected");
  const auto typed = simtest::readSnapshot(dir.path(), "typed");
  const auto next = simtest::readSnapshot(dir.path(), "next");
  // Columns 22 to 24 are field 1's value cell.
  for (int column = 22; column <= 24; ++column) {
    EXPECT_EQ(selected.cellAttr(column, 8), toolbox::kSelectionAttr) << column;
    EXPECT_EQ(typed.cellAttr(column, 8), 0x0F) << column;
    EXPECT_EQ(next.cellAttr(column, 8), 0x1F) << column;
  }
  EXPECT_EQ(selected.textAt(22, 8, 3), " 75");
  // The first key replaces the whole selected value, and the digit shows right-aligned.
  EXPECT_EQ(typed.textAt(22, 8, 3), "  8");
  EXPECT_EQ(next.textAt(22, 8, 3), " 80");
  EXPECT_EQ(next.cellAttr(34, 8), toolbox::kSelectionAttr) << "field 2 selected in turn";
}

TEST(Program, PositionsBeyondSixteenBitsShowTheirLowPartAndKeepTheirHighPart) {
  // x1 = 65536 + 75: the form shows 75, the sphere's mark sits at 75, but
  // the field is computed from the full position in 32-bit integers, whose
  // wrapped squares put everything right of column 75 inside sphere 1.
  simtest::TempDir dir;
  std::string record = kDefaultRecord;
  // Byte 2 is bit 16 of x1, so x1 becomes 65536 + 75 while the low 16 bits still read 75.
  record[2] = 1;
  dir.writeFile("Lad_bild.rec", record);
  const auto result =
      run(dir, "snap:form F10 snap:picture Enter Home Del Del Del \"80\" Enter Esc");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(simtest::readSnapshot(dir.path(), "form").textAt(22, 8, 3), " 75");
  reference::Params far;
  far.x1 = 65536 + 75;
  const auto picture = simtest::readSnapshot(dir.path(), "picture");
  EXPECT_EQ(countDifferences(picture.idx, reference::picture(far, true)), 0);
  EXPECT_EQ(picture.pixel(75, 98), 15) << "plus sign at the low 16 bits";
  EXPECT_EQ(picture.pixel(123, 57), 0) << "wrapped inside sphere 1";
  // Editing replaces only the low 16 bits.
  record[0] = 80;
  EXPECT_EQ(dir.readFile("Lad_bild.rec"), record);
}

TEST(Program, ShortRecordFilesAreReplacedAndLongOnesCut) {
  // An empty file, 3 bytes, and 23 bytes are all shorter than 24, and each must be replaced by the
  // default record.
  for (const std::string& stored :
       {std::string(), std::string("\x10\x00\x00", 3), kDefaultRecord.substr(0, 23)}) {
    simtest::TempDir dir;
    dir.writeFile("Lad_bild.rec", stored);
    EXPECT_EQ(run(dir, "snap:form").exitCode, 124);
    EXPECT_EQ(dir.readFile("Lad_bild.rec"), kDefaultRecord) << stored.size() << " bytes";
    EXPECT_EQ(simtest::readSnapshot(dir.path(), "form").textAt(22, 8, 3), " 75");
  }

  // 30 bytes: y2 = 5 outside the form's range, probe sign -1, colour mode
  // 6, low resolution; the rest is ignored and cut off at the end.
  simtest::TempDir dir;
  std::string record = kDefaultRecord;
  // 280 = 256 + 24, so its bytes are 0x18, 0x01.
  record.replace(0, 2, std::string("\x18\x01", 2));  // x1 = 280
  record[12] = 5;
  record[20] = record[21] = '\xFF';
  record[22] = 6;
  record[23] = 0;
  // Six extra bytes make a 30-byte file; after the run it must be exactly the first 24.
  dir.writeFile("Lad_bild.rec", record + "EXTRA!");
  EXPECT_EQ(run(dir, "snap:form Esc").exitCode, 0);
  const auto form = simtest::readSnapshot(dir.path(), "form");
  EXPECT_EQ(fieldTexts(form), (std::vector<std::string>{"280", "100", "  30", "200", "  5", " -10",
                                                        "-", "6", "n", "n"}));
  // Opening the form and pressing Esc writes back the 24 record bytes unchanged, even the y2 of 5
  // that lies outside the form's range.
  EXPECT_EQ(dir.readFile("Lad_bild.rec"), record);
}

}  // namespace
