// The program as the user meets it: the start screen with its form of ten
// fields, the range hints and help boxes, the checks, the main loop that
// shows the picture on F10, and the farewell screen.
#pragma once

#include "toolbox/form.h"

namespace chargefield {

// The form's field hook: the range hint of the current field, and after F1
// its help boxes, after F6 the information box.
void showFieldHint(toolbox::FormState& state);

// The form's check hook: range checks of fields 1 to 6 with a message, and
// the silent corrections of the sign and colour mode fields.
void checkField(toolbox::FormState& state);

// The whole program: starts the toolbox, then the form loop until the user
// quits; ends the program with exit code 0.
void run();

}  // namespace chargefield
