// Cost of the presenter per frame: scaling a whole text screen into large
// windows, and a blinking cursor (presenter and scaler together).
#include <benchmark/benchmark.h>

#include "machine/crt.h"
#include "machine/machine.h"
#include "machine/present/presenter.h"

namespace {

machine::Frame textFrame() {
  machine::HeadlessOptions options;
  options.writeLogs = false;
  options.writeSnapshots = false;
  machine::startHeadless(options);
  for (int i = 0; i < crt::kRows * crt::kColumns; ++i) {
    crt::textPage().cells[i / crt::kColumns][i % crt::kColumns] = {
        static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i * 7 & 0x7F)};
  }
  machine::Frame frame;
  machine::renderScreen(frame, {});
  return frame;
}

// The whole 720x400 text screen into a window of range(0) x range(1).
void BM_ScaleWholeTextScreen(benchmark::State& state) {
  const machine::Frame frame = textFrame();
  machine::present::PictureScaler scaler;
  scaler.setArea(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    scaler.drawAllAgain();
    benchmark::DoNotOptimize(scaler.draw(frame, machine::present::Rect{}));
  }
}
BENCHMARK(BM_ScaleWholeTextScreen)
    ->Args({1280, 800})
    ->Args({1920, 1080})
    ->Args({2560, 1440})
    ->Unit(benchmark::kMillisecond);

// One blink of the cursor at 1920x1080: the frame of the other phase
// (rendered once, then cached) and the changed cell scaled.
void BM_CursorBlinkAt1920x1080(benchmark::State& state) {
  textFrame();
  crt::gotoxy(40, 12);
  crt::textPage().cells[11][39].attr = 0x1F;  // the cursor shows in white
  machine::present::Presenter presenter;
  machine::present::PictureScaler scaler;
  scaler.setArea(1920, 1080);
  std::uint64_t now_ms = 0;
  presenter.update(now_ms);
  scaler.draw(presenter.shown(), {});
  for (auto _ : state) {
    now_ms += 229;
    const auto change = presenter.update(now_ms);
    if (!change) {
      state.SkipWithError("the cursor did not blink");
      break;
    }
    benchmark::DoNotOptimize(scaler.draw(presenter.shown(), *change));
  }
}
BENCHMARK(BM_CursorBlinkAt1920x1080)->Unit(benchmark::kMicrosecond);

}  // namespace
