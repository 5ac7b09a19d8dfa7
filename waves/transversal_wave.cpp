/*
 * Advances and draws the transversal wave one key press at a time. advanceTransversalWave shifts
 * every particle's displacement one place to the right and feeds particle 1 from a sine of the
 * step count; from step kTransversalReflectionIndex on it also shifts a reflected wave one place
 * to the left and feeds it at that index. drawTransversalStep draws the result on pages.drawPage,
 * erases the band on the other page and shows the draw page. runTransversalWave writes the fixed
 * texts first, then hands both calls to stepUntilEsc in that order.
 */
#include "waves/transversal_wave.h"

#include <cassert>
#include <cmath>
#include <numbers>

#include "machine/crt.h"
#include "machine/graph.h"
#include "waves/marks.h"

namespace waves {

namespace {

// Gives amplitude x sin(2 pi n / period), rounded with halves away from zero; e.g. period 12, n 1:
// 35 x sin 30 deg = 17.5, which gives 18.
std::int16_t transversalExcitation(std::uint16_t n, std::uint16_t period) {
  const double phase = 2.0 * std::numbers::pi * n / period;
  return static_cast<std::int16_t>(roundHalfAway(kTransversalAmplitude * std::sin(phase)));
}

}  // namespace

void advanceTransversalWave(TransversalWave& wave, std::uint16_t period) {
  assert(period != 0 && "the settings loader refuses a period of 0");
  const std::uint16_t n = wave.stepCount;
  auto& incident = wave.incidentWave;
  // Runs from the top index down so each value is copied before it is overwritten; the value at
  // index 60 drops out.
  for (int i = kParticleCount; i >= 2; --i) incident[i] = incident[i - 1];
  // The incident wave gets the negated excitation and the reflected wave the plain one, so the two
  // have opposite sign.
  incident[1] = static_cast<std::int16_t>(-transversalExcitation(n, period));

  constexpr int k = kTransversalReflectionIndex;
  // The reflection starts k steps late and replays the excitation from step n - k; with k 32, step
  // 32 feeds the value of step 0, which is 0. Entries above k stay 0.
  if (n >= k) {
    auto& reflected = wave.reflectedWave;
    // Runs upward so each entry takes its right neighbour's old value; the entry at index 1 drops
    // out.
    for (int i = 2; i <= k; ++i) reflected[i - 1] = reflected[i];
    reflected[k] = transversalExcitation(static_cast<std::uint16_t>(n - k), period);
  }
  ++wave.stepCount;
}

void drawTransversalStep(const TransversalWave& wave, const WaveSettings& settings,
                         const PagePair& pages) {
  graph::setactivepage(pages.drawPage);
  const int marked = settings.Markiertes_Teilchen;
  // The marks go first, so that the particles pass over them.
  if (marked != kNoMarkedParticle) {
    drawRestMark(kTransversalSpacingPx * marked, kTransversalRestY);
    if (settings.standingWave) {
      for (int j : standingWaveNodes(kTransversalReflectionIndex, settings.Transversal_Periode)) {
        drawNodeMark(kTransversalSpacingPx * j + kTransversalSpacingPx / 2, kTransversalRestY);
      }
    }
  }
  graph::setcolor(kWhite);
  for (int i = 1; i <= kParticleCount; ++i) {
    int displacement = wave.incidentWave[i];
    if (settings.standingWave) displacement += wave.reflectedWave[i];
    const int x = kTransversalSpacingPx * i;
    const int y = kTransversalRestY + displacement;
    // Particles beyond the right edge are clipped by the graphics library.
    if (x - kTransversalHalfSizePx >= kScreenWidth) break;
    graph::setfillstyle(graph::SolidFill, i == marked ? kMarkedParticleColour : kWhite);
    graph::bar(x - kTransversalHalfSizePx, y - kTransversalHalfSizePx, x + kTransversalHalfSizePx,
               y + kTransversalHalfSizePx);
  }
  graph::line(0, kTransversalRestY, kScreenWidth, kTransversalRestY);

  // Erasing the band on the other page clears it before that page becomes the draw page after the
  // next swap.
  graph::setactivepage(pages.erasePage);
  graph::setcolor(kBlack);
  graph::setfillstyle(graph::SolidFill, kBlack);
  graph::bar(0, kTransversalBandTop, kScreenWidth, kTransversalBandBottom);

  graph::setvisualpage(pages.drawPage);
}

void writeTransversalTexts() { writeRowPictureTexts("Transversal-Welle"); }

void runTransversalWave(const WaveSettings& settings, PagePair& pages) {
  writeTransversalTexts();
  TransversalWave wave;
  stepUntilEsc(pages, [&] {
    advanceTransversalWave(wave, settings.Transversal_Periode);
    drawTransversalStep(wave, settings, pages);
  });
}

}  // namespace waves
