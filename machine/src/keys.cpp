#include "machine/src/keys.h"

#include <cctype>
#include <utility>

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

// What each host key delivers alone and with Shift, Ctrl or Alt held, as
// the PC keyboard's own table has it. With several modifiers held, Alt
// counts before Ctrl before Shift; an empty entry leaves the key to the
// next weaker modifier held, and at last to the key alone. An empty entry
// for the key alone: the key types text.
struct PcKeyRow {
  std::optional<KeyCode> plain, shift, ctrl, alt;
};

constexpr KeyCode ordinary(int code) { return KeyCode{false, static_cast<std::uint8_t>(code)}; }
constexpr KeyCode extended(int code) { return KeyCode{true, static_cast<std::uint8_t>(code)}; }
constexpr std::size_t indexOf(HostKey key) { return static_cast<std::size_t>(key); }

constexpr std::array<PcKeyRow, kHostKeyCount> makePcKeyTable() {
  std::array<PcKeyRow, kHostKeyCount> table{};
  table[indexOf(HostKey::kEsc)].plain = ordinary(kEsc);
  table[indexOf(HostKey::kEnter)].plain = ordinary(kEnter);
  table[indexOf(HostKey::kTab)] = {ordinary(kTab), extended(kScanShiftTab), {}, {}};
  table[indexOf(HostKey::kBackspace)] = {ordinary(kBackspace), {}, ordinary(kCtrlBackspace), {}};
  // The cursor block is the same with every modifier.
  constexpr std::array<std::pair<HostKey, std::uint8_t>, 10> kCursor{{
      {HostKey::kHome, kScanHome},
      {HostKey::kUp, kScanUp},
      {HostKey::kPgUp, kScanPgUp},
      {HostKey::kLeft, kScanLeft},
      {HostKey::kRight, kScanRight},
      {HostKey::kEnd, kScanEnd},
      {HostKey::kDown, kScanDown},
      {HostKey::kPgDn, kScanPgDn},
      {HostKey::kIns, kScanIns},
      {HostKey::kDel, kScanDel},
  }};
  for (const auto& [key, scan] : kCursor) table[indexOf(key)].plain = extended(scan);
  for (int i = 0; i < 10; ++i) {
    table[indexOf(HostKey::kF1) + static_cast<std::size_t>(i)] = {
        extended(kScanF1 + i), extended(kScanShiftF1 + i), extended(kScanCtrlF1 + i),
        extended(kScanAltF1 + i)};
  }
  table[indexOf(HostKey::kF1) + 10].plain = extended(kScanF11);  // F11 and F12 take no modifiers
  table[indexOf(HostKey::kF12)].plain = extended(kScanF12);
  for (std::size_t i = 0; i < kLetterScanCodes.size(); ++i) {
    PcKeyRow& row = table[indexOf(HostKey::kLetterA) + i];
    row.ctrl = ordinary(static_cast<int>(i) + 1);
    row.alt = extended(kLetterScanCodes[i]);
  }
  // Alt with 1..9, 0: the codes run from 1 to 0 along the top row.
  for (int digit = 0; digit <= 9; ++digit) {
    table[indexOf(HostKey::kDigit0) + static_cast<std::size_t>(digit)].alt =
        extended(kScanAlt1 + (digit + 9) % 10);
  }
  return table;
}

constexpr std::array<PcKeyRow, kHostKeyCount> kPcKeyTable = makePcKeyTable();

}  // namespace

std::optional<HostKey> hostFunctionKey(int number) {
  if (number < 1 || number > 12) return std::nullopt;
  return static_cast<HostKey>(indexOf(HostKey::kF1) + static_cast<std::size_t>(number - 1));
}

std::optional<HostKey> hostLetter(char letter) {
  const auto index = letterIndex(letter);
  if (!index) return std::nullopt;
  return static_cast<HostKey>(indexOf(HostKey::kLetterA) + static_cast<std::size_t>(*index));
}

std::optional<HostKey> hostDigit(int digit) {
  if (digit < 0 || digit > 9) return std::nullopt;
  return static_cast<HostKey>(indexOf(HostKey::kDigit0) + static_cast<std::size_t>(digit));
}

HostKeyPress translateHostKey(std::optional<HostKey> key, HostModifiers held) {
  HostKeyPress press;
  if (key) {
    const PcKeyRow& row = kPcKeyTable[indexOf(*key)];
    if (held.alt && row.alt) {
      press.key = row.alt;
    } else if (held.ctrl && row.ctrl) {
      press.key = row.ctrl;
    } else if (held.shift && row.shift) {
      press.key = row.shift;
    } else {
      press.key = row.plain;
    }
  }
  press.typesText = !press.key && !held.ctrl && !held.alt;
  return press;
}

std::optional<KeyCode> altLetter(char letter) {
  return translateHostKey(hostLetter(letter), HostModifiers{false, false, true}).key;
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

std::optional<KeyCode> ctrlLetter(char letter) {
  return translateHostKey(hostLetter(letter), HostModifiers{false, true, false}).key;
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
