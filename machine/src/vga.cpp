// Mode 13h of the VGA: the 320 x 200 frame buffer of one byte per pixel at
// segment A000h, the DAC with its index and data ports, the BIOS mode
// switch that loads the standard default palette, and the BIOS's 8 x 8
// characters in that mode.
#include "machine/vga.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "machine/crt.h"
#include "machine/src/internal.h"

namespace vga {

namespace {

constexpr std::uint8_t kComponentMask = 0x3F;  // the DAC keeps 6 bits
constexpr int kComponents = 3;
constexpr std::uint8_t kUnusedPortValue = 0xFF;  // what an empty bus reads
constexpr std::uint8_t kDacStateReading = 0x03;  // port 3C7h read: last set up for reading
constexpr std::uint8_t kDacStateWriting = 0x00;

// The standard VGA default palette: the 16 EGA colours, a grey ramp, nine
// hue circles of 24 steps (three intensities, each in three saturations)
// and eight black entries.
constexpr int kEgaEntries = 16;
constexpr int kGreyEntries = 16;
constexpr int kHueSteps = 24;
constexpr int kHueBlocks = 9;
constexpr int kLevels = 5;

constexpr std::uint8_t kEgaPalette[kEgaEntries][kComponents] = {
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
    {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
};
constexpr std::uint8_t kGreyRamp[kGreyEntries] = {0,  5,  8,  11, 14, 17, 20, 24,
                                                  28, 32, 36, 40, 45, 50, 56, 63};
// Per block the levels from "off" to "full": high, medium and low
// intensity, each strongly, half and weakly saturated.
constexpr std::uint8_t kHueLevels[kHueBlocks][kLevels] = {
    {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
    {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
    {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
};

constexpr Palette makeDefaultPalette() {
  Palette p{};
  int entry = 0;
  auto set = [&](std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    p[static_cast<std::size_t>(entry * 3)] = r;
    p[static_cast<std::size_t>(entry * 3 + 1)] = g;
    p[static_cast<std::size_t>(entry * 3 + 2)] = b;
    ++entry;
  };
  for (const auto& c : kEgaPalette) set(c[0], c[1], c[2]);
  for (std::uint8_t v : kGreyRamp) set(v, v, v);
  for (const auto& v : kHueLevels) {
    // Around the colour circle from blue: red rises to magenta, blue falls
    // to red, green rises to yellow, red falls to green, blue rises to
    // cyan, green falls back toward blue; four steps each.
    const std::uint8_t lo = v[0], hi = v[4];
    for (int k = 0; k < 4; ++k) set(v[k], lo, hi);
    for (int k = 0; k < 4; ++k) set(hi, lo, v[4 - k]);
    for (int k = 0; k < 4; ++k) set(hi, v[k], lo);
    for (int k = 0; k < 4; ++k) set(v[4 - k], hi, lo);
    for (int k = 0; k < 4; ++k) set(lo, hi, v[k]);
    for (int k = 0; k < 4; ++k) set(lo, v[4 - k], hi);
  }
  // The remaining entries stay black.
  return p;
}

constexpr Palette kDefaultPalette = makeDefaultPalette();
static_assert(kEgaEntries + kGreyEntries + kHueBlocks * kHueSteps == 248);

constexpr std::uint8_t kBlank = ' ';

constexpr TextCells blankText() {
  TextCells cells{};
  for (auto& row : cells) row.fill(kBlank);
  return cells;
}

struct Vga {
  std::array<std::uint8_t, kFrameBytes> frame{};
  Palette dac{};
  std::uint8_t readIndex = 0;
  int readComponent = 0;
  std::uint8_t writeIndex = 0;
  int writeComponent = 0;
  std::uint8_t dacState = kDacStateWriting;
  bool framePending = false;  // frame buffer written since the front end was told
  CursorPosition cursor;      // of the BIOS text services
  TextCells text = blankText();
};

Vga g_vga;

void screenChanged() {
  if (machine::detail::haveFrontEnd() && machine::displayMode() == machine::DisplayMode::Vga256) {
    machine::frontEnd().screenChanged();
  }
}

// The teletype's control characters.
constexpr std::uint8_t kBell = 7;
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kCarriageReturn = 13;

constexpr std::size_t kCharRowBytes = static_cast<std::size_t>(kWidth) * kCharCellPx;

// One glyph into the cell (column, row): set bits in colour, clear ones 0.
void drawGlyph(int column, int row, std::uint8_t ch, std::uint8_t colour) {
  const std::uint8_t* glyph = machine::detail::kGraphicsFont8x8[ch];
  std::uint8_t* cell = g_vga.frame.data() + static_cast<std::size_t>(row) * kCharRowBytes +
                       static_cast<std::size_t>(column) * kCharCellPx;
  for (int y = 0; y < kCharCellPx; ++y) {
    std::uint8_t* line = cell + static_cast<std::size_t>(y) * kWidth;
    for (int x = 0; x < kCharCellPx; ++x) line[x] = glyph[y] & (0x80 >> x) ? colour : 0;
  }
  g_vga.text[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = ch;
  g_vga.framePending = true;
}

// The picture up by one character row, the bottom row cleared to 0.
void scrollUpOneRow() {
  std::memmove(g_vga.frame.data(), g_vga.frame.data() + kCharRowBytes, kFrameBytes - kCharRowBytes);
  std::fill(g_vga.frame.end() - static_cast<std::ptrdiff_t>(kCharRowBytes), g_vga.frame.end(), 0);
  std::move(g_vga.text.begin() + 1, g_vga.text.end(), g_vga.text.begin());
  g_vga.text.back().fill(kBlank);
  g_vga.framePending = true;
}

void cursorDown() {
  if (g_vga.cursor.row + 1 < kTextRows) {
    ++g_vga.cursor.row;
  } else {
    scrollUpOneRow();
  }
}

}  // namespace

void biosSetMode13h() {
  g_vga.frame.fill(0);
  g_vga.dac = kDefaultPalette;
  g_vga.cursor = {};
  g_vga.text = blankText();
  machine::detail::setDisplayMode(machine::DisplayMode::Vga256);
}

void biosSetCursor(int column, int row) {
  if (column < 0 || column >= kTextColumns || row < 0 || row >= kTextRows) return;
  g_vga.cursor = {column, row};
}

CursorPosition biosCursor() { return g_vga.cursor; }

void biosWriteChar(std::uint8_t ch, std::uint8_t colour, int count) {
  const int last = std::min(g_vga.cursor.column + count, kTextColumns);
  for (int column = g_vga.cursor.column; column < last; ++column) {
    drawGlyph(column, g_vga.cursor.row, ch, colour);
  }
}

void biosTeletype(std::uint8_t ch, std::uint8_t colour) {
  switch (ch) {
    case kBell:
      crt::writeChar(static_cast<char>(kBell));
      return;
    case kBackspace:
      if (g_vga.cursor.column > 0) --g_vga.cursor.column;
      return;
    case kLineFeed:
      cursorDown();
      return;
    case kCarriageReturn:
      g_vga.cursor.column = 0;
      return;
    default:
      break;
  }
  drawGlyph(g_vga.cursor.column, g_vga.cursor.row, ch, colour);
  if (++g_vga.cursor.column == kTextColumns) {
    g_vga.cursor.column = 0;
    cursorDown();
  }
}

void outPort(std::uint16_t port, std::uint8_t value) {
  switch (port) {
    case kDacReadIndexPort:
      g_vga.readIndex = value;
      g_vga.readComponent = 0;
      g_vga.dacState = kDacStateReading;
      break;
    case kDacWriteIndexPort:
      g_vga.writeIndex = value;
      g_vga.writeComponent = 0;
      g_vga.dacState = kDacStateWriting;
      break;
    case kDacDataPort:
      g_vga.dac[static_cast<std::size_t>(g_vga.writeIndex * kComponents + g_vga.writeComponent)] =
          value & kComponentMask;
      if (++g_vga.writeComponent == kComponents) {
        g_vga.writeComponent = 0;
        ++g_vga.writeIndex;  // wraps from 255 to 0 like the hardware
        screenChanged();
      }
      break;
    default:
      break;  // no other device is attached
  }
}

std::uint8_t inPort(std::uint16_t port) {
  switch (port) {
    case kDacReadIndexPort:
      return g_vga.dacState;
    case kDacWriteIndexPort:
      return g_vga.writeIndex;
    case kDacDataPort: {
      const std::uint8_t value =
          g_vga.dac[static_cast<std::size_t>(g_vga.readIndex * kComponents + g_vga.readComponent)];
      if (++g_vga.readComponent == kComponents) {
        g_vga.readComponent = 0;
        ++g_vga.readIndex;
      }
      return value;
    }
    default:
      return kUnusedPortValue;
  }
}

void pokeByte(std::uint16_t offset, std::uint8_t value) {
  if (offset >= kFrameBytes) return;  // display memory behind the visible picture
  g_vga.frame[offset] = value;
  // A picture is tens of thousands of pokes: only note the change here and
  // tell the front end once, when the program next waits or reads a key.
  g_vga.framePending = true;
}

std::uint8_t peekByte(std::uint16_t offset) {
  return offset < kFrameBytes ? g_vga.frame[offset] : 0;
}

const std::uint8_t* frameBuffer() { return g_vga.frame.data(); }
const TextCells& textCells() { return g_vga.text; }
const Palette& dac() { return g_vga.dac; }
const Palette& defaultPalette() { return kDefaultPalette; }

}  // namespace vga

namespace machine::detail {

void flushVgaChanges() {
  if (!vga::g_vga.framePending) return;
  vga::g_vga.framePending = false;
  vga::screenChanged();
}

// Power-on: an empty frame buffer and the default palette in the DAC.
void resetVga() {
  vga::g_vga.frame.fill(0);
  vga::g_vga.dac = vga::kDefaultPalette;
  vga::g_vga.readIndex = 0;
  vga::g_vga.readComponent = 0;
  vga::g_vga.writeIndex = 0;
  vga::g_vga.writeComponent = 0;
  vga::g_vga.dacState = vga::kDacStateWriting;
  vga::g_vga.cursor = {};
  vga::g_vga.text = vga::blankText();
}

}  // namespace machine::detail
