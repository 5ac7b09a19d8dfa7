/*
 * Reads and writes the settings file ELK.ini, mapping each FranckHertzSettings field to a key
 * whose name carries its type. loadSettings first asks for the file's state. A missing file is
 * created from the values already in memory. An unusable one leaves those values and only fills in
 * the driver directory and editor path. A usable one is read key by key, with the threshold, time
 * step and electron count kept within limits. The writers pair every value with an explanatory
 * comment line. Both paths fall back to ensureDriverDirectory and a PATH search for the editor.
 */
#include "franckhertz/settings_file.h"

#include <cstdint>

#include "machine/dos.h"
#include "toolbox/conversion.h"
#include "toolbox/screen.h"

namespace franckhertz {

namespace {

using toolbox::cp;
using toolbox::IniFile;
using toolbox::ShortString;

// Keys carry their type in their name.
const ShortString kKeySprungwert = "Sprungwert (Real)";
const ShortString kKeyAnfangsUb = "Anfangs_Ub (Real)";
// Only this key holds a non-ASCII letter, so only it goes through cp, as the German comment texts
// below do.
const ShortString kKeySchrittweite = cp("Schrittweite_für_Spannung (Real)");
const ShortString kKeyGegenSpannung = "Gegen_Spannung (Real)";
const ShortString kKeyDeltaT = "Delta_T (Real)";
const ShortString kKeyGasDichte = "Gas_Dichte (Word)";
const ShortString kKeyElektronenZahl = "Elektonen_Zahl (Word)";
const ShortString kKeyWinkel = "Winkel_Abweichung (Word)";
const ShortString kKeyD = "d (Real)";
const ShortString kKeyAnpassFaktor = "Anpass_Faktor (Real)";
const ShortString kKeyDriverDirectory = "BGI_Pfad";
const ShortString kKeyEditor = "Edit_Pfad";

// The threshold read from the file, or the default with a message: at
// 0 eV or below an electron restarts at every collision and barely moves.
// A missing key was reported already and reads as 0, as every missing key.
toolbox::Real48 readSprungwert(IniFile& file) {
  const toolbox::Real48 value = toolbox::iniReadReal(kKeySprungwert, file);
  // A found value of 0 or below falls through to the message; a missing key returns its 0 here, so
  // it is not reported a second time.
  if (value > 0 || !file.lastFound) return value;
  // The default comes from a value-initialised settings struct, so it always follows that struct's
  // member initialiser.
  const toolbox::Real48 defaultValue = FranckHertzSettings{}.Sprungwert;
  toolbox::showMessage(
      toolbox::toShortString(kKeySprungwert + "=" + toolbox::realToText(value, 0, 1) + " in \"" +
                             ShortString(kSettingsFileName) + cp("\" ist nicht verwendbar.;") +
                             cp("Erlaubt sind Werte über 0,;es gilt der Standardwert ") +
                             toolbox::realToText(defaultValue, 0, 1) + ". CENTERED"));
  // Example: a file with "Sprungwert (Real)=-2" shows "-2.0" in the message and leaves the default
  // in the settings.
  return defaultValue;
}

// The editor looked for along PATH when the file names none.
constexpr std::string_view kDefaultEditor = "edit.com";

// Writes the value with the given field width and decimals, then places the comment directly
// behind the key.
void writeReal(const ShortString& key, toolbox::Real48 value, std::uint8_t width,
               std::uint8_t decimals, std::string_view comment, IniFile& file) {
  toolbox::iniWriteReal(key, value, width, decimals, file);
  toolbox::iniWriteComment(key, cp(comment), file);
}

void writeInteger(const ShortString& key, std::int32_t value, std::string_view comment,
                  IniFile& file) {
  toolbox::iniWriteInteger(key, value, file);
  toolbox::iniWriteComment(key, cp(comment), file);
}

}  // namespace

void writeSettingsFile(IniFile& file, FranckHertzSettings& settings) {
  // The widths and decimals here fix how the numbers look in a newly written file, for example
  // Delta_T with 7 decimals.
  writeReal(kKeySprungwert, settings.Sprungwert, 4, 1, "Bsp: 4.9 für E_übergang = 4.9 eV", file);
  writeReal(kKeyAnfangsUb, settings.Anfangs_Ub, 4, 1, "Startwert für die Beschleunigunssp.", file);
  writeReal(kKeySchrittweite, settings.Schrittweite_für_Spannung, 4, 1,
            "In dieser Schrittweite läßt sich mit \"+\" und \"-\" UB verändern", file);
  writeReal(kKeyGegenSpannung, settings.Gegen_Spannung, 3, 1,
            " Hierüber läßt sich das Gegenfeld einstellen", file);
  writeReal(kKeyDeltaT, settings.Delta_T, 9, 7, "je dichter umso langsamer aber auch feiner ",
            file);
  writeInteger(kKeyGasDichte, settings.Gas_Dichte,
               "je geringer umso öfter, Bsp.: bei 1 geschieht bei jedem 2., bei 3 bei jedem 4 "
               "ein Zusammenstoß",
               file);
  writeInteger(kKeyElektronenZahl, settings.Elektonen_Zahl,
               "Anzahl der Elektronenbahnen ( nicht größer als 100)", file);
  // Each comment goes directly behind the key, so the one inserted first
  // ends up last.
  writeInteger(kKeyWinkel, settings.Winkel_Abweichung,
               "---------- diese Werte mit äußerster Vorsicht ändern ! -----------", file);
  // Because it is inserted after the warning line, this sentence stands directly under the key and
  // the warning follows it.
  toolbox::iniWriteComment(kKeyWinkel,
                           cp("Bei Zusammenstößen der Winkel der größtmöglichen Abweichung"), file);
  writeReal(kKeyD, settings.d, 8, 4, "Abstand der Kondensatorplatten", file);
  writeReal(kKeyAnpassFaktor, settings.Anpass_Faktor, 8, 3,
            "Hierüber und mit d (Real) läßt sich das Programm so einstellen, daß die "
            "Berechnungen mit den Versuchen übereinstimmen",
            file);

  // This may fill settings.driverDirectory first, so the line written next records the directory
  // actually found.
  toolbox::ensureDriverDirectory(kEditorProfile, settings.driverDirectory, file);
  toolbox::iniWriteString(kKeyDriverDirectory, settings.driverDirectory, file);
  toolbox::iniWriteComment(kKeyDriverDirectory, "Pfad zu den BGI-Dateien", file);
  // The editor key is always written empty, so a later load takes the PATH search at the end of
  // loadSettings.
  toolbox::iniWriteString(kKeyEditor, "", file);
  toolbox::iniWriteComment(kKeyEditor, "Pfadangabe des bevorzugten Editors", file);
}

void loadSettings(FranckHertzSettings& settings) {
  IniFile file;
  file.fileName = ShortString(kSettingsFileName);
  switch (toolbox::checkSettingsFile(file.fileName)) {
    case toolbox::SettingsFileState::kMissing:
      // The values just written are the ones in memory, so nothing is read back in this run.
      writeSettingsFile(file, settings);
      return;
    case toolbox::SettingsFileState::kUnusable:
      // The defaults, as for a new file; the file itself is left alone
      // (nothing is written to it in this run).
      toolbox::ensureDriverDirectory(kEditorProfile, settings.driverDirectory, file);
      // Same fallback as an empty Edit_Pfad on a usable file: edit.com searched along PATH.
      settings.editorPath = dos::fsearch(kDefaultEditor, dos::getenv("PATH"));
      return;
    case toolbox::SettingsFileState::kUsable:
      break;
  }

  // This order decides in which order missing keys are reported.
  settings.Sprungwert = readSprungwert(file);
  settings.Anfangs_Ub = toolbox::iniReadReal(kKeyAnfangsUb, file);
  settings.Delta_T = toolbox::iniReadReal(kKeyDeltaT, file);
  // A missing key (0), a zero or a negative step all become kMinDeltaT, so the time step is never
  // below it after loading.
  if (settings.Delta_T < kMinDeltaT) settings.Delta_T = kMinDeltaT;

  // The integer read is narrowed to the 16-bit field through lowUint16.
  settings.Gas_Dichte = toolbox::lowUint16(toolbox::iniReadInteger(kKeyGasDichte, file));
  settings.d = toolbox::iniReadReal(kKeyD, file);
  settings.Anpass_Faktor = toolbox::iniReadReal(kKeyAnpassFaktor, file);

  settings.Elektonen_Zahl = toolbox::lowUint16(toolbox::iniReadInteger(kKeyElektronenZahl, file));
  // Counts above kMaxElectrons are cut to it; smaller counts, 0 included, stay as read.
  if (settings.Elektonen_Zahl > kMaxElectrons) settings.Elektonen_Zahl = kMaxElectrons;

  settings.Winkel_Abweichung = toolbox::lowUint16(toolbox::iniReadInteger(kKeyWinkel, file));
  settings.Gegen_Spannung = toolbox::iniReadReal(kKeyGegenSpannung, file);
  settings.Schrittweite_für_Spannung = toolbox::iniReadReal(kKeySchrittweite, file);

  settings.driverDirectory = toolbox::iniReadString(kKeyDriverDirectory, file);
  // Both a missing key and an empty value lead here to ensureDriverDirectory.
  if (settings.driverDirectory.empty()) {
    toolbox::ensureDriverDirectory(kEditorProfile, settings.driverDirectory, file);
  }

  settings.editorPath = toolbox::iniReadString(kKeyEditor, file);
  if (settings.editorPath.empty()) {
    settings.editorPath = dos::fsearch(kDefaultEditor, dos::getenv("PATH"));
  }
}

}  // namespace franckhertz
