// Reading back the characteristic's table "Kennlinie.csv" as a run of
// franckhertz leaves it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "franckhertz/characteristic.h"

namespace franckhertz {

// The table file as points (decimal comma, ";" between the columns).
inline std::vector<CharacteristicPoint> readTable(const std::string& table) {
  std::vector<CharacteristicPoint> points;
  std::istringstream lines(table);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "Ub in V;Strom in Elektronen pro Durchgang\r");
  auto number = [](std::string text) {
    std::replace(text.begin(), text.end(), ',', '.');
    return std::stod(text);
  };
  while (std::getline(lines, line)) {
    EXPECT_EQ(line.back(), '\r') << line;
    const std::size_t semicolon = line.find(';');
    points.push_back({number(line.substr(0, semicolon)), number(line.substr(semicolon + 1))});
  }
  return points;
}

}  // namespace franckhertz
