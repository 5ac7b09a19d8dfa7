/*
 * Builds one program-wide table of sin(i / 200) for i = 0 .. 1256 and answers sine and cosine from
 * it inside fixed index windows, computing directly elsewhere. Until initSineTable has run, or
 * when the angle is out of range, every lookup computes directly.
 */
#include "franckhertz/sine_table.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "franckhertz/rounding.h"

namespace franckhertz {

namespace {

SineTable programTable;

}  // namespace

void SineTable::init() {
  for (int i = 0; i < kSineTableSize; ++i) {
    entries[static_cast<std::size_t>(i)] = std::sin(static_cast<double>(i) / kSineSteps);
  }
  ready = true;
}

bool sineIndex(double x, int shift, std::int32_t& k) {
  const double scaled = roundHalfEven(x * kSineSteps);
  if (!(scaled >= std::numeric_limits<std::int32_t>::min() &&
        scaled <= std::numeric_limits<std::int32_t>::max())) {
    return false;
  }
  // The sum is formed in 64 bits so that the shift cannot overflow; the
  // remainder keeps the sign of the dividend.
  k = static_cast<std::int32_t>((static_cast<std::int64_t>(scaled) + shift) % kSinePeriod);
  return true;
}

double SineTable::sine(double x) const {
  std::int32_t k = 0;
  if (ready && sineIndex(x, 0, k) && std::abs(k) < kSineWindow) {
    return signOf(k) * entries[static_cast<std::size_t>(std::abs(k))];
  }
  return std::sin(x);
}

double SineTable::cosine(double x) const {
  std::int32_t k = 0;
  // The cosine reads sin((round(200x) + 314) / 200): x = 0 gives k = 314 and entries[314] =
  // sin(1.57). A negative k uses the oddness of sine: -entries[|k|].
  if (ready && sineIndex(x, kQuarterPeriod, k)) {
    const int magnitude = std::abs(k);
    if (magnitude < kCosineDirectFirst || magnitude > kCosineDirectLast) {
      return k >= 0 ? entries[static_cast<std::size_t>(k)]
                    : -entries[static_cast<std::size_t>(magnitude)];
    }
  }
  return std::cos(x);
}

void initSineTable() { programTable.init(); }
bool sineTableReady() { return programTable.ready; }
double tableSine(double x) { return programTable.sine(x); }
double tableCosine(double x) { return programTable.cosine(x); }

double degreesToRadians(double degrees) { return degrees / 360 * 2 * kPi; }

std::int8_t signOf(std::int32_t k) { return k < 0 ? -1 : 1; }

}  // namespace franckhertz
