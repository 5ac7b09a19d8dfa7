/*
 * Keeps the oscillation settings in a settings file and lets the user edit them in a text-mode
 * form, showing the vector display after each pass. loadOscillationSettings fills program.settings
 * from the file; when the file is missing it writes a new one with defaults, and when it is
 * unusable it uses defaults. runEntryForm draws the form over program.settings and
 * program.quitRequested and has validateOscillationField check the fields, then saves all settings
 * however the form was left. run registers the graphics driver once, then alternates form and
 * display until the user leaves the form.
 */
#include "oscillo/program.h"

#include <cmath>

#include "machine/dos.h"
#include "machine/graph.h"
#include "machine/key_codes.h"
#include "toolbox/toolbox.h"

namespace oscillo {

namespace {

using toolbox::operator""_cp;

// The editor program searched for along PATH by findEditor.
constexpr char kEditorName[] = "edit.com";

// Keys of the settings file, shared by loading, creating and writing; renaming one leaves the
// values of existing files unread.
constexpr char kKeyPeriode1[] = "Periode1";
constexpr char kKeyPeriode2[] = "Periode2";
constexpr char kKeyAmplitude1[] = "Amplitude1";
constexpr char kKeyAmplitude2[] = "Amplitude2";
constexpr char kKeyPhase[] = "Differenz_zw_den_Pendeln";
constexpr char kKeyEditor[] = "Editor";

// Periods are written with width 4 and one decimal, so 12.0 and -1.0.
constexpr std::uint8_t kPeriodFileWidth = 4;
constexpr std::uint8_t kPeriodFileDecimals = 1;
// A new file holds the default periods as the integers 12 and -1.
constexpr std::int32_t kDefaultPeriode1 = 12;
constexpr std::int32_t kDefaultPeriode2 = -1;

// Periods larger than this in size are replaced with 20 carrying the entry's sign, for example -35
// becomes -20.0.
constexpr double kPeriodLimit = 20.0;
// Amplitudes outside 0 to 120 are not changed; the user must stay on the field.
constexpr std::int32_t kMinAmplitude = 0;
constexpr std::int32_t kMaxAmplitude = 120;

// Compared with state.currentField in validateOscillationField; they follow the order of the
// addField calls in runEntryForm, so reordering those calls needs these changed too.
enum FieldNumber : std::uint16_t {
  kFieldPeriode1 = 1,
  kFieldAmplitude1 = 2,
  kFieldPeriode2 = 3,
  kFieldAmplitude2 = 4,
  kFieldPhase = 5,
  kFieldQuit = 6,
};

// The form's window and texts.
constexpr std::int16_t kWindowLeft = 10;
constexpr std::int16_t kWindowTop = 5;
constexpr std::int16_t kWindowRight = 70;
constexpr std::int16_t kWindowBottom = 15;

// Exit code when the user ends the program from the form.
constexpr int kExitFromForm = 1;

toolbox::ShortString findEditor() { return dos::fsearch(kEditorName, dos::getenv("PATH")); }

void writeAllSettings(OscilloProgram& program) {
  const OscillationSettings& settings = program.settings;
  toolbox::IniFile& file = program.settingsFile;
  toolbox::iniWriteReal(kKeyPeriode1, settings.Periode1, kPeriodFileWidth, kPeriodFileDecimals,
                        file);
  toolbox::iniWriteReal(kKeyPeriode2, settings.Periode2, kPeriodFileWidth, kPeriodFileDecimals,
                        file);
  toolbox::iniWriteInteger(kKeyAmplitude1, settings.Amplitude1, file);
  toolbox::iniWriteInteger(kKeyAmplitude2, settings.Amplitude2, file);
  toolbox::iniWriteInteger(kKeyPhase, settings.Differenz_zw_den_Pendeln, file);
  toolbox::iniWriteString(kKeyEditor, settings.Editor, file);
}

// Periods are written from the constants 12 and -1, while the amplitudes, the phase and the editor
// come from freshly defaulted settings.
void createSettingsFile(OscilloProgram& program) {
  toolbox::IniFile& file = program.settingsFile;
  OscillationSettings& settings = program.settings;
  settings = OscillationSettings{};
  settings.Editor = findEditor();
  toolbox::iniWriteInteger(kKeyPeriode1, kDefaultPeriode1, file);
  toolbox::iniWriteInteger(kKeyPeriode2, kDefaultPeriode2, file);
  toolbox::iniWriteInteger(kKeyAmplitude1, settings.Amplitude1, file);
  toolbox::iniWriteInteger(kKeyAmplitude2, settings.Amplitude2, file);
  toolbox::iniWriteInteger(kKeyPhase, settings.Differenz_zw_den_Pendeln, file);
  toolbox::iniWriteString(kKeyEditor, settings.Editor, file);
}

// One pass through the form, then the settings are saved. Returns false
// when the user left it to end the program (Esc, or "j" in "Beenden ?").
bool runEntryForm(OscilloProgram& program) {
  OscillationSettings& settings = program.settings;
  toolbox::Form& form = program.form;
  // Reset on every pass, so the quit field starts out false.
  program.quitRequested = false;
  toolbox::drawWindow(kWindowLeft, kWindowTop, kWindowRight, kWindowBottom);
  toolbox::writeAt(12, 6, "Erste Schwingung  :");
  toolbox::writeAt(12, 7, "Zweite Schwingung :");
  form.checkHook = validateOscillationField;
  toolbox::addField(form, 32, 6, "Periode1, ", settings.Periode1, 5, 1);
  toolbox::addField(form, 48, 6, ",Amplitude1, ", settings.Amplitude1, 3);
  toolbox::addField(form, 32, 7, "Periode2, ", settings.Periode2, 5, 1);
  toolbox::addField(form, 48, 7, ",Amplitude2, ", settings.Amplitude2, 3);
  toolbox::addField(form, 15, 9,
                    "Phasendifferenz am Beginn in Grad: ", settings.Differenz_zw_den_Pendeln, 3);
  toolbox::addField(form, 40, 12, "Beenden ?", program.quitRequested, 1);
  form.leaveAfterLast = true;
  toolbox::runForm(form);
  // The settings are saved however the form was left.
  saveOscillationSettings(program);
  // Esc as the last edit key, or a set quit field, ends the program; only then does this return
  // false.
  return form.state.lastEditKey != machine::kKeyEsc && !program.quitRequested;
}

}  // namespace

// Missing file: defaults are written. Unusable file: defaults are used and the file is not read.
// Usable file: every key is read.
void loadOscillationSettings(OscilloProgram& program) {
  switch (toolbox::checkSettingsFile(kSettingsFile)) {
    case toolbox::SettingsFileState::kMissing:
      createSettingsFile(program);
      return;
    case toolbox::SettingsFileState::kUnusable:
      // The user was told; the file is left alone for the whole run.
      program.settings = OscillationSettings{};
      program.settings.Editor = findEditor();
      return;
    case toolbox::SettingsFileState::kUsable:
      break;
  }
  toolbox::IniFile& file = program.settingsFile;
  OscillationSettings& settings = program.settings;
  settings.Periode1 = toolbox::iniReadReal(kKeyPeriode1, file);
  settings.Periode2 = toolbox::iniReadReal(kKeyPeriode2, file);
  // Read values are cut to 16 bits by lowInt16 and are not checked against the form's limits.
  settings.Amplitude1 = toolbox::lowInt16(toolbox::iniReadInteger(kKeyAmplitude1, file));
  settings.Amplitude2 = toolbox::lowInt16(toolbox::iniReadInteger(kKeyAmplitude2, file));
  settings.Differenz_zw_den_Pendeln = toolbox::lowInt16(toolbox::iniReadInteger(kKeyPhase, file));
  settings.Editor = toolbox::iniReadString(kKeyEditor, file);
}

// The editor is searched for again on each save, so the file names the editor found on the current
// PATH, replacing the one it held.
void saveOscillationSettings(OscilloProgram& program) {
  program.settings.Editor = findEditor();
  writeAllSettings(program);
}

// Only the period and amplitude fields are checked; the phase and quit fields pass as typed.
void validateOscillationField(toolbox::FormState& state) {
  switch (state.currentField) {
    case kFieldPeriode1:
    case kFieldPeriode2: {
      const double period = toolbox::textToReal(state.editText);
      if (std::abs(period) > kPeriodLimit) {
        toolbox::showMessage("Eine Periode von +/- 20 ist schon groß genug !"_cp);
        // Rewritten in the file's format, width 4 with one decimal; textChanged makes the form
        // take the new text.
        state.editText = toolbox::realToText(std::copysign(kPeriodLimit, period), 4, 1);
        state.textChanged = true;
      }
      break;
    }
    case kFieldAmplitude1:
    case kFieldAmplitude2: {
      const std::int32_t amplitude = toolbox::textToInt(state.editText);
      // Out of range, for example 121 or -1: the text stays as typed and the cursor stays on the
      // field.
      if (amplitude < kMinAmplitude || amplitude > kMaxAmplitude) {
        state.stayOnField = true;
        toolbox::showMessage("Geben Sie etwas ein, daß zwischen 0 und 120 liegt!"_cp);
      }
      break;
    }
    default:
      break;
  }
}

// Startup first, then settings, then the form and the display in turn; the loop ends only through
// dos::halt.
void run() {
  toolbox::startUp();
  OscilloProgram program;
  loadOscillationSettings(program);
  // The driver is linked in; a failed registration would show later as a
  // graphics error, which the display does not test for.
  graph::registerbgidriver(graph::builtInVgaDriver());
  for (;;) {
    if (!runEntryForm(program)) dos::halt(kExitFromForm);
    runVectorDisplay(program.settings);
  }
}

}  // namespace oscillo
