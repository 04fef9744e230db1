// The data-entry command loop and the editing commands.  See VOSK15IO.h for
// the contract.
#include "VOSK15IO.h"

#include <climits>
#include <cmath>
#include <utility>

#include "FIELDVAL.h"
#include "FORMEDIT.h"
#include "KEYBOARD.h"
#include "SCREEN.h"
#include "SCRNLIB.h"
#include "TEXTLIB.h"
#include "VERTMENT.h"
#include "VOSKMAIN.h"

namespace {

void ShowFormScreen(const std::string& name) {
    int mode = 0, code = 0;
    ShowLibraryScreen(kAppScreens, name, 0, mode, code);
}

}  // namespace

void OpenDataForm(DataForm& form, const std::string& name) {
    // The command's own save stays; everything else starts afresh.
    std::function<void(DataForm&)> save = std::move(form.save);
    form = DataForm{};
    form.save = std::move(save);
    ShowFormScreen("OPENING");
    LoadRecordForm(form, kAppLibrary, name);
    ShowFormScreen(name);
    OpenFormFiles(form, name);
    form.state = FormState{};
    form.state.RecordTouched = 0;
    if (!form.save) form.save = SaveRecord;
    NewRecord(form);
    Action() = 1;
}

void CloseDataForm(DataForm& form) { CloseFormFiles(form); }

// ---- Editing commands -----------------------------------------------------------------

void NewRecord(DataForm& form) {
    AskToSave(form);
    for (int i = 1; i <= form.FieldCount(); ++i) form.Text(i).clear();
    form.CurrentRecord = form.RecordCount + 1;
    Action() = 1;
}

void AskToSave(DataForm& form) {
    if (form.state.RecordTouched == 0) return;
    if (ShowChoiceScreen(kAppLibrary, "SAVENOW") == 1) {
        if (form.save)
            form.save(form);
        else
            SaveRecord(form);
    }
    Action() = 1;
}

void SaveRecord(DataForm& form) {
    SaveLimit& limit = form.limit;
    if (limit.most > 0 && ++limit.count > limit.most)
        LeaveCommand(limit.screen, limit.choiceScreen ? LeaveShows::Choice : LeaveShows::AnyKey);
    WriteFormRecord(form, form.CurrentRecord);
    if (form.CurrentRecord > form.RecordCount) form.RecordCount = form.CurrentRecord;
    form.state.RecordTouched = 0;
    NewRecord(form);
    form.state.Current = 1;
}

int32_t RetrieveNumber(const std::string& answer) {
    double v = TextValue(answer);
    if (!std::isfinite(v)) return 0;
    v = std::nearbyint(v);  // the default rounding: halves to the even neighbour
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

void RetrieveRecord(DataForm& form) {
    AskToSave(form);
    if (form.RecordCount == 0) return;
    int32_t n = RetrieveNumber(AskForValue(kAppLibrary, "RETRIEVE"));
    while (n > form.RecordCount) {
        ShowChoiceScreen(kAppLibrary, "NOREC");
        n = RetrieveNumber(AskForValue(kAppLibrary, "RETRIEVE"));
    }
    if (n != 0) {
        ReadFormRecord(form, n);
        LoadFields(1, form.FieldCount(), form.strings, form.table);
    }
    Action() = 1;
}

// ---- Field helpers ---------------------------------------------------------------------

void StoreFields(DataForm& form, int first, int last) {
    std::string& buffer = form.Buffer();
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
    text.assign(static_cast<size_t>(DisplayWidth(form.Field(field))), ' ');
    NumberToField(value, form.Field(field), text);
}

const NameEntry* PickFromNameIndex(const NameIndex& index) {
    Locate(12, 20);
    int choice = 1, maxRow = 18, action = 0;
    std::string key;
    LookupList(PickListNames(index), choice, maxRow, key, action, MainMenu().Display);
    Action() = 1;
    if (key == "\x1b" || choice < 1 || static_cast<size_t>(choice) > index.entries.size()) return nullptr;
    return &index.entries[static_cast<size_t>(choice - 1)];
}

Check CheckCodeFree(DataForm& form, const NameIndex& index, int field, CodeBlanks blanks,
                    const std::string& screen) {
    Check check = Check::Accepted;
    for (const NameEntry& e : index.entries)
        if (SameCode(form.Text(field), e.code, blanks)) check = Refuse(form, screen, field);
    return check;
}

// ---- The driver ------------------------------------------------------------------------------

void RunDataEntry(const DataEntryCommand& command) {
    DataForm form;
    using Handler = std::function<void(DataForm&)>;
    const Handler onNew = command.onNew ? command.onNew : command.noDefaultKeys ? Handler() : Handler(NewRecord);
    const Handler onSave = command.onSave ? command.onSave : Handler(SaveRecord);
    const Handler onRetrieve =
        command.onRetrieve ? command.onRetrieve : command.noDefaultKeys ? Handler() : Handler(RetrieveRecord);
    form.save = onSave;
    OpenDataForm(form, command.form);
    if (command.atStart) command.atStart(form);

    FormState& st = form.state;
    for (;;) {
        EditForm(form.strings, form.table, st, MainMenu().Display, Action());
        const int key = st.KeyCode;
        if (key == Keys::Esc) break;
        const Handler* handler = nullptr;
        switch (key) {
            case Keys::F2: handler = &onNew; break;
            case Keys::F3: handler = &onSave; break;
            case Keys::F4: handler = &onRetrieve; break;
            case Keys::F5: handler = &command.onLookup; break;
            case Keys::F10: handler = &command.onPrint; break;
            default: break;
        }
        if (handler != nullptr && *handler) {
            // The field typed in gets its check before the key acts; a check
            // that refuses the value drops the key.
            if (command.fieldLeft && st.Changed != 0 &&
                command.fieldLeft(form, st.Current) == Check::Refused)
                continue;
            (*handler)(form);
            continue;
        }
        if (command.fieldLeft && st.Previous != 0 && st.Current != st.Previous)
            command.fieldLeft(form, st.Previous);
    }
    if (command.atEnd) command.atEnd(form);
    CloseDataForm(form);
}
