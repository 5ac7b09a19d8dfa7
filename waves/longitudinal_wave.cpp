#include "waves/longitudinal_wave.h"

#include <cassert>
#include <cmath>
#include <numbers>

#include "machine/crt.h"
#include "machine/graph.h"
#include "waves/marks.h"

namespace waves {

namespace {

constexpr int kSphereNameX = 5, kSphereNameY = 5;
constexpr int kSphereEndHintX = 505, kSphereEndHintY = 5;
constexpr int kSphereTitleX = 5, kSphereTitleY = 315;
// The credit in two lines of the script font at size 1, so that it fits
// between x = 455 and the right edge beside the title.
constexpr int kSphereCreditX = 455, kSphereCreditY = 315, kSphereCreditLine2Y = 327;
constexpr int kSphereCreditSize = 1;

// d x sin(m pi / T) x 0.5, rounded.
std::int16_t longitudinalExcitation(int m, std::uint16_t period, std::uint16_t spacing) {
  const double phase = m * std::numbers::pi / period;
  return static_cast<std::int16_t>(roundHalfAway(spacing * std::sin(phase) * 0.5));
}

void drawParticle(int x, int y) {
  graph::bar(x - kLongitudinalHalfSizePx, y - kLongitudinalHalfSizePx, x + kLongitudinalHalfSizePx,
             y + kLongitudinalHalfSizePx);
}

// The rest place of the marked particle and, with the standing wave, the
// nodes, on the row at y = 175; drawn before the particles, which pass
// over them.
void drawRowMarks(const LongitudinalWave& wave, const WaveSettings& settings) {
  const int spacingPx = settings.Abstand_Longitudinal;
  drawRestMark(spacingPx * settings.Markiertes_Teilchen + kLongitudinalXOffset, kLongitudinalRestY);
  if (!settings.standingWave) return;
  for (int j : standingWaveNodes(wave.reflectionIndex, settings.Longitudinal_Periode)) {
    // Half way between the rest places of j and j + 1 (the left pixel of
    // the two middle ones for an odd spacing).
    drawNodeMark(spacingPx * j + kLongitudinalXOffset + spacingPx / 2, kLongitudinalRestY);
  }
}

// Particle i of the row at y in `colour`, or light red when it is the
// marked one.
void drawRowParticle(int i, int x, int y, int colour, int marked) {
  graph::setfillstyle(graph::SolidFill, i == marked ? kMarkedParticleColour : colour);
  drawParticle(x, y);
}

void drawLongitudinalRows(const LongitudinalWave& wave, const WaveSettings& settings) {
  const int spacingPx = settings.Abstand_Longitudinal;
  const int marked = settings.Markiertes_Teilchen;
  if (marked != kNoMarkedParticle) drawRowMarks(wave, settings);
  // The row on the rest line carries the marked particle: the standing
  // wave (with the incident wave alone in yellow below it) or the wave.
  int incidentColour = kWhite;
  int incidentMarked = marked;
  if (settings.standingWave) {
    for (int i = 1; i <= kParticleCount; ++i) {
      drawRowParticle(i, spacingPx * i + kLongitudinalXOffset + shownDisplacement(wave, i, true),
                      kLongitudinalRestY, kWhite, marked);
    }
    graph::setcolor(kYellow);
    incidentColour = kYellow;
    incidentMarked = kNoMarkedParticle;
  }
  for (int i = 1; i <= kLongitudinalIncidentDrawn; ++i) {
    const LongitudinalParticle& p = wave.incidentWave[i];
    drawRowParticle(i, spacingPx * i + kLongitudinalXOffset + p.displacement,
                    kLongitudinalRestY + p.offset, incidentColour, incidentMarked);
  }
}

void drawRings(const LongitudinalWave& wave, bool standingWave) {
  graph::settextstyle(kTextFont, graph::HorizDir, kTextSize);
  graph::outtextxy(kSphereNameX, kSphereNameY, "Kugelwelle");
  graph::outtextxy(kSphereEndHintX, kSphereEndHintY, "ESC=Ende");
  graph::outtextxy(kSphereTitleX, kSphereTitleY, "Wogenix");
  graph::settextstyle(kTextFont, graph::HorizDir, kSphereCreditSize);
  graph::outtextxy(kSphereCreditX, kSphereCreditY, "Physik-Simulationen");
  graph::outtextxy(kSphereCreditX, kSphereCreditLine2Y, "MIT-Lizenz");
  for (int i = 1; i <= kRingCount; ++i) {
    const int radius =
        kRingSpacingPx * i + kRingRadiusOffset - shownDisplacement(wave, i, standingWave);
    graph::circle(kRingCentreX, kRingCentreY, radius);
  }
}

}  // namespace

LongitudinalWave startLongitudinalWave(const WaveSettings& settings) {
  const std::uint16_t d = settings.Abstand_Longitudinal;
  assert(d >= kMinSpacingPx && d <= kMaxSpacingPx && "the settings loader refuses other spacings");
  LongitudinalWave wave;
  const std::int16_t offset = settings.standingWave ? kStandingRowOffset : 0;
  for (LongitudinalParticle& p : wave.incidentWave) p = {0, offset};
  wave.reflectionIndex = settings.sphericalWave ? kSphericalReflectionIndex : kScreenWidth / d;
  return wave;
}

void advanceLongitudinalWave(LongitudinalWave& wave, std::uint16_t period, std::uint16_t spacing) {
  assert(period != 0 && "the settings loader refuses a period of 0");
  assert(wave.reflectionIndex >= 1 && wave.reflectionIndex <= kParticleCount);
  const std::uint16_t n = wave.stepCount;
  auto& incident = wave.incidentWave;
  for (int i = kParticleCount; i >= 2; --i) incident[i].displacement = incident[i - 1].displacement;
  // m = 2n is formed in 16 bits, so it wraps once n reaches 32768.
  const auto m = static_cast<std::uint16_t>(2 * n);
  incident[1].displacement = static_cast<std::int16_t>(-longitudinalExcitation(m, period, spacing));

  const int k = wave.reflectionIndex;
  if (n >= k) {
    auto& reflected = wave.reflectedWave;
    for (int i = 2; i <= k; ++i) reflected[i - 1] = reflected[i];
    reflected[k] = longitudinalExcitation(2 * (n - k), period, spacing);
  }
  ++wave.stepCount;
}

int shownDisplacement(const LongitudinalWave& wave, int i, bool standingWave) {
  const int incident = wave.incidentWave[i].displacement;
  return standingWave ? incident + wave.reflectedWave[i] : incident;
}

void drawLongitudinalStep(const LongitudinalWave& wave, const WaveSettings& settings,
                          const PagePair& pages) {
  graph::setactivepage(pages.drawPage);
  graph::setcolor(kWhite);
  graph::setfillstyle(graph::SolidFill, kWhite);
  if (settings.sphericalWave) {
    drawRings(wave, settings.standingWave);
  } else {
    drawLongitudinalRows(wave, settings);
  }

  graph::setactivepage(pages.erasePage);
  graph::setcolor(kBlack);
  graph::setfillstyle(graph::SolidFill, kBlack);
  if (settings.sphericalWave) {
    // The rings cover most of the screen: the whole page goes (the band
    // lies inside it), and the texts are written again with each step.
    graph::cleardevice();
  } else {
    graph::bar(0, kLongitudinalBandTop, kScreenWidth, kLongitudinalBandBottom);
  }

  graph::setvisualpage(pages.drawPage);
}

void writeLongitudinalTexts() { writeRowPictureTexts("Longitudinal-Welle"); }

void runLongitudinalWave(const WaveSettings& settings, PagePair& pages) {
  LongitudinalWave wave = startLongitudinalWave(settings);
  if (!settings.sphericalWave) writeLongitudinalTexts();
  stepUntilEsc(pages, [&] {
    advanceLongitudinalWave(wave, settings.Longitudinal_Periode, settings.Abstand_Longitudinal);
    drawLongitudinalStep(wave, settings, pages);
  });
}

}  // namespace waves
