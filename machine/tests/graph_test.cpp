// The 16-colour graphics adapter: initgraph and its results, the pages,
// clipping of every drawing operation, line patterns, circles, bars and
// text in both fonts.
#include "machine/graph.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "machine/crt.h"
#include "machine/src/internal.h"
#include "machine/tests/headless_fixture.h"

namespace {

using machinetest::HeadlessTest;

// One byte per pixel, one colour index each; getmaxx 639 and getmaxy 349 make this 640 * 350.
constexpr std::size_t kPageBytes = static_cast<std::size_t>(graph::kWidth) * graph::kHeight;

// Copies the page so the result stays fixed while later drawing changes the live pixels.
std::vector<std::uint8_t> page(int n) {
  const std::uint8_t* p = graph::pagePixels(n);
  return {p, p + kPageBytes};
}

int countColour(int n, int colour) {
  auto pixels = page(n);
  return static_cast<int>(std::count(pixels.begin(), pixels.end(), colour));
}

// Starts inverted (left past right, top past bottom) so the first lit pixel sets all four edges; a
// page without ink keeps left > right.
struct Box {
  int left = graph::kWidth, top = graph::kHeight, right = -1, bottom = -1;
};
// Colour 0 counts as background; any other index is ink.
Box inkBox(int n) {
  Box b;
  const std::uint8_t* p = graph::pagePixels(n);
  for (int y = 0; y < graph::kHeight; ++y) {
    for (int x = 0; x < graph::kWidth; ++x) {
      if (p[y * graph::kWidth + x] == 0) continue;
      b.left = std::min(b.left, x);
      b.right = std::max(b.right, x);
      b.top = std::min(b.top, y);
      b.bottom = std::max(b.bottom, y);
    }
  }
  return b;
}

// The pixels of a line as the plain definition gives them: along the
// longer axis every step, on the shorter one round(i * dMinor / dMajor)
// with halves away from the start; a pixel is drawn when bit 15 - (i mod
// 16) of the pattern is set. Only the pixels on the screen are kept.
std::set<std::pair<int, int>> referenceLine(long x1, long y1, long x2, long y2,
                                            unsigned pattern = 0xFFFF) {
  std::set<std::pair<int, int>> pixels;
  const long dx = std::labs(x2 - x1), dy = std::labs(y2 - y1);
  const bool xMajor = dx >= dy;
  const long dMajor = xMajor ? dx : dy, dMinor = xMajor ? dy : dx;
  const long sx = x2 >= x1 ? 1 : -1, sy = y2 >= y1 ? 1 : -1;
  for (long i = 0; i <= dMajor; ++i) {
    // Integer form of floor(i * dMinor / dMajor + 1/2). Example for (3,2)-(17,9): dMajor 14,
    // dMinor 7, and at i = 1 (14 + 14) / 28 = 1, so the exact half 0.5 goes to y = 3.
    const long m = dMajor == 0 ? 0 : (2 * i * dMinor + dMajor) / (2 * dMajor);
    const long x = x1 + sx * (xMajor ? i : m);
    const long y = y1 + sy * (xMajor ? m : i);
    // The pattern bit is tested before the clip, so the pattern phase counts from the true start
    // point even when that point is off the screen.
    if (!(pattern & (0x8000u >> (i % 16)))) continue;
    if (x >= 0 && y >= 0 && x < graph::kWidth && y < graph::kHeight) {
      pixels.insert({static_cast<int>(x), static_cast<int>(y)});
    }
  }
  return pixels;
}

// Same form as referenceLine, so the two sets compare directly.
std::set<std::pair<int, int>> drawnPixels(int n) {
  std::set<std::pair<int, int>> pixels;
  const std::uint8_t* p = graph::pagePixels(n);
  for (int y = 0; y < graph::kHeight; ++y) {
    for (int x = 0; x < graph::kWidth; ++x) {
      if (p[y * graph::kWidth + x] != 0) pixels.insert({x, y});
    }
  }
  return pixels;
}

// A machine in graphics mode, the driver files in the directory "Bgi".
class GraphTest : public HeadlessTest {
 protected:
  // The files are copied as "Bgi" but opened as "bgi", which checks the case-blind lookup.
  void SetUp() override {
    HeadlessTest::SetUp();
    dir.copyDriverFiles("Bgi");
    // The name is matched without regard to case, as on DOS.
    ASSERT_EQ(init((dir.path() / "bgi").string()), graph::grOk);
  }

  // driver and mode are read back after the call because initgraph writes into them: VGA and
  // VGAMED after DETECT, or the error code on failure.
  int init(const std::string& path, int driver = graph::VGA, int mode = graph::VGAMED) {
    graph::initgraph(driver, mode, path);
    lastDriver = driver;
    lastMode = mode;
    return graph::graphresult();
  }

  int lastDriver = 0;
  int lastMode = 0;
};

TEST_F(GraphTest, InitgraphStartsTheGraphicsScreenInItsDefaults) {
  EXPECT_EQ(machine::displayMode(), machine::DisplayMode::Graphics);
  EXPECT_EQ(lastDriver, graph::VGA);
  EXPECT_EQ(graph::getactivepage(), 0);
  EXPECT_EQ(graph::getvisualpage(), 0);
  EXPECT_EQ(graph::getcolor(), 15);
  EXPECT_EQ(graph::getmaxx(), 639);
  // Together with getmaxx this gives the 640 x 350 page that kPageBytes assumes.
  EXPECT_EQ(graph::getmaxy(), 349);
  EXPECT_EQ(graph::textheight("A"), 8);
  EXPECT_EQ(graph::textwidth("Abc"), 24);
  // Both pages start wholly in colour 0.
  EXPECT_EQ(countColour(0, 0) + countColour(1, 0), 2 * static_cast<int>(kPageBytes));
}

TEST_F(GraphTest, InitgraphResults) {
  dir.writeFile("bad/EGAVGA.BGI", "not a driver at all, just some text");
  dir.writeFile("empty/readme.txt", "x");
  struct Case {
    const char* what;
    std::string path;
    int driver, mode;
    int expected;
  };
  const std::string base = dir.path().string();
  const Case cases[] = {
      {"driver file present, path with backslash", base + "\\BGI\\", graph::VGA, 1, graph::grOk},
      {"driver detected", base + "/bgi", graph::DETECT, 0, graph::grOk},
      {"no driver file", base + "/empty", graph::VGA, 1, graph::grFileNotFound},
      {"directory missing", base + "/nowhere", graph::VGA, 1, graph::grFileNotFound},
      {"invalid driver file", base + "/bad", graph::VGA, 1, graph::grInvalidDriver},
      {"unknown driver number", base + "/bgi", 3, 1, graph::grInvalidDriver},
      {"mode the adapter lacks", base + "/bgi", graph::VGA, 2, graph::grInvalidMode},
  };
  for (const Case& c : cases) {
    // Each case starts from text mode, so a failure can be seen to leave the display in text mode.
    graph::closegraph();
    EXPECT_EQ(init(c.path, c.driver, c.mode), c.expected) << c.what;
    if (c.expected == graph::grOk) {
      EXPECT_EQ(lastDriver, graph::VGA) << c.what;
      EXPECT_EQ(lastMode, graph::VGAMED) << c.what;
    } else {
      // On failure initgraph stores the error code in the driver argument.
      EXPECT_EQ(lastDriver, c.expected) << c.what;  // the driver variable gets the error
      EXPECT_EQ(machine::displayMode(), machine::DisplayMode::Text) << c.what;
    }
  }
}

TEST_F(GraphTest, GraphresultIsResetByReadingIt) {
  graph::closegraph();
  EXPECT_EQ(init(dir.path().string() + "/missing"), graph::grFileNotFound);
  // Reading the result once resets it to grOk.
  EXPECT_EQ(graph::graphresult(), graph::grOk);
  // Drawing without open graphics draws nothing but sets grNoInitGraph.
  graph::line(0, 0, 1, 1);  // no graphics open
  EXPECT_EQ(graph::graphresult(), graph::grNoInitGraph);
  EXPECT_EQ(graph::graphresult(), graph::grOk);
}

TEST_F(GraphTest, RegisteredDriverNeedsNoFile) {
  // A fresh machine has no registered driver, so an empty path must look for the file in the
  // current directory.
  start("");                                   // a fresh machine: nothing registered
  EXPECT_EQ(init(""), graph::grFileNotFound);  // no driver in the current directory
  EXPECT_EQ(graph::registerbgidriver("garbage bytes, certainly no driver"), graph::grInvalidDriver);
  EXPECT_EQ(graph::graphresult(), graph::grInvalidDriver);
  // A valid image returns its driver number; after that, initgraph needs no driver file at all.
  EXPECT_EQ(graph::registerbgidriver(graph::builtInVgaDriver()), graph::VGA);
  EXPECT_EQ(init(""), graph::grOk);
  EXPECT_EQ(machine::displayMode(), machine::DisplayMode::Graphics);
  // With an empty path the font comes from the current directory.
  const std::filesystem::path previous = std::filesystem::current_path();
  // The font is loaded during settextstyle, so the directory only has to be current for that call
  // and is restored before checking.
  std::filesystem::current_path(dir.path() / "Bgi");
  graph::settextstyle(graph::TriplexScrFont, graph::HorizDir, 2);
  std::filesystem::current_path(previous);
  EXPECT_EQ(graph::graphresult(), graph::grOk);
  EXPECT_EQ(graph::textheight("A"), 20);
}

TEST_F(GraphTest, MessagesAreGermanForEveryResult) {
  EXPECT_EQ(graph::grapherrormsg(graph::grOk), "Kein Fehler");
  EXPECT_NE(graph::grapherrormsg(graph::grFileNotFound).find("nicht gefunden"), std::string::npos);
  EXPECT_NE(graph::grapherrormsg(graph::grInvalidDriver).find("Ung\x81ltige"), std::string::npos);
  std::set<std::string> distinct;
  // Every error code from -14 to -1 must map to its own message.
  for (int code = -14; code <= -1; ++code) distinct.insert(graph::grapherrormsg(code));
  EXPECT_EQ(distinct.size(), 14u);
}

TEST_F(GraphTest, ClosegraphGoesBackToAnEmptyTextScreen) {
  crt::setTextAttr(0x1E);
  crt::write("x");
  graph::closegraph();
  EXPECT_EQ(machine::displayMode(), machine::DisplayMode::Text);
  // The text screen is cleared to blanks in the default attribute with the cursor at the top left,
  // while textAttr keeps 0x1E.
  EXPECT_EQ(crt::textPage().cells[0][0].ch, ' ');
  EXPECT_EQ(crt::textPage().cells[0][0].attr, crt::kDefaultAttribute);
  EXPECT_EQ(crt::wherex(), 1);
  EXPECT_EQ(crt::wherey(), 1);
  EXPECT_EQ(crt::textAttr(), 0x1E);  // the console keeps its colours
}

TEST_F(GraphTest, DrawingOnTheActivePageLeavesTheOtherAlone) {
  // Page 1 is drawn on while page 0 stays visible.
  graph::setactivepage(1);
  graph::setfillstyle(graph::SolidFill, 4);
  graph::bar(0, 0, 639, 349);
  graph::line(0, 0, 639, 349);
  graph::circle(320, 175, 100);
  graph::putpixel(5, 5, 2);
  graph::outtextxy(10, 10, "Seite");
  EXPECT_EQ(countColour(0, 0), static_cast<int>(kPageBytes));
  EXPECT_EQ(graph::getpixel(5, 5), 2);
  EXPECT_EQ(graph::getvisualpage(), 0);
  graph::setvisualpage(1);
  EXPECT_EQ(graph::getvisualpage(), 1);
  graph::setactivepage(0);
  graph::cleardevice();
  // Page 1 keeps the bar colour 4 everywhere except the white (15) line, circle and text pixels
  // and the one pixel of colour 2.
  EXPECT_EQ(countColour(1, 4), static_cast<int>(kPageBytes) - countColour(1, 15) - 1);
  graph::setactivepage(1);
  graph::cleardevice();
  EXPECT_EQ(countColour(1, 0), static_cast<int>(kPageBytes));
}

TEST_F(GraphTest, LinesGiveTheSamePixelsClippedOrNot) {
  struct Case {
    long x1, y1, x2, y2;
  };
  // The cases cover reversed ends, a single point, lines far off the screen and ends at the 16-bit
  // extremes, where a clipping step could round differently from the plain definition.
  const Case cases[] = {
      {0, 0, 639, 349},
      {639, 349, 0, 0},
      {10, 10, 10, 10},
      {-1000, 175, 2000, 175},
      {320, -30000, 320, 30000},
      {-32768, -32768, 32767, 32767},
      {-32768, 100, 32767, -200},
      {32767, 5, -32768, 300},
      {700, 0, 800, 300},
      {-5, -5, -100, 400},
      {3, 2, 17, 9},
      {100, 300, 90, -32768},
      {-32768, 349, 639, 340},
      {-20000, -20001, 20000, 20001},
  };
  // 0xCCCC is the dotted pattern: two bits on, two off.
  for (unsigned pattern : {0xFFFFu, 0xCCCCu}) {
    graph::setlinestyle(pattern == 0xFFFF ? graph::SolidLn : graph::DottedLn, 0, graph::NormWidth);
    for (const Case& c : cases) {
      graph::cleardevice();
      graph::line(int(c.x1), int(c.y1), int(c.x2), int(c.y2));
      EXPECT_EQ(drawnPixels(0), referenceLine(c.x1, c.y1, c.x2, c.y2, pattern))
          << "line (" << c.x1 << "," << c.y1 << ")-(" << c.x2 << "," << c.y2 << ") pattern "
          << std::hex << pattern;
    }
  }
}

TEST_F(GraphTest, DottedLineRepeatsTwoOnTwoOff) {
  graph::setcolor(14);
  graph::setlinestyle(graph::DottedLn, 0, graph::NormWidth);
  graph::line(0, 10, 15, 10);
  std::string dots;
  for (int x = 0; x < 16; ++x) dots += graph::getpixel(x, 10) == 14 ? '#' : '.';
  // The pattern begins with its top bit at the first pixel, so the line opens with two set pixels.
  EXPECT_EQ(dots, "##..##..##..##..");
}

TEST_F(GraphTest, ThickLinesAreThreePixelsAcross) {
  graph::setlinestyle(graph::SolidLn, 0, graph::ThickWidth);
  graph::line(10, 20, 50, 20);
  graph::line(100, -50, 100, 400);
  // The horizontal line is 41 pixels long times 3 rows; the vertical one is clipped to 350 rows
  // times 3 columns; they do not overlap, giving 123 + 1050 = 1173.
  EXPECT_EQ(countColour(0, 15), 41 * 3 + 350 * 3);
  EXPECT_EQ(graph::getpixel(30, 19), 15);
  EXPECT_EQ(graph::getpixel(30, 21), 15);
  EXPECT_EQ(graph::getpixel(99, 0), 15);
  EXPECT_EQ(graph::getpixel(101, 349), 15);
}

TEST_F(GraphTest, CircleIsSymmetricAndRound) {
  for (int radius : {1, 2, 7, 50, 170}) {
    graph::cleardevice();
    graph::circle(320, 175, radius);
    auto pixels = drawnPixels(0);
    ASSERT_FALSE(pixels.empty());
    for (auto [x, y] : pixels) {
      const int dx = x - 320, dy = y - 175;
      // Mirroring across both axes and swapping dx with dy must give drawn pixels too; pixels are
      // treated as square here.
      EXPECT_TRUE(pixels.count({320 - dx, 175 + dy}) && pixels.count({320 + dx, 175 - dy}) &&
                  pixels.count({320 + dy, 175 + dx}))
          << "radius " << radius << " pixel " << dx << "," << dy;
      const double distance = std::sqrt(double(dx * dx + dy * dy));
      // Every pixel must lie within 0.75 of the true radius.
      EXPECT_LT(std::abs(distance - radius), 0.75) << "radius " << radius;
    }
    EXPECT_TRUE(pixels.count({320 + radius, 175}) && pixels.count({320, 175 - radius}));
  }
}

TEST_F(GraphTest, CirclesAreClippedAtTheEdges) {
  graph::circle(0, 0, 10);  // a quarter on the screen
  EXPECT_EQ(graph::getpixel(10, 0), 15);
  EXPECT_EQ(graph::getpixel(0, 10), 15);
  const int quarter = countColour(0, 15);
  graph::cleardevice();
  graph::circle(320, 175, 10);
  // The clipped quarter has fewer than half the pixels of the whole circle.
  EXPECT_LT(quarter, countColour(0, 15) / 2);
  graph::cleardevice();
  graph::circle(-32768, -32768, 100);  // wholly outside
  // The whole screen lies inside this circle, so no part of its outline is on it.
  graph::circle(320, 175, 32767);      // holds the whole screen
  EXPECT_EQ(countColour(0, 15), 0);
  // Its top point is exactly 30175 - 30000 = 175, one pixel on the screen with nothing above it.
  graph::circle(320, 30175, 30000);  // a huge circle touching the screen from below
  EXPECT_EQ(graph::getpixel(320, 175), 15);
  EXPECT_EQ(graph::getpixel(320, 174), 0);
}

TEST_F(GraphTest, BarFillsInclusiveCornersInAnyOrderClipped) {
  graph::setfillstyle(graph::SolidFill, 16 + 9);  // colours are taken modulo 16
  // Corners are swapped on both axes; columns 5..10 and rows 15..20 give 6 * 6 = 36 pixels in
  // colour 25 mod 16 = 9.
  graph::bar(10, 20, 5, 15);
  EXPECT_EQ(countColour(0, 9), 36);
  EXPECT_EQ(inkBox(0).left, 5);
  EXPECT_EQ(inkBox(0).bottom, 20);
  graph::bar(-32768, 340, 32767, 32767);
  // Clipped to rows 340..349: 10 rows of 640.
  EXPECT_EQ(countColour(0, 9), 36 + 640 * 10);
  graph::setfillstyle(graph::EmptyFill, 9);
  // EmptyFill paints in colour 0 whatever the fill colour, so this clears the page.
  graph::bar(-5, -5, 700, 400);
  EXPECT_EQ(countColour(0, 0), static_cast<int>(kPageBytes));
}

TEST_F(GraphTest, PixelsOutsideTheScreenAreIgnored) {
  const int far[][2] = {{-1, 0}, {0, -1}, {640, 0}, {0, 350}, {-32768, -32768}, {32767, 32767}};
  for (const auto& p : far) {
    graph::putpixel(p[0], p[1], 15);
    // getpixel off the screen reads 0.
    EXPECT_EQ(graph::getpixel(p[0], p[1]), 0);
  }
  EXPECT_EQ(countColour(0, 0), static_cast<int>(kPageBytes));
  graph::putpixel(639, 349, 16 + 3);
  // 19 mod 16 = 3.
  EXPECT_EQ(graph::getpixel(639, 349), 3);
}

TEST_F(GraphTest, DefaultFontDrawsTheBitmapAtItsSize) {
  graph::setcolor(12);
  graph::outtextxy(100, 50, "A");
  for (int row = 0; row < 8; ++row) {
    for (int column = 0; column < 8; ++column) {
      // Bit 7 of each font row is the leftmost column.
      const bool set = machine::detail::kGraphicsFont8x8['A'][row] & (0x80 >> column);
      EXPECT_EQ(graph::getpixel(100 + column, 50 + row), set ? 12 : 0) << row << "," << column;
    }
  }
  graph::cleardevice();
  graph::settextstyle(graph::DefaultFont, graph::HorizDir, 3);
  EXPECT_EQ(graph::textheight("A"), 24);
  graph::outtextxy(100, 50, "A");
  for (int row = 0; row < 24; ++row) {
    // At size 3 each font bit becomes a 3 x 3 block, so screen column 3 shows font column 1.
    const bool set = machine::detail::kGraphicsFont8x8['A'][row / 3] & (0x80 >> 1);
    EXPECT_EQ(graph::getpixel(100 + 3, 50 + row), set ? 12 : 0) << row;
  }
  // Text running off every edge draws what is on the screen.
  graph::outtextxy(-20, -5, "Rand");
  graph::outtextxy(630, 345, "Rand");
  graph::outtextxy(-32768, 32767, "Rand");
}

TEST_F(GraphTest, ScriptFontIsAboutTwentyPixelsHighAtSizeTwo) {
  graph::settextstyle(graph::TriplexScrFont, graph::HorizDir, 2);
  ASSERT_EQ(graph::graphresult(), graph::grOk);
  EXPECT_EQ(graph::textheight("H"), 20);
  graph::outtextxy(100, 100, "H");
  Box b = inkBox(0);
  // The cell keeps its top quarter free: a text redrawn at the same place
  // covers all the ink of the old one, also where only rows below y are
  // cleared.
  EXPECT_GE(b.top, 105);
  EXPECT_NEAR(b.bottom - b.top + 1, 13, 2);
  EXPECT_NEAR(b.right - b.left + 1, graph::textwidth("H"), 8);
  // Umlauts and sharp s are drawn, the dots above the letter.
  for (const char* word : {"\x84", "\x94", "\x81", "\x8E", "\x99", "\x9A", "\xE1"}) {
    graph::cleardevice();
    graph::outtextxy(100, 100, word);
    EXPECT_GT(countColour(0, 15), 10) << int(static_cast<unsigned char>(word[0]));
  }
  graph::cleardevice();
  graph::outtextxy(100, 100, "\x8E");  // Ä
  Box umlaut = inkBox(0);
  graph::cleardevice();
  graph::outtextxy(100, 100, "A");
  // The umlaut's ink starts higher than the plain letter's, from the dots.
  EXPECT_LT(umlaut.top, inkBox(0).top);
  graph::settextstyle(graph::TriplexScrFont, graph::HorizDir, 1);
  EXPECT_EQ(graph::textheight("H"), 10);
}

TEST_F(GraphTest, MissingScriptFontKeepsTheBitmapFont) {
  // The driver files are copied under a lower-case script font name; removing it makes the font
  // unavailable.
  std::filesystem::remove(dir.path() / "Bgi" / "tscr.chr");
  graph::settextstyle(graph::TriplexScrFont, graph::HorizDir, 2);
  EXPECT_EQ(graph::graphresult(), graph::grFontNotFound);
  // The failed settextstyle leaves the 8-pixel bitmap font in place.
  EXPECT_EQ(graph::textheight("A"), 8);
  graph::outtextxy(0, 0, "A");
  EXPECT_LT(inkBox(0).bottom, 8);
  // An unreadable file is reported as an invalid font.
  dir.writeFile("Bgi/TSCR.CHR", "SIMCHR but nothing more");
  graph::settextstyle(graph::TriplexScrFont, graph::HorizDir, 2);
  EXPECT_EQ(graph::graphresult(), graph::grInvalidFont);
}

TEST_F(GraphTest, OuttextxyIsLogged) {
  graph::setactivepage(1);
  graph::setcolor(14);
  graph::settextstyle(graph::TriplexScrFont, graph::HorizDir, 2);
  graph::outtextxy(70, 50,
                   "Gr\x81\xE1"
                   "e");
  // The logs must be closed before the file is read back complete.
  machine::frontEnd().programEnding(0, false);  // closes the logs
  auto lines = simtest::readLogLines(dir.path() / "text.log");
  ASSERT_EQ(lines.size(), 1u);
  // The line carries the page, position, colour and size set above, followed by the text in
  // readable letters rather than the code-page bytes.
  EXPECT_EQ(lines[0], "1 70 50 14 7 2 Grüße");
}

}  // namespace
