// Snapshot files of the three display modes, and the PNG encoder.
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "machine/crt.h"
#include "machine/graph.h"
#include "machine/tests/headless_fixture.h"
#include "machine/tests/png_decode.h"
#include "machine/vga.h"

namespace {

using machinetest::decodePng;
using machinetest::HeadlessTest;

// Reads the whole file as bytes; a missing file gives an empty vector.
std::vector<std::uint8_t> readBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The rendered screen without the alpha byte, in the same form as the decoded PNG's RGB values.
std::vector<std::uint32_t> renderedRgb() {
  machine::Frame frame;
  machine::renderScreen(frame, {.blinkOn = true, .showCursor = false});
  std::vector<std::uint32_t> rgb;
  for (const std::uint32_t pixel : frame.pixels) rgb.push_back(pixel & 0xFFFFFF);
  return rgb;
}

class SnapshotTest : public HeadlessTest {
 protected:
  // Writes every snapshot file for the current screen under the given name into the fixture's
  // directory.
  void snap(const std::string& name) { machine::writeSnapshot(dir.path().string(), name); }
  std::vector<std::uint8_t> bytes(const std::string& name) { return readBytes(dir.path() / name); }

  void openGraphics() {
    graph::registerbgidriver(graph::builtInVgaDriver());
    int driver = graph::VGA;
    int mode = graph::VGAMED;
    graph::initgraph(driver, mode, "");
    // ASSERT only returns from this helper, so callers go on even when initgraph fails.
    ASSERT_EQ(graph::graphresult(), graph::grOk);
  }
};

// textcolor(132) sets foreground 4 and the blink bit while keeping background 1, which gives
// attribute 0x94 (148) in the JSON; the cursor is the position of the last gotoxy.
TEST_F(SnapshotTest, TextModeWritesJsonTextAndAttributes) {
  crt::setTextAttr(0x1E);
  crt::gotoxy(1, 1);
  crt::write(
      "Gr\x94\xE1"
      "e \x01\xC4\xB3");
  crt::textcolor(132);
  crt::gotoxy(7, 12);
  snap("t");

  EXPECT_EQ(file("t.json"),
            "{\"mode\": \"text\", \"cursor\": [7, 12], \"attr\": 148, \"visualPage\": 0, "
            "\"activePage\": 0}\n");
  const simtest::Snapshot s = simtest::readSnapshot(dir.path(), "t");
  EXPECT_EQ(s.mode, "text");
  EXPECT_EQ(s.cursorX, 7);
  EXPECT_EQ(s.cursorY, 12);
  EXPECT_EQ(s.attr, 0x94);
  ASSERT_EQ(s.text.size(), 25u);
  ASSERT_EQ(s.attrs.size(), 25u);
  EXPECT_EQ(s.textAt(1, 1, 10), "Größe ☺─│ ");
  EXPECT_EQ(s.textAt(1, 2, 80), std::string(80, ' '));
  // Attributes are two hex digits per cell, 160 per 80-cell row; the nine written cells carry 1E,
  // and the tenth is untouched and keeps 07.
  EXPECT_EQ(s.attrs[0].substr(0, 20), "1E1E1E1E1E1E1E1E1E07");
  for (const std::string& line : s.attrs) EXPECT_EQ(line.size(), 160u);
  EXPECT_EQ(s.cellAttr(9, 1), 0x1E);
  EXPECT_EQ(s.cellAttr(80, 25), 0x07);
  // Text mode writes no pixel index file, but it does write a PNG.
  EXPECT_FALSE(dir.exists("t.idx"));
  EXPECT_TRUE(dir.exists("t.png"));
}

TEST_F(SnapshotTest, GraphicsModeWritesColourNumbersOfVisiblePage) {
  openGraphics();
  graph::setactivepage(1);
  graph::putpixel(3, 2, 12);
  graph::putpixel(639, 349, 9);
  graph::setvisualpage(1);
  graph::setactivepage(0);
  snap("g");

  const simtest::Snapshot s = simtest::readSnapshot(dir.path(), "g");
  EXPECT_EQ(s.mode, "graphics");
  EXPECT_EQ(s.visualPage, 1);
  EXPECT_EQ(s.activePage, 0);
  // The index file holds one colour number per pixel of the visible page, page 1 here, even though
  // page 0 is active.
  ASSERT_EQ(s.idx.size(), 640u * 350u);
  EXPECT_EQ(s.pixel(3, 2), 12);
  EXPECT_EQ(s.pixel(639, 349), 9);
  EXPECT_EQ(s.pixel(4, 2), 0);
  EXPECT_FALSE(dir.exists("g.txt"));
  EXPECT_FALSE(dir.exists("g.pal"));
}

// Each time it goes through closegraph, textmode or mode 13h, the page numbers in the JSON go back
// to 0, even after pages 1 were chosen in graphics.
TEST_F(SnapshotTest, TextAndVga256ScreensHaveOnlyPageZero) {
  openGraphics();
  graph::setvisualpage(1);
  graph::setactivepage(1);
  graph::closegraph();
  snap("t");
  EXPECT_EQ(file("t.json"),
            "{\"mode\": \"text\", \"cursor\": [1, 1], \"attr\": 7, \"visualPage\": 0, "
            "\"activePage\": 0}\n");
  openGraphics();
  graph::setvisualpage(1);
  crt::textmode(crt::kTextModeColour80);  // text mode without closegraph
  vga::biosSetMode13h();
  snap("v");
  EXPECT_EQ(file("v.json"),
            "{\"mode\": \"vga256\", \"cursor\": [1, 1], \"attr\": 7, \"visualPage\": 0, "
            "\"activePage\": 0}\n");
}

TEST_F(SnapshotTest, Vga256WritesFrameBufferPaletteAndTextCells) {
  vga::biosSetMode13h();
  // Cursor at column 38 of the bottom row (counted from 0) of the 40x25 text grid, so "s=" fills
  // the last two columns and the third character wraps and scrolls.
  vga::biosSetCursor(38, 24);
  for (const char ch : std::string("s=\x84")) vga::biosTeletype(static_cast<std::uint8_t>(ch), 15);
  // Offset 321 is 1*320 + 1, pixel (1, 1).
  vga::pokeByte(321, 77);
  vga::outPort(vga::kDacWriteIndexPort, 77);
  vga::outPort(vga::kDacDataPort, 63);
  vga::outPort(vga::kDacDataPort, 32);
  vga::outPort(vga::kDacDataPort, 1);
  snap("v");

  const simtest::Snapshot s = simtest::readSnapshot(dir.path(), "v");
  EXPECT_EQ(s.mode, "vga256");
  ASSERT_EQ(s.idx.size(), 64000u);
  ASSERT_EQ(s.pal.size(), 768u);
  EXPECT_EQ(s.pixel(1, 1), 77);
  // The palette file stores the raw 6-bit DAC components, three bytes per entry, not the 8-bit
  // values the render uses.
  EXPECT_EQ(s.pal[77 * 3], 63);
  EXPECT_EQ(s.pal[77 * 3 + 1], 32);
  EXPECT_EQ(s.pal[77 * 3 + 2], 1);
  // The teletype wrote two cells and scrolled the third into a new bottom
  // row; pixels poked over a cell leave its character.
  ASSERT_EQ(s.text.size(), 25u);
  EXPECT_EQ(s.text[0], std::string(40, ' '));
  EXPECT_EQ(s.text[23], std::string(38, ' ') + "s=");
  EXPECT_EQ(s.text[24], "ä" + std::string(39, ' '));
  EXPECT_TRUE(s.shows("s="));
}

// In each mode the PNG must be a palette image whose pixels equal a fresh render exactly.
TEST_F(SnapshotTest, PngHoldsExactlyTheRenderedScreenInEveryMode) {
  struct Case {
    const char* name;
    void (*draw)();
    int width, height;
  };
  const Case cases[] = {
      {"text",
       [] {
         // 2000 cells fill the 80x25 screen, with attributes and characters varying from cell to
         // cell.
         for (int i = 0; i < 2000; ++i) {
           crt::setTextAttr(static_cast<std::uint8_t>(i * 7));
           crt::writeChar(static_cast<char>(i * 13));
         }
       },
       720, 400},
      {"graphics",
       [] {
         graph::registerbgidriver(graph::builtInVgaDriver());
         int driver = graph::VGA, mode = graph::VGAMED;
         graph::initgraph(driver, mode, "");
         for (int i = 0; i < 16; ++i) {
           graph::setcolor(i);
           graph::line(i * 7, 0, 639 - i * 3, 349);
         }
       },
       640, 350},
      {"vga256",
       [] {
         vga::biosSetMode13h();
         // Fills the whole frame buffer with varying colour numbers.
         for (std::uint16_t i = 0; i < vga::kFrameBytes; ++i) {
           vga::pokeByte(i, static_cast<std::uint8_t>(i * 31 / 7));
         }
       },
       320, 200},
  };
  for (const Case& c : cases) {
    start("");
    c.draw();
    snap(c.name);
    const auto image = decodePng(bytes(std::string(c.name) + ".png"));
    EXPECT_EQ(image.width, c.width) << c.name;
    EXPECT_EQ(image.height, c.height) << c.name;
    EXPECT_EQ(image.colourType, 3) << c.name << ": a palette image";
    EXPECT_TRUE(image.rgb == renderedRgb()) << c.name;
  }
}

// 2000 random 24-bit colours exceed the 256 entries a PNG palette can hold, so the encoder has to
// write colour type 2 (RGB) instead of 3.
TEST(PngEncoderTest, FallsBackToRgbAboveTheColoursOfAPalette) {
  machine::Frame frame;
  frame.width = 50;
  frame.height = 40;
  std::mt19937 random(5);
  for (int i = 0; i < frame.width * frame.height; ++i) {
    frame.pixels.push_back(0xFF000000u | (random() & 0xFFFFFF));
  }
  const auto image = decodePng(machine::detail::encodePng(frame));
  EXPECT_EQ(image.colourType, 2);
  ASSERT_EQ(image.rgb.size(), frame.pixels.size());
  for (std::size_t i = 0; i < frame.pixels.size(); ++i) {
    ASSERT_EQ(image.rgb[i], frame.pixels[i] & 0xFFFFFF) << i;
  }
}

// 200000 bytes of 7 with a varying byte every 977 must shrink below 10000 bytes and inflate back
// unchanged; empty input must round-trip to empty output.
TEST(PngEncoderTest, LongRunsAndRepeatsCompressAndRoundTrip) {
  std::vector<std::uint8_t> data(200000, 7);
  for (std::size_t i = 0; i < data.size(); i += 977) data[i] = static_cast<std::uint8_t>(i);
  const auto compressed = machine::detail::zlibCompress(data);
  EXPECT_LT(compressed.size(), data.size() / 20);
  EXPECT_EQ(machinetest::inflateZlib(compressed), data);
  EXPECT_EQ(machinetest::inflateZlib(machine::detail::zlibCompress({})),
            std::vector<std::uint8_t>{});
}

}  // namespace
