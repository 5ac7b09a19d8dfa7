/*
 * Works out which particle may be marked and where the standing wave's nodes lie, and draws the
 * dark grey vertical marks at rest places and nodes.
 */
#include "waves/marks.h"

#include <algorithm>
#include <cassert>

#include "machine/graph.h"
#include "waves/longitudinal_wave.h"
#include "waves/transversal_wave.h"

namespace waves {

int highestMarkableParticle(std::uint16_t spacingPx) {
  assert(spacingPx >= kMinSpacingPx && "the settings loader refuses smaller spacings");
  constexpr int kLastColumn = kScreenWidth - 1;
  constexpr int kTransversal = (kLastColumn - kTransversalHalfSizePx) / kTransversalSpacingPx;
  static_assert(kTransversal == 31, "particle 32 of the transversal wave is cut at the edge");
  // Rest centre d * i + 5 plus the half size must stay within column 639; d = 22 gives 632 / 22 =
  // 28, while d = 11 gives 57, so 31 is the limit.
  const int longitudinal =
      (kLastColumn - kLongitudinalHalfSizePx - kLongitudinalXOffset) / spacingPx;
  return std::min({kTransversal, longitudinal, kLongitudinalIncidentDrawn});
}

std::vector<int> standingWaveNodes(int reflectionIndex, std::uint16_t period) {
  assert(period != 0 && period % 2 == 0 && "the settings loader makes periods even, never 0");
  const int halfPeriod = period / 2;
  std::vector<int> nodes;
  // Steps down from K by T / 2; K = 32, T = 10 gives 27, 22, 17, 12, 7, 2.
  for (int j = reflectionIndex - halfPeriod; j >= 1; j -= halfPeriod) nodes.push_back(j);
  return nodes;
}

namespace {
void drawVerticalMark(int x, int y, int halfLengthPx) {
  graph::setcolor(kMarkColour);
  graph::line(x, y - halfLengthPx, x, y + halfLengthPx);
}
}  // namespace

void drawRestMark(int x, int y) { drawVerticalMark(x, y, kRestMarkHalfPx); }

void drawNodeMark(int x, int y) { drawVerticalMark(x, y, kNodeMarkHalfPx); }

}  // namespace waves
