// The transversal wave: 60 particles 20 pixels apart move up and down,
// each repeating the motion of its left neighbour one step later. With the
// standing wave on, a reflection of opposite sign runs back from particle
// 32 and the sum is shown. One step per key press, Esc ends the picture.
#pragma once

#include <array>
#include <cstdint>

#include "waves/wave_model.h"

namespace waves {

constexpr int kTransversalSpacingPx = 20;  // pixels between particles
constexpr int kTransversalRestY = 175;     // the rest line
constexpr int kTransversalAmplitude = 35;  // pixels
constexpr int kTransversalHalfSizePx = 3;  // particle squares of 7 x 7 pixels
constexpr int kTransversalReflectionIndex = kScreenWidth / kTransversalSpacingPx;  // 32
constexpr int kTransversalBandTop = 75;  // the band erased on the hidden page
constexpr int kTransversalBandBottom = 250;

// One run's state; displacements in pixels, positive downward, index 1..60.
struct TransversalWave {
  std::array<std::int16_t, kParticleCount + 1> incidentWave{};
  std::array<std::int16_t, kParticleCount + 1> reflectedWave{};
  std::uint16_t stepCount = 0;
};

// The model part of a step: propagate, excite particle 1, feed the
// reflection, count the step. period must not be 0.
void advanceTransversalWave(TransversalWave& wave, std::uint16_t period);

// The drawing part of a step: the particles (the sum with the reflected
// wave when settings.standingWave is on) and the rest line on
// pages.drawPage, the band erased on pages.erasePage, drawPage shown. With
// settings.Markiertes_Teilchen set, that particle is light red over a mark
// at its rest place, and the standing wave's nodes are marked.
void drawTransversalStep(const TransversalWave& wave, const WaveSettings& settings,
                         const PagePair& pages);

// Writes the picture's fixed texts on both pages.
void writeTransversalTexts();

// Runs the picture until Esc, then closes graphics and returns to text
// mode 3. Graphics must have been started by the caller.
void runTransversalWave(const WaveSettings& settings, PagePair& pages);

}  // namespace waves
