/*
 * Runs the program: it loads the stored parameters, lets a text-mode form edit the spheres,
 * charges, probe sign, colour mode and resolution, and shows the field picture on F10 until Esc or
 * "j" in the last field ends the loop. The form edits 16-bit copies of the 32-bit positions, held
 * in PositionFields. addFormFields refills them before each form run and takeFormPositions writes
 * them back after it. showFieldHint and checkField are the form's hooks; both read and change the
 * form's state for the current field.
 */
#include "chargefield/input_form.h"

#include <array>
#include <cstdint>
#include <initializer_list>

#include "chargefield/colour_modes.h"
#include "chargefield/field_parameters.h"
#include "chargefield/field_picture.h"
#include "chargefield/parameter_file.h"
#include "machine/colours.h"
#include "machine/crt.h"
#include "machine/dos.h"
#include "machine/key_codes.h"
#include "toolbox/toolbox.h"

namespace chargefield {

using toolbox::operator""_cp;

namespace {

// Numbered from 1 in the same order in which addFormFields adds the fields; the hooks compare
// state.currentField against these, so the two orders must stay in step.
enum FormFieldNumber : int {
  kSphere1XField = 1,
  kSphere1YField,
  kCharge1Field,
  kSphere2XField,
  kSphere2YField,
  kCharge2Field,
  kProbeSignField,
  kColourModeField,
  kResolutionField,
  kQuitField,
};

// The hint box sits one row below the "Eingabebereich:" label that drawStartScreen writes at
// column 55, row 13.
constexpr int kHintColumn = 55;
constexpr int kHintRow = 14;
constexpr int kHintWidth = 12;
// Where the cursor is put before showFieldPicture writes its scanning text.
constexpr int kScanMessageColumn = 20;
constexpr int kScanMessageRow = 16;
constexpr int kBlinkingRed = machine::kRed + machine::kBlink;
constexpr int kBlinkingLightGrey = machine::kLightGray + machine::kBlink;
// The form accepts modes 0..5 only; the animation mode 6 is reached only through "p" in the
// picture.
constexpr std::uint8_t kHighestColourMode = kColourModeBiosPairs;

// Inclusive bounds of a numeric field and the message shown when an entry falls outside them.
struct Range {
  std::int32_t low;
  std::int32_t high;
  const char* message;
};
constexpr Range kXRange{10, 290, "Geben Sie Hier nur Werte zwischen 10 und 290 ein!"};
constexpr Range kYRange{10, 190, "Geben Sie Hier nur Werte zwischen 10 und 190 ein!"};
constexpr Range kChargeRange{-200, 200, "Geben Sie Hier nur Werte zwischen -200 und 200 ein!"};

// The form edits the low 16 bits of the 32-bit positions; these hold them
// during a form run and go back into the positions afterwards.
struct PositionFields {
  std::int16_t sphere1X;
  std::int16_t sphere1Y;
  std::int16_t sphere2X;
  std::int16_t sphere2Y;
};

// Everything the program keeps during its run.
struct ChargeFieldProgram {
  FieldParameters parameters;
  toolbox::Form form;
  PositionFields positionFields{};
  bool quitRequested = false;  // field 10 ("j") or Esc in the form
};

// Replaces the low 16 bits and keeps the high 16. For example, position 65536 with low 50 gives
// 65586, and position 75 with low 120 gives 120.
std::int32_t withLow16(std::int32_t position, std::int16_t low) {
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(position) & 0xFFFF0000u) |
                                   static_cast<std::uint16_t>(low));
}

// The default case covers the resolution and quit fields, and any other field number.
const char* hintText(int field) {
  switch (field) {
    case kSphere1XField:
    case kSphere2XField:
      return "10..290";
    case kSphere1YField:
    case kSphere2YField:
      return "10..190";
    case kCharge1Field:
    case kCharge2Field:
      return "-200..200";
    case kProbeSignField:
      return "-;+";
    case kColourModeField:
      return "0;1;2;3;4;5";
    default:
      return "\"j\";\"n\"";
  }
}

void showMessages(std::initializer_list<const char*> texts) {
  for (const char* text : texts) toolbox::showMessage(toolbox::cp(text));
}

// Shown on F1. Fields without their own text (positions and charges) get the general introduction.
void showHelp(int field) {
  switch (field) {
    case kProbeSignField:
      showMessages(
          {"Mit diesem Feld, das nur \"-\" oder \"+\" enthält,;läßt sich der Farbverlauf "
           "umkehren, indem man ;das Vorzeichen der Probeladung umdreht."});
      break;
    case kQuitField:
      showMessages({"Um das Program zu verlassen geben Sie hier \"j\" ein, oder drücken ESC!"});
      break;
    case kResolutionField:
      showMessages(
          {"Hier können Sie die Auflösung und damit die Geschwindigkeit beeinflussen.;"
           "Bei Computern, die bei hoher Auflösung einschlafen, empfiehlt sich die;"
           "niedrige Auflösung!",
           "Wenn die Darstellung den Vorstellungen entspricht, kann man im Grafik-;modus "
           "mit \"h\" und \"l\" das Bild mit hoher, bzw. niedriger Auflösung ;neu "
           "berechnen! Die niedrige Auflösung ist ca. 4x schneller aufgebaut. QUIET"});
      break;
    case kColourModeField:
      showMessages(
          {"Hier können Sie zwischen verschiedenen Darstellungsweisen wählen:;Die Modi "
           "unterscheiden sich nur durch die Anzahl der ;Zwischenstufen und Farben.",
           "Modi 2,3,4,0 kennen 200 versch. Farben, Modus 1 nur 34, in ihm lassen ;sich aber "
           "Bereiche mit gleichem Potential besser erkennen. QUIET",
           "Modi 0 und 5 haben keinen kontinuierlichen Farbverlauf, dafür aber große "
           ";Kontraste, für Werte, die nahe zusammen liegen. QUIET",
           "Sie können auch im Grafik-Modus, durch Drücken der Tasten [1,2,3,4,5,6];die "
           "Farbmodi anwählen oder mit der Leertaste durchwechseln!;Zusätzlich läßt sich die "
           "Farbskala durch \"+\" bzw \"-\" \"umdrehen\"! QUIET",
           "Im Bild zeigen die Pfeiltasten eine Sonde mit dem Wert an ihrer Stelle,;\"v\" "
           "zeichnet den Verlauf längs der Linie durch beide Kugeln. QUIET"});
      break;
    default:
      showMessages(
          {"  Definieren Sie in den ersten 6 Eingabefeldern;Position und Ladung von zwei "
           "geladenen Kugeln(Coulomb-Ladungen). ",
           "  Wenn Sie die Eingaben beenden, zeigt das Programm das Potential,;also die "
           "Energie, die eine Probeladung in jedem Punkt hätte, durch;eine bestimmte Färbung "
           "des Punktes an.QUIET",
           "  An der rechten Seite sehen sie eine Skala,;deren Farben Werte von -100 bis "
           "+100 ;\"willkürliche Einheiten\" repräsentieren.QUIET"});
      break;
  }
}

void showInformation() {
  showMessages(
      {"Ein Programm der Physik-Simulationen,;veröffentlicht unter der MIT-Lizenz. Es "
       "zeigt die ;inhomogenen elektrischen Felder von geladenen Kugeln. ;Zu Risiken "
       "und Nebenwirkungen fragen Sie ihren Physik-Lehrer! CENTERED"});
}

// Only flags the value; the edit text is left as typed. For example, "300" in an X field is above
// 290, so the message appears and stayOnField keeps the cursor on the field.
void checkRange(const Range& range, toolbox::FormState& state) {
  const std::int32_t value = toolbox::textToInt(state.editText);
  if (value < range.low || value > range.high) {
    toolbox::showMessage(toolbox::cp(range.message));
    state.stayOnField = true;
  }
}

void drawStartScreen() {
  toolbox::paintDesktop();
  toolbox::drawWindow(5, 5, 75, 20);
  crt::gotoxy(12, 6);
  crt::write("Dieses Programm zeigt das Potential von Coulomb-Ladungen!");
  crt::gotoxy(55, 8);
  crt::textcolor(kBlinkingRed);
  crt::write("Physik-Simulationen");
  crt::gotoxy(55, 10);
  crt::textcolor(machine::kBlack);
  crt::write("MIT-Lizenz, 2026");
  crt::gotoxy(55, 13);
  crt::write("Eingabebereich:");
}

// Runs on each pass of the main loop, so the position copies start from the current low 16 bits of
// the positions. The variables bound here are members of program, which lasts for the whole run.
// Positions get 3 characters and charges 4, leaving room for a sign.
void addFormFields(ChargeFieldProgram& program) {
  FieldParameters& p = program.parameters;
  toolbox::Form& form = program.form;
  PositionFields& positionFields = program.positionFields;
  positionFields = {toolbox::lowInt16(p.sphere1X), toolbox::lowInt16(p.sphere1Y),
                    toolbox::lowInt16(p.sphere2X), toolbox::lowInt16(p.sphere2Y)};
  toolbox::addField(form, 7, 8, "Kugel1, X-Pos: "_cp, positionFields.sphere1X, 3);
  toolbox::addField(form, 25, 8, ", Y-Pos: "_cp, positionFields.sphere1Y, 3);
  toolbox::addField(form, 7, 9, "Ladung von Kugel1: "_cp, p.charge1, 4);
  toolbox::addField(form, 7, 11, "Kugel2, X-Pos: "_cp, positionFields.sphere2X, 3);
  toolbox::addField(form, 25, 11, ", Y-Pos: "_cp, positionFields.sphere2Y, 3);
  toolbox::addField(form, 7, 12, "Ladung von Kugel2: "_cp, p.charge2, 4);
  toolbox::addField(form, 7, 14, "Vorzeichen der Probeladung: "_cp, p.probeSignChar, 1);
  toolbox::addField(form, 7, 15, "Farbmodus: "_cp, p.colourMode, 1);
  toolbox::addField(form, 7, 16, "hohe Auflösung: "_cp, p.highResolution, 1);
  toolbox::addField(form, 35, 16, "Beenden ? "_cp, program.quitRequested, 1);
}

// Called after runForm, so edits to the positions reach the parameters before the picture is drawn
// or the parameters are saved.
void takeFormPositions(const PositionFields& positionFields, FieldParameters& p) {
  p.sphere1X = withLow16(p.sphere1X, positionFields.sphere1X);
  p.sphere1Y = withLow16(p.sphere1Y, positionFields.sphere1Y);
  p.sphere2X = withLow16(p.sphere2X, positionFields.sphere2X);
  p.sphere2Y = withLow16(p.sphere2Y, positionFields.sphere2Y);
}

}  // namespace

// The form's field hook: it blanks the 12-character hint box on light grey, writes the current
// field's range, and opens help on F1 or the information box on F6.
void showFieldHint(toolbox::FormState& state) {
  crt::gotoxy(kHintColumn, kHintRow);
  crt::textbackground(machine::kLightGray);
  crt::write(toolbox::repeatChar(kHintWidth, ' '));
  crt::gotoxy(kHintColumn, kHintRow);
  crt::textcolor(machine::kBlack);
  crt::write(hintText(state.currentField));

  if (state.lastEditKey == machine::kKeyF1) showHelp(state.currentField);
  if (state.lastEditKey == machine::kKeyF6) showInformation();
}

// The form's check hook, run with the text of the field being left.
void checkField(toolbox::FormState& state) {
  switch (state.currentField) {
    case kSphere1XField:
    case kSphere2XField:
      checkRange(kXRange, state);
      break;
    case kSphere1YField:
    case kSphere2YField:
      checkRange(kYRange, state);
      break;
    case kCharge1Field:
    case kCharge2Field:
      checkRange(kChargeRange, state);
      break;
    case kProbeSignField:
      // Blank text or any other first character becomes "+". textChanged is set so that the
      // replaced text is taken over.
      if (state.editText.empty() || (state.editText[0] != '+' && state.editText[0] != '-')) {
        state.editText.assign(1, '+');
        state.textChanged = true;
      }
      break;
    case kColourModeField: {
      // Anything but a mode the picture knows (blank, a lone "-") becomes 1.
      std::int32_t mode = 0;
      // For example, "9" parses but is above 5, so it becomes "1". textChanged is set even when
      // the text was valid.
      if (!toolbox::tryTextToInt(state.editText, mode) || mode < 0 || mode > kHighestColourMode) {
        state.editText.assign(1, '1');
      }
      state.textChanged = true;
      break;
    }
    default:
      break;
  }
}

// Saves before each picture and once more at the end.
void run() {
  toolbox::startUp();
  ChargeFieldProgram program;
  toolbox::Form& form = program.form;
  FieldParameters& parameters = program.parameters;
  loadParameters(parameters);
  // The sign character is not stored; it follows the stored probe sign.
  parameters.probeSignChar = parameters.probeSign < 0 ? '-' : '+';
  form.leaveAfterLast = true;
  drawStartScreen();

  // Each pass sets up and runs the form, then acts on the key that ended it. Changes made in the
  // picture (colour mode, resolution) carry into the next form run.
  while (!program.quitRequested) {
    toolbox::showKeyBar({"Hilfe", "", "", "", "", "Info", "", "", "", "Bild"});
    // Esc and F10 end a form run; F1 and F6 are among the hook keys that showFieldHint reacts to.
    form.endKeys = toolbox::keySet({machine::kKeyEsc, machine::kKeyF10});
    form.hookKeys = toolbox::keyRange(machine::kKeyF1, machine::kKeyF9);
    form.fieldHook = showFieldHint;
    form.checkHook = checkField;
    addFormFields(program);
    toolbox::runForm(form);
    takeFormPositions(program.positionFields, parameters);

    crt::gotoxy(kScanMessageColumn, kScanMessageRow);
    // Any character but '+' gives -1; checkField lets only "+" or "-" through.
    parameters.probeSign = parameters.probeSignChar == '+' ? 1 : -1;
    // Esc ends the program just as "j" does; quitRequested may already be set by the form's last
    // field.
    if (!program.quitRequested && form.state.lastEditKey == machine::kKeyEsc) {
      program.quitRequested = true;
    }
    if (form.state.lastEditKey == machine::kKeyF10) {
      // Stored first, so that the parameters of the picture on screen are
      // kept when the window is closed while it is drawn.
      saveParameters(parameters);
      showFieldPicture(parameters);
    }
  }

  // Keeps whatever the last form run changed, since no picture followed it.
  saveParameters(parameters);
  toolbox::sayGoodbye("Ein Programm der ", kBlinkingLightGrey);
}

}  // namespace chargefield
