// DOS services: environment, file search, program start, files, time,
// random numbers, the heap budget and program end.
//
// Paths are given in DOS form: a backslash is a directory separator and
// names are matched case-insensitively, so "wippo.ini" finds "Wippo.ini"
// and creating "Wogen.ini" where "wogen.ini" exists writes that file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace dos {

// DOS error codes (also the run-time error codes of file operations).
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kTooManyOpenFiles = 4;
constexpr int kAccessDenied = 5;
constexpr int kOutOfMemory = 8;
constexpr int kBadFormat = 11;
// Run-time errors of the language's file and heap routines.
constexpr int kDiskReadError = 100;
constexpr int kDiskWriteError = 101;
constexpr int kFileNotOpen = 103;
constexpr int kHeapOverflow = 203;

// File attributes.
constexpr std::uint8_t kReadOnly = 0x01;
constexpr std::uint8_t kHidden = 0x02;
constexpr std::uint8_t kSysFile = 0x04;
constexpr std::uint8_t kVolumeId = 0x08;
constexpr std::uint8_t kDirectory = 0x10;
constexpr std::uint8_t kArchive = 0x20;
constexpr std::uint8_t kAnyFile = 0x3F;

// Ends the program with an exit code (throws machine::ProgramExit).
[[noreturn]] void halt(int code);

// Ends the program with a run-time error report (operation, file name,
// error) on the console and on standard error; the exit code is code.
[[noreturn]] void runError(int code, std::string_view operation, std::string_view fileName);

std::string getenv(std::string_view name);

// The host path for a DOS path: backslashes become separators, every
// existing component is matched case-insensitively. For a name that does
// not exist yet the last component is kept as written.
std::string hostPath(std::string_view dosPath);

struct SearchRec {
  std::string name;  // as stored on disk
  std::uint8_t attr = 0;
  std::uint64_t size = 0;
};
// Finds the first entry matching path (no wildcards needed by the
// programs; "*" and "?" are accepted in the last component). attrMask 0
// or 20h finds ordinary files only; directories need 10h, 3Fh finds any.
std::optional<SearchRec> findfirst(std::string_view path, std::uint8_t attrMask);

// Looks for name in the current directory, then in each directory of
// list (separated by ';' or the host's path separator), putting a
// backslash after a directory that does not end in '\', '/' or ':'.
// Returns the first candidate that is an existing file, as built, or "".
std::string fsearch(std::string_view name, std::string_view list);

// Starts program with commandLine split at blanks into arguments (never
// through a shell), waits for it and returns the DOS error code: 0, 2 not
// found, 5 access denied, 8 out of memory, 11 bad format. Arguments that
// name existing files are passed with their name as stored on disk.
int exec(std::string_view program, std::string_view commandLine);
int doserror();  // the result of the last exec
void swapvectors();

void gettime(int& hour, int& minute, int& second, int& hundredths);

// The language's random generator (a 32-bit linear congruential generator).
void randomize();  // seeds from the clock (or SIM_SEED)
void setRandSeed(std::uint32_t seed);
std::uint32_t randSeed();
std::uint32_t random(std::uint32_t n);  // 0 .. n-1; 0 for n = 0
double randomReal();                    // [0, 1)

// The heap: each program has a budget (set by runProgram); the record
// lists ask for the largest free block before they allocate.
void setHeapBudget(std::size_t bytes);
std::size_t maxAvail();  // the largest free block in bytes
std::size_t memAvail();  // all free bytes
// Allocates size bytes from the budget; ends the program with run-time
// error 203 when the budget cannot hold them.
void* getMem(std::size_t size);
void freeMem(void* block, std::size_t size);

// A text file: lines end in CR LF when written and in CR LF or LF when
// read; a line longer than 255 characters is cut (the rest of it is
// skipped). Every failing operation ends the program with runError.
class TextFile {
 public:
  TextFile() = default;
  explicit TextFile(std::string_view dosName) { assign(dosName); }
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  void assign(std::string_view dosName);
  void reset();    // open for reading
  void rewrite();  // create (or empty) for writing
  void append();   // open for writing at the end
  bool eof();
  std::string readLine();
  void write(std::string_view text);
  void writeLine(std::string_view text);
  void flush();  // to the disk (the data is on the medium when it returns)
  void close();
  void erase();                           // the (closed) file
  void rename(std::string_view newName);  // fails when newName exists
  const std::string& name() const { return dosName_; }

 private:
  std::string dosName_;
  std::FILE* file_ = nullptr;
  bool reading_ = false;
};

// Puts the file from in place of to in one step (replacing an existing
// to), so that either the old or the new file is there at every moment.
void replaceFile(std::string_view from, std::string_view to);

// The outcome of a file operation that reports its failure instead of
// ending the program.
struct FileResult {
  int code = 0;        // 0, or the DOS error code (5 access denied, 101 write error, ...)
  std::string reason;  // why it failed, in German (code page 437); empty for 0
  // The file was to be written in place (see replaceFileContents), but the
  // copy that must come first could not be made: nothing was written.
  bool noCopyForInPlace = false;
  // After a failure in place: the DOS name of the copy that holds the
  // whole new contents; empty otherwise.
  std::string keptCopy;
  bool ok() const { return code == 0; }
};

// What a program finds under the name of a file it wants to read.
enum class FileKind : std::uint8_t {
  kMissing,     // nothing there (a link that leads nowhere counts as nothing)
  kReadable,    // a regular file the program may read
  kUnreadable,  // a regular file it may not read, or a link it may not follow
  kDirectory,   // from here on: not a regular file, never opened
  kFifo,
  kDevice,
  kSocket,
  kOther,
};
// Looks at what dosName names without opening anything but a regular file
// (a named pipe would wait for a writer, a device may do anything).
FileKind probeFile(std::string_view dosName);

// Reads the whole file into bytes: every byte, lines of any length, what
// follows an end-of-file mark. Reports a failure instead of ending the
// program; bytes is then empty.
FileResult readFileContents(std::string_view dosName, std::string& bytes);

// Puts a file holding exactly `bytes` in place of dosName (or creates it),
// so that the old or the new file is there whole at every moment. The new
// file is written under a fresh name beside the file, created exclusively,
// flushed to the disk and renamed. A symbolic link stays a link (the file
// it names is replaced); a replaced file keeps its permissions and, where
// the user may set them, its owner and group. Another user's file, or one
// in a directory the user may not write, is written in place after a copy
// of the new contents (noCopyForInPlace, keptCopy; see
// host::replaceFileContents).
// A read-only file is never replaced (code 5). On failure the old file is
// unchanged and nothing is left behind, but after a failure in place.
FileResult replaceFileContents(std::string_view dosName, std::string_view bytes);

// Hands a file the program has written to the user beyond the machine: the
// browser offers it as a download (true: the user finds it among the
// browser's downloads); elsewhere it stays where it was written (false).
bool offerDownload(std::string_view dosName);

// A file of bytes for fixed-size records. Every failing operation ends
// the program with runError.
class BinaryFile {
 public:
  BinaryFile() = default;
  explicit BinaryFile(std::string_view dosName) { assign(dosName); }
  ~BinaryFile();
  BinaryFile(const BinaryFile&) = delete;
  BinaryFile& operator=(const BinaryFile&) = delete;

  void assign(std::string_view dosName);
  void reset();            // open an existing file for reading and writing
  void resetForReading();  // open an existing file for reading only
  void rewrite();          // create (or empty) for reading and writing
  std::size_t read(void* buffer, std::size_t bytes);  // bytes actually read
  void write(const void* buffer, std::size_t bytes);
  void seek(std::uint64_t position);
  std::uint64_t size();
  void truncate();  // cuts the file at the current position
  void close();
  const std::string& name() const { return dosName_; }

 private:
  std::string dosName_;
  std::FILE* file_ = nullptr;
};

}  // namespace dos
