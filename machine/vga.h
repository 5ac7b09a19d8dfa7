// The VGA hardware as a program that drives it directly sees it: the BIOS
// mode switch to mode 13h, the BIOS's characters in that mode, the DAC
// ports and the frame buffer at A000h.
#pragma once

#include <array>
#include <cstdint>

namespace vga {

constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr std::uint32_t kFrameBytes = 64000;
constexpr int kDacEntries = 256;
constexpr int kDacBytes = 768;

constexpr std::uint16_t kDacReadIndexPort = 0x3C7;
constexpr std::uint16_t kDacWriteIndexPort = 0x3C8;
constexpr std::uint16_t kDacDataPort = 0x3C9;

using Palette = std::array<std::uint8_t, kDacBytes>;  // r, g, b of 0..63 per entry

// BIOS video service, AH = 00h, AL = 13h: mode 13h, frame buffer cleared
// to 0, the standard VGA default palette loaded.
void biosSetMode13h();

// The BIOS text services in mode 13h (interrupt 10h): 40 x 25 character
// cells of 8 x 8 pixels on page 0, the glyphs taken from the machine's
// 8 x 8 graphics font in code page 437. The mode switch puts the cursor at
// (0, 0).
constexpr int kTextColumns = 40;
constexpr int kTextRows = 25;
constexpr int kCharCellPx = 8;
static_assert(kTextColumns * kCharCellPx == kWidth);
static_assert(kTextRows * kCharCellPx == kHeight);

struct CursorPosition {
  int column = 0;  // 0..kTextColumns - 1
  int row = 0;     // 0..kTextRows - 1
};

// AH = 02h: the cursor to (column, row), 0-based; a position outside the
// 40 x 25 cells is ignored.
void biosSetCursor(int column, int row);
// AH = 03h: where the cursor is.
CursorPosition biosCursor();

// AH = 09h: writes ch `count` times from the cursor on, the glyph's pixels
// in colour and the rest of each cell in colour 0. The cursor stays where
// it is; cells beyond the end of the row are not drawn.
void biosWriteChar(std::uint8_t ch, std::uint8_t colour, int count = 1);

// AH = 0Eh, teletype: CR (13) goes to column 0, LF (10) one row down, BS
// (8) one column left, BEL (7) sounds the console bell; any other
// character is written like AH = 09h and the cursor moves on, at the end
// of a row to the next one. A row down from the last row scrolls the
// picture up by one character row and clears the new bottom row to 0.
void biosTeletype(std::uint8_t ch, std::uint8_t colour);

// Port I/O for the DAC: writing 3C7h/3C8h sets the read/write index;
// 3C9h transfers one component, the index advancing after every third.
// Values written are kept to 6 bits.
void outPort(std::uint16_t port, std::uint8_t value);
std::uint8_t inPort(std::uint16_t port);

// Frame buffer access at segment A000h, 16-bit offsets. Writes at offsets
// of 64000 or more are ignored; reads there give 0.
void pokeByte(std::uint16_t offset, std::uint8_t value);
std::uint8_t peekByte(std::uint16_t offset);

// For front ends and snapshots.
const std::uint8_t* frameBuffer();  // kFrameBytes bytes
// The character the text services last wrote into each cell since the
// mode switch (code page 437; a blank where none was written), row by
// row. Pixels drawn over a cell leave its character; scrolling moves it.
using TextCells = std::array<std::array<std::uint8_t, kTextColumns>, kTextRows>;
const TextCells& textCells();
const Palette& dac();
const Palette& defaultPalette();  // the standard VGA default palette

// 6-bit DAC value to 8-bit screen value: (v * 255 + 31) / 63.
constexpr std::uint8_t dacTo8Bit(std::uint8_t v) {
  return static_cast<std::uint8_t>((v * 255 + 31) / 63);
}

}  // namespace vga
