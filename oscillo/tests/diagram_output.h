// What a run of oscillo's line diagram leaves to read: the table
// "Schwingung.csv" and the texts written with the graphics library
// (text.log).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "machine/testing/sim_run.h"

namespace oscillo_test {

struct TableRow {
  int step = 0;
  double d1 = 0, d2 = 0, sum = 0;
};

// The table as rows; every line must end in CR LF and hold four cells.
inline std::vector<TableRow> readTable(const std::string& table) {
  std::vector<TableRow> rows;
  std::istringstream lines(table);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "Schritt;Auslenkung 1;Auslenkung 2;Summe\r");
  auto number = [](std::string text) {
    EXPECT_EQ(text.find('.'), std::string::npos) << text;
    std::replace(text.begin(), text.end(), ',', '.');
    return std::stod(text);
  };
  const std::regex row("(-?[0-9]+);(-?[0-9]+,[0-9]);(-?[0-9]+,[0-9]);(-?[0-9]+,[0-9])\r");
  while (std::getline(lines, line)) {
    std::smatch m;
    if (!std::regex_match(line, m, row)) {
      ADD_FAILURE() << "table line: " << line;
      continue;
    }
    rows.push_back({std::stoi(m[1]), number(m[2]), number(m[3]), number(m[4])});
  }
  return rows;
}

// The texts a run wrote with the graphics library: page x y colour font
// size text.
inline std::vector<std::string> loggedTexts(const std::filesystem::path& dir) {
  std::vector<std::string> texts;
  const std::regex logged("[01] [0-9]+ [0-9]+ [0-9]+ [0-9]+ [0-9]+ (.*)");
  for (const std::string& line : simtest::readLogLines(dir / "text.log")) {
    std::smatch m;
    if (std::regex_match(line, m, logged)) texts.push_back(m[1]);
  }
  return texts;
}

inline bool logged(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// The number after `prefix` in the first logged text that starts with it.
inline std::optional<double> numberAfter(const std::vector<std::string>& texts,
                                         const std::string& prefix) {
  for (const std::string& text : texts) {
    if (text.rfind(prefix, 0) == 0) return std::stod(text.substr(prefix.size()));
  }
  return std::nullopt;
}

}  // namespace oscillo_test
