// The characteristic I(Ub): the current measured over the accelerating
// voltage with passes that draw nothing, its maxima, and the table as a
// file for a spreadsheet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "franckhertz/measurement.h"

namespace franckhertz {

// The voltage range reaches at least this far (V), whatever Anfangs_Ub is.
constexpr double kCharacteristicMinTop_V = 30.0;
// The finest voltage step (V); a smaller step setting is raised to it.
constexpr double kCharacteristicMinStep_V = 0.1;
// Each point comes from as many passes as it takes to move this many
// electrons.
constexpr unsigned kElectronsPerPoint = 100;
// Most points of one characteristic; a voltage range that would need more
// is cut off at its top.
constexpr std::size_t kMaxCharacteristicPoints = 1000;
// Electron steps one characteristic may take in all: about ten seconds'
// work (BM_CharacteristicUntilTheStepBudgetEnds). The default sweep takes
// about two million, 1000 points at the finest time step about a hundred
// million;
// settings under which electrons barely move (a threshold near 0 eV
// restarts them at every collision) would otherwise take up to an hour.
constexpr std::uint64_t kMaxCharacteristicSteps = 300'000'000;

struct CharacteristicPoint {
  double ub_V = 0;
  double current = 0;  // electrons at the collector per pass
};

// The voltages of the characteristic: one step, two steps, ... up to the
// larger of Anfangs_Ub and 30 V, each as the settings file would hold it.
std::vector<double> characteristicVoltages(const FranckHertzSettings& settings);

// Passes needed at one voltage to move kElectronsPerPoint electrons (one
// pass when there are no electrons).
unsigned passesPerPoint(const FranckHertzSettings& settings);

// The current at ub_V with the other settings as they are: the mean count
// of passesPerPoint passes; nothing when a pass ends early there. With
// stepBudget the passes' steps are taken from it (see countCollected).
std::optional<double> measureCurrent(const FranckHertzSettings& settings, double ub_V,
                                     std::uint64_t* stepBudget = nullptr);

// Asked before each point with the points done and the points planned;
// false stops the measurement.
using CharacteristicProgress = std::function<bool(std::size_t done, std::size_t total)>;

enum class MeasurementEnd {
  Complete,        // every planned voltage measured
  Stopped,         // the progress callback said stop
  PassEndedEarly,  // a pass ended early at the next voltage (see runMeasurement)
  TooSlow          // kMaxCharacteristicSteps ran out before the next point was done
};

struct Characteristic {
  std::vector<CharacteristicPoint> points;
  std::size_t plannedPoints = 0;
  double plannedTop_V = 0;  // the last voltage planned
  MeasurementEnd end = MeasurementEnd::Complete;
  std::uint64_t steps = 0;  // electron steps taken in all
};

// Measures the characteristic point by point; stops early when progress
// says so, at the first voltage where a pass ends early, and when the
// points take more than stepBudget steps (the points before stay).
Characteristic measureCharacteristic(const FranckHertzSettings& settings,
                                     const CharacteristicProgress& progress,
                                     std::uint64_t stepBudget = kMaxCharacteristicSteps);

// True when no point has any current.
bool withoutCurrent(const std::vector<CharacteristicPoint>& points);

// The maxima of the curve, in increasing voltage. The curve is cut into
// humps where it falls below a share of its highest current; each hump
// that rises from such a low and falls back to one gives a maximum at the
// middle of its top (a plateau where every electron arrives) with its
// highest current. A curve still rising at the end of the range, or one
// that never falls, gives no maximum there.
std::vector<CharacteristicPoint> findMaxima(const std::vector<CharacteristicPoint>& points);

// The mean distance of successive maxima (V); nothing with fewer than two.
std::optional<double> meanMaximaSpacing_V(const std::vector<CharacteristicPoint>& maxima);

// The table in the spreadsheet format: a header line, then "Ub;Strom" per
// point with a decimal comma, lines ending in CR LF.
std::string characteristicTable(const std::vector<CharacteristicPoint>& points);

}  // namespace franckhertz
