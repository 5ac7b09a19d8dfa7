// The VGA hardware as a program that drives it directly sees it: the BIOS
// mode switch to mode 13h, the DAC ports and the frame buffer at A000h.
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
const Palette& dac();
const Palette& defaultPalette();    // the standard VGA default palette

// 6-bit DAC value to 8-bit screen value: (v * 255 + 31) / 63.
constexpr std::uint8_t dacTo8Bit(std::uint8_t v) {
  return static_cast<std::uint8_t>((v * 255 + 31) / 63);
}

}  // namespace vga
