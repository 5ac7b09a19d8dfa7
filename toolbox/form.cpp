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

// The field list exists from the first addField to the end of runForm.
bool fieldListExists = false;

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
void convertInto(const FormField& field) {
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

// Builds editText from the variable and shows it (and edits it unless
// showOnly) with the line editor at the cursor.
void showField(const FormField& field, bool showOnly) {
  editText = textOf(field);
  editLine(editText, field.width, editModeOf(field.kind), showOnly);
}

// Label and editText as they stand, in the value colours.
void showFieldAgain(const FormField& field) {
  writeLabel(field);
  setValueColours(field);
  crt::write(editText);
}

void storeField(const FormField& field, bool ending) {
  convertInto(field);
  if (textChanged && !ending) showFieldAgain(field);
  textChanged = false;
}

// Whether the key that ended the edit stores the field.
bool storesField(char key) {
  return key == kKeyTab || key == kKeyEnter || key == kKeyDown || key == kKeyUp ||
         contains(formEndKeys, key);
}

// A real field takes a decimal comma as the point (most German users type
// one), so editText then shows the point. Returns false, after the
// message, when the text is still no number: the field is then not
// stored and the cursor stays in it, instead of a silent 0.
bool acceptRealText() {
  std::replace(editText.begin(), editText.end(), ',', '.');
  Real48 value;
  if (tryTextToReal(editText, value)) return true;
  showMessage(cp(kNotANumberMessage));
  stayOnField = true;
  return false;
}

void callFieldHooks(const FormField& field) {
  if (field.fieldHook != nullptr) field.fieldHook();
  if (fieldHook != nullptr) fieldHook();
}

void callCheckHooks(const FormField& field) {
  if (field.checkHook != nullptr) field.checkHook();
  if (checkHook != nullptr) checkHook();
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

FieldList& fieldList() {
  static FieldList list;
  return list;
}

namespace internal {

void startFormUnit() {
  fieldListExists = false;
  fieldList().initList();
  currentField = 0;
  editText.clear();
  stayOnField = false;
  textChanged = false;
  leaveAfterLast = true;
  formEndKeys = kInitialFormEndKeys;
  formHookKeys = kInitialFormHookKeys;
  fieldHook = nullptr;
  checkHook = nullptr;
  pendingFieldHook = nullptr;
  pendingCheckHook = nullptr;
  pendingReadOnly = false;
}

}  // namespace internal

// --- Operations ------------------------------------------------------------------------------

void addField(std::uint8_t column, std::uint8_t row, const ShortString& label, void* value,
              FieldKind kind, std::uint8_t width, std::uint8_t decimals) {
  FieldList& list = fieldList();
  if (!fieldListExists) {
    list.initList();
    fieldListExists = true;
  }
  list.field = FormField{
      label, column,         row, width, decimals, pendingCheckHook, pendingFieldHook, kind,
      value, pendingReadOnly};
  pendingFieldHook = nullptr;
  pendingCheckHook = nullptr;
  pendingReadOnly = false;
  list.Eintrag_Anhaengen();
}

void addField(std::uint8_t column, std::uint8_t row, const ShortString& label, FieldRef value,
              std::uint8_t width, std::uint8_t decimals) {
  addField(column, row, label, value.value, value.kind, width, decimals);
}

void setFieldHook(Hook hook) { fieldHook = hook; }
void setCheckHook(Hook hook) { checkHook = hook; }

void runForm() {
  FieldList& list = fieldList();
  // A form without fields has nothing to run.
  if (!fieldListExists || list.isEmpty) return;
  list.goToStart();
  bool ending = false;

  // Draw all fields, then go to the field where the last run ended.
  const std::uint16_t startField = currentField;
  for (std::int32_t i = 1; list.seekEntry(i); ++i) {
    writeLabel(list.field);
    setValueColours(list.field);
    showField(list.field, true);
  }
  list.goToStart();
  if (!list.seekEntry(startField)) list.goToStart();

  editExitKeys = formEndKeys | keySet({kKeyUp, kKeyDown}) | formHookKeys;

  auto moveForward = [&] {
    do {
      if (!list.stepForward()) {
        currentField = 1;
        if (leaveAfterLast) {
          ending = true;
        } else {
          list.goToStart();
          list.seekEntry(1);
        }
      }
    } while (list.field.readOnly && !ending);
  };
  auto moveBack = [&] {
    do {
      if (!list.stepBack()) {
        while (list.stepForward()) {
        }
      }
    } while (list.field.readOnly && !ending);
  };

  do {
    // The field of this pass (moving loads the next one into the list).
    const FormField field = list.field;
    currentField = static_cast<std::uint16_t>(list.List_pos);
    if (field.readOnly && currentField == 1) lastEditKey = kKeyDown;
    if (!field.readOnly) lastEditKey = kKeySpace;
    callFieldHooks(field);

    writeLabel(field);
    crt::textcolor(kWhite);
    crt::textbackground(kBlack);
    showField(field, field.readOnly);
    showFieldAgain(field);

    if (contains(formHookKeys, lastEditKey)) callFieldHooks(field);

    stayOnField = false;
    editText = trimBlanks(editText);
    // The program's checks are about numbers: they see no refused text.
    const bool refused =
        field.kind == FieldKind::kReal && storesField(lastEditKey) && !acceptRealText();
    if (!refused) callCheckHooks(field);

    if (isNumber(field.kind)) {
      editText.erase(std::remove(editText.begin(), editText.end(), ' '), editText.end());
      editText = padLeft(editText, field.width);
      textChanged = true;
    }

    switch (lastEditKey) {
      case kKeyTab:
      case kKeyEnter:
      case kKeyDown:
        if (!field.readOnly && !refused) storeField(field, ending);
        if (!stayOnField) moveForward();
        break;
      case kKeyUp:
        if (!refused) storeField(field, ending);
        if (!stayOnField) moveBack();
        break;
      default:
        break;
    }
    if (contains(formEndKeys, lastEditKey)) {
      if (!refused) storeField(field, ending);
      ending = true;
    }
    if (refused) textChanged = false;
  } while (!ending || stayOnField);

  list.disposeList();
  fieldListExists = false;
}

}  // namespace toolbox
