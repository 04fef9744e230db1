// Employees.  An employee brought back (F4, or F5 by name) is saved in its
// place, a new one (F2) is appended; the employee number is unique among
// the other employees (trailing blanks do not count), checked when its
// field is left and at every save; a work code typed into a slot must be
// in the work-code table and brings its description along; EMPLOY.NDX is
// rebuilt at the start and after every save.
#include "VOSKEMP.h"

#include <string>

#include "FIELDVAL.h"
#include "SCREEN.h"
#include "TEXTLIB.h"
#include "VERTMENT.h"
#include "LOOKUPS.h"
#include "RECTYPES.h"
#include "VOSK15IO.h"
#include "VOSKDLG.h"

namespace {


struct EmployeeRun {
    EmployeeFields fields;
    CodeTableFields workCodeFields;
    NameIndex index;
    RecordFile ndx, workCodes;
};

void Start(DataForm& f, EmployeeRun& run) {
    run.fields = EmployeeFields::From(f.table);
    run.workCodeFields = CodeTableFields::Load(kWorkCodeForm);
    run.ndx = OpenWrittenFile("EMPLOY.NDX", kNameEntryBytes);
    run.workCodes = OpenReadFile("WORKCO.DB", run.workCodeFields.length);
    const int32_t e = f.RecordCount;
    run.index.names.assign(1, std::string());
    if (e == 0) return;
    ReadNameEntries(run.index, f.data, run.fields.number, run.fields.name);
    RebuildNameIndex(run.index, run.ndx);
}

// The slot of a work-code field, 0 for any other field.
int SlotOfWorkCode(const EmployeeRun& run, int field) {
    for (int k = 1; k <= EmployeeFields::kSlots; ++k)
        if (run.fields.workCode[k - 1].number == field) return k;
    return 0;
}

// The description field of the slot comes with its work code; a code not in
// the work-code table becomes one blank.
Check CheckWorkCode(DataForm& f, EmployeeRun& run, int c) {
    const int d = c - 1;
    if (CountRecords(run.workCodes) == 0) return Check::Accepted;
    Check check = Check::Accepted;
    std::string r;
    if (FindCodeRecord(run.workCodes, run.workCodeFields, f.Text(c), r))
        f.Text(d) = TextOf(r, run.workCodeFields.text);
    else
        check = Refuse(f, "NOWCO", c, " ");
    StoreFields(f, d, c);
    ShowFieldRange(f, d, c);
    return check;
}

void SaveEmployee(DataForm& f, EmployeeRun& run) {
    const EmployeeFields& m = run.fields;
    f.RecordCount = CountRecords(f.data);
    if (CheckCodeFree(f, run.index, m.number, CodeBlanks::Trailing, "EMPEX") == Check::Refused) return;
    if (!f.Loaded()) f.CurrentRecord = f.RecordCount + 1;
    WriteBack(f);
    // The employee's own entry brought up to date, or a new one.
    PutNameEntry(run.index, MakeNameEntry(f.CurrentRecord, f.Text(m.number.number), f.Text(m.name.number)));
    RebuildNameIndex(run.index, run.ndx);
    MarkSaved(f);
    NewRecord(f);
    f.state.Current = 1;
}

// F5: the employee chosen by name is loaded whole, every rate slot as
// stored, and is then saved back in its place.
void LookupEmployee(DataForm& f, EmployeeRun& run) {
    // Empty only while no record is on file: one saved in this run is in
    // the list at once, in its place by name.
    if (run.index.entries.empty()) {
        ShowChoiceScreen(kAppLibrary, "NOELOO");
        Action() = ActionCode::Open;
        return;
    }
    // Esc cancels the look-up: nothing is loaded.
    const NameEntry* e = PickFromNameIndex(run.index);
    if (!e) return;
    const int32_t record = e->record;
    if (!AskToSave(f)) return;
    LoadRecord(f, record);
}

}  // namespace

void Employees(MainMenuState&) {
    EmployeeRun run;
    DataEntryCommand c;
    c.form = "EMPLOY";
    c.atStart = [&](DataForm& f) { Start(f, run); };
    c.onSave = [&](DataForm& f) { SaveEmployee(f, run); };
    c.onLookup = [&](DataForm& f) { LookupEmployee(f, run); };
    c.fieldLeft = [&](DataForm& f, int field) {
        if (f.state.Changed == 0) return Check::Accepted;
        if (field == run.fields.number.number) return CheckCodeFree(f, run.index, run.fields.number, CodeBlanks::Trailing, "EMPEX");
        if (SlotOfWorkCode(run, field) != 0) return CheckWorkCode(f, run, field);
        return Check::Accepted;
    };
    RunDataEntry(c);
}
