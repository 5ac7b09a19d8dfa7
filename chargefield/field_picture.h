// The field of two charged spheres as a 320 x 200 picture of 256 colours:
// the scan pass that finds the scale, the draw pass, the overlays (grid,
// colour scale, marks) and the picture's key loop.
#pragma once

#include <cstdint>

#include "chargefield/field_parameters.h"
#include "machine/colours.h"

namespace chargefield {

// A point is inside a sphere when its squared distance from the centre is
// at most this (its rounded distance is below 7).
constexpr std::int32_t kInsideDistanceSquared = 42;

// The part of the picture that shows the field: columns 0 to 298 (the band
// and the colour scale cover the rest) and every row.
constexpr int kFieldRightPx = 298;
constexpr int kFieldBottomPx = 199;

// The picture's palette indices besides the value ranges.
constexpr std::uint8_t kColourBlack = machine::kBlack;
constexpr std::uint8_t kColourGrid = machine::kDarkGray;
constexpr std::uint8_t kColourWhite = machine::kWhite;

// (x - cx)^2 + (y - cy)^2 in 32-bit integer arithmetic (wrapping like the
// 32-bit registers it was designed for).
std::int32_t distanceSquared(std::int32_t x, std::int32_t y, std::int32_t cx, std::int32_t cy);

// The distance of (x, y) from (cx, cy), rounded to the nearest integer.
double roundedDistance(std::int32_t x, std::int32_t y, std::int32_t cx, std::int32_t cy);

bool insideSphere(std::int32_t x, std::int32_t y, std::int32_t cx, std::int32_t cy);
bool insideEitherSphere(std::int32_t x, std::int32_t y, const FieldParameters& p);

// probeSign x (c1 + c2), ci = Qi x (exact distance) / (rounded distance)^2,
// negative for a negative charge. Only for points outside both spheres.
double fieldValue(std::int32_t x, std::int32_t y, const FieldParameters& p);

// A value in the units of the colour scale, as the draw pass scales it:
// 100 x (100 x value) / scanMax, or 1 when the scale is 0.
double scaledValue(double value, double scanMax);

// Palette index of a scaled value: +n at n + 18, -n at 127 + n, 0 black,
// without clipping, taken modulo 256.
std::uint8_t colourIndex(std::int32_t n);

// The 23 x 23 points around the sphere with the larger charge magnitude
// (sphere 2 on a tie) that the scale is taken from.
struct ScanWindow {
  std::int32_t firstColumn;
  std::int32_t lastRow;
};
ScanWindow scanWindow(const FieldParameters& p);

// The largest |100 x fieldValue| in the scan window, 0 when all are 0.
double scanMaximum(const FieldParameters& p);

// The draw pass at the current resolution and the overlays on top of it.
void drawField(double scanMax, const FieldParameters& p);
void drawOverlays(const FieldParameters& p);

// Shows the picture of the parameters in mode 13h and runs its keys until
// Enter or Esc (which change the colour mode and the resolution, show and
// move the probe, or show the profile); returns to the text screen as it
// was.
void showFieldPicture(FieldParameters& parameters);

}  // namespace chargefield
