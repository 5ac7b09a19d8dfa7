/*
 * Encodes a Frame as a PNG byte stream with its own zlib compressor. encodePng first gathers the
 * frame's colours into a palette of at most 256 entries, and that palette decides between 8-bit
 * indexed and 24-bit RGB scanlines. The scanlines go through zlibCompress, which puts a single
 * fixed-Huffman deflate block between the zlib header and an Adler-32 trailer; the block's LZ77
 * matches are found through hash chains. putChunk frames each chunk with a big-endian length and a
 * CRC-32 over its type and body. Within one compression the only shared state is a BitWriter,
 * which appends whole bytes to the caller's vector as they fill.
 */
#include "machine/src/png.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_map>

namespace machine::detail {

namespace {

// ---- bit output, least significant bit first (deflate's order) ----

class BitWriter {
 public:
  // out_ must outlive the writer, and the last partial byte reaches it only through flush().
  explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}
  // Bits go into buffer_ from bit 0 upward, so only the low count bits of value may be set, or
  // they would land on later bits. used_ stays below 8 between calls, so any 32-bit value fits in
  // the 64-bit buffer.
  void put(std::uint32_t value, int count) {
    buffer_ |= static_cast<std::uint64_t>(value) << used_;
    used_ += count;
    while (used_ >= 8) {
      out_.push_back(static_cast<std::uint8_t>(buffer_));
      buffer_ >>= 8;
      used_ -= 8;
    }
  }
  // A Huffman code is sent starting with its most significant bit.
  void putCode(std::uint32_t code, int length) {
    std::uint32_t reversed = 0;
    // Mirrors the low length bits. Code 0b110 with length 3 becomes 0b011, so put, which sends bit
    // 0 first, emits 1, 1, 0.
    for (int i = 0; i < length; ++i) reversed |= ((code >> i) & 1u) << (length - 1 - i);
    put(reversed, length);
  }
  // Pads the final partial byte with zero bits. Call it once, after the end-of-block symbol, or
  // the tail never reaches out_.
  void flush() {
    if (used_ > 0) out_.push_back(static_cast<std::uint8_t>(buffer_));
    buffer_ = 0;
    used_ = 0;
  }

 private:
  std::vector<std::uint8_t>& out_;
  std::uint64_t buffer_ = 0;
  int used_ = 0;
};

// ---- deflate with the fixed Huffman codes ----

constexpr std::array<std::uint16_t, 29> kLengthBase{3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                    15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                    67, 83, 99, 115, 131, 163, 195, 227, 258};
// kLengthBase[i] is the shortest match length of symbol 257 + i, and kLengthExtra[i] is the number
// of extra bits that add the rest. The last entry, 258, has its own symbol and no extra bits.
constexpr std::array<std::uint8_t, 29> kLengthExtra{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                    2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// The same scheme for the 30 distance codes: kDistanceBase[i] plus kDistanceExtra[i] extra bits
// covers distances 1 to 32768.
constexpr std::array<std::uint16_t, 30> kDistanceBase{
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> kDistanceExtra{0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                      4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                      9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

constexpr int kMinMatch = 3;
constexpr int kMaxMatch = 258;
constexpr int kWindow = 32768;
// head has 2^15 buckets, one for each hash3 value.
constexpr int kHashBits = 15;
// The longest walk down one hash chain per position. It bounds the search time, at some cost in
// match length.
constexpr int kMaxChain = 24;
constexpr int kEndOfBlock = 256;

// Sends a literal/length symbol with deflate's fixed code. Symbols 0–143 get 8-bit codes from
// 0x30, 144–255 get 9-bit codes from 0x190, 256–279 get 7-bit codes from 0, and 280 upward get
// 8-bit codes from 0xC0. For 'A' (65) that is 0x71 in 8 bits.
void putLiteralOrLength(BitWriter& bits, int symbol) {
  if (symbol < 144) {
    bits.putCode(0x30 + symbol, 8);
  } else if (symbol < 256) {
    bits.putCode(0x190 + (symbol - 144), 9);
  } else if (symbol < 280) {
    bits.putCode(symbol - 256, 7);
  } else {
    bits.putCode(0xC0 + (symbol - 280), 8);
  }
}

// Finds each code as the last base not above the value, by a linear scan. Extra bits go through
// put unreversed, because deflate sends them as plain numbers. Length 20 gives code 12 (base 19),
// symbol 269 and 1 in 2 extra bits; distance 100 gives code 13 (base 97) and 3 in 5 extra bits.
void putMatch(BitWriter& bits, int length, int distance) {
  int code = 0;
  while (code + 1 < static_cast<int>(kLengthBase.size()) && kLengthBase[code + 1] <= length) ++code;
  putLiteralOrLength(bits, 257 + code);
  bits.put(static_cast<std::uint32_t>(length - kLengthBase[code]), kLengthExtra[code]);
  int dcode = 0;
  while (dcode + 1 < static_cast<int>(kDistanceBase.size()) &&
         kDistanceBase[dcode + 1] <= distance) {
    ++dcode;
  }
  bits.putCode(static_cast<std::uint32_t>(dcode), 5);
  bits.put(static_cast<std::uint32_t>(distance - kDistanceBase[dcode]), kDistanceExtra[dcode]);
}

// Reads three bytes, so callers need pos + 3 <= size. The top kHashBits bits of the product give a
// bucket in 0..32767.
std::uint32_t hash3(const std::uint8_t* p) {
  const std::uint32_t v = p[0] | (p[1] << 8) | (p[2] << 16);
  return (v * 2654435761u) >> (32 - kHashBits);
}

// Greedy matching: at each position the longest match among at most kMaxChain candidates wins. If
// that match is shorter than three bytes, one literal is sent instead.
void deflateFixed(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& out) {
  BitWriter bits(out);
  bits.put(1, 1);  // the last block
  bits.put(1, 2);  // fixed Huffman codes
  const int size = static_cast<int>(data.size());
  // head holds the newest position for each bucket. previous, indexed by position modulo the
  // window, holds the position that had the bucket before it. -1 ends a chain.
  std::vector<int> head(1u << kHashBits, -1);
  std::vector<int> previous(kWindow, -1);
  auto insert = [&](int pos) {
    // Positions with fewer than three bytes left are never hashed, so hash3 never reads past the
    // end.
    if (pos + kMinMatch > size) return;
    const std::uint32_t h = hash3(&data[static_cast<std::size_t>(pos)]);
    previous[pos % kWindow] = head[h];
    head[h] = pos;
  };
  int pos = 0;
  while (pos < size) {
    int bestLength = 0;
    int bestDistance = 0;
    if (pos + kMinMatch <= size) {
      // limit keeps the comparison inside data and within deflate's longest match; it is at least
      // 3 here.
      const int limit = std::min(kMaxMatch, size - pos);
      int candidate = head[hash3(&data[static_cast<std::size_t>(pos)])];
      for (int chain = 0; candidate >= 0 && chain < kMaxChain; ++chain) {
        const int distance = pos - candidate;
        // Candidates only get older along a chain, so the first one out of reach ends the walk.
        if (distance > kWindow - 1) break;
        int length = 0;
        // The source may run past pos, which deflate allows: a run of one repeated byte becomes a
        // match at distance 1.
        while (length < limit && data[static_cast<std::size_t>(candidate + length)] ==
                                     data[static_cast<std::size_t>(pos + length)]) {
          ++length;
        }
        if (length > bestLength) {
          bestLength = length;
          bestDistance = distance;
          if (length == limit) break;
        }
        const int next = previous[candidate % kWindow];
        if (next >= candidate) break;  // the slot was reused for a newer position
        candidate = next;
      }
    }
    if (bestLength >= kMinMatch) {
      putMatch(bits, bestLength, bestDistance);
      // Every covered position is hashed, so later matches can start inside this one.
      for (int i = 0; i < bestLength; ++i) insert(pos + i);
      pos += bestLength;
    } else {
      putLiteralOrLength(bits, data[static_cast<std::size_t>(pos)]);
      insert(pos);
      ++pos;
    }
  }
  // Symbol 256 is a 7-bit zero code; flush then pads the last byte.
  putLiteralOrLength(bits, kEndOfBlock);
  bits.flush();
}

// a starts at 1 and b sums the running values of a, both modulo 65521. Reducing after every byte
// keeps both small, and empty data gives 1.
std::uint32_t adler32(std::span<const std::uint8_t> data) {
  constexpr std::uint32_t kModulus = 65521;
  std::uint32_t a = 1;
  std::uint32_t b = 0;
  for (const std::uint8_t byte : data) {
    a = (a + byte) % kModulus;
    b = (b + a) % kModulus;
  }
  return (b << 16) | a;
}

void putBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 24));
  out.push_back(static_cast<std::uint8_t>(value >> 16));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value));
}

// The CRC covers the type and body just appended but not the length, which is why typeStart is
// taken before they are inserted.
void putChunk(std::vector<std::uint8_t>& png, std::string_view type,
              std::span<const std::uint8_t> body) {
  putBigEndian(png, static_cast<std::uint32_t>(body.size()));
  const std::size_t typeStart = png.size();
  png.insert(png.end(), type.begin(), type.end());
  png.insert(png.end(), body.begin(), body.end());
  putBigEndian(png, crc32(std::span(png).subspan(typeStart)));
}

}  // namespace

// A table-driven, bit-reflected CRC-32; the table is built on the first call. crc is inverted on
// entry and on exit, so passing an earlier result continues the checksum over a further piece, and
// the default 0 starts a new one.
std::uint32_t crc32(std::span<const std::uint8_t> data, std::uint32_t crc) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (const std::uint8_t byte : data) crc = table[(crc ^ byte) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// Header, one deflate block, then the Adler-32 of the uncompressed data in big-endian order.
std::vector<std::uint8_t> zlibCompress(std::span<const std::uint8_t> data) {
  std::vector<std::uint8_t> out{0x78, 0x01};  // deflate, 32 KiB window, no dictionary
  deflateFixed(data, out);
  putBigEndian(out, adler32(data));
  return out;
}

namespace {

constexpr std::uint8_t kColourTypeRgb = 2;
constexpr std::uint8_t kColourTypePalette = 3;
constexpr std::size_t kMaxPalette = 256;

// The colours of a frame in order of first appearance, when a palette
// holds them all.
struct PngPalette {
  bool fits = true;
  std::vector<std::uint32_t> colours;  // 0xRRGGBB
  std::unordered_map<std::uint32_t, std::uint8_t> index;
};

// Gives indices in order of first appearance, with alpha masked off. The loop stops with fits
// false when a 257th colour appears. The back() check skips the map lookup while one colour
// repeats.
PngPalette collectPalette(const Frame& frame) {
  PngPalette palette;
  for (const std::uint32_t pixel : frame.pixels) {
    const std::uint32_t rgb = pixel & 0xFFFFFFu;
    if (!palette.colours.empty() && palette.colours.back() == rgb) continue;
    if (palette.index.count(rgb)) continue;
    if (palette.colours.size() == kMaxPalette) {
      palette.fits = false;
      break;
    }
    palette.index.emplace(rgb, static_cast<std::uint8_t>(palette.colours.size()));
    palette.colours.push_back(rgb);
  }
  return palette;
}

void putRgb(std::vector<std::uint8_t>& out, std::uint32_t rgb) {
  out.push_back(static_cast<std::uint8_t>(rgb >> 16));
  out.push_back(static_cast<std::uint8_t>(rgb >> 8));
  out.push_back(static_cast<std::uint8_t>(rgb));
}

// The unfiltered scanlines: palette indices, or RGB when the palette does
// not fit.
std::vector<std::uint8_t> scanlines(const Frame& frame, const PngPalette& palette) {
  const std::size_t width = static_cast<std::size_t>(frame.width);
  const std::size_t bytesPerPixel = palette.fits ? 1 : 3;
  std::vector<std::uint8_t> raw;
  raw.reserve((width * bytesPerPixel + 1) * static_cast<std::size_t>(frame.height));
  // Starting from colours.front() with index 0 agrees with collectPalette, which gave the first
  // colour index 0. The cache avoids a map lookup while a row repeats a colour.
  std::uint32_t lastRgb = palette.colours.empty() ? 0 : palette.colours.front();
  std::uint8_t lastIndex = 0;
  for (int y = 0; y < frame.height; ++y) {
    // A 2 x 1 palette frame becomes the bytes 0, i0, i1.
    raw.push_back(0);  // filter: none
    const std::uint32_t* row = frame.pixels.data() + static_cast<std::size_t>(y) * width;
    for (std::size_t x = 0; x < width; ++x) {
      const std::uint32_t rgb = row[x] & 0xFFFFFFu;
      if (palette.fits) {
        if (rgb != lastRgb) {
          lastRgb = rgb;
          // When the palette fits, collectPalette has seen every pixel, so at() always finds the
          // colour.
          lastIndex = palette.index.at(rgb);
        }
        raw.push_back(lastIndex);
      } else {
        putRgb(raw, rgb);
      }
    }
  }
  return raw;
}

}  // namespace

// After the 8-byte signature the chunks go in the required order: IHDR, PLTE for palette images
// only, IDAT, IEND.
std::vector<std::uint8_t> encodePng(const Frame& frame) {
  const PngPalette palette = collectPalette(frame);
  std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  putBigEndian(header, static_cast<std::uint32_t>(frame.width));
  putBigEndian(header, static_cast<std::uint32_t>(frame.height));
  header.push_back(8);  // bits per sample or palette index
  header.push_back(palette.fits ? kColourTypePalette : kColourTypeRgb);
  header.push_back(0);  // deflate
  header.push_back(0);  // adaptive filtering
  header.push_back(0);  // no interlace
  putChunk(png, "IHDR", header);
  if (palette.fits) {
    std::vector<std::uint8_t> plte;
    for (const std::uint32_t rgb : palette.colours) putRgb(plte, rgb);
    // A frame with no pixels has no colours, and a PLTE chunk needs at least one entry, so a
    // single black entry is written.
    if (plte.empty()) plte = {0, 0, 0};
    putChunk(png, "PLTE", plte);
  }
  putChunk(png, "IDAT", zlibCompress(scanlines(frame, palette)));
  putChunk(png, "IEND", {});
  return png;
}

}  // namespace machine::detail
