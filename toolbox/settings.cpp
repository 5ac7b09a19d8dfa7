// Settings files of key=value lines, the file test, the driver directory
// prompt and the external editor.
#include "toolbox/settings.h"

#include <set>
#include <string>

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
  void addLine(const ShortString& line) {
    text_ += line;
    text_ += kLineEnd;
  }
  const std::string& bytes() const { return text_; }

 private:
  std::string text_;
};

// Reads fileName line by line; for each line, `transform` adds what goes
// into the new file. Then the new file takes the old one's place in one
// step (saveFileContents).
template <class Transform>
void rewriteFile(const ShortString& fileName, Transform transform,
                 const ShortString& appendIfUnchanged) {
  FileText text;
  dos::TextFile source(fileName);
  source.reset();
  while (!source.eof()) transform(source.readLine(), text);
  source.close();
  if (!appendIfUnchanged.empty() && !replacedFlag) text.addLine(appendIfUnchanged);
  saveFileContents(fileName, text.bytes());
}

// The files whose failed save the user has been told about in this run
// (upper-cased names).
std::set<ShortString>& reportedFiles() {
  static std::set<ShortString> files;
  return files;
}

ShortString quoted(const ShortString& fileName) { return toShortString("\"" + fileName + "\""); }

// The message for a file that could not be saved: a read-only file, a
// directory where it cannot be created, or a failed write with its reason.
ShortString saveFailureMessage(const ShortString& fileName, bool existed,
                               const dos::FileResult& result) {
  const bool refused = result.code == dos::kAccessDenied || result.code == dos::kPathNotFound;
  if (refused && existed) {
    return toShortString(cp("Die Datei ") + quoted(fileName) + cp(" ist schreibgeschützt.;") +
                         cp("Änderungen daran werden nicht gespeichert. CENTERED"));
  }
  if (refused) {
    return toShortString(cp("Im Verzeichnis kann ") + quoted(fileName) +
                         cp(" nicht angelegt werden.;Das Programm arbeitet mit seinen ") +
                         cp("Standardwerten,;Änderungen werden nicht gespeichert. CENTERED"));
  }
  return toShortString(cp("Die Einstellungen konnten nicht in ") + quoted(fileName) +
                       cp(" gespeichert werden:;") + result.reason + ".;" +
                       cp(existed ? "Die bisherige Datei bleibt unverändert. CENTERED"
                                  : "Das Programm arbeitet ohne gespeicherte Datei weiter. "
                                    "CENTERED"));
}

bool assigned(const IniFile& file) {
  if (!file.fileName.empty()) return true;
  showMessage(ShortString(kNoFileAssigned));
  return false;
}

}  // namespace

bool saveFileContents(const ShortString& fileName, std::string_view bytes) {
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
  replacedFlag = false;
}

}  // namespace internal

bool fileExists(const ShortString& name, std::uint8_t attributes) {
  return dos::findfirst(name, attributes == 0 ? dos::kArchive : attributes).has_value();
}

namespace {

// The value of the first matching line of an existing file.
std::optional<ShortString> findValue(const ShortString& fileName, const ShortString& key) {
  const ShortString upperKey = upperCaseText(key);
  std::optional<ShortString> result;
  dos::TextFile file(fileName);
  file.reset();
  while (!file.eof() && !result) {
    ShortString line = file.readLine();
    const std::size_t at = matchPosition(line, upperKey);
    if (at != ShortString::npos) {
      line.erase(at, key.size() + 1);
      result = line;
    }
  }
  file.close();
  return result;
}

}  // namespace

ShortString iniLookup(const ShortString& fileName, const ShortString& key) {
  if (!fileExists(fileName, dos::kArchive)) {
    showMessage(toShortString("Ini-Datei: " + fileName + " existiert nicht"));
    return {};
  }
  std::optional<ShortString> value = findValue(fileName, key);
  if (!value) {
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
      [&](const ShortString& line, FileText& out) {
        if (matchPosition(line, upperKey) != ShortString::npos) {
          out.addLine(newLine);
          replacedFlag = true;
        } else {
          out.addLine(line);
        }
      },
      newLine);
}

void iniInsertComment(const ShortString& fileName, const ShortString& key,
                      const ShortString& comment) {
  if (!fileExists(fileName, dos::kArchive)) return;
  const ShortString upperKey = upperCaseText(key);
  const ShortString commentLine = toShortString("#" + comment);
  rewriteFile(fileName,
              [&](const ShortString& line, FileText& out) {
                out.addLine(line);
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
