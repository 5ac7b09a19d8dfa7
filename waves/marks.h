// The marks a teacher switches on with "Markiertes_Teilchen" in
// "Wogen.ini": one particle of the transversal or longitudinal row drawn in
// light red with a short dark grey line at its rest place, so that a class
// sees it swing about its place while the wave runs on; with the standing
// wave also short dark grey lines at the nodes.
#pragma once

#include <cstdint>
#include <vector>

#include "machine/colours.h"
#include "waves/wave_model.h"

namespace waves {

constexpr int kNoMarkedParticle = 0;
constexpr int kMarkedParticleColour = machine::kLightRed;
constexpr int kMarkColour = machine::kDarkGray;
constexpr int kRestMarkHalfPx = 8;  // the rest place: a vertical line of 17 pixels
constexpr int kNodeMarkHalfPx = 5;  // a node: a vertical line of 11 pixels

// The highest particle the key may name: the last one whose rest picture
// lies wholly on the screen in both the transversal picture and the
// longitudinal picture with this spacing (31, fewer for spacings above 20).
int highestMarkableParticle(std::uint16_t spacingPx);

// The nodes of the standing wave of a row whose reflection enters at
// particle reflectionIndex (K) with the opposite sign: the incident and
// the reflected wave cancel half way between the particles j and j + 1
// for j = K - m T / 2 (m = 1, 2, ...), where the two particles always move
// opposite to each other. Returns each such j down to 1, the largest
// first. period must be even and not 0.
std::vector<int> standingWaveNodes(int reflectionIndex, std::uint16_t period);

// A vertical line in kMarkColour through (x, y) for the rest place of the
// marked particle or for a node. Leaves the colour set to kMarkColour.
void drawRestMark(int x, int y);
void drawNodeMark(int x, int y);

}  // namespace waves
