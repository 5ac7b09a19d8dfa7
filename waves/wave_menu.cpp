/*
 * Runs the text-mode main menu. run loads the settings, checks the driver directory, which needs
 * BGI_Pfad loaded, and enters runWaveMenu. Each round redraws the menu and acts on the last key
 * read: F1 to F3 start a picture through runPicture, F4 toggles the standing wave, F9 or Alt-E
 * edits and reloads the settings file, F10, Esc or Alt-X ask whether to quit. WavesProgram holds
 * the settings and the page pair that every picture reuses.
 */
#include "waves/wave_menu.h"

#include "machine/colours.h"
#include "machine/crt.h"
#include "machine/dos.h"
#include "machine/graph.h"
#include "machine/key_codes.h"
#include "toolbox/toolbox.h"
#include "waves/longitudinal_wave.h"
#include "waves/transversal_wave.h"
#include "waves/wave_config.h"

namespace waves {

namespace {

using toolbox::ShortString;
using namespace toolbox::literals;

constexpr int kBoxText = machine::kBlack;
constexpr int kKeyName = machine::kRed;
constexpr int kBlinkingBlack = machine::kBlack + machine::kBlink;

// The bottom-right cell, where the cursor is parked after drawing.
constexpr int kCursorColumn = 80, kCursorRow = 25;

// Alt-E's scan code; Ctrl-R is the plain character with the same code.
constexpr char kAltE = 18;

// Writes text at (column, row) in the foreground colour; the background
// stays the window's light grey.
void writeColoured(int column, int row, const ShortString& text, int colour) {
  crt::gotoxy(column, row);
  crt::textcolor(colour);
  crt::write(text);
}

// "Bitte drücken Sie" + " Fn" in red + " für die" at (column, row).
void writeKeyLine(int column, int row, const char* keyName) {
  writeColoured(column, row, "Bitte drücken Sie"_cp, kBoxText);
  // wherex continues on the same row right after the text just written.
  writeColoured(crt::wherex(), row, ShortString(" ") + keyName, kKeyName);
  writeColoured(crt::wherex(), row, " für die"_cp, kBoxText);
}

void drawClock(int column, int row) {
  int hour = 0, minute = 0, second = 0, hundredths = 0;
  dos::gettime(hour, minute, second, hundredths);
  writeColoured(column, row, toolbox::twoDigits(static_cast<std::uint16_t>(hour)), kBoxText);
  // Only the colon blinks; the hour and minute are static and show the time of the last menu
  // redraw.
  writeColoured(crt::wherex(), row, ":", kBlinkingBlack);
  writeColoured(crt::wherex(), row, toolbox::twoDigits(static_cast<std::uint16_t>(minute)),
                kBoxText);
}

// Runs one picture after a successful graphics start, or reports the
// graphics error; the menu stays either way.
template <class Picture>
void runPicture(WavesProgram& program, Picture picture) {
  const WaveSettings& settings = program.settings;
  const int result = startWaveGraphics(settings);
  // On a failed start the message is shown and the picture is skipped, so the menu loop simply
  // redraws.
  if (result != graph::grOk) {
    toolbox::showMessage("Fehler #" + toolbox::intToText(result) +
                         " bei Initgraph,; überprüfen Sie \"BGI-Pfad\" in \"wogen.ini\"."_cp);
    return;
  }
  // The picture receives the shared page pair, so it continues from the pages the previous picture
  // left.
  picture(settings, program.pages);
}

}  // namespace

int startWaveGraphics(const WaveSettings& settings) {
  int driver = graph::VGA;
  int mode = graph::VGAMED;
  graph::initgraph(driver, mode, settings.BGI_Pfad);
  return graph::graphresult();
}

void drawWaveMenu(const WaveSettings& settings) {
  toolbox::paintDesktop();

  toolbox::drawWindow(4, 4, 36, 10);
  writeKeyLine(6, 5, "F1");
  writeColoured(6, 6, "Simulation einer Transver-", kBoxText);
  writeColoured(6, 7, "salwelle!", kBoxText);

  toolbox::drawWindow(44, 4, 76, 10);
  writeKeyLine(46, 5, "F2");
  writeColoured(46, 6, "Simulation einer Longitudi-", kBoxText);
  writeColoured(46, 7, "nalwelle!", kBoxText);

  toolbox::drawWindow(4, 12, 36, 17);
  writeKeyLine(6, 13, "F3");
  writeColoured(6, 14, "Simulation einer Kugelwelle!", kBoxText);

  toolbox::drawWindow(52, 12, 72, 17);
  writeColoured(54, 13, "Physik-Simula-", kBoxText);
  writeColoured(54, 14, "tionen (MIT)", kBoxText);

  toolbox::drawWindow(4, 18, 36, 24);
  writeColoured(6, 19, "F4", kKeyName);
  // The box shows the current state, while the key bar label shows the state F4 switches to.
  writeColoured(
      crt::wherex(), 19,
      toolbox::chooseText(settings.standingWave, " [x] stehende Welle", " [ ] stehende Welle"),
      kBoxText);

  toolbox::drawWindow(56, 18, 65, 22);
  drawClock(58, 19);

  // The F4 label names what F4 switches to.
  toolbox::showKeyBar({"TransW", "LongW", "KugelW",
                       toolbox::chooseText(settings.standingWave, "harm.", "steh."), "", "", "", "",
                       "Edit", "Ende"});
  crt::gotoxy(kCursorColumn, kCursorRow);
}

void confirmQuit() {
  toolbox::drawWindow(14, 11, 66, 15);
  crt::write("   Wollen Sie wirklich Schluß machen ? (J/N)"_cp);
  // Only the last pending key counts, so keys typed ahead do not answer the question.
  const char key = waitForStepKey();
  if (key == 'j' || key == 'J') {
    crt::textbackground(machine::kBlack);
    crt::textcolor(machine::kLightGray);
    crt::clrscr();
    crt::writeln();
    crt::write("...Tschüß ! "_cp);
    // Ends the program here; runWaveMenu's loop never returns otherwise.
    dos::halt(0);
  }
}

void runWaveMenu(WavesProgram& program) {
  WaveSettings& settings = program.settings;
  for (;;) {
    drawWaveMenu(settings);
    // An extended key gives its scan code, so the plain character with
    // the same code does the same (";" is F1, "-" is Alt-X, ...).
    switch (waitForStepKey()) {
      case machine::kKeyF1:
        runPicture(program, runTransversalWave);
        break;
      case machine::kKeyF2:
        runPicture(program, runLongitudinalWave);
        break;
      case machine::kKeyF3:
        // sphericalWave is set only around this run, so F2 afterwards draws the plain longitudinal
        // wave again.
        settings.sphericalWave = true;
        runPicture(program, runLongitudinalWave);
        settings.sphericalWave = false;
        break;
      case machine::kKeyF4:
        settings.standingWave = !settings.standingWave;
        break;
      case machine::kKeyF9:
      case kAltE:
        toolbox::editSettingsFile(kEditorProfile, settings.Editor);
        // Reloading applies the same refusal rules to the edited file and replaces refused values
        // with their defaults.
        loadWaveSettings(settings);
        break;
      case machine::kKeyF10:
      case machine::kKeyEsc:
      case machine::kKeyAltX:
        confirmQuit();
        break;
      default:
        break;
    }
  }
}

void run() {
  toolbox::startUp();
  WavesProgram program;
  WaveSettings& settings = program.settings;
  loadWaveSettings(settings);
  toolbox::checkDriverDirectory(kEditorProfile, settings.BGI_Pfad);
  // Makes sure no picture starts spherical, since loadWaveSettings does not touch this field.
  settings.sphericalWave = false;
  runWaveMenu(program);
}

}  // namespace waves
