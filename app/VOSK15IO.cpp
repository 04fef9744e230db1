// The data-entry command loop and the editing commands.  See VOSK15IO.h for
// the contract.
#include "VOSK15IO.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

#include "FIELDVAL.h"
#include "FORMEDIT.h"
#include "KEYBOARD.h"
#include "LOOKUPS.h"
#include "SCREEN.h"
#include "SCRNLIB.h"
#include "TEXTLIB.h"
#include "VERTMENT.h"
#include "RECVALUE.h"
#include "VOSKMAIN.h"

namespace {

void ShowFormScreen(const std::string& name) {
    int mode = 0, code = 0;
    ShowLibraryScreen(kAppScreens, name, 0, mode, code);
}

// The place of the record on the form, on the bottom row of the form's
// frame, in a slot of fixed width that ends two columns before its corner;
// the rest of the slot is the frame's own line.
constexpr size_t kPlaceWidth = 24;

// An append-only form reads "New record" even after LoadRecord has filled it, because its save
// still goes to the end of the file.
std::string PlaceText(const DataForm& form) {
    if (form.appendOnly || !form.Loaded()) return " New record ";
    return " Record " + std::to_string(form.CurrentRecord) + " of " + std::to_string(form.RecordCount) + " ";
}

// Leaves placeRow at 0 when the screen has no rectangle or its frame is narrower than 30 columns;
// ShowPlace then draws nothing. With left 0 and right 29 the slot covers columns 4 to 27.
void FindPlaceRow(DataForm& form) {
    int top = 0, left = 0, bottom = 0, right = 0;
    if (!LibraryScreenRectangle(kAppScreens, form.name, top, left, bottom, right)) return;
    if (right - left + 1 < static_cast<int>(kPlaceWidth) + 6) return;
    form.placeRow = bottom;
    form.placeRight = right - 2;
}

void ShowPlace(DataForm& form) {
    if (form.placeRow == 0) return;
    const std::string text = PlaceText(form);
    // An unchanged text is not printed again, except when Action is Open: the form's screen is
    // then drawn afresh and the place has to be put back on it.
    if (text == form.placeShown && Action() != ActionCode::Open) return;
    const int from = form.placeRight - static_cast<int>(kPlaceWidth) + 1;
    // The fill character is read from the frame just right of the slot, so the padding continues
    // whatever line the frame is drawn with.
    const char line = static_cast<char>(ScreenChar(form.placeRow, form.placeRight + 1));
    // The text stands at the right end of the slot: " Record 12 of 40 " has 17 characters, so 7
    // frame characters come before it. The min keeps the unsigned subtraction from wrapping when
    // the text is longer than the slot; such a text is cut at 24.
    std::string slot(kPlaceWidth - std::min(kPlaceWidth, text.size()), line);
    slot += text.substr(0, kPlaceWidth);
    PrintAt(slot, form.placeRow, from, 255);
    form.placeShown = text;
}

}  // namespace

void OpenDataForm(DataForm& form, const std::string& name) {
    // The command's own save stays; everything else starts afresh.
    std::function<void(DataForm&)> save = std::move(form.save);
    // Resets every member, appendOnly and limit included, so a caller has to set those after this
    // function and not before it.
    form = DataForm{};
    form.save = std::move(save);
    ShowFormScreen("OPENING");
    LoadRecordForm(form, kAppLibrary, name);
    ShowFormScreen(name);
    // The files must be open before NewRecord below, which takes the new record's number from
    // RecordCount.
    OpenFormFiles(form, name);
    FindPlaceRow(form);
    form.state = FormState{};
    form.state.RecordTouched = 0;
    if (!form.save) form.save = SaveRecord;
    NewRecord(form);
    Action() = ActionCode::Open;
}

void CloseDataForm(DataForm& form) { CloseFormFiles(form); }

// ---- Editing commands -----------------------------------------------------------------

void NewRecord(DataForm& form) {
    // Ends here while a save is refused, so the typed record stays on the form. SaveRecord also
    // calls this function, and then nothing is left to ask about.
    if (!AskToSave(form)) return;
    for (int i = 1; i <= form.FieldCount(); ++i) form.Text(i).clear();
    // One past the count is what makes Loaded() false and Self() 0; the save then appends.
    form.CurrentRecord = form.RecordCount + 1;
    form.onFile.clear();
    MarkSaved(form);
    // A new record is typed from its first field, whatever the answer to
    // "Save the changes?" was.
    form.state.Current = 1;
    Action() = ActionCode::Open;
}

bool HasUnsavedChanges(const DataForm& form) {
    if (!form.unsaved && form.state.RecordTouched == 0) return false;
    // For a record on file, emptied fields are a change like others, so the test for blank fields
    // below applies to new records alone.
    if (form.Loaded()) return true;
    // A new record whose every field is empty holds nothing to save: what
    // was typed was taken back, or refused and emptied.
    for (int i = 1; i <= form.FieldCount(); ++i)
        if (IsBlank(form.strings[static_cast<size_t>(i)][kValueText]) == 0) return true;
    return false;
}

void MarkSaved(DataForm& form) {
    form.state.RecordTouched = 0;
    form.unsaved = false;
}

bool AskToSave(DataForm& form) {
    if (!HasUnsavedChanges(form)) return true;
    if (ShowChoiceScreen(kAppLibrary, "SAVENOW") == 1) {
        if (form.save)
            form.save(form);
        else
            SaveRecord(form);
    } else {
        // Only the marks are cleared; the typed texts stay in the fields until the caller empties
        // them, loads over them or closes the form.
        MarkSaved(form);  // the changes are dropped
    }
    Action() = ActionCode::Open;
    // The save handler returns nothing, so its success is read from the marks: a handler that
    // refuses must leave them set, and one that saves must call MarkSaved.
    return !HasUnsavedChanges(form);
}

void LoadRecord(DataForm& form, int32_t n) {
    ReadFormRecord(form, n);
    LoadFields(1, form.FieldCount(), form.strings, form.table);
    // This copy is what KeepStoredBytes and CodeChanged later compare against, so it is taken
    // before anything is edited.
    form.onFile = form.Buffer();
    if (!form.appendOnly) form.CurrentRecord = n;
    MarkSaved(form);
    Action() = ActionCode::Open;
}

// Converts the bytes in onFile to texts a second time, in a scratch set of strings, and compares
// these with the texts on the form. A real stored as 12.3456 and shown as 12.35 gives equal texts,
// so its original eight bytes go back into the buffer instead of those of 12.35.
void KeepStoredBytes(DataForm& form) {
    std::string& buffer = form.Buffer();
    if (!form.Loaded() || form.onFile.size() != buffer.size()) return;
    FieldStrings stored(form.strings.size());
    for (size_t i = 1; i < stored.size(); ++i)
        stored[i][kValueText].assign(form.strings[i][kValueText].size(), ' ');
    // Element 0 of the strings holds the whole record, the buffer that LoadFields takes the fields
    // from.
    stored[0][kValueText] = form.onFile;
    LoadFields(1, form.FieldCount(), stored, form.table);
    for (int i = 1; i <= form.FieldCount(); ++i) {
        const FieldInfo& f = form.Field(i);
        // A memo's bytes in the record are the position of its note and not its text, so they are
        // left as the buffer has them.
        if (f.FieldType == FieldTypes::Memo || f.FieldType == FieldTypes::Button) continue;
        if (stored[static_cast<size_t>(i)][kValueText] != form.Text(i)) continue;
        // Position counts from 1, the byte offsets from 0.
        PutBytes(buffer, f.Position - 1, RecordBytes(form.onFile, f.Position - 1, f.StoreLength));
    }
}

void WriteBack(DataForm& form) {
    KeepStoredBytes(form);
    WriteFormRecord(form, form.CurrentRecord);
    // Raised only after the write, since Loaded() depends on it. With 40 records, saving a new one
    // at 41 makes the count 41; saving record 12 leaves it at 40.
    if (form.CurrentRecord > form.RecordCount) form.RecordCount = form.CurrentRecord;
}

void SaveRecord(DataForm& form) {
    SaveLimit& limit = form.limit;
    // The count rises only for a new record under a limit, and before the write: with most 8, a
    // count of 7 becomes 8 and is saved, while a count of 8 becomes 9 and goes to LeaveCommand.
    if (!form.Loaded() && limit.most > 0 && ++limit.count > limit.most)
        LeaveCommand(limit.screen, limit.choiceScreen ? LeaveShows::Choice : LeaveShows::AnyKey);
    if (form.appendOnly) form.CurrentRecord = form.RecordCount + 1;
    WriteBack(form);
    // Must come before NewRecord: with the marks still set, NewRecord would ask "SAVENOW" again
    // and could save the same record a second time.
    MarkSaved(form);
    NewRecord(form);
    form.state.Current = 1;
}

// 2.5 gives 2 and 3.5 gives 4. The limits are tested while the value is still a double, because
// converting one outside the 32-bit range is undefined.
int32_t RetrieveNumber(const std::string& answer) {
    double v = TextValue(answer);
    if (!std::isfinite(v)) return 0;
    v = std::nearbyint(v);  // the default rounding: halves to the even neighbour
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

void RetrieveRecord(DataForm& form) {
    if (!AskToSave(form)) return;
    // In an empty file no positive number could satisfy the loop below, so the question is not
    // asked.
    if (form.RecordCount == 0) return;
    int32_t n = RetrieveNumber(AskForValue(kAppLibrary, "RETRIEVE"));
    while (n > form.RecordCount) {
        ShowChoiceScreen(kAppLibrary, "NOREC");
        n = RetrieveNumber(AskForValue(kAppLibrary, "RETRIEVE"));
    }
    // An answer of 0 cancels and leaves the form as it is.
    if (n != 0) LoadRecord(form, n);
    Action() = ActionCode::Open;
}

// ---- Field helpers ---------------------------------------------------------------------

void StoreFields(DataForm& form, int first, int last) {
    std::string& buffer = form.Buffer();
    // StoreField writes into this buffer, so it is first brought to the full record length, new
    // bytes being blanks.
    if (buffer.size() != static_cast<size_t>(form.RecordLength()))
        buffer.resize(static_cast<size_t>(form.RecordLength()), ' ');
    for (int i = first; i <= last && i <= form.FieldCount(); ++i) {
        int error = 0;
        StoreField(i, form.strings, form.table, error);
    }
}

void ShowFieldRange(DataForm& form, int first, int last) { ShowFields(first, last, form.strings, form.table); }

void PutNumberText(DataForm& form, int field, double value) {
    std::string& text = form.Text(field);
    // The old text is replaced whole by blanks of the display width, so nothing of a longer
    // earlier value remains.
    text.assign(static_cast<size_t>(DisplayWidth(form.Field(field))), ' ');
    NumberToField(value, form.Field(field), text);
}

const NameEntry* PickFromNameIndex(const NameIndex& index) {
    Locate(12, 20);
    int choice = 1, maxRow = 18;
    ActionCode action = ActionCode::Modal;
    std::string key;
    LookupList(PickListNames(index), choice, maxRow, key, action, MainMenu().Display);
    Action() = ActionCode::Open;
    // The list counts its choices from 1. The pointer returned below points into the index, so it
    // holds only as long as the index lives and its entries are not changed.
    if (key == "\x1b" || choice < 1 || static_cast<size_t>(choice) > index.entries.size()) return nullptr;
    return &index.entries[static_cast<size_t>(choice - 1)];
}

bool CodeChanged(const DataForm& form, const Field& field) {
    if (!form.Loaded() || form.onFile.empty()) return true;
    return CodeOf(form.onFile, field) != TrimText(form.Text(field.number));
}

// The field's text is read anew for each entry. An empty code is not passed over here, as it is in
// CheckCodeFreeInFile; SameCode decides on it.
Check CheckCodeFree(DataForm& form, const NameIndex& index, const Field& field, CodeBlanks blanks,
                    const std::string& screen) {
    if (!CodeChanged(form, field)) return Check::Accepted;
    Check check = Check::Accepted;
    for (const NameEntry& e : index.entries)
        if (e.record != form.Self() && SameCode(form.Text(field.number), e.code, blanks))
            check = Refuse(form, screen, field.number);
    return check;
}

// Reads the records from the file one by one and stops at the first match. The code is copied at
// the start, so the comparison does not depend on the field.
Check CheckCodeFreeInFile(DataForm& form, const Field& field, const std::string& screen) {
    const std::string code = TrimText(form.Text(field.number));
    if (code.empty() || !CodeChanged(form, field)) return Check::Accepted;
    const int32_t count = CountRecords(form.data);
    for (int32_t k = 1; k <= count; ++k)
        if (k != form.Self() && CodeOf(ReadWholeRecord(form.data, k), field) == code)
            return Refuse(form, screen, field.number);
    return Check::Accepted;
}

Check FindReturnOrRefuse(DataForm& form, const RecordFile& returns, const ReturnFields& fields, int field,
                         std::string& ret) {
    if (ReadReturnNumbered(returns, fields, form.Text(field), ret)) return Check::Accepted;
    return Refuse(form, "NORTN", field);
}

// ---- The driver ------------------------------------------------------------------------------

void RunDataEntry(const DataEntryCommand& command) {
    DataForm form;
    using Handler = std::function<void(DataForm&)>;
    // The command's own handler comes first, then the default unless noDefaultKeys is set. F3
    // keeps its default even then.
    const Handler onNew = command.onNew ? command.onNew : command.noDefaultKeys ? Handler() : Handler(NewRecord);
    const Handler onSave = command.onSave ? command.onSave : Handler(SaveRecord);
    const Handler onRetrieve =
        command.onRetrieve ? command.onRetrieve : command.noDefaultKeys ? Handler() : Handler(RetrieveRecord);
    form.save = onSave;
    OpenDataForm(form, command.form);
    // Set after OpenDataForm, which resets the form; form.save above may be set earlier because it
    // is carried over.
    form.appendOnly = command.appendOnly;
    if (command.atStart) command.atStart(form);

    FormState& st = form.state;
    for (;;) {
        ShowPlace(form);
        EditForm(form.strings, form.table, st, MainMenu().Display, Action());
        // The touch is remembered in unsaved, so a later pass with RecordTouched 0 does not lose
        // it; MarkSaved clears both.
        if (st.RecordTouched != 0) form.unsaved = true;
        const int key = st.KeyCode;
        if (key == Keys::Esc) {
            // Typed work is never dropped without asking; a save that is
            // refused keeps the command going.
            if (command.appendOnly || AskToSave(form)) break;
            continue;
        }
        const Handler* handler = nullptr;
        switch (key) {
            case Keys::F2: handler = &onNew; break;
            case Keys::F3: handler = &onSave; break;
            case Keys::F4: handler = &onRetrieve; break;
            case Keys::F5: handler = &command.onLookup; break;
            case Keys::F10: handler = &command.onPrint; break;
            default: break;
        }
        // Calling an empty std::function throws, hence the second test. A key without a handler
        // goes on to the field-left check below.
        if (handler != nullptr && *handler) {
            // The field typed in gets its check before the key acts; a check
            // that refuses the value drops the key.
            if (command.fieldLeft && st.Changed != 0 &&
                command.fieldLeft(form, st.Current) == Check::Refused)
                continue;
            (*handler)(form);
            continue;
        }
        // Previous is 0 when no field has been left. The result is not used, since there is no key
        // to drop.
        if (command.fieldLeft && st.Previous != 0 && st.Current != st.Previous)
            command.fieldLeft(form, st.Previous);
    }
    if (command.atEnd) command.atEnd(form);
    CloseDataForm(form);
}
