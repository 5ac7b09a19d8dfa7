// The key codes readkey delivers: an ordinary key is its character, an
// extended key arrives as 0 followed by the scan code named here.
// Programs, the toolbox, the front ends and the tests all name keys
// through these.
#pragma once

namespace machine {
inline namespace key_codes {

// Ordinary keys.
constexpr char kKeyBackspace = 8;
constexpr char kKeyTab = 9;
constexpr char kKeyEnter = 13;
constexpr char kKeyEsc = 27;
constexpr char kKeySpace = 32;

// Extended keys (scan codes).
constexpr char kKeyAltX = 45;
constexpr char kKeyF1 = 59;
constexpr char kKeyF2 = 60;
constexpr char kKeyF3 = 61;
constexpr char kKeyF4 = 62;
constexpr char kKeyF5 = 63;
constexpr char kKeyF6 = 64;
constexpr char kKeyF7 = 65;
constexpr char kKeyF8 = 66;
constexpr char kKeyF9 = 67;
constexpr char kKeyF10 = 68;
constexpr char kKeyHome = 71;
constexpr char kKeyUp = 72;
constexpr char kKeyPgUp = 73;
constexpr char kKeyLeft = 75;
constexpr char kKeyRight = 77;
constexpr char kKeyEnd = 79;
constexpr char kKeyDown = 80;
constexpr char kKeyPgDn = 81;
constexpr char kKeyIns = 82;
constexpr char kKeyDel = 83;

}  // namespace key_codes
}  // namespace machine
