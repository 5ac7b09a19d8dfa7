#include "chargefield/colour_modes.h"

#include <algorithm>

#include "chargefield/field_parameters.h"

namespace chargefield {

namespace {

constexpr int kBlack = 0;
constexpr int kGridGrey = 8;
constexpr int kWhite = 15;

void setEntry(DacPalette& palette, int entry, int red, int green, int blue) {
  palette[3 * entry] = static_cast<std::uint8_t>(red);
  palette[3 * entry + 1] = static_cast<std::uint8_t>(green);
  palette[3 * entry + 2] = static_cast<std::uint8_t>(blue);
}

void copyEntry(DacPalette& to, int toEntry, const DacPalette& from, int fromEntry) {
  std::copy_n(from.begin() + 3 * fromEntry, 3, to.begin() + 3 * toEntry);
}

// Mode 0 reversed: the BIOS colours of 18..117 and 127..226 change places;
// 118 and 227 keep theirs.
DacPalette swappedBiosPalette(const DacPalette& saved) {
  DacPalette palette = saved;
  for (int i = 0; i < 100; ++i) {
    copyEntry(palette, kPositiveBase + i, saved, kNegativeBase + i);
    copyEntry(palette, kNegativeBase + i, saved, kPositiveBase + i);
  }
  return palette;
}

// 17 bands of 6 entries: red for positive, blue for negative values.
void fillBands(DacPalette& palette, int p, int n) {
  for (int i = 0; i <= 16; ++i) {
    for (int j = 0; j <= 5; ++j) {
      setEntry(palette, p + 6 * i + j, 3 * i + 13, 0, 0);
      setEntry(palette, n + 6 * i + j, 0, 0, 3 * i + 13);
    }
  }
}

// A red and a blue ramp, neighbouring entries differing slightly.
void fillRedBlueRamps(DacPalette& palette, int p, int n) {
  for (int i = 0; i <= 50; ++i) {
    setEntry(palette, p + 2 * i, i + 10, 5, 10);
    setEntry(palette, p + 1 + 2 * i, i + 10, 5, 13);
    setEntry(palette, n + 2 * i, 12, 5, i + 10);
    setEntry(palette, n + 1 + 2 * i, 10, 4, i + 10);
  }
}

// An orange-to-yellow ramp and a green ramp, each rising in a second
// component at half the pace, neighbouring entries differing slightly.
void fillWarmGreenRamps(DacPalette& palette, int p, int n) {
  for (int i = 0; i <= 50; ++i) {
    setEntry(palette, p + 2 * i, i + 12, i / 2 + 4, 4);
    setEntry(palette, p + 1 + 2 * i, i + 12, i / 2 + 6, 4);
    setEntry(palette, n + 2 * i, 4, i + 12, i / 2 + 4);
    setEntry(palette, n + 1 + 2 * i, 4, i + 12, i / 2 + 6);
  }
}

// Red (positive) and blue (negative) ramps whose other two components
// also rise beyond i = 20 and i = 40.
void fillRisingRamps(DacPalette& palette, int p, int n) {
  for (int i = 0; i <= 50; ++i) {
    const int a = i > 20 ? i - 19 : 0;
    const int b = i > 40 ? i - 35 : 0;
    setEntry(palette, p + 2 * i, i + 6, a + 5, b + 10);
    setEntry(palette, p + 1 + 2 * i, i + 5, a + 6, b + 10);
    setEntry(palette, n + 2 * i, a + 10, b + 5, i + 8);
    setEntry(palette, n + 1 + 2 * i, a + 10, b + 5, i + 9);
  }
}

// The BIOS colours, each used for two neighbouring entries.
void fillBiosPairs(DacPalette& palette, int p, int n, const DacPalette& saved) {
  for (int i = 0; i <= 50; ++i) {
    copyEntry(palette, p + 2 * i, saved, 19 + 2 * i);
    copyEntry(palette, p + 2 * i + 1, saved, 19 + 2 * i);
    copyEntry(palette, n + 2 * i, saved, 128 + 2 * i);
    copyEntry(palette, n + 2 * i + 1, saved, 128 + 2 * i);
  }
}

// Three dark colours repeating every three entries, for the animation.
void fillStripes(DacPalette& palette, int p, int n) {
  for (int i = 0; i <= 34; ++i) {
    setEntry(palette, p + 3 * i, 10, 5, 10);
    setEntry(palette, p + 1 + 3 * i, 10, 0, 10);
    setEntry(palette, p + 2 + 3 * i, 0, 5, 10);
    setEntry(palette, n + 3 * i, 12, 5, 10);
    setEntry(palette, n + 1 + 3 * i, 12, 0, 10);
    setEntry(palette, n + 2 + 3 * i, 12, 5, 0);
  }
}

}  // namespace

DacPalette makePalette(std::uint8_t mode, bool reversed, const DacPalette& saved) {
  if (mode == kColourModeBios) return reversed ? swappedBiosPalette(saved) : saved;

  DacPalette palette{};
  for (const int entry : {kBlack, kGridGrey, kWhite}) copyEntry(palette, entry, saved, entry);
  const int p = reversed ? kNegativeBase : kPositiveBase;
  const int n = reversed ? kPositiveBase : kNegativeBase;
  switch (mode) {
    case kColourModeBands:
      fillBands(palette, p, n);
      break;
    case kColourModeRedBlue:
      fillRedBlueRamps(palette, p, n);
      break;
    case kColourModeWarmGreen:
      fillWarmGreenRamps(palette, p, n);
      break;
    case kColourModeRising:
      fillRisingRamps(palette, p, n);
      break;
    case kColourModeBiosPairs:
      fillBiosPairs(palette, p, n, saved);
      break;
    case kColourModeAnimation:
      fillStripes(palette, p, n);
      break;
    default:
      break;  // no colours of its own
  }
  return palette;
}

void buildPalette(std::uint8_t mode, bool reversed, const DacPalette& saved) {
  if (mode == kColourModeBios && !reversed) {
    vgaWritePalette(saved);
  } else {
    vgaWritePalette(makePalette(mode, reversed, saved));
  }
}

DacPalette rotatedPalette(const DacPalette& palette) {
  DacPalette rotated = palette;
  for (const int base : {kPositiveBase, kNegativeBase}) {
    for (int k = base; k < base + kRotatedEntries - 1; ++k) copyEntry(rotated, k, palette, k + 1);
    copyEntry(rotated, base + kRotatedEntries - 1, palette, base);
  }
  return rotated;
}

void rotatePalette() {
  DacPalette current;
  vgaReadPalette(current);
  vgaWritePalette(rotatedPalette(current));
}

}  // namespace chargefield
