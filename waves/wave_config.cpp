#include "waves/wave_config.h"

#include <optional>

#include "machine/dos.h"
#include "toolbox/conversion.h"
#include "toolbox/screen.h"
#include "toolbox/settings.h"
#include "waves/longitudinal_wave.h"
#include "waves/marks.h"

namespace waves {

namespace {

using toolbox::ShortString;

constexpr const char* kLongitudinalPeriodKey = "Longitudinal_Periode";
constexpr const char* kTransversalPeriodKey = "Transversal_Periode";
constexpr const char* kDriverDirectoryKey = "BGI-Pfad";
constexpr const char* kEditorKey = "Editor";
constexpr const char* kSpacingKey = "Abstand_Longitudinal";
constexpr const char* kMarkedParticleKey = "Markiertes_Teilchen";
constexpr const char* kEditorProgram = "edit.com";

// How much of a refused value the message repeats.
constexpr std::size_t kShownValueLength = 20;

// The largest period that stays a 16-bit number once it is made even.
constexpr std::uint16_t kMaxPeriod = 65534;

// An odd period becomes the next even one; 65535 wraps to 0 and is then
// refused like a 0 in the file.
std::uint16_t madeEven(std::uint16_t period) {
  return (period & 1u) ? static_cast<std::uint16_t>(period + 1) : period;
}

// The message for a value the pictures cannot use, with what is used in
// its place.
void reportRefused(const char* key, const ShortString& valueRead, int lowest, int highest,
                   const ShortString& consequence) {
  toolbox::showMessage(ShortString(key) + "=" + valueRead.substr(0, kShownValueLength) + " in \"" +
                       kSettingsFile + "\" ist nicht verwendbar.;" + "Erlaubt sind die Werte " +
                       toolbox::intToText(lowest) + " bis " + toolbox::intToText(highest) + ",;" +
                       consequence + " CENTERED");
}

void reportRefused(const char* key, std::int32_t valueRead, int lowest, int highest,
                   int defaultValue) {
  reportRefused(key, toolbox::intToText(valueRead), lowest, highest,
                "es gilt der Standardwert " + toolbox::intToText(defaultValue) + ".");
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

// The marked particle: a key that only a teacher or a prepared experiment
// writes. Missing or empty, it means none and is not reported; a value
// that names no particle on the screen is reported like the other refused
// values.
std::uint16_t readMarkedParticle(std::uint16_t spacingPx) {
  const std::optional<ShortString> valueRead =
      toolbox::iniFindValue(kSettingsFile, kMarkedParticleKey);
  if (!valueRead || toolbox::trimBlanks(*valueRead).empty()) return kNoMarkedParticle;
  const int highest = highestMarkableParticle(spacingPx);
  std::int32_t particle = 0;
  if (!toolbox::tryTextToInt(*valueRead, particle) || particle < 0 || particle > highest) {
    reportRefused(kMarkedParticleKey, *valueRead, 0, highest, "es wird kein Teilchen markiert.");
    return kNoMarkedParticle;
  }
  return static_cast<std::uint16_t>(particle);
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
    settings.Markiertes_Teilchen = readMarkedParticle(settings.Abstand_Longitudinal);
    return;
  }
  settings.Longitudinal_Periode = madeEven(kDefaultPeriod);
  settings.Transversal_Periode = madeEven(kDefaultPeriod);
  settings.BGI_Pfad.clear();
  settings.Editor = toolbox::toShortString(dos::fsearch(kEditorProgram, dos::getenv("PATH")));
  settings.Abstand_Longitudinal = kDefaultSpacingPx;
  settings.Markiertes_Teilchen = kNoMarkedParticle;
  // An unusable file (the user was told) is left alone.
  if (state == toolbox::SettingsFileState::kUnusable) return;
  toolbox::iniWriteInteger(kLongitudinalPeriodKey, settings.Longitudinal_Periode, file);
  toolbox::iniWriteInteger(kTransversalPeriodKey, settings.Transversal_Periode, file);
  toolbox::iniWriteString(kDriverDirectoryKey, settings.BGI_Pfad, file);
  toolbox::iniWriteString(kEditorKey, settings.Editor, file);
  toolbox::iniWriteInteger(kSpacingKey, settings.Abstand_Longitudinal, file);
}

}  // namespace waves
