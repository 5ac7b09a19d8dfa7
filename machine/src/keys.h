// The DOS keyboard codes as data: what a key delivers to readkey. Shared by
// the key-script parser and the window and browser front ends.
#pragma once

#include <array>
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

// Function key number 1..12 with the modifiers held (Alt before Ctrl
// before Shift; F11 and F12 ignore them).
KeyCode functionKey(int number, bool shift, bool ctrl, bool alt);

// Alt with the digit key 0..9.
KeyCode altDigit(int digit);

// Tab (Shift-Tab is extended) and Backspace (Ctrl-Backspace is 127).
KeyCode tabKey(bool shift);
KeyCode backspaceKey(bool ctrl);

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
