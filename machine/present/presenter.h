// What the window and the browser front ends share in showing the screen:
// the picture's place and size in the space a front end has, a sharp
// scaler to any factor, the frames of the blink phases with the area that
// changed between two shown frames, and the screen picture (PNG) with the
// folder and name it is saved under. Nothing here knows SDL or the page:
// the front ends only hand the pixels on.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "machine/machine.h"

namespace machine::present {

// The pacing of the front ends that show frames to a person (window and
// browser): while a program draws without waiting, at most one frame every
// kMinFrameMs; a program that has not waited for kMaxBusyMs counts as busy
// and gets its picture shown, and the host its turn, while it computes.
constexpr std::uint64_t kMinFrameMs = 16;
constexpr std::uint64_t kMaxBusyMs = 50;

// A rectangle of pixels: [x, x + width) x [y, y + height).
struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Rect&) const = default;
};

// Where a picture of frameWidth x frameHeight sits in an area: as large as
// the area allows at any factor, pixels kept square, centred. enlarge is
// the smallest whole number by which the frame, enlarged pixel by pixel,
// is at least as large as the picture (a sharp enlargement that a smooth
// reduction then brings to the picture's size).
struct Placement {
  Rect picture;
  int enlarge = 1;
  bool operator==(const Placement&) const = default;
};
Placement placePicture(int frameWidth, int frameHeight, int areaWidth, int areaHeight);

// Scales frames into an area of 0xFFRRGGBB pixels by placePicture, black
// around the picture. Each area pixel is the average of the frame pixels
// it covers, weighted by the part it covers: inside a frame pixel it is
// that pixel's colour, only on the edges between two frame pixels a mix.
// So the picture stays sharp at any factor.
class PictureScaler {
 public:
  // The area's size; the next draw draws all of it.
  void setArea(int width, int height);
  // The next draw draws the whole area (its pixels were lost or covered).
  void drawAllAgain() { drawAll_ = true; }
  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<std::uint32_t>& pixels() const { return pixels_; }
  const Placement& placement() const { return placement_; }

  // Draws the part changed (frame coordinates) of frame into the area, or
  // all of it when the frame's size or the area changed since the last
  // draw. Returns the rectangle of the area that was drawn.
  Rect draw(const Frame& frame, const Rect& changed);

 private:
  // The frame pixels an area row or column covers, with their weights.
  struct Taps {
    int first = 0;    // first frame pixel
    int count = 0;    // number of frame pixels
    int weights = 0;  // index of the first weight in weights_
  };
  static void makeTaps(int frameSize, int pictureSize, std::vector<Taps>& taps,
                       std::vector<std::uint16_t>& weights);
  void scaleRows(const Frame& frame, int x0, int x1, int y0, int y1);

  int width_ = 0, height_ = 0;
  int frameWidth_ = 0, frameHeight_ = 0;
  bool drawAll_ = true;
  Placement placement_;
  std::vector<std::uint32_t> pixels_;
  std::vector<Taps> columnTaps_, rowTaps_;
  std::vector<std::uint16_t> columnWeights_, rowWeights_;
  std::vector<std::uint32_t> scaledRows_;  // frame rows scaled in width only
};

// Which frame a front end shows: the frame of the current blink phase of
// the text cursor and of blinking text, each rendered once per change of
// the screen, and the area in which it differs from the frame shown
// before, so that a blinking cursor costs one cell.
class Presenter {
 public:
  // still: no cursor, blinking text always on (for tests of the pages).
  explicit Presenter(bool still = false) : still_(still) {}

  // Something on the screen may have changed.
  void screenChanged() { dirty_ = true; }
  bool dirty() const { return dirty_; }
  // The next update treats the whole frame as changed (a window that was
  // uncovered or resized).
  void showAllAgain() { showAll_ = true; }

  // Whether at now_ms the screen looks different from the frame shown.
  bool due(std::uint64_t now_ms) const;
  // Milliseconds from now_ms until the screen looks different by itself
  // (cursor or blinking text); none when it never does.
  std::optional<std::uint64_t> msToNextPhase(std::uint64_t now_ms) const;

  // Makes the frame for now_ms the shown one. Returns the area (frame
  // coordinates) in which it differs from the frame shown before: all of
  // it after a change of size or showAllAgain, none when nothing differs.
  std::optional<Rect> update(std::uint64_t now_ms);
  const Frame& shown() const;

 private:
  bool cursorPhase(std::uint64_t now_ms) const;
  bool blinkPhase(std::uint64_t now_ms) const;
  std::optional<Rect> changeTo(int index);

  static constexpr int kPhases = 4;  // blink on/off x cursor on/off
  bool still_;
  bool dirty_ = true;
  bool showAll_ = true;
  std::array<Frame, kPhases> cache_;
  std::array<bool, kPhases> cacheValid_{};
  int shownIndex_ = -1;  // shows cache_[shownIndex_], or before_ when -1
  Frame before_;         // the frame shown before the screen changed
  // The change between two phases of one screen, worked out once.
  std::array<std::array<std::optional<std::optional<Rect>>, kPhases>, kPhases> phaseChange_;
  bool shownCursor_ = false;
  bool shownBlink_ = false;
  bool blinkMatters_ = false;  // the page holds blinking text
};

// The bounding box of the pixels in which two frames of one size differ.
std::optional<Rect> changedArea(const Frame& from, const Frame& to);

// The screen as the snapshots' PNG: blinking text on, no cursor, at the
// machine's own resolution.
std::vector<std::uint8_t> screenPng();

// The screen picture a user saves (the window's F12, the page's "Bild
// speichern") is the snapshot's picture enlarged by a whole number, each
// pixel a square of factor x factor, to at least kSavedPictureMinWidthPx
// wide: sharp on a worksheet. 640 x 350 and the text screen's 720 x 400
// are doubled, mode 13h's 320 x 200 taken four times.
constexpr int kSavedPictureMinWidthPx = 1280;
constexpr int savedPictureFactor(int frameWidth) {
  return frameWidth <= 0 ? 1 : (kSavedPictureMinWidthPx + frameWidth - 1) / frameWidth;
}
static_assert(savedPictureFactor(640) == 2 && savedPictureFactor(720) == 2 &&
              savedPictureFactor(320) == 4);
// frame with each pixel made a square of factor x factor.
Frame enlargedFrame(const Frame& frame, int factor);
// The saved picture as PNG.
std::vector<std::uint8_t> savedPicturePng();

// The user's pictures folder as `xdg-user-dir PICTURES` finds it:
// XDG_PICTURES_DIR from the environment or from user-dirs.dirs (in
// $XDG_CONFIG_HOME or ~/.config), else ~/Bilder or ~/Pictures when they
// exist, else the home folder. getenv is the environment to read.
std::filesystem::path picturesFolder(const std::function<const char*(const char*)>& getenv =
                                         [](const char* name) { return std::getenv(name); });

// A one-line notice for the user, drawn by the front end over the picture
// and never into the machine's screen: white 8 x 16 text of the machine's
// own font (code page 437) on dark grey, scaled by a whole number, as wide
// as the area. pixels holds width x height ARGB values, row by row.
struct NoticeStrip {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};
NoticeStrip noticeStrip(const std::string& textCp437, int areaWidth, int scale);

// "program-YYYY-MM-DD-HH-MM-SS.png" for a local time.
std::string pictureName(const std::string& program, const std::tm& localTime);

// Saves the screen picture (savedPicturePng) into folder under
// pictureName (with "-2", "-3" ... when that name is taken). Returns the
// file's path, or none when it cannot be written.
std::optional<std::filesystem::path> saveScreenPicture(const std::filesystem::path& folder,
                                                       const std::string& program);

}  // namespace machine::present
