// chargefield's record file with any bytes in it: loading takes a complete
// record as it is and rewrites a short one, saving and loading again gives
// the same values, and the picture's scan, palette and marks take whatever
// the record held. The record file lives in memory.
#include <string>

#include "chargefield/colour_modes.h"
#include "chargefield/field_picture.h"
#include "chargefield/parameter_file.h"
#include "chargefield/vga_screen.h"
#include "fuzz_support.h"
#include "machine/host/memory_files.h"

namespace {

using chargefield::FieldParameters;
using chargefield::ParameterRecord;

// Copies the leading bytes of the stored file into a zeroed record, one byte per element; it is
// only called once stored holds at least a full record, so bytes beyond the record are ignored.
ParameterRecord recordFrom(std::string_view bytes) {
  ParameterRecord record{};
  for (std::size_t i = 0; i < record.size() && i < bytes.size(); ++i) {
    record[i] = static_cast<std::uint8_t>(bytes[i]);
  }
  return record;
}

// A grid of points over the picture.
void probeField(const FieldParameters& p) {
  // Steps of 53 and 37 give x = 0, 53, …, 318 and y = 0, 37, …, 185: 7 by 6 = 42 points inside 320
  // by 200.
  for (std::int32_t x = 0; x < 320; x += 53) {
    for (std::int32_t y = 0; y < 200; y += 37) {
      // The field value is only taken at points outside both spheres.
      if (!chargefield::insideEitherSphere(x, y, p)) (void)chargefield::fieldValue(x, y, p);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Kept across runs but cleared each time, so no file from an earlier input remains.
  static host::MemoryFileSystem files;
  const host::UseFileSystem inMemory(files);
  files.clear();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The first byte is not stored; its low bit picks the palette direction instead. An empty input
  // leaves no file at all.
  if (!bytes.empty()) files.writeFile(chargefield::kParameterFileName, bytes.substr(1));
  const bool reversed = !bytes.empty() && (bytes[0] & 1) != 0;
  const std::string_view stored = bytes.empty() ? bytes : bytes.substr(1);

  const int code = fuzzing::runOnMachine([&] {
    FieldParameters parameters;
    const ParameterRecord defaults = chargefield::encodeParameters(FieldParameters{});
    chargefield::loadParameters(parameters);
    const ParameterRecord loaded = chargefield::encodeParameters(parameters);
    if (stored.size() >= chargefield::kParameterRecordBytes) {
      FieldParameters expected;
      chargefield::decodeParameters(recordFrom(stored), expected);
      fuzzing::check(loaded == chargefield::encodeParameters(expected), "record read wrongly");
    } else {
      // A short record, or no file, keeps the default values and must be rewritten at full record
      // size.
      fuzzing::check(loaded == defaults, "a short record changed the values");
      fuzzing::check(host::fileStatus(chargefield::kParameterFileName)->size ==
                         chargefield::kParameterRecordBytes,
                     "a short record was not rewritten");
    }

    chargefield::saveParameters(parameters);
    FieldParameters readBack;
    chargefield::loadParameters(readBack);
    fuzzing::check(chargefield::encodeParameters(readBack) == loaded,
                   "saved record reads back differently");

    const FieldParameters& p = readBack;
    // The mode is set before reading the palette, so biosPalette holds that mode's colours.
    chargefield::vgaSetMode13h();
    chargefield::DacPalette biosPalette{};
    chargefield::vgaReadPalette(biosPalette);
    (void)chargefield::scanMaximum(p);
    (void)chargefield::makePalette(p.colourMode, reversed, biosPalette);
    probeField(p);
    chargefield::drawOverlays(p);
  });
  // -1 means the lambda returned; any other code means the program ended early.
  fuzzing::check(code == -1, "the record ended the program with " + std::to_string(code));
  return 0;
}
