#include "franckhertz/characteristic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "toolbox/table_file.h"

namespace franckhertz {

namespace {

// A hump of the curve ends where the current falls below this share of
// the highest current: low enough that the noise on a maximum (a few
// electrons in a hundred) does not split it, high enough that the small
// current left between the maxima does not join two of them.
constexpr double kHumpLowShare = 0.3;
// The top of a hump: its points within this share of the highest current
// of the curve below the hump's own highest. The current saturates when
// every electron arrives, so a maximum is often a plateau of several
// points, and its middle is where the maximum lies.
constexpr double kTopBandShare = 0.1;

// Guards the count of steps against a top voltage that is a whole number
// of steps but comes out a hair below it (0.3 as a six-byte real is a
// little more than 0.3).
constexpr double kStepCountSlack = 1e-6;

}  // namespace

std::vector<double> characteristicVoltages(const FranckHertzSettings& settings) {
  const double step_V =
      std::max<double>(settings.Schrittweite_für_Spannung, kCharacteristicMinStep_V);
  const double top_V = std::max<double>(settings.Anfangs_Ub, kCharacteristicMinTop_V);
  const double steps = std::floor(top_V / step_V + kStepCountSlack);
  const auto count =
      static_cast<std::size_t>(std::min(steps, static_cast<double>(kMaxCharacteristicPoints)));
  std::vector<double> voltages;
  voltages.reserve(count);
  for (std::size_t k = 1; k <= count; ++k) {
    voltages.push_back(heldAsReal48(static_cast<double>(k) * step_V));
  }
  return voltages;
}

unsigned passesPerPoint(const FranckHertzSettings& settings) {
  const unsigned electrons = std::min<unsigned>(settings.Elektonen_Zahl, kMaxElectrons);
  if (electrons == 0) return 1;
  return (kElectronsPerPoint + electrons - 1) / electrons;
}

std::optional<double> measureCurrent(const FranckHertzSettings& settings, double ub_V,
                                     std::uint64_t* stepBudget) {
  FranckHertzSettings atVoltage = settings;
  atVoltage.Anfangs_Ub = ub_V;
  const unsigned passes = passesPerPoint(settings);
  unsigned collected = 0;
  for (unsigned pass = 0; pass < passes; ++pass) {
    const std::optional<std::uint16_t> count = countCollected(atVoltage, stepBudget);
    if (!count) return std::nullopt;
    collected += *count;
  }
  return static_cast<double>(collected) / passes;
}

Characteristic measureCharacteristic(const FranckHertzSettings& settings,
                                     const CharacteristicProgress& progress,
                                     std::uint64_t stepBudget) {
  const std::vector<double> voltages = characteristicVoltages(settings);
  Characteristic result;
  result.plannedPoints = voltages.size();
  result.plannedTop_V = voltages.empty() ? 0 : voltages.back();
  result.points.reserve(voltages.size());
  const std::uint64_t budget = stepBudget;
  for (const double ub_V : voltages) {
    if (progress && !progress(result.points.size(), voltages.size())) {
      result.end = MeasurementEnd::Stopped;
      break;
    }
    const std::optional<double> current = measureCurrent(settings, ub_V, &stepBudget);
    if (stepBudget == 0) {
      result.end = MeasurementEnd::TooSlow;
      break;
    }
    if (!current) {
      result.end = MeasurementEnd::PassEndedEarly;
      break;
    }
    result.points.push_back({ub_V, *current});
  }
  result.steps = budget - stepBudget;
  return result;
}

bool withoutCurrent(const std::vector<CharacteristicPoint>& points) {
  return std::all_of(points.begin(), points.end(),
                     [](const CharacteristicPoint& p) { return p.current <= 0; });
}

std::vector<CharacteristicPoint> findMaxima(const std::vector<CharacteristicPoint>& points) {
  std::vector<CharacteristicPoint> maxima;
  double highest = 0;
  for (const CharacteristicPoint& p : points) highest = std::max(highest, p.current);
  if (highest <= 0) return maxima;
  const double low = kHumpLowShare * highest;
  const double topBand = kTopBandShare * highest;

  // The top of a closed hump: from its first to its last point near its
  // highest current, marked at the middle between them.
  auto addMaximum = [&](std::size_t first, std::size_t end) {
    double hump = 0;
    for (std::size_t i = first; i < end; ++i) hump = std::max(hump, points[i].current);
    std::size_t topFirst = end;
    std::size_t topLast = first;
    for (std::size_t i = first; i < end; ++i) {
      if (points[i].current >= hump - topBand) {
        topFirst = std::min(topFirst, i);
        topLast = i;
      }
    }
    maxima.push_back({(points[topFirst].ub_V + points[topLast].ub_V) / 2, hump});
  };

  // Walk the curve: a hump opens when the current rises from a low to
  // the low mark or above and closes when it falls back below it.
  bool fromLow = false;
  std::optional<std::size_t> humpStart;
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (points[i].current < low) {
      if (humpStart) addMaximum(*humpStart, i);
      humpStart.reset();
      fromLow = true;
    } else if (!humpStart && fromLow) {
      humpStart = i;
    }
  }
  return maxima;
}

std::optional<double> meanMaximaSpacing_V(const std::vector<CharacteristicPoint>& maxima) {
  if (maxima.size() < 2) return std::nullopt;
  const double span_V = maxima.back().ub_V - maxima.front().ub_V;
  return span_V / static_cast<double>(maxima.size() - 1);
}

std::string characteristicTable(const std::vector<CharacteristicPoint>& points) {
  std::string table = toolbox::tableLine({"Ub in V", "Strom in Elektronen pro Durchgang"});
  for (const CharacteristicPoint& p : points) {
    table += toolbox::tableLine(
        {toolbox::decimalCommaShort(p.ub_V), toolbox::decimalCommaShort(p.current)});
  }
  return table;
}

}  // namespace franckhertz
