// Speed of the drawing operations: a frame of the animated pictures draws
// a few hundred lines, circles and bars, so each must cost microseconds,
// also with coordinates far outside the screen.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "machine/graph.h"
#include "machine/machine.h"

namespace {

void startGraphics() {
  machine::HeadlessOptions options;
  const auto dir = std::filesystem::temp_directory_path() / "machine_graph_bench";
  std::filesystem::create_directories(dir);
  options.snapDir = dir.string();
  options.writeLogs = false;
  machine::startHeadless(options);
  graph::registerbgidriver(graph::builtInVgaDriver());
  int driver = graph::VGA, mode = graph::VGAMED;
  graph::initgraph(driver, mode, "");
}

void BM_LineAcrossTheScreen(benchmark::State& state) {
  startGraphics();
  for (auto _ : state) graph::line(0, 0, 639, 349);
}
BENCHMARK(BM_LineAcrossTheScreen);

// Clipped to the few steps on the screen, not walked from -32768.
void BM_LineFarOutside(benchmark::State& state) {
  startGraphics();
  for (auto _ : state) graph::line(-32768, -32000, 32767, 32000);
}
BENCHMARK(BM_LineFarOutside);

void BM_Circle(benchmark::State& state) {
  startGraphics();
  for (auto _ : state) graph::circle(320, 175, 150);
}
BENCHMARK(BM_Circle);

void BM_FullScreenBar(benchmark::State& state) {
  startGraphics();
  graph::setfillstyle(graph::SolidFill, 3);
  for (auto _ : state) graph::bar(0, 0, 639, 349);
}
BENCHMARK(BM_FullScreenBar);

void BM_DefaultFontText(benchmark::State& state) {
  startGraphics();
  for (auto _ : state) graph::outtextxy(10, 10, "Transversal-Welle  ESC=Ende");
}
BENCHMARK(BM_DefaultFontText);

}  // namespace
