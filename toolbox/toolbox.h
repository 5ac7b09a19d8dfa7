// The whole toolbox, and its start-up.
#pragma once

#include "toolbox/conversion.h"
#include "toolbox/form.h"
#include "toolbox/list.h"
#include "toolbox/screen.h"
#include "toolbox/settings.h"
#include "toolbox/types.h"
#include "toolbox/window.h"

namespace toolbox {

// Starts the toolbox's units in their order: the window unit (an empty
// screen stack, empty position and colour stacks), the list unit, the
// screen unit (extendedKey false, the line editor's and the form's
// variables at their initial values). Every program calls it first.
void startUp();

}  // namespace toolbox
