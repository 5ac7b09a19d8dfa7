// The probe on the picture: what it reads (against the field formula worked
// out here), where its box goes, that everything it covered comes back
// exactly, and how Esc and Enter treat it.
#include "chargefield/probe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "chargefield/field_picture.h"
#include "glyph_reader.h"
#include "machine/testing/sim_run.h"
#include "reference.h"
#include "screen_reading.h"

namespace chargefield {
namespace {

const std::string kDefaultRecord(
    "\x4B\0\0\0\x64\0\0\0\xC8\0\0\0\x64\0\0\0\x1E\0\xF6\xFF\x01\0\x01\x01", 24);

simtest::RunResult run(const simtest::TempDir& dir, const std::string& script) {
  return simtest::runProgram(PROGRAM_EXE, dir.path(), script);
}

// The scaled value the picture's colours come from: 100 x (100 x value)
// divided by the largest |100 x value| of the scan window.
double expectedValue(const reference::Params& p, int x, int y) {
  return 100 * (100 * reference::value(p, x, y)) / reference::scan(p);
}

bool samePicture(const simtest::Snapshot& a, const simtest::Snapshot& b) {
  return a.mode == "vga256" && b.mode == "vga256" && a.idx == b.idx && a.pal == b.pal;
}

// Black and white stay black and white whatever the colour mode shows.
void expectBlackAndWhite(const simtest::Snapshot& snap, const std::string& what) {
  ASSERT_EQ(snap.pal.size(), 768u) << what;
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(snap.pal[k], 0) << what;
    EXPECT_EQ(snap.pal[3 * kColourWhite + k], 63) << what;
  }
}

TEST(Probe, ReadsTheScaledPotentialAtItsPointInBothResolutions) {
  struct Point {
    int x, y;
  };
  // The middle, a negative point beyond sphere 2, a point up left, and
  // the centre of sphere 2.
  const Point points[] = {{150, 100}, {230, 100}, {60, 40}, {200, 100}};
  const reference::Params defaults;
  for (const bool high : {true, false}) {
    SCOPED_TRACE(high ? "high resolution" : "low resolution");
    simtest::TempDir dir;
    std::string script = high ? "F10 snap:plain Right " : "F10 \"l\" snap:plain Right ";
    int x = 150, y = 100;
    for (std::size_t k = 0; k < std::size(points); ++k) {
      script += arrows(x, y, points[k].x, points[k].y) + "snap:p" + std::to_string(k) + " ";
      x = points[k].x;
      y = points[k].y;
    }
    EXPECT_EQ(run(dir, script + "Esc Esc Esc").exitCode, 0);
    const simtest::Snapshot plain = simtest::readSnapshot(dir.path(), "plain");
    for (std::size_t k = 0; k < std::size(points); ++k) {
      const Point& p = points[k];
      SCOPED_TRACE("at " + std::to_string(p.x) + ", " + std::to_string(p.y));
      const simtest::Snapshot snap = simtest::readSnapshot(dir.path(), "p" + std::to_string(k));
      const BoxText box = boxText(snap);
      char position[32];
      std::snprintf(position, sizeof position, "x %3d  y %3d", p.x, p.y);
      EXPECT_EQ(box.position, position);
      if (k + 1 == std::size(points)) {
        EXPECT_EQ(box.value, "in Kugel 2");
        continue;
      }
      ASSERT_EQ(box.value.rfind("Potential ", 0), 0u) << box.value;
      EXPECT_NEAR(numberAfter(box.value, "Potential "), expectedValue(defaults, p.x, p.y),
                  0.05 + 1e-9);
      // The centre of the cross keeps the picture's colour.
      EXPECT_EQ(snap.pixel(p.x, p.y), plain.pixel(p.x, p.y));
    }
  }
  EXPECT_LT(expectedValue(defaults, 230, 100), 0) << "the second point reads a negative value";
}

TEST(Probe, InsideEitherSphereItSaysWhich) {
  FieldParameters p;
  const double scale = scanMaximum(p);
  EXPECT_EQ(probeLines(readProbe(75, 100, p, scale))[1], "in Kugel 1");
  EXPECT_EQ(probeLines(readProbe(80, 104, p, scale))[1], "in Kugel 1") << "distance^2 41";
  EXPECT_EQ(probeLines(readProbe(205, 104, p, scale))[1], "in Kugel 2") << "distance^2 41";
  EXPECT_EQ(probeLines(readProbe(206, 103, p, scale))[1].rfind("Potential -", 0), 0u)
      << "distance^2 45 is outside";
  EXPECT_EQ(probeLines(readProbe(5, 7, p, scale))[0], "x   5  y   7");
  // Without a scale every value reads as the draw pass colours it: 1.
  p.charge1 = p.charge2 = 0;
  EXPECT_EQ(probeLines(readProbe(5, 7, p, scanMaximum(p)))[1], "Potential 1,0");
}

TEST(Probe, BoxStaysInTheFieldBesideTheCrossForEveryPositionAndWidth) {
  for (int width = 12; width <= 20; ++width) {
    for (int x = 0; x <= kProbeLastX; x += kProbeStepPx) {
      for (int y = 0; y <= kProbeLastY; y += kProbeStepPx) {
        const BoxCell cell = probeBoxCell(x, y, width);
        const int left = cell.column * 8 - kBoxFramePx;
        const int right = (cell.column + width) * 8 + kBoxFramePx - 1;
        const int top = cell.row * 8 - kBoxFramePx;
        const int bottom = (cell.row + kBoxLines) * 8 + kBoxFramePx - 1;
        ASSERT_TRUE(left >= 0 && right <= kFieldRightPx && top >= 0 && bottom <= kFieldBottomPx)
            << "width " << width << " at " << x << "," << y;
        const bool apart = right < x - kCrossArmPx || left > x + kCrossArmPx ||
                           bottom < y - kCrossArmPx || top > y + kCrossArmPx;
        ASSERT_TRUE(apart) << "box over the cross, width " << width << " at " << x << "," << y;
      }
    }
  }
}

// Runs the probe round the field (into all four corners, where it stops)
// and checks at each corner that nothing outside the field changed, that
// black and white are themselves and the box reads; after Esc the picture
// is back exactly.
TEST(Probe, WhatItCoversComesBackExactlyInTwoModesAndReversed) {
  const std::string round = arrows(150, 100, 320, 100) + "snap:c1 " + arrows(298, 100, 298, 230) +
                            "snap:c2 " + arrows(298, 198, -20, 198) + "snap:c3 " +
                            arrows(0, 198, 0, -20) + "snap:c4 " + arrows(0, 0, 150, 100);
  simtest::TempDir dir;
  const std::string script = "F10 snap:m1 Right " + round + "Esc snap:m1after \"2\" snap:m2 Up " +
                             round + "Esc snap:m2after \"-\" snap:rev Down " + round +
                             "Esc snap:revafter Esc Esc";
  EXPECT_EQ(run(dir, script).exitCode, 0);
  const std::pair<const char*, const char*> pairs[] = {
      {"m1", "m1after"}, {"m2", "m2after"}, {"rev", "revafter"}};
  const struct Corner {
    const char* name;
    int x, y;
  } corners[] = {{"c1", 298, 100}, {"c2", 298, 198}, {"c3", 0, 198}, {"c4", 0, 0}};
  for (const auto& [before, after] : pairs) {
    const simtest::Snapshot shown = simtest::readSnapshot(dir.path(), before);
    EXPECT_TRUE(samePicture(shown, simtest::readSnapshot(dir.path(), after)))
        << before << ": pixels or palette differ after the probe went";
  }
  // The corner snapshots of the last round (reversed mode 2).
  const simtest::Snapshot plain = simtest::readSnapshot(dir.path(), "rev");
  for (const Corner& c : corners) {
    SCOPED_TRACE(c.name);
    const simtest::Snapshot snap = simtest::readSnapshot(dir.path(), c.name);
    EXPECT_EQ(snap.pal, plain.pal);
    expectBlackAndWhite(snap, c.name);
    char position[32];
    std::snprintf(position, sizeof position, "x %3d  y %3d", c.x, c.y);
    EXPECT_EQ(boxText(snap).position, position);
    int changedOutside = 0, changedInside = 0;
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        if (snap.pixel(x, y) == plain.pixel(x, y)) continue;
        (x > kFieldRightPx ? changedOutside : changedInside) += 1;
      }
    }
    EXPECT_EQ(changedOutside, 0) << "band or scale drawn over";
    EXPECT_GT(changedInside, 100);
  }
}

TEST(Probe, StaysLegibleInEveryColourModeAndWhileThePaletteTurns) {
  simtest::TempDir dir;
  EXPECT_EQ(run(dir,
                "F10 Right snap:m1 \"0\" snap:m0 \"2\" snap:m2 \"3\" snap:m3 \"4\" snap:m4 \"5\" "
                "snap:m5 \"+\" snap:plus \"-\" snap:minus \"0-\" snap:m0minus \"p\" wait:1000 "
                "Esc snap:turned Esc Esc Esc")
                .exitCode,
            0);
  const std::string expected =
      "Potential " + std::string(boxText(simtest::readSnapshot(dir.path(), "m1")).value.substr(10));
  ASSERT_EQ(expected.rfind("Potential ", 0), 0u);
  for (const char* name :
       {"m1", "m0", "m2", "m3", "m4", "m5", "plus", "minus", "m0minus", "turned"}) {
    const simtest::Snapshot snap = simtest::readSnapshot(dir.path(), name);
    expectBlackAndWhite(snap, name);
    EXPECT_EQ(boxText(snap).position, "x 150  y 100") << name;
    EXPECT_EQ(boxText(snap).value, expected) << name;
    EXPECT_EQ(snap.pixel(150, 95), kColourWhite) << name << ": cross";
    EXPECT_EQ(snap.pixel(151, 95), kColourBlack) << name << ": its outline";
  }
}

// Esc and Enter first take the probe away, then leave the picture; typed
// upper-case letters of the arrows' scan codes do nothing.
TEST(Probe, EscAndEnterHideItFirstThenLeaveThePicture) {
  struct Case {
    const char* script;
    const char* shown;  // a snapshot that must still show the picture without the probe
  };
  const Case cases[] = {
      {"F10 snap:picture Right Esc snap:after Esc snap:form", "after"},
      {"F10 snap:picture Down Enter snap:after Enter snap:form", "after"},
      {"F10 snap:picture Left Esc snap:after Left Up Enter snap:again Esc snap:form", "after"},
      {"F10 snap:picture \"HKMP\" snap:after Esc snap:form", "after"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    simtest::TempDir dir;
    EXPECT_EQ(run(dir, std::string(c.script) + " Esc").exitCode, 0);
    const simtest::Snapshot picture = simtest::readSnapshot(dir.path(), "picture");
    EXPECT_TRUE(samePicture(picture, simtest::readSnapshot(dir.path(), c.shown)));
    if (dir.exists("again.json")) {
      EXPECT_TRUE(samePicture(picture, simtest::readSnapshot(dir.path(), "again")));
    }
    EXPECT_EQ(simtest::readSnapshot(dir.path(), "form").mode, "text");
    EXPECT_EQ(dir.readFile("Lad_bild.rec"), kDefaultRecord);
  }
  // Without the probe the first Esc or Enter leaves.
  for (const char* key : {"Esc", "Enter"}) {
    simtest::TempDir dir;
    EXPECT_EQ(run(dir, std::string("F10 ") + key + " snap:form Esc").exitCode, 0);
    EXPECT_EQ(simtest::readSnapshot(dir.path(), "form").mode, "text") << key;
  }
}

TEST(Probe, AfterANewDrawAtTheOtherResolutionItStaysOnTop) {
  simtest::TempDir dir;
  EXPECT_EQ(run(dir, "F10 \"l\" snap:low \"h\" Right Right \"l\" snap:probe Esc snap:after Esc Esc")
                .exitCode,
            0);
  const simtest::Snapshot probe = simtest::readSnapshot(dir.path(), "probe");
  EXPECT_EQ(boxText(probe).position, "x 152  y 100");
  // Hidden again, the low-resolution picture drawn over the high one is
  // exactly as it was without the probe.
  EXPECT_TRUE(samePicture(simtest::readSnapshot(dir.path(), "low"),
                          simtest::readSnapshot(dir.path(), "after")));
}

// The worksheet script of the README: +30 and -30 typed into the form, the
// probe at x = 168, the profile and its table.
TEST(Probe, TheWorksheetScriptOfTheReadmeWorks) {
  simtest::TempDir dir;
  const auto result =
      run(dir,
          "Enter Enter Home Del Del Del Del\n  \"30\" Enter Enter Enter Home Del Del "
          "Del Del \"-30\" F10\n  Right Right Right Right Right Right Right Right "
          "Right Right snap:sonde Esc\n  \"v\" snap:verlauf \"s\" Enter Esc Esc Esc");
  EXPECT_EQ(result.exitCode, 0) << result.stderrText;
  reference::Params p;
  p.q2 = -30;
  const BoxText box = boxText(simtest::readSnapshot(dir.path(), "sonde"));
  EXPECT_EQ(box.position, "x 168  y 100");
  EXPECT_NEAR(numberAfter(box.value, "Potential "), expectedValue(p, 168, 100), 0.05 + 1e-9);
  EXPECT_EQ(simtest::readSnapshot(dir.path(), "verlauf").mode, "vga256");
  EXPECT_TRUE(dir.exists("Potential.csv"));
  EXPECT_EQ(simtest::readSnapshot(dir.path(), "exit").mode, "text");
}

}  // namespace
}  // namespace chargefield
