#include "franckhertz/settings_file.h"

#include <cstdint>

#include "machine/dos.h"
#include "toolbox/conversion.h"

namespace franckhertz {

namespace {

using toolbox::cp;
using toolbox::IniFile;
using toolbox::ShortString;

// Keys carry their type in their name.
const ShortString kKeySprungwert = "Sprungwert (Real)";
const ShortString kKeyAnfangsUb = "Anfangs_Ub (Real)";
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

// The editor looked for along PATH when the file names none.
constexpr std::string_view kDefaultEditor = "edit.com";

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

void writeSettingsFile(IniFile& file, FranckHertzSettings& s) {
  writeReal(kKeySprungwert, s.Sprungwert, 4, 1, "Bsp: 4.9 für E_übergang = 4.9 eV", file);
  writeReal(kKeyAnfangsUb, s.Anfangs_Ub, 4, 1, "Startwert für die Beschleunigunssp.", file);
  writeReal(kKeySchrittweite, s.Schrittweite_für_Spannung, 4, 1,
            "In dieser Schrittweite läßt sich mit \"+\" und \"-\" UB verändern", file);
  writeReal(kKeyGegenSpannung, s.Gegen_Spannung, 3, 1,
            " Hierüber läßt sich das Gegenfeld einstellen", file);
  writeReal(kKeyDeltaT, s.Delta_T, 9, 7, "je dichter umso langsamer aber auch feiner ", file);
  writeInteger(kKeyGasDichte, s.Gas_Dichte,
               "je geringer umso öfter, Bsp.: bei 1 geschieht bei jedem 2., bei 3 bei jedem 4 "
               "ein Zusammenstoß",
               file);
  writeInteger(kKeyElektronenZahl, s.Elektonen_Zahl,
               "Anzahl der Elektronenbahnen ( nicht größer als 100)", file);
  // Each comment goes directly behind the key, so the one inserted first
  // ends up last.
  writeInteger(kKeyWinkel, s.Winkel_Abweichung,
               "---------- diese Werte mit äußerster Vorsicht ändern ! -----------", file);
  toolbox::iniWriteComment(kKeyWinkel,
                           cp("Bei Zusammenstößen der Winkel der größtmöglichen Abweichung"), file);
  writeReal(kKeyD, s.d, 8, 4, "Abstand der Kondensatorplatten", file);
  writeReal(kKeyAnpassFaktor, s.Anpass_Faktor, 8, 3,
            "Hierüber und mit d (Real) läßt sich das Programm so einstellen, daß die "
            "Berechnungen mit den Versuchen übereinstimmen",
            file);

  toolbox::ensureDriverDirectory(kEditorProfile, s.driverDirectory, file);
  toolbox::iniWriteString(kKeyDriverDirectory, s.driverDirectory, file);
  toolbox::iniWriteComment(kKeyDriverDirectory, "Pfad zu den BGI-Dateien", file);
  toolbox::iniWriteString(kKeyEditor, "", file);
  toolbox::iniWriteComment(kKeyEditor, "Pfadangabe des bevorzugten Editors", file);
}

void loadSettings(FranckHertzSettings& s) {
  IniFile file;
  file.fileName = ShortString(kSettingsFileName);
  if (!toolbox::fileExists(file.fileName, 0)) {
    writeSettingsFile(file, s);
    return;
  }

  // This order decides in which order missing keys are reported.
  s.Sprungwert = toolbox::iniReadReal(kKeySprungwert, file);
  s.Anfangs_Ub = toolbox::iniReadReal(kKeyAnfangsUb, file);
  s.Delta_T = toolbox::iniReadReal(kKeyDeltaT, file);
  if (s.Delta_T < kMinDeltaT) s.Delta_T = kMinDeltaT;

  s.Gas_Dichte = toolbox::lowUint16(toolbox::iniReadInteger(kKeyGasDichte, file));
  s.d = toolbox::iniReadReal(kKeyD, file);
  s.Anpass_Faktor = toolbox::iniReadReal(kKeyAnpassFaktor, file);

  s.Elektonen_Zahl = toolbox::lowUint16(toolbox::iniReadInteger(kKeyElektronenZahl, file));
  if (s.Elektonen_Zahl > kMaxElectrons) s.Elektonen_Zahl = kMaxElectrons;

  s.Winkel_Abweichung = toolbox::lowUint16(toolbox::iniReadInteger(kKeyWinkel, file));
  s.Gegen_Spannung = toolbox::iniReadReal(kKeyGegenSpannung, file);
  s.Schrittweite_für_Spannung = toolbox::iniReadReal(kKeySchrittweite, file);

  s.driverDirectory = toolbox::iniReadString(kKeyDriverDirectory, file);
  if (s.driverDirectory.empty()) {
    toolbox::ensureDriverDirectory(kEditorProfile, s.driverDirectory, file);
  }

  s.editorPath = toolbox::iniReadString(kKeyEditor, file);
  if (s.editorPath.empty()) {
    s.editorPath = dos::fsearch(kDefaultEditor, dos::getenv("PATH"));
  }
}

}  // namespace franckhertz
