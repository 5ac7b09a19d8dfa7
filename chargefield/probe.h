// The probe: a small cross on the picture that reads the potential at its
// point, with its position and the value in a box beside it. Whatever the
// cross and the box cover is kept and put back, pixel for pixel, when they
// move or go; they draw only in black and white (palette entries 0 and
// 15, the same in every colour mode), so they stay legible whatever the
// palette shows.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "chargefield/field_parameters.h"
#include "chargefield/field_picture.h"

namespace chargefield {

// Each arrow key moves the probe this far.
constexpr int kProbeStepPx = 2;
// Where the probe first shows: the middle of the field.
constexpr int kProbeStartX = 150;
constexpr int kProbeStartY = 100;
// The probe keeps to the even columns and rows of the field, the points
// that low resolution computes.
constexpr int kProbeLastX = kFieldRightPx;
constexpr int kProbeLastY = kFieldBottomPx - 1;
static_assert(kProbeStartX % kProbeStepPx == 0 && kProbeStartY % kProbeStepPx == 0);
static_assert(kProbeLastX % kProbeStepPx == 0 && kProbeLastY % kProbeStepPx == 0);

// The cross: black arms three pixels wide reaching kCrossArmPx from the
// centre, white ones down their middle; the centre pixel keeps its colour.
constexpr int kCrossArmPx = 7;
// The box: its text cells framed by a black and then a white line.
constexpr int kBoxFramePx = 2;
constexpr int kBoxLines = 2;

// What the probe reads at a point.
struct ProbeReading {
  int x = 0;
  int y = 0;
  int sphere = 0;    // 1 or 2 when the point lies inside that sphere, else 0
  double value = 0;  // outside the spheres: in the units of the colour scale
};
ProbeReading readProbe(int x, int y, const FieldParameters& p, double scanMax);

// The box's lines: "x 150  y 100" and "Potential -12,3" (or "in Kugel 1").
std::array<std::string, kBoxLines> probeLines(const ProbeReading& reading);

// The character cell of the box's first line for a probe at (x, y) and a
// box of widthCells cells: beside the cross (right, else left), else below
// or above it, always with its frame inside the field.
struct BoxCell {
  int column = 0;
  int row = 0;
};
BoxCell probeBoxCell(int x, int y, int widthCells);

// A rectangle of the field and the pixels it held.
class SavedArea {
 public:
  // Keeps the pixels of left..right x top..bottom, cut to the field.
  void save(int left, int top, int right, int bottom);
  // Puts them back; afterwards the area is empty.
  void restore();

 private:
  int left_ = 0;
  int top_ = 0;
  int right_ = -1;
  int bottom_ = -1;
  std::vector<std::uint8_t> pixels_;
};

class Probe {
 public:
  Probe(const FieldParameters& parameters, double scanMax);

  bool shown() const { return shown_; }
  int x() const { return x_; }
  int y() const { return y_; }

  // Draws cross and box at the probe's place, keeping what they cover.
  void show();
  // Puts back what cross and box covered.
  void hide();
  // Moves by (dx, dy), kept within the field, and shows the probe there.
  void move(int dx, int dy);

 private:
  const FieldParameters& parameters_;
  double scanMax_;
  int x_ = kProbeStartX;
  int y_ = kProbeStartY;
  bool shown_ = false;
  SavedArea underCross_;
  SavedArea underBox_;
};

}  // namespace chargefield
