#include "oscillo/program.h"

#include <cmath>

#include "machine/dos.h"
#include "machine/graph.h"
#include "machine/key_codes.h"
#include "toolbox/toolbox.h"

namespace oscillo {

namespace {

using toolbox::operator""_cp;

constexpr char kEditorName[] = "edit.com";
// The existence test uses the lower-case name; DOS names ignore case.
constexpr char kSettingsFileProbe[] = "wippo.ini";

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

constexpr double kPeriodLimit = 20.0;
constexpr std::int32_t kMinAmplitude = 0;
constexpr std::int32_t kMaxAmplitude = 120;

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

constexpr int kExitFromForm = 1;

OscillationSettings gSettings;
bool gQuit = false;

toolbox::IniFile& settingsFile() {
  static toolbox::IniFile file{false, kSettingsFile};
  return file;
}

toolbox::ShortString findEditor() { return dos::fsearch(kEditorName, dos::getenv("PATH")); }

void writeAllSettings() {
  toolbox::IniFile& file = settingsFile();
  toolbox::iniWriteReal(kKeyPeriode1, gSettings.Periode1, kPeriodFileWidth, kPeriodFileDecimals,
                        file);
  toolbox::iniWriteReal(kKeyPeriode2, gSettings.Periode2, kPeriodFileWidth, kPeriodFileDecimals,
                        file);
  toolbox::iniWriteInteger(kKeyAmplitude1, gSettings.Amplitude1, file);
  toolbox::iniWriteInteger(kKeyAmplitude2, gSettings.Amplitude2, file);
  toolbox::iniWriteInteger(kKeyPhase, gSettings.Differenz_zw_den_Pendeln, file);
  toolbox::iniWriteString(kKeyEditor, gSettings.Editor, file);
}

void createSettingsFile() {
  toolbox::IniFile& file = settingsFile();
  gSettings = OscillationSettings{};
  gSettings.Editor = findEditor();
  toolbox::iniWriteInteger(kKeyPeriode1, kDefaultPeriode1, file);
  toolbox::iniWriteInteger(kKeyPeriode2, kDefaultPeriode2, file);
  toolbox::iniWriteInteger(kKeyAmplitude1, gSettings.Amplitude1, file);
  toolbox::iniWriteInteger(kKeyAmplitude2, gSettings.Amplitude2, file);
  toolbox::iniWriteInteger(kKeyPhase, gSettings.Differenz_zw_den_Pendeln, file);
  toolbox::iniWriteString(kKeyEditor, gSettings.Editor, file);
}

// One pass through the form, then the settings are saved. Returns false
// when the user left it to end the program (Esc, or "j" in "Beenden ?").
bool runEntryForm() {
  gQuit = false;
  toolbox::drawWindow(kWindowLeft, kWindowTop, kWindowRight, kWindowBottom);
  toolbox::writeAt(12, 6, "Erste Schwingung  :");
  toolbox::writeAt(12, 7, "Zweite Schwingung :");
  toolbox::setCheckHook(validateOscillationField);
  toolbox::addField(32, 6, "Periode1, ", gSettings.Periode1, 5, 1);
  toolbox::addField(48, 6, ",Amplitude1, ", gSettings.Amplitude1, 3);
  toolbox::addField(32, 7, "Periode2, ", gSettings.Periode2, 5, 1);
  toolbox::addField(48, 7, ",Amplitude2, ", gSettings.Amplitude2, 3);
  toolbox::addField(15, 9,
                    "Phasendifferenz am Beginn in Grad: ", gSettings.Differenz_zw_den_Pendeln, 3);
  toolbox::addField(40, 12, "Beenden ?", gQuit, 1);
  toolbox::leaveAfterLast = true;
  toolbox::runForm();
  // The settings are saved however the form was left.
  saveOscillationSettings();
  return toolbox::lastEditKey != machine::kKeyEsc && !gQuit;
}

}  // namespace

OscillationSettings& oscillationSettings() { return gSettings; }

void loadOscillationSettings() {
  if (!toolbox::fileExists(kSettingsFileProbe, 0)) {
    createSettingsFile();
    return;
  }
  toolbox::IniFile& file = settingsFile();
  gSettings.Periode1 = toolbox::iniReadReal(kKeyPeriode1, file);
  gSettings.Periode2 = toolbox::iniReadReal(kKeyPeriode2, file);
  gSettings.Amplitude1 = toolbox::lowInt16(toolbox::iniReadInteger(kKeyAmplitude1, file));
  gSettings.Amplitude2 = toolbox::lowInt16(toolbox::iniReadInteger(kKeyAmplitude2, file));
  gSettings.Differenz_zw_den_Pendeln = toolbox::lowInt16(toolbox::iniReadInteger(kKeyPhase, file));
  gSettings.Editor = toolbox::iniReadString(kKeyEditor, file);
}

void saveOscillationSettings() {
  gSettings.Editor = findEditor();
  writeAllSettings();
}

void validateOscillationField() {
  switch (toolbox::currentField) {
    case kFieldPeriode1:
    case kFieldPeriode2: {
      const double v = toolbox::textToReal(toolbox::editText);
      if (std::abs(v) > kPeriodLimit) {
        toolbox::showMessage("Eine Periode von +/- 20 ist schon groß genug !"_cp);
        toolbox::editText = toolbox::realToText(std::copysign(kPeriodLimit, v), 4, 1);
        toolbox::textChanged = true;
      }
      break;
    }
    case kFieldAmplitude1:
    case kFieldAmplitude2: {
      const std::int32_t n = toolbox::textToInt(toolbox::editText);
      if (n < kMinAmplitude || n > kMaxAmplitude) {
        toolbox::stayOnField = true;
        toolbox::showMessage("Geben Sie etwas ein, daß zwischen 0 und 120 liegt!"_cp);
      }
      break;
    }
    default:
      break;
  }
}

void run() {
  toolbox::startUp();
  loadOscillationSettings();
  // The driver is linked in; a failed registration would show later as a
  // graphics error, which the display does not test for.
  graph::registerbgidriver(graph::builtInVgaDriver());
  for (;;) {
    if (!runEntryForm()) dos::halt(kExitFromForm);
    runVectorDisplay(gSettings);
  }
}

}  // namespace oscillo
