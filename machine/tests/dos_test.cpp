// DOS services on the host: case-insensitive names, backslash paths,
// find-first masks, fsearch, exec, text and record files, heap budget and
// the random generator.
#include "machine/dos.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "machine/testing/sim_run.h"

namespace {

namespace fs = std::filesystem;
using simtest::exitCodeOf;

// Each test works in a fresh current directory.
class DosFiles : public ::testing::Test {
 protected:
  // The directory name joins the process id and the test name, so parallel processes and tests do
  // not collide; remove_all clears any leftovers first, and changing into the directory makes
  // relative DOS names resolve inside it.
  void SetUp() override {
    old_ = fs::current_path();
    dir_ = fs::temp_directory_path() /
           ("dos_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
  }
  // The current directory is process-wide, so it is restored before the test directory is removed.
  void TearDown() override {
    fs::current_path(old_);
    fs::remove_all(dir_);
  }

  // Creates missing parent directories and writes the bytes raw; an empty perms leaves the mode
  // the file was created with, and any other value replaces all permission bits.
  static void put(const std::string& name, const std::string& bytes, fs::perms perms = {}) {
    if (auto parent = fs::path(name).parent_path(); !parent.empty()) fs::create_directories(parent);
    std::ofstream(name, std::ios::binary) << bytes;
    if (perms != fs::perms{}) fs::permissions(name, perms);
  }
  static std::string get(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Lists only the top level of the current directory, sorted, so comparisons do not depend on
  // directory order.
  static std::vector<std::string> names() {
    std::vector<std::string> result;
    for (const auto& entry : fs::directory_iterator(".")) {
      result.push_back(entry.path().filename().string());
    }
    std::sort(result.begin(), result.end());
    return result;
  }

  fs::path dir_;
  fs::path old_;
};

TEST_F(DosFiles, HostPathMatchesStoredNamesAndBackslashes) {
  put("Wippo.ini", "x");
  put("BGI/EGAVGA.BGI", "x");
  put("sub/Dir/File.TXT", "x");
  const std::string abs = dir_.string();
  struct Case {
    std::string dos, host;
  } cases[] = {
      {"wippo.ini", "Wippo.ini"},
      {"WIPPO.INI", "Wippo.ini"},
      {"bgi\\egavga.bgi", "BGI/EGAVGA.BGI"},
      {"bgi\\", "BGI/"},
      {"SUB\\dir\\file.txt", "sub/Dir/File.TXT"},
      {"sub\\DIR\\New.txt", "sub/Dir/New.txt"},        // last component kept as written
      {"nowhere\\Deep\\x.TXT", "nowhere/Deep/x.TXT"},  // missing directories too
      {"C:Wippo.ini", "Wippo.ini"},                    // drive letter dropped
      {"c:" + abs + "\\WIPPO.ini", abs + "/Wippo.ini"},
      {abs + "/bgi/EgaVga.bgi", abs + "/BGI/EGAVGA.BGI"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(dos::hostPath(c.dos), c.host) << "DOS path " << c.dos;
}

TEST_F(DosFiles, OpenAndCreateUseTheExistingFileWhateverTheCase) {
  put("Wogen.ini", "old\r\n");
  // The upper-case name finds "Wogen.ini"; the lower-case rewrite then reuses that file rather
  // than creating a second entry, and writeLine ends the line with CR LF.
  dos::TextFile reader("WOGEN.INI");
  reader.reset();
  EXPECT_EQ(reader.readLine(), "old");
  reader.close();

  dos::TextFile writer("wogen.ini");
  writer.rewrite();
  writer.writeLine("new");
  writer.close();
  EXPECT_EQ(names(), std::vector<std::string>{"Wogen.ini"});
  EXPECT_EQ(get("Wogen.ini"), "new\r\n");

  // rewrite creates no missing directory; it ends the program with kPathNotFound and a German
  // run-time message that names the operation and the DOS name as given.
  dos::TextFile subFile("SUB\\Neu.ini");  // a missing directory
  testing::internal::CaptureStderr();
  EXPECT_EQ(exitCodeOf([&] { subFile.rewrite(); }), dos::kPathNotFound);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Laufzeitfehler 3: Pfad nicht gefunden (Anlegen von \"SUB\\Neu.ini\")\n");
}

TEST_F(DosFiles, FindFirstFollowsTheAttributeMask) {
  put("file.txt", "12345");
  put("ro.txt", "x", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  put(".hidden", "x");
  fs::create_directory("dir");
  struct Case {
    std::string pattern;
    std::uint8_t mask;
    std::string name;  // "" = nothing found
    std::uint8_t attr;
  } cases[] = {
      {"FILE.TXT", 0, "file.txt", dos::kArchive},
      {"File.txt", dos::kArchive, "file.txt", dos::kArchive},
      {"ro.txt", 0, "ro.txt", dos::kArchive | dos::kReadOnly},
      {"dir", 0, "", 0},
      {"dir", dos::kArchive, "", 0},
      {"DIR", dos::kDirectory, "dir", dos::kDirectory},
      {"dir", dos::kAnyFile, "dir", dos::kDirectory},
      {".hidden", 0, "", 0},
      {".hidden", dos::kAnyFile, ".hidden", dos::kArchive | dos::kHidden},
      {"missing.txt", dos::kAnyFile, "", 0},
      {"*.TXT", 0, "file.txt", dos::kArchive},
      {"d?r", dos::kDirectory, "dir", dos::kDirectory},
      {"d*", 0, "", 0},
      {".\\FILE.txt", 0, "file.txt", dos::kArchive},
  };
  for (const Case& c : cases) {
    const auto found = dos::findfirst(c.pattern, c.mask);
    SCOPED_TRACE(c.pattern + " mask " + std::to_string(c.mask));
    if (c.name.empty()) {
      EXPECT_FALSE(found.has_value()) << "found " << found->name;
      continue;
    }
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->name, c.name);
    EXPECT_EQ(found->attr, c.attr);
  }
  // size is the file's length in bytes: "12345" gives 5.
  EXPECT_EQ(dos::findfirst("file.txt", 0)->size, 5u);
}

TEST_F(DosFiles, FsearchTriesTheNameAloneThenEachDirectoryInOrder) {
  put("b/Edit.com", "x");
  put("c/EDIT.COM", "x");
  // "a" holds only a directory named edit.com, so that entry never matches.
  fs::create_directories("a/edit.com");  // a directory does not count
  const std::string abs = dir_.string();
  struct Case {
    std::string list, result;
  } cases[] = {
      {"a;b;c", "b\\edit.com"},
      {"a:c:b", "c\\edit.com"},  // the host's separator
      {"c;b", "c\\edit.com"},
      {"b\\;c", "b\\edit.com"},  // no second backslash
      {"b/", "b/edit.com"},
      {"C:;b", "b\\edit.com"},  // "C:" is a drive, not two directories
      {";;b", "b\\edit.com"},
      {abs + "/c:b", abs + "/c\\edit.com"},
      {"a", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(dos::fsearch("edit.com", c.list), c.result) << c.list;

  // A match in the current directory is returned as the bare name before any entry of the list is
  // tried; an empty name finds nothing.
  put("EDIT.com", "x");  // the current directory comes first
  EXPECT_EQ(dos::fsearch("edit.com", "b"), "edit.com");
  EXPECT_EQ(dos::fsearch("", "b"), "");
}

TEST_F(DosFiles, ExecGivesDosErrorCodes) {
  put("plain.txt", "text", fs::perms::owner_read | fs::perms::owner_write);
  put("garbage.exe", "\x01\x02\x03\x04 not a program", fs::perms::owner_all);
  fs::create_directory("folder");
  struct Case {
    std::string program;
    int error;
  } cases[] = {
      {"", dos::kFileNotFound},
      {"missing.exe", dos::kFileNotFound},
      {"nodir\\missing.exe", dos::kFileNotFound},
      {"plain.txt", dos::kAccessDenied},
      {"folder", dos::kAccessDenied},
      {"garbage.exe", dos::kBadFormat},
      {"/bin/true", 0},
      {"/bin/false", 0},  // the program's own exit code is not looked at
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dos::exec(c.program, "x"), c.error) << c.program;
    EXPECT_EQ(dos::doserror(), c.error) << c.program;
  }
}

TEST_F(DosFiles, ExecPassesArgumentsWithoutAShell) {
  // The script writes each argument it receives on its own line to out.txt in the current
  // directory.
  put("Tools/Args.sh", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > out.txt\n",
      fs::perms::owner_all);
  put("File.TXT", "x");
  ::setenv("HOME", "/should/not/appear", 1);
  // The argument string is split only at blanks, so runs and leading blanks vanish, and $HOME,
  // backticks, quotes and ';' pass literally; "file.txt" comes back as the stored "File.TXT" while
  // "*.txt" stays unexpanded. The program path itself also resolves case-insensitively.
  EXPECT_EQ(dos::exec("TOOLS\\args.sh", "  a;b $HOME  *.txt file.txt `id` \"q\""), 0);
  EXPECT_EQ(get("out.txt"), "a;b\n$HOME\n*.txt\nFile.TXT\n`id`\n\"q\"\n");
  // An empty argument string passes no arguments, so the redirection leaves out.txt empty.
  EXPECT_EQ(dos::exec("tools\\ARGS.SH", ""), 0);
  EXPECT_EQ(get("out.txt"), "");
}

TEST_F(DosFiles, TextFilesWriteCrLfAndReadCrLfOrLf) {
  dos::TextFile out("Neu.txt");
  out.rewrite();
  out.writeLine("abc");
  out.write("d");
  // write adds no line end; the empty writeLine then ends the line "d".
  out.writeLine("");
  out.writeLine("\x84\x94");  // code page 437 bytes go to the file unchanged
  out.flush();
  out.close();
  EXPECT_EQ(get("Neu.txt"), "abc\r\nd\r\n\x84\x94\r\n");

  const std::string longLine(300, 'x');
  // The input mixes LF and CR LF, holds an empty line and a 300-byte line, and ends without a line
  // end. readLine keeps 255 bytes of the long line and drops the rest up to its end, and eof turns
  // true after "last".
  put("in.txt", "one\ntwo\r\n\r\n" + longLine + "\r\nafter\nlast");
  dos::TextFile in("IN.TXT");
  in.reset();
  std::vector<std::string> lines;
  while (!in.eof()) lines.push_back(in.readLine());
  in.close();
  EXPECT_EQ(lines,
            (std::vector<std::string>{"one", "two", "", std::string(255, 'x'), "after", "last"}));

  // Ctrl-Z (0x1A) ends the text: eof is true after "b" even though bytes follow.
  put("ctrlz.txt",
      "a\r\nb\r\n\x1A"
      "garbage");
  dos::TextFile z("ctrlz.txt");
  z.reset();
  EXPECT_EQ(z.readLine(), "a");
  EXPECT_EQ(z.readLine(), "b");
  EXPECT_TRUE(z.eof());
  z.close();

  dos::TextFile more("neu.TXT");
  // append under another spelling of the name adds to the existing "Neu.txt".
  more.append();
  more.writeLine("z");
  more.close();
  EXPECT_EQ(get("Neu.txt"), "abc\r\nd\r\n\x84\x94\r\nz\r\n");
}

TEST_F(DosFiles, FailingFileOperationsEndWithARunTimeError) {
  put("exists.ini", "x");
  put("other.ini", "y");
  dos::TextFile missing("ELK.ini");
  testing::internal::CaptureStderr();
  EXPECT_EQ(exitCodeOf([&] { missing.reset(); }), dos::kFileNotFound);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Laufzeitfehler 2: Datei nicht gefunden (Öffnen von \"ELK.ini\")\n");

  // stderr stays captured across all cases to keep their run-time messages out of the test output;
  // it is released after the loop unchecked.
  testing::internal::CaptureStderr();
  struct Case {
    const char* what;
    std::function<void()> operation;
    int code;
  } cases[] = {
      {"append to a missing file", [] { dos::TextFile("nix.ini").append(); }, 2},
      {"erase a missing file", [] { dos::TextFile("nix.ini").erase(); }, 2},
      {"rename onto an existing file", [] { dos::TextFile("exists.ini").rename("OTHER.INI"); }, 5},
      {"rename a missing file", [] { dos::TextFile("nix.ini").rename("neu.ini"); }, 2},
      {"read a file not open", [] { dos::TextFile("exists.ini").readLine(); }, 103},
      {"close a file not open", [] { dos::TextFile("exists.ini").close(); }, 103},
      {"open a record file that is missing", [] { dos::BinaryFile("Lad_bild.rec").reset(); }, 2},
      {"open a directory", [] { dos::TextFile(".").reset(); }, 5},
      {"write to a full disk",
       [] {
         // /dev/full accepts the open but fails writes, which must end the program with
         // kDiskWriteError.
         dos::TextFile full("/dev/full");
         full.rewrite();
         full.write(std::string(100000, 'x'));
       },
       dos::kDiskWriteError},
      {"halt", [] { dos::halt(7); }, 7},
  };
  for (const Case& c : cases) EXPECT_EQ(exitCodeOf(c.operation), c.code) << c.what;
  testing::internal::GetCapturedStderr();
  // A failed rename must leave both files untouched.
  EXPECT_EQ(get("exists.ini"), "x");
  EXPECT_EQ(get("other.ini"), "y");
}

TEST_F(DosFiles, RenameEraseAndReplace) {
  put("temp_ini.tmp", "new");
  put("Wippo.ini", "old");
  dos::TextFile old("wippo.ini");
  old.erase();
  dos::TextFile temp("temp_ini.tmp");
  temp.rename("Wippo.ini");
  EXPECT_EQ(names(), std::vector<std::string>{"Wippo.ini"});
  EXPECT_EQ(get("Wippo.ini"), "new");

  put("next.tmp", "newer");
  // The stored name "Wippo.ini" survives, and next.tmp is gone afterwards.
  dos::replaceFile("NEXT.TMP", "wippo.INI");  // replaces the stored file in one step
  EXPECT_EQ(names(), std::vector<std::string>{"Wippo.ini"});
  EXPECT_EQ(get("Wippo.ini"), "newer");
}

// replaceFileContents reports failure in a FileResult rather than ending the program; afterwards
// only Table.csv and sub exist, so no stray file is left next to the targets.
TEST_F(DosFiles, WholeFileReplacementFindsStoredNamesAndReportsErrorsWithoutEnding) {
  put("Table.csv", "old");
  EXPECT_TRUE(dos::replaceFileContents("TABLE.CSV", "new\r\n").ok());  // the stored name
  EXPECT_EQ(get("Table.csv"), "new\r\n");
  EXPECT_EQ(names(), (std::vector<std::string>{"Table.csv"}));

  EXPECT_EQ(dos::replaceFileContents("sub\\fresh.csv", "").code, dos::kPathNotFound);
  fs::create_directory("sub");
  EXPECT_TRUE(dos::replaceFileContents("sub\\fresh.csv", "x").ok());
  EXPECT_EQ(get("sub/fresh.csv"), "x");
  const dos::FileResult directory = dos::replaceFileContents("sub", "x");
  EXPECT_EQ(directory.code, dos::kAccessDenied);
  EXPECT_FALSE(directory.reason.empty());
  EXPECT_EQ(names(), (std::vector<std::string>{"Table.csv", "sub"}));
}

TEST_F(DosFiles, RecordFilesReadWriteSeekAndTruncate) {
  dos::BinaryFile file("Lad_bild.rec");
  file.rewrite();
  const std::string record = "0123456789abcdefghijklmn";  // 24 bytes
  // Two 24-byte records give 48 bytes.
  file.write(record.data(), record.size());
  file.write(record.data(), record.size());
  EXPECT_EQ(file.size(), 48u);
  file.seek(24);
  char buffer[30] = {};
  // Asking for 30 bytes at offset 24 returns 24, all that remains.
  EXPECT_EQ(file.read(buffer, 30), 24u);
  EXPECT_EQ(std::string(buffer, 24), record);
  file.seek(4);
  file.write("XY", 2);
  // "XY" overwrites bytes 4 and 5, and truncate cuts at the position 6 left by that write, leaving
  // "0123XY".
  file.truncate();
  file.close();
  EXPECT_EQ(get("Lad_bild.rec"), "0123XY");

  dos::BinaryFile again("LAD_BILD.REC");
  again.reset();
  EXPECT_EQ(again.read(buffer, 30), 6u);
  again.close();
}

// After 400 plus 600 bytes the budget of 1000 is spent, and any further getMem ends the program
// with kHeapOverflow (run-time error 203). After 400 are freed, maxAvail is 400, so a request for
// 401 still fails.
TEST(DosHeap, BudgetAccounting) {
  dos::setHeapBudget(1000);
  EXPECT_EQ(dos::maxAvail(), 1000u);
  void* a = dos::getMem(400);
  void* b = dos::getMem(600);
  EXPECT_EQ(dos::maxAvail(), 0u);
  EXPECT_EQ(dos::memAvail(), 0u);
  testing::internal::CaptureStderr();
  EXPECT_EQ(exitCodeOf([] { dos::getMem(1); }), dos::kHeapOverflow);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Laufzeitfehler 203"), std::string::npos);
  dos::freeMem(a, 400);
  EXPECT_EQ(dos::maxAvail(), 400u);
  testing::internal::CaptureStderr();
  EXPECT_EQ(exitCodeOf([] { dos::getMem(401); }), dos::kHeapOverflow);
  testing::internal::GetCapturedStderr();
  dos::freeMem(b, 600);
  EXPECT_EQ(dos::maxAvail(), 1000u);
  // The budget outlives the test, so a roomier one is set for whatever runs next in this process.
  dos::setHeapBudget(100000);
}

TEST(DosRandom, LinearCongruentialSequence) {
  // Fixed seeds give fixed sequences: seed 1 with range 100 yields 3, 86, 20, 27, 67.
  dos::setRandSeed(1);
  std::vector<std::uint32_t> got;
  for (int i = 0; i < 5; ++i) got.push_back(dos::random(100));
  EXPECT_EQ(got, (std::vector<std::uint32_t>{3, 86, 20, 27, 67}));

  dos::setRandSeed(42);
  // With seed 42, randomReal advances the seed to 1365616851 and returns it divided by 2^32, which
  // randSeed then shows.
  EXPECT_DOUBLE_EQ(dos::randomReal(), 1365616851 / 4294967296.0);
  EXPECT_EQ(dos::randSeed(), 1365616851u);
  // A range of 0 gives 0.
  EXPECT_EQ(dos::random(0), 0u);

  // Reseeding with the same value repeats the sequence, and every value stays below its range.
  dos::setRandSeed(99);
  std::vector<std::uint32_t> first, second;
  for (int i = 0; i < 100; ++i) first.push_back(dos::random(1000));
  dos::setRandSeed(99);
  for (int i = 0; i < 100; ++i) second.push_back(dos::random(1000));
  EXPECT_EQ(first, second);
  for (std::uint32_t v : first) EXPECT_LT(v, 1000u);
}

}  // namespace
