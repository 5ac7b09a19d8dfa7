// Rounding to the nearest integer with halves to the even neighbour, the
// rounding of every coordinate and table index of the program.
#pragma once

#include <cmath>

namespace franckhertz {

// The same as std::nearbyint in the default rounding mode, without the
// library call for the magnitudes a pass meets: adding 1.5 * 2^52 leaves
// no fraction bits, so the addition itself rounds, ties to even.
inline double roundHalfEven(double x) {
  constexpr double kShift = 0x1.8p52;
  if (std::fabs(x) < 0x1p51) return (x + kShift) - kShift;
  return std::nearbyint(x);
}

}  // namespace franckhertz
