// The line diagram's model: its span, the curves' samples, and what is
// measured on the sum, compared with the superposition worked out here.
#include "oscillo/line_diagram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace oscillo {
namespace {

// Builds the settings for one case: the amplitudes and the phase are narrowed to 16-bit fields,
// and the phase goes into Differenz_zw_den_Pendeln, which the sample test below applies to pointer
// 2 only.
OscillationSettings oscillations(double p1, double p2, int a1, int a2, int phase) {
  OscillationSettings s;
  s.Periode1 = p1;
  s.Periode2 = p2;
  s.Amplitude1 = static_cast<std::int16_t>(a1);
  s.Amplitude2 = static_cast<std::int16_t>(a2);
  s.Differenz_zw_den_Pendeln = static_cast<std::int16_t>(phase);
  return s;
}

// Upward displacement of a pointer of length a at angle t*p - phase
// degrees, whose tip the screen draws at 175 + a*sin(angle).
double displacement(int a, double p, int phase, double t) {
  // Example: a = 80, p = -5, phase = 30, t = 0 gives -80 * sin(-30°) = 40, the value checked for
  // step 0 in the sample test.
  return -a * std::sin((t * p - phase) * std::numbers::pi / 180.0);
}

TEST(LineDiagramSamples, AreTheBarHeightsUpwardFromStepZero) {
  const OscillationSettings s = oscillations(12, -5, 50, 80, 30);
  const std::vector<DiagramSample> samples = diagramSamples(s, 400);
  // A span of 400 yields 401 samples, because steps 0 and 400 are both included.
  ASSERT_EQ(samples.size(), 401u);
  for (int t = 0; t <= 400; ++t) {
    SCOPED_TRACE(t);
    const double d1 = displacement(50, 12, 0, t);
    const double d2 = displacement(80, -5, 30, t);
    EXPECT_NEAR(samples[t].oscillation1, d1, 1e-9);
    EXPECT_NEAR(samples[t].oscillation2, d2, 1e-9);
    // The sum is checked against the sum of the two displacements worked out here, so the model
    // must add the curves sample by sample.
    EXPECT_NEAR(samples[t].sum, d1 + d2, 1e-9);
  }
  // Step 0: pointer 2 lags by 30 degrees, its tip above the axis.
  EXPECT_NEAR(samples[0].oscillation2, 40.0, 1e-9);
}

TEST(LineDiagramSpan, ShowsTheBeatOrTheSlowerOscillation) {
  struct Case {
    double p1, p2;
    int a1, a2;
    std::int32_t span;
    const char* why;
  };
  // The beat lasts 360 / | |p1| - |p2| | steps. For 10 and 11 that is 360, and 2.5 beats give 900.
  // For 10 and 10.5 it is 720, and 2.5 beats give 1800. When no case applies, the expected span is
  // 400.
  const Case cases[] = {
      {10, 11, 60, 60, 900, "2.5 beats of 360 steps"},
      {-10, -11, 60, 60, 900, "the same turning the other way"},
      {10, -11, 60, 60, 900, "opposite turns: the vertical parts beat alike"},
      {10, 10.5, 60, 60, 1800, "2.5 beats of 720 steps, the longest shown"},
      {10, 10.4, 60, 60, 400, "beat of 900 steps too long: 360 steps, on a tick"},
      {12, -1, 10, 100, 800, "two turns of the slow pointer (720 steps)"},
      {1, 0.5, 60, 60, 1800, "beat and slow turn of 720 steps"},
      {0.4, 10, 60, 60, 400, "slow turn of 900 steps too long, short beat"},
      {5, 5, 60, 60, 400, "no beat, two turns of 72 steps"},
      {0, 0, 60, 60, 400, "nothing moves"},
      {0.5, 10, 0, 60, 400, "pointer 1 has no length: no beat, no slow turn"},
      {30, 12, 60, 60, 400, "beat of 20 steps, turns of 30 steps"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Every case uses phase 0, so only the periods and the amplitudes vary here.
    const std::int32_t span = diagramSpan(oscillations(c.p1, c.p2, c.a1, c.a2, 0));
    EXPECT_EQ(span, c.span);
    // Whatever case is chosen, the span never drops below 360 steps.
    EXPECT_GE(span, 360);
  }
}

TEST(LineDiagramMeasures, BeatPeriodFromTheEnvelopeMatchesTheSettings) {
  struct Case {
    double p1, p2;
    int a1, a2, phase;
  };
  const Case cases[] = {
      {10, 11, 60, 60, 0},   {10, 11, 60, 60, 180},      {10, 11, 60, 30, 45},
      {10, 11, 60, 7, 270},  {-10, 11, 60, 60, 0},       {20, 19.5, 50, 50, 0},
      {7.3, 8.1, 40, 70, 0}, {17.3, 16.3, 54, 114, 269}, {-5.6, 4.4, 44, 46, 325},
      {10, 12.7, 9, 8, 224}, {-7, -8.9, 119, 92, 187},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.p1 << " " << c.p2 << " " << c.a1 << " " << c.a2 << " " << c.phase);
    const OscillationSettings s = oscillations(c.p1, c.p2, c.a1, c.a2, c.phase);
    const LineDiagram d = makeLineDiagram(s);
    // The settings hold the periods as six-byte reals.
    const double p1 = s.Periode1, p2 = s.Periode2;
    // The absolute values let opposite turns beat as well. For -10 and 11 the beat is 360 / 1 =
    // 360 steps, and for 7.3 and 8.1 it is 360 / 0.8 = 450 steps.
    const double beat = 360.0 / std::abs(std::abs(p1) - std::abs(p2));
    ASSERT_TRUE(computedBeatPeriod(s).has_value());
    // The expected beat is built from the periods read back out of s, so any rounding in storage
    // shows up on both sides of this exact comparison.
    EXPECT_DOUBLE_EQ(*computedBeatPeriod(s), beat);
    EXPECT_FALSE(d.sum.staysZero);
    EXPECT_TRUE(d.sum.beats);
    ASSERT_TRUE(d.sum.beatPeriod.has_value());
    // The beat measured from the envelope only has to land within 2 % of the computed one.
    EXPECT_NEAR(*d.sum.beatPeriod, beat, 0.02 * beat);
    // A beat period needs at least two envelope minima to be measured from.
    EXPECT_GE(d.sum.envelopeMinima.size(), 2u);
  }
}

TEST(LineDiagramMeasures, EnvelopeMinimaLieWhereTheSumVanishes) {
  // 60 sin(10t) + 60 sin(11t) = 120 sin(10.5t) cos(0.5t): nodes at 180 and
  // 540 in 900 steps; at 0 and 720 as well with the second one reversed,
  // where the one at 0 is the edge of the span.
  const LineDiagram inPhase = makeLineDiagram(oscillations(10, 11, 60, 60, 0));
  ASSERT_EQ(inPhase.sum.envelopeMinima.size(), 2u);
  EXPECT_NEAR(inPhase.sum.envelopeMinima[0], 180, 1);
  EXPECT_NEAR(inPhase.sum.envelopeMinima[1], 540, 1);
  // Both curves peak together with 60 + 60 = 120.
  EXPECT_NEAR(inPhase.sum.largest, 120, 1);

  const LineDiagram reversed = makeLineDiagram(oscillations(10, 11, 60, 60, 180));
  ASSERT_EQ(reversed.sum.envelopeMinima.size(), 2u);
  // Half a turn of phase moves each node by half a beat of 360 steps: 180 becomes 360 and 540
  // becomes 720. The node at 0 is not counted because it is the edge of the span.
  EXPECT_NEAR(reversed.sum.envelopeMinima[0], 360, 1);
  EXPECT_NEAR(reversed.sum.envelopeMinima[1], 720, 1);
}

TEST(LineDiagramMeasures, SaysWhereThereIsNoBeatOrNothingToMeasure) {
  struct Case {
    OscillationSettings settings;
    double largest;
    bool staysZero, beats, measured;
    const char* why;
  };
  // Equal periods a quarter turn apart add to an amplitude of sqrt(60² + 60²) ≈ 84.85.
  const Case cases[] = {
      {oscillations(5, 5, 60, 60, 90), 60 * std::numbers::sqrt2, false, false, false,
       "equal periods a quarter turn apart"},
      {oscillations(5, 5, 60, 60, 180), 0, true, false, false, "equal and opposite"},
      {oscillations(0, 10, 60, 60, 0), 60, false, false, false, "pointer 1 stands level"},
      {oscillations(10, 11, 0, 0, 0), 0, true, false, false, "no lengths"},
      {oscillations(10, 10.4, 60, 60, 0), 120, false, true, false,
       "a beat longer than the span: fewer than two minima"},
      {oscillations(12, -1, 10, 100, 0), 109.2, false, false, false,
       "a small quick ripple riding on a slow oscillation"},
      {oscillations(12, -1, 100, 10, 0), 109.4, false, false, false,
       "a quick oscillation lifted and lowered by a small slow one"},
      {oscillations(2, 1, 60, 60, 0), 105.5, false, false, false, "an octave"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const LineDiagram d = makeLineDiagram(c.settings);
    // The largest value only has to match within 0.5, because it is read from the sampled curve.
    EXPECT_NEAR(d.sum.largest, c.largest, 0.5);
    EXPECT_EQ(d.sum.staysZero, c.staysZero);
    EXPECT_EQ(d.sum.beats, c.beats);
    EXPECT_EQ(d.sum.beatPeriod.has_value(), c.measured);
  }
}

TEST(LineDiagramMeasures, PeriodsComeFromTheSettings) {
  // A full turn of 360 degrees takes 360 / |p| steps: 10 gives 36, and -11 gives about 32.7.
  // Period 0 never turns.
  EXPECT_DOUBLE_EQ(*turnSteps(10), 36);
  EXPECT_DOUBLE_EQ(*turnSteps(-11), 360.0 / 11);
  EXPECT_FALSE(turnSteps(0).has_value());
  EXPECT_FALSE(computedBeatPeriod(oscillations(0, 10, 60, 60, 0)).has_value());
  // Equal magnitudes give a difference of zero, so no beat period is returned.
  EXPECT_FALSE(computedBeatPeriod(oscillations(10, -10, 60, 60, 0)).has_value());
}

TEST(LineDiagramEnvelope, MaximaOfTheMagnitudeSitOnTheParabola) {
  // 100 sin(7.3 t): |.| peaks every 180/7.3 steps, between the samples.
  std::vector<double> values;
  // The samples cover steps 0 to 200 of 100 sin(7.3 t), with t in degrees.
  for (int t = 0; t <= 200; ++t) values.push_back(100 * std::sin(7.3 * t * std::numbers::pi / 180));
  const std::vector<CurvePoint> maxima = absoluteMaxima(values);
  // The peaks of |sin| fall at (90 + 180k) / 7.3. For k = 0 to 7 that runs from 12.3 to 184.9,
  // while k = 8 gives 211, which lies past step 200, so there are 8 maxima.
  ASSERT_EQ(maxima.size(), 8u);
  for (std::size_t k = 0; k < maxima.size(); ++k) {
    EXPECT_NEAR(maxima[k].step, (90 + 180.0 * static_cast<double>(k)) / 7.3, 0.05) << k;
    EXPECT_NEAR(maxima[k].value, 100, 0.05) << k;
  }
  // A flat top counts once, in its middle; the ends never count.
  EXPECT_EQ(absoluteMaxima({5, 1, 3, 3, 1, 5}).size(), 1u);
  // The equal values 3 at steps 2 and 3 form one flat top, and its middle is step 2.5.
  EXPECT_DOUBLE_EQ(absoluteMaxima({5, 1, 3, 3, 1, 5})[0].step, 2.5);
  EXPECT_TRUE(absoluteMaxima({0, 0, 0, 0}).empty());
}

TEST(LineDiagramEnvelope, MinimaNeedAFallBeforeAndARiseAfter) {
  const std::vector<CurvePoint> twoDips = {{0, 10}, {1, 5}, {2, 0}, {3, 5},
                                           {4, 10}, {5, 5}, {6, 1}, {7, 6}};
  // With a hysteresis of 3, the dip to 0 at step 2 falls by 10 and rises by 10. The dip to 1 at
  // step 6 falls by 9 and rises by 5. Both therefore count.
  const std::vector<double> minima = envelopeMinima(twoDips, 3);
  ASSERT_EQ(minima.size(), 2u);
  EXPECT_DOUBLE_EQ(minima[0], 2);
  EXPECT_GT(minima[1], 5.9);
  // The second minimum is only bounded near step 6, not required to be exact.
  EXPECT_LT(minima[1], 6.2);
  // Lows at both ends of the span, and ripples smaller than the hysteresis.
  EXPECT_TRUE(envelopeMinima({{0, 0}, {1, 5}, {2, 10}, {3, 5}, {4, 0}}, 3).empty());
  // Each fall and rise here is 2, below the hysteresis of 3.
  EXPECT_TRUE(envelopeMinima({{0, 10}, {1, 8}, {2, 10}, {3, 8}, {4, 10}}, 3).empty());
  EXPECT_TRUE(envelopeMinima(twoDips, 0).empty());
}

TEST(LineDiagramTable, OneLinePerStepWithDecimalCommas) {
  const std::vector<DiagramSample> samples = {{0, 0, 0}, {-10.44, 2.06, -8.38}, {-0.04, 0, -0.04}};
  // Each value is written with one decimal and a comma: -10.44 becomes -10,4 and 2.06 becomes 2,1.
  // A value of -0.04 appears as 0,0 with no sign. Each line, the header included, ends in CR LF.
  EXPECT_EQ(diagramTable(samples),
            "Schritt;Auslenkung 1;Auslenkung 2;Summe\r\n"
            "0;0,0;0,0;0,0\r\n"
            "1;-10,4;2,1;-8,4\r\n"
            "2;0,0;0,0;0,0\r\n");
}

}  // namespace
}  // namespace oscillo
