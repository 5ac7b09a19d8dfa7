// A file system in memory behind the host file interface, for the fuzz
// targets and for tests that want no disk: files and directories, no
// links, no owners. An open file is a real std::FILE (a stdio stream over
// the file's bytes), so the DOS services run on it unchanged.
//
// Paths are "/" separated; a relative path starts at the root (the
// current directory is the root), "." and ".." are taken apart by name.
// The errors are the host's for the same operation: ENOENT, ENOTDIR,
// EISDIR, ENOTEMPTY, EACCES for a read-only file, EFBIG beyond the file
// size limit.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/host/host_files.h"

namespace host {

class MemoryFileSystem final : public FileSystem {
 public:
  MemoryFileSystem() = default;
  ~MemoryFileSystem() override;
  MemoryFileSystem(const MemoryFileSystem&) = delete;
  MemoryFileSystem& operator=(const MemoryFileSystem&) = delete;

  // Setting up and looking at the files.
  void clear();  // removes every file and directory (open files keep their bytes)
  // Creates or replaces a file; false when its directory is missing or
  // the name is a directory.
  bool writeFile(const std::string& path, std::string_view bytes);
  std::optional<std::string> readFile(const std::string& path) const;
  bool makeDirectory(const std::string& path);  // false when it cannot be made
  void setReadOnly(const std::string& path, bool readOnly);
  // Writes that would make a file larger than this fail with EFBIG, as
  // under a file size limit (0: no limit).
  void setFileSizeLimit(std::uint64_t bytes) { fileSizeLimit_ = bytes; }

  // The host file interface.
  std::vector<std::string> directoryEntries(const std::string& dir) override;
  bool exists(const std::string& path) override;
  std::optional<FileStatus> fileStatus(const std::string& path) override;
  std::FILE* openFile(const std::string& path, const char* mode) override;
  int flushToDisk(std::FILE* file) override;
  int truncateHere(std::FILE* file) override;
  std::optional<std::uint64_t> openFileSize(std::FILE* file) override;
  int removeFile(const std::string& path) override;
  int renameFile(const std::string& from, const std::string& to) override;
  void syncDirectoryOf(const std::string& path) override;
  std::optional<std::string> followLinks(const std::string& path) override;
  ReplaceResult replaceFileContents(const std::string& path, std::string_view bytes) override;

  struct OpenFile;  // the state behind one std::FILE

 private:
  struct Node {
    bool directory = false;
    bool readOnly = false;
    std::shared_ptr<std::string> bytes;  // a file's contents, shared with its open files
  };
  // The key of a path: its components joined by "/", "" for the root.
  static std::string keyOf(const std::string& path);
  const Node* find(const std::string& key) const;
  // 0 when key's directory exists, else ENOENT or ENOTDIR.
  int parentError(const std::string& key) const;
  friend struct OpenFile;

  std::map<std::string, Node> nodes_;
  std::map<std::FILE*, OpenFile*> open_;
  std::uint64_t fileSizeLimit_ = 0;
};

}  // namespace host
