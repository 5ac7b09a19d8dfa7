// Number and text conversion, and the small text functions every part uses.
#pragma once

#include <cstdint>

#include "toolbox/types.h"

namespace toolbox {

// Decimal digits of n, "-" in front when negative, no blanks.
ShortString intToText(std::int32_t n);

// Fixed-point text of x with exactly `decimals` digits after a "." (no
// point for 0 decimals; more than 18 count as 18), rounded half up at the
// last shown digit, padded with blanks on the left to at least `width`.
// A negative value that rounds to zero keeps its "-". The digits are taken
// from x rounded to 12 significant digits (what a Real48 holds), so a value
// typed as 0.995 shows as 1.00 with two decimals. From |x| >= 1e36 on the
// text is in exponent notation (" 1.2345678900E+36", "-" in place of the
// leading blank for negative values), padded the same way.
ShortString realToText(Real48 x, std::uint8_t width, std::uint8_t decimals);

// The conversions' value for a text that is not a number.
constexpr std::int32_t kIntFailure = 0;
constexpr double kRealFailure = 0.0;

// Integer value of s after its leading and trailing blanks are removed:
// optional "+" or "-", then decimal digits or "$" and hexadecimal digits.
// Decimal values must lie in the 32-bit signed range; hexadecimal ones may
// use all 32 bits ("$FFFFFFFF" is -1). Anything else gives kIntFailure (0).
std::int32_t textToInt(const ShortString& s);
// The same, telling whether the text was a number.
bool tryTextToInt(const ShortString& s, std::int32_t& value);

// Real value of s after its leading and trailing blanks are removed:
// optional sign, digits with an optional "." and digits (at least one digit
// in all), optional exponent (E or e, optional sign, digits). A comma or
// anything else gives kRealFailure (0.0). Magnitudes below the smallest
// Real48 give 0, beyond the largest the largest Real48 with the sign.
Real48 textToReal(const ShortString& s);
bool tryTextToReal(const ShortString& s, Real48& value);

// --- Text functions ---------------------------------------------------

ShortString repeatChar(std::uint8_t count, char ch);
// The first n characters of s, or s filled with blanks up to length n.
ShortString padOrCut(const ShortString& s, int n);
void padOrCutInPlace(ShortString& s, int n);
// Blanks in front of s until it is at least n long (right alignment).
ShortString padLeft(const ShortString& s, int n);
// A..Z to a..z; every other character (umlauts too) unchanged.
char lowerCaseChar(char c);
// a..z to A..Z; every other character unchanged (the platform's UpCase).
char upperCaseChar(char c);
ShortString upperCaseText(const ShortString& s);
// intToText(n) with a "0" in front when it has fewer than two characters.
ShortString twoDigits(std::uint16_t n);

// The low 16 bits of a 32-bit integer, as a 16-bit variable keeps them.
inline std::int16_t lowInt16(std::int32_t value) { return static_cast<std::int16_t>(value); }
inline std::uint16_t lowUint16(std::int32_t value) { return static_cast<std::uint16_t>(value); }
inline ShortString chooseText(bool cond, const ShortString& a, const ShortString& b) {
  return cond ? a : b;
}
template <class Word>
Word chooseWord(bool cond, Word a, Word b) {
  return cond ? a : b;
}
// Appends c to s (the caller keeps s below 255 characters).
inline void appendChar(ShortString& s, char c) { s.push_back(c); }
// s without leading and trailing blanks (only code 32 counts).
ShortString trimBlanks(const ShortString& s);
ShortString trimRightBlanks(const ShortString& s);

}  // namespace toolbox
