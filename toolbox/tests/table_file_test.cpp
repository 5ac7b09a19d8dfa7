// Tables for a spreadsheet and the scales of line charts.
#include "toolbox/table_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "machine/testing/sim_run.h"
#include "support.h"
#include "toolbox/plot.h"

namespace toolbox {
namespace {

TEST(TableFile, NumbersWithADecimalComma) {
  struct Case {
    double value;
    int decimals;
    const char* text;
  };
  for (const Case& c : {Case{-12.34, 1, "-12,3"}, Case{120, 1, "120,0"}, Case{-0.04, 1, "0,0"},
                        Case{3.6, 0, "4"}, Case{0.125, 3, "0,125"}}) {
    EXPECT_EQ(decimalComma(c.value, c.decimals), c.text) << c.value << " with " << c.decimals;
  }
  EXPECT_EQ(decimalCommaShort(12.5), "12,5");
  EXPECT_EQ(decimalCommaShort(30), "30,0");
  EXPECT_EQ(decimalCommaShort(1.0 / 3), "0,333");
  EXPECT_EQ(tableLine({"t", "y1", "y2"}), "t;y1;y2\r\n");
  EXPECT_EQ(tableLine({"", "1,5"}), ";1,5\r\n");
}

// The current directory is made a fresh temporary directory, as in Settings.
class SaveTable : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
  }
  void TearDown() override { std::filesystem::current_path(previous_); }
  ShortString save(const char* name, const char* contents) {
    ShortString box;
    // With an empty script, -1 means no box waited for a key. The returned text is the message for
    // the caller.
    EXPECT_EQ(tbtest::runWithKeys("", [&] { box = saveTableFile(name, contents, "Hier:"); }), -1);
    return box;
  }
  simtest::TempDir dir_;
  std::filesystem::path previous_;
};

TEST_F(SaveTable, SaysWhereTheTableWent) {
  const ShortString box = save("Tab.csv", "a;b\r\n");
  // The text is the heading, a ';' line break, the absolute path, and " QUIET" so no alarm sounds.
  EXPECT_EQ(box, "Hier:;" + (dir_.path() / "Tab.csv").string() + " QUIET");
  EXPECT_EQ(dir_.readFile("Tab.csv"), "a;b\r\n");
}

// In the browser the working directory is inside the page: the box names
// the file and the browser's downloads, not that path.
TEST_F(SaveTable, InTheBrowserTheBoxNamesTheDownload) {
  tbtest::RecordingFrontEnd* frontEnd = nullptr;
  ShortString box;
  // With no key groups, any blocking key wait would end the run. takesDownloads is set inside the
  // run, after runRecorded installed the front end.
  tbtest::runRecorded(frontEnd, {}, [&] {
    frontEnd->takesDownloads = true;
    box = saveTableFile("Tab.csv", "a;b\r\n", "Hier:");
  });
  EXPECT_EQ(
      box, "Hier:;Tab.csv, vom Browser heruntergeladen;(meist in den Ordner \"Downloads\"). QUIET");
  ASSERT_EQ(frontEnd->downloads.size(), 1u);
  // The offered path resolves to the file written in the working directory.
  EXPECT_EQ(std::filesystem::absolute(frontEnd->downloads[0]), dir_.path() / "Tab.csv");
  EXPECT_EQ(dir_.readFile("Tab.csv"), "a;b\r\n");
}

TEST_F(SaveTable, AFailureSaysWhatBecameOfTheOldFile) {
  // No write bit: refused even to the superuser the tests may run as.
  dir_.writeFile("Alt.csv", "alt\r\n");
  std::filesystem::permissions(dir_.path() / "Alt.csv", std::filesystem::perms(0444));
  const ShortString kept = save("Alt.csv", "neu\r\n");
  EXPECT_EQ(kept.rfind("Alt.csv konnte nicht geschrieben werden:;", 0), 0u) << kept;
  EXPECT_NE(kept.find("Die Datei bleibt, wie sie war."), std::string::npos) << kept;
  EXPECT_EQ(dir_.readFile("Alt.csv"), "alt\r\n");

  // A path into a missing directory creates nothing, so the message says no file was made and does
  // not mention the old file staying.
  const ShortString none = save("fehlt\\Neu.csv", "neu\r\n");
  EXPECT_NE(none.find("Es wurde keine Datei angelegt."), std::string::npos) << none;
  EXPECT_EQ(none.find("bleibt"), std::string::npos) << none;
}

// plotAxis widens low..high to multiples of a tick of 1, 2 or 5 times a power of ten, keeping the
// count within most. For example, 0..67.3 with at most 5 gets tick 20 and 0..80.
TEST(Plot, TicksAreOneTwoOrFiveTimesAPowerOfTen) {
  struct Case {
    double low, high, most;
    PlotAxis axis;
  };
  for (const Case& c : {Case{0, 30, 10, {0, 30, 5}}, Case{0, 1, 5, {0, 1, 0.2}},
                        Case{0, 67.3, 5, {0, 80, 20}}, Case{-120, 120, 6, {-150, 150, 50}},
                        Case{0, 720, 8, {0, 800, 100}}, Case{-0.5, 99.5, 5, {-50, 100, 50}}}) {
    const PlotAxis a = plotAxis(c.low, c.high, c.most);
    EXPECT_DOUBLE_EQ(a.low, c.axis.low) << c.low << ".." << c.high;
    EXPECT_DOUBLE_EQ(a.high, c.axis.high) << c.low << ".." << c.high;
    EXPECT_DOUBLE_EQ(a.tick, c.axis.tick) << c.low << ".." << c.high;
    EXPECT_LE(a.tickCount(), c.most);
  }
}

// x maps 0..40 onto 80..600, which is 520/40 = 13 pixels per unit. y maps -150..150 onto 290..50,
// which is 0.8 pixels per unit, so y(0) = 290 - 150 × 0.8 = 170.
TEST(Plot, ValuesMapOntoTheBoxWithTheLowEndAtTheBottom) {
  PlotFrame f;
  f.left = 80;
  f.right = 600;
  f.top = 50;
  f.bottom = 290;
  f.horizontal = {0, 40, 10};
  f.vertical = {-150, 150, 50};
  EXPECT_EQ(f.x(0), 80);
  EXPECT_EQ(f.x(40), 600);
  EXPECT_EQ(f.x(20), 340);
  EXPECT_EQ(f.y(-150), 290);
  EXPECT_EQ(f.y(150), 50);
  EXPECT_EQ(f.y(0), 170);
  EXPECT_EQ(f.x(1), 93);  // 13 pixels per unit
}

}  // namespace
}  // namespace toolbox
