// The key script of headless runs (SIM_KEYS, SIM_KEYS_FILE, the tests'
// scripts): key names, "quoted text", ext:N, chr:N, wait:MS, snap:NAME and
// [ ... ] groups of keys that arrive together, separated by blanks. The
// headless front end plays the steps; the fuzz target feeds it any text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "machine/src/keys.h"

namespace machine::keys {

// One step of a key script: keys that go into the buffer together (one key,
// or a group), a wait, or a snapshot.
struct ScriptStep {
  enum class Kind { Keys, Wait, Snap };
  Kind kind = Kind::Keys;
  std::vector<KeyCode> keys;
  std::uint32_t waitMs = 0;
  std::string snapName;
};

// The longest wait a script may ask for: one day.
constexpr std::uint32_t kMaxWaitMs = 24u * 60 * 60 * 1000;

// The steps of a script in order. Throws std::invalid_argument with a
// German message that starts with "Tastenskript: " and names the first
// token it refuses (an unknown word, an open quote or group, a wait or a
// snapshot inside a group).
std::vector<ScriptStep> parseKeyScript(std::string_view script);

}  // namespace machine::keys
