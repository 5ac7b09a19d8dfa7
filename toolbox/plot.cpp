/*
 * Picks a tick step and snapped ends for each axis, maps values to pixels inside a PlotFrame, and
 * draws both axes with their ticks, labels and names. plotAxis calls tickStep for the step and
 * then pushes low and high outward to ticks. PlotFrame::x and y map values between those snapped
 * ends, so a frame's axes should come from plotAxis before drawing. drawPlotAxes sets the colour,
 * line style and font first, then walks tickCount()+1 ticks on each axis.
 */
#include "toolbox/plot.h"

#include <cmath>

#include "machine/graph.h"
#include "toolbox/conversion.h"

namespace toolbox {

namespace {

constexpr int kAxisOverhangPx = 10;
constexpr int kTickLengthPx = 4;
constexpr int kTickLabelGapPx = 4;
// The vertical axis's name stands above it, a little to the right.
constexpr int kVerticalNameDxPx = 8;
constexpr int kVerticalNameDyPx = -18;
// The horizontal axis's name stands under the tick labels.
constexpr int kHorizontalNameDyPx = 22;
// Guards the rounding of values that come out a hair beside a tick.
constexpr double kTickSlack = 1e-9;

// Places a share (0 at from, 1 at from+span) on the pixel line, rounded to the nearest pixel; e.g.
// share 0.25, from 100, span 400 gives 200.
int toPixel(double share, int from, int span) {
  return from + static_cast<int>(std::nearbyint(share * span));
}

}  // namespace

// Example: range 37, most 10 gives rough 3.7 and power 1; factors 1 and 2 fall short and 5 is
// returned. The slack accepts a step that falls a hair short of rough because of rounding error.
double tickStep(double range, double most) {
  const double rough = range / most;
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
    if (factor * power >= rough * (1 - kTickSlack)) return factor * power;
  }
  return 10 * power;
}

// Rounding keeps an interval that floating-point division puts at, say, 8.9999999.
int PlotAxis::tickCount() const { return static_cast<int>(std::lround((high - low) / tick)); }

PlotAxis plotAxis(double low, double high, double mostTicks) {
  PlotAxis axis;
  axis.tick = tickStep(high - low, mostTicks);
  // Example: low 3.7, high 41, mostTicks 10 gives tick 5, low 0 and high 45, which is 9 intervals.
  // The slack keeps an end that already sits on a tick from being pushed one more tick outward.
  axis.low = std::floor(low / axis.tick + kTickSlack) * axis.tick;
  axis.high = std::ceil(high / axis.tick - kTickSlack) * axis.tick;
  // Pushing both ends outward may add one interval too many.
  if (axis.tickCount() > mostTicks) return plotAxis(axis.low, axis.high, mostTicks);
  return axis;
}

// Values of a step below 1 get one decimal.
ShortString tickLabel(double value, double step) { return realToText(value, 0, step < 1 ? 1 : 0); }

int PlotFrame::x(double value) const {
  return toPixel((value - horizontal.low) / (horizontal.high - horizontal.low), left, right - left);
}

int PlotFrame::y(double value) const {
  // The span top-bottom is negative, so larger values go up the screen; e.g. axis 0..10, bottom
  // 300, top 100: value 5 gives 200.
  return toPixel((value - vertical.low) / (vertical.high - vertical.low), bottom, top - bottom);
}

void drawPlotAxes(const PlotFrame& frame, const ShortString& horizontalName,
                  const ShortString& verticalName, int colour) {
  graph::setcolor(colour);
  graph::setlinestyle(graph::SolidLn, 0, graph::NormWidth);
  graph::settextstyle(graph::DefaultFont, graph::HorizDir, 1);
  // Both axes run kAxisOverhangPx beyond the plot, the vertical one above top and the horizontal
  // one past right.
  graph::line(frame.left, frame.top - kAxisOverhangPx, frame.left, frame.bottom);
  graph::line(frame.left, frame.bottom, frame.right + kAxisOverhangPx, frame.bottom);

  const PlotAxis& h = frame.horizontal;
  for (int i = 0; i <= h.tickCount(); ++i) {
    const double value = h.low + i * h.tick;
    const int x = frame.x(value);
    graph::line(x, frame.bottom, x, frame.bottom + kTickLengthPx);
    const ShortString label = tickLabel(value, h.tick);
    // The label is centred under its tick, below the tick and the gap.
    graph::outtextxy(x - graph::textwidth(label) / 2,
                     frame.bottom + kTickLengthPx + kTickLabelGapPx, label);
  }
  const PlotAxis& v = frame.vertical;
  for (int i = 0; i <= v.tickCount(); ++i) {
    const double value = v.low + i * v.tick;
    const int y = frame.y(value);
    graph::line(frame.left - kTickLengthPx, y, frame.left, y);
    const ShortString label = tickLabel(value, v.tick);
    // The label ends just left of the tick and is centred vertically on it.
    graph::outtextxy(frame.left - kTickLengthPx - kTickLabelGapPx - graph::textwidth(label),
                     y - graph::textheight(label) / 2, label);
  }

  graph::outtextxy(frame.left + kVerticalNameDxPx, frame.top + kVerticalNameDyPx, verticalName);
  // The name ends where the horizontal axis's overhang ends.
  graph::outtextxy(frame.right + kAxisOverhangPx - graph::textwidth(horizontalName),
                   frame.bottom + kHorizontalNameDyPx, horizontalName);
}

}  // namespace toolbox
