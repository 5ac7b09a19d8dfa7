// The host's file system under the DOS services: directory listings, file
// status, opening, erasing and renaming files, and replacing a file's
// contents safely. Paths are host paths ("/" separated, UTF-8); failures
// are reported as errno values, never by ending the program.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// The names in dir ("" is the current directory) without "." and "..",
// sorted so that every run sees the same order; empty when dir cannot be
// read.
std::vector<std::string> directoryEntries(const std::string& dir);

// dir + "/" + name, or name alone for the current directory.
std::string joinPath(const std::string& dir, const std::string& name);

// The directory part of path ("" for a bare name, "/" for the root) and
// the last component.
struct SplitPath {
  std::string dir;
  std::string last;
};
SplitPath splitPath(const std::string& path);

// True when something has this name, a dangling symbolic link included.
bool exists(const std::string& path);
// True when path is (or links to) a directory.
bool isDirectory(const std::string& path);

enum class FileType : std::uint8_t {
  kRegular,
  kDirectory,
  kFifo,    // a named pipe: opening it for reading waits for a writer
  kDevice,  // a character or block device
  kSocket,
  kOther,
};
struct FileStatus {
  FileType type = FileType::kOther;
  bool hasWriteBit = false;  // any of the owner, group and other write bits
  std::uint64_t size = 0;
};
// The status of path after following symbolic links; nothing when it
// cannot be found.
std::optional<FileStatus> fileStatus(const std::string& path);

// fopen; nullptr with errno set on failure.
std::FILE* openFile(const std::string& path, const char* mode);
// Operations on an open file; each returns 0 or the errno of the failure.
int flushToDisk(std::FILE* file);  // the data is on the medium when it returns
int seekTo(std::FILE* file, std::uint64_t position);
int truncateHere(std::FILE* file);  // cuts the file at the current position
std::optional<std::uint64_t> openFileSize(std::FILE* file);
// 0, or the errno of the failure.
int removeFile(const std::string& path);
int renameFile(const std::string& from, const std::string& to);
// Makes a rename or a new name in path's directory durable.
void syncDirectoryOf(const std::string& path);

// The file that path finally names after following every symbolic link
// (a relative link counts from the link's own directory). path itself when
// it is no link; nothing, with errno ELOOP, for a circle of links.
// A link in a world-writable sticky directory (such as /tmp) is followed
// only when it belongs to the user or to the directory's owner, as the
// kernel does with fs.protected_symlinks: otherwise nothing, with EACCES.
std::optional<std::string> followLinks(const std::string& path);

// What replaceFileContents did.
struct ReplaceResult {
  int error = 0;  // 0, or the errno of the failure
  // The file was written in place instead of replaced (see below).
  bool inPlace = false;
  // In place: the copy that comes first could not be made (nothing written).
  bool copyFailed = false;
  // After a failure in place: the file beside path that holds the whole
  // new contents (the written file may be incomplete). Empty otherwise.
  std::string keptCopy;
};
// A result with only the errno of the failure.
inline ReplaceResult failure(int error) {
  ReplaceResult result;
  result.error = error;
  return result;
}

// Puts a new file holding exactly `bytes` in place of path: the old file,
// or the new one, is there whole at every moment.
//  - A symbolic link stays: the file it names is the one written (links
//    are followed as followLinks does).
//  - Normally the new file is written under a fresh name beside that
//    file, created exclusively (never through a link planted under that
//    name), flushed to the disk and then renamed over it. A replaced file
//    keeps its permission bits, and its owner and group as far as the
//    user may set them; a new file gets the usual ones.
//  - Where a rename could not keep the file as it is, it is written in
//    place (inPlace): a file of another user (a shared file the user may
//    write), or one in a directory the user may not write. Owner, mode
//    and links then stay as they are. The new contents are first written
//    completely to a copy beside path (in the directory of the name the
//    program uses) and flushed; the room the file grows by is reserved
//    before any byte of it changes, so that a full disk or a size limit
//    leaves it untouched. The copy is removed once the file is complete
//    on the disk, and kept (keptCopy) when writing the file itself failed.
//    Where no copy can be made, nothing is written (error of the copy).
//  - A file the user may not change (no write permission, or no write bit
//    at all, which counts even for the superuser), and anything but a
//    regular file, is not touched: EACCES, or EISDIR for a directory.
// On failure nothing is left behind (but keptCopy) and the old file is
// unchanged (but after a failure in place, which keptCopy names).
ReplaceResult replaceFileContents(const std::string& path, std::string_view bytes);

// --- where the files live ---------------------------------------------------

// The file system behind the functions above (but joinPath and
// splitPath): the host's own by default. Another one (MemoryFileSystem in
// memory_files.h) is chosen with a UseFileSystem.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual std::vector<std::string> directoryEntries(const std::string& dir) = 0;
  virtual bool exists(const std::string& path) = 0;
  virtual std::optional<FileStatus> fileStatus(const std::string& path) = 0;
  virtual std::FILE* openFile(const std::string& path, const char* mode) = 0;
  virtual int flushToDisk(std::FILE* file) = 0;
  virtual int truncateHere(std::FILE* file) = 0;
  virtual std::optional<std::uint64_t> openFileSize(std::FILE* file) = 0;
  virtual int removeFile(const std::string& path) = 0;
  virtual int renameFile(const std::string& from, const std::string& to) = 0;
  virtual void syncDirectoryOf(const std::string& path) = 0;
  virtual std::optional<std::string> followLinks(const std::string& path) = 0;
  virtual ReplaceResult replaceFileContents(const std::string& path, std::string_view bytes) = 0;
};

// The host's own file system.
FileSystem& diskFileSystem();

// While it lives, the functions above work on fs (which must outlive it).
// The machine runs on one thread; this is no lock.
class UseFileSystem {
 public:
  explicit UseFileSystem(FileSystem& fs);
  ~UseFileSystem();
  UseFileSystem(const UseFileSystem&) = delete;
  UseFileSystem& operator=(const UseFileSystem&) = delete;

 private:
  FileSystem* previous_;
};

}  // namespace host
