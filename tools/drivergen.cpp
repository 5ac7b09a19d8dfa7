// Writes the graphics driver descriptor (see driver_format.h) to a file.
// Usage: drivergen OUT
#include <cstdio>

#include "machine/formats/driver_format.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: drivergen OUT\n");
    return 1;
  }
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) {
    std::fprintf(stderr, "drivergen: cannot write %s\n", argv[1]);
    return 1;
  }
  const auto& d = formats::driver::kVgaDescriptor;
  bool ok = std::fwrite(d.data(), 1, d.size(), out) == d.size();
  if (std::fclose(out) != 0 || !ok) {
    std::fprintf(stderr, "drivergen: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
