// The DOS keyboard codes as data: what a key delivers to readkey. Shared by
// the key-script parser and the window and browser front ends.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "machine/key_codes.h"

namespace machine::keys {

// Ordinary keys (their character code).
constexpr std::uint8_t kBackspace = kKeyBackspace;
constexpr std::uint8_t kTab = kKeyTab;
constexpr std::uint8_t kEnter = kKeyEnter;
constexpr std::uint8_t kEsc = kKeyEsc;
constexpr std::uint8_t kSpace = kKeySpace;

// Extended keys (0 followed by this scan code).
constexpr std::uint8_t kScanF1 = kKeyF1;  // F1..F10 are 59..68
constexpr std::uint8_t kScanF10 = kKeyF10;
constexpr std::uint8_t kScanHome = kKeyHome;
constexpr std::uint8_t kScanUp = kKeyUp;
constexpr std::uint8_t kScanPgUp = kKeyPgUp;
constexpr std::uint8_t kScanLeft = kKeyLeft;
constexpr std::uint8_t kScanRight = kKeyRight;
constexpr std::uint8_t kScanEnd = kKeyEnd;
constexpr std::uint8_t kScanDown = kKeyDown;
constexpr std::uint8_t kScanPgDn = kKeyPgDn;
constexpr std::uint8_t kScanIns = kKeyIns;
constexpr std::uint8_t kScanDel = kKeyDel;

// Further extended codes of the PC keyboard.
constexpr std::uint8_t kScanShiftTab = 15;
constexpr std::uint8_t kScanShiftF1 = 84;  // Shift-F1..F10 are 84..93
constexpr std::uint8_t kScanCtrlF1 = 94;   // Ctrl-F1..F10 are 94..103
constexpr std::uint8_t kScanAltF1 = 104;   // Alt-F1..F10 are 104..113
constexpr std::uint8_t kScanAlt1 = 120;    // Alt-1..Alt-9, Alt-0 are 120..129
constexpr std::uint8_t kScanF11 = 133;
constexpr std::uint8_t kScanF12 = 134;
constexpr std::uint8_t kCtrlBackspace = 127;

// What one key puts into the key buffer.
struct KeyCode {
  bool extended = false;  // true: 0, then code
  std::uint8_t code = 0;
  friend bool operator==(const KeyCode&, const KeyCode&) = default;
};

struct NamedKey {
  std::string_view name;
  KeyCode key;
};

// The keys known by name (without the Alt- and Ctrl- letter families).
inline constexpr std::array<NamedKey, 25> kNamedKeys{{
    {"Esc", {false, kEsc}},
    {"Enter", {false, kEnter}},
    {"Tab", {false, kTab}},
    {"Backspace", {false, kBackspace}},
    {"Space", {false, kSpace}},
    {"Up", {true, kScanUp}},
    {"Down", {true, kScanDown}},
    {"Left", {true, kScanLeft}},
    {"Right", {true, kScanRight}},
    {"Home", {true, kScanHome}},
    {"End", {true, kScanEnd}},
    {"PgUp", {true, kScanPgUp}},
    {"PgDn", {true, kScanPgDn}},
    {"Ins", {true, kScanIns}},
    {"Del", {true, kScanDel}},
    {"F1", {true, 59}},
    {"F2", {true, 60}},
    {"F3", {true, 61}},
    {"F4", {true, 62}},
    {"F5", {true, 63}},
    {"F6", {true, 64}},
    {"F7", {true, 65}},
    {"F8", {true, 66}},
    {"F9", {true, 67}},
    {"F10", {true, 68}},
}};

// Scan codes of the letter keys A..Z (the code Alt+letter delivers).
inline constexpr std::array<std::uint8_t, 26> kLetterScanCodes{
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // A..M
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // N..Z
};

// Alt+letter: 0 and the letter's scan code; letter in either case.
std::optional<KeyCode> altLetter(char letter);

// Ctrl+letter: the control code 1..26; letter in either case.
std::optional<KeyCode> ctrlLetter(char letter);

// --- Keys of a host keyboard --------------------------------------------
//
// The keys of a host keyboard that deliver a PC key of their own, named
// apart from any host: the window front end finds them from SDL's key
// codes, the browser front end from the page's key names, and both hand
// them to translateHostKey with the modifiers held.
enum class HostKey : std::uint8_t {
  kEsc,
  kEnter,
  kTab,
  kBackspace,
  kHome,
  kUp,
  kPgUp,
  kLeft,
  kRight,
  kEnd,
  kDown,
  kPgDn,
  kIns,
  kDel,
  kF1,
  kF12 = kF1 + 11,
  kLetterA,
  kLetterZ = kLetterA + 25,
  kDigit0,
  kDigit9 = kDigit0 + 9,
};
constexpr std::size_t kHostKeyCount = static_cast<std::size_t>(HostKey::kDigit9) + 1;

// Function key 1..12, letter a..z in either case, digit 0..9.
std::optional<HostKey> hostFunctionKey(int number);
std::optional<HostKey> hostLetter(char letter);
std::optional<HostKey> hostDigit(int digit);

// The modifiers of a key press as the PC sees them. Ctrl and Alt make a
// combination only each on its own: held together, or with AltGr, they
// type the host's characters (@, \, { on German keyboards).
struct HostModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  static HostModifiers fromHeld(bool shift, bool ctrl, bool alt, bool altGraph) {
    return {shift, ctrl && !alt && !altGraph, alt && !ctrl && !altGraph};
  }
};

// What a key press of the host gives the program: a PC key, or else the
// host's text for the press, which is typed only without a Ctrl or Alt
// combination (those type nothing).
struct HostKeyPress {
  std::optional<KeyCode> key;
  bool typesText = false;
};
// key: nothing for a host key of no PC key of its own (the text keys).
HostKeyPress translateHostKey(std::optional<HostKey> key, HostModifiers held);

// Keys from a host keyboard (window, browser). At most kMaxHostKeyBytes
// wait in the buffer; what the host types further ahead is dropped, as a
// full PC key buffer did.
constexpr std::size_t kMaxHostKeyBytes = 32;
void pushHostKey(KeyCode key);
// A character the host typed, as its code page 437 key; control
// characters are dropped, characters without a code become '?'.
void typeHostCharacter(char32_t ch);
// Text the host typed (UTF-8), character by character as above.
void typeHostText(std::string_view utf8);

// A key by its script name: the names above, F1..F10, Alt-A..Alt-Z and
// Ctrl-A..Ctrl-Z. Letters and names are matched without regard to case.
std::optional<KeyCode> keyByName(std::string_view name);

}  // namespace machine::keys
