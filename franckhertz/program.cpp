#include "franckhertz/program.h"

#include "franckhertz/characteristic_screen.h"
#include "franckhertz/settings_file.h"
#include "franckhertz/sine_table.h"
#include "machine/colours.h"
#include "machine/crt.h"
#include "machine/dos.h"
#include "machine/graph.h"
#include "machine/key_codes.h"
#include "toolbox/toolbox.h"

namespace franckhertz {

namespace {

using toolbox::cp;
using toolbox::ShortString;

// The farewell screen's credit line starts with the program's name.
constexpr const char* kFarewellCreditStart = "   Franck-Hertz-Versuch aus den ";

// Opens the 640 x 350 graphics screen with the driver from the driver
// directory; on failure shows the error box and ends the program.
void openGraphics(const FranckHertzSettings& settings) {
  int driver = graph::VGA;
  int mode = graph::VGAMED;
  graph::initgraph(driver, mode, settings.driverDirectory);
  const int result = graph::graphresult();
  if (result != graph::grOk) {
    toolbox::showMessage(graphicsErrorText(result));
    dos::halt(kGraphicsErrorExitCode);
  }
}

// A message box on the text screen, then graphics again. The help text is
// longer than 255 characters, so the box takes the long text.
void showMessageInTextMode(const FranckHertzSettings& settings, std::string_view text) {
  crt::textmode(crt::kTextModeColour80);
  toolbox::showLongMessage(text);
  openGraphics(settings);
}

void showHelp(const FranckHertzSettings& settings) { showMessageInTextMode(settings, helpText()); }

void editSettings(FranckHertzSettings& settings) {
  toolbox::editSettingsFile(kEditorProfile, settings.editorPath);
  loadSettings(settings);
  openGraphics(settings);
}

[[noreturn]] void sayGoodbye() {
  graph::closegraph();
  toolbox::sayGoodbye(kFarewellCreditStart, machine::kLightGray);
}

}  // namespace

std::string helpText() {
  return cp(
      "F1    : zeigt diese Hilfe an;"
      "Space : neue Berechnung für aktuelles Ub;"
      "+     : erhöht Ub um einen bestimmten Wert;"
      "-     : erniedriegt Ub um einen bestimmten Wert;"
      "e     : ermöglicht das Editieren der Konfiguartionsdatei;"
      "k     : misst die Kennlinie I(Ub);"
      "ESC   : beendet das Programm QUIET");
}

ShortString graphicsErrorText(int result) {
  return "Graphikfehler : " + graph::grapherrormsg(result) + ";" +
         "Editieren Sie die Datei \"ELK.ini\" und passen sie;" + "\"BGI-Pfad\" an. (\"..\\BGI\")";
}

bool applyVoltageKey(char key, FranckHertzSettings& settings) {
  switch (key) {
    case kKeyVoltageUp:
      settings.Anfangs_Ub += settings.Schrittweite_für_Spannung;
      return true;
    case kKeyVoltageDown:
      // Only a positive voltage goes down; a step that does not divide it
      // ends below 0, where the passes end early and "+" comes back.
      if (settings.Anfangs_Ub > 0) settings.Anfangs_Ub -= settings.Schrittweite_für_Spannung;
      return true;
    case kKeyNewPass:
    case kKeyEdit:
    case kKeyHelp:
      return true;
    default:
      return false;
  }
}

void run() {
  toolbox::startUp();
  FranckHertzSettings settings;
  MeasurementState state;

  crt::write("initialisiere sin-cos-Tabelle ...");
  initSineTable();
  crt::writeln(" ok");
  crt::write("lese Konfigarationsdatei ...");
  loadSettings(settings);
  crt::writeln(" ok");
  dos::randomize();
  openGraphics(settings);

  state.drawPage = 0;
  graph::setvisualpage(0);
  state.collectedCount = 0;
  bool newPass = true;
  while (true) {
    if (newPass) runMeasurement(settings, state);
    const char key = toolbox::readLastKey();
    if (key == kKeyQuit) break;
    newPass = applyVoltageKey(key, settings);
    if (key == kKeyEdit) editSettings(settings);
    if (key == kKeyHelp) showHelp(settings);
    if (key == kKeyCharacteristic) {
      runCharacteristic(settings, state,
                        [&](const ShortString& text) { showMessageInTextMode(settings, text); });
      newPass = true;
    }
  }
  sayGoodbye();
}

}  // namespace franckhertz
