// The visible screen as pixels, exactly as a front end shows it at scale 1:
// the text page in 9 x 16 cells, a 16-colour graphics page, or the mode 13h
// frame buffer through the DAC.
#include <array>

#include "machine/crt.h"
#include "machine/graph.h"
#include "machine/src/internal.h"
#include "machine/vga.h"

namespace machine {

namespace detail {

// The 16 colour numbers as 0xRRGGBB; egaPixel adds full alpha.
const std::uint32_t kEgaColours[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

}  // namespace detail

namespace {

constexpr int kCellWidth = 9;
constexpr int kCellHeight = 16;
constexpr int kTextWidth = crt::kColumns * kCellWidth;  // 720
constexpr int kTextHeight = crt::kRows * kCellHeight;   // 400
// The underline cursor of text mode 3: scan lines 13 and 14 of the cell
// (the CRTC's cursor start and end registers, 0Dh and 0Eh).
constexpr int kCursorFirstLine = 13;
constexpr int kCursorLastLine = 14;
constexpr std::uint8_t kLineGraphicsFirst = 0xC0;  // C0h..DFh fill the ninth column
constexpr std::uint8_t kLineGraphicsLast = 0xDF;
// The alpha byte set on every pixel written here.
constexpr std::uint32_t kOpaque = 0xFF000000u;

// Masks to the low four bits, so any int maps into the table.
std::uint32_t egaPixel(int colour) { return kOpaque | detail::kEgaColours[colour & 0x0F]; }

// The size is set on every call, so one Frame can be reused across display modes of different
// sizes.
void prepare(Frame& frame, int width, int height) {
  frame.width = width;
  frame.height = height;
  frame.pixels.resize(static_cast<std::size_t>(width) * height);
}

// Each cell becomes a 9 x 16 block: the 8-pixel glyph row from the font, then a ninth column.
void renderText(Frame& frame, const RenderOptions& options) {
  prepare(frame, kTextWidth, kTextHeight);
  const crt::TextPage& page = crt::textPage();
  const int cursorColumn = detail::cursorColumn();
  const int cursorRow = detail::cursorRow();
  for (int row = 0; row < crt::kRows; ++row) {
    for (int column = 0; column < crt::kColumns; ++column) {
      const crt::TextCell cell = page.cells[row][column];
      const std::uint32_t fg = egaPixel(cell.attr & 0x0F);
      // Only three bits pick the background, so backgrounds are colours 0–7; the attribute's high
      // bit is not part of the background.
      const std::uint32_t bg = egaPixel((cell.attr >> 4) & 0x07);
      // A blinking cell in its off phase shows only background, though the cursor is still drawn
      // over it.
      const bool hidden = (cell.attr & crt::kBlinkBit) != 0 && !options.blinkOn;
      const bool ninthRepeats = cell.ch >= kLineGraphicsFirst && cell.ch <= kLineGraphicsLast;
      const bool cursorHere = options.showCursor && row == cursorRow && column == cursorColumn;
      const std::uint8_t* glyph = detail::kTextFont8x16[cell.ch];
      // The cell's top-left pixel: row 2, column 3 starts at 2*16*720 + 3*9 = 23067.
      std::uint32_t* out = frame.pixels.data() +
                           static_cast<std::size_t>(row) * kCellHeight * kTextWidth +
                           static_cast<std::size_t>(column) * kCellWidth;
      for (int line = 0; line < kCellHeight; ++line, out += kTextWidth) {
        unsigned bits = hidden ? 0u : glyph[line];
        const bool cursorLine = cursorHere && line >= kCursorFirstLine && line <= kCursorLastLine;
        if (cursorLine) bits = 0xFF;
        // For C0h–DFh the ninth column copies the eighth pixel (bit 0), so lines join across
        // cells. On cursor lines it is foreground, elsewhere background.
        const bool ninth = cursorLine || (ninthRepeats && (bits & 1));
        for (int x = 0; x < 8; ++x) out[x] = (bits & (0x80u >> x)) ? fg : bg;
        out[8] = ninth ? fg : bg;
      }
    }
  }
}

// pagePixels must supply kWidth * kHeight bytes, one colour number each. The colours are built
// once per call rather than per pixel.
void renderGraphics(Frame& frame) {
  prepare(frame, graph::kWidth, graph::kHeight);
  std::array<std::uint32_t, 16> colours{};
  for (int i = 0; i < 16; ++i) colours[static_cast<std::size_t>(i)] = egaPixel(i);
  const std::uint8_t* pixels = graph::pagePixels(graph::getvisualpage());
  const std::size_t count = frame.pixels.size();
  for (std::size_t i = 0; i < count; ++i) frame.pixels[i] = colours[pixels[i] & 0x0F];
}

// Each DAC entry holds three components. Each is widened to 8 bits and packed as 0xRRGGBB with
// alpha, and each frame-buffer byte then indexes that table.
void renderVga256(Frame& frame) {
  prepare(frame, vga::kWidth, vga::kHeight);
  const vga::Palette& dac = vga::dac();
  std::array<std::uint32_t, vga::kDacEntries> colours{};
  for (std::size_t i = 0; i < colours.size(); ++i) {
    colours[i] = kOpaque | (std::uint32_t{vga::dacTo8Bit(dac[i * 3])} << 16) |
                 (std::uint32_t{vga::dacTo8Bit(dac[i * 3 + 1])} << 8) |
                 vga::dacTo8Bit(dac[i * 3 + 2]);
  }
  const std::uint8_t* pixels = vga::frameBuffer();
  for (std::size_t i = 0; i < vga::kFrameBytes; ++i) frame.pixels[i] = colours[pixels[i]];
}

}  // namespace

// Picks the renderer by the current display mode; each renderer sets the frame's size itself.
void renderScreen(Frame& frame, const RenderOptions& options) {
  switch (displayMode()) {
    case DisplayMode::Text:
      renderText(frame, options);
      break;
    case DisplayMode::Graphics:
      renderGraphics(frame);
      break;
    case DisplayMode::Vga256:
      renderVga256(frame);
      break;
  }
}

}  // namespace machine
