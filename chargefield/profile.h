// The profile: the potential along the straight line through both sphere
// centres, sampled at the picture's pixels across the whole field, its
// zero crossings found from the samples, and the samples as a table for a
// spreadsheet ("Potential.csv").
#pragma once

#include <string>
#include <vector>

#include "chargefield/field_parameters.h"

namespace chargefield {

// The table file, in the working directory.
inline constexpr const char* kProfileFile = "Potential.csv";

// One point of the profile.
struct ProfileSample {
  double distance = 0;  // along the line from sphere 1 towards sphere 2, pixels
  int x = 0;            // the pixel of the picture the value belongs to
  int y = 0;
  int sphere = 0;    // 1 or 2 when the pixel lies inside that sphere (no value), else 0
  double value = 0;  // outside the spheres: in the units of the colour scale
};

// The line steps one pixel at a time through the coordinate that changes
// more along it: x for a line more across than up, else y.
enum class ProfileAxis { X, Y };

struct Profile {
  bool hasLine = false;  // false when both centres coincide
  ProfileAxis axis = ProfileAxis::X;
  std::vector<ProfileSample> samples;  // in the order of the stepped coordinate
  // The stepped coordinate of a sample.
  double position(const ProfileSample& s) const { return axis == ProfileAxis::X ? s.x : s.y; }
};

// Samples the line through both centres at every column (or row) of the
// field where it lies in the field, the other coordinate rounded to the
// nearest pixel; the values are scaled as the picture's colours are.
Profile computeProfile(const FieldParameters& p, double scanMax);

// The stepped coordinate of every zero crossing, from left to right (top
// to bottom): between two neighbouring samples of opposite sign, linearly
// interpolated; a run of zeros between opposite signs counts once, at its
// middle. A sphere between two samples is no crossing.
std::vector<double> zeroCrossings(const Profile& profile);

// "Nullstellen bei x = 168,7 und 262,5", "Nullstelle bei y = 37,0" or
// "Keine Nullstelle".
std::string zeroCrossingText(const Profile& profile, const std::vector<double>& crossings);

// The table: a header line, then one line per sample (distance; x; y;
// value, the value left empty inside a sphere), ";" between the columns,
// decimal commas, CR LF.
std::string profileTable(const Profile& profile);

}  // namespace chargefield
