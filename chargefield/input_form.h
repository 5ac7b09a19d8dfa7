// The program as the user meets it: the start screen with its form of ten
// fields, the range hints and help boxes, the checks, the main loop that
// shows the picture on F10, and the farewell screen.
#pragma once

namespace chargefield {

// Set by field 10 ("j") or by Esc in the form; ends the main loop.
inline bool quitRequested = false;

// The form's field hook: the range hint of the current field, and after F1
// its help boxes, after F6 the information box.
void showFieldHint();

// The form's check hook: range checks of fields 1 to 6 with a message, and
// the silent corrections of the sign and colour mode fields.
void checkField();

// The whole program: starts the toolbox, then the form loop until the user
// quits; ends the program with exit code 0.
void run();

}  // namespace chargefield
