// Reading what chargefield's picture and profile show, from a headless
// run's snapshots: the probe's box, the profile's rows of text, and the
// arrow keys that move the probe.
#pragma once

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "chargefield/field_picture.h"
#include "chargefield/profile_screen.h"
#include "glyph_reader.h"
#include "machine/testing/sim_run.h"

namespace chargefield {

// Arrow keys that take a shown probe from (x, y) to (toX, toY).
inline std::string arrows(int x, int y, int toX, int toY) {
  std::string script;
  for (; x < toX; x += 2) script += "Right ";
  for (; x > toX; x -= 2) script += "Left ";
  for (; y < toY; y += 2) script += "Down ";
  for (; y > toY; y -= 2) script += "Up ";
  return script;
}

// The two lines of the probe's box, white on black, found on the screen.
struct BoxText {
  std::string position;
  std::string value;
};
inline BoxText boxText(const simtest::Snapshot& snap) {
  const std::vector<std::string> rows = glyphs::screenText(snap, kColourWhite);
  for (std::size_t r = 1; r < rows.size(); ++r) {
    for (const char* start : {"Potential ", "in Kugel "}) {
      const std::size_t at = rows[r].find(start);
      if (at == std::string::npos) continue;
      std::size_t end = rows[r].find(glyphs::kNoGlyph, at);
      if (end == std::string::npos) end = rows[r].size();
      while (end > at && rows[r][end - 1] == ' ') --end;
      const std::size_t x = rows[r - 1].find("x ", at);
      return {x == std::string::npos ? "" : rows[r - 1].substr(x, 12),
              rows[r].substr(at, end - at)};
    }
  }
  return {};
}

// The number behind `start` in text ("Potential -12,3").
inline double numberAfter(const std::string& text, const std::string& start) {
  std::string number = text.substr(text.find(start) + start.size());
  number.erase(number.find_last_not_of(' ') + 1);
  for (char& c : number) {
    if (c == ',') c = '.';
  }
  return std::stod(number);
}

// The rows of text of the profile's screen.
inline std::vector<std::string> screenRows(const simtest::Snapshot& snap) {
  return glyphs::screenText(snap, kProfileTextColour);
}

// The row of the screen that starts with `start` ("" when none does).
inline std::string rowStarting(const simtest::Snapshot& snap, const std::string& start) {
  for (const std::string& row : screenRows(snap)) {
    if (row.rfind(start, 0) == 0) return row;
  }
  return "";
}

// The numbers of a text, decimal commas read as points.
inline std::vector<double> numbersIn(std::string text) {
  for (char& c : text) {
    if (c == ',') c = '.';
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-')) c = ' ';
  }
  std::vector<double> numbers;
  std::istringstream in(text);
  for (double v; in >> v;) numbers.push_back(v);
  return numbers;
}

}  // namespace chargefield
