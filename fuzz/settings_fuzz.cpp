// The settings files on any starting file: values written are read back
// unchanged, writing the values read back changes no byte, what follows an
// end-of-file mark stays, and no temporary file stays behind. Only the
// public reader and writer are used, on files in memory.
#include <string>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "machine/host/memory_files.h"
#include "toolbox/conversion.h"
#include "toolbox/settings.h"

namespace {

using toolbox::ShortString;

constexpr char kFileName[] = "fuzz.ini";
constexpr std::size_t kMaxPairs = 8;
constexpr std::size_t kMaxKeyLength = 40;
constexpr std::size_t kMaxLineLength = 255;
constexpr char kEndOfFileMark = 0x1A;

struct Pair {
  ShortString key;
  ShortString value;
};

// Text that fits on one settings line: no line ends, no end-of-file mark.
ShortString lineText(std::string_view bytes) {
  ShortString text;
  for (const char c : bytes) {
    if (c != '\r' && c != '\n' && c != kEndOfFileMark) text += c;
  }
  return text;
}

// A pair goes into the test when its key is no comment, its line fits,
// and no key of it and the pairs kept so far occurs in another one's line
// (a line matches every key that occurs in it).
bool fitsBeside(const Pair& pair, const std::vector<Pair>& kept) {
  if (pair.key.empty() || pair.key[0] == '#' || pair.key[0] == ';') return false;
  if (pair.key.size() > kMaxKeyLength) return false;
  if (pair.key.size() + 1 + pair.value.size() > kMaxLineLength) return false;
  const ShortString key = toolbox::upperCaseText(pair.key);
  const ShortString line = toolbox::upperCaseText(pair.key + "=" + pair.value);
  for (const Pair& other : kept) {
    const ShortString otherKey = toolbox::upperCaseText(other.key);
    if (line.find(otherKey) != ShortString::npos) return false;
    if (toolbox::upperCaseText(other.key + "=" + other.value).find(key) != ShortString::npos) {
      return false;
    }
  }
  return true;
}

host::MemoryFileSystem& files() {
  static host::MemoryFileSystem memory;
  return memory;
}

std::string fileBytes() { return files().readFile(kFileName).value_or(""); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const host::UseFileSystem inMemory(files());
  files().clear();
  // The first byte separates the parts: the starting file, then keys and
  // values in turn.
  fuzzing::Input input(data, size);
  const char separator = static_cast<char>(input.byte());
  const std::string_view start = input.part(separator);
  std::vector<Pair> pairs;
  while (!input.empty() && pairs.size() < kMaxPairs) {
    Pair pair{lineText(input.part(separator)), {}};
    pair.value = lineText(input.part(separator));
    if (fitsBeside(pair, pairs)) pairs.push_back(std::move(pair));
  }
  const ShortString anyKey = pairs.empty() ? ShortString() : pairs.front().value;
  files().writeFile(kFileName, start);
  const std::size_t mark = start.find(kEndOfFileMark);
  const std::string_view afterMark =
      mark == std::string_view::npos ? std::string_view() : start.substr(mark);

  const int code = fuzzing::runOnMachine([&] {
    toolbox::IniFile file{false, kFileName};
    for (const Pair& pair : pairs) toolbox::iniWriteString(pair.key, pair.value, file);
    for (const Pair& pair : pairs) {
      fuzzing::check(toolbox::iniReadString(pair.key, file) == pair.value,
                     "value of " + pair.key + " changed");
    }
    if (pairs.empty()) return;
    const std::string written = fileBytes();
    for (auto pair = pairs.rbegin(); pair != pairs.rend(); ++pair) {
      toolbox::iniWriteString(pair->key, toolbox::iniReadString(pair->key, file), file);
    }
    fuzzing::check(fileBytes() == written, "writing the values read changed the file");
    fuzzing::check(written.ends_with(afterMark), "what follows the end-of-file mark changed");
  });
  fuzzing::check(code == -1, "the settings ended the program with " + std::to_string(code));
  for (const std::string& name : host::directoryEntries("")) {
    fuzzing::check(name == kFileName, "left behind: " + name);
  }
  // Looking up any text (a value of the file) ends at most in a message.
  if (!anyKey.empty()) fuzzing::runOnMachine([&] { toolbox::iniLookup(kFileName, anyKey); });
  return 0;
}
