// The screen unit: the message box, the alarm tone, reading keys with the
// extended keys of the PC keyboard, and the line editor.
#pragma once

#include <cstdint>
#include <string_view>

#include "toolbox/types.h"

namespace toolbox {

// A key as the toolbox's readers return it: an ordinary key is its
// character, an extended key (the keyboard delivered 0 and then the scan
// code) its scan code with `extended` set. It reads as its code.
struct KeyPress {
  char key = 0;
  bool extended = false;
  operator char() const { return key; }  // NOLINT(google-explicit-constructor)
};

// Shows `text` in a red box with a double frame in the middle of the
// screen, sounds the alarm, waits for a key and restores the whole text
// page, the cursor and the colours. Markup: ";" breaks a line; "CENTERED"
// (first occurrence, removed) centres every line; "QUIET" (first
// occurrence, removed) suppresses the alarm. The whole text is trimmed of
// blanks. Every waiting key is consumed; the result is the last one,
// upper-cased (for an extended key its scan code, marked extended).
// Lines of at most 75 characters and at most 20 lines stay on the screen.
KeyPress showMessage(ShortString text);
// The same box for a text longer than the 255 characters that showMessage
// keeps (a help text of many short lines).
KeyPress showLongMessage(std::string_view text);

// Three times 1000 Hz for 50 ms and 600 Hz for 50 ms, then silence.
void playAlarm();

// Waits for a key and reads it; an extended key gives its scan code,
// marked extended.
KeyPress readKeyExt();

// --- Line editor --------------------------------------------------------

enum class EditMode : std::uint8_t {
  kText = 0,     // any character
  kReal = 1,     // "," "-" "." and the digits
  kInteger = 2,  // "-" and the digits
  kYesNo = 3,    // j and n (J and N are taken as j and n)
};

// Extended keys (scan codes) that end editLine besides Tab, Enter and Esc
// unless the caller names others (the form does).
inline const KeySet kInitialEditExitKeys = keySet({kKeyF1, kKeyF10, kKeyUp, kKeyDown});

// The colours of a selected value: black on cyan, reversed video whose
// light background stands out from the light grey windows fields sit in.
constexpr std::uint8_t kSelectionAttr = 0x30;

// Edits `text` in a field of `width` cells (1..254) that starts at the
// cursor, in the colours current at the call. The text is cut or padded to
// the width and shown; with showOnly that is all (no key is read, the
// result is KeyPress{} with key 0). Otherwise the value starts selected
// (shown in kSelectionAttr): a character the mode accepts, typed first,
// replaces it; any other first key ends the selection. Then the user edits
// in insert mode until Tab, Enter, Esc or an extended key in editExitKeys;
// a number field grows from the right when typed into behind its last
// cell and refuses a character when full. Afterwards text holds the whole
// field (exactly `width` characters) unless Esc ended it, in which case it
// keeps the prepared (cut or padded) value, and the result is the key that
// ended the editing.
KeyPress editLine(ShortString& text, std::uint8_t width, EditMode mode, bool showOnly,
                  const KeySet& editExitKeys = kInitialEditExitKeys);

}  // namespace toolbox
