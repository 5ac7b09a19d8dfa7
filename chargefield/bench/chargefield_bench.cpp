// One picture at each resolution (scan pass, draw pass, overlays) and one
// palette build, on the headless machine.
#include <benchmark/benchmark.h>

#include "chargefield/colour_modes.h"
#include "chargefield/field_picture.h"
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

}  // namespace

BENCHMARK_MAIN();
