// Measures how far the display's frame period strays from its nominal
// 1002 - 10 x speed ms in the front end chosen by SIM_DISPLAY (run it in the
// window, for example under xvfb-run). Prints one line per speed.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "machine/graph.h"
#include "machine/key_codes.h"
#include "machine/machine.h"
#include "oscillo/vector_display.h"

namespace {

void measure() {
  graph::registerbgidriver(graph::builtInVgaDriver());
  oscillo::OscillationSettings settings;
  oscillo::VectorDisplay display(settings);
  display.start();
  struct Case {
    int speed;
    int frames;
  };
  for (const Case c : {Case{98, 200}, Case{50, 20}, Case{1, 10}}) {
    // Step the speed there with F9 (faster) and F10 (slower), one key a frame.
    while (display.speed() != c.speed) {
      const bool faster = display.speed() < c.speed;
      machine::pushExtendedKey(
          static_cast<std::uint8_t>(faster ? machine::kKeyF9 : machine::kKeyF10));
      display.frame(oscillo::FrameDelay::Skip);
    }
    display.frame(oscillo::FrameDelay::Skip);  // the page clearing of the last key
    const double nominal_ms = oscillo::frameDelayMs(c.speed);
    std::vector<double> periods_ms;
    auto last = std::chrono::steady_clock::now();
    for (int i = 0; i < c.frames; ++i) {
      display.frame(oscillo::FrameDelay::Wait);
      const auto now = std::chrono::steady_clock::now();
      periods_ms.push_back(std::chrono::duration<double, std::milli>(now - last).count());
      last = now;
    }
    double sum = 0;
    std::vector<double> deviations_ms;
    for (double p : periods_ms) {
      sum += p;
      deviations_ms.push_back(std::fabs(p - nominal_ms));
    }
    std::sort(deviations_ms.begin(), deviations_ms.end());
    std::printf(
        "speed %3d: nominal %4.0f ms, mean %+.3f ms, deviation median %.3f ms, "
        "90%% within %.3f ms, largest %.3f ms (%d frames)\n",
        c.speed, nominal_ms, sum / c.frames - nominal_ms, deviations_ms[deviations_ms.size() / 2],
        deviations_ms[deviations_ms.size() * 9 / 10], deviations_ms.back(), c.frames);
    std::fflush(stdout);
  }
  display.finish();
}

}  // namespace

int main() { return machine::runProgram({"oscillo-timing", 100000}, measure); }
