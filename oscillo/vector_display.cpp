#include "oscillo/vector_display.h"

#include <cmath>
#include <numbers>
#include <string>

#include "machine/colours.h"
#include "machine/crt.h"
#include "machine/dos.h"
#include "machine/graph.h"
#include "machine/key_codes.h"
#include "oscillo/diagram_screen.h"
#include "toolbox/conversion.h"

namespace oscillo {

namespace {

using namespace machine::key_codes;
constexpr char kKeyPause = 'p';
constexpr char kKeyReset = 's';

constexpr int kStartSpeed = 98;
constexpr int kMinSpeed = 1;
constexpr int kMaxSpeed = 100;
constexpr int kFullTurnDegrees = 360;
constexpr double kPeriodStep = 1.0;

constexpr char kTitle[] = "Wippwerk - Physik-Simulationen, MIT-Lizenz";
constexpr char kPauseResetText[] = "p=Pause s=Reset d=Diagramm";
constexpr char kExitText[] = "ESC=Werte   ALT-X=Ende";
constexpr char kSumKeyText[] = "F3=2 Vektoren &   resultierender Vektor";
constexpr char kSpeedText[] = "F9/F10= +/- : ";
constexpr char kTraceText[] = "F4/F3 Trace-Modus";
constexpr char kPeriod1Text[] = "F1=1 Vektor       F5/F6 +/- P1 : ";
constexpr char kPeriod2Text[] = "F2=2 Vektoren  F7/F8 +/- P2 : ";

// F3 to F10 clear both pages before the erasing.
bool clearsBeforeErasing(char key) { return key >= kKeyF3 && key <= kKeyF10; }
// F1, F2, F3 and "s" clear both pages at the end of the frame.
bool clearsAtEnd(char key) {
  return key == kKeyF1 || key == kKeyF2 || key == kKeyF3 || key == kKeyReset;
}

PixelPoint tipAt(long dx, long dy) {
  return {kCentre.x + static_cast<int>(dx), kCentre.y + static_cast<int>(dy)};
}

}  // namespace

long roundHalfAway(double x) { return std::lround(x); }

double degToRad(double degrees) { return degrees * std::numbers::pi / 180.0; }

PointerComponents pointerComponents(const OscillationSettings& settings, std::int32_t timeStep) {
  const double angle1 = degToRad(timeStep * settings.Periode1);
  const double angle2 = degToRad(timeStep * settings.Periode2 - settings.Differenz_zw_den_Pendeln);
  return {settings.Amplitude1 * std::cos(angle1), settings.Amplitude1 * std::sin(angle1),
          settings.Amplitude2 * std::cos(angle2), settings.Amplitude2 * std::sin(angle2)};
}

PointerTips pointerTips(const OscillationSettings& settings, std::int32_t timeStep) {
  const PointerComponents c = pointerComponents(settings, timeStep);
  // The sum is rounded once, not built from the rounded parts.
  return {tipAt(roundHalfAway(c.dx1), roundHalfAway(c.dy1)),
          tipAt(roundHalfAway(c.dx2), roundHalfAway(c.dy2)),
          tipAt(roundHalfAway(c.dx1 + c.dx2), roundHalfAway(c.dy1 + c.dy2))};
}

void openDisplayGraphics() {
  int driver = graph::VGA;
  int mode = graph::VGAMED;
  graph::initgraph(driver, mode, "");
  graph::setactivepage(0);
  graph::setvisualpage(0);
  graph::settextstyle(graph::DefaultFont, graph::HorizDir, 1);
}

unsigned frameDelayMs(int speed) { return static_cast<unsigned>(1002 - 10 * speed); }

void VectorDisplay::start() {
  timeStep_ = 0;
  displayMode_ = kOnePointer;
  speed_ = kStartSpeed;
  drawPage_ = 1;
  erasePage_ = 0;
  key_ = ' ';
  openDisplayGraphics();
}

void VectorDisplay::finish() { graph::closegraph(); }

void VectorDisplay::drawFixedTexts() {
  graph::setcolor(kTextColour);
  graph::outtextxy(20, 10, kTitle);
  graph::outtextxy(50, 50, kExitText);
  graph::outtextxy(20, 30, kPauseResetText);
  graph::setcolor(kSumColour);
  graph::outtextxy(20, 340, kSumKeyText);
}

void VectorDisplay::applyPendingChange() {
  switch (pendingChange_) {
    case kPeriod1Up:
      settings_.Periode1 += kPeriodStep;
      break;
    case kPeriod1Down:
      settings_.Periode1 -= kPeriodStep;
      break;
    case kPeriod2Up:
      settings_.Periode2 += kPeriodStep;
      break;
    case kPeriod2Down:
      settings_.Periode2 -= kPeriodStep;
      break;
    default:
      return;
  }
  timeStep_ = 0;
  pendingChange_ = kNoChange;
}

void VectorDisplay::wrapCommonPeriod() {
  // Both pointers are back at their starting angles; the test needs more
  // than one full turn of time steps so that it does not fire at the start.
  if (timeStep_ > kFullTurnDegrees &&
      roundHalfAway(timeStep_ * settings_.Periode2) % kFullTurnDegrees == 0 &&
      roundHalfAway(timeStep_ * settings_.Periode1) % kFullTurnDegrees == 0) {
    timeStep_ = 0;
  }
}

void VectorDisplay::drawAxis() {
  graph::setcolor(kAxisColour);
  graph::line(0, kCentre.y, graph::kWidth, kCentre.y);
}

void VectorDisplay::drawSpeedText() {
  graph::setcolor(kTextColour);
  graph::outtextxy(350, 340, kSpeedText + toolbox::padLeft(toolbox::intToText(speed_), 2));
}

void VectorDisplay::drawPeriodText(int which) {
  if (which == 1) {
    graph::setcolor(kPointer1Colour);
    graph::outtextxy(20, 330, kPeriod1Text + toolbox::realToText(settings_.Periode1, 3, 2));
  } else {
    graph::setcolor(kPointer2Colour);
    graph::outtextxy(350, 330, kPeriod2Text + toolbox::realToText(settings_.Periode2, 3, 2));
  }
}

void VectorDisplay::drawPointer(PixelPoint tip) { graph::line(kCentre.x, kCentre.y, tip.x, tip.y); }

void VectorDisplay::drawBar(PixelPoint tip, int colour) {
  graph::setfillstyle(graph::SolidFill, colour);
  graph::bar(kBarLeft, tip.y - kBarHalfHeightPx, kBarRight, tip.y + kBarHalfHeightPx);
}

void VectorDisplay::pauseIfAsked() {
  if (key_ != kKeyPause) return;
  key_ = crt::readkey();
  while (crt::keypressed()) key_ = crt::readkey();
}

void VectorDisplay::readLastKey() {
  key_ = ' ';
  while (crt::keypressed()) key_ = crt::readkey();
}

void VectorDisplay::actOnKey() {
  switch (key_) {
    case kKeyF1:
      displayMode_ = kOnePointer;
      break;
    case kKeyF2:
      displayMode_ = kTwoPointers;
      break;
    case kKeyF3:
      displayMode_ = kWithSum;
      break;
    case kKeyF4:
      displayMode_ = kWithTrace;
      break;
    case kKeyF5:
      pendingChange_ = kPeriod1Up;
      break;
    case kKeyF6:
      pendingChange_ = kPeriod1Down;
      break;
    case kKeyF7:
      pendingChange_ = kPeriod2Up;
      break;
    case kKeyF8:
      pendingChange_ = kPeriod2Down;
      break;
    case kKeyF9:
      ++speed_;
      break;
    case kKeyF10:
      --speed_;
      break;
    case kKeyReset:
      timeStep_ = 0;
      break;
    case kKeyDiagram:
      showDiagram();
      break;
    case kKeyAltX:
      graph::closegraph();
      dos::halt(0);
    default:
      break;
  }
  if (speed_ > kMaxSpeed) speed_ = kMinSpeed;
  if (speed_ < kMinSpeed) speed_ = kMaxSpeed;
}

void VectorDisplay::showDiagram() {
  runLineDiagram(settings_);
  // Back as after "s": time from step 0 on cleared pages, the page drawn
  // last shown again; mode and speed stay.
  graph::settextstyle(graph::DefaultFont, graph::HorizDir, 1);
  clearBothPages();
  graph::setvisualpage(drawPage_);
  timeStep_ = 0;
}

void VectorDisplay::advanceTimeStep() {
  applyPendingChange();
  wrapCommonPeriod();
  ++timeStep_;
  drawPage_ = 1 - drawPage_;
  erasePage_ = 1 - drawPage_;
  graph::setactivepage(drawPage_);
}

void VectorDisplay::drawPicture(const PointerTips& tips) {
  drawAxis();
  drawSpeedText();
  graph::setcolor(kTraceHintColour);
  graph::outtextxy(495, 340, kTraceText);
  drawPeriodText(1);
  graph::setcolor(kPointer1Colour);
  drawPointer(tips.pointer1);
  drawBar(tips.pointer1, kPointer1Colour);
  drawPeriodText(2);
  if (displayMode_ >= kTwoPointers) {
    drawPointer(tips.pointer2);
    drawBar(tips.pointer2, kPointer2Colour);
  }
  graph::setcolor(kSumColour);
  graph::setfillstyle(graph::SolidFill, kSumColour);
  resultantTip_ = tips.sum;
  if (displayMode_ >= kWithSum) {
    drawPointer(tips.sum);
    drawBar(tips.sum, kSumColour);
  }
}

void VectorDisplay::erasePicture(const PointerTips& previous) {
  graph::setfillstyle(graph::SolidFill, kEraseColour);
  graph::bar(kBarLeft, 1, kBarRight, graph::kHeight);
  drawAxis();
  drawSpeedText();
  drawPeriodText(1);
  graph::setcolor(kEraseColour);
  drawPointer(previous.pointer1);
  drawPeriodText(2);
  graph::setcolor(kEraseColour);
  drawPointer(previous.pointer2);
  // The previous sum goes on both pages, its trace dot stays on both.
  resultantTip_ = previous.sum;
  if (displayMode_ >= kWithSum) {
    graph::setcolor(kEraseColour);
    graph::setactivepage(drawPage_);
    drawPointer(previous.sum);
    graph::setactivepage(erasePage_);
    drawPointer(previous.sum);
  }
  if (displayMode_ == kWithTrace) {
    graph::setactivepage(drawPage_);
    graph::putpixel(resultantTip_.x, resultantTip_.y, kTraceColour);
    graph::setactivepage(erasePage_);
    graph::putpixel(resultantTip_.x, resultantTip_.y, kTraceColour);
  }
}

void VectorDisplay::clearBothPages() {
  graph::setactivepage(1);
  graph::cleardevice();
  graph::setactivepage(0);
  graph::cleardevice();
}

bool VectorDisplay::frame(FrameDelay delay) {
  // Fixed texts on the page that is active now, then the next time step
  // (after a period change asked for in the last frame) on the hidden page.
  drawFixedTexts();
  advanceTimeStep();
  drawPicture(pointerTips(settings_, timeStep_));
  // Show it and hold it for the frame time; pause until a key comes.
  graph::setvisualpage(drawPage_);
  if (delay == FrameDelay::Wait) crt::delay(frameDelayMs(speed_));
  pauseIfAsked();
  // Keys that change the picture clear both pages first.
  if (clearsBeforeErasing(key_)) graph::cleardevice();
  graph::setactivepage(erasePage_);
  if (clearsBeforeErasing(key_)) graph::cleardevice();
  // Only the last key of those waiting counts.
  readLastKey();
  // Clean the hidden page of the previous time step.
  erasePicture(pointerTips(settings_, timeStep_ - 1));
  // Keys that start the picture afresh clear both pages; page 0 stays active.
  if (clearsAtEnd(key_)) clearBothPages();
  actOnKey();
  return key_ != kKeyEsc;
}

void runVectorDisplay(OscillationSettings& settings) {
  VectorDisplay display(settings);
  display.start();
  while (display.frame()) {
  }
  display.finish();
}

}  // namespace oscillo
