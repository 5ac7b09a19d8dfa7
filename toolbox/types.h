// Shared types of the toolbox: texts in code page 437, the six-byte real,
// key codes, key sets and the text colours.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "machine/colours.h"
#include "machine/key_codes.h"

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

// Key codes and colours are the machine's (machine/key_codes.h,
// machine/colours.h); the toolbox names them as its own. An extended key
// is its scan code; the toolbox's key readers mark it (KeyPress, screen.h).
using namespace machine::key_codes;
using namespace machine::colours;

// A set of key codes 0..255 (Pascal's set of Char).
using KeySet = std::bitset<256>;
KeySet keySet(std::initializer_list<int> codes);
KeySet keyRange(int first, int last);
inline bool contains(const KeySet& set, char key) {
  return set.test(static_cast<std::uint8_t>(key));
}

// The exit code of the toolbox's own fatal errors.
constexpr std::uint8_t kToolboxErrorCode = 255;

}  // namespace toolbox
