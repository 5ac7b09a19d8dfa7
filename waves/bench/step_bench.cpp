// One step of each picture (model, drawing on the hidden page, erasing the
// other page, showing) on the headless machine, without the key wait.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "machine/graph.h"
#include "machine/machine.h"
#include "waves/longitudinal_wave.h"
#include "waves/transversal_wave.h"
#include "waves/wave_menu.h"

namespace waves {
namespace {

// Runs body on a fresh headless machine with graphics started.
template <class Body>
void onGraphicsMachine(benchmark::State& state, Body body) {
  // The machine takes an "exit" snapshot at the end; keep it out of the way.
  const std::filesystem::path snapDir =
      std::filesystem::temp_directory_path() / "waves_bench_snapshots";
  std::filesystem::create_directories(snapDir);
  machine::HeadlessOptions options;
  options.snapDir = snapDir.string();
  options.writeLogs = false;
  machine::startHeadless(options);
  machine::runHeadless([&] {
    WaveSettings settings;
    settings.BGI_Pfad = std::string(SIM_DRIVER_DIR) + "/";
    if (startWaveGraphics(settings) != graph::grOk) {
      state.SkipWithError("graphics did not start");
      return;
    }
    body();
  });
  std::filesystem::remove_all(snapDir);
}

void BM_TransversalStep(benchmark::State& state) {
  onGraphicsMachine(state, [&] {
    WaveSettings settings;
    settings.standingWave = state.range(0) != 0;
    writeTransversalTexts();
    TransversalWave wave;
    PagePair pages;
    for (auto _ : state) {
      advanceTransversalWave(wave, settings.Transversal_Periode);
      drawTransversalStep(wave, settings, pages);
      pages.swap();
    }
  });
}
BENCHMARK(BM_TransversalStep)->Arg(0)->Arg(1);

void BM_LongitudinalStep(benchmark::State& state, bool spherical) {
  onGraphicsMachine(state, [&] {
    WaveSettings settings;
    settings.standingWave = state.range(0) != 0;
    settings.sphericalWave = spherical;
    LongitudinalWave wave = startLongitudinalWave(settings);
    if (!spherical) writeLongitudinalTexts();
    PagePair pages;
    for (auto _ : state) {
      advanceLongitudinalWave(wave, settings.Longitudinal_Periode, settings.Abstand_Longitudinal);
      drawLongitudinalStep(wave, settings, pages);
      pages.swap();
    }
  });
}
BENCHMARK_CAPTURE(BM_LongitudinalStep, longitudinal, false)->Arg(0)->Arg(1);
BENCHMARK_CAPTURE(BM_LongitudinalStep, spherical, true)->Arg(0)->Arg(1);

}  // namespace
}  // namespace waves

BENCHMARK_MAIN();
