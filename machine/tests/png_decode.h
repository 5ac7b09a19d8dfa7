// A minimal PNG reader for tests: checks the chunk CRCs and the zlib
// checksum, inflates stored and fixed-Huffman deflate blocks (what our
// encoder writes) and returns the pixels as 0xRRGGBB; and the check that a
// saved picture is a snapshot enlarged.
#pragma once

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "machine/src/png.h"

namespace machinetest {

// rgb holds width times height pixels row by row; colourType 3 means the pixels came through the
// palette.
struct DecodedPng {
  int width = 0;
  int height = 0;
  int colourType = 0;
  std::vector<std::uint32_t> rgb;
};

// The reader takes bits from the lowest bit of each byte upward. It keeps a reference to the data,
// so the vector must outlive the reader; used_ counts the bits already taken from the current
// byte.
class BitReader {
 public:
  explicit BitReader(const std::vector<std::uint8_t>& data, std::size_t pos)
      : data_(data), pos_(pos) {}
  unsigned bit() {
    if (pos_ >= data_.size()) throw std::runtime_error("deflate stream ends early");
    const unsigned value = (data_[pos_] >> used_) & 1u;
    if (++used_ == 8) {
      used_ = 0;
      ++pos_;
    }
    return value;
  }
  // Extra-bit fields are stored with their lowest bit first, so bit i of the result is the i-th
  // bit read.
  unsigned bits(int count) {  // least significant bit first
    unsigned value = 0;
    for (int i = 0; i < count; ++i) value |= bit() << i;
    return value;
  }
  // Huffman codes are read with their highest bit first, each new bit shifted in below the ones
  // already read.
  unsigned code(int count) {  // Huffman code, most significant bit first
    unsigned value = 0;
    for (int i = 0; i < count; ++i) value = (value << 1) | bit();
    return value;
  }
  // Stored blocks and the trailing checksum start on a byte boundary, so the rest of a partly used
  // byte is dropped.
  void alignToByte() {
    if (used_ != 0) {
      used_ = 0;
      ++pos_;
    }
  }
  std::size_t position() const { return pos_; }
  // skip does not check the bounds; the next bit() throws if the position has run past the end.
  void skip(std::size_t bytes) { pos_ += bytes; }

 private:
  const std::vector<std::uint8_t>& data_;
  std::size_t pos_;
  int used_ = 0;
};

// The fixed code lengths are 7, 8 or 9 bits, so the code grows one bit at a time until it falls in
// a known range. For example, literal 65 has the 8-bit code 0x71: its first 7 bits give 0x38,
// which is above 0x17, and the eighth bit gives 0x71, which maps to 0x71 - 0x30 = 65.
inline int fixedLiteral(BitReader& in) {
  unsigned code = in.code(7);
  if (code <= 0x17) return 256 + static_cast<int>(code);
  code = (code << 1) | in.bit();
  if (code >= 0x30 && code <= 0xBF) return static_cast<int>(code - 0x30);
  if (code >= 0xC0 && code <= 0xC7) return 280 + static_cast<int>(code - 0xC0);
  code = (code << 1) | in.bit();
  if (code >= 0x190 && code <= 0x1FF) return 144 + static_cast<int>(code - 0x190);
  throw std::runtime_error("bad literal code");
}

inline std::vector<std::uint8_t> inflateZlib(const std::vector<std::uint8_t>& z) {
  // lengthBase and lengthExtra are indexed by the length symbol minus 257; distBase and distExtra
  // are indexed by the 5-bit distance code.
  static const int lengthBase[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                   31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
  static const int lengthExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                    2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
  static const int distBase[] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                 33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
  static const int distExtra[] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                  6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
  // At least 6 bytes are needed, for the 2 header bytes and the 4-byte checksum; the low nibble of
  // the first byte must be 8, and the two header bytes read as a big-endian number must be a
  // multiple of 31.
  if (z.size() < 6 || (z[0] & 0x0F) != 8 || ((z[0] << 8) | z[1]) % 31 != 0) {
    throw std::runtime_error("bad zlib header");
  }
  std::vector<std::uint8_t> out;
  BitReader in(z, 2);
  for (bool last = false; !last;) {
    last = in.bit() != 0;
    const unsigned type = in.bits(2);
    // In a stored block a two-byte little-endian length follows the alignment, then two more bytes
    // that are skipped unchecked, then the data. For example, length 5 at position p copies bytes
    // p+4 to p+8 and moves on to p+9.
    if (type == 0) {
      in.alignToByte();
      const std::size_t at = in.position();
      const unsigned length = z.at(at) | (z.at(at + 1) << 8);
      out.insert(out.end(), z.begin() + static_cast<long>(at + 4),
                 z.begin() + static_cast<long>(at + 4 + length));
      in.skip(4 + length);
      continue;
    }
    // Only stored and fixed-Huffman blocks are decoded; a dynamic-Huffman block throws.
    if (type != 1) throw std::runtime_error("unexpected deflate block type");
    for (;;) {
      const int symbol = fixedLiteral(in);
      if (symbol < 256) {
        out.push_back(static_cast<std::uint8_t>(symbol));
        continue;
      }
      if (symbol == 256) break;
      // Example: symbol 266 gives l = 9, base 13 with 1 extra bit, so the length is 13 or 14.
      const int l = symbol - 257;
      const int length = lengthBase[l] + static_cast<int>(in.bits(lengthExtra[l]));
      const int d = static_cast<int>(in.code(5));
      const int distance = distBase[d] + static_cast<int>(in.bits(distExtra[d]));
      if (distance > static_cast<int>(out.size())) throw std::runtime_error("distance too far");
      // Bytes are copied one at a time, so a distance shorter than the length repeats recent
      // output; distance 1 with length 5 writes the last byte five more times.
      for (int i = 0; i < length; ++i)
        out.push_back(out[out.size() - static_cast<std::size_t>(distance)]);
    }
  }
  in.alignToByte();
  const std::size_t at = in.position();
  // Adler-32: a starts at 1 and sums the bytes, b sums the running values of a, both modulo 65521;
  // the stored value is b in the high 16 bits and a in the low 16 bits, big-endian.
  std::uint32_t a = 1, b = 0;
  for (const std::uint8_t byte : out) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  const std::uint32_t stored = (std::uint32_t{z.at(at)} << 24) |
                               (std::uint32_t{z.at(at + 1)} << 16) |
                               (std::uint32_t{z.at(at + 2)} << 8) | z.at(at + 3);
  if (stored != ((b << 16) | a)) throw std::runtime_error("adler32 mismatch");
  return out;
}

inline std::uint32_t bigEndian(const std::vector<std::uint8_t>& data, std::size_t at) {
  return (std::uint32_t{data.at(at)} << 24) | (std::uint32_t{data.at(at + 1)} << 16) |
         (std::uint32_t{data.at(at + 2)} << 8) | data.at(at + 3);
}

// Each chunk is a 4-byte length, a 4-byte type, the body and a CRC taken over type and body. IDAT
// bodies are joined in order and inflated once after IEND.
inline DecodedPng decodePng(const std::vector<std::uint8_t>& png) {
  static const std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (png.size() < 8 || !std::equal(signature, signature + 8, png.begin())) {
    throw std::runtime_error("no PNG signature");
  }
  DecodedPng image;
  std::vector<std::uint8_t> palette;
  std::vector<std::uint8_t> idat;
  bool ended = false;
  for (std::size_t at = 8; at < png.size() && !ended;) {
    const std::uint32_t length = bigEndian(png, at);
    const std::string type(png.begin() + static_cast<long>(at + 4),
                           png.begin() + static_cast<long>(at + 8));
    const std::vector<std::uint8_t> body(png.begin() + static_cast<long>(at + 8),
                                         png.begin() + static_cast<long>(at + 8 + length));
    const std::uint32_t crc = bigEndian(png, at + 8 + length);
    const std::vector<std::uint8_t> typed(png.begin() + static_cast<long>(at + 4),
                                          png.begin() + static_cast<long>(at + 8 + length));
    // The CRC is checked before the chunk is used, so a corrupt chunk of any type throws.
    if (crc != machine::detail::crc32(typed)) throw std::runtime_error("CRC mismatch in " + type);
    if (type == "IHDR") {
      image.width = static_cast<int>(bigEndian(body, 0));
      image.height = static_cast<int>(bigEndian(body, 4));
      if (body.at(8) != 8) throw std::runtime_error("unexpected bit depth");
      image.colourType = body.at(9);
    } else if (type == "PLTE") {
      palette = body;
    } else if (type == "IDAT") {
      idat.insert(idat.end(), body.begin(), body.end());
    } else if (type == "IEND") {
      ended = true;
    }
    // 12 bytes are the length, type and CRC fields that surround each body.
    at += 12 + length;
  }
  if (!ended) throw std::runtime_error("no IEND");
  const std::vector<std::uint8_t> raw = inflateZlib(idat);
  // Palette images take 1 byte per pixel and any other colour type is read as 3-byte RGB; other
  // layouts fail the size check below.
  const std::size_t bpp = image.colourType == 3 ? 1 : 3;
  // Each row begins with one filter byte; for example a 320-wide palette image has a stride of
  // 321.
  const std::size_t stride = static_cast<std::size_t>(image.width) * bpp + 1;
  if (raw.size() != stride * static_cast<std::size_t>(image.height)) {
    throw std::runtime_error("image data has the wrong size");
  }
  for (int y = 0; y < image.height; ++y) {
    const std::uint8_t* row = raw.data() + static_cast<std::size_t>(y) * stride;
    // Only filter type 0 is accepted, so the row bytes are used exactly as stored.
    if (row[0] != 0) throw std::runtime_error("unexpected filter");
    for (int x = 0; x < image.width; ++x) {
      if (bpp == 1) {
        // Each palette entry is 3 bytes, so index k starts at byte 3k.
        const std::size_t i = row[1 + x] * 3u;
        image.rgb.push_back((std::uint32_t{palette.at(i)} << 16) |
                            (std::uint32_t{palette.at(i + 1)} << 8) | palette.at(i + 2));
      } else {
        const std::uint8_t* p = row + 1 + x * 3;
        image.rgb.push_back((std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2]);
      }
    }
  }
  return image;
}

// The saved picture's pixels are the snapshot's, each a square of factor
// pixels; empty when it is not the snapshot enlarged so.
inline std::string notEnlarged(const DecodedPng& saved, const DecodedPng& snapshot, int factor) {
  if (saved.width != snapshot.width * factor || saved.height != snapshot.height * factor) {
    return "saved " + std::to_string(saved.width) + "x" + std::to_string(saved.height) +
           ", snapshot " + std::to_string(snapshot.width) + "x" + std::to_string(snapshot.height);
  }
  for (int y = 0; y < saved.height; ++y) {
    for (int x = 0; x < saved.width; ++x) {
      const std::size_t big = static_cast<std::size_t>(y) * saved.width + x;
      // Each saved pixel maps back by integer division; with factor 2, saved pixel (5,3) must
      // equal snapshot pixel (2,1).
      const std::size_t small = static_cast<std::size_t>(y / factor) * snapshot.width + x / factor;
      if (saved.rgb[big] != snapshot.rgb[small]) {
        return "pixel " + std::to_string(x) + "," + std::to_string(y) + " differs";
      }
    }
  }
  return "";
}

}  // namespace machinetest
