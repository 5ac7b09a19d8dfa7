// The shared part of showing the screen (see presenter.h).
#include "machine/present/presenter.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include "machine/crt.h"
#include "machine/src/internal.h"
#include "machine/src/png.h"

namespace machine::present {

namespace {

namespace fs = std::filesystem;

// Weights of the scaler are fixed-point numbers with this one: small
// enough that red and blue are summed in one 32-bit word (each in 16 bits).
constexpr int kWeightBits = 8;
// kWeightOne (256) stands for a weight of 1.0.
constexpr std::uint32_t kWeightOne = 1u << kWeightBits;
constexpr std::uint32_t kOpaqueBlack = 0xFF000000u;
// Each channel times a weight of at most 256, plus 128 for rounding, stays below 65536. So red
// (bits 16-31) and blue (bits 0-15) never carry into each other, and green fits below bit 24.
constexpr std::uint32_t kRedBlue = 0x00FF00FFu;
constexpr std::uint32_t kGreen = 0x0000FF00u;

// Shifts the weighted sums back down by kWeightBits, keeps each channel's byte and forces alpha to
// opaque.
std::uint32_t packWeighted(std::uint32_t redBlue, std::uint32_t green) {
  return kOpaqueBlack | ((redBlue >> kWeightBits) & kRedBlue) | ((green >> kWeightBits) & kGreen);
}

// The weighted sum of count pixels (each step apart) as one pixel.
std::uint32_t blend(const std::uint32_t* first, std::ptrdiff_t step, int count,
                    const std::uint16_t* weights) {
  // 0x80 in each lane is half of kWeightOne, so the shift rounds to nearest. The weights must add
  // up to kWeightOne, or the lanes could overflow.
  std::uint32_t redBlue = 0x00800080u, green = 0x00008000u;  // rounded to the nearest
  for (int i = 0; i < count; ++i) {
    const std::uint32_t pixel = first[i * step];
    redBlue += (pixel & kRedBlue) * weights[i];
    green += (pixel & kGreen) * weights[i];
  }
  return packWeighted(redBlue, green);
}

// Two pixels mixed: the common case of an edge between two frame pixels.
std::uint32_t mix(std::uint32_t a, std::uint32_t b, std::uint32_t weightA, std::uint32_t weightB) {
  // The same as blend with two pixels, without the loop.
  return packWeighted(0x00800080u + (a & kRedBlue) * weightA + (b & kRedBlue) * weightB,
                      0x00008000u + (a & kGreen) * weightA + (b & kGreen) * weightB);
}

// Text page bytes come in character/attribute pairs, so the attributes are at the odd offsets.
bool pageHasBlink() {
  const std::uint8_t* bytes = crt::textPageBytes();
  for (std::size_t i = 1; i < crt::kTextPageBytes; i += 2) {
    if (bytes[i] & crt::kBlinkBit) return true;
  }
  return false;
}

}  // namespace

// Fits the frame into the area, keeping its shape, and centres it. Example: frame 640x400 in area
// 1000x700. Since 1000*400 <= 700*640, the width limits, and height = (800000+640)/1280 = 625. The
// picture is {0, 37, 1000, 625} and enlarge is max(1, 2, 2) = 2.
Placement placePicture(int frameWidth, int frameHeight, int areaWidth, int areaHeight) {
  Placement placement;
  if (frameWidth <= 0 || frameHeight <= 0 || areaWidth <= 0 || areaHeight <= 0) return placement;
  const std::int64_t fw = frameWidth, fh = frameHeight, aw = areaWidth, ah = areaHeight;
  std::int64_t width = aw, height = ah;
  if (aw * fh <= ah * fw) {
    // (2a + b) / (2b) is a / b rounded to nearest.
    height = (2 * fh * aw + fw) / (2 * fw);  // the width limits: height rounded
  } else {
    width = (2 * fw * ah + fh) / (2 * fh);
  }
  width = std::clamp<std::int64_t>(width, 1, aw);
  height = std::clamp<std::int64_t>(height, 1, ah);
  placement.picture = Rect{static_cast<int>((aw - width) / 2), static_cast<int>((ah - height) / 2),
                           static_cast<int>(width), static_cast<int>(height)};
  // The smallest whole factor at which the frame is at least as large as the picture in both
  // directions.
  placement.enlarge =
      static_cast<int>(std::max<std::int64_t>({1, (width + fw - 1) / fw, (height + fh - 1) / fh}));
  return placement;
}

// --- the scaler ---------------------------------------------------------------

void PictureScaler::setArea(int width, int height) {
  // An unchanged size keeps the cached taps and pixels. Any other size makes the next draw start
  // over.
  if (width == width_ && height == height_) return;
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  drawAll_ = true;
}

// Picture pixel p covers the frame from p * frameSize / pictureSize to
// (p + 1) * frameSize / pictureSize; counted in units of 1 / pictureSize
// frame pixels, everything stays whole numbers.
void PictureScaler::makeTaps(int frameSize, int pictureSize, std::vector<Taps>& taps,
                             std::vector<std::uint16_t>& weights) {
  // Example: frame 3, picture 2. Output 0 takes pixels 0 and 1 with weights 171 and 85; output 1
  // takes pixels 1 and 2 with weights 85 and 171. When enlarging, most outputs have a single tap.
  taps.assign(static_cast<std::size_t>(pictureSize), Taps{});
  weights.clear();
  const std::int64_t f = frameSize, p = pictureSize;
  for (std::int64_t out = 0; out < p; ++out) {
    const std::int64_t begin = out * f, end = (out + 1) * f;
    Taps& tap = taps[static_cast<std::size_t>(out)];
    tap.first = static_cast<int>(begin / p);
    tap.count = static_cast<int>((end - 1) / p) - tap.first + 1;
    // The index in weights where this output's count weights begin.
    tap.weights = static_cast<int>(weights.size());
    std::uint32_t sum = 0;
    for (int i = 0; i < tap.count; ++i) {
      const std::int64_t pixel = tap.first + i;
      const std::int64_t covered = std::min(end, (pixel + 1) * p) - std::max(begin, pixel * p);
      auto weight = static_cast<std::uint32_t>((covered * kWeightOne + f / 2) / f);
      // Rounding each weight alone could make the sum miss 256 by one; the last weight takes up
      // the difference.
      if (i == tap.count - 1) weight = kWeightOne - sum;  // the weights add up to one exactly
      sum += weight;
      weights.push_back(static_cast<std::uint16_t>(weight));
    }
  }
}

Rect PictureScaler::draw(const Frame& frame, const Rect& changed) {
  if (width_ <= 0 || height_ <= 0 || frame.width <= 0 || frame.height <= 0) return Rect{};
  // A new area or frame size rebuilds the taps and blackens pixels_, so the margins beside the
  // picture are black.
  bool all = drawAll_ || frame.width != frameWidth_ || frame.height != frameHeight_;
  if (all) {
    placement_ = placePicture(frame.width, frame.height, width_, height_);
    makeTaps(frame.width, placement_.picture.width, columnTaps_, columnWeights_);
    makeTaps(frame.height, placement_.picture.height, rowTaps_, rowWeights_);
    pixels_.assign(static_cast<std::size_t>(width_) * height_, kOpaqueBlack);
    frameWidth_ = frame.width;
    frameHeight_ = frame.height;
    drawAll_ = false;
  }
  // In frame coordinates.
  const Rect area = all ? Rect{0, 0, frame.width, frame.height} : changed;
  // The picture's columns and rows that see a pixel of the changed area.
  auto range = [](const std::vector<Taps>& taps, int from, int to) {
    int first = 0;
    while (first < static_cast<int>(taps.size()) &&
           taps[static_cast<std::size_t>(first)].first +
                   taps[static_cast<std::size_t>(first)].count <=
               from) {
      ++first;
    }
    int last = first;
    while (last < static_cast<int>(taps.size()) &&
           taps[static_cast<std::size_t>(last)].first < to) {
      ++last;
    }
    return std::pair{first, last};
  };
  const auto [x0, x1] = range(columnTaps_, area.x, area.x + area.width);
  const auto [y0, y1] = range(rowTaps_, area.y, area.y + area.height);
  if (x1 > x0 && y1 > y0) scaleRows(frame, x0, x1, y0, y1);
  // Otherwise the rectangle is moved from picture to area coordinates by the placement.
  if (all) return Rect{0, 0, width_, height_};
  const Rect& picture = placement_.picture;
  return Rect{picture.x + x0, picture.y + y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// Scales the picture's columns [x0, x1) of rows [y0, y1): first the frame
// rows they need in width, then those rows in height.
void PictureScaler::scaleRows(const Frame& frame, int x0, int x1, int y0, int y1) {
  // Two passes: each frame row that the output rows need is first scaled in width into
  // scaledRows_, then those rows are combined in height.
  const int columns = x1 - x0;
  const int firstRow = rowTaps_[static_cast<std::size_t>(y0)].first;
  const Taps& lastTaps = rowTaps_[static_cast<std::size_t>(y1 - 1)];
  const int endRow = lastTaps.first + lastTaps.count;
  scaledRows_.resize(static_cast<std::size_t>(endRow - firstRow) * columns);
  for (int row = firstRow; row < endRow; ++row) {
    const std::uint32_t* source = &frame.pixels[static_cast<std::size_t>(row) * frame.width];
    std::uint32_t* out = &scaledRows_[static_cast<std::size_t>(row - firstRow) * columns];
    for (int x = x0; x < x1; ++x) {
      const Taps& tap = columnTaps_[static_cast<std::size_t>(x)];
      const std::uint16_t* weights = &columnWeights_[static_cast<std::size_t>(tap.weights)];
      const std::uint32_t* pixels = source + tap.first;
      // One tap copies the pixel, two taps mix, and more taps blend.
      out[x - x0] = tap.count == 1   ? pixels[0]
                    : tap.count == 2 ? mix(pixels[0], pixels[1], weights[0], weights[1])
                                     : blend(pixels, 1, tap.count, weights);
    }
  }
  const Rect& picture = placement_.picture;
  for (int y = y0; y < y1; ++y) {
    const Taps& tap = rowTaps_[static_cast<std::size_t>(y)];
    const std::uint32_t* source =
        &scaledRows_[static_cast<std::size_t>(tap.first - firstRow) * columns];
    std::uint32_t* out =
        &pixels_[static_cast<std::size_t>(picture.y + y) * width_ + picture.x + x0];
    if (tap.count == 1) {
      std::memcpy(out, source, sizeof(std::uint32_t) * static_cast<std::size_t>(columns));
      continue;
    }
    const std::uint16_t* weights = &rowWeights_[static_cast<std::size_t>(tap.weights)];
    if (tap.count == 2) {
      const std::uint32_t* next = source + columns;
      for (int x = 0; x < columns; ++x) out[x] = mix(source[x], next[x], weights[0], weights[1]);
      continue;
    }
    // With step columns, blend walks down one column of scaledRows_.
    for (int x = 0; x < columns; ++x) out[x] = blend(source + x, columns, tap.count, weights);
  }
}

// --- the shown frame ------------------------------------------------------------

bool Presenter::cursorPhase(std::uint64_t now_ms) const {
  // When still_ is set, both phases stay on.
  return still_ || (now_ms / detail::kCursorPhaseMs) % 2 == 0;
}
bool Presenter::blinkPhase(std::uint64_t now_ms) const {
  return still_ || (now_ms / detail::kBlinkPhaseMs) % 2 == 0;
}

// Outside text mode nothing blinks, so only a change or a full redraw makes an update due. In text
// mode a cursor phase change does, and a blink phase change does when some cell blinks.
bool Presenter::due(std::uint64_t now_ms) const {
  if (dirty_ || showAll_) return true;
  if (displayMode() != DisplayMode::Text) return false;
  return cursorPhase(now_ms) != shownCursor_ ||
         (blinkMatters_ && blinkPhase(now_ms) != shownBlink_);
}

// Returns the time to the next multiple of the cursor phase, or of the blink phase if that comes
// sooner and matters.
std::optional<std::uint64_t> Presenter::msToNextPhase(std::uint64_t now_ms) const {
  if (still_ || displayMode() != DisplayMode::Text) return std::nullopt;
  std::uint64_t wait = detail::kCursorPhaseMs - now_ms % detail::kCursorPhaseMs;
  if (blinkMatters_) wait = std::min(wait, detail::kBlinkPhaseMs - now_ms % detail::kBlinkPhaseMs);
  return wait;
}

// An index of -1 means the shown frame is before_, kept from before the last re-render.
const Frame& Presenter::shown() const { return shownIndex_ >= 0 ? cache_[shownIndex_] : before_; }

// The cached phase frames do not change until the next dirty, so differences between them are
// stored. The difference from before_ is computed each time.
std::optional<Rect> Presenter::changeTo(int index) {
  if (shownIndex_ < 0) return changedArea(before_, cache_[index]);
  auto& known = phaseChange_[shownIndex_][index];
  if (!known) known = changedArea(cache_[shownIndex_], cache_[index]);
  return *known;
}

std::optional<Rect> Presenter::update(std::uint64_t now_ms) {
  if (dirty_) {
    // The frames are rendered anew; the one shown is kept to find what
    // changed.
    if (shownIndex_ >= 0) std::swap(before_, cache_[shownIndex_]);
    shownIndex_ = -1;
    cacheValid_ = {};
    for (auto& row : phaseChange_) row.fill(std::nullopt);
    blinkMatters_ = displayMode() == DisplayMode::Text && pageHasBlink();
    dirty_ = false;
  }
  const bool text = displayMode() == DisplayMode::Text;
  shownCursor_ = cursorPhase(now_ms);
  shownBlink_ = blinkPhase(now_ms);
  const bool blinkOn = shownBlink_ || !blinkMatters_;
  const bool cursorOn = text && shownCursor_ && !still_;
  // Bit 0 is blink on and bit 1 is cursor on, giving four cache slots; for example, blink on and
  // cursor off is slot 1.
  const int index = (blinkOn ? 1 : 0) + (cursorOn ? 2 : 0);
  if (!cacheValid_[index]) {
    renderScreen(cache_[index], RenderOptions{.blinkOn = blinkOn, .showCursor = cursorOn});
    cacheValid_[index] = true;
  }
  const Frame& frame = cache_[index];
  const Frame& before = shown();
  // changedArea needs frames of one size, so a size change reports the whole frame.
  const bool all = showAll_ || frame.width != before.width || frame.height != before.height;
  std::optional<Rect> change =
      all ? std::optional<Rect>(Rect{0, 0, frame.width, frame.height}) : changeTo(index);
  showAll_ = false;
  shownIndex_ = index;
  // An empty frame has nothing to show. nullopt also comes from changeTo when nothing changed.
  if (frame.width <= 0 || frame.height <= 0) return std::nullopt;
  return change;
}

// Returns the bounding box of the differing pixels. memcmp skips equal rows; within a differing
// row, both scans stop because at least one pixel differs.
std::optional<Rect> changedArea(const Frame& from, const Frame& to) {
  assert(from.width == to.width && from.height == to.height && "frames of one size only");
  int minX = to.width, maxX = -1, minY = to.height, maxY = -1;
  for (int y = 0; y < to.height; ++y) {
    const std::uint32_t* a = &to.pixels[static_cast<std::size_t>(y) * to.width];
    const std::uint32_t* b = &from.pixels[static_cast<std::size_t>(y) * to.width];
    if (std::memcmp(a, b, sizeof(std::uint32_t) * static_cast<std::size_t>(to.width)) == 0) {
      continue;
    }
    minY = std::min(minY, y);
    maxY = y;
    int x = 0;
    while (a[x] == b[x]) ++x;
    minX = std::min(minX, x);
    x = to.width - 1;
    while (a[x] == b[x]) --x;
    maxX = std::max(maxX, x);
  }
  if (maxY < 0) return std::nullopt;
  return Rect{minX, minY, maxX - minX + 1, maxY - minY + 1};
}

// --- the screen picture -----------------------------------------------------------

std::vector<std::uint8_t> screenPng() {
  Frame frame;
  renderScreen(frame, RenderOptions{.blinkOn = true, .showCursor = false});
  return detail::encodePng(frame);
}

// Each pixel is repeated factor times along the row, then that built row is copied to the factor -
// 1 rows below it. A factor of 1 gives a plain copy.
Frame enlargedFrame(const Frame& frame, int factor) {
  Frame big;
  big.width = frame.width * factor;
  big.height = frame.height * factor;
  big.pixels.resize(static_cast<std::size_t>(big.width) * big.height);
  for (int y = 0; y < frame.height; ++y) {
    const std::uint32_t* from = frame.pixels.data() + static_cast<std::size_t>(y) * frame.width;
    std::uint32_t* row = big.pixels.data() + static_cast<std::size_t>(y) * factor * big.width;
    for (int x = 0; x < frame.width; ++x) std::fill_n(row + x * factor, factor, from[x]);
    for (int copy = 1; copy < factor; ++copy) {
      std::copy_n(row, big.width, row + static_cast<std::size_t>(copy) * big.width);
    }
  }
  return big;
}

std::vector<std::uint8_t> savedPicturePng() {
  Frame frame;
  renderScreen(frame, RenderOptions{.blinkOn = true, .showCursor = false});
  return detail::encodePng(enlargedFrame(frame, savedPictureFactor(frame.width)));
}

// Tries, in order: the XDG_PICTURES_DIR line in user-dirs.dirs, the XDG_PICTURES_DIR variable,
// then home/Bilder or home/Pictures if either is a directory, then home itself.
fs::path picturesFolder(const std::function<const char*(const char*)>& getenv) {
  const char* homeValue = getenv("HOME");
  const fs::path home = homeValue && *homeValue ? fs::path(homeValue) : fs::path(".");
  // user-dirs.dirs holds lines like XDG_PICTURES_DIR="$HOME/Bilder".
  const char* configValue = getenv("XDG_CONFIG_HOME");
  const fs::path config = configValue && *configValue ? fs::path(configValue) : home / ".config";
  std::ifstream dirs(config / "user-dirs.dirs");
  const std::string key = "XDG_PICTURES_DIR=";
  for (std::string line; std::getline(dirs, line);) {
    // rfind(key, 0) == 0 tests for the prefix; other lines, including comments, are skipped.
    if (line.rfind(key, 0) != 0) continue;
    std::string value = line.substr(key.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    const std::string homeMark = "$HOME";
    if (value.rfind(homeMark, 0) == 0) {
      const std::string rest = value.substr(homeMark.size());
      // "$HOME/Bilder" gives home/Bilder, and "$HOME" or "$HOME/" gives home. relative_path drops
      // the leading slash, so the rest does not replace home.
      return rest.empty() || rest == "/" ? home : home / fs::path(rest).relative_path();
    }
    // Other values are used only when absolute; a relative one is skipped and the search goes on.
    if (!value.empty() && value.front() == '/') return value;
  }
  if (const char* folder = getenv("XDG_PICTURES_DIR"); folder && *folder) return folder;
  std::error_code error;
  // The error_code overload keeps an unreadable home from throwing.
  for (const char* name : {"Bilder", "Pictures"}) {
    if (fs::is_directory(home / name, error)) return home / name;
  }
  return home;
}

NoticeStrip noticeStrip(const std::string& textCp437, int areaWidth, int scale) {
  constexpr int kGlyphWidth = 8;
  constexpr int kGlyphHeight = 16;
  constexpr std::uint32_t kInk = 0xFFFFFFFF;
  constexpr std::uint32_t kBackground = 0xFF303030;
  assert(scale >= 1 && "a notice needs a scale of at least 1");
  NoticeStrip strip;
  strip.width = std::max(areaWidth, 0);
  // The strip is a glyph height plus 8, times scale. For example, scale 2 gives 48 rows, with text
  // starting at x 16 and y 8.
  strip.height = (kGlyphHeight + 8) * scale;
  strip.pixels.assign(static_cast<std::size_t>(strip.width) * strip.height, kBackground);
  const int top = 4 * scale;
  int left = kGlyphWidth * scale;
  for (const char c : textCp437) {
    // A glyph is drawn only if it fits whole; the rest of the text is dropped.
    if (left + kGlyphWidth * scale > strip.width) break;  // cut at the right edge
    const std::uint8_t* glyph = detail::kTextFont8x16[static_cast<std::uint8_t>(c)];
    for (int row = 0; row < kGlyphHeight * scale; ++row) {
      // Each font row repeats scale times down, and each bit scale times across; bit 7 is the
      // leftmost column.
      const std::uint8_t bits = glyph[row / scale];
      std::uint32_t* line = &strip.pixels[static_cast<std::size_t>(top + row) * strip.width + left];
      for (int column = 0; column < kGlyphWidth * scale; ++column) {
        if (bits & (0x80 >> (column / scale))) line[column] = kInk;
      }
    }
    left += kGlyphWidth * scale;
  }
  return strip;
}

std::string pictureName(const std::string& program, const std::tm& localTime) {
  char stamp[32];
  // The zero-padded fields make names of one program sort in time order.
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H-%M-%S", &localTime);
  return program + "-" + stamp + ".png";
}

std::optional<fs::path> saveScreenPicture(const fs::path& folder, const std::string& program) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const std::string name = pictureName(program, local);
  std::error_code error;
  // Errors here are ignored; a folder that could not be made shows up as a failed write.
  fs::create_directories(folder, error);
  fs::path path = folder / name;
  const std::string stem = name.substr(0, name.size() - 4);  // without ".png"
  // A taken name is retried as stem-2.png, stem-3.png and so on.
  for (int number = 2; fs::exists(path, error); ++number) {
    path = folder / (stem + "-" + std::to_string(number) + ".png");
  }
  const std::vector<std::uint8_t> png = savedPicturePng();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  out.close();
  // The stream state after close covers failures to open, write or close.
  if (!out) return std::nullopt;
  return path;
}

}  // namespace machine::present
