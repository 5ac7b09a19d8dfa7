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

// Starts the toolbox: an empty screen stack, empty position and colour
// stacks, and no settings file reported as unsaved yet. Every program
// calls it first.
void startUp();

}  // namespace toolbox
