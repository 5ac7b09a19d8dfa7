// The file system in memory: the DOS services give the same results on it
// as on the disk, and it is chosen only while a UseFileSystem lives.
#include "machine/host/memory_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "machine/dos.h"
#include "machine/machine.h"
#include "machine/testing/sim_run.h"

namespace {

namespace fs = std::filesystem;
using simtest::exitCodeOf;

// A sequence of DOS file services and what each gave, as text; run once on
// the disk (in the current directory) and once in memory.
std::string dosSession() {
  // Each step adds one line to log, and the test compares the logs of the two runs as a whole.
  std::string log;
  auto note = [&](const std::string& what) { log += what + "\n"; };
  // The final reset of a missing file ends the program; exitCodeOf catches that end, so its code
  // comes first in the log.
  note("run " + std::to_string(exitCodeOf([&] {
         dos::TextFile out("Wippo.ini");
         out.rewrite();
         out.writeLine("Periode1=12");
         out.writeLine(std::string(300, 'x'));
         // The literal is split so that the hex escape \x1A cannot take in the letters "da" that
         // follow it, since both are hex digits.
         out.write(
             "\x1A"
             "danach");
         out.close();
         // The file was written as Wippo.ini and is opened as WIPPO.INI, so both file systems must
         // resolve names the same way regardless of case.
         dos::TextFile in("WIPPO.INI");
         in.reset();
         while (!in.eof()) note("line " + std::to_string(in.readLine().size()));
         in.close();
         std::string bytes;
         note("read " + std::to_string(dos::readFileContents("wippo.ini", bytes).code) + " " +
              std::to_string(bytes.size()));
         // This writes into the subdirectory bgi, which does not exist here; only the result code
         // goes into the log.
         note("replace " + std::to_string(dos::replaceFileContents("bgi\\neu.ini", "x").code));
         note("replace " + std::to_string(dos::replaceFileContents("Wippo.ini", "neu").code));
         note("probe " + std::to_string(static_cast<int>(dos::probeFile("wippo.INI"))));
         note("probe " + std::to_string(static_cast<int>(dos::probeFile("fehlt.ini"))));
         const auto found = dos::findfirst("w*.ini", 0);
         note("found " + (found ? found->name + " " + std::to_string(found->size) : "-"));
         dos::BinaryFile record("Lad_bild.rec");
         record.rewrite();
         record.write("0123456789", 10);
         // Truncating at position 4 cuts the 10 bytes that were written, and the size logged next
         // shows the outcome.
         record.seek(4);
         record.truncate();
         note("size " + std::to_string(record.size()));
         record.close();
         dos::TextFile gone("lad_bild.rec");
         gone.erase();
         // The log records whether any entry at all is still found after the erase.
         note("after erase " + std::to_string(dos::findfirst("*", dos::kAnyFile).has_value()));
         dos::TextFile missing("fehlt.ini");
         missing.reset();  // ends the program: file not found
       })));
  return log;
}

TEST(MemoryFiles, TheDosServicesGiveTheSameResultsAsOnTheDisk) {
  simtest::TempDir dir;
  // The disk run uses relative names, so the current directory is switched to the temporary
  // directory and restored afterwards.
  const fs::path previous = fs::current_path();
  fs::current_path(dir.path());
  const std::string onDisk = dosSession();
  fs::current_path(previous);

  host::MemoryFileSystem memory;
  std::string inMemory;
  {
    // The memory file system is chosen only for as long as this object exists, which is the inner
    // block.
    const host::UseFileSystem use(memory);
    inMemory = dosSession();
  }
  EXPECT_EQ(inMemory, onDisk);
  // The session ended through the missing-file reset with code 2, and not earlier.
  EXPECT_NE(onDisk.find("run 2\n"), std::string::npos) << onDisk;
  // The memory holds the last replacement, so the services did write into memory.
  EXPECT_EQ(memory.readFile("Wippo.ini"), "neu");
  EXPECT_FALSE(dir.exists("x")) << "nothing went to the disk while memory was chosen";
  // Once the UseFileSystem is gone, the disk is used again.
  EXPECT_EQ(host::fileStatus((dir.path() / "Wippo.ini").string())->size, 3u);
}

TEST(MemoryFiles, ErrorsAreTheHostsForTheSameOperation) {
  host::MemoryFileSystem memory;
  // A directory d containing a, and a read-only file f, make up the tree that each case below runs
  // against.
  ASSERT_TRUE(memory.makeDirectory("d"));
  ASSERT_TRUE(memory.writeFile("d/a", "alt"));
  ASSERT_TRUE(memory.writeFile("f", "datei"));
  memory.setReadOnly("f", true);
  struct Case {
    const char* what;
    int error;
    int expected;
  };
  // The array elements are initialized in order, so every call sees the tree as the calls before
  // it left it; all of these calls are expected to fail.
  const Case cases[] = {
      {"replace a directory", memory.replaceFileContents("d", "x").error, EISDIR},
      {"replace a read-only file", memory.replaceFileContents("f", "x").error, EACCES},
      {"replace below a file", memory.replaceFileContents("f/x", "x").error, ENOTDIR},
      {"replace in a missing directory", memory.replaceFileContents("x/y", "x").error, ENOENT},
      {"remove a directory", memory.removeFile("d"), EISDIR},
      {"rename a file onto a directory", memory.renameFile("f", "d"), EISDIR},
      {"rename a directory into itself", memory.renameFile("d", "d/e"), EINVAL},
      {"rename a missing file", memory.renameFile("fehlt", "neu"), ENOENT},
      // Both directories are looked up before the file itself.
      {"rename a missing file below a file", memory.renameFile("fehlt", "f/x"), ENOTDIR},
      {"rename a file onto its own directory", memory.renameFile("d/a", "d"), ENOTEMPTY},
  };
  for (const Case& c : cases) EXPECT_EQ(c.error, c.expected) << c.what;
  // The refused replacement of the read-only file left its content untouched.
  EXPECT_EQ(memory.readFile("f"), "datei");

  // With a limit of 4 bytes, replacing with 5 bytes is refused outright; through a stream, the
  // error only shows at the flush, and the first 4 bytes stay written.
  memory.setFileSizeLimit(4);
  EXPECT_EQ(memory.replaceFileContents("klein", "12345").error, EFBIG);
  std::FILE* file = memory.openFile("klein", "wb");
  ASSERT_NE(file, nullptr);
  std::fwrite("12345", 1, 5, file);
  EXPECT_EQ(memory.flushToDisk(file), EFBIG);
  std::fclose(file);
  EXPECT_EQ(memory.readFile("klein"), "1234");

  // Renaming the directory moves its contents along with it, as the read of e/a shows.
  EXPECT_EQ(memory.renameFile("d", "e"), 0);
  EXPECT_EQ(memory.readFile("e/a"), "alt");
  // The root listing shows e, f and klein, and no d or other leftovers.
  EXPECT_EQ(memory.directoryEntries(""), (std::vector<std::string>{"e", "f", "klein"}));
}

}  // namespace
