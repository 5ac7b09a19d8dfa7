// One picture at each resolution (scan pass, draw pass, overlays), one
// palette build, one step of the probe and the profile, on the headless
// machine.
#include <benchmark/benchmark.h>

#include "chargefield/colour_modes.h"
#include "chargefield/field_picture.h"
#include "chargefield/probe.h"
#include "chargefield/profile.h"
#include "chargefield/profile_screen.h"
#include "chargefield/vga_screen.h"
#include "machine/machine.h"

namespace {

// Returns the BIOS palette read right after the mode switch.
chargefield::DacPalette startMachine() {
  machine::HeadlessOptions options;
  options.writeLogs = false;
  machine::startHeadless(options);
  chargefield::vgaSetMode13h();
  chargefield::DacPalette savedPalette{};
  chargefield::vgaReadPalette(savedPalette);
  return savedPalette;
}

void picture(benchmark::State& state, bool high) {
  startMachine();
  chargefield::FieldParameters p;
  p.highResolution = high;
  for (auto _ : state) {
    chargefield::drawField(chargefield::scanMaximum(p), p);
    chargefield::drawOverlays(p);
    benchmark::ClobberMemory();
  }
}

void BM_HighResolutionPicture(benchmark::State& state) { picture(state, true); }
BENCHMARK(BM_HighResolutionPicture)->Unit(benchmark::kMicrosecond);

void BM_LowResolutionPicture(benchmark::State& state) { picture(state, false); }
BENCHMARK(BM_LowResolutionPicture)->Unit(benchmark::kMicrosecond);

void BM_PaletteBuild(benchmark::State& state) {
  const chargefield::DacPalette savedPalette = startMachine();
  const auto mode = static_cast<std::uint8_t>(state.range(0));
  for (auto _ : state) chargefield::buildPalette(mode, false, savedPalette);
}
BENCHMARK(BM_PaletteBuild)->Arg(1)->Arg(4)->Arg(5)->Unit(benchmark::kMicrosecond);

// One arrow key on a shown probe: what it covered back, cross and box
// drawn at the next point (with the value worked out there).
void BM_ProbeStep(benchmark::State& state) {
  startMachine();
  const chargefield::FieldParameters p;
  const double scanMax = chargefield::scanMaximum(p);
  chargefield::drawField(scanMax, p);
  chargefield::drawOverlays(p);
  chargefield::Probe probe(p, scanMax);
  probe.show();
  int direction = chargefield::kProbeStepPx;
  for (auto _ : state) {
    if (probe.x() + direction > chargefield::kProbeLastX || probe.x() + direction < 0) {
      direction = -direction;
    }
    probe.move(direction, 0);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ProbeStep)->Unit(benchmark::kMicrosecond);

// "v": the samples, their zero crossings and the whole screen drawn.
void BM_Profile(benchmark::State& state) {
  const chargefield::DacPalette bios = startMachine();
  const chargefield::FieldParameters p;
  const double scanMax = chargefield::scanMaximum(p);
  for (auto _ : state) {
    const chargefield::Profile profile = chargefield::computeProfile(p, scanMax);
    const std::vector<double> crossings = chargefield::zeroCrossings(profile);
    chargefield::drawProfileScreen(profile, crossings, p, bios);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Profile)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
