/*
 * Turns the parameters into one fixed 24-byte record and back, and moves that record between
 * memory and the parameter file. Encoding writes each integer least significant byte first at a
 * fixed offset. Decoding reads the same offsets, so the two functions must keep identical layouts.
 * Loading asks the toolbox about the file's state and reads the file only when it is usable. When
 * the file is missing or short, loading saves the values in memory instead.
 */
#include "chargefield/parameter_file.h"

#include <string_view>

#include "machine/dos.h"
#include "toolbox/settings.h"

namespace chargefield {

namespace {

// Writes the low byte first and shifts right eight bits per step. Shifting an unsigned copy keeps
// a negative value's sign bits from spreading: int16 -2 (0xFFFE) gives the bytes FE, FF.
template <class Int>
void putLittleEndian(ParameterRecord& record, std::size_t offset, Int value) {
  auto bits = static_cast<std::make_unsigned_t<Int>>(value);
  for (std::size_t i = 0; i < sizeof(Int); ++i) {
    record[offset + i] = static_cast<std::uint8_t>(bits & 0xFF);
    bits = static_cast<std::make_unsigned_t<Int>>(bits >> 8);
  }
}

// Walks the bytes from the highest offset down and shifts the result left before each one. Bytes
// FE, FF rebuild 0xFFFE, which the final cast turns back into -2.
template <class Int>
Int getLittleEndian(const ParameterRecord& record, std::size_t offset) {
  std::make_unsigned_t<Int> bits = 0;
  for (std::size_t i = sizeof(Int); i-- > 0;) {
    bits = static_cast<std::make_unsigned_t<Int>>((bits << 8) | record[offset + i]);
  }
  return static_cast<Int>(bits);
}

}  // namespace

ParameterRecord encodeParameters(const FieldParameters& p) {
  ParameterRecord record{};
  putLittleEndian<std::int32_t>(record, 0, p.sphere1X);
  putLittleEndian<std::int32_t>(record, 4, p.sphere1Y);
  putLittleEndian<std::int32_t>(record, 8, p.sphere2X);
  putLittleEndian<std::int32_t>(record, 12, p.sphere2Y);
  putLittleEndian<std::int16_t>(record, 16, p.charge1);
  putLittleEndian<std::int16_t>(record, 18, p.charge2);
  putLittleEndian<std::int16_t>(record, 20, p.probeSign);
  record[22] = p.colourMode;
  record[23] = p.highResolution ? 1 : 0;
  return record;
}

void decodeParameters(const ParameterRecord& record, FieldParameters& p) {
  p.sphere1X = getLittleEndian<std::int32_t>(record, 0);
  p.sphere1Y = getLittleEndian<std::int32_t>(record, 4);
  p.sphere2X = getLittleEndian<std::int32_t>(record, 8);
  p.sphere2Y = getLittleEndian<std::int32_t>(record, 12);
  p.charge1 = getLittleEndian<std::int16_t>(record, 16);
  p.charge2 = getLittleEndian<std::int16_t>(record, 18);
  p.probeSign = getLittleEndian<std::int16_t>(record, 20);
  p.colourMode = record[22];
  p.highResolution = record[23] != 0;
}

void saveParameters(const FieldParameters& parameters) {
  const ParameterRecord record = encodeParameters(parameters);
  toolbox::saveFileContents(
      kParameterFileName,
      std::string_view(reinterpret_cast<const char*>(record.data()), record.size()));
}

void loadParameters(FieldParameters& parameters) {
  switch (toolbox::checkSettingsFile(kParameterFileName)) {
    case toolbox::SettingsFileState::kMissing:
      saveParameters(parameters);
      return;
    case toolbox::SettingsFileState::kUnusable:
      return;  // the values in memory; the file is never written in this run
    case toolbox::SettingsFileState::kUsable:
      break;
  }
  ParameterRecord record{};
  dos::BinaryFile file(kParameterFileName);
  file.resetForReading();
  // A read that returns fewer than 24 bytes counts as incomplete, and the partial record is then
  // not decoded.
  const bool complete = file.read(record.data(), record.size()) == record.size();
  file.close();
  if (complete) {
    decodeParameters(record, parameters);
  } else {
    // An incomplete file is overwritten with the values in memory, just as a missing one is
    // written.
    saveParameters(parameters);
  }
}

}  // namespace chargefield
