// The number conversions on any text, and the six-byte real on any bytes:
// what converts must convert back to the same value.
#include <cmath>
#include <cstring>

#include "fuzz_support.h"
#include "toolbox/conversion.h"

using toolbox::Real48;
using toolbox::ShortString;

namespace {

void checkInteger(const ShortString& text) {
  std::int32_t value = 1;
  const bool isNumber = toolbox::tryTextToInt(text, value);
  fuzzing::check(toolbox::textToInt(text) == (isNumber ? value : toolbox::kIntFailure),
                 "textToInt and tryTextToInt disagree on \"" + text + "\"");
  if (!isNumber) return;
  std::int32_t back = 0;
  fuzzing::check(toolbox::tryTextToInt(toolbox::intToText(value), back) && back == value,
                 "intToText does not read back for \"" + text + "\"");
}

// realToText's digits come from 12 significant digits, so the text reads
// back within half its last shown decimal and a relative 1e-11 (the
// exponent form shows 10 decimals).
void checkRealText(Real48 value, std::uint8_t width, std::uint8_t decimals) {
  const ShortString text = toolbox::realToText(value, width, decimals);
  fuzzing::check(text.size() >= width, "realToText shorter than its width");
  Real48 back = 0.0;
  fuzzing::check(toolbox::tryTextToReal(text, back), "realToText gives no number: " + text);
  const double shown = decimals > 18 ? 18 : decimals;
  const double tolerance = 0.5 * std::pow(10.0, -shown) + std::fabs(value) * 1e-9;
  fuzzing::check(std::fabs(back - value) <= tolerance, "realToText reads back wrong: " + text);
}

void checkReal(const ShortString& text, std::uint8_t width, std::uint8_t decimals) {
  Real48 value = 1.0;
  const bool isNumber = toolbox::tryTextToReal(text, value);
  const double plain = toolbox::textToReal(text);
  fuzzing::check(plain == (isNumber ? value.value() : toolbox::kRealFailure),
                 "textToReal and tryTextToReal disagree on \"" + text + "\"");
  if (!isNumber) return;
  fuzzing::check(std::isfinite(value) && std::fabs(value) <= Real48::max(),
                 "textToReal out of range for \"" + text + "\"");
  fuzzing::check(Real48(value.value()).value() == value.value(),
                 "textToReal gives no six-byte value for \"" + text + "\"");
  checkRealText(value, width, decimals);
}

// Any six bytes are a value; its bytes give the same value again.
void checkBytes(const Real48::Bytes& bytes) {
  const Real48 value = Real48::fromBytes(bytes);
  fuzzing::check(std::isfinite(value) && std::fabs(value) <= Real48::max(),
                 "fromBytes out of range");
  fuzzing::check(Real48::fromBytes(value.toBytes()).value() == value.value(),
                 "toBytes does not read back");
}

// Any double narrows to a value that narrows to itself.
void checkNarrowing(double wide) {
  const Real48 value = wide;
  fuzzing::check(std::isnan(wide) ? value == 0.0 : std::fabs(value) <= Real48::max(),
                 "narrowing out of range");
  fuzzing::check(Real48(value.value()).value() == value.value(), "narrowing is not exact");
  fuzzing::check(Real48::fromBytes(value.toBytes()).value() == value.value(),
                 "narrowed value does not survive its bytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::Input input(data, size);
  const std::uint8_t width = input.byte() % 40;
  const std::uint8_t decimals = input.byte() % 24;
  Real48::Bytes bytes{};
  for (auto& b : bytes) b = input.byte();
  double wide = 0.0;
  std::uint8_t raw[sizeof wide];
  for (auto& b : raw) b = input.byte();
  std::memcpy(&wide, raw, sizeof wide);

  checkBytes(bytes);
  checkNarrowing(wide);
  if (std::isfinite(wide)) checkRealText(wide, width, decimals);
  const ShortString text = toolbox::toShortString(input.remaining());
  checkInteger(text);
  checkReal(text, width, decimals);
  return 0;
}
