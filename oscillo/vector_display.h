// The vector and trace display: two pointers turning about a common centre,
// their vector sum, the vertical components as bars and the trace of the
// sum's tip, animated on two graphics pages and steered by function keys.
#pragma once

#include <cstdint>

#include "machine/colours.h"
#include "toolbox/types.h"

namespace oscillo {

// The program's parameters (one instance for the whole run). The display
// reads all of them and changes Periode1 and Periode2 with F5 to F8.
struct OscillationSettings {
  toolbox::Real48 Periode1 = 12.0;  // degrees per time step of pointer 1
  toolbox::Real48 Periode2 = -1.0;  // degrees per time step of pointer 2
  std::int16_t Amplitude1 = 10;     // pointer lengths in pixels
  std::int16_t Amplitude2 = 100;
  std::int16_t Differenz_zw_den_Pendeln = 0;  // phase lag of pointer 2 at time 0, degrees
  toolbox::ShortString Editor;  // path of the external editor (kept in the settings file only)
};

struct PixelPoint {
  int x = 0;
  int y = 0;
  bool operator==(const PixelPoint&) const = default;
};

// Screen geometry and colours of the display.
constexpr PixelPoint kCentre{360, 175};
constexpr int kBarLeft = 145;
constexpr int kBarRight = 155;
constexpr int kBarHalfHeightPx = 5;
constexpr int kAxisColour = machine::kDarkGray;
constexpr int kPointer1Colour = machine::kCyan;
constexpr int kPointer2Colour = machine::kYellow;
constexpr int kSumColour = machine::kLightMagenta;
constexpr int kTraceColour = machine::kGreen;
constexpr int kEraseColour = machine::kBlack;
constexpr int kTextColour = machine::kWhite;
constexpr int kTraceHintColour = machine::kLightGreen;

// Rounds to the nearest integer, halves away from zero.
long roundHalfAway(double x);

double degToRad(double degrees);

// The two pointers at timeStep as reals, before rounding to pixels: dx to
// the right, dy downward, as on the screen. The bars and the line diagram
// both take their heights from dy.
struct PointerComponents {
  double dx1 = 0, dy1 = 0;
  double dx2 = 0, dy2 = 0;
};
PointerComponents pointerComponents(const OscillationSettings& settings, std::int32_t timeStep);

// The tips of the two pointers and of their sum at timeStep.
struct PointerTips {
  PixelPoint pointer1;
  PixelPoint pointer2;
  PixelPoint sum;
};
PointerTips pointerTips(const OscillationSettings& settings, std::int32_t timeStep);

// Graphics on: 640 x 350, 16 colours, two pages, the linked driver; page
// 0 active and shown.
void openDisplayGraphics();

// Frame delay in milliseconds for a speed of 1 to 100 (992 down to 2).
unsigned frameDelayMs(int speed);

enum class FrameDelay { Wait, Skip };

// What the display shows (F1 to F4); each mode adds to the one before.
// In order from 1: pointer 1 and its bar; and pointer 2 with its bar; and
// their sum with its bar; and the trace of the sum's tip.
enum DisplayMode : int { kOnePointer = 1, kTwoPointers, kWithSum, kWithTrace };

// A period change asked for with F5 to F8, made at the next frame.
enum PeriodChange : int { kNoChange = 0, kPeriod1Up, kPeriod1Down, kPeriod2Up, kPeriod2Down };

// The running display. One object per entry into the display; frame()
// runs one time step, so tests and benchmarks can drive the frames one by
// one.
class VectorDisplay {
 public:
  explicit VectorDisplay(OscillationSettings& settings) : settings_(settings) {}

  // Start values of a new run, then graphics on with page 0 active and shown.
  void start();
  // One frame. Returns false when the key of this frame was Esc, so the
  // display ends. Alt-X ends the program from inside. FrameDelay::Skip
  // leaves out the pacing delay and nothing else.
  bool frame(FrameDelay delay = FrameDelay::Wait);
  // Graphics off, back to the text screen.
  void finish();

  std::int32_t timeStep() const { return timeStep_; }
  int displayMode() const { return displayMode_; }
  int speed() const { return speed_; }
  int pendingChange() const { return pendingChange_; }
  int drawPage() const { return drawPage_; }
  int erasePage() const { return erasePage_; }
  char key() const { return key_; }
  PixelPoint resultantTip() const { return resultantTip_; }

 private:
  void drawFixedTexts();
  void advanceTimeStep();
  void applyPendingChange();
  void wrapCommonPeriod();
  void drawPicture(const PointerTips& tips);
  void erasePicture(const PointerTips& previous);
  void clearBothPages();
  void drawSpeedText();
  void drawPeriodText(int which);
  void drawAxis();
  void drawPointer(PixelPoint tip);
  void drawBar(PixelPoint tip, int colour);
  void pauseIfAsked();
  void readLastKey();
  void actOnKey();
  void showDiagram();

  OscillationSettings& settings_;
  std::int32_t timeStep_ = 0;
  DisplayMode displayMode_ = kOnePointer;
  std::uint8_t speed_ = 98;
  PeriodChange pendingChange_ = kNoChange;
  int drawPage_ = 1;  // swapped before the first frame draws, so that one draws on page 0
  int erasePage_ = 0;
  char key_ = ' ';
  PixelPoint resultantTip_;
};

// Runs the display until Esc (returns, text screen back) or Alt-X (ends the
// program with exit code 0).
void runVectorDisplay(OscillationSettings& settings);

}  // namespace oscillo
