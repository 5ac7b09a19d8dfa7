// Speed of the machine's core: turning a screen into pixels and feeding a
// long key script through readkey.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "machine/crt.h"
#include "machine/graph.h"
#include "machine/machine.h"

namespace {

std::string snapDir() {
  const auto dir = std::filesystem::temp_directory_path() / "machine_core_bench";
  std::filesystem::create_directories(dir);
  return dir.string();
}

void startQuiet(const std::string& script) {
  machine::HeadlessOptions options;
  options.script = script;
  options.snapDir = snapDir();
  options.writeLogs = false;
  machine::startHeadless(options);
}

// A full text page: every character code in many attributes, blinking ones
// included.
void BM_RenderTextPage(benchmark::State& state) {
  startQuiet("");
  for (int i = 0; i < crt::kRows * crt::kColumns; ++i) {
    crt::textPage().cells[i / crt::kColumns][i % crt::kColumns] = {
        static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i * 7)};
  }
  machine::Frame frame;
  for (auto _ : state) {
    machine::renderScreen(frame, {.blinkOn = false, .showCursor = true});
    benchmark::DoNotOptimize(frame.pixels.data());
  }
}
BENCHMARK(BM_RenderTextPage)->Unit(benchmark::kMicrosecond);

void BM_RenderGraphicsPage(benchmark::State& state) {
  startQuiet("");
  graph::registerbgidriver(graph::builtInVgaDriver());
  int driver = graph::VGA;
  int mode = graph::VGAMED;
  graph::initgraph(driver, mode, "");
  for (int i = 0; i < 200; ++i) {
    graph::setcolor(i % 16);
    graph::line(i * 3, 0, 639 - i * 2, 349);
  }
  machine::Frame frame;
  for (auto _ : state) {
    machine::renderScreen(frame, {});
    benchmark::DoNotOptimize(frame.pixels.data());
  }
}
BENCHMARK(BM_RenderGraphicsPage)->Unit(benchmark::kMicrosecond);

// 10,000 keys, one at a time, read until the script is used up (which
// writes the "final" snapshot, as every scripted run does).
void BM_HeadlessScript10000Keys(benchmark::State& state) {
  std::string script;
  const char* names[] = {"Up ", "\"a\" ", "F1 ", "Esc ", "Alt-X "};
  for (int i = 0; i < 10000; ++i) script += names[i % 5];
  for (auto _ : state) {
    startQuiet(script);
    std::size_t bytes = 0;
    const int code = machine::runHeadless([&] {
      for (;;) {
        crt::readkey();
        ++bytes;
      }
    });
    if (code != 124 || bytes != 16000) state.SkipWithError("the script was not read whole");
  }
}
BENCHMARK(BM_HeadlessScript10000Keys)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
