// Settings files of key=value lines, the file test, the driver directory
// prompt and the external editor.
#include "toolbox/settings.h"

#include "machine/crt.h"
#include "machine/dos.h"
#include "toolbox/conversion.h"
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

ShortString keyLine(const ShortString& key, const ShortString& value) {
  return toShortString(key + "=" + value);
}

// Copies fileName through the temporary file; for each line, `transform`
// writes what goes into the new file. Then the complete new file, flushed
// to the disk, takes the old one's place in one step, so that at every
// moment either the old or the new file is there whole.
template <class Transform>
void rewriteThroughTemporary(const ShortString& fileName, Transform transform,
                             const ShortString& appendIfUnchanged) {
  dos::TextFile source(fileName);
  source.reset();
  dos::TextFile temporary(kTempIniFile);
  temporary.rewrite();
  while (!source.eof()) transform(source.readLine(), temporary);
  if (!appendIfUnchanged.empty() && !replacedFlag) temporary.writeLine(appendIfUnchanged);
  source.close();
  temporary.flush();
  temporary.close();
  dos::replaceFile(kTempIniFile, fileName);
}

bool assigned(const IniFile& file) {
  if (!file.fileName.empty()) return true;
  showMessage(ShortString(kNoFileAssigned));
  return false;
}

}  // namespace

bool fileExists(const ShortString& name, std::uint8_t attributes) {
  return dos::findfirst(name, attributes == 0 ? dos::kArchive : attributes).has_value();
}

ShortString iniLookup(const ShortString& fileName, const ShortString& key) {
  if (!fileExists(fileName, dos::kArchive)) {
    showMessage(toShortString("Ini-Datei: " + fileName + " existiert nicht"));
    return {};
  }
  const ShortString upperKey = upperCaseText(key);
  ShortString result;
  bool found = false;
  dos::TextFile file(fileName);
  file.reset();
  while (!file.eof() && !found) {
    ShortString line = file.readLine();
    const std::size_t at = matchPosition(line, upperKey);
    if (at != ShortString::npos) {
      line.erase(at, key.size() + 1);
      result = line;
      found = true;
    }
  }
  file.close();
  if (!found) {
    showMessage(toShortString("Achtung: Wert " + key + ";nicht gefunden!;" +
                              "Vielleicht falsche Schreibweise! CENTERED"));
    return {};
  }
  return result;
}

void iniWriteRaw(const ShortString& fileName, const ShortString& key, const ShortString& value) {
  replacedFlag = false;
  const ShortString newLine = keyLine(key, value);
  if (!fileExists(fileName, dos::kArchive)) {
    dos::TextFile file(fileName);
    file.rewrite();
    file.writeLine(newLine);
    file.flush();
    file.close();
    return;
  }
  const ShortString upperKey = upperCaseText(key);
  rewriteThroughTemporary(
      fileName,
      [&](const ShortString& line, dos::TextFile& out) {
        if (matchPosition(line, upperKey) != ShortString::npos) {
          out.writeLine(newLine);
          replacedFlag = true;
        } else {
          out.writeLine(line);
        }
      },
      newLine);
}

void iniInsertComment(const ShortString& fileName, const ShortString& key,
                      const ShortString& comment) {
  if (!fileExists(fileName, dos::kArchive)) return;
  const ShortString upperKey = upperCaseText(key);
  const ShortString commentLine = toShortString("#" + comment);
  rewriteThroughTemporary(fileName,
                          [&](const ShortString& line, dos::TextFile& out) {
                            out.writeLine(line);
                            if (matchPosition(line, upperKey) != ShortString::npos)
                              out.writeLine(commentLine);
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
