#include "toolbox/table_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "machine/dos.h"
#include "toolbox/conversion.h"
#include "toolbox/settings.h"

namespace toolbox {

namespace {

// Longest line of a message box that still fits the screen.
constexpr std::size_t kMessageLineMax = 70;
// Behind the file's name when the browser took the file as a download.
constexpr char kDownloadedLines[] =
    ", vom Browser heruntergeladen;(meist in den Ordner \"Downloads\").";

// Keeps a message line within the box: a long path loses its beginning.
ShortString fitLine(const ShortString& line) {
  if (line.size() <= kMessageLineMax) return line;
  return "..." + line.substr(line.size() - (kMessageLineMax - 3));
}

}  // namespace

std::string decimalComma(double value, int decimals) {
  decimals = std::clamp(decimals, 0, 9);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  std::string text = buffer;
  // "-0,0": the value rounded to zero, shown without a sign.
  if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  std::replace(text.begin(), text.end(), '.', ',');
  return text;
}

std::string decimalCommaShort(double value) {
  std::string text = decimalComma(value, 3);
  while (text.size() > 1 && text.back() == '0' && text[text.size() - 2] != ',') text.pop_back();
  return text;
}

std::string tableLine(std::initializer_list<std::string_view> cells) {
  std::string line;
  bool first = true;
  for (std::string_view cell : cells) {
    if (!first) line += ';';
    line += cell;
    first = false;
  }
  return line + "\r\n";
}

ShortString saveTableFile(const char* dosName, std::string_view contents,
                          std::string_view savedIntro) {
  const bool existed = fileExists(dosName, dos::kAnyFile);
  const dos::FileResult result = dos::replaceFileContents(dosName, contents);
  const std::filesystem::path where = std::filesystem::absolute(dos::hostPath(dosName));
  if (!result.ok()) {
    const ShortString outcome = existed ? cp("Die Datei bleibt, wie sie war. Verzeichnis:;")
                                        : cp("Es wurde keine Datei angelegt. Verzeichnis:;");
    return toShortString(ShortString(dosName) + " konnte nicht geschrieben werden:;" +
                         result.reason + " (Fehler " + intToText(result.code) + ");" + outcome +
                         fitLine(cp(where.parent_path().string())));
  }
  if (dos::offerDownload(dosName)) {
    // In the browser the file in the working directory is out of the
    // user's reach; the download is where it went.
    return toShortString(cp(savedIntro) + ";" + fitLine(cp(where.filename().string())) +
                         cp(kDownloadedLines) + " QUIET");
  }
  return toShortString(cp(savedIntro) + ";" + fitLine(cp(where.string())) + " QUIET");
}

}  // namespace toolbox
