// The form unit: an entry form of labelled fields bound to the program's
// variables, edited with the line editor.
//
//   Form form;  // kept by the program across runs
//   form.checkHook = checkRanges;  // void checkRanges(FormState& state)
//   addField(form, 5, 3, "Periode 1:"_cp, settings.period1, 8, 2);  // Real48
//   addField(form, 5, 4, "Amplitude:"_cp, settings.amplitude, 5);   // std::int16_t
//   runForm(form);
//   if (form.state.lastEditKey == kKeyEsc) ...
//
// Hooks get the form's state: they read currentField, editText,
// lastEditKey and extendedKey, and may replace editText (then set
// textChanged) or set stayOnField to keep the cursor in the field.
#pragma once

#include <cstdint>

#include "toolbox/list.h"
#include "toolbox/types.h"

namespace toolbox {

// What the form and its hooks share.
struct FormState {
  // Number of the field in work (1 for the first). Kept after the form
  // ends (1 when it was left by moving on from the last field); the next
  // run starts there.
  std::uint16_t currentField = 0;
  // Text of the current field during a pass.
  ShortString editText;
  // The key that ended the last edit (for an extended key its scan code,
  // extendedKey telling which).
  char lastEditKey = 0;
  bool extendedKey = false;
  // Set by a check hook to keep the cursor in the field (and the form open).
  bool stayOnField = false;
  // Set by a check hook that replaced editText, so the field is shown again.
  bool textChanged = false;
};

// A hook is a plain function, so a field stays the same small record on
// the program's heap.
using Hook = void (*)(FormState& state);

enum class FieldKind : std::uint8_t {
  kByte = 0,     // std::uint8_t
  kWord = 1,     // std::uint16_t
  kInteger = 2,  // std::int16_t
  kLongInt = 3,  // std::int32_t
  kBoolean = 4,  // bool, shown as "j" / "n"
  kText = 5,     // ShortString, stored without outer blanks
  kReal = 6,     // Real48, shown with the field's decimals
  kChar = 7,     // char, the first character of the text
};

// A reference to a program variable together with its kind.
struct FieldRef {
  void* value;
  FieldKind kind;
  FieldRef(std::uint8_t& v) : value(&v), kind(FieldKind::kByte) {}     // NOLINT
  FieldRef(std::uint16_t& v) : value(&v), kind(FieldKind::kWord) {}    // NOLINT
  FieldRef(std::int16_t& v) : value(&v), kind(FieldKind::kInteger) {}  // NOLINT
  FieldRef(std::int32_t& v) : value(&v), kind(FieldKind::kLongInt) {}  // NOLINT
  FieldRef(bool& v) : value(&v), kind(FieldKind::kBoolean) {}          // NOLINT
  FieldRef(ShortString& v) : value(&v), kind(FieldKind::kText) {}      // NOLINT
  FieldRef(Real48& v) : value(&v), kind(FieldKind::kReal) {}           // NOLINT
  FieldRef(char& v) : value(&v), kind(FieldKind::kChar) {}             // NOLINT
};

struct FormField {
  ShortString label;
  std::uint8_t column = 0;
  std::uint8_t row = 0;
  std::uint8_t width = 0;     // 1..254
  std::uint8_t decimals = 0;  // for kReal
  Hook checkHook = nullptr;
  Hook fieldHook = nullptr;
  FieldKind kind = FieldKind::kText;
  void* value = nullptr;  // the program's variable, of the kind's type
  bool readOnly = false;
};

// The form's fields (a record list of FormField copies).
class FieldList : public RecordList {
 public:
  FieldList() = default;
  // The fields a run left in the list (it ended inside the form) are
  // given back with it.
  ~FieldList() override;
  FieldList(const FieldList&) = delete;
  FieldList& operator=(const FieldList&) = delete;

  FormField field;  // the current record

 protected:
  void loadElement(const void* stored) override;
  void storeElement(std::uint16_t& size, void*& stored) override;
  void freeElement(void* stored, std::uint16_t size) override;
};

inline const KeySet kInitialFormEndKeys = keySet({kKeyEsc});
inline const KeySet kInitialFormHookKeys = keyRange(kKeyF1, kKeyF10);

// What sets a field apart besides its place, label, variable and width.
struct FieldOptions {
  Hook fieldHook = nullptr;  // before the program-wide field hook
  Hook checkHook = nullptr;  // before the program-wide check hook
  bool readOnly = false;
};

// One entry form: its fields, its state shared with the hooks and its
// settings. A program keeps its form for the whole run; the state, the key
// sets, the hooks and leaveAfterLast keep their values across runs, the
// fields are added again before each run.
struct Form {
  FieldList fields;  // empty outside addField..runForm
  FormState state;
  // Moving on from the last field ends the form (true) or wraps to field 1.
  bool leaveAfterLast = true;
  // Keys that end the form, and keys after which the field hooks run again.
  KeySet endKeys = kInitialFormEndKeys;
  KeySet hookKeys = kInitialFormHookKeys;
  // Program-wide hooks (after the field's own ones).
  Hook fieldHook = nullptr;
  Hook checkHook = nullptr;
};

// Adds a field at the end of the form: label at (column, row), the value
// field right after it, `width` cells wide.
void addField(Form& form, std::uint8_t column, std::uint8_t row, const ShortString& label,
              void* value, FieldKind kind, std::uint8_t width, std::uint8_t decimals,
              FieldOptions options = {});
void addField(Form& form, std::uint8_t column, std::uint8_t row, const ShortString& label,
              FieldRef value, std::uint8_t width, std::uint8_t decimals = 0,
              FieldOptions options = {});

// Shows all fields and runs the form until it ends; then the field list is
// empty. state.lastEditKey tells the key that ended the last pass (27 for
// Esc).
void runForm(Form& form);

// Shown when a real field holds no number; the field keeps its value and
// the cursor stays in it. A decimal comma counts as the point.
constexpr const char* kNotANumberMessage =
    "Geben Sie hier nur eine Zahl ein, zum Beispiel 1.5 oder 1,5!";

// Colours of the form.
constexpr std::uint8_t kLabelAttr = 0x70;          // black on light grey
constexpr std::uint8_t kValueAttr = 0x1F;          // white on blue
constexpr std::uint8_t kEditAttr = 0x0F;           // white on black
constexpr std::uint8_t kReadOnlyValueAttr = 0x3F;  // white on cyan

}  // namespace toolbox
