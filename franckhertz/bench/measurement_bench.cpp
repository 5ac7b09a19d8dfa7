// One measurement pass in the headless machine: with the default settings,
// and with the most electrons at the finest time step.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "franckhertz/measurement.h"
#include "franckhertz/sine_table.h"
#include "machine/dos.h"
#include "machine/graph.h"
#include "machine/machine.h"

namespace {

using franckhertz::FranckHertzSettings;

// Starts a headless machine without logs and runs every benchmark iteration inside it after the
// graphics driver is set up, so each timed call is one runMeasurement.
void runPasses(benchmark::State& state, const FranckHertzSettings& settings) {
  machine::HeadlessOptions options;
  options.writeLogs = false;
  options.snapDir = std::filesystem::temp_directory_path().string();
  machine::startHeadless(options, 200000);
  franckhertz::initSineTable();
  machine::runHeadless([&] {
    int driver = graph::VGA;
    int mode = graph::VGAMED;
    graph::initgraph(driver, mode, std::string(SIM_DRIVER_DIR) + "/");
    // The fixed seed makes every run of the benchmark draw the same random numbers.
    dos::setRandSeed(1);
    // One state serves every iteration of the timed loop.
    franckhertz::MeasurementState measurement;
    for (auto _ : state) {
      franckhertz::runMeasurement(settings, measurement);
      // Keeps the collected count alive so the pass is not optimised away.
      benchmark::DoNotOptimize(measurement.collectedCount);
    }
  });
}

void BM_DefaultPass(benchmark::State& state) { runPasses(state, FranckHertzSettings{}); }
BENCHMARK(BM_DefaultPass)->Unit(benchmark::kMicrosecond);

void BM_FiftyElectronsFinestStep(benchmark::State& state) {
  FranckHertzSettings settings;
  settings.Elektonen_Zahl = 50;
  settings.Delta_T = 0.000001;
  runPasses(state, settings);
}
BENCHMARK(BM_FiftyElectronsFinestStep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
