// Settings files of key=value lines, the file test, the graphics driver
// directory prompt and the external editor.
//
// Format: lines end in CR LF and are read with at most 255 characters (a
// write copies longer lines, and everything after an end-of-file mark
// Ctrl-Z, through unchanged). A line whose first character is "#" or ";" is a comment and is never
// matched or changed. A line matches a key when the key occurs anywhere in
// it, a..z compared as A..Z (nothing else folded). The value is the line
// without the key's first occurrence and the one character after it (the
// "="); blanks stay. Written lines are key "=" value and "#" comment.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "toolbox/types.h"

namespace toolbox {

// The handle of one settings file for the typed operations.
struct IniFile {
  bool lastFound = false;  // set by each typed read: the value was not empty
  ShortString fileName;    // empty: no file assigned yet
};

// The value of the first matching line, or empty with a message when the
// file or the key is missing (no message for a key with an empty value).
ShortString iniLookup(const ShortString& fileName, const ShortString& key);
// The same value for a key that a file may leave out: nothing, and no
// message, when the file or the key is missing.
std::optional<ShortString> iniFindValue(const ShortString& fileName, const ShortString& key);
// Replaces every matching line by key=value, or appends it when none
// matches; creates the file with that one line when it is missing. The new
// file is written completely beside the old one and then takes its place
// in one step (saveFileContents), so the old or the new settings are there
// at every moment.
void iniWriteRaw(const ShortString& fileName, const ShortString& key, const ShortString& value);
// Inserts "#" + comment after every matching line (nothing when the file is
// missing or no line matches).
void iniInsertComment(const ShortString& fileName, const ShortString& key,
                      const ShortString& comment);
// Set by iniWriteRaw when it replaced a line.
inline bool replacedFlag = false;

// Typed operations on the file in `file`. With no file assigned they show
// " Noch keine Akt_Datei zugewiesen!" and do nothing (reads give 0, 0.0 or
// empty text and leave lastFound). Reads set lastFound := value not empty;
// an empty value gives 0 / 0.0 without conversion.
void iniWriteString(const ShortString& key, const ShortString& value, IniFile& file);
ShortString iniReadString(const ShortString& key, IniFile& file);
// realToText(value, width, decimals), so "Delta (Real)= 4.9" for width 4.
void iniWriteReal(const ShortString& key, Real48 value, std::uint8_t width, std::uint8_t decimals,
                  IniFile& file);
Real48 iniReadReal(const ShortString& key, IniFile& file);
void iniWriteInteger(const ShortString& key, std::int32_t value, IniFile& file);
std::int32_t iniReadInteger(const ShortString& key, IniFile& file);
void iniWriteComment(const ShortString& key, const ShortString& comment, IniFile& file);

// What a program finds where its settings file should be.
enum class SettingsFileState : std::uint8_t {
  kMissing,   // nothing there: the program creates the file
  kUsable,    // a regular file the program may read
  kUnusable,  // see checkSettingsFile
};
// Looks at fileName before a program reads it. A file the program may not
// read, or anything but a regular file (a directory, a named pipe, a
// device), is unusable: the message box says so once, naming what it is,
// nothing of it is opened, and no operation here reads or writes it for
// the rest of the run. The program goes on with its defaults.
SettingsFileState checkSettingsFile(const ShortString& fileName);

// Puts a file holding exactly `bytes` in place of fileName (or creates
// it) in one step, keeping its permissions, owner and links (see
// dos::replaceFileContents). When that fails (a read-only file, a
// directory where nothing can be created, a full disk, a directory or
// pipe under the name) the file stays as it was, the message box says so
// once per file and run, and the result is false: the program goes on
// with the values it holds in memory. A file found unusable is left alone
// without a further message.
bool saveFileContents(const ShortString& fileName, std::string_view bytes);

// True when a find-first search for name with the attribute mask succeeds;
// 0 stands for the archive attribute 20h (every ordinary file).
bool fileExists(const ShortString& name, std::uint8_t attributes);

// --- Graphics driver directory and external editor ------------------------

// The driver file looked for in the driver directory.
constexpr std::string_view kDriverFileName = "egavga.bgi";

// What differs between the programs that load a driver and start an
// editor; each such program defines its own and hands it over. All texts
// are plain ASCII.
struct EditorProfile {
  std::string_view configFile;    // handed to the editor, named in the error box
  std::string_view promptFile;    // where promptDriverDirectory writes the answer
  std::string_view directoryKey;  // key of the driver directory
  std::string_view prompt;        // console prompt for the directory
  std::string_view editorName;    // searched along PATH when editorPath is empty
  std::string_view hintLine;      // third line of the error box
  bool switchToTextMode;          // switch to text mode 3 before the editor
};

// Returns at once when driverDirectory + "egavga.bgi" exists; otherwise
// asks on the console until it does and then writes the answer under
// profile.directoryKey through `file`.
void ensureDriverDirectory(const EditorProfile& profile, ShortString& driverDirectory,
                           IniFile& file);
// Asks once for the directory and writes it under profile.directoryKey
// into profile.promptFile.
void promptDriverDirectory(const EditorProfile& profile, ShortString& driverDirectory);
// A start-up check: asks once when driverDirectory is empty, then
// repeats "... nicht gefunden !" and the prompt until the driver is found.
void checkDriverDirectory(const EditorProfile& profile, ShortString& driverDirectory);
// Runs the editor (editorPath, or the first profile.editorName along PATH,
// which is then kept in editorPath) with profile.configFile as its one
// argument, never through a shell, and shows the four-line message when it
// could not be started. The caller reads its settings again afterwards.
void editSettingsFile(const EditorProfile& profile, ShortString& editorPath);

}  // namespace toolbox
