// Reads the BIOS's 8 x 8 characters back from the pixels of a mode 13h
// picture: a cell shows a character when its pixels are exactly that
// glyph of the machine's 8 x 8 font in one colour on colour 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine/src/internal.h"
#include "machine/testing/sim_run.h"
#include "toolbox/types.h"

namespace glyphs {

constexpr int kColumns = 40;
constexpr int kRows = 25;
constexpr int kCellPx = 8;
constexpr int kWidthPx = 320;

// The character of cell (column, row) drawn in colour, or '\0' when the
// cell shows no glyph in that colour on black. Printable ASCII wins where
// glyphs look alike (a blank cell is a space).
inline char cellChar(const std::vector<std::uint8_t>& idx, int column, int row,
                     std::uint8_t colour) {
  std::uint8_t rows[kCellPx] = {};
  for (int y = 0; y < kCellPx; ++y) {
    for (int x = 0; x < kCellPx; ++x) {
      const std::size_t at =
          static_cast<std::size_t>((row * kCellPx + y) * kWidthPx + column * kCellPx + x);
      if (at >= idx.size()) return '\0';
      if (idx[at] == colour) {
        rows[y] |= static_cast<std::uint8_t>(0x80 >> x);
      } else if (idx[at] != 0) {
        return '\0';
      }
    }
  }
  const auto matches = [&](int code) {
    for (int y = 0; y < kCellPx; ++y) {
      if (machine::detail::kGraphicsFont8x8[code][y] != rows[y]) return false;
    }
    return true;
  };
  for (int code = 32; code < 127; ++code) {
    if (matches(code)) return static_cast<char>(code);
  }
  for (int code = 128; code < 256; ++code) {
    if (matches(code)) return static_cast<char>(code);
  }
  return '\0';
}

// A character row as UTF-8; cells that show no glyph in colour read as
// kNoGlyph.
constexpr char kNoGlyph = '\x7f';
inline std::string rowText(const simtest::Snapshot& snap, int row, std::uint8_t colour) {
  std::string text;
  for (int column = 0; column < kColumns; ++column) {
    const char ch = cellChar(snap.idx, column, row, colour);
    text += ch == '\0' ? std::string(1, kNoGlyph) : toolbox::toUtf8(std::string(1, ch));
  }
  return text;
}

// Every character row, as rowText.
inline std::vector<std::string> screenText(const simtest::Snapshot& snap, std::uint8_t colour) {
  std::vector<std::string> rows;
  for (int row = 0; row < kRows; ++row) rows.push_back(rowText(snap, row, colour));
  return rows;
}

}  // namespace glyphs
