// The form unit: fields bound to program variables, run with the line
// editor.
#include "toolbox/form.h"

#include <algorithm>
#include <new>

#include "machine/crt.h"
#include "machine/dos.h"
#include "toolbox/conversion.h"
#include "toolbox/internal.h"
#include "toolbox/screen.h"
#include "toolbox/window.h"

namespace toolbox {

namespace {

EditMode editModeOf(FieldKind kind) {
  switch (kind) {
    case FieldKind::kByte:
    case FieldKind::kWord:
    case FieldKind::kInteger:
    case FieldKind::kLongInt:
      return EditMode::kInteger;
    case FieldKind::kBoolean:
      return EditMode::kYesNo;
    case FieldKind::kReal:
      return EditMode::kReal;
    case FieldKind::kText:
    case FieldKind::kChar:
      return EditMode::kText;
  }
  return EditMode::kText;
}

bool isNumber(FieldKind kind) {
  return kind == FieldKind::kByte || kind == FieldKind::kWord || kind == FieldKind::kInteger ||
         kind == FieldKind::kLongInt || kind == FieldKind::kReal;
}

// The text a field shows for its variable.
ShortString textOf(const FormField& field) {
  const int width = field.width;
  switch (field.kind) {
    case FieldKind::kByte:
      return padLeft(intToText(*static_cast<const std::uint8_t*>(field.value)), width);
    case FieldKind::kWord:
      return padLeft(intToText(*static_cast<const std::uint16_t*>(field.value)), width);
    case FieldKind::kInteger:
      return padLeft(intToText(*static_cast<const std::int16_t*>(field.value)), width);
    case FieldKind::kLongInt:
      return padLeft(intToText(*static_cast<const std::int32_t*>(field.value)), width);
    case FieldKind::kBoolean:
      return *static_cast<const bool*>(field.value) ? "j" : "n";
    case FieldKind::kText:
      return *static_cast<const ShortString*>(field.value);
    case FieldKind::kReal:
      return padLeft(
          realToText(*static_cast<const Real48*>(field.value), field.width, field.decimals), width);
    case FieldKind::kChar:
      return ShortString(1, *static_cast<const char*>(field.value));
  }
  return {};
}

// Converts editText into the field's variable.
void convertInto(const FormField& field, const ShortString& editText) {
  switch (field.kind) {
    case FieldKind::kByte:
      *static_cast<std::uint8_t*>(field.value) = static_cast<std::uint8_t>(textToInt(editText));
      break;
    case FieldKind::kWord:
      *static_cast<std::uint16_t*>(field.value) = static_cast<std::uint16_t>(textToInt(editText));
      break;
    case FieldKind::kInteger:
      *static_cast<std::int16_t*>(field.value) =
          static_cast<std::int16_t>(static_cast<std::uint16_t>(textToInt(editText)));
      break;
    case FieldKind::kLongInt:
      *static_cast<std::int32_t*>(field.value) = textToInt(editText);
      break;
    case FieldKind::kBoolean:
      *static_cast<bool*>(field.value) = !editText.empty() && upperCaseChar(editText[0]) == 'J';
      break;
    case FieldKind::kText:
      *static_cast<ShortString*>(field.value) = trimBlanks(editText);
      break;
    case FieldKind::kReal:
      *static_cast<Real48*>(field.value) = textToReal(editText);
      break;
    case FieldKind::kChar:
      // An empty text (a blank field, trimmed) stores a blank.
      *static_cast<char*>(field.value) = editText.empty() ? ' ' : editText[0];
      break;
  }
}

void setLabelColours() {
  crt::textcolor(kBlack);
  crt::textbackground(kLightGray);
}

void setValueColours(const FormField& field) {
  crt::textcolor(kWhite);
  // The console takes the low three bits of 11: cyan.
  crt::textbackground(field.readOnly ? kLightCyan : kBlue);
}

void writeLabel(const FormField& field) {
  crt::gotoxy(field.column, field.row);
  setLabelColours();
  crt::write(field.label);
}

// Shows the variable's text at the cursor, in the colours current now;
// editText holds it afterwards.
void showField(const FormField& field, ShortString& editText) {
  editText = textOf(field);
  editLine(editText, field.width, editModeOf(field.kind), true);
}

// Label and editText as they stand, in the value colours.
void showFieldAgain(const FormField& field, const ShortString& editText) {
  writeLabel(field);
  setValueColours(field);
  crt::write(editText);
}

void storeField(const FormField& field, bool ending, FormState& state) {
  convertInto(field, state.editText);
  if (state.textChanged && !ending) showFieldAgain(field, state.editText);
  state.textChanged = false;
}

// Whether the key that ended the edit stores the field.
bool storesField(char key, const KeySet& endKeys) {
  return key == kKeyTab || key == kKeyEnter || key == kKeyDown || key == kKeyUp ||
         contains(endKeys, key);
}

// A real field takes a decimal comma as the point (most German users type
// one), so editText then shows the point. Returns false, after the
// message, when the text is still no number: the field is then not
// stored and the cursor stays in it, instead of a silent 0.
bool acceptRealText(FormState& state) {
  std::replace(state.editText.begin(), state.editText.end(), ',', '.');
  Real48 value;
  if (tryTextToReal(state.editText, value)) return true;
  showMessage(cp(kNotANumberMessage));
  state.stayOnField = true;
  return false;
}

void callFieldHooks(const FormField& field, Form& form) {
  if (field.fieldHook) field.fieldHook(form.state);
  if (form.fieldHook) form.fieldHook(form.state);
}

void callCheckHooks(const FormField& field, Form& form) {
  if (field.checkHook) field.checkHook(form.state);
  if (form.checkHook) form.checkHook(form.state);
}

}  // namespace

// --- Field list ------------------------------------------------------------------------------

void FieldList::loadElement(const void* stored) {
  if (stored == nullptr) {
    fatalError(cp("Achtung die Liste ist beschädigt, beende sofort das Programm"),
               kToolboxErrorCode);
  }
  field = *static_cast<const FormField*>(stored);
}

void FieldList::storeElement(std::uint16_t& size, void*& stored) {
  size = static_cast<std::uint16_t>(sizeof(FormField));
  stored = new (dos::getMem(size)) FormField(field);
}

void FieldList::freeElement(void* stored, std::uint16_t size) {
  static_cast<FormField*>(stored)->~FormField();
  dos::freeMem(stored, size);
}

FieldList::~FieldList() { disposeList(); }

// --- Operations ------------------------------------------------------------------------------

void addField(Form& form, std::uint8_t column, std::uint8_t row, const ShortString& label,
              void* value, FieldKind kind, std::uint8_t width, std::uint8_t decimals,
              FieldOptions options) {
  FieldList& list = form.fields;
  list.field = FormField{
      label, column,          row, width, decimals, options.checkHook, options.fieldHook, kind,
      value, options.readOnly};
  list.Eintrag_Anhaengen();
}

void addField(Form& form, std::uint8_t column, std::uint8_t row, const ShortString& label,
              FieldRef value, std::uint8_t width, std::uint8_t decimals, FieldOptions options) {
  addField(form, column, row, label, value.value, value.kind, width, decimals, options);
}

namespace {

// One run of a form: the moves between fields and one pass per field.
class FormRun {
 public:
  explicit FormRun(Form& form)
      : form_(form),
        list_(form.fields),
        state_(form.state),
        editExitKeys_(form.endKeys | keySet({kKeyUp, kKeyDown}) | form.hookKeys) {}

  void run() {
    drawAllFields();
    do {
      pass();
    } while (!ending_ || state_.stayOnField);
  }

 private:
  // Draws all fields, then goes to the field where the last run ended.
  void drawAllFields() {
    list_.goToStart();
    const std::uint16_t startField = state_.currentField;
    for (std::int32_t i = 1; list_.seekEntry(i); ++i) {
      writeLabel(list_.field);
      setValueColours(list_.field);
      showField(list_.field, state_.editText);
    }
    list_.goToStart();
    if (!list_.seekEntry(startField)) list_.goToStart();
  }

  void moveForward() {
    do {
      if (!list_.stepForward()) {
        state_.currentField = 1;
        if (form_.leaveAfterLast) {
          ending_ = true;
        } else {
          list_.goToStart();
          list_.seekEntry(1);
        }
      }
    } while (list_.field.readOnly && !ending_);
  }

  void moveBack() {
    do {
      if (!list_.stepBack()) {
        while (list_.stepForward()) {
        }
      }
    } while (list_.field.readOnly && !ending_);
  }

  // Shows the field in the edit colours and lets the user edit it (a
  // read-only field is only shown); the key that ended it goes into the
  // state.
  void editField(const FormField& field) {
    writeLabel(field);
    crt::textcolor(kWhite);
    crt::textbackground(kBlack);
    state_.editText = textOf(field);
    const KeyPress press = editLine(state_.editText, field.width, editModeOf(field.kind),
                                    field.readOnly, editExitKeys_);
    if (!field.readOnly && field.width != 0) {
      state_.lastEditKey = press.key;
      state_.extendedKey = press.extended;
    }
    showFieldAgain(field, state_.editText);
  }

  // The hooks' view of the edited text: trimmed, and a number without any
  // blank, right-aligned. Returns true when a real field's text was
  // refused as no number; the program's checks, which are about numbers,
  // then do not see it.
  bool checkEditedText(const FormField& field) {
    state_.stayOnField = false;
    state_.editText = trimBlanks(state_.editText);
    const bool refused = field.kind == FieldKind::kReal &&
                         storesField(state_.lastEditKey, form_.endKeys) && !acceptRealText(state_);
    if (!refused) callCheckHooks(field, form_);
    if (isNumber(field.kind)) {
      ShortString& text = state_.editText;
      text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
      text = padLeft(text, field.width);
      state_.textChanged = true;
    }
    return refused;
  }

  // Stores the field unless its text was refused, and moves on or ends
  // as the key says.
  void actOnKey(const FormField& field, bool refused) {
    switch (state_.lastEditKey) {
      case kKeyTab:
      case kKeyEnter:
      case kKeyDown:
        if (!field.readOnly && !refused) storeField(field, ending_, state_);
        if (!state_.stayOnField) moveForward();
        break;
      case kKeyUp:
        if (!refused) storeField(field, ending_, state_);
        if (!state_.stayOnField) moveBack();
        break;
      default:
        break;
    }
    if (contains(form_.endKeys, state_.lastEditKey)) {
      if (!refused) storeField(field, ending_, state_);
      ending_ = true;
    }
    if (refused) state_.textChanged = false;
  }

  void pass() {
    // The field of this pass (moving loads the next one into the list).
    const FormField field = list_.field;
    state_.currentField = static_cast<std::uint16_t>(list_.List_pos);
    if (field.readOnly && state_.currentField == 1) state_.lastEditKey = kKeyDown;
    if (!field.readOnly) state_.lastEditKey = kKeySpace;
    callFieldHooks(field, form_);
    editField(field);
    if (contains(form_.hookKeys, state_.lastEditKey)) callFieldHooks(field, form_);
    const bool refused = checkEditedText(field);
    actOnKey(field, refused);
  }

  Form& form_;
  FieldList& list_;
  FormState& state_;
  const KeySet editExitKeys_;
  bool ending_ = false;
};

}  // namespace

void runForm(Form& form) {
  // A form without fields has nothing to run.
  if (form.fields.isEmpty) return;
  FormRun(form).run();
  form.fields.disposeList();
}

}  // namespace toolbox
