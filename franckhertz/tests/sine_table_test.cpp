/*
 * Tests SineTable, which fills 1257 entries with sin(i/200) on init and sets ready, and which
 * computes with std::sin and std::cos before that. sineIndex turns an angle and a shift into a
 * rounded table index, and sine and cosine use the table only inside certain index windows,
 * computing directly elsewhere. Also checked are degreesToRadians, signOf and the program-wide
 * table behind initSineTable, tableSine and tableCosine.
 */
#include "franckhertz/sine_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace franckhertz {
namespace {

TEST(SineTable, FillsEveryEntryWithTheSineAtStepsOfOneTwoHundredth) {
  SineTable table;
  EXPECT_FALSE(table.ready);
  table.init();
  EXPECT_TRUE(table.ready);
  // 1257 entries cover i/200 from 0 up to 6.28.
  ASSERT_EQ(table.entries.size(), 1257u);
  for (std::size_t i : {0u, 1u, 157u, 314u, 628u, 1000u, 1256u}) {
    // Exact equality holds because the entries are filled with std::sin on the same double
    // quotient.
    EXPECT_EQ(table.entries[i], std::sin(i / 200.0)) << "entry " << i;
  }
}

TEST(SineTable, ComputesDirectlyBeforeTheTableIsFilled) {
  const SineTable table;
  // Before init, results equal the library functions exactly.
  EXPECT_EQ(table.sine(0.001), std::sin(0.001));
  EXPECT_EQ(table.cosine(0), 1.0);
  EXPECT_EQ(table.cosine(-2), std::cos(-2.0));
}

TEST(SineTable, IndexRoundsHalvesToEvenAndKeepsTheRemaindersSign) {
  struct Case {
    double x;
    int shift;
    std::int32_t k;
  };
  // 0.0625 * 200 = 12.5 and 0.1875 * 200 = 37.5 exactly.
  const Case cases[] = {
      {0.0625, 0, 12}, {0.1875, 0, 38}, {-0.0625, 0, -12}, {0.0625, 314, 326},
      {2 * kPi, 0, 1}, {6.29, 0, 2},    {-10, 314, -430},  {-2, 314, -86},
      {7.0, 0, 144},   {-6.28, 0, 0},   {0, 314, 314},     {-2.375, 314, -161},
  };
  // The expected values fit a rounded x·200, reduced by a signed remainder of 1256, plus shift.
  // For 7.0 that is 1400 − 1256 = 144, and for −10 it is −2000 + 1256 + 314 = −430.
  for (const Case& c : cases) {
    std::int32_t k = 99999;
    ASSERT_TRUE(sineIndex(c.x, c.shift, k)) << c.x;
    EXPECT_EQ(k, c.k) << "x = " << c.x << ", shift " << c.shift;
  }
  std::int32_t k = 0;
  // An index that cannot be formed, from a huge or NaN angle, makes sineIndex return false.
  EXPECT_FALSE(sineIndex(1e300, 0, k));
  EXPECT_FALSE(sineIndex(std::numeric_limits<double>::quiet_NaN(), 0, k));
}

TEST(SineTable, LooksUpOnlyInsideItsWindows) {
  SineTable table;
  table.init();
  const double s = std::sin(0.005);
  struct Case {
    const char* what;
    double got;
    double expected;
  };
  // Cosine uses shift 314, so cos(0) is entry 314, sin(1.57). Index 1 and index ±152 or ±162 come
  // from the table. Index 2, indices 153 to 161 and −161 to −153, and failed indices are computed
  // directly. A negative index gives the negated entry, so −430 gives −sin(2.15).
  const Case cases[] = {
      {"sin(0)", table.sine(0), 0.0},
      {"sin(0.004), k = 1", table.sine(0.004), std::sin(0.005)},
      {"sin(-0.004), k = -1", table.sine(-0.004), -std::sin(0.005)},
      {"sin(0.02), k = 4", table.sine(0.02), std::sin(0.02)},
      {"sin(0.0078125), k = 2", table.sine(0.0078125), std::sin(0.0078125)},
      {"sin(2 pi), k = 1", table.sine(2 * kPi), s},
      {"sin(6.29), k = 2", table.sine(6.29), std::sin(6.29)},
      {"sin(1e300)", table.sine(1e300), std::sin(1e300)},
      {"cos(0), k = 314", table.cosine(0), std::sin(1.57)},
      {"cos(-0.785), k = 157", table.cosine(-0.785), std::cos(-0.785)},
      {"cos(-2), k = -86", table.cosine(-2), -std::sin(0.43)},
      {"cos(-0.81), k = 152", table.cosine(-0.81), std::sin(0.76)},
      {"cos(-0.805), k = 153", table.cosine(-0.805), std::cos(-0.805)},
      {"cos(-0.765), k = 161", table.cosine(-0.765), std::cos(-0.765)},
      {"cos(-0.76), k = 162", table.cosine(-0.76), std::sin(0.81)},
      {"cos(-2.33), k = -152", table.cosine(-2.33), -std::sin(0.76)},
      {"cos(-2.335), k = -153", table.cosine(-2.335), std::cos(-2.335)},
      {"cos(-2.375), k = -161", table.cosine(-2.375), std::cos(-2.375)},
      {"cos(-2.38), k = -162", table.cosine(-2.38), -std::sin(0.81)},
      {"cos(-10), k = -430", table.cosine(-10), -std::sin(2.15)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;

  // Hand-checked values to ten decimals: sin(0.005) and sin(1.57) from the
  // table, cos(-0.785) computed directly in the band, -sin(0.43) from the
  // table where the direct cosine would give -0.4161468365.
  EXPECT_NEAR(table.sine(0.004), 0.0049999792, 1e-10);
  EXPECT_NEAR(table.cosine(0), 0.9999996829, 1e-10);
  EXPECT_NEAR(table.cosine(-0.785), 0.7073882692, 1e-10);
  EXPECT_NEAR(table.cosine(-2), -0.4168708024, 1e-10);
}

TEST(SineTable, DegreesAndSign) {
  // The conversion gives kPi exactly for 180 degrees.
  EXPECT_EQ(degreesToRadians(180), kPi);
  EXPECT_NEAR(degreesToRadians(-10), -0.1745329252, 1e-10);
  // The exact match pins the order of operations: divide by 360, then multiply by 2 and by pi.
  EXPECT_EQ(degreesToRadians(-10), -10.0 / 360 * 2 * 3.14159265358979324);
  // Zero counts as positive, and the most negative 32-bit value still gives −1.
  EXPECT_EQ(signOf(0), 1);
  EXPECT_EQ(signOf(7), 1);
  EXPECT_EQ(signOf(-1), -1);
  EXPECT_EQ(signOf(std::numeric_limits<std::int32_t>::min()), -1);
}

TEST(SineTable, ProgramTableIsFilledOnce) {
  initSineTable();
  EXPECT_TRUE(sineTableReady());
  // The program-wide table answers like an initialised SineTable, with cos(0) taken from entry
  // 314.
  EXPECT_EQ(tableCosine(0), std::sin(1.57));
  EXPECT_EQ(tableSine(0.004), std::sin(0.005));
}

}  // namespace
}  // namespace franckhertz
