// The 16-colour graphics adapter: two pages of 640 x 350 colour numbers and
// the BGI-style drawing operations on the active page. Drivers and fonts
// are real files in the driver directory, as the programs expect: the
// driver descriptor "egavga.bgi" and the stroked font "tscr.chr", both
// made at build time (tools/).
#include "machine/graph.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "machine/crt.h"
#include "machine/dos.h"
#include "machine/formats/driver_format.h"
#include "machine/formats/stroke_font_format.h"
#include "machine/host/host_files.h"
#include "machine/src/internal.h"

namespace graph {

namespace {

constexpr int kPageBytes = kWidth * kHeight;
constexpr int kColourMask = 15;
constexpr int kMaxFontNumber = 10;  // fonts 1..10 are stroked fonts, each in a file
constexpr int kMaxCharSize = 10;
constexpr int kBitmapCell = 8;             // the default font's cell in pixels at size 1
constexpr int kStrokedPixelsPerSize = 10;  // capital height in pixels per size step
constexpr int kThickOffset = 1;            // ThickWidth draws one more pixel on each side

constexpr unsigned kSolidPattern = 0xFFFF;
constexpr unsigned kDottedPattern = 0xCCCC;
constexpr unsigned kCenterPattern = 0xFC78;
constexpr unsigned kDashedPattern = 0xF8F8;

// Driver and font files are read in pieces this large.
constexpr std::size_t kReadChunkBytes = 4096;

// A stroked font loaded from its file.
struct StrokedFont {
  int capHeight = 1;  // units from the top line to the baseline
  struct Glyph {
    int advance = 0;
    std::size_t first = 0, count = 0;
  };
  std::array<Glyph, formats::strokefont::kGlyphs> glyphs{};
  std::vector<std::int8_t> points;  // x, y pairs
};

// The adapter's settings; the pages are kept apart so that a reset does
// not build a copy of them on the stack.
struct Adapter {
  bool initialised = false;
  bool driverRegistered = false;
  int result = grOk;
  int activePage = 0;
  int visualPage = 0;
  int colour = 15;
  int lineStyle = SolidLn;
  unsigned linePattern = kSolidPattern;
  int thickness = NormWidth;
  int fillStyle = SolidFill;
  int fillColour = 15;
  int font = DefaultFont;
  int charSize = 1;
  std::string driverDirectory;  // as given to initgraph, ending in a separator or empty
  std::optional<StrokedFont> scriptFont;
};

Adapter g_adapter;
std::array<std::array<std::uint8_t, kPageBytes>, kPages> g_pages{};

void screenChanged() {
  if (machine::detail::haveFrontEnd()) machine::frontEnd().screenChanged();
}

// Drawing needs initgraph first, as on the real adapter.
bool ready() {
  if (!g_adapter.initialised) g_adapter.result = grNoInitGraph;
  return g_adapter.initialised;
}

void notifyIfVisible() {
  if (g_adapter.activePage == g_adapter.visualPage) screenChanged();
}

std::uint8_t* activePixels() {
  return g_pages[static_cast<std::size_t>(g_adapter.activePage)].data();
}

inline void plot(std::int64_t x, std::int64_t y, int colour) {
  if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return;
  activePixels()[y * kWidth + x] = static_cast<std::uint8_t>(colour);
}

void setResult(int code) { g_adapter.result = code; }

// The DOS name of a file in the directory initgraph was given.
std::string inDriverDirectory(std::string_view name) {
  return g_adapter.driverDirectory + std::string(name);
}

std::optional<std::vector<std::uint8_t>> readDosFile(const std::string& dosName) {
  if (!dos::findfirst(dosName, dos::kArchive)) return std::nullopt;
  std::FILE* file = host::openFile(dos::hostPath(dosName), "rb");
  if (!file) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  std::array<std::uint8_t, kReadChunkBytes> chunk;
  std::size_t got = 0;
  while ((got = std::fread(chunk.data(), 1, chunk.size(), file)) > 0) {
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
  }
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return std::nullopt;
  return bytes;
}

std::optional<StrokedFont> parseStrokedFont(const std::vector<std::uint8_t>& b) {
  namespace fmt = formats::strokefont;
  if (b.size() < fmt::kPointTableOffset) return std::nullopt;
  for (std::size_t i = 0; i < 6; ++i) {
    if (b[i] != static_cast<std::uint8_t>(fmt::kMagic[i])) return std::nullopt;
  }
  if (b[6] != 0x1A || b[7] != fmt::kFormatVersion || b[fmt::kCapHeightOffset] == 0) {
    return std::nullopt;
  }
  auto get16 = [&](std::size_t at) { return static_cast<std::size_t>(b[at] | (b[at + 1] << 8)); };
  StrokedFont font;
  font.capHeight = b[fmt::kCapHeightOffset];
  std::size_t pointCount = get16(fmt::kPointCountOffset);
  if (b.size() < fmt::kPointTableOffset + 2 * pointCount) return std::nullopt;
  for (std::size_t code = 0; code < fmt::kGlyphs; ++code) {
    std::size_t at = fmt::kGlyphTableOffset + code * fmt::kGlyphEntryBytes;
    StrokedFont::Glyph glyph{b[at], get16(at + 1), get16(at + 3)};
    if (glyph.first + glyph.count > pointCount) return std::nullopt;
    font.glyphs[code] = glyph;
  }
  font.points.reserve(2 * pointCount);
  for (std::size_t i = 0; i < 2 * pointCount; ++i) {
    font.points.push_back(static_cast<std::int8_t>(b[fmt::kPointTableOffset + i]));
  }
  return font;
}

// Loads the script font from the driver directory once; sets the result
// on failure.
bool loadScriptFont() {
  if (g_adapter.scriptFont) return true;
  auto bytes = readDosFile(inDriverDirectory(kScriptFontFileName));
  if (!bytes) {
    setResult(grFontNotFound);
    return false;
  }
  g_adapter.scriptFont = parseStrokedFont(*bytes);
  if (!g_adapter.scriptFont) {
    setResult(grInvalidFont);
    return false;
  }
  return true;
}

// Bresenham over the major axis: step i (0 .. major) puts the minor
// coordinate at round(i * dMinor / dMajor), halves rounded away from the
// start. Only the steps that land on the screen are walked, so far-away
// coordinates cost nothing, and the pixels and the pattern phase are the
// same as for the unclipped line.
void drawLine(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) {
  // The set-up products reach beyond 64 bits for coordinates near the ends
  // of the int range.
  using Wide = __int128;
  const bool thick = g_adapter.thickness == ThickWidth;
  const std::int64_t dx = x2 >= x1 ? x2 - x1 : x1 - x2;
  const std::int64_t dy = y2 >= y1 ? y2 - y1 : y1 - y2;
  const bool xMajor = dx >= dy;
  const std::int64_t dMajor = xMajor ? dx : dy;
  const std::int64_t dMinor = xMajor ? dy : dx;
  const std::int64_t major0 = xMajor ? x1 : y1;
  const std::int64_t minor0 = xMajor ? y1 : x1;
  const int majorStep = (xMajor ? x2 >= x1 : y2 >= y1) ? 1 : -1;
  const int minorStep = (xMajor ? y2 >= y1 : x2 >= x1) ? 1 : -1;
  const std::int64_t majorLimit = xMajor ? kWidth : kHeight;
  const std::int64_t minorLimit = xMajor ? kHeight : kWidth;
  const std::int64_t margin = thick ? kThickOffset : 0;

  // Steps whose major coordinate is on the screen.
  std::int64_t lo = 0, hi = dMajor;
  auto clipSteps = [&](std::int64_t start, int step, std::int64_t low, std::int64_t high) {
    // start + step * i within [low, high]
    std::int64_t a = step > 0 ? low - start : start - high;
    std::int64_t b = step > 0 ? high - start : start - low;
    lo = std::max(lo, a);
    hi = std::min(hi, b);
  };
  clipSteps(major0, majorStep, 0, majorLimit - 1);
  if (lo > hi) return;
  // Minor offsets m on the screen: minor0 + minorStep * m within the limits.
  std::int64_t mLo = minorStep > 0 ? -margin - minor0 : minor0 - (minorLimit - 1 + margin);
  std::int64_t mHi = minorStep > 0 ? minorLimit - 1 + margin - minor0 : minor0 + margin;
  mLo = std::max<std::int64_t>(mLo, 0);
  mHi = std::min(mHi, dMinor);
  if (mLo > mHi) return;
  if (dMinor == 0) {
    if (mLo > 0) return;
  } else {
    // m(i) = floor((2 i dMinor + dMajor) / (2 dMajor)); first i with m >= mLo,
    // last i with m <= mHi.
    auto ceilDiv = [](Wide n, Wide d) {
      return static_cast<std::int64_t>(n >= 0 ? (n + d - 1) / d : -(-n / d));
    };
    lo = std::max(lo, ceilDiv(Wide{2} * dMajor * mLo - dMajor, Wide{2} * dMinor));
    hi = std::min(hi, ceilDiv(Wide{2} * dMajor * (mHi + 1) - dMajor, Wide{2} * dMinor) - 1);
  }
  if (lo > hi) return;

  const std::int64_t twoMajor = 2 * dMajor;
  const Wide numerator = Wide{2} * lo * dMinor + dMajor;
  std::int64_t m = dMajor == 0 ? 0 : static_cast<std::int64_t>(numerator / twoMajor);
  std::int64_t error = static_cast<std::int64_t>(numerator - Wide{twoMajor} * m);
  const int colour = g_adapter.colour;
  const unsigned pattern = g_adapter.linePattern;
  for (std::int64_t i = lo; i <= hi; ++i) {
    if (pattern & (0x8000u >> (i & 15))) {
      const std::int64_t major = major0 + majorStep * i;
      const std::int64_t minor = minor0 + minorStep * m;
      const std::int64_t x = xMajor ? major : minor;
      const std::int64_t y = xMajor ? minor : major;
      plot(x, y, colour);
      if (thick) {
        // The extra pixels lie across the line, beside the minor axis pixel.
        if (xMajor) {
          plot(x, y - kThickOffset, colour);
          plot(x, y + kThickOffset, colour);
        } else {
          plot(x - kThickOffset, y, colour);
          plot(x + kThickOffset, y, colour);
        }
      }
    }
    error += 2 * dMinor;
    if (error >= twoMajor) {
      error -= twoMajor;
      ++m;
    }
  }
}

void drawBitmapText(int x, int y, std::string_view text) {
  const int size = g_adapter.charSize;
  for (std::size_t n = 0; n < text.size(); ++n) {
    const auto& glyph = machine::detail::kGraphicsFont8x8[static_cast<std::uint8_t>(text[n])];
    const std::int64_t cellX = x + static_cast<std::int64_t>(n) * kBitmapCell * size;
    if (cellX >= kWidth) break;
    if (cellX + kBitmapCell * size <= 0) continue;
    for (int row = 0; row < kBitmapCell; ++row) {
      for (int column = 0; column < kBitmapCell; ++column) {
        if (!(glyph[row] & (0x80 >> column))) continue;
        for (int sy = 0; sy < size; ++sy) {
          for (int sx = 0; sx < size; ++sx) {
            plot(cellX + column * size + sx, std::int64_t{y} + row * size + sy, g_adapter.colour);
          }
        }
      }
    }
  }
}

// Strokes scaled so that the capitals are kStrokedPixelsPerSize pixels high
// per size step; drawn as solid thin lines whatever the line style.
void drawStrokedText(int x, int y, std::string_view text) {
  const StrokedFont& font = *g_adapter.scriptFont;
  const double scale =
      static_cast<double>(g_adapter.charSize * kStrokedPixelsPerSize) / font.capHeight;
  const unsigned savedPattern = g_adapter.linePattern;
  const int savedThickness = g_adapter.thickness;
  g_adapter.linePattern = kSolidPattern;
  g_adapter.thickness = NormWidth;
  auto toPixel = [&](long units) { return static_cast<std::int64_t>(std::lround(units * scale)); };
  long penUnits = 0;
  for (char ch : text) {
    const StrokedFont::Glyph& glyph = font.glyphs[static_cast<std::uint8_t>(ch)];
    bool haveLast = false;
    std::int64_t lastX = 0, lastY = 0;
    for (std::size_t p = glyph.first; p < glyph.first + glyph.count; ++p) {
      const int ux = font.points[2 * p];
      const int uy = font.points[2 * p + 1];
      if (ux == formats::strokefont::kPenUp) {
        haveLast = false;
        continue;
      }
      const std::int64_t px = x + toPixel(penUnits + ux);
      const std::int64_t py = y + toPixel(uy);
      if (haveLast) drawLine(lastX, lastY, px, py);
      lastX = px;
      lastY = py;
      haveLast = true;
    }
    penUnits += glyph.advance;
  }
  g_adapter.linePattern = savedPattern;
  g_adapter.thickness = savedThickness;
}

}  // namespace

const void* builtInVgaDriver() { return formats::driver::kVgaDescriptor.data(); }

int registerbgidriver(const void* driver) {
  auto parsed = formats::driver::parseDescriptor(static_cast<const std::uint8_t*>(driver),
                                                 formats::driver::kDescriptorBytes);
  if (!parsed || parsed->driver != VGA) {
    setResult(grInvalidDriver);
    return grInvalidDriver;
  }
  g_adapter.driverRegistered = true;
  return VGA;
}

void initgraph(int& driver, int& mode, std::string_view path) {
  auto fail = [&](int code) {
    setResult(code);
    driver = code;
  };
  if (driver != DETECT && driver != VGA) return fail(grInvalidDriver);
  if (driver == DETECT) mode = VGAMED;

  std::string directory(path);
  if (!directory.empty()) {
    const char last = directory.back();
    if (last != '\\' && last != ':' && last != '/') directory += '\\';
  }
  if (!g_adapter.driverRegistered) {
    auto bytes = readDosFile(directory + std::string(kDriverFileName));
    if (!bytes) return fail(grFileNotFound);
    auto parsed = formats::driver::parseDescriptor(bytes->data(), bytes->size());
    if (!parsed || parsed->driver != VGA) return fail(grInvalidDriver);
  }
  // The adapter has exactly one mode, the one the descriptor lists.
  if (mode != formats::driver::kVgaMed.number) return fail(grInvalidMode);

  driver = VGA;
  const bool sameDirectory = directory == g_adapter.driverDirectory;
  g_adapter.driverDirectory = directory;
  if (!sameDirectory) g_adapter.scriptFont.reset();
  for (auto& page : g_pages) page.fill(0);
  g_adapter.initialised = true;
  g_adapter.activePage = 0;
  g_adapter.visualPage = 0;
  g_adapter.colour = 15;
  g_adapter.lineStyle = SolidLn;
  g_adapter.linePattern = kSolidPattern;
  g_adapter.thickness = NormWidth;
  g_adapter.fillStyle = SolidFill;
  g_adapter.fillColour = 15;
  g_adapter.font = DefaultFont;
  g_adapter.charSize = 1;
  g_adapter.result = grOk;
  machine::detail::setDisplayMode(machine::DisplayMode::Graphics);
}

int graphresult() {
  const int result = g_adapter.result;
  g_adapter.result = grOk;
  return result;
}

std::string grapherrormsg(int code) {
  // Code page 437: \x81 = ü, \x84 = ä, \x94 = ö.
  switch (code) {
    case grOk:
      return "Kein Fehler";
    case grNoInitGraph:
      return "Grafik nicht initialisiert (InitGraph aufrufen)";
    case grNotDetected:
      return "Keine Grafikkarte gefunden";
    case grFileNotFound:
      return "Grafiktreiber-Datei nicht gefunden (EGAVGA.BGI)";
    case grInvalidDriver:
      return "Ung\x81ltige Grafiktreiber-Datei (EGAVGA.BGI)";
    case grNoLoadMem:
      return "Zu wenig Speicher zum Laden des Grafiktreibers";
    case grNoScanMem:
      return "Zu wenig Speicher zum F\x81llen (Scan)";
    case grNoFloodMem:
      return "Zu wenig Speicher zum F\x81llen (Flood)";
    case grFontNotFound:
      return "Zeichensatz-Datei nicht gefunden (TSCR.CHR)";
    case grNoFontMem:
      return "Zu wenig Speicher zum Laden des Zeichensatzes";
    case grInvalidMode:
      return "Ung\x81ltiger Grafikmodus f\x81r diesen Treiber";
    case grError:
      return "Grafikfehler";
    case grIOerror:
      return "Ein-/Ausgabefehler der Grafik";
    case grInvalidFont:
      return "Ung\x81ltige Zeichensatz-Datei (TSCR.CHR)";
    case grInvalidFontNum:
      return "Ung\x81ltige Zeichensatz-Nummer";
    case grInvalidDeviceNum:
      return "Ung\x81ltige Ger\x84tenummer";
    case grInvalidVersion:
      return "Ung\x81ltige Versionsnummer";
    default:
      return "Grafikfehler Nr. " + std::to_string(code);
  }
}

void closegraph() {
  if (!g_adapter.initialised) return;
  g_adapter.initialised = false;
  g_adapter.scriptFont.reset();
  // Back to text mode 3 as the BIOS mode switch does it: an empty page,
  // the cursor at home. The console keeps its current colours.
  const std::uint8_t attr = crt::textAttr();
  crt::textmode(crt::kTextModeColour80);
  crt::setTextAttr(attr);
}

void setactivepage(int page) {
  if (!ready() || page < 0 || page >= kPages) return;
  g_adapter.activePage = page;
}

void setvisualpage(int page) {
  if (!ready() || page < 0 || page >= kPages) return;
  g_adapter.visualPage = page;
  screenChanged();
}

int getactivepage() { return g_adapter.activePage; }
int getvisualpage() { return g_adapter.visualPage; }

void cleardevice() {
  if (!ready()) return;
  g_pages[static_cast<std::size_t>(g_adapter.activePage)].fill(0);
  notifyIfVisible();
}

void setcolor(int colour) { g_adapter.colour = colour & kColourMask; }
int getcolor() { return g_adapter.colour; }

void setlinestyle(int style, unsigned pattern, int thickness) {
  unsigned bits;
  switch (style) {
    case SolidLn:
      bits = kSolidPattern;
      break;
    case DottedLn:
      bits = kDottedPattern;
      break;
    case CenterLn:
      bits = kCenterPattern;
      break;
    case DashedLn:
      bits = kDashedPattern;
      break;
    case UserBitLn:
      bits = pattern & 0xFFFF;
      break;
    default:
      setResult(grError);
      return;
  }
  if (thickness != NormWidth && thickness != ThickWidth) {
    setResult(grError);
    return;
  }
  g_adapter.lineStyle = style;
  g_adapter.linePattern = bits;
  g_adapter.thickness = thickness;
}

void line(int x1, int y1, int x2, int y2) {
  if (!ready()) return;
  drawLine(x1, y1, x2, y2);
  notifyIfVisible();
}

// Midpoint circle: eight symmetric octants, square pixels, solid.
void circle(int x, int y, int radius) {
  if (!ready() || radius < 0) return;
  const int colour = g_adapter.colour;
  const std::int64_t cx = x, cy = y;
  // A circle whose box misses the screen, or that holds the whole screen
  // inside it, draws nothing there.
  if (cx + radius < 0 || cy + radius < 0 || cx - radius >= kWidth || cy - radius >= kHeight) return;
  using Wide = __int128;
  const Wide farX = std::max(cx, kWidth - 1 - cx) + 1, farY = std::max(cy, kHeight - 1 - cy) + 1;
  const Wide inner = radius - 1;
  if (farX * farX + farY * farY < inner * inner) return;
  auto plot8 = [&](std::int64_t dx, std::int64_t dy) {
    plot(cx + dx, cy + dy, colour);
    plot(cx - dx, cy + dy, colour);
    plot(cx + dx, cy - dy, colour);
    plot(cx - dx, cy - dy, colour);
    plot(cx + dy, cy + dx, colour);
    plot(cx - dy, cy + dx, colour);
    plot(cx + dy, cy - dx, colour);
    plot(cx - dy, cy - dx, colour);
  };
  std::int64_t dx = radius, dy = 0, error = 1 - radius;
  while (dx >= dy) {
    plot8(dx, dy);
    ++dy;
    if (error < 0) {
      error += 2 * dy + 1;
    } else {
      --dx;
      error += 2 * (dy - dx) + 1;
    }
  }
  notifyIfVisible();
}

void setfillstyle(int pattern, int colour) {
  if (pattern != EmptyFill && pattern != SolidFill) {
    setResult(grError);
    return;
  }
  g_adapter.fillStyle = pattern;
  g_adapter.fillColour = colour & kColourMask;
}

void bar(int x1, int y1, int x2, int y2) {
  if (!ready()) return;
  const int left = std::max(std::min(x1, x2), 0), right = std::min(std::max(x1, x2), kWidth - 1);
  const int top = std::max(std::min(y1, y2), 0), bottom = std::min(std::max(y1, y2), kHeight - 1);
  if (left > right || top > bottom) return;
  const auto colour =
      static_cast<std::uint8_t>(g_adapter.fillStyle == EmptyFill ? 0 : g_adapter.fillColour);
  std::uint8_t* pixels = activePixels();
  for (int y = top; y <= bottom; ++y) {
    std::fill(pixels + y * kWidth + left, pixels + y * kWidth + right + 1, colour);
  }
  notifyIfVisible();
}

void putpixel(int x, int y, int colour) {
  if (!ready()) return;
  plot(x, y, colour & kColourMask);
  notifyIfVisible();
}

int getpixel(int x, int y) {
  if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return 0;
  return activePixels()[y * kWidth + x];
}

void settextstyle(int font, int /*direction*/, int size) {
  // Only horizontal text is drawn; the direction is accepted as given.
  if (font < 0 || font > kMaxFontNumber) {
    setResult(grInvalidFontNum);
    return;
  }
  size = std::clamp(size, 1, kMaxCharSize);
  if (font == TriplexScrFont) {
    if (!loadScriptFont()) return;  // the text style stays as it was
  } else if (font != DefaultFont) {
    // The other stroked fonts have no files in the driver directory.
    setResult(grFontNotFound);
    return;
  }
  g_adapter.font = font;
  g_adapter.charSize = size;
}

void outtextxy(int x, int y, std::string_view text) {
  if (!ready()) return;
  if (machine::detail::haveFrontEnd()) {
    machine::frontEnd().logText(g_adapter.activePage, x, y, g_adapter.colour, g_adapter.font,
                                g_adapter.charSize, std::string(text));
  }
  if (g_adapter.font == TriplexScrFont && g_adapter.scriptFont) {
    drawStrokedText(x, y, text);
  } else {
    drawBitmapText(x, y, text);
  }
  notifyIfVisible();
}

int textwidth(std::string_view text) {
  if (g_adapter.font == TriplexScrFont && g_adapter.scriptFont) {
    long units = 0;
    for (char ch : text)
      units += g_adapter.scriptFont->glyphs[static_cast<std::uint8_t>(ch)].advance;
    return static_cast<int>(std::lround(static_cast<double>(units) * g_adapter.charSize *
                                        kStrokedPixelsPerSize / g_adapter.scriptFont->capHeight));
  }
  return static_cast<int>(text.size()) * kBitmapCell * g_adapter.charSize;
}

int textheight(std::string_view /*text*/) {
  if (g_adapter.font == TriplexScrFont && g_adapter.scriptFont)
    return g_adapter.charSize * kStrokedPixelsPerSize;
  return kBitmapCell * g_adapter.charSize;
}

int getmaxx() { return kWidth - 1; }
int getmaxy() { return kHeight - 1; }

const std::uint8_t* pagePixels(int page) {
  return g_pages[static_cast<std::size_t>(std::clamp(page, 0, kPages - 1))].data();
}

}  // namespace graph

namespace machine::detail {

void resetGraphics() {
  graph::g_adapter = graph::Adapter{};
  for (auto& page : graph::g_pages) page.fill(0);
}

}  // namespace machine::detail
