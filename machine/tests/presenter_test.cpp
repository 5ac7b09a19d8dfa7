// The presenter shared by the window and the browser: where the picture
// sits at any screen size, the sharp scaler, the frames of the blink phases
// with the area that changed, and the screen picture with its folder.
#include "machine/present/presenter.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "headless_fixture.h"
#include "machine/crt.h"
#include "machine/graph.h"
#include "machine/src/internal.h"
#include "machine/testing/sim_run.h"
#include "machine/tests/png_decode.h"
#include "machine/vga.h"

namespace machine::present {
// Readable failures.
void PrintTo(const Rect& r, std::ostream* out) {
  *out << r.width << "x" << r.height << " at " << r.x << "," << r.y;
}
// GoogleTest calls these to print a Rect or Placement when an EXPECT_EQ on them fails.
void PrintTo(const Placement& p, std::ostream* out) {
  PrintTo(p.picture, out);
  *out << " enlarged " << p.enlarge;
}
}  // namespace machine::present

namespace {

namespace fs = std::filesystem;
using machine::Frame;
using machine::present::noticeStrip;
using machine::present::NoticeStrip;
using machine::present::Placement;
using machine::present::placePicture;
using machine::present::Rect;

struct Size {
  int width, height;
};

// The machine's screens: text, 16-colour graphics, mode 13h.
constexpr Size kScreens[] = {{720, 400}, {640, 350}, {320, 200}};
// Projectors, laptops, a full-HD screen and a tablet held upright.
constexpr Size kDisplays[] = {{1024, 768}, {1280, 800}, {1366, 768}, {1920, 1080}, {768, 1024},
                              {720, 400},  {1440, 800}, {800, 600},  {300, 200},   {1, 1}};

TEST(PresenterPlacement, FillsTheAreaWithSquarePixelsCentred) {
  for (const Size screen : kScreens) {
    for (const Size area : kDisplays) {
      const Placement placement =
          placePicture(screen.width, screen.height, area.width, area.height);
      const Rect& p = placement.picture;
      const std::string what = std::to_string(screen.width) + "x" + std::to_string(screen.height) +
                               " in " + std::to_string(area.width) + "x" +
                               std::to_string(area.height);
      // The picture fills the area along one side and fits inside it along the other.
      EXPECT_TRUE(p.width == area.width || p.height == area.height) << what << ": fills one side";
      EXPECT_LE(p.width, area.width) << what;
      EXPECT_LE(p.height, area.height) << what;
      // The picture is centred with integer division, so an odd leftover puts the extra pixel
      // after the picture.
      EXPECT_EQ(p.x, (area.width - p.width) / 2) << what;
      EXPECT_EQ(p.y, (area.height - p.height) / 2) << what;
      // Square pixels: only the rounding of one side to whole pixels.
      const long skew =
          static_cast<long>(p.width) * screen.height - static_cast<long>(p.height) * screen.width;
      EXPECT_LE(std::labs(skew), std::max(screen.width, screen.height)) << what;
      // The whole-number enlargement covers the picture, one less does not.
      EXPECT_GE(screen.width * placement.enlarge, p.width) << what;
      EXPECT_GE(screen.height * placement.enlarge, p.height) << what;
      if (placement.enlarge > 1) {
        EXPECT_TRUE(screen.width * (placement.enlarge - 1) < p.width ||
                    screen.height * (placement.enlarge - 1) < p.height)
            << what;
      }
    }
  }
}

TEST(PresenterPlacement, ExampleSizes) {
  struct Case {
    Size screen, area;
    Placement expected;
  };
  const Case cases[] = {
      {{720, 400}, {1280, 800}, {{0, 44, 1280, 711}, 2}},
      {{720, 400}, {1440, 800}, {{0, 0, 1440, 800}, 2}},
      {{720, 400}, {1920, 1080}, {{0, 6, 1920, 1067}, 3}},
      {{640, 350}, {768, 1024}, {{0, 302, 768, 420}, 2}},
      {{320, 200}, {1366, 768}, {{68, 0, 1229, 768}, 4}},
      {{720, 400}, {360, 200}, {{0, 0, 360, 200}, 1}},
      {{720, 400}, {0, 0}, {{0, 0, 0, 0}, 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(placePicture(c.screen.width, c.screen.height, c.area.width, c.area.height),
              c.expected)
        << c.screen.width << "x" << c.screen.height << " in " << c.area.width << "x"
        << c.area.height;
  }
}

// Fills the frame with varied colours that depend on the pixel index and the seed; the top byte is
// always FF.
Frame patternFrame(int width, int height, std::uint32_t seed) {
  Frame frame{width, height, {}};
  for (int i = 0; i < width * height; ++i) {
    const std::uint32_t value = (static_cast<std::uint32_t>(i) * 2654435761u + seed) >> 8;
    frame.pixels.push_back(0xFF000000u | (value & 0xFFFFFFu));
  }
  return frame;
}

// Reads the scaler's output row by row, using scaler.width() as the row length.
std::uint32_t at(const machine::present::PictureScaler& scaler, int x, int y) {
  return scaler.pixels()[static_cast<std::size_t>(y) * scaler.width() + x];
}

TEST(PresenterScaler, WholeFactorsEnlargePixelByPixelOnBlack) {
  const Frame frame = patternFrame(7, 5, 1);
  machine::present::PictureScaler scaler;
  // A 7x5 frame at factor 3 is 21x15, so a 25-wide area leaves 4 spare columns, 2 on each side;
  // this is why fx = x - 2.
  scaler.setArea(7 * 3 + 4, 5 * 3);
  // The first draw covers the whole area, including the black margins.
  EXPECT_EQ(scaler.draw(frame, Rect{}), (Rect{0, 0, 25, 15}));
  for (int y = 0; y < 15; ++y) {
    for (int x = 0; x < 25; ++x) {
      const int fx = x - 2;
      const std::uint32_t expected =
          fx < 0 || fx >= 21 ? 0xFF000000u
                             : frame.pixels[static_cast<std::size_t>(y / 3) * 7 + fx / 3];
      ASSERT_EQ(at(scaler, x, y), expected) << x << "," << y;
    }
  }
}

// A white pixel on black stays a white block with at most one mixed
// column on each side, at factors between whole numbers too; made smaller
// it keeps its share of light.
TEST(PresenterScaler, APixelStaysSharpAtAnyFactor) {
  struct Case {
    int areaWidth;
    int pureAtLeast;  // pure white pixels
    int litAtMost;    // columns with any light
  };
  // At 1440 the factor is exactly 2, so the pixel is a pure 2x2 block in 2 columns; 1280 and 1800
  // are factors between whole numbers, and at 360 the pixel is shrunk into a single column.
  for (const Case c : {Case{1280, 0, 3}, Case{1800, 4, 3}, Case{1440, 4, 2}, Case{360, 0, 1}}) {
    Frame frame{720, 400, std::vector<std::uint32_t>(720 * 400, 0xFF000000u)};
    frame.pixels[200 * 720 + 301] = 0xFFFFFFFFu;
    machine::present::PictureScaler scaler;
    // The area height keeps the 720:400 ratio, for example 1280 gives 711.
    scaler.setArea(c.areaWidth, c.areaWidth * 400 / 720);
    scaler.draw(frame, Rect{});
    int pure = 0, lit = 0;
    double light = 0;
    for (int x = 0; x < scaler.width(); ++x) {
      bool any = false;
      for (int y = 0; y < scaler.height(); ++y) {
        const std::uint32_t pixel = at(scaler, x, y) & 0xFFFFFFu;
        any = any || pixel != 0;
        pure += pixel == 0xFFFFFFu ? 1 : 0;
        // Only the blue channel is summed; the white pixel has equal channels, so this measures
        // its brightness.
        light += pixel & 0xFF;
      }
      lit += any ? 1 : 0;
    }
    EXPECT_GE(pure, c.pureAtLeast) << c.areaWidth;
    EXPECT_LE(lit, c.litAtMost) << c.areaWidth;
    EXPECT_GE(lit, 1) << c.areaWidth;
    // The pixel's light, scaled by the area it covers, within rounding.
    const Rect& picture = scaler.placement().picture;
    // For example at 1440x800 the expected light is 255*2*2 = 1020, which is four pure white
    // pixels.
    const double expected = 255.0 * picture.width / 720.0 * picture.height / 400.0;
    EXPECT_NEAR(light, expected, 4.0 + expected * 0.02) << c.areaWidth;
  }
}

// Drawing only a changed area gives exactly the pixels of drawing it all.
TEST(PresenterScaler, DrawingAChangedAreaEqualsDrawingAll) {
  struct Case {
    Size area;
    Rect changed;
  };
  const Case cases[] = {
      {{1280, 800}, {10, 20, 9, 2}},    {{1366, 768}, {0, 0, 1, 1}},
      {{1920, 1080}, {711, 399, 9, 1}}, {{500, 300}, {100, 100, 33, 47}},
      {{1024, 768}, {0, 0, 720, 400}},
  };
  for (const Case& c : cases) {
    const Frame before = patternFrame(720, 400, 1);
    Frame after = before;
    for (int y = c.changed.y; y < c.changed.y + c.changed.height; ++y) {
      for (int x = c.changed.x; x < c.changed.x + c.changed.width; ++x) {
        after.pixels[static_cast<std::size_t>(y) * 720 + x] ^= 0x00FF00FFu;
      }
    }
    machine::present::PictureScaler partial, whole;
    partial.setArea(c.area.width, c.area.height);
    whole.setArea(c.area.width, c.area.height);
    // The partial scaler draws the old frame first, so the changed area is all it has to redraw.
    partial.draw(before, Rect{});
    const Rect drawn = partial.draw(after, c.changed);
    whole.draw(after, Rect{});
    EXPECT_EQ(partial.pixels(), whole.pixels()) << c.area.width << "x" << c.area.height;
    // The redrawn area may exceed the enlarged change by one mixed column or row on each side.
    EXPECT_LE(drawn.width, c.changed.width * whole.placement().enlarge + 2);
    EXPECT_LE(drawn.height, c.changed.height * whole.placement().enlarge + 2);
  }
}

using PresenterFrames = machinetest::HeadlessTest;

TEST_F(PresenterFrames, ACursorBlinkChangesOnlyTheCursorCell) {
  // gotoxy is 1-based, so the cursor cell is column 10, row 5; with 9x16 cells that is x 90 to 99
  // and y 80 to 96.
  crt::gotoxy(11, 6);
  machine::present::Presenter presenter;
  // The first update always covers the whole 720x400 text frame.
  ASSERT_EQ(presenter.update(0), (Rect{0, 0, 720, 400}));
  EXPECT_FALSE(presenter.due(1));
  // The cursor phase has kCursorPhaseMs milliseconds, so at time 1 one millisecond of it has
  // already passed.
  EXPECT_EQ(presenter.msToNextPhase(1), machine::detail::kCursorPhaseMs - 1);
  const std::uint64_t off = machine::detail::kCursorPhaseMs;
  ASSERT_TRUE(presenter.due(off));
  const std::optional<Rect> blink = presenter.update(off);
  ASSERT_TRUE(blink);
  EXPECT_GE(blink->x, 10 * 9);
  EXPECT_LE(blink->x + blink->width, 11 * 9);
  EXPECT_GE(blink->y, 5 * 16);
  EXPECT_LE(blink->y + blink->height, 6 * 16);

  // A change of the screen: the cell written; nothing when nothing differs.
  presenter.screenChanged();
  // Reporting a change that left every pixel the same gives no area to redraw.
  EXPECT_EQ(presenter.update(off), std::nullopt);
  crt::gotoxy(3, 2);
  // "A" at (3,2) lies in column 2, that is x 18 to 27.
  crt::write("A");
  presenter.screenChanged();
  const std::optional<Rect> written = presenter.update(off);
  ASSERT_TRUE(written);
  EXPECT_GE(written->x, 2 * 9);
  EXPECT_LE(written->x + written->width, 3 * 9);
  EXPECT_EQ(presenter.shown().width, 720);

  // Another mode: the whole frame, and nothing blinks there.
  vga::biosSetMode13h();
  presenter.screenChanged();
  // After the mode change the first update covers the whole 320x200 frame, and there is no blink
  // phase to wait for.
  EXPECT_EQ(presenter.update(off), (Rect{0, 0, 320, 200}));
  EXPECT_EQ(presenter.msToNextPhase(off), std::nullopt);
  crt::textmode(crt::kTextModeColour80);
}

TEST_F(PresenterFrames, StillShowsNoCursorAndNeverChangesByItself) {
  // A presenter built with true shows the screen without a cursor, and blink timing does not
  // change its picture.
  machine::present::Presenter presenter(true);
  presenter.update(0);
  Frame noCursor;
  machine::renderScreen(noCursor, {.blinkOn = true, .showCursor = false});
  EXPECT_EQ(presenter.shown().pixels, noCursor.pixels);
  EXPECT_EQ(presenter.msToNextPhase(0), std::nullopt);
  // Even three blink phases later it reports nothing due.
  EXPECT_FALSE(presenter.due(machine::detail::kBlinkPhaseMs * 3));
}

std::vector<std::uint8_t> bytesOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(PresenterFrames, TheSavedPictureIsTheSnapshotEnlargedByAWholeNumber) {
  struct Case {
    const char* what;
    void (*draw)();
    int width, height;  // of the saved picture
  };
  const Case cases[] = {
      {"text screen, 720 x 400 doubled",
       [] {
         crt::textbackground(1);
         crt::clrscr();
         crt::textcolor(142);  // blinking: saved in its visible phase
         crt::write("Bild \x84\x94\x81");
       },
       1440, 800},
      {"graphics, 640 x 350 doubled",
       [] {
         graph::registerbgidriver(graph::builtInVgaDriver());
         int driver = graph::VGA, mode = graph::VGAMED;
         graph::initgraph(driver, mode, "");
         graph::setcolor(14);
         graph::line(0, 0, 639, 349);
       },
       1280, 700},
      {"mode 13h, 320 x 200 four times",
       [] {
         vga::biosSetMode13h();
         // Every third byte of the frame gets a varying value, so the enlargement check sees many
         // different colours.
         for (std::uint16_t i = 0; i < vga::kFrameBytes; i += 3) {
           vga::pokeByte(i, static_cast<std::uint8_t>(i % 251));
         }
       },
       1280, 800},
  };
  for (const Case& c : cases) {
    // Each case restarts the machine so that it draws on a fresh screen.
    start("");
    c.draw();
    // The snapshot named vergleich is written into the test directory as vergleich.png, which
    // serves as the reference below.
    machine::writeSnapshot(dir.path().string(), "vergleich");
    const auto saved = machine::present::saveScreenPicture(dir.path() / "Bilder", "oscillo");
    ASSERT_TRUE(saved) << c.what;
    EXPECT_EQ(saved->parent_path(), dir.path() / "Bilder");
    // rfind at position 0 tests for a prefix: the program name followed by a year that begins with
    // 20.
    EXPECT_EQ(saved->filename().string().rfind("oscillo-20", 0), 0u) << *saved;
    EXPECT_EQ(saved->extension(), ".png");
    const auto picture = machinetest::decodePng(bytesOf(*saved));
    const auto snapshot = machinetest::decodePng(bytesOf(dir.path() / "vergleich.png"));
    EXPECT_EQ(picture.width, c.width) << c.what;
    EXPECT_EQ(picture.height, c.height) << c.what;
    // The factor comes from the widths: 1440/720 = 2 and 1280/320 = 4.
    EXPECT_EQ(machinetest::notEnlarged(picture, snapshot, c.width / snapshot.width), "") << c.what;
    fs::remove(*saved);
  }
  // A second picture in the same second gets a name of its own.
  const auto first = machine::present::saveScreenPicture(dir.path() / "Bilder", "oscillo");
  const auto again = machine::present::saveScreenPicture(dir.path() / "Bilder", "oscillo");
  ASSERT_TRUE(first && again);
  EXPECT_NE(*again, *first);
}

TEST(PresenterPictures, NameHoldsTheProgramAndTheTime) {
  std::tm time{};
  // std::tm counts years from 1900 and months from 0, so 11 is December.
  time.tm_year = 2026 - 1900;
  time.tm_mon = 11;
  time.tm_mday = 13;
  time.tm_hour = 10;
  time.tm_min = 15;
  time.tm_sec = 2;
  EXPECT_EQ(machine::present::pictureName("oscillo", time), "oscillo-2026-12-13-10-15-02.png");
}

TEST(PresenterPictures, FolderAsTheDesktopNamesIt) {
  struct Case {
    const char* what;
    const char* userDirs;     // user-dirs.dirs in the config folder, or nullptr
    const char* environment;  // XDG_PICTURES_DIR, or nullptr
    const char* existing;     // a folder made in the home folder, or nullptr
    const char* expected;     // relative to the home folder ("" for itself)
  };
  // By these cases, a pictures entry in user-dirs.dirs wins over the environment and over existing
  // folders; without it, the lookup falls back to the environment, then to an existing Bilder or
  // Pictures folder, then to the home folder itself.
  const Case cases[] = {
      {"user-dirs.dirs",
       "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_PICTURES_DIR=\"$HOME/Fotos\"\n", "/anderswo",
       "Bilder", "Fotos"},
      {"user-dirs.dirs names the home folder", "XDG_PICTURES_DIR=\"$HOME/\"\n", nullptr, nullptr,
       ""},
      {"the environment", nullptr, "ENV", nullptr, "ENV"},
      {"Bilder", "XDG_MUSIC_DIR=\"$HOME/Musik\"\n", nullptr, "Bilder", "Bilder"},
      {"Pictures", nullptr, nullptr, "Pictures", "Pictures"},
      {"the home folder", nullptr, nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    simtest::TempDir home;
    fs::create_directories(home.path() / ".config");
    if (c.userDirs) home.writeFile(".config/user-dirs.dirs", c.userDirs);
    if (c.existing) fs::create_directories(home.path() / c.existing);
    // The marker ENV is replaced by a folder inside the temporary home, so the expected path can
    // be given relative to home.
    const std::string environment = c.environment && std::string(c.environment) == "ENV"
                                        ? (home.path() / "ENV").string()
                                        : std::string(c.environment ? c.environment : "");
    const std::map<std::string, std::string> variables = {{"HOME", home.path().string()},
                                                          {"XDG_PICTURES_DIR", environment}};
    // Stands in for the environment lookup; a variable that is missing or empty reads as unset.
    const fs::path folder = machine::present::picturesFolder([&](const char* name) -> const char* {
      const auto found = variables.find(name);
      return found == variables.end() || found->second.empty() ? nullptr : found->second.c_str();
    });
    const fs::path expected = *c.expected ? home.path() / c.expected : home.path();
    EXPECT_EQ(folder.lexically_normal(), expected.lexically_normal()) << c.what;
  }
}

TEST(PresenterPictures, NoticeStripWritesTheMachinesGlyphsAndStopsAtTheEdge) {
  constexpr std::uint32_t kInk = 0xFFFFFFFF;
  for (const int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    // "I" has ink in the middle of its cell; nothing else is white.
    const NoticeStrip strip = noticeStrip("I", 100, scale);
    ASSERT_EQ(strip.width, 100);
    ASSERT_EQ(strip.height, 24 * scale);
    ASSERT_EQ(strip.pixels.size(), 100u * 24 * scale);
    int ink = 0;
    int expected = 0;
    for (int row = 0; row < 16; ++row) {
      expected += std::popcount(machine::detail::kTextFont8x16[static_cast<int>('I')][row]);
    }
    for (const std::uint32_t pixel : strip.pixels) ink += pixel == kInk;
    // Each lit font bit becomes a scale-by-scale square, so the count of white pixels is the
    // number of font bits times scale squared.
    EXPECT_EQ(ink, expected * scale * scale);
    EXPECT_NE(strip.pixels[0], kInk);  // the margin stays background
  }
  // Characters that would run past the right edge are left out.
  // In 84 columns after the 8-column margin, nine full blocks fit (8..79);
  // the tenth would run past the edge and is left out whole.
  const NoticeStrip cut = noticeStrip(std::string(50, '\xDB'), 84, 1);
  int inkColumns = 0;
  // Row 12 lies within the glyph rows, where a full block is lit across its whole width.
  for (int x = 0; x < cut.width; ++x) inkColumns += cut.pixels[12 * cut.width + x] == kInk;
  EXPECT_EQ(inkColumns, 9 * 8);
  // Column 80 would belong to the tenth character, which was left out.
  EXPECT_NE(cut.pixels[12 * cut.width + 80], kInk);
}

}  // namespace
