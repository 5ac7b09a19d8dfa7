// Turning the screen into pixels: text cells, blink, cursor, the graphics
// page and mode 13h through the DAC.
#include <string>

#include "machine/crt.h"
#include "machine/graph.h"
#include "machine/src/internal.h"
#include "machine/tests/headless_fixture.h"
#include "machine/vga.h"

namespace {

using machinetest::HeadlessTest;

// Alpha byte set in every rendered pixel; a pixel equal to kOpaque alone is black, so tests
// compare against kOpaque | 0xRRGGBB.
constexpr std::uint32_t kOpaque = 0xFF000000u;

class RenderTest : public HeadlessTest {
 protected:
  // Renders the current screen into a fresh frame; blinkOn chooses the blink phase and showCursor
  // decides whether the text cursor is drawn.
  machine::Frame render(bool blinkOn = true, bool showCursor = false) {
    machine::Frame frame;
    machine::renderScreen(frame, {.blinkOn = blinkOn, .showCursor = showCursor});
    return frame;
  }
  // Pixel (x, y) of the text cell (column, row), both 1-based cell numbers.
  static std::uint32_t cellPixel(const machine::Frame& frame, int column, int row, int x, int y) {
    // A text frame is 720 pixels wide with 9x16 cells, so cell (3, 2) at x 0, y 0 is index
    // ((2-1)*16+0)*720 + (3-1)*9 + 0 = 11538; at() throws rather than reading past the frame.
    return frame.pixels.at(static_cast<std::size_t>((row - 1) * 16 + y) * 720 + (column - 1) * 9 +
                           x);
  }
  void putCell(int column, int row, std::uint8_t ch, std::uint8_t attr) {
    // Writes the page directly, so the cursor and the current text attribute stay untouched; the
    // 1-based cell numbers become [row][column] indexes.
    crt::textPage().cells[row - 1][column - 1] = {ch, attr};
  }
};

// With attribute 0x1E the test expects the glyph in bright yellow on blue, pixel by pixel from the
// 8x16 font.
TEST_F(RenderTest, TextCellShowsGlyphInItsColours) {
  putCell(3, 2, 'A', 0x1E);
  const machine::Frame frame = render();
  ASSERT_EQ(frame.width, 720);
  ASSERT_EQ(frame.height, 400);
  const std::uint32_t fg = kOpaque | 0xFFFF55;
  const std::uint32_t bg = kOpaque | 0x0000AA;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) {
      // Bit 7 of each font row is the leftmost pixel, so x shifts the mask right.
      const bool set = machine::detail::kTextFont8x16['A'][y] & (0x80 >> x);
      EXPECT_EQ(cellPixel(frame, 3, 2, x, y), set ? fg : bg) << x << "," << y;
    }
    EXPECT_EQ(cellPixel(frame, 3, 2, 8, y), bg) << "ninth column of 'A', line " << y;
  }
  // Cell (1, 1) was never written, so its pixels must come out black.
  EXPECT_EQ(cellPixel(frame, 1, 1, 0, 0), kOpaque) << "blank cells are black";
}

TEST_F(RenderTest, LineGraphicsRepeatEighthColumnIntoNinth) {
  // C0h..DFh join up with their neighbours; other codes leave a gap even
  // when their eighth column is lit (B2h, the dark shade).
  struct Case {
    std::uint8_t ch;
    bool repeats;
  };
  const Case cases[] = {{0xC4, true},  {0xC0, true},  {0xDB, true},  {0xDF, true},
                        {0xB3, false}, {0xB2, false}, {0xBF, false}, {0xE0, false}};
  for (const Case& c : cases) {
    // A fresh start for each case, so the cell of the previous case cannot leak into this one.
    start("");
    putCell(10, 5, c.ch, 0x07);
    const machine::Frame frame = render();
    bool eighthLit = false;
    for (int y = 0; y < 16; ++y) {
      const std::uint32_t eighth = cellPixel(frame, 10, 5, 7, y);
      const std::uint32_t ninth = cellPixel(frame, 10, 5, 8, y);
      // Records whether any line lights the eighth column, so the ninth-column check below means
      // something for both kinds of code.
      eighthLit = eighthLit || eighth != kOpaque;
      EXPECT_EQ(ninth, c.repeats ? eighth : kOpaque) << std::hex << int{c.ch} << " line " << y;
    }
    // Only C4h and B2h are checked for a lit eighth column: C4h shows that copying happens, and
    // B2h shows that a lit eighth column alone is not enough.
    if (c.ch == 0xC4 || c.ch == 0xB2) {
      EXPECT_TRUE(eighthLit) << std::hex << int{c.ch};
    }
  }
}

TEST_F(RenderTest, BlinkingTextHidesInOffPhase) {
  putCell(1, 1, 0xDB, 0x8C);  // blinking light red full block on black
  // Same glyph and colours as the cell before, without bit 7 of the attribute, as the control
  // case.
  putCell(2, 1, 0xDB, 0x0C);
  const machine::Frame on = render(true);
  const machine::Frame off = render(false);
  EXPECT_EQ(cellPixel(on, 1, 1, 4, 8), kOpaque | 0xFF5555);
  EXPECT_EQ(cellPixel(off, 1, 1, 4, 8), kOpaque);
  EXPECT_EQ(cellPixel(off, 2, 1, 4, 8), kOpaque | 0xFF5555) << "only blinking cells hide";
}

TEST_F(RenderTest, CursorIsUnderlineOnLines13And14) {
  putCell(5, 3, ' ', 0x2E);
  crt::gotoxy(5, 3);
  const machine::Frame with = render(true, true);
  const machine::Frame without = render(true, false);
  for (int y = 0; y < 16; ++y) {
    const bool cursorLine = y == 13 || y == 14;  // as the VGA's mode 3 sets the cursor
    const std::uint32_t expected = cursorLine ? (kOpaque | 0xFFFF55) : (kOpaque | 0x00AA00);
    for (int x = 0; x < 9; ++x) EXPECT_EQ(cellPixel(with, 5, 3, x, y), expected) << x << "," << y;
    // Without the cursor the whole cell keeps its green background; column 0 stands for the row.
    EXPECT_EQ(cellPixel(without, 5, 3, 0, y), kOpaque | 0x00AA00) << y;
  }
}

TEST_F(RenderTest, GraphicsShowsVisiblePageInStandardColours) {
  // The driver has to be registered before initgraph can open the 640x350 mode.
  graph::registerbgidriver(graph::builtInVgaDriver());
  int driver = graph::VGA, mode = graph::VGAMED;
  graph::initgraph(driver, mode, "");
  // Colour n goes to (n, 0), so pixel index n of the frame must show EGA colour n.
  for (int colour = 0; colour < 16; ++colour) graph::putpixel(colour, 0, colour);
  // From here on, drawing goes to page 1, which is not yet on screen.
  graph::setactivepage(1);
  graph::putpixel(0, 1, 14);
  machine::Frame frame = render();
  ASSERT_EQ(frame.width, 640);
  ASSERT_EQ(frame.height, 350);
  for (int colour = 0; colour < 16; ++colour) {
    EXPECT_EQ(frame.pixels[static_cast<std::size_t>(colour)],
              kOpaque | machine::detail::kEgaColours[colour])
        << colour;
  }
  // Index 640 is (0, 1), the pixel drawn on page 1.
  EXPECT_EQ(frame.pixels[640], kOpaque) << "page 1 is not shown yet";
  graph::setvisualpage(1);
  frame = render();
  EXPECT_EQ(frame.pixels[640], kOpaque | 0xFFFF55);
}

TEST_F(RenderTest, Vga256GoesThroughDacWithSixToEightBitScaling) {
  // Mode 13h is 320x200 with one byte per pixel, so offset 5 is pixel (5, 0), and its byte 200
  // selects DAC entry 200.
  vga::biosSetMode13h();
  vga::pokeByte(5, 200);
  // After the write index is set, the next three data-port writes are the red, green and blue
  // 6-bit components of that entry.
  vga::outPort(vga::kDacWriteIndexPort, 200);
  for (const std::uint8_t component : {63, 32, 1}) vga::outPort(vga::kDacDataPort, component);
  const machine::Frame frame = render();
  ASSERT_EQ(frame.width, 320);
  ASSERT_EQ(frame.height, 200);
  EXPECT_EQ(frame.pixels[5], kOpaque | 0xFF8204);  // 63 -> 255, 32 -> 130, 1 -> 4
  EXPECT_EQ(vga::dacTo8Bit(0), 0);
}

}  // namespace
