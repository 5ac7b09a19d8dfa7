// The file system in memory: a sorted map from path keys to files and
// directories; open files are stdio streams over the files' bytes.
#include "machine/host/memory_files.h"

#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace host {

// One open file: where it reads and writes, and what it may do.
struct MemoryFileSystem::OpenFile {
  // Null once the file system is destroyed. write then applies no size limit, and close skips
  // deregistering the stream.
  MemoryFileSystem* fs = nullptr;
  std::FILE* stream = nullptr;
  // Shared with the file's Node. When the Node gets a new string, this stream keeps writing into
  // the old one.
  std::shared_ptr<std::string> bytes;
  // The stream's own offset. A seek may put it past the end; the gap is zero-filled at the next
  // write.
  std::uint64_t position = 0;
  bool canRead = false;
  bool canWrite = false;
  bool appending = false;

  // Returning 0 at or past the end is what stdio takes as end of file. For example, with size 10
  // and position 7, a request for 8 copies 3 bytes.
  static ssize_t read(void* cookie, char* buffer, std::size_t size) {
    auto* file = static_cast<OpenFile*>(cookie);
    if (!file->canRead) {
      errno = EBADF;
      return -1;
    }
    const std::string& bytes = *file->bytes;
    if (file->position >= bytes.size()) return 0;
    const std::size_t count = std::min<std::size_t>(size, bytes.size() - file->position);
    std::memcpy(buffer, bytes.data() + file->position, count);
    file->position += count;
    return static_cast<ssize_t>(count);
  }

  static ssize_t write(void* cookie, const char* buffer, std::size_t size) {
    auto* file = static_cast<OpenFile*>(cookie);
    if (!file->canWrite) {
      errno = EBADF;
      return -1;
    }
    std::string& bytes = *file->bytes;
    // In append mode each write goes to the current end, whatever seeks happened before it.
    if (file->appending) file->position = bytes.size();
    const std::uint64_t limit = file->fs ? file->fs->fileSizeLimit_ : 0;
    std::size_t count = size;
    // Example with a limit of 100: at position 95 a 10-byte write stores 5 bytes and returns 5
    // with errno EFBIG; at position 100 it returns -1.
    if (limit != 0 && file->position + size > limit) {
      // As the host does under a size limit: what fits is written, a
      // write that cannot write anything fails.
      count = file->position >= limit ? 0 : static_cast<std::size_t>(limit - file->position);
      errno = EFBIG;  // for a stdio that takes a short write as a failure
      if (count == 0) return -1;
    }
    // A seek beyond the end leaves a gap, which is filled with zero bytes before the data goes in.
    if (file->position > bytes.size()) bytes.resize(file->position, '\0');
    // Overwrites existing bytes up to the current end and appends the rest: the replaced length is
    // min(count, size - position).
    bytes.replace(file->position, std::min<std::size_t>(count, bytes.size() - file->position),
                  buffer, count);
    file->position += count;
    return static_cast<ssize_t>(count);
  }

  // SEEK_SET keeps base 0. A target past the end is allowed, a negative one is refused, and
  // *offset reports the new position back to stdio.
  static int seek(void* cookie, off_t* offset, int whence) {
    auto* file = static_cast<OpenFile*>(cookie);
    off_t base = 0;
    if (whence == SEEK_CUR) base = static_cast<off_t>(file->position);
    if (whence == SEEK_END) base = static_cast<off_t>(file->bytes->size());
    const off_t target = base + *offset;
    if (target < 0) {
      errno = EINVAL;
      return -1;
    }
    file->position = static_cast<std::uint64_t>(target);
    *offset = target;
    return 0;
  }

  // Runs from fclose. While the file system lives, the stream is removed from open_; then the
  // state is freed. The bytes live on for as long as the Node or other streams hold them.
  static int close(void* cookie) {
    auto* file = static_cast<OpenFile*>(cookie);
    if (file->fs) file->fs->open_.erase(file->stream);
    delete file;
    return 0;
  }
};

// After this, each remaining stream works on its bytes alone: no size limit and no open_
// bookkeeping.
MemoryFileSystem::~MemoryFileSystem() {
  // Streams still open outlive their file system only as bytes.
  for (auto& [stream, file] : open_) file->fs = nullptr;
}

// Example: "/a/./b/../c//d" gives "a/c/d". A ".." at the root stays at the root, and a leading
// slash is dropped, so absolute and relative paths give the same key. The loop runs while pos <=
// size so that the last component is seen.
std::string MemoryFileSystem::keyOf(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t pos = 0;
  while (pos <= path.size()) {
    std::size_t slash = path.find('/', pos);
    if (slash == std::string::npos) slash = path.size();
    const std::string part = path.substr(pos, slash - pos);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    pos = slash + 1;
  }
  std::string key;
  for (const std::string& part : parts) key += (key.empty() ? "" : "/") + part;
  return key;
}

const MemoryFileSystem::Node* MemoryFileSystem::find(const std::string& key) const {
  // The root is never stored in nodes_; the empty key finds this static directory instead.
  static const Node kRoot{.directory = true, .readOnly = false, .bytes = nullptr};
  if (key.empty()) return &kRoot;
  const auto it = nodes_.find(key);
  return it == nodes_.end() ? nullptr : &it->second;
}

// Checks each proper prefix that ends before a slash: "a/b/c" checks "a" and then "a/b". A key
// with no slash always passes.
int MemoryFileSystem::parentError(const std::string& key) const {
  // As the host walks a path: the first component that is missing or no
  // directory decides.
  for (std::size_t slash = key.find('/'); slash != std::string::npos;
       slash = key.find('/', slash + 1)) {
    const Node* node = find(key.substr(0, slash));
    if (!node) return ENOENT;
    if (!node->directory) return ENOTDIR;
  }
  return 0;
}

// Open streams hold their own shared_ptr to the bytes, so they keep working on them.
void MemoryFileSystem::clear() { nodes_.clear(); }

bool MemoryFileSystem::writeFile(const std::string& path, std::string_view bytes) {
  const std::string key = keyOf(path);
  if (key.empty() || parentError(key) != 0) return false;
  // operator[] makes a default file Node when the key is missing. For an existing file a fresh
  // string is installed, so streams already open keep the old bytes.
  Node& node = nodes_[key];
  if (node.directory) return false;
  node.bytes = std::make_shared<std::string>(bytes);
  return true;
}

std::optional<std::string> MemoryFileSystem::readFile(const std::string& path) const {
  const Node* node = find(keyOf(path));
  if (!node || node->directory) return std::nullopt;
  // Returns a copy of the contents.
  return *node->bytes;
}

bool MemoryFileSystem::makeDirectory(const std::string& path) {
  const std::string key = keyOf(path);
  // Refuses the root, any existing name (file or directory), and a missing or non-directory
  // parent.
  if (key.empty() || find(key) || parentError(key) != 0) return false;
  nodes_[key] = Node{.directory = true, .readOnly = false, .bytes = nullptr};
  return true;
}

// A missing path, or the root, is silently ignored.
void MemoryFileSystem::setReadOnly(const std::string& path, bool readOnly) {
  const auto it = nodes_.find(keyOf(path));
  if (it != nodes_.end()) it->second.readOnly = readOnly;
}

std::vector<std::string> MemoryFileSystem::directoryEntries(const std::string& dir) {
  std::vector<std::string> names;
  const std::string key = keyOf(dir);
  const Node* node = find(key);
  if (!node || !node->directory) return names;
  const std::string prefix = key.empty() ? "" : key + "/";
  // Keys that start with prefix are adjacent in the sorted map, so the scan can stop at the first
  // key that does not match. Only direct children (no further slash) are kept. For the root the
  // prefix is "", so every key is visited.
  for (auto it = nodes_.lower_bound(prefix); it != nodes_.end(); ++it) {
    if (it->first.compare(0, prefix.size(), prefix) != 0) break;
    const std::string rest = it->first.substr(prefix.size());
    if (!rest.empty() && rest.find('/') == std::string::npos) names.push_back(rest);
  }
  return names;  // the map's order is the sorted order
}

bool MemoryFileSystem::exists(const std::string& path) { return find(keyOf(path)) != nullptr; }

std::optional<FileStatus> MemoryFileSystem::fileStatus(const std::string& path) {
  const Node* node = find(keyOf(path));
  if (!node) return std::nullopt;
  FileStatus status;
  status.type = node->directory ? FileType::kDirectory : FileType::kRegular;
  status.hasWriteBit = !node->readOnly;
  // Directories, including the root, report size 0.
  status.size = node->directory ? 0 : node->bytes->size();
  return status;
}

std::FILE* MemoryFileSystem::openFile(const std::string& path, const char* mode) {
  // Only the first letter and the presence of '+' are read here. The whole mode string, including
  // letters such as 'b', still goes to fopencookie.
  const char kind = mode[0];
  const bool update = std::strchr(mode, '+') != nullptr;
  if (kind != 'r' && kind != 'w' && kind != 'a') {
    errno = EINVAL;
    return nullptr;
  }
  const std::string key = keyOf(path);
  // The root cannot be opened (EISDIR). Parent errors come before the file's own, as on the host.
  if (const int error = key.empty() ? EISDIR : parentError(key); error != 0) {
    errno = error;
    return nullptr;
  }
  auto found = nodes_.find(key);
  if (found != nodes_.end() && found->second.directory) {
    errno = EISDIR;
    return nullptr;
  }
  if (found == nodes_.end()) {
    if (kind == 'r') {
      errno = ENOENT;
      return nullptr;
    }
    // 'w' and 'a' create a missing file as empty and writable.
    found = nodes_.emplace(key, Node{.bytes = std::make_shared<std::string>()}).first;
  } else if (found->second.readOnly && (kind != 'r' || update)) {
    errno = EACCES;
    return nullptr;
  }
  // 'w' empties the shared string itself, so other streams already open on the file see it emptied
  // as well.
  if (kind == 'w') found->second.bytes->clear();

  auto* file = new OpenFile;
  file->fs = this;
  file->bytes = found->second.bytes;
  // '+' gives both directions; plain 'r' only reads, and plain 'w' and 'a' only write.
  file->canRead = kind == 'r' || update;
  file->canWrite = kind != 'r' || update;
  file->appending = kind == 'a';
  const cookie_io_functions_t functions{OpenFile::read, OpenFile::write, OpenFile::seek,
                                        OpenFile::close};
  // fopencookie (a glibc extension) puts stdio buffering over the four functions, which receive
  // file as their cookie.
  std::FILE* stream = ::fopencookie(file, mode, functions);
  if (!stream) {
    delete file;
    return nullptr;
  }
  file->stream = stream;
  // open_ lets truncateHere and openFileSize find the bytes behind a FILE*.
  open_[stream] = file;
  return stream;
}

int MemoryFileSystem::flushToDisk(std::FILE* file) {
  // Only moves stdio's buffer into the string; nothing touches a disk. When errno is 0, EIO is
  // reported instead.
  return std::fflush(file) == 0 ? 0 : (errno != 0 ? errno : EIO);
}

int MemoryFileSystem::truncateHere(std::FILE* file) {
  // Flushing first lets buffered writes reach the bytes and makes ftello the real position. The
  // resize then cuts the file at that position, or zero-extends it to there.
  if (std::fflush(file) != 0) return errno;
  const auto it = open_.find(file);
  if (it == open_.end()) return EBADF;
  if (!it->second->canWrite) return EINVAL;
  const off_t position = ::ftello(file);
  if (position < 0) return errno;
  it->second->bytes->resize(static_cast<std::size_t>(position), '\0');
  return 0;
}

std::optional<std::uint64_t> MemoryFileSystem::openFileSize(std::FILE* file) {
  // The flush result is ignored. Streams not opened by this file system give nullopt.
  std::fflush(file);
  const auto it = open_.find(file);
  if (it == open_.end()) return std::nullopt;
  return it->second->bytes->size();
}

// Streams open on the removed file keep its bytes.
int MemoryFileSystem::removeFile(const std::string& path) {
  const std::string key = keyOf(path);
  if (const int error = key.empty() ? EISDIR : parentError(key); error != 0) return error;
  const auto it = nodes_.find(key);
  if (it == nodes_.end()) return ENOENT;
  if (it->second.directory) return EISDIR;
  nodes_.erase(it);
  return 0;
}

int MemoryFileSystem::renameFile(const std::string& from, const std::string& to) {
  const std::string fromKey = keyOf(from);
  const std::string toKey = keyOf(to);
  // The root can be neither source nor target.
  if (fromKey.empty() || toKey.empty()) return EBUSY;
  // As the host: both directories are looked up before the file.
  if (const int error = parentError(fromKey); error != 0) return error;
  if (const int error = parentError(toKey); error != 0) return error;
  const auto source = nodes_.find(fromKey);
  if (source == nodes_.end()) return ENOENT;
  // A rename onto itself succeeds without change, but only after the source has been found.
  if (fromKey == toKey) return 0;
  const bool moveDirectory = source->second.directory;
  // A directory cannot move below itself: "a" to "a/b" gives EINVAL. Comparing with "a/" keeps
  // "ab" from matching.
  if (moveDirectory && toKey.compare(0, fromKey.size() + 1, fromKey + "/") == 0) return EINVAL;
  // Over a directory that holds the source: not empty, whatever the types.
  if (fromKey.compare(0, toKey.size() + 1, toKey + "/") == 0) return ENOTEMPTY;
  const auto target = nodes_.find(toKey);
  if (target != nodes_.end()) {
    if (target->second.directory && !moveDirectory) return EISDIR;
    if (!target->second.directory && moveDirectory) return ENOTDIR;
    // Only an empty directory can be replaced, and only by a directory. A file replaces a file.
    if (target->second.directory && !directoryEntries(toKey).empty()) return ENOTEMPTY;
    nodes_.erase(target);
  }
  // A directory moves with everything in it.
  std::vector<std::pair<std::string, Node>> moved;
  const std::string prefix = fromKey + "/";
  // Runs only for a directory. Its descendants are taken out first and put back under the new
  // prefix after the directory itself; for example, moving "x" to "z" turns "x/y" into "z/y".
  for (auto it = nodes_.lower_bound(prefix);
       moveDirectory && it != nodes_.end() && it->first.compare(0, prefix.size(), prefix) == 0;) {
    moved.emplace_back(toKey + "/" + it->first.substr(prefix.size()), std::move(it->second));
    it = nodes_.erase(it);
  }
  Node node = std::move(nodes_.at(fromKey));
  nodes_.erase(fromKey);
  nodes_[toKey] = std::move(node);
  for (auto& [key, child] : moved) nodes_[key] = std::move(child);
  return 0;
}

// Memory has nothing to sync.
void MemoryFileSystem::syncDirectoryOf(const std::string&) {}

// There are no links, so each path is its own target.
std::optional<std::string> MemoryFileSystem::followLinks(const std::string& path) { return path; }

ReplaceResult MemoryFileSystem::replaceFileContents(const std::string& path,
                                                    std::string_view bytes) {
  const std::string key = keyOf(path);
  if (const int error = key.empty() ? EISDIR : parentError(key); error != 0) return failure(error);
  const auto it = nodes_.find(key);
  if (it != nodes_.end()) {
    if (it->second.directory) return failure(EISDIR);
    if (it->second.readOnly) return failure(EACCES);
  }
  // The limit applies to the whole new contents at once.
  if (fileSizeLimit_ != 0 && bytes.size() > fileSizeLimit_) return failure(EFBIG);
  // A new file in one step; files still open keep the old bytes, as after
  // a rename over them.
  nodes_[key].bytes = std::make_shared<std::string>(bytes);
  return {};
}

}  // namespace host
