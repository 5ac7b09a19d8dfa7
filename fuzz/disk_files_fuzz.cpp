// The host file layer on the real file system, side by side with the one in
// memory that the other targets use: any sequence of writes, replacements,
// opens, truncations, removals and renames over a few names gives the same
// results, errors and files on both. Disk files live in a private directory
// under TMPDIR.
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "machine/host/host_files.h"
#include "machine/host/memory_files.h"

namespace {

constexpr std::size_t kMaxSteps = 24;
constexpr std::size_t kMaxBytes = 600;

// Files, a directory, a file in it and names in missing directories or
// below a file (after a rename the roles change).
const char* const kNames[] = {"a", "B", "d", "d/a", "d/e", "x/a", "a/b", "d/a/b"};
const char* const kModes[] = {"rb", "wb", "ab", "r+b", "w+b", "a+b"};

std::string describe(const std::optional<host::FileStatus>& status) {
  if (!status) return "none";
  return std::to_string(static_cast<int>(status->type)) + "/" + std::to_string(status->size) +
         (status->hasWriteBit ? "w" : "r");
}

// Everything under dir on fs, as "path=bytes" lines.
void listTree(host::FileSystem& fs, const std::string& dir, std::string& out) {
  for (const std::string& name : fs.directoryEntries(dir)) {
    const std::string path = host::joinPath(dir, name);
    const std::optional<host::FileStatus> status = fs.fileStatus(path);
    out += path + ":" + describe(status) + "\n";
    if (status && status->type == host::FileType::kDirectory) listTree(fs, path, out);
  }
}

// Opens name, writes bytes, goes back to `seek`, reads to the end and cuts
// the file there when asked; what happened, as text. A directory is never
// opened (the DOS services refuse it first; the host would open it for
// reading and report a size of its own).
std::string openWriteRead(host::FileSystem& fs, const std::string& name, const char* mode,
                          const std::string& bytes, std::size_t seek, bool cut) {
  const std::optional<host::FileStatus> status = fs.fileStatus(name);
  if (status && status->type == host::FileType::kDirectory) return "directory";
  errno = 0;
  std::FILE* file = fs.openFile(name, mode);
  if (!file) return "open:" + std::to_string(errno);
  std::string result = "open";
  const std::size_t written = std::fwrite(bytes.data(), 1, bytes.size(), file);
  result += " wrote:" + std::to_string(written);
  std::fflush(file);
  std::clearerr(file);
  result += " seek:" + std::to_string(host::seekTo(file, seek));
  std::string read;
  char buffer[256];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) read.append(buffer, got);
  result += " read:" + read;
  if (cut) result += " cut:" + std::to_string(fs.truncateHere(file));
  result += " size:" + std::to_string(fs.openFileSize(file).value_or(~0ull));
  std::fclose(file);
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzzing::PrivateDirectory inPrivateDirectory;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    std::filesystem::remove_all(entry.path());
  }
  static host::MemoryFileSystem memory;
  memory.clear();
  host::FileSystem& disk = host::diskFileSystem();
  std::filesystem::create_directory("d");
  memory.makeDirectory("d");

  fuzzing::Input input(data, size);
  for (std::size_t step = 0; step < kMaxSteps && !input.empty(); ++step) {
    const std::uint8_t op = input.byte();
    const std::string name = kNames[input.byte() % std::size(kNames)];
    const std::string other = kNames[input.byte() % std::size(kNames)];
    const std::string bytes(input.part().substr(0, kMaxBytes));
    std::string onDisk;
    std::string inMemory;
    switch (op % 7) {
      case 0:
        onDisk = std::to_string(disk.replaceFileContents(name, bytes).error);
        inMemory = std::to_string(memory.replaceFileContents(name, bytes).error);
        break;
      case 1: {
        const char* mode = kModes[(op >> 3) % std::size(kModes)];
        const std::size_t seek = bytes.size() / 2;
        const bool cut = (op & 0x80) != 0;
        onDisk = openWriteRead(disk, name, mode, bytes, seek, cut);
        inMemory = openWriteRead(memory, name, mode, bytes, seek, cut);
        break;
      }
      case 2:
        onDisk = std::to_string(disk.removeFile(name));
        inMemory = std::to_string(memory.removeFile(name));
        break;
      case 3:
        onDisk = std::to_string(disk.renameFile(name, other));
        inMemory = std::to_string(memory.renameFile(name, other));
        break;
      case 4:
        onDisk = describe(disk.fileStatus(name)) + (disk.exists(name) ? "+" : "-");
        inMemory = describe(memory.fileStatus(name)) + (memory.exists(name) ? "+" : "-");
        break;
      case 5:
        for (const std::string& entry : disk.directoryEntries(name)) onDisk += entry + ";";
        for (const std::string& entry : memory.directoryEntries(name)) inMemory += entry + ";";
        break;
      default:
        onDisk = disk.followLinks(name).value_or("?");
        inMemory = memory.followLinks(name).value_or("?");
        break;
    }
    fuzzing::check(onDisk == inMemory, "step " + std::to_string(step) + " op " +
                                           std::to_string(op % 7) + " on " + name + ": disk " +
                                           onDisk + ", memory " + inMemory);
  }
  std::string diskTree;
  std::string memoryTree;
  listTree(disk, "", diskTree);
  listTree(memory, "", memoryTree);
  fuzzing::check(diskTree == memoryTree, "disk\n" + diskTree + "memory\n" + memoryTree);
  for (const char* name : kNames) {
    fuzzing::check(disk.fileStatus(name).has_value() == memory.fileStatus(name).has_value(),
                   std::string("presence of ") + name);
    if (const auto status = disk.fileStatus(name);
        status && status->type == host::FileType::kRegular) {
      std::string bytes;
      std::FILE* file = disk.openFile(name, "rb");
      char buffer[256];
      std::size_t got = 0;
      while (file && (got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        bytes.append(buffer, got);
      }
      if (file) std::fclose(file);
      fuzzing::check(memory.readFile(name) == bytes, std::string("contents of ") + name);
    }
  }
  return 0;
}
