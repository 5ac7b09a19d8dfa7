// The 16 standard colours of the text screen and the 16-colour graphics
// screen, by number.
#pragma once

namespace machine {
inline namespace colours {

enum Colour : int {
  kBlack = 0,
  kBlue = 1,
  kGreen = 2,
  kCyan = 3,
  kRed = 4,
  kMagenta = 5,
  kBrown = 6,
  kLightGray = 7,
  kDarkGray = 8,
  kLightBlue = 9,
  kLightGreen = 10,
  kLightCyan = 11,
  kLightRed = 12,
  kLightMagenta = 13,
  kYellow = 14,
  kWhite = 15,
};

// Added to a text colour for crt::textcolor: the text blinks.
constexpr int kBlink = 128;

}  // namespace colours
}  // namespace machine
