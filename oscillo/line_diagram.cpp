#include "oscillo/line_diagram.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "toolbox/conversion.h"
#include "toolbox/plot.h"
#include "toolbox/table_file.h"

namespace oscillo {

namespace {

constexpr double kFullTurnDegrees = 360.0;

bool moves(double periode, int amplitude) {
  return periode != 0 && std::isfinite(periode) && amplitude != 0;
}

// The top of the parabola through (-1, before), (0, at), (1, after) when
// `at` is a maximum of the three, as an offset from 0 and its height.
CurvePoint parabolaTop(double before, double at, double after) {
  const double curvature = before - 2 * at + after;
  if (curvature >= 0) return {0, at};
  const double offset = 0.5 * (before - after) / curvature;
  return {offset, at - 0.25 * (before - after) * offset};
}

// The step of the lowest point of the parabola through three points with
// increasing steps, kept between the outer two; the middle one's step when
// the parabola has no lowest point.
double parabolaBottom(const CurvePoint& a, const CurvePoint& b, const CurvePoint& c) {
  const double ab = (b.value - a.value) / (b.step - a.step);
  const double bc = (c.value - b.value) / (c.step - b.step);
  const double curvature = (bc - ab) / (c.step - a.step);
  if (!(curvature > 0)) return b.step;
  // Where the slope, ab at the middle of a and b, reaches 0.
  const double bottom = (a.step + b.step) / 2 - ab / (2 * curvature);
  return std::clamp(bottom, a.step, c.step);
}

// The range of values seen.
struct Spread {
  double lowest = std::numeric_limits<double>::infinity();
  double highest = -std::numeric_limits<double>::infinity();
  int count = 0;
  void add(double value) {
    lowest = std::min(lowest, value);
    highest = std::max(highest, value);
    ++count;
  }
  double width() const { return count == 0 ? 0 : highest - lowest; }
};

}  // namespace

std::optional<double> turnSteps(double periode) {
  if (periode == 0 || !std::isfinite(periode)) return std::nullopt;
  return kFullTurnDegrees / std::abs(periode);
}

std::optional<double> computedBeatPeriod(const OscillationSettings& settings) {
  const double p1 = settings.Periode1;
  const double p2 = settings.Periode2;
  if (!turnSteps(p1) || !turnSteps(p2)) return std::nullopt;
  const double difference = std::abs(std::abs(p1) - std::abs(p2));
  if (difference == 0) return std::nullopt;
  return kFullTurnDegrees / difference;
}

std::int32_t diagramSpan(const OscillationSettings& s) {
  double needed = kDiagramMinSpan;
  const bool moves1 = moves(s.Periode1, s.Amplitude1);
  const bool moves2 = moves(s.Periode2, s.Amplitude2);
  if (moves1 && moves2) {
    const std::optional<double> beat = computedBeatPeriod(s);
    if (beat && *beat <= kDiagramLongestPattern) {
      needed = std::max(needed, kDiagramBeatPeriods * *beat);
    }
  }
  std::optional<double> slower;
  if (moves1) slower = turnSteps(s.Periode1);
  if (moves2) slower = std::max(slower.value_or(0), *turnSteps(s.Periode2));
  if (slower && *slower <= kDiagramLongestPattern) {
    needed = std::max(needed, kDiagramSlowPeriods * *slower);
  }
  return static_cast<std::int32_t>(
      std::lround(toolbox::plotAxis(0, needed, kDiagramMostTimeTicks).high));
}

std::vector<DiagramSample> diagramSamples(const OscillationSettings& settings,
                                          std::int32_t spanSteps) {
  std::vector<DiagramSample> samples;
  samples.reserve(static_cast<std::size_t>(std::max(spanSteps, 0)) + 1);
  for (std::int32_t t = 0; t <= spanSteps; ++t) {
    // Upward positive: the screen's y, and so dy, grows downward.
    const PointerComponents c = pointerComponents(settings, t);
    samples.push_back({-c.dy1, -c.dy2, -(c.dy1 + c.dy2)});
  }
  return samples;
}

std::vector<CurvePoint> absoluteMaxima(const std::vector<double>& values) {
  std::vector<CurvePoint> maxima;
  for (std::size_t i = 1; i + 1 < values.size(); ++i) {
    const double before = std::abs(values[i - 1]);
    const double at = std::abs(values[i]);
    const double after = std::abs(values[i + 1]);
    // The last step of a flat top counts, once.
    if (at < before || at <= after) continue;
    const CurvePoint top = parabolaTop(before, at, after);
    maxima.push_back({static_cast<double>(i) + top.step, top.value});
  }
  return maxima;
}

std::vector<double> envelopeMinima(const std::vector<CurvePoint>& envelope, double hysteresis) {
  std::vector<double> minima;
  if (!(hysteresis > 0)) return minima;
  // Down to a minimum only after a maximum confirmed by a fall, up to a
  // maximum only after a minimum confirmed by a rise; a minimum at either
  // end of the span, where the envelope does not rise on both sides, is
  // left out.
  double highest = -std::numeric_limits<double>::infinity();
  double lowest = std::numeric_limits<double>::infinity();
  std::size_t lowestAt = 0;
  bool falling = false;
  for (std::size_t i = 0; i < envelope.size(); ++i) {
    const double e = envelope[i].value;
    if (e > highest) highest = e;
    if (e < lowest) {
      lowest = e;
      lowestAt = i;
    }
    if (!falling && e < highest - hysteresis) {
      falling = true;
      lowest = e;
      lowestAt = i;
    } else if (falling && e > lowest + hysteresis) {
      // lowestAt lies between a higher point before and this one.
      minima.push_back(
          parabolaBottom(envelope[lowestAt - 1], envelope[lowestAt], envelope[lowestAt + 1]));
      falling = false;
      highest = e;
    }
  }
  return minima;
}

SumMeasures measureSum(const std::vector<DiagramSample>& samples) {
  SumMeasures m;
  std::vector<double> sum;
  sum.reserve(samples.size());
  for (const DiagramSample& s : samples) {
    sum.push_back(s.sum);
    m.largest = std::max(m.largest, std::abs(s.sum));
  }
  m.staysZero = m.largest < kStillSum;
  if (m.staysZero) return m;

  // The sum's maxima, each on its parabola so that sampling between two
  // steps does not look like a beat, must spread; and the sum must swell
  // and shrink about the axis, not ride on a slower oscillation: from one
  // turning point to the next, half their distance (the swing) varies
  // clearly more than their middle.
  Spread maxima, swings, middles;
  std::optional<double> lastTurn;
  for (std::size_t i = 1; i + 1 < sum.size(); ++i) {
    double turn = 0;
    if (sum[i] >= sum[i - 1] && sum[i] > sum[i + 1]) {
      turn = parabolaTop(sum[i - 1], sum[i], sum[i + 1]).value;
      maxima.add(turn);
    } else if (sum[i] <= sum[i - 1] && sum[i] < sum[i + 1]) {
      turn = -parabolaTop(-sum[i - 1], -sum[i], -sum[i + 1]).value;
    } else {
      continue;
    }
    if (lastTurn) {
      swings.add(std::abs(turn - *lastTurn) / 2);
      middles.add((turn + *lastTurn) / 2);
    }
    lastTurn = turn;
  }
  m.beats = maxima.count >= 2 && maxima.width() > kBeatSpreadShare * m.largest &&
            swings.width() > kSwingOverMiddle * middles.width();
  if (!m.beats) return m;

  const std::vector<CurvePoint> envelope = absoluteMaxima(sum);
  double top = 0;
  double bottom = std::numeric_limits<double>::infinity();
  for (const CurvePoint& p : envelope) {
    top = std::max(top, p.value);
    bottom = std::min(bottom, p.value);
  }
  m.envelopeMinima = envelopeMinima(envelope, kEnvelopeHysteresisShare * (top - bottom));
  if (m.envelopeMinima.size() >= 2) {
    m.beatPeriod = (m.envelopeMinima.back() - m.envelopeMinima.front()) /
                   static_cast<double>(m.envelopeMinima.size() - 1);
  }
  return m;
}

LineDiagram makeLineDiagram(const OscillationSettings& settings, std::int32_t spanSteps) {
  LineDiagram d;
  d.settings = settings;
  d.spanSteps = spanSteps;
  d.samples = diagramSamples(settings, spanSteps);
  d.sum = measureSum(d.samples);
  return d;
}

std::string diagramTable(const std::vector<DiagramSample>& samples) {
  constexpr int kDecimals = 1;
  std::string table = toolbox::tableLine({"Schritt", "Auslenkung 1", "Auslenkung 2", "Summe"});
  for (std::size_t t = 0; t < samples.size(); ++t) {
    const DiagramSample& s = samples[t];
    table +=
        toolbox::tableLine({std::to_string(t), toolbox::decimalComma(s.oscillation1, kDecimals),
                            toolbox::decimalComma(s.oscillation2, kDecimals),
                            toolbox::decimalComma(s.sum, kDecimals)});
  }
  return table;
}

}  // namespace oscillo
