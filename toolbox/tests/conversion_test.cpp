/*
 * Table-driven tests for the text and number conversions, the six-byte real type, the padding and
 * case helpers and the code-page literals. Most tests keep a constant array of cases and loop over
 * it, so a new case is one more row; each failed expectation streams the input that caused it. The
 * parse tests start their output variable at 99 so that a failed parse must visibly overwrite it
 * with zero. The real-number tables compare exact doubles, which only works because every expected
 * value is itself exactly representable after narrowing.
 */
#include "toolbox/conversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace toolbox {
namespace {

// Both ends of the 32-bit range are checked, including the minimum, whose magnitude is one more
// than the maximum's.
TEST(IntToText, FullRangeAndZero) {
  EXPECT_EQ(intToText(0), "0");
  EXPECT_EQ(intToText(-7), "-7");
  EXPECT_EQ(intToText(std::numeric_limits<std::int32_t>::min()), "-2147483648");
  EXPECT_EQ(intToText(std::numeric_limits<std::int32_t>::max()), "2147483647");
}

struct RealCase {
  double x;
  int width;
  int decimals;
  const char* text;
};

// The width is a minimum: shorter text is padded on the left with blanks, longer text is never
// cut. For example, 2.25 with width 5 and one decimal rounds to "2.3", three characters, so two
// blanks make five. Very large magnitudes switch to exponent form.
TEST(RealToText, RoundsHalfUpPadsAndNeverCuts) {
  const RealCase cases[] = {
      {2.25, 5, 1, "  2.3"},     // the 5 rounds up
      {2.25, 6, 1, "   2.3"},    // padded to the width
      {1234.5, 3, 1, "1234.5"},  // the width is a minimum
      {3.7, 0, 0, "4"},          // no point without decimals
      {2.5, 0, 0, "3"},
      {-2.5, 0, 0, "-3"},
      {-0.04, 0, 1, "-0.0"},  // a rounded zero keeps its sign
      {9.96, 0, 1, "10.0"},   // carry into the integer part
      {0.995, 0, 2, "1.00"},
      {0.0, 5, 2, " 0.00"},
      {0.15, 0, 1, "0.2"},  // decimal value, not its binary neighbour
      {0.005, 0, 2, "0.01"},
      {1e-30, 0, 2, "0.00"},
      {123456789.0, 0, 0, "123456789"},
      {4.9, 4, 1, " 4.9"},
      {0.000003, 0, 7, "0.0000030"},
      {53.0, 8, 4, " 53.0000"},
      {9.0, 8, 3, "   9.000"},
      {-12.345, 9, 2, "   -12.35"},
      {1.0, 0, 25, "1.000000000000000000"},  // at most 18 decimals
      {1e36, 0, 2, " 1.0000000000E+36"},
      {-2.5e37, 20, 0, "   -2.5000000000E+37"},
  };
  // Width and decimals are cast because realToText takes them as bytes.
  for (const RealCase& c : cases) {
    EXPECT_EQ(
        realToText(c.x, static_cast<std::uint8_t>(c.width), static_cast<std::uint8_t>(c.decimals)),
        c.text)
        << "realToText(" << c.x << ", " << c.width << ", " << c.decimals << ")";
  }
}

struct IntCase {
  const char* text;
  bool valid;
  std::int32_t value;
};

// A "$" prefix reads hexadecimal, and "$FFFFFFFF" wraps to -1 in 32 bits. Anything out of range or
// with stray characters is rejected.
TEST(TextToInt, AcceptsSignsBlanksAroundAndHex) {
  const IntCase cases[] = {
      {"42", true, 42},
      {"  42  ", true, 42},
      {"+7", true, 7},
      {"-15", true, -15},
      {"-2147483648", true, std::numeric_limits<std::int32_t>::min()},
      {"2147483647", true, std::numeric_limits<std::int32_t>::max()},
      {"$1F", true, 31},
      {"$1f", true, 31},
      {"-$10", true, -16},
      {"$FFFFFFFF", true, -1},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"$100000000", false, 0},
      {"1 2", false, 0},
      {"", false, 0},
      {"   ", false, 0},
      {"-", false, 0},
      {"$", false, 0},
      {"1,5", false, 0},
      {"1.0", false, 0},
      {"0x10", false, 0},
      {"12a", false, 0},
  };
  for (const IntCase& c : cases) {
    // 99 is a sentinel: an invalid text must still leave 0 here, not the old value.
    std::int32_t value = 99;
    EXPECT_EQ(tryTextToInt(c.text, value), c.valid) << '"' << c.text << '"';
    EXPECT_EQ(value, c.value) << '"' << c.text << '"';
    EXPECT_EQ(textToInt(c.text), c.value) << '"' << c.text << '"';
  }
}

struct RealParseCase {
  const char* text;
  bool valid;
  double value;
};

// Expected values such as Real48(4.9) are narrowed first, because a parsed result is stored with
// the shorter mantissa. Out-of-range magnitudes clamp to the largest value with their sign, and
// tiny ones become 0.
TEST(TextToReal, PointNotCommaExponentAndRange) {
  const double max = Real48::max();
  const RealParseCase cases[] = {
      {" 4.9 ", true, Real48(4.9)},
      {"-1.5e3", true, -1500.0},
      {"+2E-3", true, Real48(0.002)},
      {"12", true, 12.0},
      {"5.", true, 5.0},
      {".5", true, 0.5},
      {"1e400", true, max},   // beyond the range: the largest value
      {"-3e38", true, -max},  // with its sign
      {"1e-40", true, 0.0},   // below the smallest magnitude
      {"1,5", false, 0.0},
      {"", false, 0.0},
      {"-", false, 0.0},
      {".", false, 0.0},
      {"1e", false, 0.0},
      {"1e+", false, 0.0},
      {"1 5", false, 0.0},
      {"abc", false, 0.0},
      {"inf", false, 0.0},
  };
  for (const RealParseCase& c : cases) {
    Real48 value = 99.0;
    EXPECT_EQ(tryTextToReal(c.text, value), c.valid) << '"' << c.text << '"';
    EXPECT_EQ(value.value(), c.value) << '"' << c.text << '"';
    EXPECT_EQ(textToReal(c.text).value(), c.value) << '"' << c.text << '"';
  }
}

// The first byte is a biased exponent (1.0 gives 81h, 0.5 gives 80h), and the top bit of the last
// byte is the sign. With the leading 1 implied, 3.0 = 1.1b × 2^1 gives 82h and a top mantissa bit
// of 40h. Likewise -10 = 1.01b × 2^3 gives 84h and A0h, the sign bit plus 20h.
TEST(Real48, ByteLayout) {
  using B = Real48::Bytes;
  struct Case {
    double x;
    B bytes;
  };
  const Case cases[] = {
      {0.0, B{0, 0, 0, 0, 0, 0}},
      {1.0, B{0x81, 0, 0, 0, 0, 0}},
      {-1.0, B{0x81, 0, 0, 0, 0, 0x80}},
      {0.5, B{0x80, 0, 0, 0, 0, 0}},
      {3.0, B{0x82, 0, 0, 0, 0, 0x40}},
      {-10.0, B{0x84, 0, 0, 0, 0, 0xA0}},
      {1.0 + std::ldexp(1.0, -39), B{0x81, 1, 0, 0, 0, 0}},
      {Real48::max(), B{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
      {Real48::minPositive(), B{0x01, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Real48(c.x).toBytes(), c.bytes) << c.x;
    EXPECT_EQ(Real48::fromBytes(c.bytes).value(), Real48(c.x).value()) << c.x;
  }
}

TEST(Real48, NarrowsToFortyBitsAndClampsTheRange) {
  // The largest value has 39 fraction bits set and an exponent of 126.
  const double max = (2.0 - std::ldexp(1.0, -39)) * std::ldexp(1.0, 126);
  struct Case {
    double in;
    double out;
  };
  const Case cases[] = {
      {1.0 + std::ldexp(1.0, -40), 1.0},  // a tie goes to the even mantissa
      {1.0 + 3 * std::ldexp(1.0, -40), 1.0 + std::ldexp(1.0, -38)},
      {1.0 + std::ldexp(1.0, -41), 1.0},
      {2.0 - std::ldexp(1.0, -42), 2.0},  // rounding up into the next exponent
      {1e39, max},
      {-1e39, -max},
      {std::numeric_limits<double>::infinity(), max},
      {-std::numeric_limits<double>::max(), -max},  // rounds up past the largest double
      {1e-39, 0.0},                                 // below 2^-128
      {std::ldexp(1.0, -128), std::ldexp(1.0, -128)},
      {std::numeric_limits<double>::quiet_NaN(), 0.0},
  };
  // Narrowing rounds to the nearest 40-bit mantissa with ties to even; infinity clamps, and NaN
  // becomes 0.
  for (const Case& c : cases) EXPECT_EQ(Real48(c.in).value(), c.out) << c.in;
  // About 12 significant digits survive.
  for (double x : {0.1, 4.9, 0.0000030, 123456.789012, -2.718281828459}) {
    // One unit in the last place near 1 is 2^-40, about 9.1e-13, so a relative tolerance of 1e-12
    // holds.
    EXPECT_NEAR(Real48(x).value(), x, std::fabs(x) * 1e-12) << x;
    const Real48 r = x;
    EXPECT_EQ(Real48::fromBytes(r.toBytes()).value(), r.value()) << x;
  }
}

// padOrCut pads or cuts on the right, while padLeft only pads. Case folding touches only a..z, so
// the umlaut bytes pass through unchanged.
TEST(TextFunctions, PaddingCuttingTrimmingAndCase) {
  EXPECT_EQ(padOrCut("abcdef", 4), "abcd");
  EXPECT_EQ(padOrCut("ab", 4), "ab  ");
  EXPECT_EQ(padOrCut("ab", 0), "");
  EXPECT_EQ(padLeft("ab", 5), "   ab");
  EXPECT_EQ(padLeft("abcdef", 3), "abcdef");
  ShortString s = "xyz";
  padOrCutInPlace(s, 5);
  EXPECT_EQ(s, "xyz  ");
  EXPECT_EQ(repeatChar(3, '*'), "***");
  EXPECT_EQ(repeatChar(0, '*'), "");
  EXPECT_EQ(twoDigits(7), "07");
  EXPECT_EQ(twoDigits(0), "00");
  EXPECT_EQ(twoDigits(123), "123");
  EXPECT_EQ(trimBlanks("  a b  "), "a b");
  EXPECT_EQ(trimBlanks("    "), "");
  EXPECT_EQ(trimRightBlanks("  a  "), "  a");
  EXPECT_EQ(chooseText(true, "a", "b"), "a");
  EXPECT_EQ(chooseWord<std::int16_t>(false, 1, -2), -2);
  const ShortString umlauts = "Ä"_cp + "ä"_cp;
  EXPECT_EQ(lowerCaseChar(umlauts[0]), umlauts[0]);
  EXPECT_EQ(lowerCaseChar('Q'), 'q');
  EXPECT_EQ(upperCaseText("abz" + umlauts), "ABZ" + umlauts);
}

// cp and the _cp literal turn UTF-8 source text into code-page bytes, and toUtf8 converts back.
TEST(CodePage, LiteralsBecomeCodePage437) {
  EXPECT_EQ("Schrittweite_für"_cp, "Schrittweite_f\x81r");
  EXPECT_EQ(cp("äöüÄÖÜß"), "\x84\x94\x81\x8E\x99\x9A\xE1");
  EXPECT_EQ(toUtf8("gr\x94\xE1"), "größ");
}

}  // namespace
}  // namespace toolbox
