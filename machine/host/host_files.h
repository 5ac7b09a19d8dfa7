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

enum class FileType : std::uint8_t { kRegular, kDirectory, kOther };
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
std::optional<std::string> followLinks(const std::string& path);

// Puts a new file holding exactly `bytes` in place of path in one step:
// the old file, or the new one, is there whole at every moment.
//  - A symbolic link stays: the file it names is the one replaced, and the
//    temporary file lies in that file's directory.
//  - The temporary file gets a fresh name and is created exclusively
//    (never through a link planted under that name), written, flushed to
//    the disk and then renamed.
//  - A replaced file keeps its permission bits, and its owner and group as
//    far as the user may set them; a new file gets the usual ones.
//  - A file the user may not change (no write permission, or no write bit
//    at all, which counts even for the superuser) is not touched: EACCES.
// Returns 0, or the errno of the failure; on failure nothing is left
// behind and the old file is unchanged.
int replaceFileContents(const std::string& path, std::string_view bytes);

}  // namespace host
