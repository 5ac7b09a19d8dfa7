/*
 * Holds the helpers that the pictures share. The texts are written on every page so they survive
 * page swaps. stepUntilEsc drives a picture by calling its step, waiting for a key and swapping
 * the pages, then leaves graphics. roundHalfAway fixes the rounding of the excitation values.
 * waitForStepKey turns a burst of key presses into one step.
 */
#include "waves/wave_model.h"

#include <cmath>

#include "machine/crt.h"
#include "machine/graph.h"
#include "machine/key_codes.h"

namespace waves {

namespace {
constexpr int kTitleX = 270, kTitleY = 300;
constexpr int kCreditLineY = 322;  // one line of the script font at size 2 below
constexpr int kEndHintX = 400, kEndHintY = 50;
constexpr int kNameX = 70, kNameY = 50;
}  // namespace

void writePictureTitle() {
  graph::settextstyle(kTextFont, graph::HorizDir, kTextSize);
  graph::outtextxy(kTitleX, kTitleY, "Wogenix");
  graph::outtextxy(kTitleX, kCreditLineY, "Physik-Simulationen, MIT");
}

void writeRowPictureTexts(const char* pictureName) {
  // Every page gets the texts, because the pictures alternate pages and erase only the band
  // between the texts.
  for (int page = 0; page < graph::kPages; ++page) {
    graph::setactivepage(page);
    graph::settextstyle(kTextFont, graph::HorizDir, kTextSize);
    graph::setcolor(kWhite);
    writePictureTitle();
    graph::outtextxy(kEndHintX, kEndHintY, " ESC=Ende");
    graph::outtextxy(kNameX, kNameY, pictureName);
  }
}

void stepUntilEsc(PagePair& pages, const std::function<void()>& step) {
  for (;;) {
    step();
    const char key = waitForStepKey();
    // The swap also happens on Esc, so the next picture starts with the pair reversed.
    pages.swap();
    if (key == machine::kKeyEsc) break;
  }
  graph::closegraph();
  crt::textmode(crt::kTextModeColour80);
}

int roundHalfAway(double x) {
  constexpr double kHalfTolerance = 1e-9;
  const double whole = std::trunc(x);
  const double fraction = std::fabs(x - whole);
  // Treats a fraction within 1e-9 of one half as an exact half: 17.4999999999 and 17.5000000001
  // both give 18.
  if (std::fabs(fraction - 0.5) < kHalfTolerance) {
    return static_cast<int>(whole + std::copysign(1.0, x));
  }
  return static_cast<int>(std::round(x));
}

char waitForStepKey() {
  char key = crt::readkey();
  while (crt::keypressed()) key = crt::readkey();
  return key;
}

}  // namespace waves
