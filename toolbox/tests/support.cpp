/*
 * Runs toolbox code in-process on the headless machine and reads the text page back for the tests.
 * runWithKeys and runRecorded each set up a fresh machine, run toolbox::startUp and then the test
 * body, and return the exit code from runHeadless. runWithKeys takes its keys from a script.
 * runRecorded installs a RecordingFrontEnd that hands out key groups only when input is requested.
 * The readers index cells 1-based and turn code page 437 bytes into UTF-8.
 */
#include "support.h"

#include <gtest/gtest.h>

#include "machine/cp437.h"
#include "machine/dos.h"
#include "machine/machine.h"
#include "machine/testing/sim_run.h"
#include "toolbox/toolbox.h"

namespace tbtest {

// The static TempDir is created on the first call and shared by every run in the process, so a
// later snapshot with the same name replaces an earlier one.
const std::filesystem::path& snapDir() {
  static simtest::TempDir dir;
  return dir.path();
}

int runWithKeys(const std::string& script, const std::function<void()>& fn, std::size_t heapBytes) {
  machine::HeadlessOptions options;
  options.script = script;
  options.snapDir = snapDir().string();
  options.writeLogs = false;
  machine::startHeadless(options, heapBytes);
  return machine::runHeadless([&] {
    toolbox::startUp();
    fn();
  });
}

std::string textAt(int column, int row, int count) {
  std::string bytes;
  for (int c = column; c < column + count; ++c) {
    // Column and row are 1-based, so they map to cells[row-1][column-1].
    bytes.push_back(static_cast<char>(crt::textPage().cells[row - 1][c - 1].ch));
  }
  return cp437::toUtf8(bytes);
}

std::string rowText(int row) { return textAt(1, row, crt::kColumns); }

std::uint8_t attrAt(int column, int row) { return crt::textPage().cells[row - 1][column - 1].attr; }

std::string screenText() {
  std::string text;
  for (int row = 1; row <= crt::kRows; ++row) text += rowText(row) + "\n";
  return text;
}

std::string pageBytes() {
  return std::string(reinterpret_cast<const char*>(crt::textPageBytes()), crt::kTextPageBytes);
}

void fillPattern() {
  crt::TextPage& page = crt::textPage();
  for (int row = 0; row < crt::kRows; ++row) {
    for (int column = 0; column < crt::kColumns; ++column) {
      // The attribute is (row*7+column)%64, which stays below 0x40. The row-dependent step keeps
      // neighbouring rows from matching.
      page.cells[row][column] = {static_cast<std::uint8_t>('a' + (row + column) % 26),
                                 static_cast<std::uint8_t>((row * 7 + column) % 64)};
    }
  }
}

void RecordingFrontEnd::requestInput(bool blocking) {
  // Each request pushes the next whole group into the buffer at once. Once the groups run out, a
  // blocking request ends the run with 124, and a non-blocking one returns with nothing.
  if (next_ < groups.size()) {
    for (const Key& key : groups[next_]) {
      if (key.extended) {
        machine::pushExtendedKey(key.code);
      } else {
        machine::pushKey(key.code);
      }
    }
    ++next_;
    return;
  }
  if (blocking) throw machine::ProgramExit{124};
}

// The screen is captured when the tone starts, so a test can see what was drawn before each tone.
void RecordingFrontEnd::toneOn(unsigned hz) { tones.push_back({hz, screenText()}); }

int runRecorded(RecordingFrontEnd*& frontEnd, std::vector<std::vector<RecordingFrontEnd::Key>> keys,
                const std::function<void()>& fn) {
  auto created = std::make_unique<RecordingFrontEnd>();
  created->groups = std::move(keys);
  frontEnd = created.get();
  machine::installFrontEnd(std::move(created));
  machine::reset();
  // The heap budget matches runWithKeys' default of 100000.
  dos::setHeapBudget(100000);
  crt::textmode(crt::kTextModeColour80);
  return machine::runHeadless([&] {
    toolbox::startUp();
    fn();
  });
}

}  // namespace tbtest
