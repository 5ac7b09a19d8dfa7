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

}  // namespace chargefield
