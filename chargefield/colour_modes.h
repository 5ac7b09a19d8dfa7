// The colour modes: each fills the 256 DAC entries so that the picture's
// indices (19..118 for +1..+100, 128..227 for -1..-100, 0, 8 and 15 for
// black, grid and white marks) take on the mode's colours.
#pragma once

#include <cstdint>

#include "chargefield/vga_screen.h"

namespace chargefield {

constexpr std::uint8_t kColourModeBios = 0;
constexpr std::uint8_t kColourModeBands = 1;
constexpr std::uint8_t kColourModeRedBlue = 2;
constexpr std::uint8_t kColourModeWarmGreen = 3;
constexpr std::uint8_t kColourModeRising = 4;
constexpr std::uint8_t kColourModeBiosPairs = 5;
constexpr std::uint8_t kColourModeAnimation = 6;

// The first entries of the two value ranges in normal order.
constexpr int kPositiveBase = 18;
constexpr int kNegativeBase = 127;
// Each range as the animation turns it: 101 entries.
constexpr int kRotatedEntries = 101;

// The palette of colour mode `mode`, built from the saved BIOS palette.
// Reversed swaps the colours of positive and negative values. Modes above
// 6 leave everything black except entries 0, 8 and 15.
DacPalette makePalette(std::uint8_t mode, bool reversed, const DacPalette& saved);

// Builds the palette of colour mode `mode` from the BIOS default palette
// (saved right after the switch to mode 13h) and loads it into the DAC.
void buildPalette(std::uint8_t mode, bool reversed, const DacPalette& saved);

// The two ranges 18..118 and 127..227 of the palette in the DAC, each moved
// one entry towards the lower index with the lowest wrapping to the top.
DacPalette rotatedPalette(const DacPalette& palette);
void rotatePalette();

}  // namespace chargefield
