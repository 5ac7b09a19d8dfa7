// The driver directory the build makes: the driver descriptor and the
// stroked script font, and the bitmap fonts converted from the console
// fonts.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "machine/formats/driver_format.h"
#include "machine/formats/stroke_font_format.h"
#include "machine/graph.h"
#include "machine/src/internal.h"

namespace {

std::vector<std::uint8_t> readDriverFile(const std::string& name) {
  std::ifstream in(std::filesystem::path(SIM_DRIVER_DIR) / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(DriverDirectory, DriverFileIsTheBuiltInDescriptor) {
  auto bytes = readDriverFile(std::string(graph::kDriverFileName));
  ASSERT_EQ(bytes.size(), formats::driver::kDescriptorBytes);
  auto builtIn = static_cast<const std::uint8_t*>(graph::builtInVgaDriver());
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), builtIn));
  auto parsed = formats::driver::parseDescriptor(bytes.data(), bytes.size());
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->driver, graph::VGA);
  EXPECT_EQ(parsed->mode.number, graph::VGAMED);
  EXPECT_EQ(parsed->mode.width, graph::kWidth);
  EXPECT_EQ(parsed->mode.height, graph::kHeight);
  EXPECT_EQ(parsed->mode.pages, graph::kPages);
  // A changed byte fails the checksum.
  bytes[14] ^= 1;
  EXPECT_FALSE(formats::driver::parseDescriptor(bytes.data(), bytes.size()));
}

TEST(DriverDirectory, ScriptFontHasTheGermanLetters) {
  namespace fmt = formats::strokefont;
  auto bytes = readDriverFile(std::string(graph::kScriptFontFileName));
  ASSERT_GT(bytes.size(), fmt::kPointTableOffset);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "SIMCHR");
  auto pointsOf = [&](unsigned char code) {
    const std::size_t at = fmt::kGlyphTableOffset + code * fmt::kGlyphEntryBytes;
    return bytes[at + 3] | (bytes[at + 4] << 8);
  };
  std::string letters = "AZaz09\x84\x94\x81\x8E\x99\x9A\xE1";
  for (unsigned char code : letters) EXPECT_GT(pointsOf(code), 4) << int(code);
  EXPECT_GT(pointsOf(0x84), pointsOf('a'));  // the base letter and its dots
}

TEST(DriverDirectory, BitmapFontsComeFromTheConsoleFont) {
  using machine::detail::kGraphicsFont8x8;
  using machine::detail::kTextFont8x16;
  // Blank characters are blank, the full block is full, letters have ink.
  for (unsigned char code : {0, 32, 255}) {
    for (int row = 0; row < 16; ++row) EXPECT_EQ(kTextFont8x16[code][row], 0) << int(code);
    for (int row = 0; row < 8; ++row) EXPECT_EQ(kGraphicsFont8x8[code][row], 0) << int(code);
  }
  for (int row = 0; row < 16; ++row) EXPECT_EQ(kTextFont8x16[0xDB][row], 0xFF);
  for (int row = 0; row < 8; ++row) EXPECT_EQ(kGraphicsFont8x8[0xDB][row], 0xFF);
  // The left half block lights the left four pixels (bit 7 is leftmost).
  EXPECT_EQ(kTextFont8x16[0xDD][8], 0xF0);
  int glyphsWithInk = 0;
  for (int code = 1; code < 255; ++code) {
    int ink = 0;
    for (int row = 0; row < 8; ++row) ink |= kGraphicsFont8x8[code][row];
    for (int row = 0; row < 16; ++row) ink |= kTextFont8x16[code][row];
    glyphsWithInk += ink != 0 && code != 32;
  }
  EXPECT_EQ(glyphsWithInk, 253);
}

}  // namespace
