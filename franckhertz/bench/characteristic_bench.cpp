// The whole characteristic with the default settings: 60 voltages from
// 0.5 V to 30 V, each from seven passes of 15 electrons, without drawing.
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

}  // namespace
