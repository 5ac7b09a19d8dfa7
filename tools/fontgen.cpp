// Converts VGA console fonts (PSF1 or PSF2 with a Unicode table, plain or
// gzip-compressed) into the machine's two bitmap fonts in code page 437
// order: 8 x 16 for the text screen and 8 x 8 for the graphics default
// font. Each code page 437 character is looked up through the fonts'
// Unicode tables, trying the fonts in the order given; the first font that
// has the character supplies its glyph.
//
// Usage: fontgen OUT.cpp --font16 FONT... --font8 FONT...
//        fontgen --coverage FONT...   (lists the characters a font lacks)

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tools/cp437_table.h"

namespace {

constexpr std::uint8_t kPsf1Magic0 = 0x36;
constexpr std::uint8_t kPsf1Magic1 = 0x04;
constexpr std::uint8_t kPsf1Mode512 = 0x01;
constexpr std::uint8_t kPsf1ModeHasTab = 0x02;
constexpr std::uint8_t kPsf1ModeHasSeq = 0x04;
constexpr std::uint32_t kPsf2Magic = 0x864AB572;
constexpr std::uint32_t kPsf2HasUnicodeTable = 0x01;

struct Font {
  std::string path;
  int width = 0;
  int height = 0;
  int bytesPerRow = 0;
  std::vector<std::vector<std::uint8_t>> glyphs;  // rows of bytes per glyph
  std::map<char32_t, int> glyphOf;                // Unicode -> glyph index
};

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "fontgen: %s\n", message.c_str());
  std::exit(1);
}

std::vector<std::uint8_t> readFileBytes(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  bool gz = path.size() > 3 && path.compare(path.size() - 3, 3, ".gz") == 0;
  std::FILE* in = nullptr;
  if (gz) {
    std::string command = "gzip -dc '" + path + "'";
    in = popen(command.c_str(), "r");
  } else {
    in = std::fopen(path.c_str(), "rb");
  }
  if (in == nullptr) fail("cannot open " + path);
  std::uint8_t buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
    bytes.insert(bytes.end(), buffer, buffer + n);
  int status = gz ? pclose(in) : std::fclose(in);
  if (status != 0 || bytes.empty()) fail("cannot read " + path + (gz ? " (gzip failed)" : ""));
  return bytes;
}

std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
         (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// Decodes one UTF-8 character at b[at]; advances at.
char32_t decodeUtf8(const std::vector<std::uint8_t>& b, std::size_t& at) {
  std::uint8_t c = b[at++];
  int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
  char32_t value = extra == 3 ? c & 0x07 : extra == 2 ? c & 0x0F : extra == 1 ? c & 0x1F : c;
  for (int i = 0; i < extra && at < b.size(); ++i) value = (value << 6) | (b[at++] & 0x3F);
  return value;
}

Font loadFont(const std::string& path) {
  std::vector<std::uint8_t> b = readFileBytes(path);
  Font font;
  font.path = path;
  std::size_t glyphCount = 0;
  std::size_t glyphStart = 0;
  bool hasTable = false;
  bool psf2 = false;
  if (b.size() >= 4 && b[0] == kPsf1Magic0 && b[1] == kPsf1Magic1) {
    std::uint8_t mode = b[2];
    font.width = 8;
    font.height = b[3];
    glyphCount = (mode & kPsf1Mode512) ? 512 : 256;
    glyphStart = 4;
    hasTable = (mode & (kPsf1ModeHasTab | kPsf1ModeHasSeq)) != 0;
  } else if (b.size() >= 32 && le32(b, 0) == kPsf2Magic) {
    psf2 = true;
    glyphStart = le32(b, 8);
    hasTable = (le32(b, 12) & kPsf2HasUnicodeTable) != 0;
    glyphCount = le32(b, 16);
    font.height = static_cast<int>(le32(b, 24));
    font.width = static_cast<int>(le32(b, 28));
  } else {
    fail(path + " is not a PSF font");
  }
  font.bytesPerRow = (font.width + 7) / 8;
  std::size_t glyphBytes = static_cast<std::size_t>(font.bytesPerRow) * font.height;
  std::size_t tableStart = glyphStart + glyphCount * glyphBytes;
  if (tableStart > b.size()) fail(path + " is truncated");
  if (!hasTable) fail(path + " has no Unicode table");
  for (std::size_t g = 0; g < glyphCount; ++g) {
    auto first = b.begin() + static_cast<std::ptrdiff_t>(glyphStart + g * glyphBytes);
    font.glyphs.emplace_back(first, first + static_cast<std::ptrdiff_t>(glyphBytes));
  }
  // Unicode table: per glyph a list of single characters, then optional
  // sequences (ignored), ended by a terminator.
  std::size_t at = tableStart;
  for (std::size_t g = 0; g < glyphCount && at < b.size(); ++g) {
    bool inSequence = false;
    while (at < b.size()) {
      char32_t ch;
      if (psf2) {
        if (b[at] == 0xFF) {
          ++at;
          break;
        }
        if (b[at] == 0xFE) {
          ++at;
          inSequence = true;
          continue;
        }
        ch = decodeUtf8(b, at);
      } else {
        if (at + 1 >= b.size()) {
          at = b.size();
          break;
        }
        ch = b[at] | (b[at + 1] << 8);
        at += 2;
        if (ch == 0xFFFF) break;
        if (ch == 0xFFFE) {
          inSequence = true;
          continue;
        }
      }
      if (!inSequence) font.glyphOf.emplace(ch, static_cast<int>(g));
    }
  }
  return font;
}

// Characters some fonts carry under a related code point.
std::vector<char32_t> alternativesOf(char32_t ch) {
  switch (ch) {
    case 0x00DF:
      return {0x03B2};  // sharp s, Greek beta
    case 0x00B5:
      return {0x03BC};  // micro sign, Greek mu
    case 0x03A9:
      return {0x2126};  // Omega, ohm sign
    case 0x2219:
      return {0x00B7, 0x22C5};  // bullet operator, middle dot
    case 0x00A0:
      return {0x0020};  // no-break space
    case 0x03B5:
      return {0x2208};  // epsilon, element of
    case 0x25BA:
      return {0x25B6, 0x25B8};  // pointers right
    case 0x25C4:
      return {0x25C0, 0x25C2};  // pointers left
    default:
      return {};
  }
}

std::optional<std::vector<std::uint8_t>> findGlyph(const std::vector<Font>& fonts, char32_t ch) {
  std::vector<char32_t> candidates{ch};
  for (char32_t alt : alternativesOf(ch)) candidates.push_back(alt);
  for (char32_t c : candidates) {
    for (const Font& font : fonts) {
      auto it = font.glyphOf.find(c);
      if (it != font.glyphOf.end()) return font.glyphs[static_cast<std::size_t>(it->second)];
    }
  }
  return std::nullopt;
}

// The 256 glyphs of one size, in code page 437 order, 8 pixels wide. A
// character the 8 x 8 fonts lack (a few mathematical signs) is made from
// its 8 x 16 glyph by joining each pair of rows.
std::vector<std::vector<std::uint8_t>> convert(const std::vector<Font>& fonts, int height,
                                               const std::vector<std::vector<std::uint8_t>>* tall) {
  for (const Font& font : fonts) {
    if (font.width != 8 || font.height != height) {
      fail(font.path + " is " + std::to_string(font.width) + "x" + std::to_string(font.height) +
           ", expected 8x" + std::to_string(height));
    }
  }
  std::vector<std::vector<std::uint8_t>> out;
  for (int code = 0; code < 256; ++code) {
    char32_t ch = tools::kCp437ToUnicode[code];
    std::vector<std::uint8_t> blank(static_cast<std::size_t>(height), 0);
    if (ch == 0) {
      out.push_back(blank);
      continue;
    }
    auto glyph = findGlyph(fonts, ch);
    if (!glyph && tall != nullptr) {
      const std::vector<std::uint8_t>& t = (*tall)[static_cast<std::size_t>(code)];
      std::vector<std::uint8_t> halved(static_cast<std::size_t>(height), 0);
      for (std::size_t row = 0; row < halved.size(); ++row)
        halved[row] = t[2 * row] | t[2 * row + 1];
      glyph = halved;
    }
    if (!glyph) {
      std::fprintf(stderr, "fontgen: warning: no 8x%d glyph for code %d (U+%04X), left blank\n",
                   height, code, static_cast<unsigned>(ch));
      out.push_back(blank);
    } else {
      out.push_back(*glyph);
    }
  }
  return out;
}

void writeArray(std::FILE* out, const char* name, const std::vector<std::vector<std::uint8_t>>& g,
                int height) {
  std::fprintf(out, "extern const std::uint8_t %s[256][%d] = {\n", name, height);
  for (int code = 0; code < 256; ++code) {
    std::fprintf(out, "    {");
    for (int row = 0; row < height; ++row) {
      std::fprintf(out, "0x%02X%s",
                   g[static_cast<std::size_t>(code)][static_cast<std::size_t>(row)],
                   row + 1 < height ? ", " : "");
    }
    std::fprintf(out, "},  // %d\n", code);
  }
  std::fprintf(out, "};\n\n");
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "--coverage") {
    for (std::size_t i = 1; i < args.size(); ++i) {
      Font font = loadFont(args[i]);
      int missing = 0;
      std::string list;
      for (int code = 1; code < 256; ++code) {
        if (!findGlyph({font}, tools::kCp437ToUnicode[code])) {
          ++missing;
          list += " " + std::to_string(code);
        }
      }
      std::printf("%s: %dx%d, %zu glyphs, %d missing:%s\n", args[i].c_str(), font.width,
                  font.height, font.glyphs.size(), missing, list.c_str());
    }
    return 0;
  }
  if (args.size() < 5 || args[1] != "--font16")
    fail("usage: fontgen OUT.cpp --font16 FONT... --font8 FONT...");
  std::vector<Font> fonts16, fonts8;
  std::vector<Font>* target = &fonts16;
  for (std::size_t i = 2; i < args.size(); ++i) {
    if (args[i] == "--font8") {
      target = &fonts8;
      continue;
    }
    target->push_back(loadFont(args[i]));
  }
  if (fonts16.empty() || fonts8.empty()) fail("need at least one font of each size");
  auto glyphs16 = convert(fonts16, 16, nullptr);
  auto glyphs8 = convert(fonts8, 8, &glyphs16);

  std::string tmp = args[0] + ".tmp";
  std::FILE* out = std::fopen(tmp.c_str(), "w");
  if (out == nullptr) fail("cannot write " + tmp);
  std::fprintf(out, "// Generated at build time by tools/fontgen from the console fonts\n");
  for (const Font& f : fonts16) std::fprintf(out, "//   %s\n", f.path.c_str());
  for (const Font& f : fonts8) std::fprintf(out, "//   %s\n", f.path.c_str());
  std::fprintf(out, "// in code page 437 order. Do not edit.\n\n");
  std::fprintf(out, "#include <cstdint>\n\n#include \"machine/src/internal.h\"\n\n");
  std::fprintf(out, "namespace machine::detail {\n\n");
  writeArray(out, "kTextFont8x16", glyphs16, 16);
  writeArray(out, "kGraphicsFont8x8", glyphs8, 8);
  std::fprintf(out, "}  // namespace machine::detail\n");
  if (std::fclose(out) != 0 || std::rename(tmp.c_str(), args[0].c_str()) != 0) {
    fail("cannot write " + args[0]);
  }
  return 0;
}
