// The code page conversion on any bytes: code page 437 text survives the
// way to UTF-8 and back, and any UTF-8 (valid or not) decodes without
// reading past its end.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "machine/cp437.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // Code page 437 -> UTF-8 -> code page 437 gives the same bytes.
  fuzzing::check(cp437::fromUtf8(cp437::toUtf8(bytes)) == bytes, "code page text changed");
  for (const char c : bytes) {
    const auto code = static_cast<std::uint8_t>(c);
    const int back = cp437::fromUnicode(cp437::toUnicode(code));
    fuzzing::check(code < 32 || code == 127 || back == code, "character changed");
  }

  // The same bytes as UTF-8: every step moves on, and what was decoded
  // encodes and decodes to the same characters.
  std::vector<char32_t> decoded;
  std::string encoded;
  for (std::size_t pos = 0; pos < bytes.size();) {
    const std::size_t before = pos;
    decoded.push_back(cp437::decodeUtf8(bytes, pos));
    fuzzing::check(pos > before && pos <= bytes.size(), "decodeUtf8 did not move on");
    cp437::appendUtf8(encoded, decoded.back());
  }
  std::size_t pos = 0;
  for (const char32_t ch : decoded) {
    fuzzing::check(cp437::decodeUtf8(encoded, pos) == ch, "UTF-8 does not read back");
  }
  fuzzing::check(pos == encoded.size(), "UTF-8 longer than its characters");
  const std::string page = cp437::fromUtf8(bytes);
  fuzzing::check(page.size() == decoded.size(), "one byte per character expected");
  return 0;
}
