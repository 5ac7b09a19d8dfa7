// Mode 13h: the BIOS mode switch, the DAC ports and the frame buffer.
#include "machine/vga.h"

#include <cstdint>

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
