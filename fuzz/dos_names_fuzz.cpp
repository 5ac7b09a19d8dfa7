// DOS file names on the host: a file made under one spelling is found,
// read and replaced under any other spelling that differs only in the
// case of a..z and in "\" or "/" between the directories. Paths stay
// inside the fuzzer's private directory: names never hold separators,
// wildcards, ":" or ";" (which separates fsearch's directories) and are
// never "." or "..". The files live in memory (host::MemoryFileSystem);
// disk_files checks that memory and disk behave alike.
#include <string>

#include "fuzz_support.h"
#include "machine/dos.h"
#include "machine/host/memory_files.h"

namespace {

constexpr std::size_t kMaxNameLength = 40;
constexpr std::size_t kMaxLineLength = 255;  // a longer line is cut when read
constexpr char kEndOfFileMark = 0x1A;        // ends a text file when read

// A usable DOS name from any bytes: the bytes the host cannot take in a
// name, separators and wildcards are dropped; empty, "." and
// ".." names and names of hidden files (leading ".") become "x" + name.
std::string nameFrom(std::string_view bytes) {
  std::string name;
  for (const char c : bytes.substr(0, kMaxNameLength)) {
    const auto code = static_cast<std::uint8_t>(c);
    if (code < 32 || c == '/' || c == '\\' || c == '*' || c == '?' || c == ':' || c == ';')
      continue;
    name += c;
  }
  if (name.empty() || name[0] == '.') name = "x" + name;
  return name;
}

// The same name with a..z and A..Z swapped where the bit says so.
std::string respelled(const std::string& name, std::uint8_t pattern) {
  std::string out = name;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const char c = out[i];
    const bool swap = ((pattern >> (i % 8)) & 1) != 0;
    if (!swap) continue;
    if (c >= 'a' && c <= 'z') out[i] = static_cast<char>(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z') out[i] = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string lineFrom(std::string_view bytes) {
  std::string line;
  for (const char c : bytes.substr(0, kMaxLineLength)) {
    if (c != '\r' && c != '\n' && c != kEndOfFileMark) line += c;
  }
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static host::MemoryFileSystem files;
  const host::UseFileSystem inMemory(files);
  files.clear();
  fuzzing::Input input(data, size);
  const std::uint8_t casePattern = input.byte();
  const bool forwardSlash = (input.byte() & 1) != 0;
  const std::string dir = nameFrom(input.part());
  const std::string file = nameFrom(input.part());
  const std::string line = lineFrom(input.part());
  const std::string query(input.remaining());
  const std::string separator = forwardSlash ? "/" : "\\";
  const std::string written = dir + "\\" + file;
  const std::string otherDir = respelled(dir, casePattern);
  const std::string otherFile = respelled(file, static_cast<std::uint8_t>(~casePattern));
  const std::string other = otherDir + separator + otherFile;

  fuzzing::check(files.makeDirectory(dos::hostPath(dir)), "no directory " + dir);
  const int code = fuzzing::runOnMachine([&] {
    dos::TextFile out(written);
    out.rewrite();
    out.writeLine(line);
    out.close();

    fuzzing::check(dos::hostPath(other) == dos::hostPath(written), "other spelling elsewhere");
    const auto found = dos::findfirst(other, 0);
    fuzzing::check(found.has_value(), "not found as " + other);
    fuzzing::check(found->name == file, "stored name changed: " + found->name);
    fuzzing::check(found->size == line.size() + 2, "size wrong");
    fuzzing::check(dos::findfirst(otherDir, dos::kDirectory).has_value(), "directory not found");
    fuzzing::check(dos::findfirst(otherDir + separator + "*", 0)->name == file, "no wildcard hit");
    fuzzing::check(!dos::fsearch(otherFile, otherDir).empty(), "fsearch missed it");

    dos::TextFile in(other);
    in.reset();
    fuzzing::check(in.readLine() == line && in.eof(), "line changed");
    in.close();

    // Writing under the other spelling replaces the same file.
    dos::TextFile again(other);
    again.rewrite();
    again.close();
    fuzzing::check(dos::findfirst(written, 0)->size == 0, "second file made");

    // Any other relative path is looked up without harm.
    if (query.find("..") == std::string::npos && !query.empty() && query[0] != '/' &&
        query[0] != '\\' && query.find(':') == std::string::npos) {
      dos::hostPath(query);
      dos::findfirst(query, dos::kAnyFile);
    }
    again.erase();
    fuzzing::check(!dos::findfirst(written, dos::kAnyFile).has_value(), "erased file still there");
  });
  fuzzing::check(code == -1, "the machine ended with " + std::to_string(code));
  return 0;
}
