#include "waves/wave_config.h"

#include "machine/dos.h"
#include "toolbox/conversion.h"
#include "toolbox/screen.h"
#include "toolbox/settings.h"
#include "waves/longitudinal_wave.h"

namespace waves {

namespace {

using toolbox::ShortString;

constexpr const char* kLongitudinalPeriodKey = "Longitudinal_Periode";
constexpr const char* kTransversalPeriodKey = "Transversal_Periode";
constexpr const char* kDriverDirectoryKey = "BGI-Pfad";
constexpr const char* kEditorKey = "Editor";
constexpr const char* kSpacingKey = "Abstand_Longitudinal";
constexpr const char* kEditorProgram = "edit.com";

// The largest period that stays a 16-bit number once it is made even.
constexpr std::uint16_t kMaxPeriod = 65534;

// An odd period becomes the next even one; 65535 wraps to 0 and is then
// refused like a 0 in the file.
std::uint16_t madeEven(std::uint16_t period) {
  return (period & 1u) ? static_cast<std::uint16_t>(period + 1) : period;
}

void reportRefused(const char* key, std::int32_t valueRead, int lowest, int highest,
                   int defaultValue) {
  toolbox::showMessage(ShortString(key) + "=" + toolbox::intToText(valueRead) + " in \"" +
                       kSettingsFile + "\" ist nicht verwendbar.;" + "Erlaubt sind die Werte " +
                       toolbox::intToText(lowest) + " bis " + toolbox::intToText(highest) +
                       ",;es gilt der Standardwert " + toolbox::intToText(defaultValue) +
                       ". CENTERED");
}

// A period read from the file: low 16 bits, made even, 0 refused.
std::uint16_t readPeriod(const char* key, toolbox::IniFile& file) {
  const std::int32_t valueRead = toolbox::iniReadInteger(key, file);
  const std::uint16_t period = madeEven(static_cast<std::uint16_t>(valueRead));
  if (period == 0) {
    reportRefused(key, valueRead, 1, kMaxPeriod, kDefaultPeriod);
    return kDefaultPeriod;
  }
  return period;
}

// The spacing keeps 640 div d within the 60 particles and the inner ring's
// radius positive.
std::uint16_t readSpacing(toolbox::IniFile& file) {
  const std::int32_t valueRead = toolbox::iniReadInteger(kSpacingKey, file);
  const auto spacing = static_cast<std::uint16_t>(valueRead);
  if (spacing < kMinSpacingPx || spacing > kMaxSpacingPx) {
    reportRefused(kSpacingKey, valueRead, kMinSpacingPx, kMaxSpacingPx, kDefaultSpacingPx);
    return kDefaultSpacingPx;
  }
  return spacing;
}

}  // namespace

void loadWaveSettings(WaveSettings& settings) {
  toolbox::IniFile file;
  file.fileName = kSettingsFile;
  const toolbox::SettingsFileState state = toolbox::checkSettingsFile(kSettingsFile);
  if (state == toolbox::SettingsFileState::kUsable) {
    settings.Longitudinal_Periode = readPeriod(kLongitudinalPeriodKey, file);
    settings.Transversal_Periode = readPeriod(kTransversalPeriodKey, file);
    settings.BGI_Pfad = toolbox::iniReadString(kDriverDirectoryKey, file);
    settings.Editor = toolbox::iniReadString(kEditorKey, file);
    settings.Abstand_Longitudinal = readSpacing(file);
    return;
  }
  settings.Longitudinal_Periode = madeEven(kDefaultPeriod);
  settings.Transversal_Periode = madeEven(kDefaultPeriod);
  settings.BGI_Pfad.clear();
  settings.Editor = toolbox::toShortString(dos::fsearch(kEditorProgram, dos::getenv("PATH")));
  settings.Abstand_Longitudinal = kDefaultSpacingPx;
  // An unusable file (the user was told) is left alone.
  if (state == toolbox::SettingsFileState::kUnusable) return;
  toolbox::iniWriteInteger(kLongitudinalPeriodKey, settings.Longitudinal_Periode, file);
  toolbox::iniWriteInteger(kTransversalPeriodKey, settings.Transversal_Periode, file);
  toolbox::iniWriteString(kDriverDirectoryKey, settings.BGI_Pfad, file);
  toolbox::iniWriteString(kEditorKey, settings.Editor, file);
  toolbox::iniWriteInteger(kSpacingKey, settings.Abstand_Longitudinal, file);
}

}  // namespace waves
