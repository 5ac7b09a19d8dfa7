// Tables for a spreadsheet: numbers with a decimal comma, columns split
// by ";", lines ending in CR LF (what a German spreadsheet reads without
// questions), saved in the working directory through the safe replacement
// of the settings files, with the text for the message box that says
// where the table went or why it could not be written.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "toolbox/types.h"

namespace toolbox {

// value with exactly `decimals` digits after a decimal comma: "-12,3".
// A value that rounds to zero has no "-".
std::string decimalComma(double value, int decimals);
// value with at least one and at most three decimals, trailing zeros
// dropped: "12,5" for 12.5, "0,333" for 1/3.
std::string decimalCommaShort(double value);

// One line of a table: the cells joined by ";", then CR LF.
std::string tableLine(std::initializer_list<std::string_view> cells);

// Writes `contents` to the file dosName in the working directory: the old
// file, if any, is replaced only by the complete new one. In the browser
// the file is then offered as a download. Returns the message box text:
// savedIntro (for example "Die Kennlinie steht in") and the file's full
// path (in the browser: its name and that the browser downloaded it), or
// why the file could not be written and that nothing was lost.
ShortString saveTableFile(const char* dosName, std::string_view contents,
                          std::string_view savedIntro);

}  // namespace toolbox
