// The graphics driver descriptor "egavga.bgi": a small file of our own
// that tells initgraph which driver and modes the adapter offers. The
// same bytes are built into the machine for registerbgidriver.
//
// Layout (integers little-endian, 16 bits):
//   0  6 bytes  "SIMDRV"
//   6  1 byte   1Ah (ends the text part when the file is typed on DOS)
//   7  1 byte   format version (1)
//   8  uint16   driver number (9, VGA)
//  10  uint16   number of modes (1)
//  12  per mode: mode number, width, height, colours, pages (5 x uint16)
//  22  uint16   checksum: sum of bytes 0..21 modulo 65536
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace formats::driver {

inline constexpr std::uint8_t kFormatVersion = 1;
inline constexpr std::uint16_t kVgaDriver = 9;
inline constexpr std::size_t kDescriptorBytes = 24;
inline constexpr std::size_t kChecksumOffset = 22;

struct Mode {
  std::uint16_t number, width, height, colours, pages;
};
// The one mode of our adapter: 640 x 350, 16 colours, two pages.
inline constexpr Mode kVgaMed{1, 640, 350, 16, 2};

using Descriptor = std::array<std::uint8_t, kDescriptorBytes>;

constexpr void put16(Descriptor& d, std::size_t at, std::uint16_t v) {
  d[at] = static_cast<std::uint8_t>(v & 0xFF);
  d[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
constexpr std::uint16_t get16(const std::uint8_t* d, std::size_t at) {
  return static_cast<std::uint16_t>(d[at] | (d[at + 1] << 8));
}
constexpr std::uint16_t checksum(const std::uint8_t* d) {
  unsigned sum = 0;
  for (std::size_t i = 0; i < kChecksumOffset; ++i) sum += d[i];
  return static_cast<std::uint16_t>(sum & 0xFFFF);
}

constexpr Descriptor makeVgaDescriptor() {
  Descriptor d{};
  const char magic[] = "SIMDRV";
  for (std::size_t i = 0; i < 6; ++i) d[i] = static_cast<std::uint8_t>(magic[i]);
  d[6] = 0x1A;
  d[7] = kFormatVersion;
  put16(d, 8, kVgaDriver);
  put16(d, 10, 1);
  put16(d, 12, kVgaMed.number);
  put16(d, 14, kVgaMed.width);
  put16(d, 16, kVgaMed.height);
  put16(d, 18, kVgaMed.colours);
  put16(d, 20, kVgaMed.pages);
  put16(d, kChecksumOffset, checksum(d.data()));
  return d;
}

inline constexpr Descriptor kVgaDescriptor = makeVgaDescriptor();

struct Parsed {
  std::uint16_t driver;
  Mode mode;
};

// Checks bytes (size of them) as a descriptor; nullopt when it is not one.
constexpr std::optional<Parsed> parseDescriptor(const std::uint8_t* d, std::size_t size) {
  if (d == nullptr || size < kDescriptorBytes) return std::nullopt;
  const char magic[] = "SIMDRV";
  for (std::size_t i = 0; i < 6; ++i) {
    if (d[i] != static_cast<std::uint8_t>(magic[i])) return std::nullopt;
  }
  if (d[6] != 0x1A || d[7] != kFormatVersion) return std::nullopt;
  if (get16(d, 10) != 1 || get16(d, kChecksumOffset) != checksum(d)) return std::nullopt;
  return Parsed{get16(d, 8),
                Mode{get16(d, 12), get16(d, 14), get16(d, 16), get16(d, 18), get16(d, 20)}};
}

}  // namespace formats::driver
