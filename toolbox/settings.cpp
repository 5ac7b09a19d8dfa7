// Settings files of key=value lines, the file test, the driver directory
// prompt and the external editor.
#include "toolbox/settings.h"

#include <set>
#include <string>
#include <vector>

#include "machine/crt.h"
#include "machine/dos.h"
#include "toolbox/conversion.h"
#include "toolbox/internal.h"
#include "toolbox/screen.h"

namespace toolbox {

namespace {

constexpr std::string_view kNoFileAssigned = " Noch keine Akt_Datei zugewiesen!";
constexpr std::size_t kPromptMaxLength = 255;

// Where the key occurs in the line (a..z folded), or npos; comment lines
// and an empty key never match.
std::size_t matchPosition(const ShortString& line, const ShortString& upperKey) {
  if (upperKey.empty() || line.empty() || line[0] == '#' || line[0] == ';') {
    return ShortString::npos;
  }
  return upperCaseText(line).find(upperKey);
}

constexpr std::string_view kLineEnd = "\r\n";

ShortString keyLine(const ShortString& key, const ShortString& value) {
  return toShortString(key + "=" + value);
}

// The lines of a settings file as they are written.
class FileText {
 public:
  void addLine(std::string_view line) {
    text_ += line;
    text_ += kLineEnd;
  }
  void addBytes(std::string_view bytes) { text_ += bytes; }
  const std::string& bytes() const { return text_; }

 private:
  std::string text_;
};

constexpr char kEndOfFileMark = 0x1A;  // Ctrl-Z: a DOS text file ends here
constexpr std::size_t kMaxReadLength = 255;

// One line of a file as it is stored: all its characters, however many.
struct StoredLine {
  std::string_view text;
  bool ended = true;  // followed by a line end
};

// The lines before the end-of-file mark, split where TextFile::readLine
// splits them (CR LF, LF or CR).
std::vector<StoredLine> storedLines(std::string_view head) {
  std::vector<StoredLine> lines;
  std::size_t start = 0;
  while (start < head.size()) {
    const std::size_t end = head.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.push_back({head.substr(start), false});
      break;
    }
    lines.push_back({head.substr(start, end - start), true});
    start = end + 1;
    if (head[end] == '\r' && start < head.size() && head[start] == '\n') ++start;
  }
  return lines;
}

// The files whose failed save or unusable state the user has been told
// about in this run, and the files found unusable, which are left alone
// (upper-cased names).
std::set<ShortString>& reportedFiles() {
  static std::set<ShortString> files;
  return files;
}
std::set<ShortString>& unusableFiles() {
  static std::set<ShortString> files;
  return files;
}
bool isUnusable(const ShortString& fileName) {
  return unusableFiles().count(upperCaseText(fileName)) != 0;
}

ShortString quoted(const ShortString& fileName) { return toShortString("\"" + fileName + "\""); }

// The first line of the message about a file that is not a readable
// regular file: what it is.
ShortString whatItIs(const ShortString& fileName, dos::FileKind kind) {
  switch (kind) {
    case dos::FileKind::kDirectory:
      return quoted(fileName) + " ist ein Verzeichnis, keine Datei.";
    case dos::FileKind::kFifo:
      return quoted(fileName) + " ist eine benannte Pipe (FIFO), keine Datei.";
    case dos::FileKind::kDevice:
      return quoted(fileName) + cp(" ist ein Gerät, keine Datei.");
    case dos::FileKind::kSocket:
      return quoted(fileName) + " ist ein Socket, keine Datei.";
    case dos::FileKind::kOther:
      return quoted(fileName) + cp(" ist keine gewöhnliche Datei.");
    default:
      return "Die Datei " + quoted(fileName) + " kann nicht gelesen werden.";
  }
}

bool isRegularKind(dos::FileKind kind) {
  return kind == dos::FileKind::kMissing || kind == dos::FileKind::kReadable ||
         kind == dos::FileKind::kUnreadable;
}

// Marks fileName as unusable and tells the user once.
void reportUnusable(const ShortString& fileName, dos::FileKind kind, bool atStart) {
  unusableFiles().insert(upperCaseText(fileName));
  if (!reportedFiles().insert(upperCaseText(fileName)).second) return;
  showMessage(toShortString(whatItIs(fileName, kind) + ";" +
                            cp(atStart ? "Das Programm arbeitet mit seinen Standardwerten."
                                       : "Änderungen werden nicht gespeichert.") +
                            " CENTERED"));
}

// Reads fileName whole into bytes; false, with the file reported unusable
// and left alone from now on, when it cannot be read.
bool readWholeFile(const ShortString& fileName, std::string& bytes, bool atStart) {
  if (isUnusable(fileName)) return false;
  if (dos::readFileContents(fileName, bytes).ok()) return true;
  reportUnusable(fileName, dos::probeFile(fileName), atStart);
  return false;
}

// What a read sees of a file: everything before the end-of-file mark.
std::string_view beforeMark(std::string_view bytes) {
  return bytes.substr(0, bytes.find(kEndOfFileMark));
}

// Reads fileName whole, then each line before an end-of-file mark goes
// through `transform` (its first 255 characters, as a read sees them, and
// the whole stored line, which it copies with out.addLine when it keeps
// the line); then the new file takes the old one's place in one step
// (saveFileContents). Only the lines `transform` writes change: longer
// lines and what follows the mark stay as they were.
template <class Transform>
void rewriteFile(const ShortString& fileName, Transform transform,
                 const ShortString& appendIfUnchanged) {
  std::string old;
  if (!readWholeFile(fileName, old, false)) return;
  const std::string_view head = beforeMark(old);
  const std::string_view tail = std::string_view(old).substr(head.size());
  FileText text;
  const std::vector<StoredLine> lines = storedLines(head);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const StoredLine& line = lines[i];
    const ShortString visible(line.text.substr(0, kMaxReadLength));
    // A last line that runs into the mark stays joined to it, unless a
    // line is appended after it.
    const bool joinedToMark = !line.ended && !tail.empty() && i + 1 == lines.size();
    FileText out;
    transform(visible, line.text, out);
    if (joinedToMark && (appendIfUnchanged.empty() || replacedFlag) &&
        out.bytes() == std::string(line.text) + std::string(kLineEnd)) {
      text.addBytes(line.text);
    } else {
      text.addBytes(out.bytes());
    }
  }
  if (!appendIfUnchanged.empty() && !replacedFlag) text.addLine(appendIfUnchanged);
  text.addBytes(tail);
  saveFileContents(fileName, text.bytes());
}

// The message for a file that could not be saved: a read-only file, a
// directory where it cannot be created, or a failed write with its reason.
ShortString saveFailureMessage(const ShortString& fileName, bool existed,
                               const dos::FileResult& result) {
  const bool refused = (result.code == dos::kAccessDenied || result.code == dos::kPathNotFound) &&
                       !result.noCopyForInPlace;
  if (refused && existed) {
    return toShortString(cp("Die Datei ") + quoted(fileName) + cp(" ist schreibgeschützt.;") +
                         cp("Änderungen daran werden nicht gespeichert. CENTERED"));
  }
  if (result.noCopyForInPlace) {
    return toShortString(quoted(fileName) + cp(" wird an Ort und Stelle überschrieben (fremde;") +
                         cp("Datei oder schreibgeschütztes Verzeichnis), doch die Kopie,;") +
                         cp("die vorher entstehen muss, kann hier nicht angelegt werden.;") +
                         cp("Änderungen werden nicht gespeichert. CENTERED"));
  }
  if (refused) {
    return toShortString(cp("Im Verzeichnis kann ") + quoted(fileName) +
                         cp(" nicht angelegt werden.;Das Programm arbeitet mit seinen ") +
                         cp("Standardwerten,;Änderungen werden nicht gespeichert. CENTERED"));
  }
  const ShortString outcome =
      !result.keptCopy.empty()
          ? cp("Die Datei kann unvollständig sein; die neuen Einstellungen;stehen vollständig "
               "in ") +
                quoted(result.keptCopy) + "."
          : cp(existed ? "Die bisherige Datei bleibt unverändert."
                       : "Das Programm arbeitet ohne gespeicherte Datei weiter.");
  return toShortString(cp("Die Einstellungen konnten nicht in ") + quoted(fileName) +
                       cp(" gespeichert werden:;") + result.reason + ".;" + outcome + " CENTERED");
}

bool assigned(const IniFile& file) {
  if (!file.fileName.empty()) return true;
  showMessage(ShortString(kNoFileAssigned));
  return false;
}

}  // namespace

bool saveFileContents(const ShortString& fileName, std::string_view bytes) {
  if (isUnusable(fileName)) return false;
  if (const dos::FileKind kind = dos::probeFile(fileName); !isRegularKind(kind)) {
    reportUnusable(fileName, kind, false);
    return false;
  }
  const bool existed = fileExists(fileName, dos::kAnyFile);
  const dos::FileResult result = dos::replaceFileContents(fileName, bytes);
  if (result.ok()) return true;
  if (reportedFiles().insert(upperCaseText(fileName)).second) {
    showMessage(saveFailureMessage(fileName, existed, result));
  }
  return false;
}

namespace internal {

void startSettingsUnit() {
  reportedFiles().clear();
  unusableFiles().clear();
  replacedFlag = false;
}

}  // namespace internal

SettingsFileState checkSettingsFile(const ShortString& fileName) {
  if (isUnusable(fileName)) return SettingsFileState::kUnusable;
  const dos::FileKind kind = dos::probeFile(fileName);
  if (kind == dos::FileKind::kMissing) return SettingsFileState::kMissing;
  if (kind == dos::FileKind::kReadable) return SettingsFileState::kUsable;
  reportUnusable(fileName, kind, true);
  return SettingsFileState::kUnusable;
}

bool fileExists(const ShortString& name, std::uint8_t attributes) {
  return dos::findfirst(name, attributes == 0 ? dos::kArchive : attributes).has_value();
}

namespace {

// The value of the first matching line of an existing file; nothing when
// no line has the key or the file cannot be read (reported once, and the
// file is left alone from then on).
std::optional<ShortString> findValue(const ShortString& fileName, const ShortString& key) {
  std::string bytes;
  if (!readWholeFile(fileName, bytes, true)) return std::nullopt;
  const ShortString upperKey = upperCaseText(key);
  for (const StoredLine& stored : storedLines(beforeMark(bytes))) {
    ShortString line(stored.text.substr(0, kMaxReadLength));
    const std::size_t at = matchPosition(line, upperKey);
    if (at != ShortString::npos) {
      line.erase(at, key.size() + 1);
      return line;
    }
  }
  return std::nullopt;
}

}  // namespace

ShortString iniLookup(const ShortString& fileName, const ShortString& key) {
  if (!fileExists(fileName, dos::kArchive)) {
    showMessage(toShortString("Ini-Datei: " + fileName + " existiert nicht"));
    return {};
  }
  std::optional<ShortString> value = findValue(fileName, key);
  if (!value) {
    // An unreadable file has been reported already.
    if (isUnusable(fileName)) return {};
    showMessage(toShortString("Achtung: Wert " + key + ";nicht gefunden!;" +
                              "Vielleicht falsche Schreibweise! CENTERED"));
    return {};
  }
  return *value;
}

std::optional<ShortString> iniFindValue(const ShortString& fileName, const ShortString& key) {
  if (!fileExists(fileName, dos::kArchive)) return std::nullopt;
  return findValue(fileName, key);
}

void iniWriteRaw(const ShortString& fileName, const ShortString& key, const ShortString& value) {
  replacedFlag = false;
  if (isUnusable(fileName)) return;
  const ShortString newLine = keyLine(key, value);
  if (!fileExists(fileName, dos::kArchive)) {
    FileText text;
    text.addLine(newLine);
    saveFileContents(fileName, text.bytes());
    return;
  }
  const ShortString upperKey = upperCaseText(key);
  rewriteFile(
      fileName,
      [&](const ShortString& line, std::string_view stored, FileText& out) {
        if (matchPosition(line, upperKey) != ShortString::npos) {
          out.addLine(newLine);
          replacedFlag = true;
        } else {
          out.addLine(stored);
        }
      },
      newLine);
}

void iniInsertComment(const ShortString& fileName, const ShortString& key,
                      const ShortString& comment) {
  if (isUnusable(fileName) || !fileExists(fileName, dos::kArchive)) return;
  const ShortString upperKey = upperCaseText(key);
  const ShortString commentLine = toShortString("#" + comment);
  rewriteFile(fileName,
              [&](const ShortString& line, std::string_view stored, FileText& out) {
                out.addLine(stored);
                if (matchPosition(line, upperKey) != ShortString::npos) out.addLine(commentLine);
              },
              {});
}

void iniWriteString(const ShortString& key, const ShortString& value, IniFile& file) {
  if (assigned(file)) iniWriteRaw(file.fileName, key, value);
}

ShortString iniReadString(const ShortString& key, IniFile& file) {
  if (!assigned(file)) return {};
  ShortString value = iniLookup(file.fileName, key);
  file.lastFound = !value.empty();
  return value;
}

void iniWriteReal(const ShortString& key, Real48 value, std::uint8_t width, std::uint8_t decimals,
                  IniFile& file) {
  if (assigned(file)) iniWriteRaw(file.fileName, key, realToText(value, width, decimals));
}

Real48 iniReadReal(const ShortString& key, IniFile& file) {
  if (!assigned(file)) return 0.0;
  const ShortString value = iniLookup(file.fileName, key);
  file.lastFound = !value.empty();
  return value.empty() ? Real48(0.0) : textToReal(value);
}

void iniWriteInteger(const ShortString& key, std::int32_t value, IniFile& file) {
  if (assigned(file)) iniWriteRaw(file.fileName, key, intToText(value));
}

std::int32_t iniReadInteger(const ShortString& key, IniFile& file) {
  if (!assigned(file)) return 0;
  const ShortString value = iniLookup(file.fileName, key);
  file.lastFound = !value.empty();
  return value.empty() ? 0 : textToInt(value);
}

void iniWriteComment(const ShortString& key, const ShortString& comment, IniFile& file) {
  if (assigned(file)) iniInsertComment(file.fileName, key, comment);
}

// --- Driver directory and editor ---------------------------------------------------------------

namespace {

bool driverFound(const ShortString& driverDirectory) {
  return fileExists(driverDirectory + ShortString(kDriverFileName), 0);
}

void reportDriverMissing(const ShortString& driverDirectory) {
  crt::writeln();
  crt::writeln(driverDirectory + ShortString(kDriverFileName) + " nicht gefunden !");
}

ShortString askDirectory(const EditorProfile& profile) {
  crt::write(profile.prompt);
  return crt::readln(kPromptMaxLength);
}

}  // namespace

void ensureDriverDirectory(const EditorProfile& profile, ShortString& driverDirectory,
                           IniFile& file) {
  if (driverFound(driverDirectory)) return;
  do {
    reportDriverMissing(driverDirectory);
    driverDirectory = askDirectory(profile);
  } while (!driverFound(driverDirectory));
  iniWriteString(ShortString(profile.directoryKey), driverDirectory, file);
}

void promptDriverDirectory(const EditorProfile& profile, ShortString& driverDirectory) {
  driverDirectory = askDirectory(profile);
  iniWriteRaw(ShortString(profile.promptFile), ShortString(profile.directoryKey), driverDirectory);
}

void checkDriverDirectory(const EditorProfile& profile, ShortString& driverDirectory) {
  if (driverDirectory.empty()) promptDriverDirectory(profile, driverDirectory);
  while (!driverFound(driverDirectory)) {
    reportDriverMissing(driverDirectory);
    promptDriverDirectory(profile, driverDirectory);
  }
}

void editSettingsFile(const EditorProfile& profile, ShortString& editorPath) {
  if (profile.switchToTextMode) crt::textmode(crt::kTextModeColour80);
  dos::swapvectors();
  if (editorPath.empty()) editorPath = dos::fsearch(profile.editorName, dos::getenv("PATH"));
  // The editor is started directly with the file name as its one argument.
  const int error = dos::exec(editorPath, profile.configFile);
  dos::swapvectors();
  if (error != 0) {
    const ShortString configFile(profile.configFile);
    showMessage(toShortString("Fehler #" + intToText(error) + "," +
                              cp("Fehler beim Ausführen von : ;") + "\"" + editorPath + " " +
                              configFile + "\";" + ShortString(profile.hintLine) +
                              "Editieren Sie \"" + configFile + " von Hand!"));
  }
}

}  // namespace toolbox
