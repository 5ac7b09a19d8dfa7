// Settings files, the file test, the driver directory prompt and the
// editor, in a temporary directory that is the current directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "machine/crt.h"
#include "machine/host/memory_files.h"
#include "machine/testing/sim_run.h"
#include "support.h"
#include "toolbox/toolbox.h"

namespace toolbox {
namespace {

using tbtest::runWithKeys;

// Each test runs in a fresh temporary directory made current in SetUp, so relative file names land
// there. TearDown switches back. dir_ exists before SetUp and outlives TearDown.
class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
  }
  void TearDown() override { std::filesystem::current_path(previous_); }

  // The bottom lines of the message box a key script snapshot "msg" shows.
  std::vector<std::string> messageRows() {
    // snapDir is shared by all runs, so this shows the "msg" snapshot of the last run whose script
    // took one.
    const simtest::Snapshot snap = simtest::readSnapshot(tbtest::snapDir(), "msg");
    return snap.text;
  }
  // Matches a substring in any row. Returns false for no rows.
  static bool rowsContain(const std::vector<std::string>& rows, const std::string& text) {
    for (const std::string& row : rows) {
      if (row.find(text) != std::string::npos) return true;
    }
    return false;
  }

  simtest::TempDir dir_;
  std::filesystem::path previous_;
};

// The value is what the line holds once the key and the one character after it are removed.
struct LookupCase {
  const char* file;  // UTF-8, turned into code page 437
  const char* key;
  const char* value;
};

// The cases show how a line is chosen and what is returned. The key may sit anywhere in the line.
// Text before the key stays in the value ("xab=1" gives "x1"). The first matching line wins
// ("Periode1" comes before "Periode"). Lines starting with # or ; are skipped, but not when a
// blank comes first. Only A to Z are folded.
TEST_F(Settings, LookupMatchesAnywhereFoldingOnlyAToZ) {
  const LookupCase cases[] = {
      {"Periode1=12\r\nPeriode=5\r\n", "Periode", "=12"},
      {"xab=1\r\n", "ab", "x1"},
      {"  Anzahl=5\r\n", "anzahl", "  5"},
      {"key = 5\r\n", "key", "= 5"},
      {"#K=1\r\n;K=2\r\nK=3\r\n", "K", "3"},
      {" #K=4\r\n", "K", " #4"},
      {"Schrittweite_für_Spannung (Real)= 0.5\r\n", "schrittweite_für_spannung (real)", " 0.5"},
      {"K=4", "k", "4"},  // last line without line end
      {"KEY\r\n", "key", ""},
  };
  for (const LookupCase& c : cases) {
    dir_.writeFile("test.ini", cp(c.file));
    ShortString value;
    const int code = runWithKeys("", [&] { value = iniLookup("test.ini", cp(c.key)); });
    // Any message box would wait for a key that the empty script lacks and end the run with 124.
    EXPECT_EQ(code, -1) << c.file;  // no message
    EXPECT_EQ(value, cp(c.value)) << c.file;
  }
}

// Three keys are not found: one that appears only on a comment line, one that is longer than the
// file's key, and an empty one. Each shows a box and yields "". The initial "x" proves that value
// is overwritten.
TEST_F(Settings, LookupReportsAMissingKeyAndAMissingFile) {
  dir_.writeFile("test.ini", "Wert=1\r\n#Fehlt=2\r\n");
  const char* keys[] = {"Fehlt", "wert\xc3\xbc", ""};
  for (const char* key : keys) {
    ShortString value = "x";
    EXPECT_EQ(runWithKeys("snap:msg Enter", [&] { value = iniLookup("test.ini", cp(key)); }), -1);
    EXPECT_EQ(value, "");
    const auto rows = messageRows();
    // The box repeats the key as it was passed. The snapshot rows are UTF-8, so the key compares
    // as written here.
    EXPECT_TRUE(rowsContain(rows, std::string("Achtung: Wert ") + key)) << key;
    EXPECT_TRUE(rowsContain(rows, "nicht gefunden!")) << key;
    EXPECT_TRUE(rowsContain(rows, "Vielleicht falsche Schreibweise!")) << key;
  }
  // A missing file gets its own message instead of the key message.
  EXPECT_EQ(runWithKeys("snap:msg Enter", [] { EXPECT_EQ(iniLookup("fehlt.ini", "a"), ""); }), -1);
  EXPECT_TRUE(rowsContain(messageRows(), "Ini-Datei: fehlt.ini existiert nicht"));
}

// Matching is the same as for iniLookup, but a missing key or file gives nullopt without a box. A
// key with an empty value ("Leer=") gives "", not nullopt. The last check shows the file is only
// read.
TEST_F(Settings, FindValueMatchesLikeLookupAndIsSilentAboutWhatIsMissing) {
  dir_.writeFile("test.ini", "xab=1\r\n#Fehlt=2\r\nLeer=\r\n  Anzahl=5");
  const struct {
    const char* file;
    const char* key;
    std::optional<ShortString> value;
  } cases[] = {
      {"test.ini", "ab", "x1"},       {"test.ini", "anzahl", "  5"},
      {"test.ini", "leer", ""},       {"test.ini", "Fehlt", std::nullopt},
      {"test.ini", "", std::nullopt}, {"fehlt.ini", "ab", std::nullopt},
  };
  for (const auto& c : cases) {
    // "unset" proves that nullopt is actually assigned.
    std::optional<ShortString> value = "unset";
    EXPECT_EQ(runWithKeys("", [&] { value = iniFindValue(c.file, c.key); }), -1)
        << c.file << " " << c.key;  // no message box waits for a key
    EXPECT_EQ(value, c.value) << c.file << " " << c.key;
  }
  EXPECT_EQ(dir_.readFile("test.ini"), "xab=1\r\n#Fehlt=2\r\nLeer=\r\n  Anzahl=5");
}

// lastFound follows the most recent read. "Periode" finds "=12", which is no number, so the read
// gives 0 while lastFound stays true. An empty value ("Leer") sets lastFound to false.
TEST_F(Settings, TypedReads) {
  dir_.writeFile("test.ini", "Periode1=12\r\n  Anzahl=5\r\nLeer=\r\nDelta= 4.9 \r\nText=ab c\r\n");
  runWithKeys("", [] {
    IniFile file{false, "test.ini"};
    EXPECT_EQ(iniReadInteger("anzahl", file), 5);
    EXPECT_TRUE(file.lastFound);
    EXPECT_EQ(iniReadInteger("Periode", file), 0);  // "=12" is no number
    EXPECT_TRUE(file.lastFound);
    // Both sides go through Real48, so the expected value has the same rounding. The blanks around
    // " 4.9 " are accepted.
    EXPECT_EQ(iniReadReal("Delta", file).value(), Real48(4.9).value());
    EXPECT_EQ(iniReadString("text", file), "ab c");
    EXPECT_EQ(iniReadString("Leer", file), "");
    EXPECT_FALSE(file.lastFound);
    EXPECT_EQ(iniReadReal("Leer", file).value(), 0.0);
  });
}

// An IniFile built with true and an empty name makes the read, the write and the comment each show
// the same box. The directory stays empty, so nothing is created.
TEST_F(Settings, NoFileAssigned) {
  IniFile file{true, ""};
  for (int step = 0; step < 3; ++step) {
    EXPECT_EQ(runWithKeys("snap:msg Enter",
                          [&] {
                            if (step == 0) {
                              EXPECT_EQ(iniReadInteger("a", file), 0);
                            }
                            if (step == 1) iniWriteString("a", "1", file);
                            if (step == 2) iniWriteComment("a", "c", file);
                          }),
              -1);
    EXPECT_TRUE(rowsContain(messageRows(), " Noch keine Akt_Datei zugewiesen!"));
  }
  // lastFound is still true after all three calls.
  EXPECT_TRUE(file.lastFound);
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
}

// Every non-comment line with the key is rewritten with the key as passed ("k=7" becomes "K=2"),
// and replacedFlag becomes true. A missing key is appended as key=value with CRLF, even when the
// value is empty, and the flag becomes false. No temporary file is left behind.
TEST_F(Settings, WriteReplacesEveryMatchingLineAndAppendsMissingKeys) {
  dir_.writeFile("test.ini", "K=0\r\n;K=9\r\nk=7\r\n\r\nanderes\r\n");
  runWithKeys("", [] {
    iniWriteRaw("test.ini", "K", "1");
    EXPECT_TRUE(replacedFlag);
    iniWriteRaw("test.ini", "Neu", "x y");
    EXPECT_FALSE(replacedFlag);
    iniWriteRaw("test.ini", "K", "2");
    iniWriteRaw("test.ini", "Noch", "");
  });
  EXPECT_EQ(dir_.readFile("test.ini"), "K=2\r\n;K=9\r\nK=2\r\n\r\nanderes\r\nNeu=x y\r\nNoch=\r\n");
  EXPECT_FALSE(dir_.exists("temp_ini.tmp"));
}

TEST_F(Settings, WriteCreatesAMissingFileAndCopiesWhatItDoesNotWriteThrough) {
  // Lines longer than 255 characters are copied whole. The key that lies past 255 stays "A=0", but
  // its "\n" ending becomes "\r\n".
  const std::string longLine(300, 'x');
  // A key beyond the 255 characters a read sees does not match.
  const std::string longKeyLine = std::string(260, '-') + "A=0";
  struct Case {
    const char* what;
    std::string before;
    std::string after;  // once A=2 and C=3 are written
  };
  // These cases cover text after the first end-of-file mark, which is kept untouched. Appended
  // keys go before the mark. A line joined to the mark is split off and given CRLF.
  const Case cases[] = {
      {"long lines", longLine + "\r\nA=1\r\n" + longKeyLine + "\n",
       longLine + "\r\nA=2\r\n" + longKeyLine + "\r\nC=3\r\n"},
      {"text after an end-of-file mark",
       "A=1\r\n\x1A"
       "B=1\r\nA=1\r\n\x1A",
       "A=2\r\nC=3\r\n\x1A"
       "B=1\r\nA=1\r\n\x1A"},
      {"a last line that runs into the mark",
       "A=1\r\nB=1\x1A"
       "Rest",
       "A=2\r\nB=1\r\nC=3\r\n\x1A"
       "Rest"},
      {"a mark in the middle of a line", "A=1\r\nxx\x1Ayy\r\n", "A=2\r\nxx\r\nC=3\r\n\x1Ayy\r\n"},
  };
  for (const Case& c : cases) {
    dir_.writeFile("long.ini", c.before);
    runWithKeys("", [] {
      iniWriteRaw("long.ini", "A", "2");
      iniWriteRaw("long.ini", "C", "3");
    });
    EXPECT_EQ(dir_.readFile("long.ini"), c.after) << c.what;
  }
  // Nothing appended: a last line joined to the mark stays joined.
  dir_.writeFile("long.ini",
                 "A=1\r\nB=1\x1A"
                 "Rest");
  // Only a replacement, no append: the joined "B=1\x1A" line stays as it was.
  runWithKeys("", [] { iniWriteRaw("long.ini", "A", "2"); });
  EXPECT_EQ(dir_.readFile("long.ini"),
            "A=2\r\nB=1\x1A"
            "Rest");

  dir_.writeFile("temp_ini.tmp", "left over from a crash");
  // Neu.ini does not exist yet, so the write creates it with the single line.
  runWithKeys("", [] { iniWriteRaw("Neu.ini", "Sprungwert (Real)", "4.9"); });
  EXPECT_EQ(dir_.readFile("Neu.ini"), "Sprungwert (Real)=4.9\r\n");
  // A file under the old fixed temporary name is someone else's: left alone.
  EXPECT_EQ(dir_.readFile("temp_ini.tmp"), "left over from a crash");
}

// The write names "wogen.ini", but the file keeps its stored spelling "Wogen.ini". A single
// directory entry afterwards shows that no second spelling and no temporary file remain.
TEST_F(Settings, WriteKeepsTheFileNameAsStoredAndReplacesInOneStep) {
  dir_.writeFile("Wogen.ini", "BGI-Pfad=\r\n");
  struct stat before {};
  ASSERT_EQ(::stat("Wogen.ini", &before), 0);
  runWithKeys("", [] { iniWriteRaw("wogen.ini", "BGI-Pfad", "C:\\BGI\\"); });
  EXPECT_EQ(dir_.readFile("Wogen.ini"), "BGI-Pfad=C:\\BGI\\\r\n");
  // The new file took the old one's place (a new inode, no erased gap).
  struct stat after {};
  ASSERT_EQ(::stat("Wogen.ini", &after), 0);
  EXPECT_NE(before.st_ino, after.st_ino);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(Settings, AReadOnlyFileIsToldAboutOncePerFileAndRun) {
  // No write bit: protected even from the superuser the tests may run as.
  dir_.writeFile("A.ini", "K=1\r\n");
  dir_.writeFile("B.ini", "K=1\r\n");
  std::filesystem::permissions(dir_.path() / "A.ini", std::filesystem::perms(0444));
  std::filesystem::permissions(dir_.path() / "B.ini", std::filesystem::perms(0444));
  // One box per file; a third box would find no key and end the run (124).
  const int code = runWithKeys("snap:a Enter snap:b Enter", [] {
    IniFile a{false, "A.ini"};
    iniWriteString("K", "2", a);
    iniWriteComment("K", "neu", a);
    // saveFileContents fails on the same file under another spelling, and returns false without a
    // second box.
    EXPECT_FALSE(saveFileContents("a.INI", "K=3\r\n"));
    iniWriteRaw("B.ini", "K", "2");
    iniWriteRaw("B.ini", "L", "2");
  });
  EXPECT_EQ(code, -1);
  const auto box = [](const char* name) {
    return simtest::readSnapshot(tbtest::snapDir(), name).text;
  };
  EXPECT_TRUE(rowsContain(box("a"), "Die Datei \"A.ini\" ist schreibgeschützt."));
  EXPECT_TRUE(rowsContain(box("b"), "Die Datei \"B.ini\" ist schreibgeschützt."));
  EXPECT_EQ(dir_.readFile("A.ini"), "K=1\r\n");
  EXPECT_EQ(dir_.readFile("B.ini"), "K=1\r\n");
  // A new run tells again.
  EXPECT_EQ(runWithKeys("", [] { iniWriteRaw("B.ini", "K", "2"); }), 124);
}

// The settings files on the file system in memory, chosen by the test:
// a full medium and a directory under the name, without touching the disk.
TEST(SettingsInMemory, AFailedWriteKeepsTheOldFileAndADirectoryIsNamedAsSuch) {
  host::MemoryFileSystem memory;
  // While inMemory lives, file operations go to memory. It ends with the test.
  const host::UseFileSystem inMemory(memory);
  memory.writeFile("A.ini", "K=1\r\n");
  memory.makeDirectory("B.ini");
  memory.setFileSizeLimit(8);  // "K=1\r\nL=2\r\n" does not fit
  const int code = runWithKeys("snap:a Enter snap:b Enter", [] {
    iniWriteRaw("A.ini", "L", "2");
    // A second failing write to A.ini shows no box.
    iniWriteRaw("A.ini", "M", "3");  // told already
    iniWriteRaw("B.ini", "K", "2");
    EXPECT_EQ(checkSettingsFile("B.ini"), SettingsFileState::kUnusable);
    EXPECT_EQ(checkSettingsFile("A.ini"), SettingsFileState::kUsable);
    EXPECT_EQ(checkSettingsFile("C.ini"), SettingsFileState::kMissing);
  });
  EXPECT_EQ(code, -1);
  const auto box = [](const char* name) {
    return simtest::readSnapshot(tbtest::snapDir(), name).text;
  };
  const std::vector<std::string> a = box("a");
  EXPECT_TRUE(std::any_of(a.begin(), a.end(), [](const std::string& row) {
    return row.find("Die Datei würde größer, als erlaubt ist.") != std::string::npos;
  }));
  const std::vector<std::string> b = box("b");
  EXPECT_TRUE(std::any_of(b.begin(), b.end(), [](const std::string& row) {
    return row.find("\"B.ini\" ist ein Verzeichnis, keine Datei.") != std::string::npos;
  }));
  EXPECT_EQ(memory.readFile("A.ini"), "K=1\r\n");
  // Only the two original entries remain, so the failed write left no temporary file.
  EXPECT_EQ(memory.directoryEntries(""), (std::vector<std::string>{"A.ini", "B.ini"}));
}

// Each comment becomes "#text" directly after the key line, so a newer comment goes above older
// ones. ";K=3" is not a key line. A missing key or a missing file adds nothing and creates no
// file.
TEST_F(Settings, CommentsGoRightAfterTheirKeyInReverseOrder) {
  dir_.writeFile("test.ini", "K=1\r\nL=2\r\n;K=3\r\n");
  runWithKeys("", [] {
    IniFile file{false, "test.ini"};
    iniWriteComment("K", "a", file);
    iniWriteComment("K", "b", file);
    iniInsertComment("test.ini", "fehlt", "nie");
    iniInsertComment("fehlt.ini", "K", "nie");
  });
  EXPECT_EQ(dir_.readFile("test.ini"), "K=1\r\n#b\r\n#a\r\nL=2\r\n;K=3\r\n");
  EXPECT_FALSE(dir_.exists("fehlt.ini"));
}

// ELK.ini does not exist, so the first write creates it. The two numbers after the value are width
// and decimals: 4.9 with 4 and 1 gives " 4.9", and 0.000003 with 0 and 7 gives "0.0000030". cp
// stores "ü" as the code page 437 byte 0x81.
TEST_F(Settings, TypedWritesFormatNumbers) {
  runWithKeys("", [] {
    IniFile file{false, "ELK.ini"};
    iniWriteReal("Sprungwert (Real)", 4.9, 4, 1, file);
    iniWriteReal("Delta_T (Real)", 0.000003, 0, 7, file);
    iniWriteInteger(cp("Gas_Dichte (Word)"), -12, file);
    iniWriteString(cp("Schrittweite_für_Spannung (Real)"), " 0.5", file);
  });
  EXPECT_EQ(dir_.readFile("ELK.ini"),
            "Sprungwert (Real)= 4.9\r\nDelta_T (Real)=0.0000030\r\nGas_Dichte (Word)=-12\r\n"
            "Schrittweite_f\x81r_Spannung (Real)= 0.5\r\n");
}

// Mask 0 finds the file but not the directory, and 0x10 lets the directory count. Names match
// regardless of case.
TEST_F(Settings, FileExistsWithAttributeMasks) {
  dir_.writeFile("datei.txt", "x");
  std::filesystem::create_directory(dir_.path() / "ordner");
  runWithKeys("", [] {
    EXPECT_TRUE(fileExists("datei.txt", 0));
    EXPECT_TRUE(fileExists("DATEI.TXT", 0x20));
    EXPECT_FALSE(fileExists("fehlt.txt", 0));
    EXPECT_FALSE(fileExists("ordner", 0));
    EXPECT_TRUE(fileExists("ordner", 0x10));
  });
}

// --- Driver directory and editor -------------------------------------------------------------

// Two profiles as the programs hand them over (configFile, promptFile,
// directoryKey, prompt, editorName, hintLine, switchToTextMode): one that
// keeps the directory in its settings file and leaves graphics for the
// editor, one that asks at start-up.
constexpr EditorProfile kFranckHertzEditorProfile{
    "ELK.ini",  "ELK.ini",
    "BGI_Pfad", "Pfad zu dem GX-BGI-Verzeichnis? (z.B.: D:\\gx\\bgi\\ ) ",
    "edit.com", "vielleicht liegt der Editor nicht im Pfad.;",
    true};
constexpr EditorProfile kWavesEditorProfile{
    "wogen.ini", "Wogen.ini",
    "BGI-Pfad",  "Pfad zu dem GX-BGI-Verzeichnis? (z.B.: D:\\gx\\bgi\\) ",
    "EDIT.COM",  "vielleicht liegt \"edit\" nicht im Pfad.;",
    false};

// The driver files are in the current directory and the stored directory is empty. So there is no
// prompt, the directory stays "", and the file is untouched.
TEST_F(Settings, DriverInTheCurrentDirectoryNeedsNoPrompt) {
  dir_.copyDriverFiles();
  dir_.writeFile("ELK.ini", "BGI_Pfad=\r\n");
  const int code = runWithKeys("", [] {
    ShortString directory;
    IniFile file{false, "ELK.ini"};
    ensureDriverDirectory(kFranckHertzEditorProfile, directory, file);
    EXPECT_EQ(directory, "");
  });
  EXPECT_EQ(code, -1);
  EXPECT_EQ(dir_.readFile("ELK.ini"), "BGI_Pfad=\r\n");
}

TEST_F(Settings, FranckHertzAsksUntilTheDriverIsFound) {
  dir_.copyDriverFiles("bgi");
  dir_.writeFile("ELK.ini", "BGI_Pfad=C:\\WRONG\\\r\n");
  // The first answer "bgi" has no trailing backslash, so the driver is looked for as
  // "bgiegavga.bgi", which fails and prompts again. The second answer "bgi\" works and is written
  // to ELK.ini.
  const int code = runWithKeys("\"bgi\" Enter \"bgi\\\" Enter", [] {
    ShortString directory = "C:\\WRONG\\";
    IniFile file{false, "ELK.ini"};
    ensureDriverDirectory(kFranckHertzEditorProfile, directory, file);
    EXPECT_EQ(directory, "bgi\\");
    // The message is 36 characters, padded with blanks to all 80 columns.
    EXPECT_EQ(tbtest::rowText(2), "C:\\WRONG\\egavga.bgi nicht gefunden !" + std::string(44, ' '));
    EXPECT_EQ(trimRightBlanks(tbtest::rowText(3)),
              "Pfad zu dem GX-BGI-Verzeichnis? (z.B.: D:\\gx\\bgi\\ ) bgi");
    EXPECT_EQ(trimRightBlanks(tbtest::rowText(5)), "bgiegavga.bgi nicht gefunden !");
  });
  EXPECT_EQ(code, -1);
  EXPECT_EQ(dir_.readFile("ELK.ini"), "BGI_Pfad=bgi\\\r\n");
}

TEST_F(Settings, WavesAsksOnceForAnEmptyDirectoryEvenWithTheDriverHere) {
  dir_.copyDriverFiles();
  dir_.writeFile("Wogen.ini", "BGI-Pfad=\r\nEditor=\r\n");
  // This profile prompts even when the driver is present. An empty answer is accepted, and
  // Wogen.ini is left unchanged.
  const int code = runWithKeys("Enter", [] {
    ShortString directory;
    checkDriverDirectory(kWavesEditorProfile, directory);
    EXPECT_EQ(trimRightBlanks(tbtest::rowText(1)),
              "Pfad zu dem GX-BGI-Verzeichnis? (z.B.: D:\\gx\\bgi\\)");
    EXPECT_EQ(tbtest::rowText(2), std::string(80, ' '));  // no "nicht gefunden"
  });
  EXPECT_EQ(code, -1);
  EXPECT_EQ(dir_.readFile("Wogen.ini"), "BGI-Pfad=\r\nEditor=\r\n");
}

TEST_F(Settings, EditorFailureShowsTheFourLines) {
  struct Case {
    const EditorProfile* profile;
    const char* line2;
    const char* line3;
    const char* line4;
  };
  // The hint lines end in ';', which breaks the box into lines. The expected rows carry the hint
  // text without that ';'.
  const Case cases[] = {
      {&kFranckHertzEditorProfile, "\"fehlt.exe ELK.ini\"",
       "vielleicht liegt der Editor nicht im Pfad.", "Editieren Sie \"ELK.ini von Hand!"},
      {&kWavesEditorProfile, "\"fehlt.exe wogen.ini\"", "vielleicht liegt \"edit\" nicht im Pfad.",
       "Editieren Sie \"wogen.ini von Hand!"},
  };
  for (const Case& c : cases) {
    ShortString editor = "fehlt.exe";
    // editor names a program that does not exist, so running it fails and a box waits for Enter.
    const int code = runWithKeys("snap:msg Enter", [&] { editSettingsFile(*c.profile, editor); });
    EXPECT_EQ(code, -1);
    const auto rows = messageRows();
    EXPECT_TRUE(rowsContain(rows, "Fehler #2,Fehler beim Ausführen von : ")) << c.line2;
    EXPECT_TRUE(rowsContain(rows, c.line2));
    EXPECT_TRUE(rowsContain(rows, c.line3));
    EXPECT_TRUE(rowsContain(rows, c.line4));
  }
}

TEST_F(Settings, EditorFoundAlongPathGetsTheFileNameAsItsOneArgument) {
  std::filesystem::create_directory(dir_.path() / "bin");
  dir_.writeFile("bin/edit.com", "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > argument.txt\n");
  std::filesystem::permissions(dir_.path() / "bin/edit.com", std::filesystem::perms::owner_all);
  dir_.writeFile("ELK.ini", "Edit_Pfad=\r\n");
  const char* oldPath = std::getenv("PATH");
  const std::string savedPath = oldPath ? oldPath : "";
  ::setenv("PATH", (dir_.path() / "bin").c_str(), 1);
  ShortString editor;
  const int code = runWithKeys("", [&] {
    crt::gotoxy(5, 5);
    editSettingsFile(kFranckHertzEditorProfile, editor);
  });
  ::setenv("PATH", savedPath.c_str(), 1);
  EXPECT_EQ(code, -1);  // no message box
  EXPECT_NE(editor.find("edit.com"), std::string::npos);
  // The editor got exactly one argument, the settings file name.
  EXPECT_EQ(dir_.readFile("argument.txt"), "1|ELK.ini");
}

}  // namespace
}  // namespace toolbox
