// Converts a Hershey font in .jhf form (glyphs for the ASCII characters
// 32..126 in order) into the stroked font file "tscr.chr" (see
// stroke_font_format.h). The German letters the font lacks are composed
// from its own glyphs: the umlauts from the base letter plus two copies of
// the dot of "i", and the sharp s from the script "f" (the long s) joined
// to "s", as it is written by hand.
//
// Usage: strokefontgen FONT.jhf OUT.chr [PREVIEW.pgm]

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "machine/formats/stroke_font_format.h"

namespace {

namespace fmt = formats::strokefont;

struct Point {
  int x, y;
  bool penUp;  // starts a new polyline; x, y unused
};

struct Glyph {
  int left = 0, right = 0;    // horizontal bounds (advance = right - left)
  std::vector<Point> points;  // Hershey coordinates (y downward, baseline +9)
  bool present = false;
};

constexpr int kFirstAscii = 32;
constexpr int kHersheyCoordinateBase = 'R';

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "strokefontgen: %s\n", message.c_str());
  std::exit(1);
}

// A glyph record: 5 characters glyph number, 3 characters vertex count,
// then the vertices as pairs of characters (value - 'R'); the first pair
// holds the left and right bounds, " R" lifts the pen. Long records may
// continue on the following lines.
std::vector<Glyph> parseJhf(const std::string& path) {
  std::ifstream in(path);
  if (!in) fail("cannot open " + path);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  std::vector<Glyph> glyphs;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].size() < 8) continue;
    int count = std::atoi(lines[i].substr(5, 3).c_str());
    std::string data = lines[i].substr(8);
    while (data.size() < static_cast<std::size_t>(2 * count) && i + 1 < lines.size()) {
      data += lines[++i];
    }
    if (count < 1 || data.size() < static_cast<std::size_t>(2 * count)) {
      fail(path + ": broken glyph record at line " + std::to_string(i + 1));
    }
    Glyph g;
    g.present = true;
    g.left = data[0] - kHersheyCoordinateBase;
    g.right = data[1] - kHersheyCoordinateBase;
    for (int v = 1; v < count; ++v) {
      char cx = data[static_cast<std::size_t>(2 * v)];
      char cy = data[static_cast<std::size_t>(2 * v + 1)];
      if (cx == ' ' && cy == 'R') {
        g.points.push_back({0, 0, true});
      } else {
        g.points.push_back({cx - kHersheyCoordinateBase, cy - kHersheyCoordinateBase, false});
      }
    }
    glyphs.push_back(g);
  }
  if (glyphs.size() < 95) fail(path + ": expected 95 glyphs for ASCII 32..126");
  return glyphs;
}

struct Box {
  int minX = 1000, maxX = -1000, minY = 1000, maxY = -1000;
};
Box inkBox(const Glyph& g) {
  Box b;
  for (const Point& p : g.points) {
    if (p.penUp) continue;
    b.minX = std::min(b.minX, p.x);
    b.maxX = std::max(b.maxX, p.x);
    b.minY = std::min(b.minY, p.y);
    b.maxY = std::max(b.maxY, p.y);
  }
  return b;
}

// The polylines of g that lie wholly above yLimit (the dot of "i").
std::vector<Point> strokesAbove(const Glyph& g, int yLimit) {
  std::vector<Point> out, current;
  bool above = true;
  auto flush = [&] {
    if (!current.empty() && above) {
      out.push_back({0, 0, true});
      out.insert(out.end(), current.begin(), current.end());
    }
    current.clear();
    above = true;
  };
  for (const Point& p : g.points) {
    if (p.penUp) {
      flush();
      continue;
    }
    current.push_back(p);
    if (p.y >= yLimit) above = false;
  }
  flush();
  return out;
}

void appendShifted(Glyph& g, const std::vector<Point>& pts, int dx, int dy) {
  for (const Point& p : pts) {
    g.points.push_back(p.penUp ? p : Point{p.x + dx, p.y + dy, false});
  }
}

// The base letter with two dots, centred over its ink, dotY the height of
// the dots' centre. The script slants to the right, so the dots move
// right with their height above the letter's middle.
Glyph withUmlaut(const Glyph& base, const std::vector<Point>& dot, int dotX, int dotY, int dotY0,
                 int gap) {
  Glyph g = base;
  Box b = inkBox(base);
  constexpr double kSlant = 0.3;  // units to the right per unit upward
  double middleY = (b.minY + b.maxY) / 2.0;
  int cx = static_cast<int>((b.minX + b.maxX) / 2.0 + kSlant * (middleY - dotY) + 0.5);
  appendShifted(g, dot, cx - gap - dotX, dotY - dotY0);
  appendShifted(g, dot, cx + gap - dotX, dotY - dotY0);
  return g;
}

// "f" (the long s of the script) followed by "s", the connecting stroke of
// "s" starting where the main stroke of "f" (its first polyline) ends.
Glyph sharpS(const Glyph& f, const Glyph& s) {
  Glyph g = f;
  auto firstPenUp =
      std::find_if(f.points.begin(), f.points.end(), [](const Point& p) { return p.penUp; });
  if (firstPenUp == f.points.begin() || s.points.empty())
    fail("unexpected strokes of \"f\" or \"s\"");
  Point fEnd = *(firstPenUp - 1);
  Point sStart = s.points.front();
  int dx = fEnd.x - sStart.x;
  int dy = fEnd.y - sStart.y;
  g.points.push_back({0, 0, true});
  appendShifted(g, s.points, dx, dy);
  g.right = s.right + dx;
  return g;
}

void put16(std::vector<std::uint8_t>& out, unsigned v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

// A picture of all glyphs for checking the conversion by eye.
void writePreview(const std::string& path, const std::vector<Glyph>& table, int top) {
  constexpr int kCell = 48, kColumns = 16;
  int width = kCell * kColumns, height = kCell * 16;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width * height), 255);
  auto plot = [&](int x, int y) {
    if (x >= 0 && y >= 0 && x < width && y < height)
      pixels[static_cast<std::size_t>(y * width + x)] = 0;
  };
  for (int code = 0; code < 256; ++code) {
    const Glyph& g = table[static_cast<std::size_t>(code)];
    int ox = (code % kColumns) * kCell + 12 - g.left, oy = (code / kColumns) * kCell + 8 - top;
    const Point* last = nullptr;
    for (const Point& p : g.points) {
      if (p.penUp) {
        last = nullptr;
        continue;
      }
      if (last != nullptr) {
        int steps = std::max(std::abs(p.x - last->x), std::abs(p.y - last->y)) * 2 + 1;
        for (int i = 0; i <= steps; ++i) {
          plot(ox + last->x + (p.x - last->x) * i / steps,
               oy + last->y + (p.y - last->y) * i / steps);
        }
      }
      last = &p;
    }
  }
  std::ofstream out(path, std::ios::binary);
  out << "P5\n" << width << " " << height << "\n255\n";
  out.write(reinterpret_cast<const char*>(pixels.data()),
            static_cast<std::streamsize>(pixels.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) fail("usage: strokefontgen FONT.jhf OUT.chr [PREVIEW.pgm]");
  std::vector<Glyph> ascii = parseJhf(argv[1]);
  std::vector<Glyph> table(fmt::kGlyphs);
  for (int c = kFirstAscii; c < kFirstAscii + 95; ++c) {
    table[static_cast<std::size_t>(c)] = ascii[static_cast<std::size_t>(c - kFirstAscii)];
  }
  auto at = [&](unsigned char c) -> const Glyph& { return table[c]; };

  // Vertical metrics: the top line is the top of the capitals, digits and
  // ascenders; the baseline the bottom of letters without descenders.
  int top = 0, baseline = 0, bottom = 0;
  for (char c : std::string("ABCDEFHIKLMNOPRSTUVWXbdhkl0123456789"))
    top = std::min(top, inkBox(at(c)).minY);
  for (char c : std::string("acemnorsuvwx")) baseline = std::max(baseline, inkBox(at(c)).maxY);
  for (int c = kFirstAscii; c < kFirstAscii + 95; ++c)
    bottom = std::max(bottom, inkBox(at(c)).maxY);

  // German letters (code page 437 codes).
  std::vector<Point> dot = strokesAbove(at('i'), 0);
  if (dot.empty()) fail("the font's \"i\" has no dot");
  Glyph dotGlyph;
  dotGlyph.points = dot;
  Box dotBox = inkBox(dotGlyph);
  int dotX = (dotBox.minX + dotBox.maxX) / 2, dotY = (dotBox.minY + dotBox.maxY) / 2;
  int capitalDotY = top - (dotBox.maxY - dotBox.minY) - 2;
  struct Umlaut {
    unsigned char code, base;
  };
  for (Umlaut u : {Umlaut{0x84, 'a'}, Umlaut{0x94, 'o'}, Umlaut{0x81, 'u'}}) {
    table[u.code] = withUmlaut(at(u.base), dot, dotX, dotY, dotY, 2);
  }
  for (Umlaut u : {Umlaut{0x8E, 'A'}, Umlaut{0x99, 'O'}, Umlaut{0x9A, 'U'}}) {
    table[u.code] = withUmlaut(at(u.base), dot, dotX, capitalDotY, dotY, 3);
  }
  table[0xE1] = sharpS(at('f'), at('s'));

  // The character cell starts a little above the highest stroke of any
  // character (brackets, tall letters, the dots of the capital umlauts):
  // text placed at y leaves rows free below y before its ink begins, so a
  // text drawn again at the same place covers all of the old one's ink.
  int inkTop = capitalDotY - (dotBox.maxY - dotBox.minY);
  for (int c = kFirstAscii; c < kFirstAscii + 95; ++c)
    inkTop = std::min(inkTop, inkBox(at(static_cast<unsigned char>(c))).minY);
  // A quarter of the cell stays free above the ink (five rows at size 2).
  top = inkTop - ((baseline - inkTop) / 3 + 1);

  // Write the file.
  std::vector<std::uint8_t> out;
  for (int i = 0; i < 6; ++i) out.push_back(static_cast<std::uint8_t>(fmt::kMagic[i]));
  out.push_back(0x1A);
  out.push_back(fmt::kFormatVersion);
  out.push_back(static_cast<std::uint8_t>(baseline - top));
  out.push_back(static_cast<std::uint8_t>(bottom - baseline));
  std::vector<std::uint8_t> points;
  std::size_t pointCount = 0;
  std::vector<std::uint8_t> entries;
  for (std::size_t code = 0; code < fmt::kGlyphs; ++code) {
    const Glyph& g = table[code];
    std::size_t first = pointCount;
    for (const Point& p : g.points) {
      int x = p.penUp ? fmt::kPenUp : p.x - g.left;
      int y = p.penUp ? 0 : p.y - top;
      if (!p.penUp && (x < -127 || x > 127 || y < -128 || y > 127))
        fail("glyph " + std::to_string(code) + " too large");
      points.push_back(static_cast<std::uint8_t>(static_cast<std::int8_t>(x)));
      points.push_back(static_cast<std::uint8_t>(static_cast<std::int8_t>(y)));
      ++pointCount;
    }
    int advance = g.present ? g.right - g.left : 0;
    if (advance < 0 || advance > 255 || pointCount > 0xFFFF) fail("font too large");
    entries.push_back(static_cast<std::uint8_t>(advance));
    put16(entries, static_cast<unsigned>(first));
    put16(entries, static_cast<unsigned>(pointCount - first));
  }
  put16(out, static_cast<unsigned>(pointCount));
  out.insert(out.end(), entries.begin(), entries.end());
  out.insert(out.end(), points.begin(), points.end());

  std::ofstream file(argv[2], std::ios::binary);
  file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  file.close();
  if (!file) fail(std::string("cannot write ") + argv[2]);
  if (argc == 4) writePreview(argv[3], table, top);
  return 0;
}
