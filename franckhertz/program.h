// The program franckhertz: start-up on the text console, the measurement
// passes in graphics, the keys that step the voltage, open the settings in
// the editor or show the help, and the farewell screen.
#pragma once

#include <cstddef>
#include <string>

#include "franckhertz/measurement.h"
#include "machine/key_codes.h"
#include "toolbox/types.h"

namespace franckhertz {

constexpr std::size_t kHeapBytes = 200000;

// Exit code when graphics cannot be opened (after the error box).
constexpr int kGraphicsErrorExitCode = 1;

// Keys of the main loop (codes as the last-key reader returns them, so
// Alt-D, Alt-X, Ctrl-F8 and ";" act like Space, "-", "e" and F1).
constexpr char kKeyNewPass = ' ';
constexpr char kKeyVoltageUp = '+';
constexpr char kKeyVoltageDown = '-';
constexpr char kKeyEdit = 'e';
constexpr char kKeyCharacteristic = 'k';
constexpr char kKeyHelp = machine::kKeyF1;
constexpr char kKeyQuit = machine::kKeyEsc;

// The help box text (message-box markup); longer than a ShortString holds.
std::string helpText();
// The error box for a graphics result other than 0.
toolbox::ShortString graphicsErrorText(int result);

// Applies a key of the main loop to the settings; true when a new pass
// follows. "-" lowers a positive voltage by the step, also below 0.
bool applyVoltageKey(char key, FranckHertzSettings& settings);

// The whole program; ends through dos::halt.
void run();

}  // namespace franckhertz
