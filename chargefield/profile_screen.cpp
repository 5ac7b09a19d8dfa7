/*
 * Shows the potential profile as a line graph, lets the user save it as a table, and puts the
 * field picture back afterwards. runProfile first copies every pixel and the palette of the
 * picture, then computes the profile and its crossings and draws the graph in the BIOS palette.
 * drawProfileScreen draws in a fixed order so that the curve and the crossing marks lie over the
 * sphere bands, the zero line and the axes. A save switches to text mode for the message, then
 * sets mode 13h again and redraws the whole graph. On leaving, the saved pixels and palette are
 * written back.
 */
#include "chargefield/profile_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "chargefield/field_picture.h"
#include "machine/crt.h"
#include "toolbox/conversion.h"
#include "toolbox/screen.h"
#include "toolbox/table_file.h"
#include "toolbox/types.h"

namespace chargefield {

namespace {

using toolbox::ShortString;

// The plot; text lies on the BIOS's character rows of 8 pixels.
constexpr int kPlotLeft = 48;
constexpr int kPlotRight = 304;
constexpr int kPlotTop = 36;
constexpr int kPlotBottom = 148;
constexpr int kTickLengthPx = 4;
constexpr int kMarkArmPx = 3;
// At most this many tick intervals on each axis.
constexpr double kMostPositionTicks = 6;
constexpr double kMostValueTicks = 7;

constexpr int kTitleRow = 0;
constexpr int kValueNameRow = 2;
constexpr int kValueNameColumn = 1;
constexpr int kSphereLabelRow = 3;
// The first text row wholly below the tick marks, the ceiling of (kPlotBottom + kTickLengthPx) /
// kCharCellPx; the static_assert below checks it.
constexpr int kPositionLabelRow = (kPlotBottom + kTickLengthPx + kCharCellPx - 1) / kCharCellPx;
constexpr int kPositionNameRow = kPositionLabelRow + 1;
constexpr int kCrossingRow = 22;
constexpr int kKeyRow = 24;
constexpr int kNoGraphRow = 10;
// Vertical tick labels end here, left of the ticks.
constexpr int kValueLabelEndColumn = (kPlotLeft - kTickLengthPx) / kCharCellPx - 1;

constexpr char kTitle[] = "Potential auf der Linie durch die Kugeln";
constexpr char kPositionName[] = "Ort in Pixel";
constexpr char kValueName[] = "Wert";
constexpr char kSavedIntro[] = "Der Verlauf des Potentials steht in";
constexpr char kKeyLine[] = "s=speichern  ESC=zurück";
constexpr char kBackKeyLine[] = "ESC=zurück";
// Each row holds one screen line plus its terminator, the row type drawNoGraph takes.
constexpr char kSamePlaceText[][kTextColumns + 1] = {"Beide Kugeln liegen an derselben",
                                                     "Stelle: es gibt keine Linie durch", "beide."};
constexpr char kOutsideText[][kTextColumns + 1] = {"Die Linie durch beide Kugeln",
                                                   "geht nicht durch das Bild."};

static_assert(sizeof kTitle - 1 <= kTextColumns);
static_assert(kPositionLabelRow * kCharCellPx >= kPlotBottom + kTickLengthPx);
static_assert(kPositionNameRow < kCrossingRow);

int floorDivide(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Clips to the whole screen, unlike the probe's clip, which stops at the field's edges.
void putScreenPixel(int x, int y, std::uint8_t colour) {
  if (x < 0 || x >= vga::kWidth || y < 0 || y >= vga::kHeight) return;
  vgaPutPixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), colour);
}

void clearScreen() {
  for (int y = 0; y < vga::kHeight; ++y) {
    for (int x = 0; x < vga::kWidth; ++x) putScreenPixel(x, y, kColourBlack);
  }
}

// An integer Bresenham line that works in all directions. error tracks the sum with dy kept
// negative; each step moves x, y or both, and both end points are drawn.
void drawLine(int x1, int y1, int x2, int y2, std::uint8_t colour) {
  const int dx = std::abs(x2 - x1);
  const int dy = -std::abs(y2 - y1);
  const int sx = x1 < x2 ? 1 : -1;
  const int sy = y1 < y2 ? 1 : -1;
  int error = dx + dy;
  for (;;) {
    putScreenPixel(x1, y1, colour);
    if (x1 == x2 && y1 == y2) return;
    const int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x1 += sx;
    }
    if (twice <= dx) {
      error += dx;
      y1 += sy;
    }
  }
}

// Text (UTF-8) centred on pixel column x, in the row.
void writeCentred(int x, int row, const std::string& utf8, std::uint8_t colour) {
  const ShortString text = toolbox::cp(utf8);
  const int width = static_cast<int>(text.size()) * kCharCellPx;
  // Adding half a cell before flooring rounds the left edge x - width/2 to the nearest column, so
  // the text's middle lands as close to x as the cells allow.
  vgaWriteText(floorDivide(x - width / 2 + kCharCellPx / 2, kCharCellPx), row, text, colour);
}

void writeText(int column, int row, const std::string& utf8, std::uint8_t colour) {
  vgaWriteText(column, row, toolbox::cp(utf8), colour);
}

// Draws both axis lines, then a tick and a label at each multiple of the tick size from low.
// Position labels are centred under their ticks. Value labels are right-aligned to
// kValueLabelEndColumn on the text row that holds the tick.
void drawAxes(const toolbox::PlotFrame& frame) {
  drawLine(frame.left, frame.top, frame.left, frame.bottom, kProfileAxisColour);
  drawLine(frame.left, frame.bottom, frame.right, frame.bottom, kProfileAxisColour);
  const toolbox::PlotAxis& h = frame.horizontal;
  for (int i = 0; i <= h.tickCount(); ++i) {
    const double value = h.low + i * h.tick;
    const int x = frame.x(value);
    drawLine(x, frame.bottom, x, frame.bottom + kTickLengthPx, kProfileAxisColour);
    writeCentred(x, kPositionLabelRow, toolbox::tickLabel(value, h.tick), kProfileTextColour);
  }
  const toolbox::PlotAxis& v = frame.vertical;
  for (int i = 0; i <= v.tickCount(); ++i) {
    const double value = v.low + i * v.tick;
    const int y = frame.y(value);
    drawLine(frame.left - kTickLengthPx, y, frame.left, y, kProfileAxisColour);
    const ShortString label = toolbox::tickLabel(value, v.tick);
    vgaWriteText(kValueLabelEndColumn + 1 - static_cast<int>(label.size()),
                 floorDivide(y, kCharCellPx), label, kProfileTextColour);
  }
  writeText(kValueNameColumn, kValueNameRow, kValueName, kProfileTextColour);
  writeText(kTextColumns - static_cast<int>(sizeof kPositionName - 1), kPositionNameRow,
            kPositionName, kProfileTextColour);
}

// The charge with its sign: "+30", "-10", "0".
std::string chargeText(std::int16_t charge) {
  // std::to_string already writes the minus sign, so only a positive charge gets a plus added.
  return (charge > 0 ? "+" : "") + std::to_string(charge);
}

// Where the line passes through a sphere: a band over the plot's height
// with the sphere's charge above it.
void drawSpheres(const Profile& profile, const toolbox::PlotFrame& frame,
                 const FieldParameters& p) {
  const std::vector<ProfileSample>& s = profile.samples;
  // Each run of consecutive samples inside the same sphere becomes one band, filled column by
  // column between its first and last x, with the charge centred above it. The index then jumps
  // past the run.
  for (std::size_t i = 0; i < s.size();) {
    if (s[i].sphere == 0) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end + 1 < s.size() && s[end + 1].sphere == s[i].sphere) ++end;
    const int from = frame.x(profile.position(s[i]));
    const int to = frame.x(profile.position(s[end]));
    for (int x = std::min(from, to); x <= std::max(from, to); ++x) {
      // Each band reaches from the top of the plot down to the pixel just above the horizontal
      // axis.
      drawLine(x, frame.top, x, frame.bottom - 1, kProfileSphereColour);
    }
    writeCentred((from + to) / 2, kSphereLabelRow,
                 chargeText(s[i].sphere == 1 ? p.charge1 : p.charge2), kProfileTextColour);
    i = end + 1;
  }
}

void drawDottedHorizontal(int y, int left, int right, std::uint8_t colour) {
  for (int x = left; x <= right; x += 2) putScreenPixel(x, y, colour);
}

void drawDottedVertical(int x, int top, int bottom, std::uint8_t colour) {
  for (int y = top; y <= bottom; y += 2) putScreenPixel(x, y, colour);
}

// A sample outside the spheres is joined to the previous one only when that one is also outside a
// sphere, so the curve breaks at every sphere. The first sample, or one right after a sphere, is
// drawn as a single pixel.
void drawCurve(const Profile& profile, const toolbox::PlotFrame& frame) {
  const std::vector<ProfileSample>& s = profile.samples;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i].sphere != 0) continue;
    const int x = frame.x(profile.position(s[i]));
    const int y = frame.y(s[i].value);
    if (i > 0 && s[i - 1].sphere == 0) {
      drawLine(frame.x(profile.position(s[i - 1])), frame.y(s[i - 1].value), x, y,
               kProfileCurveColour);
    } else {
      putScreenPixel(x, y, kProfileCurveColour);
    }
  }
}

// The text of the crossings in the rows from kCrossingRow on, broken
// between words.
void writeCrossings(const std::string& text) {
  int row = kCrossingRow;
  std::string line;
  std::size_t at = 0;
  // at may equal text.size(), so the last word, found with end set to the size, is still taken.
  // The loop ends once at passes the end.
  while (at <= text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(at, end - at);
    // A word joins the current line only if it and one space still fit in kTextColumns. Otherwise
    // the line is written out and a new one begins.
    if (!line.empty() && line.size() + 1 + word.size() > static_cast<std::size_t>(kTextColumns)) {
      writeText(0, row++, line, kProfileTextColour);
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    at = end + 1;
  }
  // The last line is written only if it stays above the key row.
  if (row < kKeyRow) writeText(0, row, line, kProfileTextColour);
}

void drawNoGraph(const char (*lines)[kTextColumns + 1], int count) {
  for (int k = 0; k < count; ++k) {
    writeCentred(vga::kWidth / 2, kNoGraphRow + k, lines[k], kProfileTextColour);
  }
  writeText(0, kKeyRow, kBackKeyLine, kProfileTextColour);
}

bool hasGraph(const Profile& profile) { return profile.hasLine && !profile.samples.empty(); }

}  // namespace

// The horizontal axis covers the whole field along the stepped coordinate, not just the sampled
// part. low and high start at 0, so the vertical axis always includes 0 as well as every value
// outside the spheres.
toolbox::PlotFrame profileFrame(const Profile& profile) {
  toolbox::PlotFrame frame;
  frame.left = kPlotLeft;
  frame.right = kPlotRight;
  frame.top = kPlotTop;
  frame.bottom = kPlotBottom;
  const int last = profile.axis == ProfileAxis::X ? kFieldRightPx : kFieldBottomPx;
  frame.horizontal = toolbox::plotAxis(0, last, kMostPositionTicks);
  double low = 0;
  double high = 0;
  for (const ProfileSample& s : profile.samples) {
    if (s.sphere != 0) continue;
    low = std::min(low, s.value);
    high = std::max(high, s.value);
  }
  // Values all 0: an axis up to 1.
  if (high - low <= 0) high = low + 1;
  frame.vertical = toolbox::plotAxis(low, high, kMostValueTicks);
  return frame;
}

void drawProfileScreen(const Profile& profile, const std::vector<double>& crossings,
                       const FieldParameters& p, const DacPalette& biosPalette) {
  // The graph is drawn in the BIOS palette's colours, not the picture's.
  vgaWritePalette(biosPalette);
  clearScreen();
  writeText(0, kTitleRow, kTitle, kProfileTextColour);
  if (!profile.hasLine) {
    drawNoGraph(kSamePlaceText, std::size(kSamePlaceText));
    return;
  }
  if (profile.samples.empty()) {
    drawNoGraph(kOutsideText, std::size(kOutsideText));
    return;
  }
  const toolbox::PlotFrame frame = profileFrame(profile);
  drawSpheres(profile, frame, p);
  // The row of the value 0, which the frame always contains; the crossing marks are centred on it.
  const int zeroY = frame.y(0);
  drawDottedHorizontal(zeroY, frame.left, frame.right, kProfileZeroLineColour);
  for (const double c : crossings) {
    drawDottedVertical(frame.x(c), frame.top, frame.bottom, kProfileCrossingColour);
  }
  // The axes and the curve come after the bands and the dotted lines, so they are drawn over them;
  // the crossing marks come last of all.
  drawAxes(frame);
  drawCurve(profile, frame);
  for (const double c : crossings) {
    const int x = frame.x(c);
    drawLine(x - kMarkArmPx, zeroY, x + kMarkArmPx, zeroY, kProfileCrossingColour);
    drawLine(x, zeroY - kMarkArmPx, x, zeroY + kMarkArmPx, kProfileCrossingColour);
  }
  writeCrossings(zeroCrossingText(profile, crossings));
  writeText(0, kKeyRow, kKeyLine, kProfileTextColour);
}

void runProfile(const FieldParameters& p, double scanMax, const DacPalette& biosPalette) {
  // Copies the whole screen row by row, so it can be written back after the graph has replaced it.
  std::vector<std::uint8_t> picture(vga::kFrameBytes);
  for (int y = 0; y < vga::kHeight; ++y) {
    for (int x = 0; x < vga::kWidth; ++x) {
      picture[static_cast<std::size_t>(y * vga::kWidth + x)] =
          vgaGetPixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
    }
  }
  DacPalette picturePalette{};
  vgaReadPalette(picturePalette);

  const Profile profile = computeProfile(p, scanMax);
  const std::vector<double> crossings = zeroCrossings(profile);
  drawProfileScreen(profile, crossings, p, biosPalette);
  for (;;) {
    const char key = crt::readkey();
    // readkey returns 0 for an extended key and gives its scan code on the next call. Reading it
    // here keeps that code from being taken as an ordinary key.
    if (key == 0) {
      crt::readkey();  // the scan code of an extended key
      continue;
    }
    if (key == kKeyLeaveProfile) break;
    // The save key is ignored when there is no graph, that is, when there is no line or no
    // samples.
    if (key == kKeySaveProfile && hasGraph(profile)) {
      const ShortString message =
          toolbox::saveTableFile(kProfileFile, profileTable(profile), kSavedIntro);
      // The message is shown in text mode; mode 13h is then set again and the graph redrawn from
      // the profile.
      crt::textmode(crt::kTextModeColour80);
      toolbox::showMessage(message);
      vgaSetMode13h();
      drawProfileScreen(profile, crossings, p, biosPalette);
    }
  }

  // Writes the saved picture back first, then its palette.
  for (int y = 0; y < vga::kHeight; ++y) {
    for (int x = 0; x < vga::kWidth; ++x) {
      vgaPutPixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                  picture[static_cast<std::size_t>(y * vga::kWidth + x)]);
    }
  }
  vgaWritePalette(picturePalette);
}

}  // namespace chargefield
