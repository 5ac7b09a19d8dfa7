// The profile along the line through both spheres: its samples and zero
// crossings against the field formula worked out here, its screen, the way
// back to the picture, and its table "Potential.csv".
#include "chargefield/profile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "chargefield/field_picture.h"
#include "chargefield/profile_screen.h"
#include "glyph_reader.h"
#include "machine/testing/sim_run.h"
#include "machine/vga.h"
#include "reference.h"
#include "screen_reading.h"

namespace chargefield {
namespace {

namespace fs = std::filesystem;

// Two spheres in field pixel coordinates with their charges. The order x1, y1, q1, x2, y2, q2 is
// the order the brace lists in these tests rely on.
struct Spheres {
  int x1, y1, q1, x2, y2, q2;
};

// Narrows the charges and the probe sign to the 16-bit type the parameters hold. Every other
// member keeps its FieldParameters default.
FieldParameters parameters(const Spheres& s, int probeSign = 1) {
  FieldParameters p;
  p.sphere1X = s.x1;
  p.sphere1Y = s.y1;
  p.charge1 = static_cast<std::int16_t>(s.q1);
  p.sphere2X = s.x2;
  p.sphere2Y = s.y2;
  p.charge2 = static_cast<std::int16_t>(s.q2);
  p.probeSign = static_cast<std::int16_t>(probeSign);
  return p;
}

// The record file holding these spheres and otherwise the defaults.
std::string record(const Spheres& s) {
  // Starts from 24 zero bytes, so any byte that no put touches stays zero.
  std::string bytes(24, '\0');
  const auto put = [&](int offset, int value, int size) {
    // Writes the lowest `size` bytes of the value, least significant first. For example, put(0,
    // 75, 4) gives the bytes 75, 0, 0, 0.
    for (int k = 0; k < size; ++k) bytes[offset + k] = static_cast<char>((value >> (8 * k)) & 0xFF);
  };
  put(0, s.x1, 4);
  put(4, s.y1, 4);
  put(8, s.x2, 4);
  put(12, s.y2, 4);
  put(16, s.q1, 2);
  put(18, s.q2, 2);
  // The probe sign 1 takes two bytes at offset 20, the same place program_test sets to 0xFF 0xFF
  // for -1.
  put(20, 1, 2);
  // Byte 22 holds the colour mode and byte 23 the resolution flag, as program_test reads them
  // back. Both are 1 here, the form's defaults.
  bytes[22] = 1;
  bytes[23] = 1;
  return bytes;
}

// Scales the profile with the maximum scanned from the same parameters. This keeps its values on
// the same scale as the picture drawn from them.
Profile profileOf(const FieldParameters& p) { return computeProfile(p, scanMaximum(p)); }

// Runs the program in the directory with the keystroke script and no extra environment.
simtest::RunResult run(const simtest::TempDir& dir, const std::string& script) {
  return simtest::runProgram(PROGRAM_EXE, dir.path(), script);
}

// Splits at every occurrence of `end`. A trailing piece without `end` gets "<no line end>"
// appended, so it can never equal an expected line. "a\r\nb\r\n" gives {"a", "b"}, while "a\r\nb"
// gives {"a", "b<no line end>"}.
std::vector<std::string> splitLines(const std::string& text, const std::string& end) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t next = text.find(end, at);
    if (next == std::string::npos) {
      lines.push_back(text.substr(at) + "<no line end>");
      break;
    }
    lines.push_back(text.substr(at, next - at));
    at = next + end.size();
  }
  return lines;
}

std::vector<std::string> cells(const std::string& line) {
  std::vector<std::string> result;
  std::stringstream in(line);
  for (std::string cell; std::getline(in, cell, ';');) result.push_back(cell);
  if (!line.empty() && line.back() == ';') result.push_back("");
  return result;
}

// Turns a decimal comma into a point before parsing, so "1,25" reads as 1.25. std::stod throws on
// a cell that does not start with a number.
double number(std::string cell) {
  for (char& c : cell) {
    if (c == ',') c = '.';
  }
  return std::stod(cell);
}

// --- The profile's samples and crossings ------------------------------------

TEST(Profile, SamplesOnAHorizontalLineAreThePicturesValues) {
  // The same spheres as the form's defaults and as reference::Params.
  const Spheres defaults{75, 100, 30, 200, 100, -10};
  const Profile profile = profileOf(parameters(defaults));
  ASSERT_TRUE(profile.hasLine);
  EXPECT_EQ(profile.axis, ProfileAxis::X);
  // One sample for each x from 0 to 298.
  ASSERT_EQ(profile.samples.size(), 299u) << "every column of the field";
  const reference::Params p;
  const double scale = reference::scan(p);
  for (int x = 0; x <= 298; ++x) {
    const ProfileSample& s = profile.samples[static_cast<std::size_t>(x)];
    EXPECT_EQ(s.x, x);
    EXPECT_EQ(s.y, 100);
    // On a horizontal line the distance is x - 75, which is negative left of sphere 1.
    EXPECT_DOUBLE_EQ(s.distance, x - 75.0);
    // Sphere 1 is tested first, so a point inside both spheres counts as 1.
    const int inside = reference::inside(x, 100, 75, 100)    ? 1
                       : reference::inside(x, 100, 200, 100) ? 2
                                                             : 0;
    EXPECT_EQ(s.sphere, inside) << x;
    // Inside a sphere the sample has no potential to compare, so only the sphere number is checked
    // there.
    if (inside == 0) {
      // The reference potential times 100, divided by the scan maximum, times 100 again.
      EXPECT_NEAR(s.value, 100 * (100 * reference::value(p, x, 100)) / scale, 1e-9) << x;
    }
  }
}

TEST(Profile, SamplesOfASlantedLineAreItsNearestPixels) {
  // The first line is wider than tall (dx 200, dy 100). The second is taller than wide (dx -80, dy
  // 160), so it must be sampled along Y.
  for (const Spheres& s :
       {Spheres{50, 50, 40, 250, 150, -10}, Spheres{200, 20, 10, 120, 180, 20}}) {
    const Profile profile = profileOf(parameters(s));
    const double dx = s.x2 - s.x1, dy = s.y2 - s.y1;
    // A 45-degree line (|dx| equal to |dy|) counts as X.
    const bool alongX = std::fabs(dx) >= std::fabs(dy);
    EXPECT_EQ(profile.axis, alongX ? ProfileAxis::X : ProfileAxis::Y);
    ASSERT_FALSE(profile.samples.empty());
    // -1 means no sample yet; real coordinates are never negative, so it cannot match one.
    int previous = -1;
    for (const ProfileSample& sample : profile.samples) {
      const int step = alongX ? sample.x : sample.y;
      if (previous >= 0) {
        EXPECT_EQ(step, previous + 1) << "one pixel apart";
      }
      previous = step;
      // Off the line by at most half a pixel in the other coordinate.
      const double lineOther =
          alongX ? s.y1 + (sample.x - s.x1) * dy / dx : s.x1 + (sample.y - s.y1) * dx / dy;
      // In the first case at x = 51 the line lies at y = 50 + 1 * 100 / 200 = 50.5, so a sample at
      // y 50 or 51 passes.
      EXPECT_LE(std::fabs((alongX ? sample.y : sample.x) - lineOther), 0.5);
      EXPECT_TRUE(sample.x >= 0 && sample.x <= 298 && sample.y >= 0 && sample.y <= 199);
      // The distance from sphere 1 along the line, towards sphere 2.
      const double lineX = alongX ? sample.x : lineOther;
      const double lineY = alongX ? lineOther : sample.y;
      // The distance is the projection of the line point onto the unit direction from sphere 1.
      // For the first case at x = 250 it is (200 * 200 + 100 * 100) / 223.6 = 223.6, which is the
      // full length L.
      EXPECT_NEAR(sample.distance, ((lineX - s.x1) * dx + (lineY - s.y1) * dy) / std::hypot(dx, dy),
                  1e-9);
    }
  }
}

// Where q1 / r1 + q2 / r2 = 0 on the line, from the formula: between the
// spheres r1 / r2 = -q1 / q2, beyond sphere 2 likewise with r1 = r2 + L.
TEST(Profile, ZeroCrossingsFromTheSamplesLieWhereTheFormulaPutsThem) {
  // Each case's crossings are expected in the order zeroCrossings returns them.
  struct Case {
    const char* what;
    Spheres spheres;
    int probeSign;
    ProfileAxis axis;
    std::vector<double> expected;
    double tolerance = 0.1;  // on an axis the samples lie on the line
  };
  // Worked numbers: 30 (200 - x) = 10 (x - 75) gives x = 168.75, and 30 (x - 200) = 10 (x - 75)
  // gives x = 262.5. Equal and opposite charges cross halfway: 137.5 for centres 75 and 200, and
  // exactly 138 for 75 and 201. The slanted case gets a tolerance of 1.0 because its samples lie
  // up to half a pixel off the line. With equal signs or with no charge at all, no crossing may be
  // reported.
  const Case cases[] = {
      // 30 / (x - 75) = 10 / (200 - x) and 30 / (x - 75) = 10 / (x - 200).
      {"defaults", {75, 100, 30, 200, 100, -10}, 1, ProfileAxis::X, {168.75, 262.5}},
      {"probe sign -1", {75, 100, 30, 200, 100, -10}, -1, ProfileAxis::X, {168.75, 262.5}},
      {"+30 and -30", {75, 100, 30, 200, 100, -30}, 1, ProfileAxis::X, {137.5}},
      {"a sample right on the zero", {75, 100, 30, 201, 100, -30}, 1, ProfileAxis::X, {138}},
      {"sphere 2 left of sphere 1",
       {200, 100, -10, 75, 100, 30},
       1,
       ProfileAxis::X,
       {168.75, 262.5}},
      {"upright", {150, 40, 20, 150, 160, -20}, 1, ProfileAxis::Y, {100}},
      // 40 / t = 10 / (L - t): t = 0.8 L; the one beyond sphere 2 lies
      // outside the field (t = 4 L / 3, x = 316.7).
      {"slanted", {50, 50, 40, 250, 150, -10}, 1, ProfileAxis::X, {210}, 1.0},
      {"equal signs", {75, 100, 30, 200, 100, 10}, 1, ProfileAxis::X, {}},
      {"no charges", {75, 100, 0, 200, 100, 0}, 1, ProfileAxis::X, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // With probe sign -1 every value changes sign but the zeros stay, so the expected crossings
    // are the same.
    const Profile profile = profileOf(parameters(c.spheres, c.probeSign));
    EXPECT_EQ(profile.axis, c.axis);
    const std::vector<double> crossings = zeroCrossings(profile);
    // The sizes must match before the loop indexes c.expected with k.
    ASSERT_EQ(crossings.size(), c.expected.size());
    for (std::size_t k = 0; k < crossings.size(); ++k)
      EXPECT_NEAR(crossings[k], c.expected[k], c.tolerance);
  }
}

TEST(Profile, CoincidingCentresHaveNoLineAndALineBesideTheFieldNoSamples) {
  // With equal centres there is no direction, so there is neither a line nor any sample.
  const Profile same = profileOf(parameters({75, 100, 30, 75, 100, -10}));
  EXPECT_FALSE(same.hasLine);
  EXPECT_TRUE(same.samples.empty());
  // Going from (400, -300) with slope 0.5, the line is at y = -351 when x = 298, so it never
  // enters the 299 by 200 field.
  const Profile beside = profileOf(parameters({400, -300, 30, 500, -250, -10}));
  EXPECT_TRUE(beside.hasLine);
  EXPECT_TRUE(beside.samples.empty());
}

// --- The screen -----------------------------------------------------------

TEST(ProfileScreen, ShowsTheGraphWithItsCrossingsAndEscBringsThePictureBack) {
  // crossingStart is the start of the row that reports the crossings; it differs for several
  // crossings, one crossing and none.
  struct Case {
    Spheres spheres;
    std::string crossingStart;
    std::vector<double> expected;
  };
  const Case cases[] = {
      {{75, 100, 30, 200, 100, -10}, "Nullstellen bei x = ", {168.75, 262.5}},
      {{75, 100, 30, 200, 100, -30}, "Nullstelle bei x = ", {137.5}},
      {{75, 100, 30, 200, 100, 10}, "Keine Nullstelle", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.crossingStart);
    simtest::TempDir dir;
    // The record is written before the run, so the program starts with these spheres.
    dir.writeFile("Lad_bild.rec", record(c.spheres));
    // F10 draws the picture, "v" opens the profile, and Esc returns to the picture. The last two
    // Escs leave the picture and the form, which the test expects to end with exit code 0.
    EXPECT_EQ(run(dir, "F10 snap:picture \"v\" snap:profile Esc snap:back Esc Esc").exitCode, 0);
    const simtest::Snapshot profile = simtest::readSnapshot(dir.path(), "profile");
    EXPECT_EQ(profile.mode, "vga256");
    EXPECT_TRUE(std::equal(profile.pal.begin(), profile.pal.end(), vga::defaultPalette().begin()))
        << "the BIOS palette";
    const std::vector<std::string> rows = screenRows(profile);
    EXPECT_EQ(rows[0], "Potential auf der Linie durch die Kugeln");
    EXPECT_NE(rowStarting(profile, " Wert").find("Wert"), std::string::npos);
    bool named = false;
    for (const std::string& row : rows)
      named = named || row.find("Ort in Pixel") != std::string::npos;
    EXPECT_TRUE(named);
    // The footer row is exactly this text followed by spaces: 23 characters plus 17 make 40, the
    // same row width as in the coinciding-centres test (10 plus 30).
    EXPECT_EQ(rowStarting(profile, "s=speichern  ESC=zurück"),
              "s=speichern  ESC=zurück" + std::string(17, ' '));
    const std::string crossingRow = rowStarting(profile, c.crossingStart);
    ASSERT_FALSE(crossingRow.empty());
    const std::vector<double> shown = numbersIn(crossingRow);
    ASSERT_EQ(shown.size(), c.expected.size()) << crossingRow;
    for (std::size_t k = 0; k < shown.size(); ++k)
      EXPECT_NEAR(shown[k], c.expected[k], 0.1) << crossingRow;

    // The curve, the zero line, the crossings and the spheres where the
    // plot's mapping puts them.
    const FieldParameters p = parameters(c.spheres);
    // Recomputes the profile here, so profileFrame's mapping tells where the program should have
    // drawn each point.
    const Profile model = profileOf(p);
    const toolbox::PlotFrame frame = profileFrame(model);
    int curve = 0, values = 0;
    for (const ProfileSample& s : model.samples) {
      if (s.sphere != 0) continue;
      ++values;
      // Only samples outside the spheres have a value to plot. The comparison adds 1 for each one
      // that shows the curve colour.
      curve += profile.pixel(frame.x(s.x), frame.y(s.value)) == kProfileCurveColour;
    }
    // More than nine tenths of the plotted samples must be on the curve. With 250 values, that
    // means at least 226.
    EXPECT_GT(curve, values * 9 / 10) << "samples on the curve";
    for (const double x : zeroCrossings(model)) {
      // Each crossing is marked 3 pixels above the zero line, at the crossing's x.
      EXPECT_EQ(profile.pixel(frame.x(x), frame.y(0) - 3), kProfileCrossingColour);
    }
    EXPECT_EQ(profile.pixel(frame.x(75), frame.top + 1), kProfileSphereColour);
    EXPECT_EQ(profile.pixel(frame.x(200), frame.top + 1), kProfileSphereColour);
    // x = 120 lies between the sphere marks, so the row just below the top shows background there.
    EXPECT_EQ(profile.pixel(frame.x(120), frame.top + 1), 0);
    EXPECT_EQ(profile.pixel(frame.left, frame.top + 10), kProfileAxisColour);

    const simtest::Snapshot picture = simtest::readSnapshot(dir.path(), "picture");
    const simtest::Snapshot back = simtest::readSnapshot(dir.path(), "back");
    // Leaving the profile must restore the picture's pixels and palette exactly as they were
    // before "v".
    EXPECT_EQ(back.idx, picture.idx);
    EXPECT_EQ(back.pal, picture.pal);
  }
}

TEST(ProfileScreen, EscReturnsToThePictureAsItWasWithItsModeResolutionAndProbe) {
  simtest::TempDir dir;
  // The script sets low resolution, mode 3 and a reversed scale, then moves the probe, opens the
  // profile and saves it; Enter closes the message box. Esc returns to the picture, Left moves the
  // probe again, and a further Esc leads to the "hidden" snapshot.
  EXPECT_EQ(run(dir,
                "F10 \"l\" \"3\" \"-\" snap:plain Right Right snap:before \"v\" snap:profile "
                "\"s\" Enter snap:again Esc snap:after Left snap:moved Esc snap:hidden Esc Esc")
                .exitCode,
            0);
  const simtest::Snapshot before = simtest::readSnapshot(dir.path(), "before");
  const simtest::Snapshot after = simtest::readSnapshot(dir.path(), "after");
  EXPECT_EQ(after.mode, "vga256");
  // Coming back from the profile shows the picture with the probe exactly as it was before "v".
  EXPECT_EQ(after.idx, before.idx);
  EXPECT_EQ(after.pal, before.pal);
  EXPECT_EQ(simtest::readSnapshot(dir.path(), "again").idx,
            simtest::readSnapshot(dir.path(), "profile").idx)
      << "the profile comes back after the message box";
  // The probe goes on from where it was and leaves nothing behind.
  EXPECT_NE(simtest::readSnapshot(dir.path(), "moved").idx, after.idx);
  const simtest::Snapshot plain = simtest::readSnapshot(dir.path(), "plain");
  const simtest::Snapshot hidden = simtest::readSnapshot(dir.path(), "hidden");
  // After the probe's last Esc the screen must match "plain", taken before the probe was moved at
  // all.
  EXPECT_EQ(hidden.idx, plain.idx);
  EXPECT_EQ(hidden.pal, plain.pal);
}

TEST(ProfileScreen, CoincidingCentresAreNamedAndNothingIsSaved) {
  simtest::TempDir dir;
  // Both centres at (120, 80), so the profile has no line.
  dir.writeFile("Lad_bild.rec", record({120, 80, 30, 120, 80, -10}));
  // "s" is pressed on the screen for equal centres, where no save is offered.
  EXPECT_EQ(run(dir, "F10 \"v\" snap:same \"s\" snap:afterS Esc Esc Esc").exitCode, 0);
  const simtest::Snapshot same = simtest::readSnapshot(dir.path(), "same");
  const std::vector<std::string> rows = screenRows(same);
  std::string all;
  for (const std::string& row : rows) all += row + "\n";
  EXPECT_NE(all.find("Beide Kugeln liegen an derselben"), std::string::npos) << all;
  // Only ESC is offered; its row is again 40 characters, 10 of text and 30 spaces.
  EXPECT_EQ(rowStarting(same, "ESC=zurück"), "ESC=zurück" + std::string(30, ' '));
  EXPECT_EQ(all.find("speichern"), std::string::npos);
  // "s" must leave the screen as it was.
  EXPECT_EQ(simtest::readSnapshot(dir.path(), "afterS").idx, same.idx);
  // kProfileFile must not exist, because nothing may be written.
  EXPECT_FALSE(dir.exists(kProfileFile));
}

// --- The table --------------------------------------------------------------

TEST(ProfileTable, SavedTableReadsBackToTheGraphsSamples) {
  // The second set is slanted, with a negative charge on sphere 1, so the table also holds
  // off-axis samples and negative values.
  for (const Spheres& s :
       {Spheres{75, 100, 30, 200, 100, -10}, Spheres{40, 30, -50, 260, 170, 20}}) {
    // x2 tells the two loop passes apart in the failure messages.
    SCOPED_TRACE(s.x2);
    simtest::TempDir dir;
    dir.writeFile("Lad_bild.rec", record(s));
    EXPECT_EQ(
        run(dir, "F10 \"v\" snap:profile \"s\" snap:saved Enter snap:again Esc Esc Esc").exitCode,
        0);

    // The table must use CRLF line ends, including after its last line; without them splitLines
    // marks that line.
    const std::vector<std::string> lines = splitLines(dir.readFile(kProfileFile), "\r\n");
    const Profile profile = profileOf(parameters(s));
    // One header line, then one line for each sample, in sample order.
    ASSERT_EQ(lines.size(), profile.samples.size() + 1);
    EXPECT_EQ(lines[0], "Abstand von Kugel 1 in Pixel;x;y;Potential (Einheiten der Farbskala)");
    for (std::size_t k = 0; k < profile.samples.size(); ++k) {
      const ProfileSample& sample = profile.samples[k];
      const std::vector<std::string> c = cells(lines[k + 1]);
      ASSERT_EQ(c.size(), 4u) << lines[k + 1];
      // A tolerance of half a hundredth allows the distance to be rounded to two decimals; the
      // 1e-9 absorbs floating-point error.
      EXPECT_NEAR(number(c[0]), sample.distance, 0.005 + 1e-9) << lines[k + 1];
      EXPECT_EQ(c[1], std::to_string(sample.x));
      EXPECT_EQ(c[2], std::to_string(sample.y));
      if (sample.sphere != 0) {
        EXPECT_EQ(c[3], "") << "no value inside a sphere";
      } else {
        // A tolerance of half a thousandth allows the value to be rounded to three decimals.
        EXPECT_NEAR(number(c[3]), sample.value, 0.0005 + 1e-9) << lines[k + 1];
      }
    }

    std::string box;
    for (const std::string& row : simtest::readSnapshot(dir.path(), "saved").text)
      box += row + "\n";
    EXPECT_NE(box.find("Der Verlauf des Potentials steht in"), std::string::npos) << box;
    // The message must give the table's full path, not only its file name.
    EXPECT_NE(box.find((dir.path() / kProfileFile).string()), std::string::npos) << box;
    EXPECT_EQ(simtest::readSnapshot(dir.path(), "again").idx,
              simtest::readSnapshot(dir.path(), "profile").idx);
  }
}

TEST(ProfileTable, AReadOnlyDirectoryGetsTheMessageAndLosesNothing) {
  // The same refusal runs once with an older table in place and once without one; the two cases
  // must give different messages.
  for (const bool oldTable : {true, false}) {
    SCOPED_TRACE(oldTable ? "with a table of yesterday" : "without a table");
    simtest::TempDir dir;
    if (oldTable) dir.writeFile(kProfileFile, "the table of yesterday\r\n");
    // The directory's names are taken before the run, so any file created or removed by the
    // program shows up afterwards.
    const std::vector<std::string> before = simtest::entryNames(dir.path());
    // Snapshots go to a separate directory that the ordinary user owns, because the working
    // directory will be read-only.
    simtest::TempDir snaps;
    simtest::giveToOrdinaryUser(snaps.path());
    // With mode 0555 nothing can be created or changed in the directory. The program runs as an
    // ordinary user because a superuser could write despite these mode bits.
    fs::permissions(dir.path(), fs::perms(0555));
    // The first Enter closes the word at the start that the record is not kept.
    const simtest::RunResult result = simtest::runProgram(
        PROGRAM_EXE, dir.path(),
        "Enter F10 \"v\" snap:profile \"s\" snap:refused Enter snap:again Esc Esc Esc",
        {{"SIM_SNAP_DIR", snaps.path().string()}}, simtest::ProcessLimits{.asOrdinaryUser = true});
    // The write permission is restored right after the run, so the temporary directory can still
    // be removed whatever the checks find.
    fs::permissions(dir.path(), fs::perms(0755));
    EXPECT_EQ(result.exitCode, 0) << result.stderrText;

    std::string box;
    for (const std::string& row : simtest::readSnapshot(snaps.path(), "refused").text)
      box += row + "\n";
    EXPECT_NE(box.find("Potential.csv konnte nicht geschrieben werden:"), std::string::npos) << box;
    EXPECT_NE(
        box.find(oldTable ? "Die Datei bleibt, wie sie war." : "Es wurde keine Datei angelegt."),
        std::string::npos)
        << box;
    EXPECT_NE(box.find(dir.path().string()), std::string::npos) << box;
    // The same names before and after: no partial or extra file is left behind.
    EXPECT_EQ(simtest::entryNames(dir.path()), before);
    if (oldTable) {
      // The old table's content must survive the failed save byte for byte.
      EXPECT_EQ(dir.readFile(kProfileFile), "the table of yesterday\r\n");
    }
    // After the message box the profile screen must come back unchanged.
    EXPECT_EQ(simtest::readSnapshot(snaps.path(), "again").idx,
              simtest::readSnapshot(snaps.path(), "profile").idx);
  }
}

}  // namespace
}  // namespace chargefield
