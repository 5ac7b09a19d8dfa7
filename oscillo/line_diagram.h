// The line diagram of the two oscillations: the vertical displacement of
// each pointer and of their sum over the time steps, what can be measured
// on the sum's curve, and the table for a spreadsheet.
//
// A displacement is the height of a bar in the vector display above the
// axis, in its pixels, upward positive, before rounding to a pixel: at
// every step exactly -dy of pointerComponents.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "oscillo/vector_display.h"

namespace oscillo {

// The span of a diagram, in time steps from step 0.
constexpr std::int32_t kDiagramMinSpan = 360;
// Beat periods and periods of the slower oscillation up to this long are
// shown whole (at least two beats, or two periods).
constexpr double kDiagramLongestPattern = 720.0;
// So many beat periods at least: two whole ones with room on both sides,
// so that at least two minima of the envelope lie inside the span.
constexpr double kDiagramBeatPeriods = 2.5;
constexpr double kDiagramSlowPeriods = 2.0;
// The span ends on a tick of the time axis with at most so many intervals.
constexpr double kDiagramMostTimeTicks = 10;

// The sum beats when its maxima spread by more than this share of its
// largest displacement, and it swells and shrinks about the axis rather
// than riding on a slower oscillation: from one turning point of the sum
// to the next, half their distance varies more than this many times as
// much as their middle.
constexpr double kBeatSpreadShare = 0.10;
constexpr double kSwingOverMiddle = 1.5;
// A minimum of the envelope counts once the envelope has fallen to it and
// risen again by this share of the envelope's whole swing.
constexpr double kEnvelopeHysteresisShare = 0.30;
// A sum whose largest displacement stays below half a pixel stays at 0:
// its bar never leaves the axis.
constexpr double kStillSum = 0.5;

struct DiagramSample {
  double oscillation1 = 0;
  double oscillation2 = 0;
  double sum = 0;
};

// The span for the current settings: at least kDiagramMinSpan; at least
// kDiagramBeatPeriods beat periods when both oscillations move at
// different speeds and their beat period is at most
// kDiagramLongestPattern; at least kDiagramSlowPeriods periods of the
// slower moving oscillation when that period is at most as long; rounded
// up to the next tick of the time axis.
std::int32_t diagramSpan(const OscillationSettings& settings);

// Steps 0 to spanSteps, one sample each.
std::vector<DiagramSample> diagramSamples(const OscillationSettings& settings,
                                          std::int32_t spanSteps);

// A point of a curve between samples: where and how high.
struct CurvePoint {
  double step = 0;
  double value = 0;
};

// What the sum's curve shows, measured on its samples alone.
struct SumMeasures {
  double largest = 0;                  // largest displacement (absolute) in the span
  bool staysZero = true;               // largest below kStillSum
  bool beats = false;                  // see kBeatSpreadShare
  std::vector<double> envelopeMinima;  // steps of the minima of the maxima of |sum|
  std::optional<double> beatPeriod;    // mean distance of those minima
};
SumMeasures measureSum(const std::vector<DiagramSample>& samples);

// The maxima of |values| between the first and the last sample, each
// placed on the parabola through it and its two neighbours.
std::vector<CurvePoint> absoluteMaxima(const std::vector<double>& values);
// The minima of an envelope: a minimum counts when the envelope fell to it
// from a point at least `hysteresis` higher and rises again by as much
// before its end. Each is placed on the parabola through it and its
// neighbours.
std::vector<double> envelopeMinima(const std::vector<CurvePoint>& envelope, double hysteresis);

// 360 / |periode| steps: one full turn of a pointer; none for a pointer
// that stands still.
std::optional<double> turnSteps(double periode);
// The beat period the settings give, 360 / ||Periode1| - |Periode2||
// steps (the vertical components of pointers that turn in opposite
// directions beat like those of pointers that turn the same way); none for
// equal speeds.
std::optional<double> computedBeatPeriod(const OscillationSettings& settings);

// Everything the diagram screen shows.
struct LineDiagram {
  OscillationSettings settings;
  std::int32_t spanSteps = 0;
  std::vector<DiagramSample> samples;  // spanSteps + 1
  SumMeasures sum;
};
LineDiagram makeLineDiagram(const OscillationSettings& settings, std::int32_t spanSteps);
inline LineDiagram makeLineDiagram(const OscillationSettings& settings) {
  return makeLineDiagram(settings, diagramSpan(settings));
}

// The table: a header line, then per step "step;displacement 1;
// displacement 2;sum" with one decimal and a decimal comma, CR LF.
std::string diagramTable(const std::vector<DiagramSample>& samples);

}  // namespace oscillo
