// Sine and cosine through a table of sin(i / 200), filled once at start-up.
//
// The lookups use the table only inside fixed index windows and compute the
// function directly everywhere else; the simulation's random directions go
// through these two functions, so both the table values and the exact values
// are part of its results.
#pragma once

#include <array>
#include <cstdint>

namespace franckhertz {

// Steps of 1/200 radian; 1256 steps are taken as the full period.
constexpr int kSineSteps = 200;
constexpr int kSinePeriod = 1256;
constexpr int kSineTableSize = kSinePeriod + 1;  // entries 0 .. 1256
constexpr int kQuarterPeriod = 314;              // 314 / 200 = 1.57 radian
// The sine uses the table for |k| < 2; the cosine computes directly for
// 153 <= |k| <= 161 and uses the table everywhere else.
constexpr int kSineWindow = 2;
constexpr int kCosineDirectFirst = 153;
constexpr int kCosineDirectLast = 161;

constexpr double kPi = 3.14159265358979324;

struct SineTable {
  std::array<double, kSineTableSize> entries{};
  bool ready = false;

  // Fills entries 0 .. 1256 with sin(i / 200) and marks the table ready.
  void init();
  double sine(double x) const;
  double cosine(double x) const;
};

// The table index for angle x: x * 200 rounded (halves to even), plus the
// quarter period for the cosine, remainder of truncating division by 1256.
// Empty when x * 200 does not fit into 32 bits (the lookups then compute
// directly).
bool sineIndex(double x, int shift, std::int32_t& k);

// The program's table (filled by initSineTable at start-up) and the lookups
// that go through it.
void initSineTable();
bool sineTableReady();
double tableSine(double x);
double tableCosine(double x);

// d / 360 * 2 * pi, evaluated in this order.
double degreesToRadians(double degrees);

// -1 for k < 0, otherwise +1.
std::int8_t signOf(std::int32_t k);

}  // namespace franckhertz
