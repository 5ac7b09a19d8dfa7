#include "machine/src/keys.h"

#include <cctype>

#include "machine/cp437.h"
#include "machine/machine.h"

namespace machine::keys {

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

std::optional<int> letterIndex(char letter) {
  const int upper = std::toupper(static_cast<unsigned char>(letter));
  if (upper < 'A' || upper > 'Z') return std::nullopt;
  return upper - 'A';
}

}  // namespace

std::optional<KeyCode> altLetter(char letter) {
  const auto index = letterIndex(letter);
  if (!index) return std::nullopt;
  return KeyCode{true, kLetterScanCodes[static_cast<std::size_t>(*index)]};
}

KeyCode functionKey(int number, bool shift, bool ctrl, bool alt) {
  if (number == 11) return KeyCode{true, kScanF11};
  if (number == 12) return KeyCode{true, kScanF12};
  const std::uint8_t base = alt ? kScanAltF1 : ctrl ? kScanCtrlF1 : shift ? kScanShiftF1 : kScanF1;
  return KeyCode{true, static_cast<std::uint8_t>(base + number - 1)};
}

KeyCode altDigit(int digit) {
  return KeyCode{true, static_cast<std::uint8_t>(kScanAlt1 + (digit + 9) % 10)};
}

void pushHostKey(KeyCode key) {
  const std::size_t bytes = key.extended ? 2 : 1;
  if (keyBufferSize() + bytes > kMaxHostKeyBytes) return;  // typed too far ahead
  if (key.extended) {
    pushExtendedKey(key.code);
  } else {
    pushKey(key.code);
  }
}

void typeHostCharacter(char32_t ch) {
  if (ch < 0x20 || ch == 0x7F) return;
  // A character the code page lacks arrives as one '?', as in a key script,
  // so the user sees that something was typed there.
  const int code = cp437::fromUnicode(ch);
  pushHostKey(KeyCode{false, static_cast<std::uint8_t>(code < 0 ? '?' : code)});
}

void typeHostText(std::string_view utf8) {
  for (std::size_t pos = 0; pos < utf8.size();) typeHostCharacter(cp437::decodeUtf8(utf8, pos));
}

KeyCode tabKey(bool shift) { return shift ? KeyCode{true, kScanShiftTab} : KeyCode{false, kTab}; }

KeyCode backspaceKey(bool ctrl) { return KeyCode{false, ctrl ? kCtrlBackspace : kBackspace}; }

std::optional<KeyCode> ctrlLetter(char letter) {
  const auto index = letterIndex(letter);
  if (!index) return std::nullopt;
  return KeyCode{false, static_cast<std::uint8_t>(*index + 1)};
}

std::optional<KeyCode> keyByName(std::string_view name) {
  for (const NamedKey& named : kNamedKeys) {
    if (equalsIgnoringCase(named.name, name)) return named.key;
  }
  if (name.size() == 5 && equalsIgnoringCase(name.substr(0, 4), "Alt-")) return altLetter(name[4]);
  if (name.size() == 6 && equalsIgnoringCase(name.substr(0, 5), "Ctrl-")) {
    return ctrlLetter(name[5]);
  }
  return std::nullopt;
}

}  // namespace machine::keys
