// DOS services: case-insensitive DOS paths, find-first, fsearch, program
// start, text and record files, the clock, the random generator, the heap
// budget and the run-time error report. The host's files and processes are
// reached through machine/host.
#include "machine/dos.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "machine/cp437.h"
#include "machine/crt.h"
#include "machine/host/host_files.h"
#include "machine/host/host_process.h"
#include "machine/machine.h"
#include "machine/src/internal.h"

namespace dos {

namespace {

// Run-time errors of the file routines beyond those named in dos.h.
constexpr int kFileNotOpenForInput = 104;
// fail reports every code with the text errorText gives it. TextFile::readLine raises
// kFileNotOpenForInput on a file opened for writing, and TextFile::write raises
// kFileNotOpenForOutput on a file opened for reading.
constexpr int kFileNotOpenForOutput = 105;

// Constants of the language's random generator.
constexpr std::uint32_t kRandomMultiplier = 134775813;
constexpr std::uint32_t kRandomIncrement = 1;
// randomReal divides a 32-bit seed by this, so its result lies in [0, 1). The largest seed,
// 4294967295, gives just under 1.
constexpr double kTwoTo32 = 4294967296.0;

// readLine keeps only the first 255 characters of a longer line, but it still consumes the rest of
// that line up to its end.
constexpr std::size_t kMaxLineLength = 255;
constexpr int kEndOfFileMark = 0x1A;  // Ctrl-Z ends a DOS text file

// State shared by the routines below. resetDos clears everything but heapBudget, and setHeapBudget
// sets the budget and clears heapUsed.
struct DosState {
  int lastExecError = 0;
  std::uint32_t randomSeed = 0;
  // getMem refuses any request that would take heapUsed past this.
  std::size_t heapBudget = 100000;
  std::size_t heapUsed = 0;
};
DosState g_dos;

// --- names --------------------------------------------------------------

bool hasHighBytes(std::string_view text) {
  // Bytes below 0x80 read the same in code page 437 and in UTF-8. Pure ASCII text therefore skips
  // conversion in both directions.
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

// Folds only ASCII letters. Code page 437 letters at 0x80 and above must match byte for byte.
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
  // Greedy matching that returns to the last '*' on a mismatch. Example: "*.PAS" against
  // "a.b.pas". The star first takes nothing; after the mismatches at "a" and "b" it takes "a.b",
  // and ".pas" then matches ".PAS" with case folded, so the result is true.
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
  // Any '*' left at the end of the pattern may match nothing, so "A*" matches "a".
  return p == pattern.size();
}

bool hasWildcards(std::string_view name) { return name.find_first_of("*?") != name.npos; }

// The stored name in dir that equals name without regard to case.
std::optional<std::string> storedName(const std::string& dir, const std::string& name) {
  // "." and ".." are returned unchanged, without a lookup.
  if (name == "." || name == "..") return name;
  // An exact name that exists is taken without listing the directory. Otherwise the first entry in
  // listing order that equals the name with case folded wins.
  if (host::exists(host::joinPath(dir, name))) return name;
  for (const std::string& entry : host::directoryEntries(dir)) {
    if (sameName(entry, name)) return entry;
  }
  return std::nullopt;
}

// --- errors ---------------------------------------------------------------

int dosErrorFromErrno(int error) {
  // Any errno not listed here becomes access denied.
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
  // Example of the shape: "Laufzeitfehler <code>: <text> (Öffnen von "NAME")". With only a name,
  // the bracket holds just the quoted name; with neither, there is no bracket at all.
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
  // The report always goes to stderr. It reaches the screen only when a front end exists, starting
  // in column 1 and converted to code page 437 for the console.
  std::fprintf(stderr, "%s\n", report.c_str());
  std::fflush(stderr);
  if (machine::detail::haveFrontEnd()) {
    if (crt::wherex() != 1) crt::writeln();
    crt::writeln(cp437::fromUtf8(report));
  }
  // halt throws ProgramExit, so fail never returns to its caller.
  halt(code);
}

[[noreturn]] void failErrno(std::string_view operationUtf8, std::string_view fileName) {
  // errno is read here, so this must be called right after the failing host call, before anything
  // else can change errno.
  fail(dosErrorFromErrno(errno), operationUtf8, fileName);
}

// A path that does not exist because a directory on the way is missing.
int notFoundCode(const std::string& hostName) {
  // Example: for "DATEN/X.TXT", when DATEN is not a directory the result is path not found. A bare
  // name, which has no directory part, gives file not found.
  const std::string dir = host::splitPath(hostName).dir;
  return !dir.empty() && !host::isDirectory(dir) ? kPathNotFound : kFileNotFound;
}

// Opens a file; a directory cannot be opened as a file (access denied).
std::FILE* openFile(const std::string& dosName, const char* mode, std::string_view operation) {
  // The directory test comes first, so a directory is reported as access denied instead of
  // whatever fopen would give. openFile never returns null.
  const std::string hostName = hostPath(dosName);
  if (host::isDirectory(hostName)) fail(kAccessDenied, operation, dosName);
  std::FILE* file = host::openFile(hostName, mode);
  if (!file) {
    if (errno == ENOENT) fail(notFoundCode(hostName), operation, dosName);
    failErrno(operation, dosName);
  }
  return file;
}

// A DOS error code for a program that could not be started (0 when it ran:
// the program's own exit code does not matter to DOS).
int spawnAndWait(const std::string& program, const std::vector<std::string>& args) {
  // host::spawnAndWait returns an errno value, or 0 when the program ran.
  const int error = host::spawnAndWait(program, args);
  return error == 0 ? 0 : dosErrorFromErrno(error);
}

}  // namespace

// --- program end ----------------------------------------------------------------

void halt(int code) { throw machine::ProgramExit{code}; }

void runError(int code, std::string_view operation, std::string_view fileName) {
  // operation arrives in code page 437, and fail expects its own text in UTF-8.
  fail(code, cp437::toUtf8(operation), fileName);
}

// --- environment, names, search ---------------------------------------------

std::string getenv(std::string_view name) {
  // An unset variable and an empty one both give "".
  const char* value = std::getenv(std::string(name).c_str());
  return value ? fromHost(value) : std::string();
}

// Backslashes become '/', and a leading drive letter is dropped. Each component that exists is
// then replaced by its stored spelling, so "c:daten\LISTE.TXT" can resolve to a folder stored as
// Daten holding liste.txt.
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
  // Once one component is missing, there is no directory left to search, so every later component
  // is kept as given.
  bool resolving = true;  // false once a component does not exist
  // The "<=" makes the last component count even without a trailing separator. Empty components,
  // as from "//", are skipped.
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
      result = host::joinPath(result, name);
    }
    if (next < path.size() && next + 1 == path.size()) result += '/';  // keep a final separator
    pos = next + 1;
  }
  return result;
}

// Returns only the first candidate that exists and passes the attribute mask; nothing is kept for
// a later search.
std::optional<SearchRec> findfirst(std::string_view path, std::uint8_t attrMask) {
  if (path.empty()) return std::nullopt;
  const std::string hostName = hostPath(path);
  const host::SplitPath split = host::splitPath(hostName);
  // A path whose last component is empty, for example one ending in a separator, finds nothing.
  if (split.last.empty()) return std::nullopt;

  std::vector<std::string> candidates;
  if (hasWildcards(split.last)) {
    for (std::string& entry : host::directoryEntries(split.dir)) {
      if (wildcardMatch(split.last, entry)) candidates.push_back(std::move(entry));
    }
  } else {
    // Without wildcards, only the given name is checked.
    candidates.push_back(split.last);  // hostPath already found its stored name
  }

  // Hidden, system and directory entries are found only when the mask asks
  // for them; ordinary and read-only files always.
  const std::uint8_t special = kHidden | kSysFile | kDirectory | kVolumeId;
  for (const std::string& name : candidates) {
    const std::optional<host::FileStatus> status =
        host::fileStatus(host::joinPath(split.dir, name));
    // An entry that cannot be examined, for example one removed after the listing, is skipped.
    if (!status) continue;
    std::uint8_t attr = 0;
    if (status->type == host::FileType::kDirectory) {
      attr |= kDirectory;
    } else if (status->type == host::FileType::kRegular) {
      attr |= kArchive;
      if (!status->hasWriteBit) attr |= kReadOnly;
    } else {
      attr |= kSysFile;
    }
    // Names beginning with a dot count as hidden. The length test spares ".", and the comparison
    // spares "..".
    if (name.size() > 1 && name[0] == '.' && name != "..") attr |= kHidden;
    // A candidate is skipped when it has a special bit the mask lacks. Example: ".git" gets
    // kDirectory | kHidden, so a mask of only kDirectory skips it.
    if ((attr & special & ~attrMask) != 0) continue;
    SearchRec rec;
    rec.name = fromHost(name);
    rec.attr = attr;
    rec.size = status->size;
    return rec;
  }
  return std::nullopt;
}

namespace {

bool isDriveLetterAt(std::string_view text, std::size_t start) {
  // Needs a letter followed by ':' at start; anything shorter is not a drive.
  if (start + 1 >= text.size() || text[start + 1] != ':') return false;
  const char c = text[start];
  if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  // "C:", "C:\dir": a drive; "x:/usr/bin" on a host list is a directory "x".
  return start + 2 == text.size() || text[start + 2] == '\\';
}

// The directories of a search list. Both ';' and the host's ':' separate
// them, except the colon of a drive letter at the start of an element.
std::vector<std::string> searchDirectories(std::string_view list) {
  // Example: "C:\TP;/usr/bin:/bin" gives "C:\TP", "/usr/bin" and "/bin". "x:/usr/bin" gives "x"
  // and "/usr/bin", because a drive colon must be followed by a backslash or the end.
  std::vector<std::string> dirs;
  std::size_t start = 0;
  // The "<=" visits a trailing empty element; empty directories are dropped at the emplace below.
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
  const std::optional<host::FileStatus> status = host::fileStatus(hostPath(dosName));
  return status && status->type != host::FileType::kDirectory;
}

}  // namespace

// The name itself, relative to the current directory, is tried before the list. The result is the
// DOS-style candidate, or "" when nothing matches; directories never match.
std::string fsearch(std::string_view name, std::string_view list) {
  if (name.empty()) return "";
  if (isExistingNonDirectory(name)) return std::string(name);
  for (const std::string& dir : searchDirectories(list)) {
    std::string candidate = dir;
    // back() is never called on an empty string, because searchDirectories drops empty entries.
    const char last = dir.back();
    // A directory ending in a separator or a drive colon gets no extra backslash, so "C:" and
    // "X.EXE" give "C:X.EXE".
    if (last != '\\' && last != '/' && last != ':') candidate += '\\';
    candidate += name;
    if (isExistingNonDirectory(candidate)) return candidate;
  }
  return "";
}

// --- programs -----------------------------------------------------------------

int exec(std::string_view program, std::string_view commandLine) {
  // Words are split on spaces and tabs only, so quotes have no meaning here. A word that names an
  // existing host file is passed as its resolved host path; any other word is only converted to
  // UTF-8.
  std::vector<std::string> args;
  std::size_t pos = 0;
  while (pos < commandLine.size()) {
    const std::size_t start = commandLine.find_first_not_of(" \t", pos);
    if (start == std::string_view::npos) break;
    std::size_t end = commandLine.find_first_of(" \t", start);
    if (end == std::string_view::npos) end = commandLine.size();
    const std::string_view word = commandLine.substr(start, end - start);
    const std::string hostName = hostPath(word);
    args.push_back(host::exists(hostName) ? hostName : toHost(word));
    pos = end;
  }
  // An empty program name stays empty rather than going through hostPath.
  const std::string hostProgram = program.empty() ? std::string() : hostPath(program);
  // With a front end, the front end decides how to run the program; its default,
  // FrontEnd::runExternal, spawns it just as the headless path does.
  if (machine::detail::haveFrontEnd()) {
    g_dos.lastExecError = machine::frontEnd().runExternal(hostProgram, args);
  } else {
    g_dos.lastExecError = spawnAndWait(hostProgram, args);
  }
  return g_dos.lastExecError;
}

// This is 0 until the first exec after resetDos.
int doserror() { return g_dos.lastExecError; }

void swapvectors() {}  // no interrupt vectors to exchange on this host

namespace {
// The host's local time of day, as DOS gives it.
void hostTime(int& hour, int& minute, int& second, int& hundredths) {
  const host::TimeOfDay now = host::localTimeOfDay();
  hour = now.hour;
  minute = now.minute;
  second = now.second;
  hundredths = now.hundredths;
}
}  // namespace

// A front end supplies the time itself; without one, the host's local clock is read.
void gettime(int& hour, int& minute, int& second, int& hundredths) {
  if (machine::detail::haveFrontEnd()) {
    machine::frontEnd().timeOfDay(hour, minute, second, hundredths);
    return;
  }
  hostTime(hour, minute, second, hundredths);
}

// --- random numbers -------------------------------------------------------------

namespace {
std::uint32_t nextSeed() {
  // Unsigned 32-bit arithmetic wraps modulo 2^32. From seed 0 the sequence goes 1, then 134775814,
  // and so on.
  g_dos.randomSeed = g_dos.randomSeed * kRandomMultiplier + kRandomIncrement;
  return g_dos.randomSeed;
}
}  // namespace

void randomize() {
  if (machine::detail::haveFrontEnd()) {
    // A fixed seed from the front end wins over the clock.
    if (auto seed = machine::frontEnd().fixedSeed()) {
      g_dos.randomSeed = *seed;
      return;
    }
  }
  // The time of day as DOS gives it in CX:DX (hour, minute; second,
  // hundredths). Headless this is the virtual clock, so a run is repeatable.
  int hour = 0, minute = 0, second = 0, hundredths = 0;
  gettime(hour, minute, second, hundredths);
  // Example: 13:45:30.25 gives 0x0D2D1E19, one byte each for hour, minute, second and hundredths.
  g_dos.randomSeed =
      static_cast<std::uint32_t>(hour) << 24 | static_cast<std::uint32_t>(minute) << 16 |
      static_cast<std::uint32_t>(second) << 8 | static_cast<std::uint32_t>(hundredths);
}

void setRandSeed(std::uint32_t seed) { g_dos.randomSeed = seed; }
std::uint32_t randSeed() { return g_dos.randomSeed; }

// Takes the high 32 bits of seed × n, so the result lies in [0, n), and n = 0 gives 0. Example:
// seed 0x80000000 with n = 10 gives 5.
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

// Never goes below 0, even if heapUsed exceeds the budget.
std::size_t maxAvail() {
  return g_dos.heapBudget > g_dos.heapUsed ? g_dos.heapBudget - g_dos.heapUsed : 0;
}
// One budget with no tracking of fragmentation, so the largest block equals the total free.
std::size_t memAvail() { return maxAvail(); }

// The budget is checked before allocating. A zero-byte request allocates one byte so it still gets
// a block, but it counts 0 against the budget.
void* getMem(std::size_t size) {
  if (size > maxAvail()) fail(kHeapOverflow, "Speicher anfordern", "");
  void* block = std::malloc(size == 0 ? 1 : size);
  if (!block) fail(kHeapOverflow, "Speicher anfordern", "");
  g_dos.heapUsed += size;
  return block;
}

// The caller supplies the size that getMem was given, and heapUsed clamps at 0 rather than
// wrapping.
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

// file_ is cleared before openFile: if opening fails, fail throws, and the destructor must not
// close the old stream a second time.
void TextFile::reset() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  // Binary mode keeps every "\r" byte; readLine handles CR, LF and CRLF itself.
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
  // "ab" would create a missing file, so the file's existence is checked first.
  if (!host::exists(hostPath(dosName_))) fail(kFileNotFound, "Öffnen zum Anhängen", dosName_);
  file_ = openFile(dosName_, "ab", "Öffnen zum Anhängen");
  reading_ = false;
}

// A file opened for writing is always at its end. Otherwise one byte is peeked and pushed back,
// and a Ctrl-Z mark counts as the end as well.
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
    // The mark is pushed back so that later readLine and eof calls keep stopping at it.
    if (c == kEndOfFileMark) {
      std::ungetc(c, file_);
      break;
    }
    if (c == '\n') break;
    if (c == '\r') {
      // CR followed by LF is one line ending. Any other byte after the CR is pushed back to start
      // the next line.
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
  // Lines are always ended with CR LF, whatever the host uses.
  write("\r\n");
}

void TextFile::flush() {
  if (!file_) fail(kFileNotOpen, "Schreiben", dosName_);
  // Flushing a file opened for reading does nothing.
  if (reading_) return;
  if (host::flushToDisk(file_) != 0) fail(kDiskWriteError, "Schreiben", dosName_);
}

void TextFile::close() {
  if (!file_) fail(kFileNotOpen, "Schließen", dosName_);
  std::FILE* file = file_;
  file_ = nullptr;
  // file_ is cleared before fclose, so after a failing close the object counts as closed. Close
  // errors are reported only for files that were written.
  if (std::fclose(file) != 0 && !reading_) fail(kDiskWriteError, "Schließen", dosName_);
}

void TextFile::erase() {
  // Refused while the file is open.
  if (file_) fail(kAccessDenied, "Löschen", dosName_);
  const std::string hostName = hostPath(dosName_);
  if (host::isDirectory(hostName)) fail(kAccessDenied, "Löschen", dosName_);
  if (const int error = host::removeFile(hostName); error != 0) {
    fail(dosErrorFromErrno(error), "Löschen", dosName_);
  }
  // Syncs the directory so the removal itself reaches the disk.
  host::syncDirectoryOf(hostName);
}

void TextFile::rename(std::string_view newName) {
  if (file_) fail(kAccessDenied, "Umbenennen", dosName_);
  const std::string from = hostPath(dosName_);
  if (!host::exists(from)) fail(kFileNotFound, "Umbenennen", dosName_);
  const std::string to = hostPath(newName);
  // rename never overwrites an existing target; replaceFile below does.
  if (host::exists(to)) fail(kAccessDenied, "Umbenennen", newName);
  if (const int error = host::renameFile(from, to); error != 0) {
    fail(dosErrorFromErrno(error), "Umbenennen", dosName_);
  }
  host::syncDirectoryOf(to);
  // The new name is kept only after the host rename succeeded.
  dosName_ = std::string(newName);
}

void replaceFile(std::string_view from, std::string_view to) {
  const std::string hostFrom = hostPath(from);
  if (!host::exists(hostFrom)) fail(kFileNotFound, "Umbenennen", from);
  const std::string hostTo = hostPath(to);
  // Overwrites an existing file, but never a directory.
  if (host::isDirectory(hostTo)) fail(kAccessDenied, "Umbenennen", to);
  if (const int error = host::renameFile(hostFrom, hostTo); error != 0) {
    fail(dosErrorFromErrno(error), "Umbenennen", from);
  }
  host::syncDirectoryOf(hostTo);
}

namespace {

// What the user is told about a failed replacement; more exact than the
// run-time error's name where the host knows more.
std::string replaceFailureReason(int error, int code) {
  // error is the host errno, and code is the DOS code used when the errno has no more exact text.
  switch (error) {
    case ENOSPC:
    case EDQUOT:
      return "Der Datenträger ist voll";
    case EFBIG:
      return "Die Datei würde größer, als erlaubt ist";
    case EIO:
      return "Ein-/Ausgabefehler des Datenträgers";
    case EROFS:
      return "Der Datenträger ist schreibgeschützt";
    default:
      return errorText(code);
  }
}

}  // namespace

namespace {

// The DOS name of the file `last` (a host name) in dosName's directory.
std::string siblingName(std::string_view dosName, const std::string& last) {
  // The directory part, up to the last '\', '/' or ':', is kept as given. "C:LISTE.TXT" with host
  // name "Z" gives "C:Z".
  const std::size_t cut = dosName.find_last_of("\\/:");
  const std::string_view dir = cut == std::string_view::npos ? "" : dosName.substr(0, cut + 1);
  return std::string(dir) + fromHost(last);
}

}  // namespace

// Success returns an empty FileResult. Full disk, quota, too-large and I/O errors all become a
// disk write error, and a missing file goes through notFoundCode. A copy kept by the host is
// reported under its DOS name in the same directory.
FileResult replaceFileContents(std::string_view dosName, std::string_view bytes) {
  const std::string hostName = hostPath(dosName);
  const host::ReplaceResult replaced = host::replaceFileContents(hostName, bytes);
  const int error = replaced.error;
  if (error == 0) return {};
  int code = dosErrorFromErrno(error);
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
    case EIO:
      code = kDiskWriteError;
      break;
    case ENOENT:
      code = notFoundCode(hostName);
      break;
    default:
      break;
  }
  FileResult result{code, cp437::fromUtf8(replaceFailureReason(error, code)), replaced.copyFailed,
                    ""};
  if (!replaced.keptCopy.empty()) {
    result.keptCopy = siblingName(dosName, host::splitPath(replaced.keptCopy).last);
  }
  return result;
}

// The kind is decided from what the links lead to. Only a regular file is test-opened, which
// separates readable from unreadable.
FileKind probeFile(std::string_view dosName) {
  if (dosName.empty()) return FileKind::kMissing;
  const std::string hostName = hostPath(dosName);
  if (!host::exists(hostName)) return FileKind::kMissing;
  const std::optional<std::string> target = host::followLinks(hostName);
  if (!target) return FileKind::kUnreadable;  // a link not to follow, or a circle
  const std::optional<host::FileStatus> status = host::fileStatus(*target);
  if (!status) return FileKind::kMissing;  // a link that leads nowhere
  switch (status->type) {
    case host::FileType::kRegular:
      break;
    case host::FileType::kDirectory:
      return FileKind::kDirectory;
    case host::FileType::kFifo:
      return FileKind::kFifo;
    case host::FileType::kDevice:
      return FileKind::kDevice;
    case host::FileType::kSocket:
      return FileKind::kSocket;
    case host::FileType::kOther:
      return FileKind::kOther;
  }
  std::FILE* file = host::openFile(*target, "rb");
  if (!file) return FileKind::kUnreadable;
  std::fclose(file);
  return FileKind::kReadable;
}

// bytes is cleared at the start and again on a read error, so a failure never leaves partial
// contents. Anything other than a regular file is refused before opening; a missing status falls
// through to fopen, which reports not-found.
FileResult readFileContents(std::string_view dosName, std::string& bytes) {
  bytes.clear();
  const std::string hostName = hostPath(dosName);
  const std::optional<host::FileStatus> status = host::fileStatus(hostName);
  if (status && status->type != host::FileType::kRegular) {
    return {kAccessDenied, cp437::fromUtf8(errorText(kAccessDenied)), false, ""};
  }
  std::FILE* file = host::openFile(hostName, "rb");
  if (!file) {
    const int code = errno == ENOENT ? notFoundCode(hostName) : dosErrorFromErrno(errno);
    return {code, cp437::fromUtf8(errorText(code)), false, ""};
  }
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) {
    bytes.clear();
    return {kDiskReadError, cp437::fromUtf8(errorText(kDiskReadError)), false, ""};
  }
  return {};
}

bool offerDownload(std::string_view dosName) {
  // Without a front end there is nothing to offer, and the result is false.
  return machine::detail::haveFrontEnd() && machine::frontEnd().offerDownload(hostPath(dosName));
}

// --- record files -------------------------------------------------------------------

BinaryFile::~BinaryFile() {
  if (file_) std::fclose(file_);
}

void BinaryFile::assign(std::string_view dosName) { dosName_ = std::string(dosName); }

void BinaryFile::reset() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  // "r+b" needs an existing file and allows both reading and writing. resetForReading opens for
  // reading only, and rewrite creates the file or empties it.
  file_ = openFile(dosName_, "r+b", "Öffnen");
}

void BinaryFile::resetForReading() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  file_ = openFile(dosName_, "rb", "Öffnen");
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
  // A short read at the end of the file is not an error; the caller gets the count read.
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
  // A failing seek is reported as a read error.
  if (host::seekTo(file_, position) != 0) fail(kDiskReadError, "Positionieren", dosName_);
}

std::uint64_t BinaryFile::size() {
  if (!file_) fail(kFileNotOpen, "Größe ermitteln", dosName_);
  const std::optional<std::uint64_t> bytes = host::openFileSize(file_);
  if (!bytes) fail(kDiskReadError, "Größe ermitteln", dosName_);
  return *bytes;
}

void BinaryFile::truncate() {
  if (!file_) fail(kFileNotOpen, "Kürzen", dosName_);
  // Cuts the file at the current position.
  if (host::truncateHere(file_) != 0) fail(kDiskWriteError, "Kürzen", dosName_);
}

void BinaryFile::close() {
  if (!file_) fail(kFileNotOpen, "Schließen", dosName_);
  std::FILE* file = file_;
  file_ = nullptr;
  // Unlike TextFile::close, every close error is reported here.
  if (std::fclose(file) != 0) fail(kDiskWriteError, "Schließen", dosName_);
}

}  // namespace dos

// --- machine hooks -------------------------------------------------------------------

namespace machine {

int FrontEnd::runExternal(const std::string& hostProgram,
                          const std::vector<std::string>& hostArgs) {
  // The default front end runs programs the same way the headless path does.
  return dos::spawnAndWait(hostProgram, hostArgs);
}

void FrontEnd::timeOfDay(int& hour, int& minute, int& second, int& hundredths) {
  dos::hostTime(hour, minute, second, hundredths);
}

namespace detail {

// The heap budget is left as it is; setHeapBudget sets it separately.
void resetDos() {
  dos::g_dos.lastExecError = 0;
  dos::g_dos.randomSeed = 0;
  dos::g_dos.heapUsed = 0;
}

void setHeapBudget(std::size_t bytes) { dos::setHeapBudget(bytes); }

}  // namespace detail
}  // namespace machine
