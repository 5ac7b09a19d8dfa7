// The line diagram: computing the samples and the measures and drawing the
// whole screen on the headless machine, for 720 steps and for the longest
// span the settings can ask for.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "machine/graph.h"
#include "machine/machine.h"
#include "oscillo/diagram_screen.h"
#include "oscillo/line_diagram.h"

namespace {

void runDiagrams(benchmark::State& state, const oscillo::OscillationSettings& settings,
                 std::int32_t spanSteps) {
  machine::HeadlessOptions options;
  options.script = "wait:86400000";  // no key ever arrives
  options.writeLogs = false;
  options.writeSnapshots = false;
  machine::startHeadless(options);
  machine::runHeadless([&] {
    graph::registerbgidriver(graph::builtInVgaDriver());
    oscillo::openDisplayGraphics();
    for (auto _ : state) {
      const oscillo::LineDiagram diagram = oscillo::makeLineDiagram(settings, spanSteps);
      oscillo::showLineDiagram(diagram);
      benchmark::DoNotOptimize(diagram.sum.largest);
    }
    graph::closegraph();
  });
}

// A beat of 360 steps over 720 steps.
void BM_Diagram720Steps(benchmark::State& state) {
  oscillo::OscillationSettings settings;
  settings.Periode1 = 10;
  settings.Periode2 = 11;
  settings.Amplitude1 = 60;
  settings.Amplitude2 = 60;
  runDiagrams(state, settings, 720);
}
BENCHMARK(BM_Diagram720Steps)->Unit(benchmark::kMillisecond);

// A beat of 720 steps: the span grows to 1800 steps.
void BM_DiagramLongestSpan(benchmark::State& state) {
  oscillo::OscillationSettings settings;
  settings.Periode1 = 20;
  settings.Periode2 = 19.5;
  settings.Amplitude1 = 120;
  settings.Amplitude2 = 120;
  runDiagrams(state, settings, oscillo::diagramSpan(settings));
}
BENCHMARK(BM_DiagramLongestSpan)->Unit(benchmark::kMillisecond);

}  // namespace
