#include "chargefield/field_picture.h"

#include <array>
#include <cmath>
#include <limits>

#include "chargefield/colour_modes.h"
#include "chargefield/probe.h"
#include "chargefield/profile_screen.h"
#include "chargefield/vga_screen.h"
#include "machine/colours.h"
#include "machine/crt.h"
#include "machine/key_codes.h"
#include "toolbox/window.h"

namespace chargefield {

namespace {

// Picture geometry: the field covers columns 0..300; the band and the
// colour scale fill the right edge.
constexpr int kFieldLastColumn = 300;
constexpr int kFieldLastRow = 199;
constexpr int kLowResolutionLastColumn = 150;
constexpr int kLowResolutionLastRow = 100;
constexpr int kScanWindowSize = 23;
constexpr int kGridSpacingPx = 10;
constexpr int kGridColumns = 29;  // dots at x = 10..290
constexpr int kGridRows = 19;     // dots at y = 10..190
constexpr int kBandFirstColumn = 299;
static_assert(kBandFirstColumn == kFieldRightPx + 1, "the band borders the field");
constexpr int kScaleFirstColumn = 309;
constexpr int kScaleLastColumn = 319;
constexpr int kScaleZeroRow = 100;
constexpr int kScaleRange = 100;
constexpr int kZeroMarkFirstColumn = 306;
constexpr int kZeroMarkLastColumn = 310;
constexpr int kMarkArmPx = 2;
constexpr int kScalePlusX = 303;
constexpr int kScalePlusY = 15;
constexpr int kScaleMinusY = 185;

constexpr std::uint32_t kAnimationStep_ms = 200;

constexpr char kScanningText[] = "Skaliere Grafik, bitte etwas Geduld...";
constexpr char kScanDoneText[] = "  fertig";

// The square root of a sum of two integer squares, rounded; such a sum never
// lies half-way between two squares' roots.
inline double roundedRoot(std::int32_t d2) {
  return std::floor(std::sqrt(static_cast<double>(d2)) + 0.5);
}

// One sphere's signed contribution ci = |Qi (dx, dy)| / di^2 at an offset
// whose squared length d2 lies outside the sphere.
inline double contribution(std::int32_t dx, std::int32_t dy, std::int32_t d2, std::int16_t q) {
  if (q == 0) return 0.0;
  const double d = roundedRoot(d2);
  const double dd = d * d;
  const auto qu = static_cast<std::uint32_t>(static_cast<std::int32_t>(q));
  const double vx = static_cast<std::int32_t>(qu * static_cast<std::uint32_t>(dx)) / dd;
  const double vy = static_cast<std::int32_t>(qu * static_cast<std::uint32_t>(dy)) / dd;
  const double length = std::sqrt(vx * vx + vy * vy);
  return q < 0 ? -length : length;
}

inline std::int32_t wrappedDifference(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

inline std::int32_t wrappedLengthSquared(std::int32_t dx, std::int32_t dy) {
  const auto ux = static_cast<std::uint32_t>(dx);
  const auto uy = static_cast<std::uint32_t>(dy);
  return static_cast<std::int32_t>(ux * ux + uy * uy);
}

// The field at a point, or nothing when the point lies in a sphere.
bool valueAt(std::int32_t x, std::int32_t y, const FieldParameters& p, double& value) {
  if (insideEitherSphere(x, y, p)) return false;
  value = fieldValue(x, y, p);
  return true;
}

// Truncation toward zero into 32 bits; values beyond the range (possible
// only for a vanishing scale with parameters far outside the form's
// ranges) saturate instead of being undefined.
inline std::int32_t truncateTo32(double s) {
  constexpr double kMax = std::numeric_limits<std::int32_t>::max();
  constexpr double kMin = std::numeric_limits<std::int32_t>::min();
  if (!(s < kMax)) return std::numeric_limits<std::int32_t>::max();
  if (!(s > kMin)) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(s);
}

inline std::uint8_t scaledColour(double value, double scanMax) {
  return colourIndex(truncateTo32(scaledValue(value, scanMax)));
}

void putPixel(std::int32_t x, std::int32_t y, std::uint8_t colour) {
  vgaPutPixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), colour);
}

// The draw pass computes each point through the closed form ci = Qi ri / di^2
// with the scale folded into one factor: two square roots per point instead
// of eight divisions and square roots. Its result can differ from the
// step-by-step formula only in the last bits, so where the scaled value lies
// so close to an integer that the truncation could go either way, the point
// is computed again step by step. The pictures are therefore identical.
class FastColours {
 public:
  FastColours(const FieldParameters& p, double scanMax)
      : p_(p),
        scanMax_(scanMax),
        enabled_(scanMax != 0.0 && withinFastRange(p)),
        scale_(enabled_ ? p.probeSign * (100.0 * 100.0) / scanMax : 0.0),
        slack_(kRelativeTolerance * std::fabs(scale_)) {}

  // The colour of a point outside both spheres, d2a and d2b being its squared
  // distances from the two centres.
  std::uint8_t colour(std::int32_t x, std::int32_t y, std::int32_t d2a, std::int32_t d2b) const {
    if (scanMax_ == 0.0) return colourIndex(1);
    if (enabled_) {
      const double c1 = term(d2a, p_.charge1);
      const double c2 = term(d2b, p_.charge2);
      const double s = (c1 + c2) * scale_;
      if (std::fabs(s) < kFastLimit) {
        const auto n = static_cast<std::int32_t>(s);
        const double fraction = std::fabs(s - n);
        const double tolerance = kRelativeTolerance + (std::fabs(c1) + std::fabs(c2)) * slack_;
        if (fraction > tolerance && fraction < 1.0 - tolerance) return colourIndex(n);
      }
    }
    double value = 0.0;
    valueAt(x, y, p_, value);
    return scaledColour(value, scanMax_);
  }

 private:
  // Far more than the few rounding steps by which the two ways can differ.
  static constexpr double kRelativeTolerance = 1e-9;
  static constexpr double kFastLimit = 1e9;
  // Within this range no 32-bit product or square of the formula wraps.
  static constexpr std::int32_t kFastPositionLimit = 10000;

  static bool withinFastRange(const FieldParameters& p) {
    for (const std::int32_t c : {p.sphere1X, p.sphere1Y, p.sphere2X, p.sphere2Y}) {
      if (c < -kFastPositionLimit || c > kFastPositionLimit) return false;
    }
    return true;
  }

  // 1 / d^2 for the rounded distances of points on the screen.
  static constexpr int kInverseSquares = 512;
  static constexpr std::array<double, kInverseSquares> kInverseSquare = [] {
    std::array<double, kInverseSquares> table{};
    for (int d = 1; d < kInverseSquares; ++d) table[d] = 1.0 / (static_cast<double>(d) * d);
    return table;
  }();

  // Outside the sphere r >= 6.5, so truncating r + 0.5 rounds it.
  static double term(std::int32_t d2, std::int16_t q) {
    const double r = std::sqrt(static_cast<double>(d2));
    const auto d = static_cast<std::int32_t>(r + 0.5);
    if (d < kInverseSquares) return q * r * kInverseSquare[d];
    return q * r / (static_cast<double>(d) * d);
  }

  const FieldParameters& p_;
  double scanMax_;
  bool enabled_;
  double scale_;
  double slack_;  // tolerance per unit of |c1| + |c2|
};

void drawHorizontal(std::int32_t x1, std::int32_t x2, std::int32_t y, std::uint8_t colour) {
  for (std::int32_t x = x1; x <= x2; ++x) putPixel(x, y, colour);
}

void drawVertical(std::int32_t x, std::int32_t y1, std::int32_t y2, std::uint8_t colour) {
  for (std::int32_t y = y1; y <= y2; ++y) putPixel(x, y, colour);
}

// A white minus sign, with its vertical bar a plus sign for a positive or
// zero charge. The centre is taken in 16 bits like every pixel address.
void drawSphereMark(std::int32_t cx, std::int32_t cy, std::int16_t charge) {
  const auto x = static_cast<std::int16_t>(cx);
  const auto y = static_cast<std::int16_t>(cy);
  drawHorizontal(x - kMarkArmPx, x + kMarkArmPx, y, kColourWhite);
  if (charge >= 0) drawVertical(x, y - kMarkArmPx, y + kMarkArmPx, kColourWhite);
}

// What the shown picture works on: the parameters it shows and changes,
// the scale of its scan pass, the BIOS palette read right after the switch
// to mode 13h and the probe.
struct ShownPicture {
  ShownPicture(FieldParameters& shown, double scale)
      : parameters(shown), scanMax(scale), probe(shown, scale) {}

  FieldParameters& parameters;
  double scanMax;
  DacPalette savedPalette{};
  Probe probe;

  void buildPalette(bool reversed) const {
    chargefield::buildPalette(parameters.colourMode, reversed, savedPalette);
  }
};

// Draws the picture at the current resolution; a probe on it goes before
// and comes back on top.
void drawPictureAndSignal(ShownPicture& picture) {
  const bool probeShown = picture.probe.shown();
  picture.probe.hide();
  drawField(picture.scanMax, picture.parameters);
  drawOverlays(picture.parameters);
  if (probeShown) picture.probe.show();
  toolbox::errorBeep();
  toolbox::flushKeyboard();
}

// An arrow key shows the probe, or moves it when it shows already. Returns
// false for any other scan code.
bool probeKey(char scanCode, Probe& probe) {
  int dx = 0;
  int dy = 0;
  switch (scanCode) {
    case machine::kKeyUp:
      dy = -kProbeStepPx;
      break;
    case machine::kKeyDown:
      dy = kProbeStepPx;
      break;
    case machine::kKeyLeft:
      dx = -kProbeStepPx;
      break;
    case machine::kKeyRight:
      dx = kProbeStepPx;
      break;
    default:
      return false;
  }
  if (probe.shown()) {
    probe.move(dx, dy);
  } else {
    probe.show();
  }
  return true;
}

// "p": mode 6 with its stripes wandering until Esc; other keys are dropped.
void animatePalette(ShownPicture& picture) {
  picture.parameters.colourMode = kColourModeAnimation;
  picture.buildPalette(false);
  bool stop = false;
  while (!stop) {
    rotatePalette();
    crt::delay(kAnimationStep_ms);
    stop = crt::keypressed() && crt::readkey() == machine::kKeyEsc;
  }
}

// Space and Tab step through modes 0 to 5 and wrap back to 0; from the
// animation (6) or any other value they also go on with 0.
std::uint8_t nextColourMode(std::uint8_t mode) {
  return mode + 1 >= kColourModeAnimation ? kColourModeBios : static_cast<std::uint8_t>(mode + 1);
}

}  // namespace

std::int32_t distanceSquared(std::int32_t x, std::int32_t y, std::int32_t cx, std::int32_t cy) {
  return wrappedLengthSquared(wrappedDifference(x, cx), wrappedDifference(y, cy));
}

double roundedDistance(std::int32_t x, std::int32_t y, std::int32_t cx, std::int32_t cy) {
  return roundedRoot(distanceSquared(x, y, cx, cy));
}

bool insideSphere(std::int32_t x, std::int32_t y, std::int32_t cx, std::int32_t cy) {
  return distanceSquared(x, y, cx, cy) <= kInsideDistanceSquared;
}

bool insideEitherSphere(std::int32_t x, std::int32_t y, const FieldParameters& p) {
  return insideSphere(x, y, p.sphere1X, p.sphere1Y) || insideSphere(x, y, p.sphere2X, p.sphere2Y);
}

double fieldValue(std::int32_t x, std::int32_t y, const FieldParameters& p) {
  const std::int32_t dx1 = wrappedDifference(x, p.sphere1X);
  const std::int32_t dy1 = wrappedDifference(y, p.sphere1Y);
  const std::int32_t dx2 = wrappedDifference(x, p.sphere2X);
  const std::int32_t dy2 = wrappedDifference(y, p.sphere2Y);
  return p.probeSign * (contribution(dx1, dy1, wrappedLengthSquared(dx1, dy1), p.charge1) +
                        contribution(dx2, dy2, wrappedLengthSquared(dx2, dy2), p.charge2));
}

double scaledValue(double value, double scanMax) {
  return scanMax == 0.0 ? 1.0 : 100.0 * (100.0 * value) / scanMax;
}

std::uint8_t colourIndex(std::int32_t n) {
  const auto u = static_cast<std::uint32_t>(n);
  if (n > 0) return static_cast<std::uint8_t>(u + 18);
  if (n < 0) return static_cast<std::uint8_t>(127 - u);  // 127 + |n|
  return 0;
}

ScanWindow scanWindow(const FieldParameters& p) {
  const auto magnitude = [](std::int16_t q) { return std::abs(static_cast<int>(q)); };
  if (magnitude(p.charge1) > magnitude(p.charge2)) {
    const std::int32_t x = p.sphere1X;
    const std::int32_t y = p.sphere1Y;
    return {x > 10 ? x - 10 : 0, y < 10 ? 0 : (y < 190 ? y + 10 : kFieldLastRow)};
  }
  const std::int32_t x = p.sphere2X;
  const std::int32_t y = p.sphere2Y;
  return {x > 12 ? x - 11 : 0, y < 12 ? 0 : (y < 188 ? y + 12 : kFieldLastRow)};
}

double scanMaximum(const FieldParameters& p) {
  const ScanWindow window = scanWindow(p);
  double maximum = 0.0;
  for (std::int32_t column = 0; column < kScanWindowSize; ++column) {
    // Near the largest position the columns wrap like the 32-bit registers.
    const auto x = static_cast<std::int32_t>(static_cast<std::uint32_t>(window.firstColumn) +
                                             static_cast<std::uint32_t>(column));
    for (std::int32_t y = window.lastRow - (kScanWindowSize - 1); y <= window.lastRow; ++y) {
      double value;
      if (!valueAt(x, y, p, value)) continue;
      const double m = std::fabs(100.0 * value);
      if (m > maximum) maximum = m;
    }
  }
  return maximum;
}

void drawField(double scanMax, const FieldParameters& p) {
  const FastColours colours(p, scanMax);
  const int step = p.highResolution ? 1 : 2;
  const std::int32_t lastI = p.highResolution ? kFieldLastColumn : kLowResolutionLastColumn;
  const std::int32_t lastJ = p.highResolution ? kFieldLastRow : kLowResolutionLastRow;
  for (std::int32_t i = 0; i <= lastI; ++i) {
    const std::int32_t x = i * step;
    const std::int32_t dx1 = wrappedDifference(x, p.sphere1X);
    const std::int32_t dx2 = wrappedDifference(x, p.sphere2X);
    for (std::int32_t j = 0; j <= lastJ; ++j) {
      const std::int32_t y = j * step;
      const std::int32_t d2a = wrappedLengthSquared(dx1, wrappedDifference(y, p.sphere1Y));
      const std::int32_t d2b = wrappedLengthSquared(dx2, wrappedDifference(y, p.sphere2Y));
      if (d2a <= kInsideDistanceSquared || d2b <= kInsideDistanceSquared) {
        putPixel(x, y, kColourBlack);  // one pixel, also in low resolution
        continue;
      }
      const std::uint8_t colour = colours.colour(x, y, d2a, d2b);
      putPixel(x, y, colour);
      if (step == 2) {
        putPixel(x + 1, y, colour);
        putPixel(x, y + 1, colour);
        putPixel(x + 1, y + 1, colour);
      }
    }
  }
}

void drawOverlays(const FieldParameters& p) {
  // Grid dots: grey on black ground, black on coloured ground.
  for (int i = 1; i <= kGridColumns; ++i) {
    for (int j = 1; j <= kGridRows; ++j) {
      const auto x = static_cast<std::int16_t>(kGridSpacingPx * i);
      const auto y = static_cast<std::int16_t>(kGridSpacingPx * j);
      vgaPutPixel(x, y, vgaGetPixel(x, y) == kColourBlack ? kColourGrid : kColourBlack);
    }
  }
  for (int x = kBandFirstColumn; x <= kScaleFirstColumn; ++x) {
    drawVertical(x, 0, kFieldLastRow, kColourBlack);
  }
  for (int k = -kScaleRange; k <= kScaleRange; ++k) {
    drawHorizontal(kScaleFirstColumn, kScaleLastColumn, kScaleZeroRow - k, colourIndex(k));
  }
  drawHorizontal(kZeroMarkFirstColumn, kZeroMarkLastColumn, kScaleZeroRow, kColourWhite);
  drawSphereMark(p.sphere1X, p.sphere1Y, p.charge1);
  drawSphereMark(p.sphere2X, p.sphere2Y, p.charge2);
  drawHorizontal(kScalePlusX - kMarkArmPx, kScalePlusX + kMarkArmPx, kScalePlusY, kColourWhite);
  drawVertical(kScalePlusX, kScalePlusY - kMarkArmPx, kScalePlusY + kMarkArmPx, kColourWhite);
  drawHorizontal(kScalePlusX - kMarkArmPx, kScalePlusX + kMarkArmPx, kScaleMinusY, kColourWhite);
}

namespace {

// Acts on one key of the picture other than Enter and Esc.
void handlePictureKey(char key, ShownPicture& picture) {
  FieldParameters& fieldParameters = picture.parameters;
  switch (key) {
    case machine::kKeySpace:
    case machine::kKeyTab:
      toolbox::clickBeep();
      fieldParameters.colourMode = nextColourMode(fieldParameters.colourMode);
      picture.buildPalette(false);
      break;
    case '0':
    case '6':
      fieldParameters.colourMode = kColourModeBios;
      picture.buildPalette(false);
      break;
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
      fieldParameters.colourMode = static_cast<std::uint8_t>(key - '0');
      picture.buildPalette(false);
      break;
    case 'h':
    case 'l':
      if (fieldParameters.highResolution == (key == 'h')) {
        toolbox::clickBeep();
      } else {
        fieldParameters.highResolution = key == 'h';
        drawPictureAndSignal(picture);
      }
      break;
    case 'p':
      animatePalette(picture);
      break;
    case '+':
      picture.buildPalette(false);
      break;
    case '-':
      picture.buildPalette(true);
      break;
    default:
      break;
  }
}

}  // namespace

void showFieldPicture(FieldParameters& parameters) {
  toolbox::pushAll();
  crt::write(kScanningText);
  const double scanMax = scanMaximum(parameters);
  crt::write(kScanDoneText);

  vgaSetMode13h();
  ShownPicture picture(parameters, scanMax);
  vgaReadPalette(picture.savedPalette);
  if (parameters.colourMode > kColourModeBios) picture.buildPalette(false);
  drawPictureAndSignal(picture);

  for (;;) {
    char key = crt::readkey();
    if (key == 0) {
      // An extended key: the arrows work the probe; other scan codes go
      // through the keys below like characters.
      key = crt::readkey();
      if (probeKey(key, picture.probe)) continue;
    } else if (key == kKeyProfile) {
      runProfile(parameters, scanMax, picture.savedPalette);
      continue;
    }
    if (key == machine::kKeyEnter || key == machine::kKeyEsc) {
      // The first one only takes the probe away.
      if (!picture.probe.shown()) break;
      picture.probe.hide();
      continue;
    }
    handlePictureKey(key, picture);
  }
  toolbox::flushKeyboard();
  crt::textmode(crt::kTextModeColour80);
  toolbox::popAll();
}

}  // namespace chargefield
