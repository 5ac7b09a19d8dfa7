// The stroked font file "tscr.chr": a script font made of line strokes,
// converted at build time from a Hershey font. Our own format:
//
//   0  6 bytes  "SIMCHR"
//   6  1 byte   1Ah
//   7  1 byte   format version (1)
//   8  uint8    cap height: units from the top line down to the baseline
//   9  uint8    descent: units from the baseline down to the lowest stroke
//  10  uint16   number of points in the point table
//  12  256 glyph entries in code page 437 order, 5 bytes each:
//        uint8 advance width (units), uint16 first point, uint16 point count
// 1292  the point table, 2 bytes per point: int8 x, int8 y
//
// Integers are little-endian. Points are in font units: x to the right
// from the glyph's origin, y downward from the top line (so the baseline
// is at y = cap height). A glyph's points form polylines; a point with
// x = -128 lifts the pen (its y is 0). A glyph with no points draws
// nothing but still advances.
#pragma once

#include <cstddef>
#include <cstdint>

namespace formats::strokefont {

inline constexpr char kMagic[] = "SIMCHR";
inline constexpr std::uint8_t kFormatVersion = 1;
inline constexpr std::size_t kCapHeightOffset = 8;
inline constexpr std::size_t kDescentOffset = 9;
inline constexpr std::size_t kPointCountOffset = 10;
inline constexpr std::size_t kGlyphTableOffset = 12;
inline constexpr std::size_t kGlyphEntryBytes = 5;
inline constexpr std::size_t kGlyphs = 256;
inline constexpr std::size_t kPointTableOffset = kGlyphTableOffset + kGlyphs * kGlyphEntryBytes;
inline constexpr std::int8_t kPenUp = -128;

}  // namespace formats::strokefont
