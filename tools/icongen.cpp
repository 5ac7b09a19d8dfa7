// Makes square icons from the headless machine's screen pictures:
//
//   icongen OUT_DIR NAME SIZES PICTURE.png...
//
// writes OUT_DIR/<size>x<size>/NAME.png for every size of the
// comma-separated list SIZES. One picture gives an icon of its centre
// square; several pictures are laid out as tiles of a square grid (the
// icon of the whole set). Each tile is the centre square of its picture,
// reduced (or enlarged) by averaging the area each icon pixel covers, so
// thin lines stay visible as fainter lines instead of vanishing.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "machine/src/png.h"
#include "machine/tests/png_decode.h"

namespace {

namespace fs = std::filesystem;

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> rgb;  // 0xRRGGBB, row after row
};

// The part of a picture one tile shows.
struct Square {
  int left = 0;
  int top = 0;
  int side = 0;
};

Picture readPicture(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                        std::istreambuf_iterator<char>()};
  const machinetest::DecodedPng png = machinetest::decodePng(bytes);
  return Picture{png.width, png.height, png.rgb};
}

Square centreSquare(const Picture& picture) {
  const int side = std::min(picture.width, picture.height);
  return Square{(picture.width - side) / 2, (picture.height - side) / 2, side};
}

// How much of the source pixel [i, i + 1) lies inside [from, to).
double overlap(int i, double from, double to) {
  return std::max(0.0, std::min(to, i + 1.0) - std::max(from, static_cast<double>(i)));
}

// The average colour of the source area that the tile pixel (x, y) of a
// tile of tileSide pixels covers.
std::uint32_t areaAverage(const Picture& picture, const Square& square, int tileSide, int x,
                          int y) {
  const double scale = static_cast<double>(square.side) / tileSide;
  const double x0 = square.left + x * scale, x1 = x0 + scale;
  const double y0 = square.top + y * scale, y1 = y0 + scale;
  // Rounding may carry the last edge a hair past the square: stop there.
  const int xEnd = std::min(static_cast<int>(std::ceil(x1)), square.left + square.side);
  const int yEnd = std::min(static_cast<int>(std::ceil(y1)), square.top + square.side);
  double sum[3] = {0, 0, 0};
  double weightSum = 0;
  for (int sy = static_cast<int>(y0); sy < yEnd; ++sy) {
    const double wy = overlap(sy, y0, y1);
    for (int sx = static_cast<int>(x0); sx < xEnd; ++sx) {
      const double weight = wy * overlap(sx, x0, x1);
      const std::uint32_t colour = picture.rgb[static_cast<std::size_t>(sy) * picture.width + sx];
      for (int channel = 0; channel < 3; ++channel) {
        sum[channel] += weight * ((colour >> (16 - 8 * channel)) & 0xFF);
      }
      weightSum += weight;
    }
  }
  std::uint32_t result = 0xFF000000u;
  for (int channel = 0; channel < 3; ++channel) {
    const auto value = static_cast<std::uint32_t>(std::lround(sum[channel] / weightSum));
    result |= std::min(value, 255u) << (16 - 8 * channel);
  }
  return result;
}

machine::Frame makeIcon(const std::vector<Picture>& pictures, int size) {
  int columns = 1;
  while (columns * columns < static_cast<int>(pictures.size())) ++columns;
  machine::Frame icon;
  icon.width = size;
  icon.height = size;
  icon.pixels.assign(static_cast<std::size_t>(size) * size, 0xFF000000u);
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    const int column = static_cast<int>(i) % columns;
    const int row = static_cast<int>(i) / columns;
    // Tiles share the size evenly; the first tiles take the spare pixels.
    const int left = column * size / columns, right = (column + 1) * size / columns;
    const int top = row * size / columns, bottom = (row + 1) * size / columns;
    const int tileSide = std::min(right - left, bottom - top);
    const Square square = centreSquare(pictures[i]);
    for (int y = 0; y < tileSide; ++y) {
      for (int x = 0; x < tileSide; ++x) {
        icon.pixels[static_cast<std::size_t>(top + y) * size + left + x] =
            areaAverage(pictures[i], square, tileSide, x, y);
      }
    }
  }
  return icon;
}

std::vector<int> parseSizes(const std::string& list) {
  std::vector<int> sizes;
  std::size_t at = 0;
  while (at < list.size()) {
    const std::size_t end = std::min(list.find(',', at), list.size());
    const int size = std::stoi(list.substr(at, end - at));
    if (size < 1 || size > 1024) throw std::runtime_error("icon size out of range: " + list);
    sizes.push_back(size);
    at = end + 1;
  }
  return sizes;
}

void writeIcon(const fs::path& path, const machine::Frame& icon) {
  fs::create_directories(path.parent_path());
  const std::vector<std::uint8_t> bytes = machine::detail::encodePng(icon);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: icongen OUT_DIR NAME SIZES PICTURE.png...\n");
    return 2;
  }
  try {
    const fs::path outDir = argv[1];
    const std::string name = argv[2];
    const std::vector<int> sizes = parseSizes(argv[3]);
    std::vector<Picture> pictures;
    for (int i = 4; i < argc; ++i) pictures.push_back(readPicture(argv[i]));
    for (const int size : sizes) {
      const std::string folder = std::to_string(size) + "x" + std::to_string(size);
      writeIcon(outDir / folder / (name + ".png"), makeIcon(pictures, size));
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "icongen: %s\n", error.what());
    return 1;
  }
  return 0;
}
