// Line charts: an axis's range and ticks (1, 2 or 5 times a power of
// ten), the mapping of values to pixels in a box on the screen, and the
// axes with their ticks, labels and names drawn with the graphics library
// on the 640 × 350 screen.
#pragma once

#include "toolbox/types.h"

namespace toolbox {

// 1, 2 or 5 times a power of ten: the smallest such step that cuts range
// (> 0) into at most `most` intervals.
double tickStep(double range, double most);

// One axis from low to high, both on ticks, with a tick every `tick`.
struct PlotAxis {
  double low = 0;
  double high = 1;
  double tick = 1;
  int tickCount() const;  // intervals between low and high
};
// The axis that covers low..high (low < high) with at most mostTicks
// intervals: low and high pushed outward to the next tick.
PlotAxis plotAxis(double low, double high, double mostTicks);

// A tick label: whole numbers without decimals, others with one.
ShortString tickLabel(double value, double step);

// A plot on the screen: the horizontal axis runs from left to right, the
// vertical one from bottom (its low end) up to top. Pixel positions are
// rounded to the nearest pixel, halves to the even one.
struct PlotFrame {
  int left = 0;
  int right = 0;
  int top = 0;
  int bottom = 0;
  PlotAxis horizontal;
  PlotAxis vertical;
  int x(double value) const;  // pixel column of a horizontal value
  int y(double value) const;  // pixel row of a vertical value
};

// Draws in colour, on the active page, in the built-in font: the vertical
// axis along the left edge and the horizontal one along the bottom edge,
// each a little longer than the plot, their ticks with labels, the
// vertical axis's name above it and the horizontal one's at its right end
// under the labels. Leaves the built-in font and solid lines set.
void drawPlotAxes(const PlotFrame& frame, const ShortString& horizontalName,
                  const ShortString& verticalName, int colour);

}  // namespace toolbox
