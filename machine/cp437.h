// Code page 437 <-> Unicode.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cp437 {

// The Unicode character shown for a code page 437 byte (0..31 and 127 as
// the PC's graphic symbols, as the text screen shows them).
char32_t toUnicode(std::uint8_t code);

// The code page 437 byte for a Unicode character, or -1 when it has none.
// Control characters 0..31 and 127 map to themselves.
int fromUnicode(char32_t ch);

// Appends ch to out in UTF-8.
void appendUtf8(std::string& out, char32_t ch);

// Decodes one UTF-8 sequence at text[pos] and advances pos past it; a
// malformed sequence gives "?" and skips one byte.
char32_t decodeUtf8(std::string_view text, std::size_t& pos);

// UTF-8 text to code page 437; characters without a code become '?'.
std::string fromUtf8(std::string_view utf8);

// Code page 437 text to UTF-8 (control characters 0..31 stay controls).
std::string toUtf8(std::string_view text);

}  // namespace cp437
