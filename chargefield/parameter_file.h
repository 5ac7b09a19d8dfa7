// The record file "Lad_bild.rec": the last parameters between runs, one
// 24-byte record of little-endian integers.
#pragma once

#include <array>
#include <cstdint>

#include "chargefield/field_parameters.h"

namespace chargefield {

constexpr char kParameterFileName[] = "Lad_bild.rec";
constexpr std::size_t kParameterRecordBytes = 24;

using ParameterRecord = std::array<std::uint8_t, kParameterRecordBytes>;

// The record's byte layout: the four positions (32 bits each), the two
// charges and the probe sign (16 bits each), the colour mode and the
// resolution flag (one byte each). The sign character is not stored.
ParameterRecord encodeParameters(const FieldParameters& p);
// Copies the stored fields into p; every other field of p stays.
void decodeParameters(const ParameterRecord& record, FieldParameters& p);

// Fills parameters from the file, which is only read. A missing file, or
// one shorter than a record, is (re)written from the values in memory.
void loadParameters(FieldParameters& parameters);

// Writes parameters as a file of exactly one record, which takes the old
// file's place in one step. A file that cannot be written (read-only, or a
// full disk) stays as it was; the user is told once, and the program goes
// on with the values in memory.
void saveParameters(const FieldParameters& parameters);

}  // namespace chargefield
