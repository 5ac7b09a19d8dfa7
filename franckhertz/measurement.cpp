#include "franckhertz/measurement.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

#include "franckhertz/rounding.h"
#include "franckhertz/sine_table.h"
#include "machine/dos.h"
#include "machine/graph.h"
#include "toolbox/conversion.h"

namespace franckhertz {

const char* const kPictureCredit = "Physik-Simulationen (MIT)";

double heldAsReal48(double x) {
  const double magnitude = std::fabs(x);
  if (!(magnitude >= 0x1p-120 && magnitude <= 0x1p120)) return toolbox::Real48(x);
  // Round the 52 stored mantissa bits of the double to the 39 of the
  // six-byte real, ties to even; a carry out of the mantissa moves on into
  // the exponent, which is just what rounding up to the next power of two
  // needs.
  constexpr int kDroppedBits = 52 - toolbox::Real48::kMantissaBits;
  constexpr std::uint64_t kBelowHalf = (std::uint64_t{1} << (kDroppedBits - 1)) - 1;
  std::uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  bits += kBelowHalf + ((bits >> kDroppedBits) & 1);
  bits &= ~((std::uint64_t{1} << kDroppedBits) - 1);
  double rounded;
  std::memcpy(&rounded, &bits, sizeof rounded);
  return rounded;
}

namespace {

// One electron's state during the pass.
struct ElectronTrack {
  std::int16_t x = 0;
  std::int16_t y = 0;
  double v = 0;
  double vx = 0;
  double vy = 0;
  double angle = 0;  // held as a six-byte real
  double E = 0;
  double t = 0;
};

// What one pass needs besides the tracks, computed once.
// The threshold and the accelerations are held as six-byte reals.
struct PassConstants {
  double deltaT;
  double thresholdEnergy;
  double acceleration;         // cathode to grid
  double counterAcceleration;  // grid to collector
  std::uint16_t gasDensity;
  std::uint16_t maxAngle_deg;
  std::uint64_t* stepBudget = nullptr;  // steps left for all electrons, if limited
};

// Counts one step of an electron; false when it may take no more.
bool takeStep(std::uint32_t& steps, const PassConstants& c) {
  if (++steps > kMaxStepsPerElectron) return false;
  if (c.stepBudget) {
    if (*c.stepBudget == 0) return false;
    --*c.stepBudget;
  }
  return true;
}

// Rounds to the nearest integer, halves to even (the default rounding
// mode), and tells whether the result fits a 16-bit coordinate.
bool toCoordinate(double value, std::int16_t& coordinate) {
  const double rounded = roundHalfEven(value);
  if (!(rounded >= std::numeric_limits<std::int16_t>::min() &&
        rounded <= std::numeric_limits<std::int16_t>::max())) {
    return false;
  }
  coordinate = static_cast<std::int16_t>(rounded);
  return true;
}

enum class ElectronEnd { Finished, OutOfRange };

// Where a pass draws: the graphics page, or nowhere when only the count
// matters. Both see the same calls, so the motion and the random draws
// are the same with and without a picture.
struct PageCanvas {
  static void setcolor(int colour) { graph::setcolor(colour); }
  static void circle(int x, int y, int radius) { graph::circle(x, y, radius); }
  static void putpixel(int x, int y, int colour) { graph::putpixel(x, y, colour); }
};
struct NoCanvas {
  static void setcolor(int) {}
  static void circle(int, int, int) {}
  static void putpixel(int, int, int) {}
};

// A collision with a gas atom: a random direction within the largest
// deflection; below the threshold energy only the direction changes,
// from it on the electron loses that energy and starts accelerating anew.
template <class Canvas>
void collide(ElectronTrack& e, const PassConstants& c) {
  // The random real, the product and each result are held as six-byte reals.
  const double r = heldAsReal48(dos::randomReal());
  const double deflection_deg = heldAsReal48(r * c.maxAngle_deg);
  const double signedDeflection_deg = randomSign(deflection_deg);
  e.angle = heldAsReal48(degreesToRadians(signedDeflection_deg));
  if (e.E < c.thresholdEnergy) {
    Canvas::setcolor(kAcceleratedTrackColour);
    e.vx = tableCosine(e.angle) * e.v;
    e.vy = tableSine(e.angle) * e.v;
  } else {
    e.E -= c.thresholdEnergy;
    e.v = std::sqrt(e.E * 2.0 / kElectronMass);
    e.t = 0;
    e.vx = tableCosine(e.angle) * e.v;
    e.vy = tableSine(e.angle) * e.v;
    Canvas::circle(e.x, e.y, 2);
  }
}

template <class Canvas>
ElectronEnd moveElectron(ElectronTrack& e, const PassConstants& c, std::uint16_t& collected) {
  std::uint32_t steps = 0;
  bool stopped = false;

  // Cathode to grid: vx follows the field from the last new start (t),
  // the direction of the last collision lives on in vy.
  e.t = 0;
  while (true) {
    if (!takeStep(steps, c)) {
      stopped = true;
      break;
    }
    e.t += c.deltaT;
    e.vx = c.acceleration * e.t;
    e.v = std::sqrt(e.vx * e.vx + e.vy * e.vy);
    if (!toCoordinate(e.x + c.deltaT * e.vx, e.x) || !toCoordinate(e.y + c.deltaT * e.vy, e.y)) {
      return ElectronEnd::OutOfRange;
    }
    e.E = e.v * e.v * kHalfElectronMass;
    if (e.x >= kGridX) break;
    if (dos::random(c.gasDensity) == 0) collide<Canvas>(e, c);
    Canvas::putpixel(e.x, e.y, kAcceleratedTrackColour);
  }

  // Grid to collector: braked (or, with a negative counter voltage,
  // pushed on) by a field that grows with the time since the grid.
  if (!stopped) {
    e.x = kGridX;
    e.t = 0;
    while (e.x >= kGridX && e.x <= kCollectorX) {
      if (!takeStep(steps, c)) break;
      e.t += c.deltaT;
      e.vx = c.counterAcceleration * e.t + e.vx;
      if (!toCoordinate(e.x + roundHalfEven(c.deltaT * e.vx), e.x) ||
          !toCoordinate(e.y + roundHalfEven(c.deltaT * e.vy), e.y)) {
        return ElectronEnd::OutOfRange;
      }
      if (e.x >= kGridX && e.x <= kCollectorX) {
        Canvas::putpixel(e.x, e.y, kBrakedTrackColour);
      }
    }
  }

  Canvas::setcolor(kBrakedTrackColour);
  Canvas::circle(e.x, e.y, 1);
  Canvas::setcolor(kPlateColour);
  if (e.x > kCollectorX) ++collected;
  return ElectronEnd::Finished;
}

// The constants of a pass, or nothing when the settings leave nothing to
// simulate: a voltage or time step of 0 or below, or a plate distance or
// fit factor of 0 or below, which would divide by zero or drive the
// electrons away from the grid.
std::optional<PassConstants> passConstants(const FranckHertzSettings& s) {
  if (!(s.Anfangs_Ub > 0) || !(s.Delta_T > 0) || !(s.d > 0) || !(s.Anpass_Faktor > 0)) {
    return std::nullopt;
  }
  return PassConstants{
      .deltaT = s.Delta_T,
      .thresholdEnergy = heldAsReal48(s.Sprungwert * kElementaryCharge),
      .acceleration = heldAsReal48((s.Anfangs_Ub * kElementaryCharge) / (s.d * kElectronMass) /
                                   s.Anpass_Faktor),
      .counterAcceleration = heldAsReal48(-(s.Gegen_Spannung * kElementaryCharge) /
                                          ((s.d / 10.0) * kElectronMass) / s.Anpass_Faktor),
      .gasDensity = s.Gas_Dichte,
      .maxAngle_deg = s.Winkel_Abweichung,
      .stepBudget = nullptr,
  };
}

// Moves every electron of a pass, one after the other; the count of those
// that reached the collector, or nothing when a coordinate left the 16-bit
// range.
template <class Canvas>
std::optional<std::uint16_t> moveElectrons(const FranckHertzSettings& s, const PassConstants& c) {
  const int n = s.Elektonen_Zahl < kMaxElectrons ? s.Elektonen_Zahl : kMaxElectrons;
  std::uint16_t collected = 0;
  for (int i = 1; i <= n; ++i) {
    ElectronTrack track;
    track.x = kCathodeX;
    track.y = static_cast<std::int16_t>(startRow(i, n));
    if (moveElectron<Canvas>(track, c, collected) == ElectronEnd::OutOfRange) {
      return std::nullopt;
    }
  }
  return collected;
}

void drawTube(const FranckHertzSettings& settings) {
  graph::setfillstyle(graph::SolidFill, 0);
  graph::bar(0, kClearTop, graph::kWidth, graph::getmaxy());
  graph::settextstyle(graph::TriplexScrFont, graph::HorizDir, kTextFontSize);
  if (graph::graphresult() != graph::grOk) {
    // Without the script font file the texts come in the small built-in
    // font, which fits the same places.
    graph::settextstyle(graph::DefaultFont, graph::HorizDir, 1);
  }
  graph::setcolor(kPlateColour);
  graph::line(kCathodeX, kPlateTop, kCathodeX, kPlateBottom);
  graph::line(kCollectorX, kPlateTop, kCollectorX, kPlateBottom);
  graph::setlinestyle(graph::DottedLn, 0, graph::NormWidth);
  graph::line(kGridX, kPlateTop, kGridX, kPlateBottom);
  graph::setlinestyle(graph::SolidLn, 0, graph::NormWidth);
  graph::outtextxy(kVoltageTextX, kTopTextY, voltageText(settings));
  graph::outtextxy(kCreditX, kCreditY, kPictureCredit);
}

}  // namespace

double randomSign(double r) { return dos::random(2) == 0 ? r * -1.0 : r; }

int startRow(int i, int n) {
  return kPlateTop + static_cast<int>(roundHalfEven((290.0 / n) * (i - 0.5)));
}

toolbox::ShortString voltageText(const FranckHertzSettings& settings) {
  return "Ub: " + toolbox::realToText(settings.Anfangs_Ub, 4, 1) + " Volt" + " (+/-)" +
         toolbox::realToText(settings.Schrittweite_für_Spannung, 4, 1);
}

toolbox::ShortString currentText(std::uint16_t collected) {
  return "Strom: " + toolbox::intToText(collected) + "e ";
}

PassResult runMeasurement(const FranckHertzSettings& s, MeasurementState& state) {
  graph::setactivepage(state.drawPage);
  drawTube(s);

  const std::optional<PassConstants> c = passConstants(s);
  if (!c) return PassResult::EndedEarly;
  const std::optional<std::uint16_t> collected = moveElectrons<PageCanvas>(s, *c);
  if (!collected) return PassResult::EndedEarly;

  state.collectedCount = *collected;
  graph::outtextxy(kCurrentTextX, kTopTextY, currentText(*collected));
  graph::setvisualpage(state.drawPage);
  state.drawPage = 1 - state.drawPage;
  return PassResult::Shown;
}

std::optional<std::uint16_t> countCollected(const FranckHertzSettings& s,
                                            std::uint64_t* stepBudget) {
  std::optional<PassConstants> c = passConstants(s);
  if (!c) return std::nullopt;
  c->stepBudget = stepBudget;
  return moveElectrons<NoCanvas>(s, *c);
}

}  // namespace franckhertz
