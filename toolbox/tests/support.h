// Helpers for running toolbox code on the headless machine in-process and
// reading the text page.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "machine/crt.h"

namespace tbtest {

// Starts a fresh headless machine with the key script, runs toolbox::startUp
// and then fn. Returns the exit code (-1 when fn returned by itself, 124
// when fn asked for more keys than the script has).
int runWithKeys(const std::string& script, const std::function<void()>& fn,
                std::size_t heapBytes = 100000);

// The text of row (1-based) from column, count cells, as UTF-8.
std::string textAt(int column, int row, int count);
// The whole row as UTF-8.
std::string rowText(int row);
std::uint8_t attrAt(int column, int row);
// The 25 rows as UTF-8 text, for comparing whole screens.
std::string screenText();
// The 4000 bytes of the text page (characters and attributes).
std::string pageBytes();

// Fills the page with a recognisable pattern (letters in varying colours,
// attributes below 40h so that no cell looks like a message box).
void fillPattern();

}  // namespace tbtest

#include <filesystem>
#include <vector>

#include "machine/machine.h"

namespace tbtest {

// The directory the headless runs write their snapshots to.
const std::filesystem::path& snapDir();

// A front end for tests that look at sound: keys come from a list of
// groups (a group goes into the buffer together, as the headless script's
// [ ... ]); every tone is recorded with the text page as it was when the
// tone started.
class RecordingFrontEnd : public machine::FrontEnd {
 public:
  struct Key {
    std::uint8_t code;
    bool extended = false;
  };
  struct Tone {
    unsigned hz;
    std::string screen;  // screenText() at the start of the tone
  };
  std::vector<std::vector<Key>> groups;
  std::vector<Tone> tones;
  // The text page at the last screenChanged: what a display that draws at
  // once when told would show until it is told again.
  std::string lastNotifiedPage;

  void requestInput(bool blocking) override;
  void delay(std::uint32_t ms) override { now_ += ms; }
  std::uint64_t nowMs() override { return now_; }
  void timeOfDay(int& h, int& m, int& s, int& hs) override { h = m = s = hs = 0; }
  void toneOn(unsigned hz) override;
  void toneOff() override {}
  void beep(unsigned, unsigned) override {}
  void screenChanged() override { lastNotifiedPage = pageBytes(); }
  // Every file offered for download; with takesDownloads the front end
  // takes them as the browser does.
  bool takesDownloads = false;
  std::vector<std::string> downloads;
  bool offerDownload(const std::string& hostPath) override {
    downloads.push_back(hostPath);
    return takesDownloads;
  }

 private:
  std::size_t next_ = 0;
  std::uint64_t now_ = 0;
};

// Installs the recording front end on a fresh machine, runs startUp and fn.
int runRecorded(RecordingFrontEnd*& frontEnd, std::vector<std::vector<RecordingFrontEnd::Key>> keys,
                const std::function<void()>& fn);

}  // namespace tbtest
