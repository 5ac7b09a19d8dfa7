/*
 * Samples the potential along the line through both sphere centres, finds where its sign changes,
 * and formats the crossings and the samples as text. computeProfile produces the samples in the
 * order of the stepped coordinate. zeroCrossings and profileTable only read those samples.
 * zeroCrossingText needs the same profile to name its axis. Samples inside a sphere carry no value
 * and break the search for crossings.
 */
#include "chargefield/profile.h"

#include <cmath>

#include "chargefield/field_picture.h"
#include "toolbox/table_file.h"

namespace chargefield {

namespace {

constexpr int kDistanceDecimals = 2;
constexpr int kValueDecimals = 3;
constexpr int kCrossingDecimals = 1;

}  // namespace

Profile computeProfile(const FieldParameters& p, double scanMax) {
  Profile profile;
  const double x1 = p.sphere1X;
  const double y1 = p.sphere1Y;
  const double dx = static_cast<double>(p.sphere2X) - x1;
  const double dy = static_cast<double>(p.sphere2Y) - y1;
  // Coincident centres give no direction, so the profile keeps hasLine false and no samples.
  if (dx == 0 && dy == 0) return profile;
  profile.hasLine = true;
  // Stepping along the larger of |dx| and |dy| keeps the divisor below nonzero and moves the other
  // coordinate by at most one pixel per step. A 45° line steps along x.
  const bool alongX = std::fabs(dx) >= std::fabs(dy);
  profile.axis = alongX ? ProfileAxis::X : ProfileAxis::Y;
  const double length = std::hypot(dx, dy);
  const int lastStep = alongX ? kFieldRightPx : kFieldBottomPx;
  const int lastOther = alongX ? kFieldBottomPx : kFieldRightPx;
  for (int step = 0; step <= lastStep; ++step) {
    // The point of the line at this column (row), and the pixel nearest to it.
    const double lineX = alongX ? step : x1 + (step - y1) * dx / dy;
    const double lineY = alongX ? y1 + (step - x1) * dy / dx : step;
    // Rounds half up to the nearest pixel. Steps whose pixel lies off the field are skipped, so
    // the samples may start and end anywhere along the stepped axis.
    const double other = std::floor((alongX ? lineY : lineX) + 0.5);
    if (other < 0 || other > lastOther) continue;
    ProfileSample sample;
    sample.x = alongX ? step : static_cast<int>(other);
    sample.y = alongX ? static_cast<int>(other) : step;
    // Projects the point onto the unit direction from sphere 1, giving a distance in pixels that
    // is negative before sphere 1. With sphere 1 at (100,50) and sphere 2 at (200,50), step 150
    // gives (50*100 + 0)/100 = 50.
    sample.distance = ((lineX - x1) * dx + (lineY - y1) * dy) / length;
    if (insideSphere(sample.x, sample.y, p.sphere1X, p.sphere1Y)) {
      sample.sphere = 1;
    } else if (insideSphere(sample.x, sample.y, p.sphere2X, p.sphere2Y)) {
      sample.sphere = 2;
    } else {
      sample.value = scaledValue(fieldValue(sample.x, sample.y, p), scanMax);
    }
    profile.samples.push_back(sample);
  }
  return profile;
}

std::vector<double> zeroCrossings(const Profile& profile) {
  std::vector<double> crossings;
  const std::vector<ProfileSample>& s = profile.samples;
  // The last sample with a value other than 0 since the last sphere.
  std::ptrdiff_t lastSigned = -1;
  for (std::ptrdiff_t i = 0; i < static_cast<std::ptrdiff_t>(s.size()); ++i) {
    if (s[i].sphere != 0) {
      lastSigned = -1;
      continue;
    }
    if (s[i].value == 0) continue;
    // Compares with the last nonzero sample since the last sphere. A zero sample never updates
    // lastSigned, so zeros in between are bridged.
    if (lastSigned >= 0 && (s[lastSigned].value > 0) != (s[i].value > 0)) {
      const double a = profile.position(s[lastSigned]);
      const double b = profile.position(s[i]);
      // For adjacent samples the crossing is linearly interpolated. Values 2 at x=10 and -1 at
      // x=11 give 10 + 1*2/3 ≈ 10.67.
      if (i == lastSigned + 1) {
        const double va = s[lastSigned].value;
        crossings.push_back(a + (b - a) * va / (va - s[i].value));
      } else {
        // When zeros lie in between, the crossing is the midpoint of the first and last zero
        // sample.
        crossings.push_back((profile.position(s[lastSigned + 1]) + profile.position(s[i - 1])) / 2);
      }
    }
    lastSigned = i;
  }
  return crossings;
}

std::string zeroCrossingText(const Profile& profile, const std::vector<double>& crossings) {
  if (crossings.empty()) return "Keine Nullstelle";
  std::string text = crossings.size() == 1 ? "Nullstelle bei " : "Nullstellen bei ";
  text += profile.axis == ProfileAxis::X ? "x = " : "y = ";
  for (std::size_t i = 0; i < crossings.size(); ++i) {
    // No separator before the first crossing, " und " before the last and ", " otherwise, so three
    // crossings read "a, b und c".
    if (i > 0) text += i + 1 == crossings.size() ? " und " : ", ";
    text += toolbox::decimalComma(crossings[i], kCrossingDecimals);
  }
  return text;
}

std::string profileTable(const Profile& profile) {
  std::string table = toolbox::tableLine(
      {"Abstand von Kugel 1 in Pixel", "x", "y", "Potential (Einheiten der Farbskala)"});
  for (const ProfileSample& s : profile.samples) {
    table += toolbox::tableLine(
        {toolbox::decimalComma(s.distance, kDistanceDecimals), std::to_string(s.x),
         std::to_string(s.y),
         s.sphere != 0 ? std::string() : toolbox::decimalComma(s.value, kValueDecimals)});
  }
  return table;
}

}  // namespace chargefield
