// Mode 13h: the BIOS mode switch, the DAC ports and the frame buffer.
#include "machine/vga.h"

#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "machine/src/internal.h"
#include "machine/tests/headless_fixture.h"

namespace {

using machinetest::HeadlessTest;

class VgaTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    vga::biosSetMode13h();
  }

  static vga::Palette readDac() {
    vga::Palette p{};
    vga::outPort(vga::kDacReadIndexPort, 0);
    for (auto& byte : p) byte = vga::inPort(vga::kDacDataPort);
    return p;
  }
};

TEST_F(VgaTest, ModeSwitchClearsTheFrameAndLoadsTheDefaultPalette) {
  vga::pokeByte(1234, 77);
  vga::outPort(vga::kDacWriteIndexPort, 0);
  vga::outPort(vga::kDacDataPort, 5);
  vga::biosSetMode13h();
  EXPECT_EQ(machine::displayMode(), machine::DisplayMode::Vga256);
  for (std::uint32_t i = 0; i < vga::kFrameBytes; ++i) ASSERT_EQ(vga::frameBuffer()[i], 0) << i;
  EXPECT_EQ(readDac(), vga::defaultPalette());
  EXPECT_EQ(vga::dac(), vga::defaultPalette());
}

TEST_F(VgaTest, KnownDefaultPaletteEntries) {
  struct Entry {
    int index;
    std::uint8_t r, g, b;
  };
  const Entry entries[] = {
      {0, 0, 0, 0},    {1, 0, 0, 42},    {6, 42, 21, 0},   {8, 21, 21, 21}, {15, 63, 63, 63},
      {16, 0, 0, 0},   {23, 24, 24, 24}, {31, 63, 63, 63}, {32, 0, 0, 63},  {34, 31, 0, 63},
      {36, 63, 0, 63}, {40, 63, 0, 0},   {44, 63, 63, 0},  {48, 0, 63, 0},  {52, 0, 63, 63},
      {55, 0, 16, 63}, {56, 31, 31, 63}, {104, 0, 0, 28},  {176, 0, 0, 16}, {247, 11, 12, 16},
      {248, 0, 0, 0},  {255, 0, 0, 0},
  };
  const vga::Palette& p = vga::defaultPalette();
  for (const Entry& e : entries) {
    EXPECT_EQ(p[e.index * 3], e.r) << "entry " << e.index;
    EXPECT_EQ(p[e.index * 3 + 1], e.g) << "entry " << e.index;
    EXPECT_EQ(p[e.index * 3 + 2], e.b) << "entry " << e.index;
  }
}

// The standard default palette of mode 13h built from its structure: the
// 16 EGA colours, a grey ramp of 16, then nine blocks of 24 hues (three
// brightnesses, each at high, medium and low saturation) going once round
// the colour wheel from blue over red, yellow, green and cyan back to blue,
// and 8 black entries.
vga::Palette standardDefaultPalette() {
  vga::Palette p{};
  int entry = 0;
  const auto put = [&](int r, int g, int b) {
    p[entry * 3] = static_cast<std::uint8_t>(r);
    p[entry * 3 + 1] = static_cast<std::uint8_t>(g);
    p[entry * 3 + 2] = static_cast<std::uint8_t>(b);
    ++entry;
  };
  // EGA colours: bit 0 blue, bit 1 green, bit 2 red at 42, bit 3 adds 21 to
  // all three; brown (6) has its green halved.
  for (int c = 0; c < 16; ++c) {
    const int bright = c & 8 ? 21 : 0;
    const int r = (c & 4 ? 42 : 0) + bright;
    const int g = (c == 6 ? 21 : c & 2 ? 42 : 0) + bright;
    const int b = (c & 1 ? 42 : 0) + bright;
    put(r, g, b);
  }
  for (int grey : {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63}) {
    put(grey, grey, grey);
  }
  // Five levels from the least to the full intensity of one component.
  const int levels[9][5] = {
      {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
      {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
      {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
  };
  for (const auto& l : levels) {
    // Each of the six stretches of the wheel raises or lowers one
    // component through the levels while the other two stay put.
    for (int k = 0; k < 4; ++k) put(l[k], l[0], l[4]);  // blue to magenta
    for (int k = 4; k > 0; --k) put(l[4], l[0], l[k]);  // magenta to red
    for (int k = 0; k < 4; ++k) put(l[4], l[k], l[0]);  // red to yellow
    for (int k = 4; k > 0; --k) put(l[k], l[4], l[0]);  // yellow to green
    for (int k = 0; k < 4; ++k) put(l[0], l[4], l[k]);  // green to cyan
    for (int k = 4; k > 0; --k) put(l[0], l[k], l[4]);  // cyan to blue
  }
  while (entry < 256) put(0, 0, 0);
  return p;
}

TEST_F(VgaTest, DefaultPaletteIsTheStandardTableInEveryEntry) {
  const vga::Palette expected = standardDefaultPalette();
  const vga::Palette& p = vga::defaultPalette();
  for (int e = 0; e < 256; ++e) {
    EXPECT_EQ(
        std::make_tuple(int(p[e * 3]), int(p[e * 3 + 1]), int(p[e * 3 + 2])),
        std::make_tuple(int(expected[e * 3]), int(expected[e * 3 + 1]), int(expected[e * 3 + 2])))
        << "entry " << e;
  }
}

TEST_F(VgaTest, PaletteRoundTripThroughThePorts) {
  vga::Palette written{};
  for (int i = 0; i < vga::kDacBytes; ++i) written[i] = static_cast<std::uint8_t>((i * 7) & 63);
  vga::outPort(vga::kDacWriteIndexPort, 0);
  for (std::uint8_t byte : written) vga::outPort(vga::kDacDataPort, byte);
  EXPECT_EQ(readDac(), written);
  EXPECT_EQ(vga::dac(), written);

  // Components keep 6 bits; the index advances after every third and
  // wraps from 255 to 0.
  vga::outPort(vga::kDacWriteIndexPort, 255);
  for (std::uint8_t byte : {0xFF, 0x40, 0x3F, 1, 2, 3}) vga::outPort(vga::kDacDataPort, byte);
  EXPECT_EQ(vga::inPort(vga::kDacWriteIndexPort), 1);
  vga::outPort(vga::kDacReadIndexPort, 255);
  for (int expected : {63, 0, 63, 1, 2, 3}) EXPECT_EQ(vga::inPort(vga::kDacDataPort), expected);
}

TEST_F(VgaTest, FrameBufferIgnoresOffsetsBeyondThePicture) {
  vga::pokeByte(0, 1);
  vga::pokeByte(63999, 200);
  for (std::uint16_t offset : {64000, 64001, 65535}) {
    vga::pokeByte(offset, 9);
    EXPECT_EQ(vga::peekByte(offset), 0) << offset;
  }
  EXPECT_EQ(vga::peekByte(0), 1);
  EXPECT_EQ(vga::peekByte(63999), 200);
  EXPECT_EQ(vga::frameBuffer()[63999], 200);
}

// Whether the cell (column, row) shows the glyph ch in colour on 0.
::testing::AssertionResult showsGlyph(int column, int row, std::uint8_t ch, std::uint8_t colour) {
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool set = machine::detail::kGraphicsFont8x8[ch][y] & (0x80 >> x);
      const int px = column * 8 + x, py = row * 8 + y;
      const int shown = vga::frameBuffer()[py * vga::kWidth + px];
      if (shown != (set ? colour : 0)) {
        return ::testing::AssertionFailure()
               << "cell " << column << "," << row << " pixel " << px << "," << py << " is " << shown
               << ", glyph " << int(ch) << " wants " << (set ? int(colour) : 0);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// Whether every pixel of the character rows first..last (inclusive) is value.
bool rowsAre(int first, int last, std::uint8_t value) {
  for (int i = first * 8 * vga::kWidth; i < (last + 1) * 8 * vga::kWidth; ++i) {
    if (vga::frameBuffer()[i] != value) return false;
  }
  return true;
}

void fill(std::uint8_t value) {
  for (std::uint32_t i = 0; i < vga::kFrameBytes; ++i) {
    vga::pokeByte(static_cast<std::uint16_t>(i), value);
  }
}

TEST_F(VgaTest, WriteCharacterDrawsGlyphCellsAtTheCursorAndLeavesTheCursor) {
  fill(99);
  EXPECT_EQ(vga::biosCursor().column, 0);
  vga::biosSetCursor(3, 2);
  vga::biosWriteChar('A', 14);
  EXPECT_TRUE(showsGlyph(3, 2, 'A', 14));
  EXPECT_EQ(vga::biosCursor().column, 3) << "AH = 09h does not move the cursor";
  EXPECT_EQ(vga::biosCursor().row, 2);
  // Everything around the cell stays.
  for (const auto& [x, y] : {std::pair{23, 16}, std::pair{32, 16}, std::pair{24, 15},
                             std::pair{24, 24}, std::pair{32, 24}}) {
    EXPECT_EQ(vga::frameBuffer()[y * vga::kWidth + x], 99) << x << "," << y;
  }

  // A count repeats the character; cells past the row's end are not drawn.
  vga::biosSetCursor(37, 24);
  vga::biosWriteChar(0xDB, 200, 5);  // the full block
  for (int column = 37; column < 40; ++column) EXPECT_TRUE(showsGlyph(column, 24, 0xDB, 200));
  EXPECT_EQ(vga::frameBuffer()[24 * 8 * vga::kWidth + 36 * 8 + 7], 99)
      << "the cell before keeps its pixels";
  EXPECT_TRUE(rowsAre(0, 1, 99)) << "nothing wraps to the top";

  // Positions outside the 40 x 25 cells leave the cursor; the mode switch
  // brings it home.
  for (const auto& [column, row] : {std::pair{40, 0}, std::pair{0, 25}, std::pair{-1, 3}}) {
    vga::biosSetCursor(column, row);
    EXPECT_EQ(vga::biosCursor().column, 37);
    EXPECT_EQ(vga::biosCursor().row, 24);
  }
  vga::biosSetMode13h();
  EXPECT_EQ(vga::biosCursor().column, 0);
  EXPECT_EQ(vga::biosCursor().row, 0);
}

TEST_F(VgaTest, TeletypeMovesOnWrapsAndScrollsAtTheBottom) {
  // A character row shows and the cursor moves on; CR, LF and BS only move it.
  vga::biosSetCursor(38, 1);
  for (const char ch : std::string("Ok\rX\nY\bZ")) vga::biosTeletype(ch, 15);
  EXPECT_TRUE(showsGlyph(38, 1, 'O', 15));
  EXPECT_TRUE(showsGlyph(39, 1, 'k', 15));
  EXPECT_TRUE(showsGlyph(0, 2, 'X', 15)) << "wrapped at the row's end, then CR";
  EXPECT_TRUE(showsGlyph(1, 3, 'Z', 15)) << "LF keeps the column, BS steps back over Y";
  EXPECT_EQ(vga::biosCursor().column, 2);
  EXPECT_EQ(vga::biosCursor().row, 3);

  // The bell sounds and draws nothing.
  const std::vector<std::uint8_t> before(vga::frameBuffer(), vga::frameBuffer() + vga::kFrameBytes);
  vga::biosTeletype(7, 15);
  EXPECT_EQ(std::vector<std::uint8_t>(vga::frameBuffer(), vga::frameBuffer() + vga::kFrameBytes),
            before);
  EXPECT_EQ(vga::biosCursor().column, 2);
  EXPECT_EQ(simtest::readLogLines(dir.path() / "tones.log").size(), 1u);

  // From the last row a line feed scrolls everything up one character row.
  vga::biosSetCursor(5, 24);
  vga::biosTeletype('B', 12);
  vga::biosTeletype('\n', 12);
  EXPECT_EQ(vga::biosCursor().row, 24);
  EXPECT_TRUE(showsGlyph(5, 23, 'B', 12));
  EXPECT_TRUE(showsGlyph(0, 1, 'X', 15));
  EXPECT_TRUE(showsGlyph(1, 2, 'Z', 15));
  EXPECT_TRUE(rowsAre(24, 24, 0)) << "the new bottom row is clear";
  // So does writing the last cell of the last row.
  vga::biosSetCursor(39, 24);
  vga::biosTeletype('C', 9);
  EXPECT_EQ(vga::biosCursor().column, 0);
  EXPECT_EQ(vga::biosCursor().row, 24);
  EXPECT_TRUE(showsGlyph(39, 23, 'C', 9));
  EXPECT_TRUE(showsGlyph(5, 22, 'B', 12));
}

TEST_F(VgaTest, ResetRestoresThePowerOnState) {
  vga::pokeByte(10, 10);
  vga::outPort(vga::kDacWriteIndexPort, 0);
  vga::outPort(vga::kDacDataPort, 50);
  machine::reset();
  EXPECT_EQ(machine::displayMode(), machine::DisplayMode::Text);
  EXPECT_EQ(vga::peekByte(10), 0);
  EXPECT_EQ(vga::dac(), vga::defaultPalette());
  EXPECT_EQ(vga::dacTo8Bit(63), 255);
  EXPECT_EQ(vga::dacTo8Bit(42), 170);
}

}  // namespace
