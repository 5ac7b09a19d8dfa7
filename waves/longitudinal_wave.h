// The longitudinal wave and the spherical wave. Both use one particle
// model: particle 1 oscillates with the amplitude d / 2 (d the spacing
// Abstand_Longitudinal), every particle repeats its left neighbour one
// step later. The longitudinal picture shows the particles moving along
// their row; the spherical picture ("Kugelwelle") shows the displacements
// as the radii of 20 rings, a positive one shrinking its ring.
#pragma once

#include <array>
#include <cstdint>

#include "waves/wave_model.h"

namespace waves {

constexpr int kLongitudinalRestY = 175;
constexpr int kLongitudinalXOffset = 5;         // rest x of particle i is d * i + 5
constexpr int kLongitudinalHalfSizePx = 2;      // particle squares of 5 x 5 pixels
constexpr int kLongitudinalIncidentDrawn = 45;  // incident particles shown
constexpr int kStandingRowOffset = 30;          // the incident row below the standing wave
constexpr int kLongitudinalBandTop = 150;       // the band erased on the hidden page
constexpr int kLongitudinalBandBottom = 250;

constexpr int kRingCount = 20;
constexpr int kRingCentreX = 325, kRingCentreY = 174;
constexpr int kRingSpacingPx = 15;  // rest radius of ring i is 15 * i + 9
constexpr int kRingRadiusOffset = 9;
constexpr int kSphericalReflectionIndex = kRingCount;

// The spacings the model can use: 640 div d must stay within the 60
// particles, and the innermost ring (rest radius 24) must keep a positive
// radius even with the standing wave (twice the rounded amplitude d / 2).
constexpr std::uint16_t kMinSpacingPx = 11;
constexpr std::uint16_t kMaxSpacingPx = 22;

struct LongitudinalParticle {
  std::int16_t displacement = 0;  // pixels; right, or toward the centre for rings
  std::int16_t offset = 0;        // vertical offset of its picture
};

// One run's state, index 1..60.
struct LongitudinalWave {
  std::array<LongitudinalParticle, kParticleCount + 1> incidentWave{};
  std::array<std::int16_t, kParticleCount + 1> reflectedWave{};
  std::uint16_t stepCount = 0;
  int reflectionIndex = 0;  // K
};

// The state at the start of a run. The spacing must lie within
// kMinSpacingPx..kMaxSpacingPx.
LongitudinalWave startLongitudinalWave(const WaveSettings& settings);

// The model part of a step. period must not be 0.
void advanceLongitudinalWave(LongitudinalWave& wave, std::uint16_t period, std::uint16_t spacing);

// The displacement shown for particle i: the sum with the reflected wave
// when the standing wave is on, the incident one otherwise.
int shownDisplacement(const LongitudinalWave& wave, int i, bool standingWave);

// The drawing part of a step on pages.drawPage, the erasing on
// pages.erasePage, then drawPage shown. With settings.Markiertes_Teilchen
// set, the longitudinal picture draws that particle of the row on the rest
// line light red over a mark at its rest place, and the standing wave's
// nodes are marked; the rings stay as they are.
void drawLongitudinalStep(const LongitudinalWave& wave, const WaveSettings& settings,
                          const PagePair& pages);

// Writes the longitudinal picture's fixed texts on both pages.
void writeLongitudinalTexts();

// Runs the longitudinal or (sphericalWave set) the spherical picture until
// Esc, then closes graphics and returns to text mode 3. Graphics must have
// been started by the caller.
void runLongitudinalWave(const WaveSettings& settings, PagePair& pages);

}  // namespace waves
