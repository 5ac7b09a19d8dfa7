// Shared between the toolbox's own units; not for the programs.
#pragma once

#include <cstdint>

namespace toolbox::internal {

// The double frame of the message box and the windows, in the current
// colours: "═" along row top and row bottom-2 from column left, right-left
// cells long; "║" at columns left and right-1 of the rows between; the four
// corners; blanks inside (columns left+1..right-2, rows top+1..bottom-3).
void drawFrame(int left, int top, int right, int bottom);

// Start-up of the settings unit (its flag and the files whose failed save
// was reported in this run).
void startSettingsUnit();

}  // namespace toolbox::internal
