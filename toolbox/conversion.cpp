// Number and text conversion, the six-byte real and the small text
// functions.
#include "toolbox/conversion.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "machine/cp437.h"

namespace toolbox {

namespace {

// realToText clamps any larger `decimals` to this count of digits after the point.
constexpr int kMaxDecimals = 18;
// Decimal exponent from which realToText switches to exponent notation: 1e36 has exponent 36 and
// is shown as " 1.0000000000E+36".
constexpr int kExponentNotationFrom = 36;  // decimal exponent
// Significant digits taken from a value before it is rounded for display:
// what a Real48 holds, so a value typed as 0.995 shows as 1.00.
constexpr int kDisplayDigits = 12;
// Mantissa bits including the hidden 1.
constexpr int kPrecisionBits = Real48::kMantissaBits + 1;
// The highest exponent byte; max() is built with it, and the constructor clamps anything above it.
constexpr int kMaxExponentByte = 255;

// Only code 32 counts as a blank, so tabs survive trimBlanks.
bool isBlank(char c) { return c == ' '; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Returns -1 for any other character, which makes tryTextToInt reject the text.
int hexValue(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Adds one at the last digit of a string of decimal digits, with carry.
void incrementDigits(std::string& digits) {
  // Walks from the last digit to the first; `i-- > 0` stops at index 0 without the unsigned index
  // wrapping. Example: "199" becomes "200".
  for (std::size_t i = digits.size(); i-- > 0;) {
    if (digits[i] == '9') {
      digits[i] = '0';
    } else {
      ++digits[i];
      return;
    }
  }
  // Every digit was 9 and is now 0, so the string grows by one digit ("999" becomes "1000");
  // realToText takes the extra digit into the integer part.
  digits.insert(digits.begin(), '1');
}

}  // namespace

// --- Texts -------------------------------------------------------------------

ShortString toShortString(std::string_view s) {
  return ShortString(s.substr(0, std::min(s.size(), kShortStringMax)));
}

ShortString cp(std::string_view utf8) { return cp437::fromUtf8(utf8); }

std::string toUtf8(std::string_view text) { return cp437::toUtf8(text); }

// Codes are cast to uint8_t, so a code outside 0..255 wraps modulo 256.
KeySet keySet(std::initializer_list<int> codes) {
  KeySet set;
  for (int code : codes) set.set(static_cast<std::uint8_t>(code));
  return set;
}

// An empty set when first > last.
KeySet keyRange(int first, int last) {
  KeySet set;
  for (int code = first; code <= last; ++code) set.set(static_cast<std::uint8_t>(code));
  return set;
}

// --- Real48 --------------------------------------------------------------------

Real48::Real48(double value) {
  // Zero and NaN keep the value a default Real48 has.
  if (value == 0.0 || std::isnan(value)) return;
  if (std::isinf(value)) {
    value_ = std::copysign(max().value_, value);
    return;
  }
  int exponent = 0;
  // Example: 6.0 gives mantissa 0.75 and exponent 3.
  const double mantissa = std::frexp(value, &exponent);  // 0.5 <= |mantissa| < 1
  // Round to 40 significant bits (the current rounding mode: ties to even).
  // Near the largest double this rounds up to infinity.
  const double rounded =
      std::ldexp(std::nearbyint(std::ldexp(mantissa, kPrecisionBits)), exponent - kPrecisionBits);
  int roundedExponent = 0;
  // Rounding can carry into the next power of two (a mantissa just below 1 rounds up to 1), so the
  // exponent is taken again from the rounded value.
  std::frexp(rounded, &roundedExponent);
  // |rounded| lies in [2^(e-1), 2^e): the exponent byte is e - 1 + 129.
  const int exponentByte = roundedExponent - 1 + kExponentBias;
  // Magnitudes beyond the exponent range clamp to the largest Real48 with the value's sign.
  if (std::isinf(rounded) || exponentByte > kMaxExponentByte) {
    value_ = std::copysign(max().value_, value);
  } else if (exponentByte >= 1) {
    value_ = rounded;
  }
}

Real48 Real48::max() {
  Real48 r;
  // All fraction bits set, (2 - 2^-kMantissaBits), with exponent byte 255.
  r.value_ = std::ldexp(2.0 - std::ldexp(1.0, -kMantissaBits), kMaxExponentByte - kExponentBias);
  return r;
}

Real48 Real48::minPositive() {
  Real48 r;
  // Exponent byte 1 with an all-zero fraction, the smallest normalised magnitude.
  r.value_ = std::ldexp(1.0, 1 - kExponentBias);
  return r;
}

// Layout: byte 0 holds the biased exponent, and bytes 1..5 hold the fraction bits low byte first.
// The sign goes in the top bit of byte 5, above the fraction bits. Zero is all six bytes 0.
Real48::Bytes Real48::toBytes() const {
  Bytes bytes{};
  if (value_ == 0.0) return bytes;
  int exponent = 0;
  const double mantissa = std::frexp(std::fabs(value_), &exponent);
  bytes[0] = static_cast<std::uint8_t>(exponent - 1 + kExponentBias);
  const auto bits = static_cast<std::uint64_t>(std::ldexp(mantissa, kPrecisionBits));
  const std::uint64_t fraction = bits - (std::uint64_t{1} << kMantissaBits);
  for (int i = 0; i < 5; ++i) bytes[1 + i] = static_cast<std::uint8_t>(fraction >> (8 * i));
  if (value_ < 0) bytes[5] |= 0x80;
  return bytes;
}

Real48 Real48::fromBytes(const Bytes& bytes) {
  Real48 r;
  // An exponent byte of 0 means zero, whatever the other bytes hold.
  if (bytes[0] == 0) return r;
  std::uint64_t fraction = 0;
  for (int i = 0; i < 5; ++i) fraction |= std::uint64_t{bytes[1 + i]} << (8 * i);
  // The mask drops the sign bit, which shares byte 5 with the fraction.
  fraction &= (std::uint64_t{1} << kMantissaBits) - 1;
  const std::uint64_t bits = fraction | (std::uint64_t{1} << kMantissaBits);
  const double magnitude =
      std::ldexp(static_cast<double>(bits), bytes[0] - kExponentBias - kMantissaBits);
  r.value_ = (bytes[5] & 0x80) ? -magnitude : magnitude;
  return r;
}

// --- Numbers to text -------------------------------------------------------------

ShortString intToText(std::int32_t n) { return std::to_string(n); }

ShortString realToText(Real48 x, std::uint8_t width, std::uint8_t decimals) {
  const double value = x.value();
  const bool negative = value < 0;
  const double magnitude = std::fabs(value);
  char buffer[64];
  // The significant digits and the number of digits in front of the point.
  std::snprintf(buffer, sizeof buffer, "%.*e", kDisplayDigits - 1, magnitude);
  // For 0.995 the buffer is "9.95000000000e-01": significant becomes "995000000000", and p is left
  // on the 'e', before the exponent -1.
  const char* p = buffer;
  std::string significant;
  for (; *p != 'e'; ++p) {
    if (isDigit(*p)) significant.push_back(*p);
  }
  if (std::atoi(p + 1) >= kExponentNotationFrom) {
    std::snprintf(buffer, sizeof buffer, "%c%.10E", negative ? '-' : ' ', magnitude);
    return padLeft(buffer, width);
  }
  const int shown = std::min<int>(decimals, kMaxDecimals);
  // The count of digits in front of the point. 0.995 gives 0, and 0.0012 gives -2.
  const int pointAt = magnitude == 0.0 ? 1 : std::atoi(p + 1) + 1;
  // The digits from the first one in front of the point on.
  std::string digits;
  if (pointAt <= 0) {
    // For 0.0012, three zeros give "00012…": the integer "0", then the decimals "0012…".
    digits.assign(static_cast<std::size_t>(1 - pointAt), '0');  // "0." and leading zeros
    digits += significant;
  } else {
    digits = significant;
  }
  const int integerDigits = pointAt <= 0 ? 1 : pointAt;
  const std::size_t keep = static_cast<std::size_t>(integerDigits + shown);
  // Zeros are padded on so that digits[keep] always exists as the rounding digit.
  if (digits.size() < keep + 1) digits.resize(keep + 1, '0');
  // Example: 0.995 with 2 decimals gives digits "0995000000000" and keep 3. digits[3] is '5', so
  // "099" rounds up to "100", and the text is "1.00".
  const bool roundUp = digits[keep] >= '5';
  digits.resize(keep);
  if (roundUp) incrementDigits(digits);
  // Derived from the size after rounding, so a carry such as "99.9" to "100.0" lands in the
  // integer part.
  const std::size_t integerLength = digits.size() - static_cast<std::size_t>(shown);
  std::string text = negative ? "-" : "";
  text += digits.substr(0, integerLength);
  if (shown > 0) {
    text += '.';
    text += digits.substr(integerLength);
  }
  return padLeft(text, width);
}

// --- Text to numbers -------------------------------------------------------------

bool tryTextToInt(const ShortString& s, std::int32_t& value) {
  // Set first, so every false return leaves kIntFailure in value.
  value = kIntFailure;
  const ShortString t = trimBlanks(s);
  std::size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  // A sign with nothing after it, such as "-", is not a number.
  if (i >= t.size()) return false;
  std::uint64_t magnitude = 0;
  if (t[i] == '$') {
    // A "$" with no hexadecimal digits after it fails.
    if (++i >= t.size()) return false;
    for (; i < t.size(); ++i) {
      const int digit = hexValue(t[i]);
      if (digit < 0) return false;
      magnitude = magnitude * 16 + static_cast<std::uint64_t>(digit);
      // Checked after each digit, so "$100000000" fails before the value can pass 32 bits.
      if (magnitude > std::numeric_limits<std::uint32_t>::max()) return false;
    }
    // Hexadecimal digits give the 32 bits of the number.
    auto bits = static_cast<std::uint32_t>(magnitude);
    // Unsigned negation wraps: "-$1" gives 0xFFFFFFFF, stored as -1.
    if (negative) bits = 0u - bits;
    value = static_cast<std::int32_t>(bits);
    return true;
  }
  // The negative limit is one higher, so "-2147483648" is accepted and "2147483648" is refused.
  const std::uint64_t limit = negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1;
  for (; i < t.size(); ++i) {
    if (!isDigit(t[i])) return false;
    magnitude = magnitude * 10 + static_cast<std::uint64_t>(t[i] - '0');
    if (magnitude > limit) return false;
  }
  // Negated in 64 bits, so negating 2^31 cannot overflow before the cast.
  value = static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(magnitude)
                                             : static_cast<std::int64_t>(magnitude));
  return true;
}

// Relies on tryTextToInt setting value to kIntFailure when the text is no number.
std::int32_t textToInt(const ShortString& s) {
  std::int32_t value = 0;
  tryTextToInt(s, value);
  return value;
}

bool tryTextToReal(const ShortString& s, Real48& value) {
  // Goes through the Real48 constructor from 0.0, so every false return leaves zero.
  value = kRealFailure;
  const ShortString t = trimBlanks(s);
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  std::size_t digits = 0;
  for (; i < t.size() && isDigit(t[i]); ++i) ++digits;
  if (i < t.size() && t[i] == '.') {
    for (++i; i < t.size() && isDigit(t[i]); ++i) ++digits;
  }
  // Digits on either side of the point count, so ".5" and "5." pass and "." alone fails.
  if (digits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t exponentDigits = 0;
    for (; i < t.size() && isDigit(t[i]); ++i) ++exponentDigits;
    // An exponent mark with no digits, such as "1e" or "1e+", fails.
    if (exponentDigits == 0) return false;
  }
  // Any character left over, such as a decimal comma in "1,5", fails.
  if (i != t.size()) return false;
  // The text is a plain decimal number now; strtod rounds it correctly and
  // gives infinity or 0 beyond the double range, which Real48 then maps.
  value = std::strtod(t.c_str(), nullptr);
  return true;
}

Real48 textToReal(const ShortString& s) {
  Real48 value;
  tryTextToReal(s, value);
  return value;
}

// --- Text functions ----------------------------------------------------------------

ShortString repeatChar(std::uint8_t count, char ch) { return ShortString(count, ch); }

ShortString padOrCut(const ShortString& s, int n) {
  // A negative length counts as 0, which gives an empty text.
  if (n < 0) n = 0;
  const auto length = static_cast<std::size_t>(n);
  if (s.size() > length) return s.substr(0, length);
  return s + ShortString(length - s.size(), ' ');
}

void padOrCutInPlace(ShortString& s, int n) { s = padOrCut(s, n); }

ShortString padLeft(const ShortString& s, int n) {
  // Never cuts: a text that is already long enough is returned as it is.
  if (n < 0 || s.size() >= static_cast<std::size_t>(n)) return s;
  return ShortString(static_cast<std::size_t>(n) - s.size(), ' ') + s;
}

// Plain ASCII letters only; the distance between the cases is 32.
char lowerCaseChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

char upperCaseChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

ShortString upperCaseText(const ShortString& s) {
  ShortString result = s;
  for (char& c : result) c = upperCaseChar(c);
  return result;
}

ShortString twoDigits(std::uint16_t n) {
  ShortString text = intToText(n);
  // 5 gives "05"; 123 stays "123".
  if (text.size() < 2) text.insert(text.begin(), '0');
  return text;
}

ShortString trimBlanks(const ShortString& s) {
  std::size_t first = 0;
  while (first < s.size() && isBlank(s[first])) ++first;
  // last stops at first, so an all-blank text gives an empty one.
  std::size_t last = s.size();
  while (last > first && isBlank(s[last - 1])) --last;
  return s.substr(first, last - first);
}

ShortString trimRightBlanks(const ShortString& s) {
  std::size_t last = s.size();
  while (last > 0 && isBlank(s[last - 1])) --last;
  return s.substr(0, last);
}

}  // namespace toolbox
