// One frame of the vector display (all steps but the pacing delay) on the
// headless machine, in trace mode so that every drawing step runs.
#include <benchmark/benchmark.h>

#include "machine/graph.h"
#include "machine/key_codes.h"
#include "machine/machine.h"
#include "oscillo/vector_display.h"

namespace {

void BM_DisplayFrame(benchmark::State& state) {
  machine::HeadlessOptions options;
  options.script = "wait:86400000";  // no key ever arrives
  options.writeLogs = false;
  options.writeSnapshots = false;
  machine::startHeadless(options);
  oscillo::OscillationSettings settings;
  machine::runHeadless([&] {
    graph::registerbgidriver(graph::builtInVgaDriver());
    oscillo::VectorDisplay display(settings);
    display.start();
    machine::pushExtendedKey(machine::kKeyF4);  // F4: all pointers, the sum and the trace
    display.frame(oscillo::FrameDelay::Skip);
    for (auto _ : state) {
      benchmark::DoNotOptimize(display.frame(oscillo::FrameDelay::Skip));
    }
    display.finish();
  });
}
BENCHMARK(BM_DisplayFrame);

}  // namespace

BENCHMARK_MAIN();
