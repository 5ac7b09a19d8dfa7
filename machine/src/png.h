// A small PNG encoder for snapshots: palette images (at most 256 colours,
// which every display mode of the machine keeps to) or else RGB, with our
// own deflate (LZ77 with the fixed Huffman codes).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "machine/machine.h"

namespace machine::detail {

std::vector<std::uint8_t> encodePng(const Frame& frame);

// The zlib stream (RFC 1950) of data, as the PNG image data holds it.
std::vector<std::uint8_t> zlibCompress(std::span<const std::uint8_t> data);

std::uint32_t crc32(std::span<const std::uint8_t> data, std::uint32_t crc = 0);

}  // namespace machine::detail
