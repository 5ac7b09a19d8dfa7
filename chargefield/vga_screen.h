// The 256-colour picture screen: mode 13h (320 x 200, one byte per pixel),
// the 256 DAC colour entries and single pixels in display memory, driven
// directly through the BIOS mode switch, the DAC ports and the frame buffer.
#pragma once

#include <cstdint>
#include <string_view>

#include "machine/crt.h"
#include "machine/vga.h"

namespace chargefield {

// Character cells of the BIOS's 8 x 8 characters in mode 13h.
constexpr int kTextColumns = vga::kTextColumns;
constexpr int kTextRows = vga::kTextRows;
constexpr int kCharCellPx = vga::kCharCellPx;

// 256 entries of red, green, blue, each 0..63; entry k at bytes 3k..3k+2.
using DacPalette = vga::Palette;

constexpr int kScreenWidth = vga::kWidth;
constexpr char kBell = 7;

// Set by the first switch to mode 13h and never cleared, not even when the
// program goes back to text mode.
inline bool vgaActive = false;

// Mode 13h through the BIOS: display memory cleared to 0, default palette.
void vgaSetMode13h();

// All 256 entries from the DAC, starting at index 0.
void vgaReadPalette(DacPalette& palette);

// All 256 entries to the DAC in one go. The palette is taken by value so
// the caller's buffer may change while it is sent.
void vgaWritePalette(DacPalette palette);

// The frame buffer offset of (x, y), computed in 16 bits like the real
// segment offset; offsets past the visible 64000 bytes are ignored by the
// frame buffer.
inline std::uint16_t pixelOffset(std::int16_t x, std::int16_t y) {
  return static_cast<std::uint16_t>(y * kScreenWidth + x);
}

// No coordinate checks; reads work in any mode.
inline std::uint8_t vgaGetPixel(std::int16_t x, std::int16_t y) {
  return vga::peekByte(pixelOffset(x, y));
}

// Draws only once mode 13h has been set; before that every call rings the
// console bell instead.
inline void vgaPutPixel(std::int16_t x, std::int16_t y, std::uint8_t colour) {
  if (vgaActive) {
    vga::pokeByte(pixelOffset(x, y), colour);
  } else {
    crt::writeChar(kBell);
  }
}

// Writes text (code page 437) through the BIOS from the character cell
// (column, row) on, 0-based: each glyph in colour on colour 0. Cells
// outside the 40 x 25 cells are not drawn.
void vgaWriteText(int column, int row, std::string_view text, std::uint8_t colour);

}  // namespace chargefield
