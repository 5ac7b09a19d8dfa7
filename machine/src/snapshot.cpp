// Snapshots of the visible screen for scripted runs and tests: NAME.png as
// the window shows it, NAME.json with the console state, and the screen's
// content as data (text and attributes; colour numbers; or colour numbers,
// palette and the characters of mode 13h's text cells).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>

#include "machine/cp437.h"
#include "machine/crt.h"
#include "machine/graph.h"
#include "machine/present/presenter.h"
#include "machine/src/internal.h"
#include "machine/vga.h"

namespace machine {

namespace {

namespace fs = std::filesystem;

bool writeFile(const fs::path& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "Schnappschuss \"%s\" kann nicht geschrieben werden\n",
                 path.string().c_str());
    return false;
  }
  return true;
}

bool writeText(const fs::path& path, const std::string& text) {
  return writeFile(path,
                   std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

const char* modeName(DisplayMode mode) {
  switch (mode) {
    case DisplayMode::Text:
      return "text";
    case DisplayMode::Graphics:
      return "graphics";
    case DisplayMode::Vga256:
      return "vga256";
  }
  return "text";
}

std::string jsonText() {
  // The text screen and mode 13h have one page; only the 16-colour
  // adapter's two pages are told apart.
  const bool twoPages = displayMode() == DisplayMode::Graphics;
  const int visualPage = twoPages ? graph::getvisualpage() : 0;
  const int activePage = twoPages ? graph::getactivepage() : 0;
  return std::string("{\"mode\": \"") + modeName(displayMode()) + "\", \"cursor\": [" +
         std::to_string(crt::wherex()) + ", " + std::to_string(crt::wherey()) +
         "], \"attr\": " + std::to_string(crt::textAttr()) +
         ", \"visualPage\": " + std::to_string(visualPage) +
         ", \"activePage\": " + std::to_string(activePage) + "}\n";
}

// The page as 25 lines of UTF-8, each cell as the screen shows it (control
// codes as their graphic symbols, code 0 as a blank).
std::string pageText() {
  std::string text;
  for (const auto& row : crt::textPage().cells) {
    for (const crt::TextCell& cell : row) cp437::appendUtf8(text, cp437::toUnicode(cell.ch));
    text += '\n';
  }
  return text;
}

// The characters of mode 13h's text cells as 25 lines of UTF-8.
std::string vgaText() {
  std::string text;
  for (const auto& row : vga::textCells()) {
    for (const std::uint8_t ch : row) cp437::appendUtf8(text, cp437::toUnicode(ch));
    text += '\n';
  }
  return text;
}

std::string pageAttributes() {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(crt::kRows * (crt::kColumns * 2 + 1));
  for (const auto& row : crt::textPage().cells) {
    for (const crt::TextCell& cell : row) {
      text += kHex[cell.attr >> 4];
      text += kHex[cell.attr & 0x0F];
    }
    text += '\n';
  }
  return text;
}

}  // namespace

void writeSnapshot(const std::string& dir, const std::string& name) {
  const fs::path base = dir.empty() ? fs::path(".") : fs::path(dir);
  std::error_code error;
  fs::create_directories(base, error);
  const fs::path stem = base / name;
  auto with = [&](const char* extension) { return fs::path(stem.string() + extension); };

  writeFile(with(".png"), present::screenPng());
  writeText(with(".json"), jsonText());
  switch (displayMode()) {
    case DisplayMode::Text:
      writeText(with(".txt"), pageText());
      writeText(with(".attr"), pageAttributes());
      break;
    case DisplayMode::Graphics:
      writeFile(with(".idx"), std::span(graph::pagePixels(graph::getvisualpage()),
                                        static_cast<std::size_t>(graph::kWidth) * graph::kHeight));
      break;
    case DisplayMode::Vga256:
      writeFile(with(".idx"), std::span(vga::frameBuffer(), vga::kFrameBytes));
      writeFile(with(".pal"), std::span(vga::dac().data(), vga::dac().size()));
      writeText(with(".txt"), vgaText());
      break;
  }
}

}  // namespace machine
