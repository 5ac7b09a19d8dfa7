// The parameters of the charge field: the two spheres, the probe charge and
// how the picture is shown. The program keeps one instance for its whole
// run, edited by the form, changed by the picture's keys and kept in the
// record file.
#pragma once

#include <cstdint>

namespace chargefield {

struct FieldParameters {
  std::int32_t sphere1X = 75;   // centre of sphere 1, pixels from the left
  std::int32_t sphere1Y = 100;  // pixels from the top
  std::int16_t charge1 = 30;    // arbitrary units
  std::int32_t sphere2X = 200;
  std::int32_t sphere2Y = 100;
  std::int16_t charge2 = -10;
  std::int16_t probeSign = 1;   // +1 or -1
  char probeSignChar = '+';     // the sign as the form edits it
  std::uint8_t colourMode = 1;  // 0..6
  bool highResolution = true;   // every pixel, or 2 x 2 blocks
};

}  // namespace chargefield
