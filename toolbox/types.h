// Shared types of the toolbox: texts in code page 437, the six-byte real,
// key codes, key sets and the text colours.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace toolbox {

// A text of at most 255 characters in code page 437 (one byte per
// character). Every toolbox text, message, label and settings value is a
// ShortString. The limit is a convention: operations that build texts the
// system relies on being short (file lines, message texts) cut them with
// toShortString; callers keep their own texts within it.
using ShortString = std::string;
constexpr std::size_t kShortStringMax = 255;

// Cuts s to at most 255 characters.
ShortString toShortString(std::string_view s);

// The source files are UTF-8; every German text of the system goes through
// one of these to become code page 437 bytes:
//   showMessage("Geben Sie Werte größer 0 ein!"_cp);
//   const ShortString kTitle = cp("Überlagerung");
// Characters without a code page 437 byte become '?'.
ShortString cp(std::string_view utf8);
inline namespace literals {
inline ShortString operator""_cp(const char* utf8, std::size_t length) {
  return cp(std::string_view(utf8, length));
}
}  // namespace literals
// Code page 437 back to UTF-8 (for tests and logs).
std::string toUtf8(std::string_view text);

// The six-byte real: exponent byte biased by 129 (0 means zero), then a
// 39-bit mantissa with a hidden leading 1, the sign in the top bit of the
// last byte. About 12 significant digits, magnitudes 2.9e-39 .. 1.7e38.
//
// A Real48 holds its value as a double that is always exactly one of the
// six-byte values, so it converts both ways implicitly and programs compute
// with doubles as they like; storing a double into a Real48 narrows it:
// rounded to the nearest 40-bit mantissa (ties to even), beyond the range
// the largest value with the sign, below the smallest magnitude 0.
class Real48 {
 public:
  static constexpr int kExponentBias = 129;
  static constexpr int kMantissaBits = 39;  // stored bits, without the hidden 1
  using Bytes = std::array<std::uint8_t, 6>;

  constexpr Real48() = default;
  Real48(double value);  // NOLINT(google-explicit-constructor): a real is a number
  operator double() const { return value_; }  // NOLINT(google-explicit-constructor)
  double value() const { return value_; }

  Bytes toBytes() const;
  static Real48 fromBytes(const Bytes& bytes);

  static Real48 max();          // (2 - 2^-39) * 2^126, about 1.7e38
  static Real48 minPositive();  // 2^-128, about 2.9e-39

  Real48& operator+=(double d) { return *this = value_ + d; }
  Real48& operator-=(double d) { return *this = value_ - d; }
  Real48& operator*=(double d) { return *this = value_ * d; }
  Real48& operator/=(double d) { return *this = value_ / d; }

 private:
  double value_ = 0.0;
};

// Key codes. An ordinary key is its character; an extended key is its scan
// code, with extendedKey (screen.h) set by the toolbox's key readers.
constexpr char kKeyBackspace = 8;
constexpr char kKeyTab = 9;
constexpr char kKeyEnter = 13;
constexpr char kKeyEsc = 27;
constexpr char kKeySpace = 32;
constexpr char kKeyAltX = 45;
constexpr char kKeyF1 = 59;
constexpr char kKeyF2 = 60;
constexpr char kKeyF3 = 61;
constexpr char kKeyF4 = 62;
constexpr char kKeyF5 = 63;
constexpr char kKeyF6 = 64;
constexpr char kKeyF7 = 65;
constexpr char kKeyF8 = 66;
constexpr char kKeyF9 = 67;
constexpr char kKeyF10 = 68;
constexpr char kKeyHome = 71;
constexpr char kKeyUp = 72;
constexpr char kKeyLeft = 75;
constexpr char kKeyRight = 77;
constexpr char kKeyEnd = 79;
constexpr char kKeyDown = 80;
constexpr char kKeyDel = 83;

// A set of key codes 0..255 (Pascal's set of Char).
using KeySet = std::bitset<256>;
KeySet keySet(std::initializer_list<int> codes);
KeySet keyRange(int first, int last);
inline bool contains(const KeySet& set, char key) {
  return set.test(static_cast<std::uint8_t>(key));
}

// The 16 text colours.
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

// The exit code of the toolbox's own fatal errors.
constexpr std::uint8_t kToolboxErrorCode = 255;

}  // namespace toolbox
