// DOS services on a POSIX host: case-insensitive DOS paths, find-first,
// fsearch, program start, text and record files, the clock, the random
// generator, the heap budget and the run-time error report.
#include "machine/dos.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "machine/cp437.h"
#include "machine/crt.h"
#include "machine/machine.h"
#include "machine/src/internal.h"

extern char** environ;

namespace dos {

namespace {

// Run-time errors of the file routines beyond those named in dos.h.
constexpr int kFileNotOpenForInput = 104;
constexpr int kFileNotOpenForOutput = 105;

// Constants of the language's random generator.
constexpr std::uint32_t kRandomMultiplier = 134775813;
constexpr std::uint32_t kRandomIncrement = 1;
constexpr double kTwoTo32 = 4294967296.0;

constexpr std::size_t kMaxLineLength = 255;
constexpr int kEndOfFileMark = 0x1A;  // Ctrl-Z ends a DOS text file

struct DosState {
  int lastExecError = 0;
  std::uint32_t randomSeed = 0;
  std::size_t heapBudget = 100000;
  std::size_t heapUsed = 0;
};
DosState g_dos;

// --- names --------------------------------------------------------------

bool hasHighBytes(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// DOS names are code page 437; host names are UTF-8.
std::string toHost(std::string_view dosText) {
  return hasHighBytes(dosText) ? cp437::toUtf8(dosText) : std::string(dosText);
}
std::string fromHost(std::string_view hostText) {
  return hasHighBytes(hostText) ? cp437::fromUtf8(hostText) : std::string(hostText);
}

char foldCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (foldCase(a[i]) != foldCase(b[i])) return false;
  }
  return true;
}

// "*" and "?" in a name, compared without regard to case.
bool wildcardMatch(std::string_view pattern, std::string_view name) {
  std::size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || foldCase(pattern[p]) == foldCase(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool hasWildcards(std::string_view name) { return name.find_first_of("*?") != name.npos; }

std::vector<std::string> directoryEntries(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return names;
  while (const dirent* entry = ::readdir(d)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());  // the same answer on every run
  return names;
}

bool exists(const std::string& hostName) {
  struct stat st;
  return ::lstat(hostName.c_str(), &st) == 0;
}

std::string join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// The stored name in dir that equals name without regard to case.
std::optional<std::string> storedName(const std::string& dir, const std::string& name) {
  if (name == "." || name == "..") return name;
  if (exists(join(dir, name))) return name;
  for (const std::string& entry : directoryEntries(dir)) {
    if (sameName(entry, name)) return entry;
  }
  return std::nullopt;
}

struct SplitPath {
  std::string dir;   // host directory ("" = current), resolved
  std::string last;  // last component as written (host encoding)
};

SplitPath splitHost(const std::string& hostName) {
  const std::size_t slash = hostName.rfind('/');
  if (slash == std::string::npos) return {"", hostName};
  return {slash == 0 ? "/" : hostName.substr(0, slash), hostName.substr(slash + 1)};
}

// --- errors ---------------------------------------------------------------

int dosErrorFromErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENAMETOOLONG:
    case ELOOP:
      return kFileNotFound;
    case ENOTDIR:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case ENOMEM:
    case E2BIG:
      return kOutOfMemory;
    case ENOEXEC:
      return kBadFormat;
    default:
      return kAccessDenied;
  }
}

const char* errorText(int code) {
  switch (code) {
    case kFileNotFound:
      return "Datei nicht gefunden";
    case kPathNotFound:
      return "Pfad nicht gefunden";
    case kTooManyOpenFiles:
      return "Zu viele offene Dateien";
    case kAccessDenied:
      return "Zugriff verweigert";
    case kOutOfMemory:
      return "Nicht genug Speicher";
    case kBadFormat:
      return "Ungültiges Programmformat";
    case kDiskReadError:
      return "Lesefehler";
    case kDiskWriteError:
      return "Schreibfehler";
    case 102:
      return "Datei keinem Namen zugeordnet";
    case kFileNotOpen:
      return "Datei nicht geöffnet";
    case kFileNotOpenForInput:
      return "Datei nicht zum Lesen geöffnet";
    case kFileNotOpenForOutput:
      return "Datei nicht zum Schreiben geöffnet";
    case 200:
      return "Division durch Null";
    case 201:
      return "Bereichsüberschreitung";
    case 202:
      return "Stapelüberlauf";
    case kHeapOverflow:
      return "Heap-Überlauf";
    case 204:
      return "Ungültige Zeigeroperation";
    default:
      return "Unbekannter Fehler";
  }
}

// operationUtf8 is our own text; fileName is a DOS name (code page 437).
[[noreturn]] void fail(int code, std::string_view operationUtf8, std::string_view fileName) {
  std::string report = "Laufzeitfehler " + std::to_string(code) + ": " + errorText(code);
  if (!operationUtf8.empty() || !fileName.empty()) {
    report += " (";
    report += operationUtf8;
    if (!fileName.empty()) {
      if (!operationUtf8.empty()) report += " von ";
      report += "\"" + cp437::toUtf8(fileName) + "\"";
    }
    report += ")";
  }
  std::fprintf(stderr, "%s\n", report.c_str());
  std::fflush(stderr);
  if (machine::detail::haveFrontEnd()) {
    if (crt::wherex() != 1) crt::writeln();
    crt::writeln(cp437::fromUtf8(report));
  }
  halt(code);
}

[[noreturn]] void failErrno(std::string_view operationUtf8, std::string_view fileName) {
  fail(dosErrorFromErrno(errno), operationUtf8, fileName);
}

bool isDirectory(const std::string& hostName) {
  struct stat st;
  return ::stat(hostName.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Opens a file; a directory cannot be opened as a file (access denied).
std::FILE* openFile(const std::string& dosName, const char* mode, std::string_view operation) {
  const std::string host = hostPath(dosName);
  if (isDirectory(host)) fail(kAccessDenied, operation, dosName);
  std::FILE* file = std::fopen(host.c_str(), mode);
  if (!file) {
    const std::string dir = splitHost(host).dir;
    if (errno == ENOENT && !dir.empty() && !isDirectory(dir)) {
      fail(kPathNotFound, operation, dosName);
    }
    failErrno(operation, dosName);
  }
  return file;
}

// Makes a rename or a new file durable by syncing its directory.
void syncDirectoryOf(const std::string& hostName) {
  const std::string dir = splitHost(hostName).dir;
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

int spawnAndWait(const std::string& program, const std::vector<std::string>& args) {
  if (program.empty()) return kFileNotFound;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::fflush(nullptr);
  pid_t pid = 0;
  const int error = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (error != 0) return dosErrorFromErrno(error);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) break;
  }
  return 0;  // the program's own exit code does not matter to DOS
}

}  // namespace

// --- program end ----------------------------------------------------------------

void halt(int code) { throw machine::ProgramExit{code}; }

void runError(int code, std::string_view operation, std::string_view fileName) {
  fail(code, cp437::toUtf8(operation), fileName);
}

// --- environment, names, search ---------------------------------------------

std::string getenv(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  return value ? fromHost(value) : std::string();
}

std::string hostPath(std::string_view dosPath) {
  std::string path = toHost(dosPath);
  std::replace(path.begin(), path.end(), '\\', '/');
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
    path.erase(0, 2);  // the drive letter: this host has one tree
  }
  if (path.empty()) return path;

  std::string result = path[0] == '/' ? "/" : "";
  std::size_t pos = path[0] == '/' ? 1 : 0;
  bool resolving = true;  // false once a component does not exist
  while (pos <= path.size()) {
    std::size_t next = path.find('/', pos);
    if (next == std::string::npos) next = path.size();
    const std::string component = path.substr(pos, next - pos);
    if (!component.empty()) {
      std::string name = component;
      if (resolving) {
        if (auto stored = storedName(result, component)) {
          name = *stored;
        } else {
          resolving = false;
        }
      }
      result = join(result, name);
    }
    if (next < path.size() && next + 1 == path.size()) result += '/';  // keep a final separator
    pos = next + 1;
  }
  return result;
}

std::optional<SearchRec> findfirst(std::string_view path, std::uint8_t attrMask) {
  if (path.empty()) return std::nullopt;
  const std::string host = hostPath(path);
  const SplitPath split = splitHost(host);
  if (split.last.empty()) return std::nullopt;

  std::vector<std::string> candidates;
  if (hasWildcards(split.last)) {
    for (std::string& entry : directoryEntries(split.dir)) {
      if (wildcardMatch(split.last, entry)) candidates.push_back(std::move(entry));
    }
  } else {
    candidates.push_back(split.last);  // hostPath already found its stored name
  }

  // Hidden, system and directory entries are found only when the mask asks
  // for them; ordinary and read-only files always.
  const std::uint8_t special = kHidden | kSysFile | kDirectory | kVolumeId;
  for (const std::string& name : candidates) {
    struct stat st;
    if (::stat(join(split.dir, name).c_str(), &st) != 0) continue;
    std::uint8_t attr = 0;
    if (S_ISDIR(st.st_mode)) {
      attr |= kDirectory;
    } else if (S_ISREG(st.st_mode)) {
      attr |= kArchive;
      if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) attr |= kReadOnly;
    } else {
      attr |= kSysFile;
    }
    if (name.size() > 1 && name[0] == '.' && name != "..") attr |= kHidden;
    if ((attr & special & ~attrMask) != 0) continue;
    SearchRec rec;
    rec.name = fromHost(name);
    rec.attr = attr;
    rec.size = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
    return rec;
  }
  return std::nullopt;
}

namespace {

bool isDriveLetterAt(std::string_view text, std::size_t start) {
  if (start + 1 >= text.size() || text[start + 1] != ':') return false;
  const char c = text[start];
  if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  // "C:", "C:\dir": a drive; "x:/usr/bin" on a host list is a directory "x".
  return start + 2 == text.size() || text[start + 2] == '\\';
}

// The directories of a search list. Both ';' and the host's ':' separate
// them, except the colon of a drive letter at the start of an element.
std::vector<std::string> searchDirectories(std::string_view list) {
  std::vector<std::string> dirs;
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t semi = list.find(';', start);
    if (semi == std::string_view::npos) semi = list.size();
    const std::string_view element = list.substr(start, semi - start);
    std::size_t pos = 0;
    while (pos <= element.size()) {
      std::size_t from = isDriveLetterAt(element, pos) ? pos + 2 : pos;
      std::size_t colon = element.find(':', from);
      if (colon == std::string_view::npos) colon = element.size();
      const std::string_view dir = element.substr(pos, colon - pos);
      if (!dir.empty()) dirs.emplace_back(dir);
      pos = colon + 1;
    }
    start = semi + 1;
  }
  return dirs;
}

bool isExistingNonDirectory(std::string_view dosName) {
  if (dosName.empty()) return false;
  struct stat st;
  return ::stat(hostPath(dosName).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace

std::string fsearch(std::string_view name, std::string_view list) {
  if (name.empty()) return "";
  if (isExistingNonDirectory(name)) return std::string(name);
  for (const std::string& dir : searchDirectories(list)) {
    std::string candidate = dir;
    const char last = dir.back();
    if (last != '\\' && last != '/' && last != ':') candidate += '\\';
    candidate += name;
    if (isExistingNonDirectory(candidate)) return candidate;
  }
  return "";
}

// --- programs -----------------------------------------------------------------

int exec(std::string_view program, std::string_view commandLine) {
  std::vector<std::string> args;
  std::size_t pos = 0;
  while (pos < commandLine.size()) {
    const std::size_t start = commandLine.find_first_not_of(" \t", pos);
    if (start == std::string_view::npos) break;
    std::size_t end = commandLine.find_first_of(" \t", start);
    if (end == std::string_view::npos) end = commandLine.size();
    const std::string_view word = commandLine.substr(start, end - start);
    const std::string host = hostPath(word);
    args.push_back(exists(host) ? host : toHost(word));
    pos = end;
  }
  const std::string hostProgram = program.empty() ? std::string() : hostPath(program);
  if (machine::detail::haveFrontEnd()) {
    g_dos.lastExecError = machine::frontEnd().runExternal(hostProgram, args);
  } else {
    g_dos.lastExecError = spawnAndWait(hostProgram, args);
  }
  return g_dos.lastExecError;
}

int doserror() { return g_dos.lastExecError; }

void swapvectors() {}  // no interrupt vectors to exchange on this host

void gettime(int& hour, int& minute, int& second, int& hundredths) {
  if (machine::detail::haveFrontEnd()) {
    machine::frontEnd().timeOfDay(hour, minute, second, hundredths);
    return;
  }
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  ::localtime_r(&t, &local);
  hour = local.tm_hour;
  minute = local.tm_min;
  second = local.tm_sec;
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  hundredths = static_cast<int>(ms / 10);
}

// --- random numbers -------------------------------------------------------------

namespace {
std::uint32_t nextSeed() {
  g_dos.randomSeed = g_dos.randomSeed * kRandomMultiplier + kRandomIncrement;
  return g_dos.randomSeed;
}
}  // namespace

void randomize() {
  if (machine::detail::haveFrontEnd()) {
    if (auto seed = machine::frontEnd().fixedSeed()) {
      g_dos.randomSeed = *seed;
      return;
    }
  }
  // The time of day as DOS gives it in CX:DX (hour, minute; second,
  // hundredths). Headless this is the virtual clock, so a run is repeatable.
  int hour = 0, minute = 0, second = 0, hundredths = 0;
  gettime(hour, minute, second, hundredths);
  g_dos.randomSeed =
      static_cast<std::uint32_t>(hour) << 24 | static_cast<std::uint32_t>(minute) << 16 |
      static_cast<std::uint32_t>(second) << 8 | static_cast<std::uint32_t>(hundredths);
}

void setRandSeed(std::uint32_t seed) { g_dos.randomSeed = seed; }
std::uint32_t randSeed() { return g_dos.randomSeed; }

std::uint32_t random(std::uint32_t n) {
  const std::uint32_t seed = nextSeed();
  return static_cast<std::uint32_t>((static_cast<std::uint64_t>(seed) * n) >> 32);
}

double randomReal() { return nextSeed() / kTwoTo32; }

// --- heap -----------------------------------------------------------------------

void setHeapBudget(std::size_t bytes) {
  g_dos.heapBudget = bytes;
  g_dos.heapUsed = 0;
}

std::size_t maxAvail() {
  return g_dos.heapBudget > g_dos.heapUsed ? g_dos.heapBudget - g_dos.heapUsed : 0;
}
std::size_t memAvail() { return maxAvail(); }

void* getMem(std::size_t size) {
  if (size > maxAvail()) fail(kHeapOverflow, "Speicher anfordern", "");
  void* block = std::malloc(size == 0 ? 1 : size);
  if (!block) fail(kHeapOverflow, "Speicher anfordern", "");
  g_dos.heapUsed += size;
  return block;
}

void freeMem(void* block, std::size_t size) {
  if (!block) return;
  std::free(block);
  g_dos.heapUsed = size > g_dos.heapUsed ? 0 : g_dos.heapUsed - size;
}

// --- text files -------------------------------------------------------------------

TextFile::~TextFile() {
  if (file_) std::fclose(file_);
}

void TextFile::assign(std::string_view dosName) { dosName_ = std::string(dosName); }

void TextFile::reset() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  file_ = openFile(dosName_, "rb", "Öffnen");
  reading_ = true;
}

void TextFile::rewrite() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  file_ = openFile(dosName_, "wb", "Anlegen");
  reading_ = false;
}

void TextFile::append() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  if (!exists(hostPath(dosName_))) fail(kFileNotFound, "Öffnen zum Anhängen", dosName_);
  file_ = openFile(dosName_, "ab", "Öffnen zum Anhängen");
  reading_ = false;
}

bool TextFile::eof() {
  if (!file_) fail(kFileNotOpen, "Dateiende prüfen", dosName_);
  if (!reading_) return true;
  const int c = std::getc(file_);
  if (c == EOF) {
    if (std::ferror(file_)) fail(kDiskReadError, "Lesen", dosName_);
    return true;
  }
  std::ungetc(c, file_);
  return c == kEndOfFileMark;
}

std::string TextFile::readLine() {
  if (!file_) fail(kFileNotOpen, "Lesen", dosName_);
  if (!reading_) fail(kFileNotOpenForInput, "Lesen", dosName_);
  std::string line;
  for (;;) {
    const int c = std::getc(file_);
    if (c == EOF) {
      if (std::ferror(file_)) fail(kDiskReadError, "Lesen", dosName_);
      break;
    }
    if (c == kEndOfFileMark) {
      std::ungetc(c, file_);
      break;
    }
    if (c == '\n') break;
    if (c == '\r') {
      const int after = std::getc(file_);
      if (after != '\n' && after != EOF) std::ungetc(after, file_);
      break;
    }
    if (line.size() < kMaxLineLength) line += static_cast<char>(c);
  }
  return line;
}

void TextFile::write(std::string_view text) {
  if (!file_) fail(kFileNotOpen, "Schreiben", dosName_);
  if (reading_) fail(kFileNotOpenForOutput, "Schreiben", dosName_);
  if (!text.empty() && std::fwrite(text.data(), 1, text.size(), file_) != text.size()) {
    fail(kDiskWriteError, "Schreiben", dosName_);  // a full or failing disk
  }
}

void TextFile::writeLine(std::string_view text) {
  write(text);
  write("\r\n");
}

void TextFile::flush() {
  if (!file_) fail(kFileNotOpen, "Schreiben", dosName_);
  if (reading_) return;
  if (std::fflush(file_) != 0 || ::fsync(::fileno(file_)) != 0) {
    fail(kDiskWriteError, "Schreiben", dosName_);
  }
}

void TextFile::close() {
  if (!file_) fail(kFileNotOpen, "Schließen", dosName_);
  std::FILE* file = file_;
  file_ = nullptr;
  if (std::fclose(file) != 0 && !reading_) fail(kDiskWriteError, "Schließen", dosName_);
}

void TextFile::erase() {
  if (file_) fail(kAccessDenied, "Löschen", dosName_);
  const std::string host = hostPath(dosName_);
  if (isDirectory(host)) fail(kAccessDenied, "Löschen", dosName_);
  if (::unlink(host.c_str()) != 0) failErrno("Löschen", dosName_);
  syncDirectoryOf(host);
}

void TextFile::rename(std::string_view newName) {
  if (file_) fail(kAccessDenied, "Umbenennen", dosName_);
  const std::string from = hostPath(dosName_);
  if (!exists(from)) fail(kFileNotFound, "Umbenennen", dosName_);
  const std::string to = hostPath(newName);
  if (exists(to)) fail(kAccessDenied, "Umbenennen", newName);
  if (::rename(from.c_str(), to.c_str()) != 0) failErrno("Umbenennen", dosName_);
  syncDirectoryOf(to);
  dosName_ = std::string(newName);
}

void replaceFile(std::string_view from, std::string_view to) {
  const std::string hostFrom = hostPath(from);
  if (!exists(hostFrom)) fail(kFileNotFound, "Umbenennen", from);
  const std::string hostTo = hostPath(to);
  if (isDirectory(hostTo)) fail(kAccessDenied, "Umbenennen", to);
  if (::rename(hostFrom.c_str(), hostTo.c_str()) != 0) failErrno("Umbenennen", from);
  syncDirectoryOf(hostTo);
}

namespace {

// Writes all of bytes to fd, across short writes and interruptions.
bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// A failing write or flush: a full or failing disk is a write error, a
// refusal keeps its own code.
int writeErrorFromErrno(int error) {
  return error == ENOSPC || error == EIO || error == EDQUOT || error == EFBIG
             ? kDiskWriteError
             : dosErrorFromErrno(error);
}

// Names tried for the temporary file before giving up.
constexpr int kTemporaryNameTries = 100;

}  // namespace

int writeWholeFile(std::string_view dosName, std::string_view bytes) {
  const std::string target = hostPath(dosName);
  if (isDirectory(target)) return kAccessDenied;
  const std::string dir = splitHost(target).dir;
  if (!dir.empty() && !isDirectory(dir)) return kPathNotFound;

  // A fresh name that no other file has: O_EXCL refuses an existing one,
  // so nothing that is already there (a file, a link) is written through.
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < kTemporaryNameTries && fd < 0; ++attempt) {
    temporary = target + "." + std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".tmp";
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return dosErrorFromErrno(errno);
  }
  if (fd < 0) return kAccessDenied;

  int error = 0;
  if (!writeAll(fd, bytes) || ::fsync(fd) != 0) error = writeErrorFromErrno(errno);
  if (::close(fd) != 0 && error == 0) error = writeErrorFromErrno(errno);
  if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) {
    error = dosErrorFromErrno(errno);
  }
  if (error != 0) {
    ::unlink(temporary.c_str());
    return error;
  }
  syncDirectoryOf(target);
  return 0;
}

std::string errorMessage(int code) { return cp437::fromUtf8(errorText(code)); }

void offerDownload(std::string_view dosName) {
  if (machine::detail::haveFrontEnd()) machine::frontEnd().offerDownload(hostPath(dosName));
}

// --- record files -------------------------------------------------------------------

BinaryFile::~BinaryFile() {
  if (file_) std::fclose(file_);
}

void BinaryFile::assign(std::string_view dosName) { dosName_ = std::string(dosName); }

void BinaryFile::reset() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  file_ = openFile(dosName_, "r+b", "Öffnen");
}

void BinaryFile::rewrite() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  file_ = openFile(dosName_, "w+b", "Anlegen");
}

std::size_t BinaryFile::read(void* buffer, std::size_t bytes) {
  if (!file_) fail(kFileNotOpen, "Lesen", dosName_);
  std::fseek(file_, 0, SEEK_CUR);  // required between a write and a read
  const std::size_t got = std::fread(buffer, 1, bytes, file_);
  if (got < bytes && std::ferror(file_)) fail(kDiskReadError, "Lesen", dosName_);
  return got;
}

void BinaryFile::write(const void* buffer, std::size_t bytes) {
  if (!file_) fail(kFileNotOpen, "Schreiben", dosName_);
  std::fseek(file_, 0, SEEK_CUR);  // required between a read and a write
  if (bytes > 0 && std::fwrite(buffer, 1, bytes, file_) != bytes) {
    fail(kDiskWriteError, "Schreiben", dosName_);
  }
}

void BinaryFile::seek(std::uint64_t position) {
  if (!file_) fail(kFileNotOpen, "Positionieren", dosName_);
  if (::fseeko(file_, static_cast<off_t>(position), SEEK_SET) != 0) {
    fail(kDiskReadError, "Positionieren", dosName_);
  }
}

std::uint64_t BinaryFile::size() {
  if (!file_) fail(kFileNotOpen, "Größe ermitteln", dosName_);
  std::fflush(file_);
  struct stat st;
  if (::fstat(::fileno(file_), &st) != 0) fail(kDiskReadError, "Größe ermitteln", dosName_);
  return static_cast<std::uint64_t>(st.st_size);
}

void BinaryFile::truncate() {
  if (!file_) fail(kFileNotOpen, "Kürzen", dosName_);
  std::fflush(file_);
  const off_t position = ::ftello(file_);
  if (position < 0 || ::ftruncate(::fileno(file_), position) != 0) {
    fail(kDiskWriteError, "Kürzen", dosName_);
  }
}

void BinaryFile::close() {
  if (!file_) fail(kFileNotOpen, "Schließen", dosName_);
  std::FILE* file = file_;
  file_ = nullptr;
  if (std::fclose(file) != 0) fail(kDiskWriteError, "Schließen", dosName_);
}

}  // namespace dos

// --- machine hooks -------------------------------------------------------------------

namespace machine {

int FrontEnd::runExternal(const std::string& hostProgram,
                          const std::vector<std::string>& hostArgs) {
  return dos::spawnAndWait(hostProgram, hostArgs);
}

namespace detail {

void resetDos() {
  dos::g_dos.lastExecError = 0;
  dos::g_dos.randomSeed = 0;
  dos::g_dos.heapUsed = 0;
}

void setHeapBudget(std::size_t bytes) { dos::setHeapBudget(bytes); }

}  // namespace detail
}  // namespace machine
