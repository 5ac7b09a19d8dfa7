// What the three wave pictures share: the program's settings record, the
// pair of graphics pages, the rounding rule and the key that
// advances a picture by one step.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "machine/colours.h"
#include "machine/graph.h"

namespace waves {

// The program's parameters (one instance for the whole run). The first
// five fields are kept in "Wogen.ini"; Markiertes_Teilchen is read from it
// when a teacher or a prepared experiment has set it, and never written;
// standingWave and sphericalWave live only while the program runs.
struct WaveSettings {
  std::uint16_t Longitudinal_Periode = 10;  // steps per oscillation, longitudinal and spherical
  std::uint16_t Transversal_Periode = 10;   // steps per oscillation, transversal
  std::string BGI_Pfad;                     // driver directory, key "BGI-Pfad"
  std::string Editor;                       // external text editor
  std::uint16_t Abstand_Longitudinal = 15;  // particle spacing of the longitudinal wave, pixels
  std::uint16_t Markiertes_Teilchen = 0;    // particle drawn marked, 0: none
  bool standingWave = false;                // show the sum with the reflected wave
  bool sphericalWave = false;               // the longitudinal model drawn as rings
};

// The page that the next step is drawn on and the page that was shown
// before it. The program keeps one pair for its whole run: a new picture
// goes on with the pages the previous one left.
struct PagePair {
  int drawPage = 1;
  int erasePage = 0;
  void swap() {
    const int shown = drawPage;
    drawPage = erasePage;
    erasePage = shown;
  }
};

// The particle row of every picture: particles 1 to 60 (index 0 unused).
constexpr int kParticleCount = 60;

constexpr int kScreenWidth = graph::kWidth;
using machine::kBlack;
using machine::kWhite;
using machine::kYellow;

// The stroked script font the pictures write their texts in.
constexpr int kTextFont = graph::TriplexScrFont;
constexpr int kTextSize = 2;

// Rounds to the nearest integer, halves away from zero. A product that is
// a half in exact arithmetic but lands a few ulps beside it after the sine
// (35 x sin 30 deg) counts as the half.
int roundHalfAway(double x);

// Reads one key, waiting if none is pending, then the rest of the pending
// keys; the last character read is the result (an extended key gives its
// scan code).
char waitForStepKey();

// The title "Wogenix" at (270, 300) with the credit line below it, in the
// current colour (transversal and longitudinal pictures).
void writePictureTitle();

// Runs a picture: step (advance the model, draw it on pages.drawPage, show
// it) once per key until Esc, swapping the page pair after each key; then
// graphics close and the text screen (mode 3) returns.
void stepUntilEsc(PagePair& pages, const std::function<void()>& step);

// The texts of the transversal and longitudinal pictures, on both pages
// in white: the title, " ESC=Ende" at (400, 50) and the picture's name at
// (70, 50). They lie outside the erased band and stay for the whole run.
void writeRowPictureTexts(const char* pictureName);

}  // namespace waves
