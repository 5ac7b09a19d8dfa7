// The picture's building blocks in-process on the headless machine: the VGA
// unit, the field formula and scan window, the draw pass against pictures
// computed from the rules, the record layout and the colour modes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <tuple>

#include "chargefield/colour_modes.h"
#include "chargefield/field_picture.h"
#include "chargefield/parameter_file.h"
#include "chargefield/vga_screen.h"
#include "machine/crt.h"
#include "machine/machine.h"
#include "machine/testing/sim_run.h"
#include "machine/vga.h"
#include "reference.h"

namespace chargefield {
namespace {

// Copies the machine's default DAC palette into the reference's palette type, so
// reference::palette starts from the same colours that makePalette is given as its saved palette.
reference::Pal biosPalette() {
  reference::Pal pal;
  std::copy(vga::defaultPalette().begin(), vga::defaultPalette().end(), pal.begin());
  return pal;
}

// Walks vgaActive through its states: before any mode switch a pixel write only rings the bell,
// after vgaSetMode13h writes reach display memory, and going back to text mode leaves the flag
// set.
TEST(VgaScreen, BellsBeforeTheModeSwitchThenDrawsAndStaysActiveInTextMode) {
  simtest::TempDir dir;
  machine::HeadlessOptions options;
  options.snapDir = dir.path().string();
  machine::startHeadless(options);
  // vgaActive is a process-wide inline variable that other tests in this process set through
  // vgaSetMode13h, so it is cleared here to reach the bell path.
  vgaActive = false;  // as at program start

  for (int i = 0; i < 3; ++i) vgaPutPixel(10, 20, 9);
  EXPECT_EQ(simtest::readLogLines(dir.path() / "tones.log").size(), 3u) << "one bell per pixel";
  // The pixel at (10, 20) stays 0 because none of the three writes reached the frame buffer.
  EXPECT_EQ(vga::frameBuffer()[20 * 320 + 10], 0);

  vgaSetMode13h();
  EXPECT_TRUE(vgaActive);
  EXPECT_TRUE(std::all_of(vga::frameBuffer(), vga::frameBuffer() + vga::kFrameBytes,
                          [](std::uint8_t b) { return b == 0; }));
  DacPalette palette{};
  vgaReadPalette(palette);
  EXPECT_EQ(palette, vga::defaultPalette());

  DacPalette written{};
  // i * 7 % 64 keeps every component inside the DAC's 0..63 (i = 10 gives 70 % 64 = 6) and varies
  // it from byte to byte, so a swapped or shifted component would show.
  for (int i = 0; i < vga::kDacBytes; ++i) written[i] = static_cast<std::uint8_t>(i * 7 % 64);
  vgaWritePalette(written);
  vgaReadPalette(palette);
  EXPECT_EQ(palette, written);

  vgaPutPixel(319, 199, 200);
  // Offset 200 * 320 + 5 = 64005 lies past the 64000 visible bytes.
  vgaPutPixel(5, 200, 77);  // below the picture: ignored
  EXPECT_EQ(vgaGetPixel(319, 199), 200);
  // (319, 199) is offset 199 * 320 + 319 = 63999, the last visible byte.
  EXPECT_EQ(vga::frameBuffer()[64000 - 1], 200);

  // Text mode leaves vgaActive set, so the next pixel still lands in the frame buffer and no
  // further bell is logged.
  crt::textmode(crt::kTextModeColour80);
  EXPECT_TRUE(vgaActive);
  vgaPutPixel(1, 2, 33);
  EXPECT_EQ(vga::frameBuffer()[2 * 320 + 1], 33);
  EXPECT_EQ(simtest::readLogLines(dir.path() / "tones.log").size(), 3u) << "no bell once active";
}

TEST(FieldFormula, ColourIndexRunsOnWithoutClipping) {
  // Positive n maps to n + 18, negative n to 127 - n and 0 to 0, each taken modulo 256 rather than
  // clipped: 238 gives 256, read as 0, and -129 also gives 0. The extreme cases are computed in 64
  // bits so the expected values do not overflow.
  const std::pair<std::int32_t, int> cases[] = {{0, 0},
                                                {1, 19},
                                                {100, 118},
                                                {101, 119},
                                                {110, 128},
                                                {237, 255},
                                                {238, 0},
                                                {-1, 128},
                                                {-100, 227},
                                                {-128, 255},
                                                {-129, 0},
                                                {-130, 1},
                                                {2147483647, (2147483647LL + 18) % 256},
                                                {-2147483647 - 1, (127 + 2147483648LL) % 256}};
  for (const auto& [n, index] : cases) EXPECT_EQ(colourIndex(n), index) << "n = " << n;
}

TEST(FieldFormula, InsideUpToDistanceSquared42AndRoundedDistance) {
  // 42 and 43 are no sums of two squares: 41 is the last inside, 45 the
  // first outside along the grid.
  FieldParameters p;
  EXPECT_TRUE(insideSphere(75 + 5, 100 + 4, 75, 100));   // 41
  EXPECT_FALSE(insideSphere(75 + 6, 100 + 3, 75, 100));  // 45
  EXPECT_EQ(distanceSquared(0, 0, 3, 5), 34);
  EXPECT_EQ(roundedDistance(0, 0, 6, 3), 7.0);  // sqrt 45 = 6.71
  EXPECT_EQ(roundedDistance(0, 0, 5, 5), 7.0);  // sqrt 50 = 7.07
  EXPECT_EQ(roundedDistance(0, 0, 3, 3), 4.0);  // sqrt 18 = 4.24
  // Sphere 2 defaults to (200, 100): row 106 is 36 away in distance squared and inside, row 107 is
  // 49 away and outside.
  EXPECT_TRUE(insideEitherSphere(200, 106, p));
  EXPECT_FALSE(insideEitherSphere(200, 107, p));
  // (105, 100) is 30 from sphere 1, outside both spheres, where the reference formula with its
  // default parameters must give the same value.
  EXPECT_DOUBLE_EQ(fieldValue(105, 100, p), reference::value({}, 105, 100));
  // A negative probe sign negates the whole field value.
  p.probeSign = -1;
  EXPECT_DOUBLE_EQ(fieldValue(10, 10, p), -reference::value({}, 10, 10));
}

TEST(FieldFormula, ScanWindowAroundTheStrongerSphereWithItsOddBounds) {
  struct Case {
    std::int32_t x1, y1;
    std::int16_t q1;
    std::int32_t x2, y2;
    std::int16_t q2;
    std::int32_t firstColumn, lastRow;
  };
  // Each row gives the first column and the last row that scanWindow must return for one
  // placement, including placements near or beyond the picture's edges. With the defaults sphere 1
  // has the larger charge magnitude (30 against -10), so the window is around it: first column 65,
  // last row 110.
  const Case cases[] = {
      {75, 100, 30, 200, 100, -10, 65, 110},   // default: around sphere 1
      {75, 100, -20, 200, 100, 20, 189, 112},  // tie: around sphere 2
      {75, 10, 30, 200, 100, 0, 65, 20},       // rows -2..20
      {75, 9, 30, 200, 100, 0, 65, 0},
      {10, 190, 30, 200, 100, 0, 0, 199},
      {11, 189, 30, 200, 100, 0, 1, 199},
      {75, 100, 0, 12, 10, 5, 0, 0},  // sphere 2 at y 10: rows -22..0
      {75, 100, 0, 13, 11, 5, 2, 0},
      {75, 100, 0, 200, 12, 5, 189, 24},
      {75, 100, 0, 200, 188, 5, 189, 199},
      {75, 100, 0, 200, 187, 5, 189, 199},
  };
  for (const Case& c : cases) {
    FieldParameters p;
    p.sphere1X = c.x1;
    p.sphere1Y = c.y1;
    p.charge1 = c.q1;
    p.sphere2X = c.x2;
    p.sphere2Y = c.y2;
    p.charge2 = c.q2;
    const ScanWindow w = scanWindow(p);
    EXPECT_EQ(std::make_pair(w.firstColumn, w.lastRow), std::make_pair(c.firstColumn, c.lastRow))
        << "spheres (" << c.x1 << "," << c.y1 << "," << c.q1 << ") (" << c.x2 << "," << c.y2 << ","
        << c.q2 << ")";
    // Sign 1 matches the default probe sign left in p.
    const reference::Params r{c.x1, c.y1, c.q1, c.x2, c.y2, c.q2, 1};
    // The maximum over that window must also agree with the reference's own scan of the same
    // spheres.
    EXPECT_DOUBLE_EQ(scanMaximum(p), reference::scan(r));
  }
}

// The program's parameters with the spheres and the probe sign of r.
FieldParameters fieldParametersOf(const reference::Params& r) {
  FieldParameters p;
  // Each value is cast to the type of its FieldParameters field: 32-bit positions, 16-bit charges
  // and sign.
  p.sphere1X = static_cast<std::int32_t>(r.x1);
  p.sphere1Y = static_cast<std::int32_t>(r.y1);
  p.charge1 = static_cast<std::int16_t>(r.q1);
  p.sphere2X = static_cast<std::int32_t>(r.x2);
  p.sphere2Y = static_cast<std::int32_t>(r.y2);
  p.charge2 = static_cast<std::int16_t>(r.q2);
  p.probeSign = static_cast<std::int16_t>(r.sign);
  return p;
}

// The largest |100 x value| over columns c0..c1 and rows r0..r1, points
// inside a sphere left out.
double maximumOver(const reference::Params& p, long long c0, long long c1, long long r0,
                   long long r1) {
  // Starts at 0, so a window whose points all lie inside a sphere gives 0.
  double m = 0;
  for (long long x = c0; x <= c1; ++x) {
    for (long long y = r0; y <= r1; ++y) {
      if (reference::inside(x, y, p.x1, p.y1) || reference::inside(x, y, p.x2, p.y2)) continue;
      // Scaled by 100 and taken as a magnitude, the form in which scanMaximum's result is compared
      // against it.
      m = std::max(m, std::fabs(100 * reference::value(p, x, y)));
    }
  }
  return m;
}

TEST(FieldFormula, ScanCoversExactlyItsWindow) {
  // Where the scanned sphere lies outside its window, or the other sphere
  // just beyond it, the maximum sits on one edge of the window: one column
  // or row more or less changes it.
  enum Edge { None, FirstColumn, LastColumn, FirstRow, LastRow };
  struct Case {
    const char* what;
    reference::Params p;
    long long c0, c1, r0, r1;
    Edge pinned;
  };
  // Each window spans 23 columns and 23 rows, e.g. 65..87 and 88..110 for the defaults, and its
  // rows may run above the picture, as in -22..0.
  const Case cases[] = {
      {"defaults", {75, 100, 30, 200, 100, -10, 1}, 65, 87, 88, 110, None},
      {"tie, around sphere 2", {75, 100, -20, 200, 100, 20, 1}, 189, 211, 90, 112, None},
      {"sphere 2 in the far corner", {75, 100, 0, 290, 190, 30, 1}, 279, 301, 177, 199, None},
      {"sphere 2 at row 10", {300, 300, 0, 150, 10, 30, 1}, 139, 161, -22, 0, LastRow},
      {"sphere 2 at (10, 10)", {75, 100, 0, 10, 10, 30, 1}, 0, 22, -22, 0, LastRow},
      {"sphere 1 above the picture", {150, -32, 30, 300, 300, 0, 1}, 140, 162, -22, 0, FirstRow},
      {"sphere 1 left of it, sphere 2 beyond the last column",
       {-20, 100, 30, 30, 100, 29, 1},
       0,
       22,
       88,
       110,
       LastColumn},
      {"sphere 1 left of and above it", {-20, -32, 30, 30, 100, 29, 1}, 0, 22, -22, 0, FirstColumn},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FieldParameters p = fieldParametersOf(c.p);
    const double expected = maximumOver(c.p, c.c0, c.c1, c.r0, c.r1);
    EXPECT_DOUBLE_EQ(scanMaximum(p), expected);
    if (c.pinned == None) continue;
    // The case really depends on its edge, from inside and from outside.
    for (const int shift : {-1, 1}) {
      // Each shift starts from the case's own bounds; the conditional expression below selects the
      // pinned bound as an lvalue and moves it by one, and the maximum must then differ in both
      // directions.
      long long c0 = c.c0, c1 = c.c1, r0 = c.r0, r1 = c.r1;
      (c.pinned == FirstColumn  ? c0
       : c.pinned == LastColumn ? c1
       : c.pinned == FirstRow   ? r0
                                : r1) += shift;
      EXPECT_NE(maximumOver(c.p, c0, c1, r0, r1), expected) << "edge moved by " << shift;
    }
  }
}

// Only distances count, and they wrap in 32 bits: both spheres moved to the
// largest positions (a record file can hold any) scan the same maximum.
TEST(FieldFormula, ScanNearTheLargestPositionWrapsLikeTheRegisters) {
  FieldParameters p;  // the window is around sphere 1
  const double nearOrigin = scanMaximum(p);
  // The shift puts sphere 1 at INT32_MAX - 5. It is added in unsigned arithmetic so sphere 2 wraps
  // instead of overflowing: 200 + 2147483567 = 2147483767 becomes -2147483529 as a 32-bit value,
  // while the distance between the spheres stays 125 modulo 2^32.
  const auto shift =
      static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max() - 5 - p.sphere1X);
  p.sphere1X = static_cast<std::int32_t>(static_cast<std::uint32_t>(p.sphere1X) + shift);
  p.sphere2X = static_cast<std::int32_t>(static_cast<std::uint32_t>(p.sphere2X) + shift);
  EXPECT_DOUBLE_EQ(scanMaximum(p), nearOrigin);
}

// Draws each field at both resolutions and compares the whole frame buffer byte by byte with the
// picture computed from the reference rules.
TEST(Picture, DrawPassAndOverlaysMatchTheRulesForSeveralFields) {
  machine::HeadlessOptions options;
  options.writeLogs = false;
  machine::startHeadless(options);
  vgaSetMode13h();
  struct Case {
    const char* name;
    reference::Params r;
  };
  const Case cases[] = {
      {"negative probe", {75, 100, 30, 200, 100, -10, -1}},
      {"equal magnitudes", {75, 100, -20, 200, 100, 20, 1}},
      {"both charges zero", {75, 100, 0, 200, 100, 0, 1}},
      {"spheres at the edges", {10, 10, 200, 290, 190, -200, 1}},
      {"spheres close together", {150, 100, 5, 160, 104, -200, 1}},
  };
  for (const Case& c : cases) {
    FieldParameters p = fieldParametersOf(c.r);
    for (const bool high : {true, false}) {
      // The mode switch clears display memory, so nothing of the previous picture is left to
      // compare.
      vgaSetMode13h();
      p.highResolution = high;
      drawField(scanMaximum(p), p);
      drawOverlays(p);
      const reference::Picture expected = reference::picture(c.r, high);
      int wrong = 0, first = -1;
      // A mismatch is reported by its first offset, turned into column first % 320 and row first /
      // 320.
      for (int i = 0; i < 64000; ++i) {
        if (vga::frameBuffer()[i] != expected[i]) {
          if (first < 0) first = i;
          ++wrong;
        }
      }
      EXPECT_EQ(wrong, 0) << c.name << (high ? " high" : " low") << ": first at (" << first % 320
                          << ", " << first / 320 << ")";
      if (c.r.q1 == 0 && c.r.q2 == 0) {
        // Index 19 is colourIndex(1), as the formula test above shows.
        EXPECT_EQ(vga::frameBuffer()[50 * 320 + 151], 19) << "no scale: every value is 1";
      }
    }
  }
}

TEST(RecordFile, DefaultBytesAndEveryFieldRoundTripsLittleEndian) {
  const ParameterRecord defaults = encodeParameters(FieldParameters{});
  // The 24 bytes hold the positions 75, 100, 200, 100 as 32-bit little-endian words at offsets 0,
  // 4, 8 and 12, the charges 30 and -10 as 16-bit words at 16 and 18, then 1 0 for the probe sign
  // and one byte each at 22 and 23.
  const ParameterRecord expected = {0x4B, 0, 0, 0, 0x64, 0, 0,    0,    0xC8, 0, 0, 0,
                                    0x64, 0, 0, 0, 0x1E, 0, 0xF6, 0xFF, 1,    0, 1, 1};
  EXPECT_EQ(defaults, expected);

  FieldParameters odd;
  odd.sphere1X = -70000;
  odd.sphere1Y = 0x12345678;
  odd.sphere2X = 2147483647;
  odd.sphere2Y = -1;
  odd.charge1 = -32768;
  odd.charge2 = 300;
  odd.probeSign = -1;
  odd.colourMode = 200;
  odd.highResolution = false;
  const ParameterRecord record = encodeParameters(odd);
  // 0x12345678 at offset 4 shows the byte order: its low byte 0x78 at 4, its high byte 0x12 at 7.
  EXPECT_EQ(record[4], 0x78);
  EXPECT_EQ(record[7], 0x12);
  FieldParameters back;
  // Set beforehand so the check below shows that decodeParameters leaves this field alone.
  back.probeSignChar = '?';
  decodeParameters(record, back);
  EXPECT_EQ(std::tie(back.sphere1X, back.sphere1Y, back.sphere2X, back.sphere2Y, back.charge1,
                     back.charge2, back.probeSign, back.colourMode, back.highResolution),
            std::tie(odd.sphere1X, odd.sphere1Y, odd.sphere2X, odd.sphere2Y, odd.charge1,
                     odd.charge2, odd.probeSign, odd.colourMode, odd.highResolution));
  EXPECT_EQ(back.probeSignChar, '?') << "the sign character is not stored";
  ParameterRecord anyNonZero = expected;
  // 0x80 rather than 1 checks that any non-zero byte decodes as true.
  anyNonZero[23] = 0x80;
  decodeParameters(anyNonZero, back);
  EXPECT_TRUE(back.highResolution);
}

TEST(ColourModes, EveryModeNormalAndReversedFollowsItsRule) {
  const reference::Pal bios = biosPalette();
  DacPalette saved;
  std::copy(bios.begin(), bios.end(), saved.begin());
  // Mode 3 is left to its own test below.
  for (const int mode : {0, 1, 2, 4, 5, 6, 7, 255}) {
    for (const bool reversed : {false, true}) {
      // Each three-byte entry built from the saved BIOS palette must match the reference rule for
      // that mode and direction.
      const DacPalette built = makePalette(static_cast<std::uint8_t>(mode), reversed, saved);
      const reference::Pal expected = reference::palette(mode, reversed, bios);
      for (int e = 0; e < 256; ++e) {
        EXPECT_TRUE(
            std::equal(built.begin() + 3 * e, built.begin() + 3 * e + 3, expected.begin() + 3 * e))
            << "mode " << mode << (reversed ? " reversed" : "") << ", entry " << e;
      }
    }
  }
  // Mode 1: 34 colours in bands of six; value 1 (index 19) shares the first band.
  const DacPalette bands = makePalette(1, false, saved);
  std::set<std::tuple<int, int, int>> colours;
  // Only entries 16..239 are counted, and black is removed afterwards, so the 34 are the band
  // colours alone.
  for (int e = 16; e < 240; ++e) colours.insert({bands[3 * e], bands[3 * e + 1], bands[3 * e + 2]});
  colours.erase({0, 0, 0});
  EXPECT_EQ(colours.size(), 34u);
}

// In mode 3 entries 18..119 and 127..228 form two ramps of 102 distinct colours each, entries 0, 8
// and 15 keep the saved colours and every other entry is black.
TEST(ColourModes, ModeThreeHasTwoRampsOfItsOwn) {
  DacPalette saved;
  std::copy(vga::defaultPalette().begin(), vga::defaultPalette().end(), saved.begin());
  const DacPalette normal = makePalette(3, false, saved);
  const DacPalette reversed = makePalette(3, true, saved);
  std::set<std::tuple<int, int, int>> positive, negative;
  for (int e = 0; e < 256; ++e) {
    const std::tuple<int, int, int> c{normal[3 * e], normal[3 * e + 1], normal[3 * e + 2]};
    if (e >= 18 && e <= 119) {
      positive.insert(c);
    } else if (e >= 127 && e <= 228) {
      negative.insert(c);
    } else if (e == 0 || e == 8 || e == 15) {
      EXPECT_TRUE(
          std::equal(normal.begin() + 3 * e, normal.begin() + 3 * e + 3, saved.begin() + 3 * e));
    } else {
      EXPECT_EQ(c, std::make_tuple(0, 0, 0)) << "entry " << e;
    }
    // Every component stays within the DAC's 0..63.
    EXPECT_LE(std::max({std::get<0>(c), std::get<1>(c), std::get<2>(c)}), 63);
  }
  EXPECT_EQ(positive.size(), 102u);
  EXPECT_EQ(negative.size(), 102u);
  // Reversing moves the positive ramp into the negative range: reversed entry 127 + k equals
  // normal entry 18 + k.
  for (int k = 0; k < 102; ++k) {
    EXPECT_TRUE(std::equal(reversed.begin() + 3 * (127 + k), reversed.begin() + 3 * (128 + k),
                           normal.begin() + 3 * (18 + k)));
  }
}

// One rotation must match the reference rotation and differ from the original; the loop adds 100
// more, 101 in all, which must restore it.
TEST(ColourModes, RotationMovesBothRangesAndComesBackAfter101Steps) {
  DacPalette saved;
  std::copy(vga::defaultPalette().begin(), vga::defaultPalette().end(), saved.begin());
  const DacPalette stripes = makePalette(6, false, saved);
  reference::Pal ref;
  std::copy(stripes.begin(), stripes.end(), ref.begin());
  DacPalette p = rotatedPalette(stripes);
  EXPECT_TRUE(std::equal(p.begin(), p.end(), reference::rotated(ref).begin()));
  EXPECT_NE(p, stripes);
  for (int i = 1; i < 101; ++i) p = rotatedPalette(p);
  EXPECT_EQ(p, stripes);
}

}  // namespace
}  // namespace chargefield
