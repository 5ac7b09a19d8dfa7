// The whole characteristic with the default settings: 60 voltages from
// 0.5 V to 30 V, each from seven passes of 15 electrons, without drawing;
// and the longest one the step budget allows.
#include <benchmark/benchmark.h>

#include "franckhertz/characteristic.h"
#include "franckhertz/sine_table.h"
#include "machine/dos.h"

namespace {

void BM_DefaultCharacteristic(benchmark::State& state) {
  franckhertz::initSineTable();
  dos::setRandSeed(1);
  const franckhertz::FranckHertzSettings settings;
  for (auto _ : state) {
    const franckhertz::Characteristic curve = franckhertz::measureCharacteristic(settings, {});
    benchmark::DoNotOptimize(curve.points.data());
  }
}
BENCHMARK(BM_DefaultCharacteristic)->Unit(benchmark::kMillisecond);

// The longest a characteristic may take: a threshold of 0.01 eV restarts
// the electrons at every collision, so the step budget ends it.
void BM_CharacteristicUntilTheStepBudgetEnds(benchmark::State& state) {
  franckhertz::initSineTable();
  dos::setRandSeed(1);
  franckhertz::FranckHertzSettings settings;
  settings.Sprungwert = 0.01;
  for (auto _ : state) {
    const franckhertz::Characteristic curve = franckhertz::measureCharacteristic(settings, {});
    benchmark::DoNotOptimize(curve.points.data());
  }
}
BENCHMARK(BM_CharacteristicUntilTheStepBudgetEnds)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
