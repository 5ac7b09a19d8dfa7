/*
 * Switches the screen to mode 13h, moves the DAC palette and writes BIOS text. Both palette
 * transfers set the DAC index to 0, then move every component through the one data port in order.
 */
#include "chargefield/vga_screen.h"

namespace chargefield {

void vgaSetMode13h() {
  vga::biosSetMode13h();
  vgaActive = true;
}

void vgaReadPalette(DacPalette& palette) {
  vga::outPort(vga::kDacReadIndexPort, 0);
  for (std::uint8_t& component : palette) component = vga::inPort(vga::kDacDataPort);
}

void vgaWritePalette(DacPalette palette) {
  vga::outPort(vga::kDacWriteIndexPort, 0);
  for (const std::uint8_t component : palette) vga::outPort(vga::kDacDataPort, component);
}

void vgaWriteText(int column, int row, std::string_view text, std::uint8_t colour) {
  if (row < 0 || row >= kTextRows) return;
  for (const char ch : text) {
    // Columns left of 0 still advance, so only the visible tail of the text is drawn.
    if (column >= kTextColumns) break;
    if (column >= 0) {
      vga::biosSetCursor(column, row);
      vga::biosWriteChar(static_cast<std::uint8_t>(ch), colour);
    }
    ++column;
  }
}

}  // namespace chargefield
