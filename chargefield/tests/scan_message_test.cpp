// The program in-process on a front end that keeps every text page it is
// told about: what the text screen says while the picture's scale is
// being found, which no snapshot can catch (no key is read meanwhile).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "chargefield/input_form.h"
#include "machine/crt.h"
#include "machine/dos.h"
#include "machine/key_codes.h"
#include "machine/machine.h"
#include "machine/testing/sim_run.h"

namespace {

constexpr const char* kMarker = "Skaliere";
constexpr std::size_t kProgramHeapBytes = 550000;  // as main.cpp starts the program

std::string rowText(const crt::TextPage& page, int row) {
  std::string text;
  for (const auto& cell : page.cells[row - 1]) text.push_back(static_cast<char>(cell.ch));
  return text;
}

// Answers each wait for a key with the next of its keys and keeps a copy
// of the text page at every change that shows kMarker in text mode.
class PageKeepingFrontEnd : public machine::FrontEnd {
 public:
  struct Key {
    std::uint8_t code;
    bool extended = false;
  };
  explicit PageKeepingFrontEnd(std::vector<Key> keys) : keys_(std::move(keys)) {}

  void requestInput(bool blocking) override {
    if (!blocking) return;
    if (next_ == keys_.size()) throw machine::ProgramExit{124};
    const Key key = keys_[next_++];
    if (key.extended) {
      machine::pushExtendedKey(key.code);
    } else {
      machine::pushKey(key.code);
    }
  }
  void delay(std::uint32_t ms) override { now_ms_ += ms; }
  std::uint64_t nowMs() override { return now_ms_; }
  void timeOfDay(int& h, int& m, int& s, int& hs) override { h = m = s = hs = 0; }
  void toneOn(unsigned) override {}
  void toneOff() override {}
  void beep(unsigned, unsigned) override {}
  void screenChanged() override {
    if (machine::displayMode() != machine::DisplayMode::Text) return;
    for (int row = 1; row <= crt::kRows; ++row) {
      if (rowText(crt::textPage(), row).find(kMarker) != std::string::npos) {
        pages.push_back(crt::textPage());
        return;
      }
    }
  }

  // The pages that showed kMarker somewhere.
  std::vector<crt::TextPage> pages;

 private:
  std::vector<Key> keys_;
  std::size_t next_ = 0;
  std::uint64_t now_ms_ = 0;
};

TEST(ScanMessage, StandsBelowTheFormWhileTheScaleIsFound) {
  simtest::TempDir dir;
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  // F10 shows the picture, Enter leaves it, Esc ends the program.
  auto created = std::make_unique<PageKeepingFrontEnd>(std::vector<PageKeepingFrontEnd::Key>{
      {machine::kKeyF10, true}, {machine::kKeyEnter}, {machine::kKeyEsc}});
  PageKeepingFrontEnd* frontEnd = created.get();
  machine::installFrontEnd(std::move(created));
  machine::reset();
  dos::setHeapBudget(kProgramHeapBytes);
  crt::textmode(crt::kTextModeColour80);
  const int code = machine::runHeadless(chargefield::run);
  std::filesystem::current_path(previous);
  EXPECT_EQ(code, 0);

  const std::string scanning = "Skaliere Grafik, bitte etwas Geduld...";
  const std::string done = scanning + "  fertig";
  int pagesWithMessage = 0;
  for (const crt::TextPage& page : frontEnd->pages) {
    for (int row = 1; row <= crt::kRows; ++row) {
      const std::string text = rowText(page, row);
      const std::size_t at = text.find(scanning);
      if (at == std::string::npos) continue;
      ++pagesWithMessage;
      EXPECT_EQ(row, 16) << text;
      EXPECT_EQ(at + 1, 20u) << text;
    }
  }
  EXPECT_GE(pagesWithMessage, 1) << "the message was shown";
  const bool doneShown = std::any_of(
      frontEnd->pages.begin(), frontEnd->pages.end(),
      [&](const crt::TextPage& page) { return rowText(page, 16).substr(19, done.size()) == done; });
  EXPECT_TRUE(doneShown) << "\"fertig\" follows the message when the scale is found";
}

}  // namespace
