// The host's file system on POSIX.
#include "machine/host/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <utility>

namespace host {

namespace {

// More links than this in a row are taken for a circle (as the kernel does).
constexpr int kMaxLinkDepth = 40;
// Fresh temporary names tried before giving up.
constexpr int kTemporaryNameAttempts = 100;
constexpr std::size_t kRandomNameLength = 8;
constexpr mode_t kPermissionBits = 07777;
constexpr mode_t kAnyWriteBit = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr mode_t kNewFileMode = 0666;  // before the umask, as for any new file
constexpr mode_t kPrivateMode = 0600;  // a replacement until it has the old file's mode

// A name for a temporary file beside `last`: "Wippo.ini.k3J9aQx2.tmp". The
// random part only avoids collisions; safety comes from the exclusive
// creation.
std::string temporaryName(const std::string& last) {
  static std::uint64_t counter = 0;
  std::uint64_t state =
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      (static_cast<std::uint64_t>(::getpid()) << 32) ^ (++counter * 0x9E3779B97F4A7C15ull);
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string name = last + ".";
  for (std::size_t i = 0; i < kRandomNameLength; ++i) {
    state ^= state >> 33;  // a step of a 64-bit mixing function
    state *= 0xFF51AFD7ED558CCDull;
    state ^= state >> 29;
    name += kAlphabet[state % (sizeof(kAlphabet) - 1)];
  }
  return name + ".tmp";
}

// A temporary file created exclusively in dir; removed again unless
// committed.
class TemporaryFile {
 public:
  // Sets error() to the errno when no name could be created. The system
  // applies the umask to mode, as for any new file.
  TemporaryFile(const std::string& dir, const std::string& last, mode_t mode) {
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
      path_ = joinPath(dir, temporaryName(last));
      fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
      if (fd_ >= 0) return;
      error_ = errno;
      if (error_ != EEXIST) break;
    }
    path_.clear();
  }
  ~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  int error() const { return error_; }
  int fd() const { return fd_; }

  int writeAll(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
      if (written < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
  }

  // The data is on the medium when it returns 0.
  int flush() { return ::fsync(fd_) == 0 ? 0 : errno; }

  // Closes the file and leaves it where it is; its path.
  std::string keep() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    return std::exchange(path_, std::string());
  }

  // Flushes and closes the file and gives it the name target.
  int commit(const std::string& target) {
    if (::fsync(fd_) != 0) return errno;
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return errno;
    if (::rename(path_.c_str(), target.c_str()) != 0) return errno;
    path_.clear();
    return 0;
  }

 private:
  std::string path_;
  int fd_ = -1;
  int error_ = 0;
};

// Gives the new file the old one's owner (as far as allowed) and
// permission bits. The owner first: a change of owner may clear the
// set-user-ID bits, which the change of mode then restores.
void takeOverOwnerAndMode(int fd, const struct stat& old) {
  if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
    // Not allowed to give the file away: keep at least the group when the
    // user belongs to it.
    [[maybe_unused]] const int ignored = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  }
  ::fchmod(fd, old.st_mode & kPermissionBits);
}

// True when following the link at linkPath is allowed: not in a
// world-writable sticky directory, or the link belongs to the user or to
// that directory's owner (the rule of fs.protected_symlinks).
bool mayFollowLink(const std::string& linkPath, const struct stat& link) {
  const std::string dir = splitPath(linkPath).dir;
  struct stat parent {};
  if (::stat(dir.empty() ? "." : dir.c_str(), &parent) != 0) return true;
  const bool stickyForAll = (parent.st_mode & S_ISVTX) != 0 && (parent.st_mode & S_IWOTH) != 0;
  return !stickyForAll || link.st_uid == ::geteuid() || link.st_uid == parent.st_uid;
}

// Makes a rename or a new name in path's directory durable.
void syncDirectory(const std::string& path) {
  const std::string dir = splitPath(path).dir;
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

int writeAllAt(int fd, std::string_view bytes) {
  off_t offset = 0;
  while (!bytes.empty()) {
    const ssize_t written = ::pwrite(fd, bytes.data(), bytes.size(), offset);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
    offset += written;
  }
  return 0;
}

// Writes bytes into the existing file target (described by old), keeping
// the file itself: owner, mode, links. copyDir and copyName place the copy
// of the new contents that is made first.
ReplaceResult writeInPlace(const std::string& target, const struct stat& old,
                           const std::string& copyDir, const std::string& copyName,
                           std::string_view bytes) {
  ReplaceResult result;
  result.inPlace = true;
  const int fd = ::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    result.error = errno;
    return result;
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};

  TemporaryFile copy(copyDir, copyName, kPrivateMode);
  result.copyFailed = true;
  if (copy.error() != 0) {
    result.error = copy.error();
    return result;
  }
  if (int error = copy.writeAll(bytes); error != 0 || (error = copy.flush()) != 0) {
    result.error = error;
    return result;
  }
  result.copyFailed = false;

  // Reserve the room the file grows by before anything in it changes: a
  // full disk or a size limit then leaves it as it was.
  const auto oldSize = static_cast<off_t>(old.st_size);
  const auto newSize = static_cast<off_t>(bytes.size());
  if (newSize > oldSize) {
    const int error = ::posix_fallocate(fd, oldSize, newSize - oldSize);
    if (error != 0 && error != EOPNOTSUPP && error != EINVAL) {
      [[maybe_unused]] const int ignored = ::ftruncate(fd, oldSize);
      result.error = error;
      return result;
    }
  }
  int error = writeAllAt(fd, bytes);
  if (error == 0 && newSize < oldSize && ::ftruncate(fd, newSize) != 0) error = errno;
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (error != 0) {
    result.error = error;
    result.keptCopy = copy.keep();
    syncDirectory(result.keptCopy);
  }
  return result;
}

class DiskFileSystem final : public FileSystem {
 public:
  std::vector<std::string> directoryEntries(const std::string& dir) override {
    std::vector<std::string> names;
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return names;
    while (const dirent* entry = ::readdir(d)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(std::move(name));
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    return names;
  }

  bool exists(const std::string& path) override {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
  }

  std::optional<FileStatus> fileStatus(const std::string& path) override {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    FileStatus status;
    if (S_ISREG(st.st_mode)) {
      status.type = FileType::kRegular;
      status.size = static_cast<std::uint64_t>(st.st_size);
    } else if (S_ISDIR(st.st_mode)) {
      status.type = FileType::kDirectory;
    } else if (S_ISFIFO(st.st_mode)) {
      status.type = FileType::kFifo;
    } else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
      status.type = FileType::kDevice;
    } else if (S_ISSOCK(st.st_mode)) {
      status.type = FileType::kSocket;
    }
    status.hasWriteBit = (st.st_mode & kAnyWriteBit) != 0;
    return status;
  }

  std::FILE* openFile(const std::string& path, const char* mode) override {
    return std::fopen(path.c_str(), mode);
  }

  int flushToDisk(std::FILE* file) override {
    if (std::fflush(file) != 0 || ::fsync(::fileno(file)) != 0) return errno;
    return 0;
  }

  int truncateHere(std::FILE* file) override {
    if (std::fflush(file) != 0) return errno;
    const off_t position = ::ftello(file);
    if (position < 0 || ::ftruncate(::fileno(file), position) != 0) return errno;
    return 0;
  }

  std::optional<std::uint64_t> openFileSize(std::FILE* file) override {
    std::fflush(file);
    struct stat st;
    if (::fstat(::fileno(file), &st) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
  }

  int removeFile(const std::string& path) override {
    return ::unlink(path.c_str()) == 0 ? 0 : errno;
  }

  int renameFile(const std::string& from, const std::string& to) override {
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
  }

  void syncDirectoryOf(const std::string& path) override { syncDirectory(path); }

  std::optional<std::string> followLinks(const std::string& path) override {
    std::string current = path;
    for (int depth = 0; depth <= kMaxLinkDepth; ++depth) {
      struct stat st;
      if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
      if (!mayFollowLink(current, st)) {
        errno = EACCES;
        return std::nullopt;
      }
      std::string target(static_cast<std::size_t>(st.st_size) + 1, '\0');
      const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
      if (length < 0) return std::nullopt;
      if (static_cast<std::size_t>(length) >= target.size()) {
        continue;  // the link changed while it was read: read it again
      }
      target.resize(static_cast<std::size_t>(length));
      current = target.front() == '/' ? target : joinPath(splitPath(current).dir, target);
    }
    errno = ELOOP;
    return std::nullopt;
  }

  ReplaceResult replaceFileContents(const std::string& path, std::string_view bytes) override {
    const std::optional<std::string> target = followLinks(path);
    if (!target) return failure(errno);

    struct stat old {};
    const bool replacing = ::stat(target->c_str(), &old) == 0;
    if (!replacing && errno != ENOENT) return failure(errno);
    const SplitPath split = splitPath(*target);
    if (replacing) {
      if (S_ISDIR(old.st_mode)) return failure(EISDIR);
      if (!S_ISREG(old.st_mode)) return failure(EACCES);
      // A file without any write bit is protected, as a read-only file
      // under DOS is, even from the superuser, who passes the access test.
      if ((old.st_mode & kAnyWriteBit) == 0) return failure(EACCES);
      if (::access(target->c_str(), W_OK) != 0) return failure(errno);
      // A rename would give another user's file to this one, and needs a
      // directory the user may write: write such a file in place.
      const uid_t user = ::geteuid();
      const bool othersFile = user != 0 && old.st_uid != user;
      if (othersFile || ::access(split.dir.empty() ? "." : split.dir.c_str(), W_OK) != 0) {
        const SplitPath named = splitPath(path);
        return writeInPlace(*target, old, named.dir, named.last, bytes);
      }
    }

    // A replacement starts private and takes the old file's mode before it
    // is renamed; a new file gets the usual mode at once (the umask is not
    // read back: not every C library keeps a real one).
    TemporaryFile temporary(split.dir, split.last, replacing ? kPrivateMode : kNewFileMode);
    if (temporary.error() != 0) return failure(temporary.error());
    if (const int error = temporary.writeAll(bytes); error != 0) return failure(error);
    if (replacing) takeOverOwnerAndMode(temporary.fd(), old);
    if (const int error = temporary.commit(*target); error != 0) return failure(error);
    syncDirectory(*target);
    return {};
  }
};

FileSystem* g_fileSystem = nullptr;

FileSystem& current() { return g_fileSystem ? *g_fileSystem : diskFileSystem(); }

}  // namespace

FileSystem& diskFileSystem() {
  static DiskFileSystem disk;
  return disk;
}

UseFileSystem::UseFileSystem(FileSystem& fs) : previous_(g_fileSystem) { g_fileSystem = &fs; }
UseFileSystem::~UseFileSystem() { g_fileSystem = previous_; }

std::vector<std::string> directoryEntries(const std::string& dir) {
  return current().directoryEntries(dir);
}

std::string joinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

SplitPath splitPath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {"", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

bool exists(const std::string& path) { return current().exists(path); }

bool isDirectory(const std::string& path) {
  const std::optional<FileStatus> status = current().fileStatus(path);
  return status && status->type == FileType::kDirectory;
}

std::optional<FileStatus> fileStatus(const std::string& path) { return current().fileStatus(path); }

std::FILE* openFile(const std::string& path, const char* mode) {
  return current().openFile(path, mode);
}

int flushToDisk(std::FILE* file) { return current().flushToDisk(file); }

int seekTo(std::FILE* file, std::uint64_t position) {
  return ::fseeko(file, static_cast<off_t>(position), SEEK_SET) == 0 ? 0 : errno;
}

int truncateHere(std::FILE* file) { return current().truncateHere(file); }

std::optional<std::uint64_t> openFileSize(std::FILE* file) { return current().openFileSize(file); }

int removeFile(const std::string& path) { return current().removeFile(path); }

int renameFile(const std::string& from, const std::string& to) {
  return current().renameFile(from, to);
}

void syncDirectoryOf(const std::string& path) { current().syncDirectoryOf(path); }

std::optional<std::string> followLinks(const std::string& path) {
  return current().followLinks(path);
}

ReplaceResult replaceFileContents(const std::string& path, std::string_view bytes) {
  return current().replaceFileContents(path, bytes);
}

}  // namespace host
