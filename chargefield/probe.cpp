/*
 * Draws and moves the probe's cross and reading box on the picture, and works out what the box
 * says and where it sits. Probe::show saves the pixels under the cross and the box into two
 * SavedArea objects before drawing, and hide puts them back. The shown_ flag makes a repeated show
 * or hide do nothing, so the saved pixels always belong to the current drawing. The box's place
 * comes from probeBoxCell in character cells, and boxPixels turns that into the pixel rectangle
 * with its two-pixel frame. Probe holds a reference to the parameters, so they must outlive it.
 */
#include "chargefield/probe.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "chargefield/vga_screen.h"
#include "toolbox/table_file.h"

namespace chargefield {

namespace {

// The box keeps this far from the cross (between their outer pixels).
constexpr int kBoxGapPx = 2;
// Frames of the box lie inside the field: its first cell is at least in
// column and row 1, its last one at most here.
constexpr int kFirstBoxCell = 1;
// The last text column whose frame still ends inside the field. A cell in column c ends at pixel
// (c+1)*kCharCellPx + kBoxFramePx - 1, which must not pass kFieldRightPx.
constexpr int kLastBoxColumn = (kFieldRightPx - kBoxFramePx + 1) / kCharCellPx - 1;
constexpr int kLastBoxRow = (kFieldBottomPx - kBoxFramePx + 1) / kCharCellPx - 1;
constexpr int kMostBoxColumns = kLastBoxColumn - kFirstBoxCell + 1;

// Drops pixels outside the field, so crosses and boxes near an edge are cut off rather than drawn
// beyond the field.
void putFieldPixel(int x, int y, std::uint8_t colour) {
  if (x < 0 || x > kFieldRightPx || y < 0 || y > kFieldBottomPx) return;
  vgaPutPixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), colour);
}

// Draws the black three-pixel-wide arms first, then white over their middles from distance 2 to
// kCrossArmPx-1. Each white line is thus capped in black at both ends. Neither loop reaches offset
// 0 on the other axis, so the centre pixel is never touched.
void drawCross(int x, int y) {
  for (int d = 1; d <= kCrossArmPx; ++d) {
    for (int w = -1; w <= 1; ++w) {
      putFieldPixel(x + w, y - d, kColourBlack);
      putFieldPixel(x + w, y + d, kColourBlack);
      putFieldPixel(x - d, y + w, kColourBlack);
      putFieldPixel(x + d, y + w, kColourBlack);
    }
  }
  for (int d = 2; d < kCrossArmPx; ++d) {
    putFieldPixel(x, y - d, kColourWhite);
    putFieldPixel(x, y + d, kColourWhite);
    putFieldPixel(x - d, y, kColourWhite);
    putFieldPixel(x + d, y, kColourWhite);
  }
}

// Draws only the outline, one pixel thick; the corners are drawn twice.
void drawRectangle(int left, int top, int right, int bottom, std::uint8_t colour) {
  for (int x = left; x <= right; ++x) {
    putFieldPixel(x, top, colour);
    putFieldPixel(x, bottom, colour);
  }
  for (int y = top; y <= bottom; ++y) {
    putFieldPixel(left, y, colour);
    putFieldPixel(right, y, colour);
  }
}

// The pixel rectangle of a box whose first cell is `cell`.
struct PixelBox {
  int left, top, right, bottom;
};
// The text covers columns column..column+widthCells-1 and rows row..row+kBoxLines-1, and the frame
// adds kBoxFramePx pixels on every side. For column 20, for example, the left edge is
// 20*kCharCellPx - 2.
PixelBox boxPixels(BoxCell cell, int widthCells) {
  return {cell.column * kCharCellPx - kBoxFramePx, cell.row * kCharCellPx - kBoxFramePx,
          (cell.column + widthCells) * kCharCellPx + kBoxFramePx - 1,
          (cell.row + kBoxLines) * kCharCellPx + kBoxFramePx - 1};
}

// For positive b this rounds toward negative infinity, unlike built-in division: floorDivide(-3,
// 8) is -1 where -3/8 is 0. ceilDivide uses ceil(a/b) = -floor(-a/b), so ceilDivide(9, 8) is 2.
int floorDivide(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int ceilDivide(int a, int b) { return -floorDivide(-a, b); }

}  // namespace

// Sphere 1 is tested first, so a point inside both spheres counts as sphere 1. Only points outside
// both spheres get a field value, scaled against scanMax.
ProbeReading readProbe(int x, int y, const FieldParameters& p, double scanMax) {
  ProbeReading reading;
  reading.x = x;
  reading.y = y;
  if (insideSphere(x, y, p.sphere1X, p.sphere1Y)) {
    reading.sphere = 1;
  } else if (insideSphere(x, y, p.sphere2X, p.sphere2Y)) {
    reading.sphere = 2;
  } else {
    reading.value = scaledValue(fieldValue(x, y, p), scanMax);
  }
  return reading;
}

std::array<std::string, kBoxLines> probeLines(const ProbeReading& reading) {
  char position[32];
  // %3d pads each coordinate to three characters. snprintf cuts anything longer than the buffer's
  // 31 characters.
  std::snprintf(position, sizeof position, "x %3d  y %3d", reading.x, reading.y);
  std::string value = reading.sphere != 0 ? "in Kugel " + std::to_string(reading.sphere)
                                          : "Potential " + toolbox::decimalComma(reading.value, 1);
  return {position, value};
}

BoxCell probeBoxCell(int x, int y, int widthCells) {
  const int crossLeft = x - kCrossArmPx;
  const int crossRight = x + kCrossArmPx;
  const int crossTop = y - kCrossArmPx;
  const int crossBottom = y + kCrossArmPx;
  const int heightPx = kBoxLines * kCharCellPx;
  const auto fitsColumn = [&](int column) {
    return column >= kFirstBoxCell && column + widthCells - 1 <= kLastBoxColumn;
  };
  const auto fitsRow = [&](int row) {
    return row >= kFirstBoxCell && row + kBoxLines - 1 <= kLastBoxRow;
  };
  // Beside the cross: its text lines around the probe's row.
  const int besideRow = std::clamp(floorDivide(y - heightPx / 2 + kCharCellPx / 2, kCharCellPx),
                                   kFirstBoxCell, kLastBoxRow - kBoxLines + 1);
  // The first column whose frame's left pixel, column*kCharCellPx - kBoxFramePx, lies at least
  // kBoxGapPx right of the cross's last pixel.
  const int right = ceilDivide(crossRight + kBoxGapPx + kBoxFramePx, kCharCellPx);
  if (fitsColumn(right)) return {right, besideRow};
  // Mirrors the right side: the column just past the box must keep the frame's right pixel at
  // least kBoxGapPx left of the cross. Subtracting the width then gives the box's first column.
  const int left = floorDivide(crossLeft - kBoxGapPx - kBoxFramePx + 1, kCharCellPx) - widthCells;
  if (fitsColumn(left)) return {left, besideRow};
  // Too wide for either side: below or above, centred on the probe.
  const int column =
      std::clamp(floorDivide(x + kCharCellPx / 2, kCharCellPx) - widthCells / 2, kFirstBoxCell,
                 std::max(kFirstBoxCell, kLastBoxColumn - widthCells + 1));
  // Uses the same rule as the right side, in rows, and keeps the centred column.
  const int below = ceilDivide(crossBottom + kBoxGapPx + kBoxFramePx, kCharCellPx);
  if (fitsRow(below)) return {column, below};
  const int above = floorDivide(crossTop - kBoxGapPx - kBoxFramePx + 1, kCharCellPx) - kBoxLines;
  // There is no further fallback. When the row above is less than kFirstBoxCell, the box is placed
  // at row kFirstBoxCell regardless.
  return {column, std::max(kFirstBoxCell, above)};
}

// Clipping to the field first makes the rectangle and pixels_ agree in size. The pixels are stored
// row by row, the same order in which restore reads them back.
void SavedArea::save(int left, int top, int right, int bottom) {
  left_ = std::max(left, 0);
  top_ = std::max(top, 0);
  right_ = std::min(right, kFieldRightPx);
  bottom_ = std::min(bottom, kFieldBottomPx);
  pixels_.clear();
  for (int y = top_; y <= bottom_; ++y) {
    for (int x = left_; x <= right_; ++x) {
      pixels_.push_back(vgaGetPixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)));
    }
  }
}

void SavedArea::restore() {
  std::size_t i = 0;
  for (int y = top_; y <= bottom_; ++y) {
    for (int x = left_; x <= right_; ++x) {
      vgaPutPixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), pixels_[i++]);
    }
  }
  // Setting right_ below left_ empties the rectangle, so a second restore without a new save
  // writes nothing.
  right_ = left_ - 1;
  pixels_.clear();
}

Probe::Probe(const FieldParameters& parameters, double scanMax)
    : parameters_(parameters), scanMax_(scanMax) {}

void Probe::show() {
  if (shown_) return;
  // The cross is saved and drawn before the box is saved. If the two overlapped, the box's saved
  // pixels would include cross pixels, which is why hide restores them in the reverse order.
  underCross_.save(x_ - kCrossArmPx, y_ - kCrossArmPx, x_ + kCrossArmPx, y_ + kCrossArmPx);
  drawCross(x_, y_);

  std::array<std::string, kBoxLines> lines = probeLines(readProbe(x_, y_, parameters_, scanMax_));
  std::size_t width = 0;
  for (const std::string& line : lines) width = std::max(width, line.size());
  // Width is clamped to the widest box that fits in the field.
  width = std::min<std::size_t>(width, kMostBoxColumns);
  const auto widthCells = static_cast<int>(width);
  const BoxCell cell = probeBoxCell(x_, y_, widthCells);
  const PixelBox box = boxPixels(cell, widthCells);
  underBox_.save(box.left, box.top, box.right, box.bottom);
  drawRectangle(box.left, box.top, box.right, box.bottom, kColourWhite);
  // A white outer line and a black inner line, one pixel each; with kBoxFramePx at 2 they fill the
  // frame exactly.
  drawRectangle(box.left + 1, box.top + 1, box.right - 1, box.bottom - 1, kColourBlack);
  for (int k = 0; k < kBoxLines; ++k) {
    std::string& line = lines[static_cast<std::size_t>(k)];
    // resize pads shorter lines with spaces and cuts lines longer than the clamped width.
    line.resize(width, ' ');
    vgaWriteText(cell.column, cell.row + k, line, kColourWhite);
  }
  shown_ = true;
}

void Probe::hide() {
  if (!shown_) return;
  // Backwards, in case the two ever overlap.
  underBox_.restore();
  underCross_.restore();
  shown_ = false;
}

void Probe::move(int dx, int dy) {
  // Hiding first puts the old pixels back at the old place. The clamp keeps the centre within
  // 0..kProbeLastX and 0..kProbeLastY; with even steps from an even start, the probe stays on even
  // points.
  hide();
  x_ = std::clamp(x_ + dx, 0, kProbeLastX);
  y_ = std::clamp(y_ + dy, 0, kProbeLastY);
  show();
}

}  // namespace chargefield
