// The program around the three pictures: start-up, the text-mode main
// menu and the quit question.
#pragma once

#include "waves/wave_model.h"

namespace waves {

// Starts graphics with the VGA driver in its 640 x 350 two-page mode from
// the directory BGI_Pfad; returns graphresult (0 on success).
int startWaveGraphics(const WaveSettings& settings);

// Draws the menu screen: desktop, the six framed boxes, the key bar; the
// cursor is left at (80, 25).
void drawWaveMenu(const WaveSettings& settings);

// Everything the program keeps during its run.
struct WavesProgram {
  WaveSettings settings;
  PagePair pages;
};

// The menu loop; it ends only with the program (in confirmQuit).
[[noreturn]] void runWaveMenu(WavesProgram& program);

// Asks "Wollen Sie wirklich Schluß machen ? (J/N)"; "j" or "J" ends the
// program with exit code 0, any other key returns.
void confirmQuit();

// The whole program: toolbox start-up, settings, driver check, menu.
void run();

}  // namespace waves
