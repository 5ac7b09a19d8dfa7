// The vector display frame by frame on the headless machine: the keys are
// put into the key buffer before a frame, so the frame reads them in its
// key step; the pictures are compared with tips computed here from the
// formulas.
#include "oscillo/vector_display.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "machine/crt.h"
#include "machine/graph.h"
#include "machine/key_codes.h"
#include "machine/machine.h"
#include "toolbox/types.h"

namespace oscillo {
namespace {

struct Tip {
  int x;
  int y;
};

// Nearest integer, halves away from zero, as the display rounds.
int nearest(double v) {
  return static_cast<int>(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5));
}

struct ExpectedTips {
  Tip p1, p2, sum;
};

ExpectedTips expectedTips(const OscillationSettings& s, int t) {
  const double a1 = t * double(s.Periode1) * std::numbers::pi / 180.0;
  const double a2 =
      (t * double(s.Periode2) - s.Differenz_zw_den_Pendeln) * std::numbers::pi / 180.0;
  const double x1 = s.Amplitude1 * std::cos(a1), y1 = s.Amplitude1 * std::sin(a1);
  const double x2 = s.Amplitude2 * std::cos(a2), y2 = s.Amplitude2 * std::sin(a2);
  return {{360 + nearest(x1), 175 + nearest(y1)},
          {360 + nearest(x2), 175 + nearest(y2)},
          {360 + nearest(x1 + x2), 175 + nearest(y1 + y2)}};
}

int pixel(int page, int x, int y) { return graph::pagePixels(page)[y * graph::kWidth + x]; }

// True when every pixel of the bar for tip height y is colour c.
bool barIs(int page, int y, int c) {
  for (int row = y - 5; row <= y + 5; ++row)
    for (int x = 145; x <= 155; ++x)
      if (pixel(page, x, row) != c) return false;
  // The bar is exactly 11 pixels wide.
  return pixel(page, 144, y) != c && pixel(page, 156, y) != c;
}

// Number of pixels of colour c above the texts at the bottom (y < 320).
int countAbove320(int page, int c) {
  int n = 0;
  for (int i = 0; i < graph::kWidth * 320; ++i) n += graph::pagePixels(page)[i] == c;
  return n;
}

bool pageBlank(int page) {
  return countAbove320(page, 0) == graph::kWidth * 320 && pixel(page, 20, 345) == 0;
}

class VectorDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    machine::HeadlessOptions options;
    // The script never delivers a key: the frames see only the keys the
    // test puts into the buffer.
    options.script = "wait:86400000";
    options.writeLogs = false;
    options.writeSnapshots = false;
    machine::startHeadless(options);
  }

  // Runs fn on the machine with a started display; returns the exit code
  // (-1 when fn returned normally).
  int withDisplay(const std::function<void(VectorDisplay&)>& fn) {
    return machine::runHeadless([&] {
      graph::registerbgidriver(graph::builtInVgaDriver());
      VectorDisplay display(settings);
      display.start();
      fn(display);
    });
  }

  static void frames(VectorDisplay& d, int n) {
    for (int i = 0; i < n; ++i) ASSERT_TRUE(d.frame(FrameDelay::Skip));
  }
  static void keyFrame(VectorDisplay& d, char key) {
    machine::pushKey(static_cast<std::uint8_t>(key));
    d.frame(FrameDelay::Skip);
  }
  static void fKeyFrame(VectorDisplay& d, int n) {
    machine::pushExtendedKey(static_cast<std::uint8_t>(machine::kKeyF1 + n - 1));
    d.frame(FrameDelay::Skip);
  }

  OscillationSettings settings;
};

TEST_F(VectorDisplayTest, FirstFramesDrawPointerOneAndCleanTheHiddenPage) {
  withDisplay([&](VectorDisplay& d) {
    frames(d, 1);
    EXPECT_EQ(d.drawPage(), 0);
    EXPECT_EQ(graph::getvisualpage(), 0);
    frames(d, 4);
    ASSERT_EQ(d.timeStep(), 5);
    const int shown = d.drawPage();
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(graph::getvisualpage(), shown);
    EXPECT_EQ(graph::getactivepage(), 1);
    const ExpectedTips tips = expectedTips(settings, 5);
    EXPECT_EQ(pixel(shown, tips.p1.x, tips.p1.y), 3);
    EXPECT_EQ(pixel(shown, 360, 175), 3);
    EXPECT_TRUE(barIs(shown, tips.p1.y, 3));
    EXPECT_EQ(pixel(shown, 0, 175), 8);
    EXPECT_EQ(pixel(shown, 639, 175), 8);
    // Mode 1: neither pointer 2 nor the sum.
    EXPECT_EQ(countAbove320(shown, 14), 0);
    EXPECT_EQ(countAbove320(shown, 13), 0);
    // The hidden page holds only the axis and the title texts again.
    EXPECT_EQ(countAbove320(1, 3), 0);
    // The axis is redrawn before the black pointers, which cut it at the centre.
    EXPECT_EQ(pixel(1, 359, 175), 8);
    EXPECT_EQ(pixel(1, 360, 175), 0);
    EXPECT_EQ(pixel(1, 150, 186), 0);
    EXPECT_GT(countAbove320(1, 15), 0);
  });
}

TEST_F(VectorDisplayTest, SumIsRoundedOnceAndPositiveAnglesTurnClockwise) {
  // Two equal pointers at 64 degrees: each x part is 4.38, the sum 8.77.
  settings.Periode1 = 64.0;
  settings.Periode2 = 64.0;
  settings.Amplitude1 = 10;
  settings.Amplitude2 = 10;
  withDisplay([&](VectorDisplay& d) {
    fKeyFrame(d, 3);
    keyFrame(d, 's');
    frames(d, 1);
    ASSERT_EQ(d.timeStep(), 1);
    // Rounded parts would give (368, 193); the tips of the pointers are at (364, 184).
    const int shown = d.drawPage();
    EXPECT_EQ(pixel(shown, 369, 193), 13);
    EXPECT_TRUE(barIs(shown, 193, 13));
    EXPECT_EQ(pixel(shown, 150, 180), 14);
  });
}

TEST_F(VectorDisplayTest, PointerTwoLagsByThePhaseDifference) {
  // Both pointers 100 pixels long, 10 degrees per step. At step 3 pointer 1
  // stands at 30 degrees (clockwise from the right); a positive difference
  // holds pointer 2 back by that many degrees, a negative one puts it ahead.
  struct Case {
    int difference;
    Tip pointer2;
  };
  const Tip pointer1{447, 225};  // 100 * (cos 30, sin 30)
  const Case cases[] = {
      {90, {410, 88}},    // at -60 degrees: (50, -86.6)
      {-45, {386, 272}},  // at 75 degrees: (25.9, 96.6)
      {180, {273, 125}},  // at -150 degrees: (-86.6, -50)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "difference " << c.difference);
    settings.Periode1 = 10.0;
    settings.Periode2 = 10.0;
    settings.Amplitude1 = 100;
    settings.Amplitude2 = 100;
    settings.Differenz_zw_den_Pendeln = static_cast<std::int16_t>(c.difference);
    withDisplay([&](VectorDisplay& d) {
      fKeyFrame(d, 2);
      keyFrame(d, 's');
      frames(d, 3);
      ASSERT_EQ(d.timeStep(), 3);
      const int shown = d.drawPage();
      EXPECT_EQ(pixel(shown, pointer1.x, pointer1.y), 3);
      EXPECT_TRUE(barIs(shown, pointer1.y, 3));
      EXPECT_EQ(pixel(shown, c.pointer2.x, c.pointer2.y), 14);
      EXPECT_TRUE(barIs(shown, c.pointer2.y, 14));
    });
  }
}

TEST_F(VectorDisplayTest, FunctionKeysSwitchModesAndTheTraceStaysOnBothPages) {
  withDisplay([&](VectorDisplay& d) {
    frames(d, 3);
    fKeyFrame(d, 2);
    EXPECT_EQ(d.displayMode(), 2);
    // F2 clears both pages at the end of the frame and leaves page 0 active.
    EXPECT_TRUE(pageBlank(0));
    EXPECT_TRUE(pageBlank(1));
    EXPECT_EQ(graph::getactivepage(), 0);
    frames(d, 1);
    {
      const ExpectedTips tips = expectedTips(settings, d.timeStep());
      const int shown = d.drawPage();
      EXPECT_EQ(pixel(shown, tips.p2.x, tips.p2.y), 14);
      EXPECT_EQ(pixel(shown, 150, tips.p2.y), 14);
      EXPECT_EQ(countAbove320(shown, 13), 0);
    }
    fKeyFrame(d, 3);
    EXPECT_EQ(d.displayMode(), 3);
    frames(d, 2);
    {
      const ExpectedTips tips = expectedTips(settings, d.timeStep());
      const int shown = d.drawPage();
      EXPECT_EQ(pixel(shown, tips.sum.x, tips.sum.y), 13);
      EXPECT_EQ(pixel(shown, 150, tips.sum.y), 13);
      EXPECT_EQ(countAbove320(shown, 2), 0);
      // The previous sum is drawn in black on the shown page too, after the
      // picture: it cuts the new lines at the centre.
      EXPECT_EQ(pixel(shown, 360, 175), 0);
    }
    fKeyFrame(d, 4);
    EXPECT_EQ(d.displayMode(), 4);
    frames(d, 10);
    const ExpectedTips previous = expectedTips(settings, d.timeStep() - 1);
    EXPECT_EQ(d.resultantTip(), (PixelPoint{previous.sum.x, previous.sum.y}));
    EXPECT_EQ(pixel(0, previous.sum.x, previous.sum.y), 2);
    EXPECT_EQ(pixel(1, previous.sum.x, previous.sum.y), 2);
    EXPECT_GE(countAbove320(d.drawPage(), 2), 5);
    // F1 clears the trace.
    fKeyFrame(d, 1);
    EXPECT_EQ(d.displayMode(), 1);
    EXPECT_TRUE(pageBlank(0));
    EXPECT_TRUE(pageBlank(1));
  });
}

TEST_F(VectorDisplayTest, TimeWrapsWhenBothPointersAreBackAtTheirStart) {
  struct Case {
    double p1, p2;
    int lastStep;
  };
  for (const Case c : {Case{12.0, -1.0, 720}, Case{0.0, 0.0, 361}, Case{0.5, 0.5, 719}}) {
    SCOPED_TRACE(testing::Message() << "periods " << c.p1 << ", " << c.p2);
    settings.Periode1 = c.p1;
    settings.Periode2 = c.p2;
    withDisplay([&](VectorDisplay& d) {
      for (int t = 1; t <= c.lastStep; ++t) {
        d.frame(FrameDelay::Skip);
        ASSERT_EQ(d.timeStep(), t);
      }
      d.frame(FrameDelay::Skip);
      EXPECT_EQ(d.timeStep(), 1);
    });
  }
}

TEST_F(VectorDisplayTest, PeriodKeysTakeEffectInTheNextFrame) {
  struct Case {
    int fKey;
    double p1, p2;
  };
  for (const Case c :
       {Case{5, 13.0, -1.0}, Case{6, 11.0, -1.0}, Case{7, 12.0, 0.0}, Case{8, 12.0, -2.0}}) {
    SCOPED_TRACE(testing::Message() << "F" << c.fKey);
    settings = OscillationSettings{};
    withDisplay([&](VectorDisplay& d) {
      frames(d, 7);
      fKeyFrame(d, c.fKey);
      EXPECT_EQ(d.pendingChange(), c.fKey - 4);
      EXPECT_EQ(double(settings.Periode1), 12.0);
      frames(d, 1);
      // The next frame draws with the new period from time step 1 and then
      // clears both pages before the erasing, so the shown page ends black.
      EXPECT_TRUE(pageBlank(d.drawPage()));
      EXPECT_EQ(d.pendingChange(), 0);
      EXPECT_EQ(d.timeStep(), 1);
      EXPECT_EQ(double(settings.Periode1), c.p1);
      EXPECT_EQ(double(settings.Periode2), c.p2);
    });
  }
}

TEST_F(VectorDisplayTest, SpeedWrapsAndSetsTheFrameDelay) {
  withDisplay([&](VectorDisplay& d) {
    EXPECT_EQ(d.speed(), 98);
    auto delayOfNextFrame = [&] {
      const auto before = machine::frontEnd().nowMs();
      d.frame(FrameDelay::Wait);
      return machine::frontEnd().nowMs() - before;
    };
    EXPECT_EQ(delayOfNextFrame(), 22u);
    fKeyFrame(d, 9);
    EXPECT_EQ(d.speed(), 99);
    fKeyFrame(d, 9);
    EXPECT_EQ(d.speed(), 100);
    EXPECT_EQ(delayOfNextFrame(), 2u);
    fKeyFrame(d, 9);
    EXPECT_EQ(d.speed(), 1);
    EXPECT_EQ(delayOfNextFrame(), 992u);
    fKeyFrame(d, 10);
    EXPECT_EQ(d.speed(), 100);
    EXPECT_EQ(d.timeStep(), 7);
  });
}

TEST_F(VectorDisplayTest, KeysAreTestedByTheirCodes) {
  struct Case {
    char key;
    int mode, speed, pending;
    bool timeKept;
  };
  // Plain characters with a function key's code act like it; capitals of
  // the letter keys do nothing.
  for (const Case c :
       {Case{';', 1, 98, 0, true}, Case{'<', 2, 98, 0, true}, Case{'=', 3, 98, 0, true},
        Case{'>', 4, 98, 0, true}, Case{'?', 1, 98, 1, true}, Case{'C', 1, 99, 0, true},
        Case{'D', 1, 97, 0, true}, Case{'s', 1, 98, 0, false}, Case{'S', 1, 98, 0, true},
        Case{'P', 1, 98, 0, true}, Case{'x', 1, 98, 0, true}}) {
    SCOPED_TRACE(testing::Message() << "key " << c.key);
    withDisplay([&](VectorDisplay& d) {
      frames(d, 4);
      keyFrame(d, c.key);
      EXPECT_EQ(d.displayMode(), c.mode);
      EXPECT_EQ(d.speed(), c.speed);
      EXPECT_EQ(d.pendingChange(), c.pending);
      EXPECT_EQ(d.timeStep(), c.timeKept ? 5 : 0);
      frames(d, 1);
    });
  }
}

TEST_F(VectorDisplayTest, PauseWaitsForAKeyThatOnlyResumes) {
  withDisplay([&](VectorDisplay& d) {
    frames(d, 3);
    keyFrame(d, 'p');
    // F4 ends the pause: pages cleared, but no trace mode.
    fKeyFrame(d, 4);
    EXPECT_EQ(d.displayMode(), 1);
    EXPECT_EQ(d.timeStep(), 5);
    EXPECT_TRUE(pageBlank(d.drawPage()));
    // Esc and Alt-X end a pause without leaving the display.
    keyFrame(d, 'p');
    machine::pushKey(machine::kKeyEsc);
    EXPECT_TRUE(d.frame(FrameDelay::Skip));
    keyFrame(d, 'p');
    machine::pushExtendedKey(machine::kKeyAltX);
    EXPECT_TRUE(d.frame(FrameDelay::Skip));
    EXPECT_EQ(d.timeStep(), 9);
  });
}

TEST_F(VectorDisplayTest, EscReturnsAndAltXEndsTheProgram) {
  settings.Periode1 = 3.0;
  const int escCode = machine::runHeadless([&] {
    graph::registerbgidriver(graph::builtInVgaDriver());
    machine::pushKey(machine::kKeyEsc);
    runVectorDisplay(settings);
  });
  EXPECT_EQ(escCode, -1);
  EXPECT_EQ(machine::displayMode(), machine::DisplayMode::Text);

  // A change asked for just before Esc is applied in the last frame.
  withDisplay([&](VectorDisplay& d) {
    fKeyFrame(d, 5);
    machine::pushKey(machine::kKeyEsc);
    EXPECT_FALSE(d.frame(FrameDelay::Skip));
    d.finish();
  });
  EXPECT_EQ(double(settings.Periode1), 4.0);

  const int altXCode = withDisplay([&](VectorDisplay& d) {
    frames(d, 2);
    keyFrame(d, '-');
    ADD_FAILURE() << "Alt-X did not end the program";
  });
  EXPECT_EQ(altXCode, 0);
  EXPECT_EQ(machine::displayMode(), machine::DisplayMode::Text);
}

TEST(RoundHalfAway, HalvesGoAwayFromZero) {
  const std::pair<double, long> cases[] = {{0.5, 1},   {-0.5, -1},  {1.5, 2}, {2.5, 3},
                                           {-2.5, -3}, {2.4999, 2}, {-0.4, 0}};
  for (const auto& [x, r] : cases) EXPECT_EQ(roundHalfAway(x), r) << x;
}

}  // namespace
}  // namespace oscillo
