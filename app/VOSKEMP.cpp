// Employees.  New employees are appended; the employee number must be
// unique (trailing blanks do not count); a work code typed into a slot must
// be in the work-code table and brings its description along; F5 looks an
// employee up by name and copies it into the form (a save after that adds a
// new employee); EMPLOY.NDX is rebuilt at the start and after every save.
#include "VOSKEMP.h"

#include <cstring>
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

constexpr int kMoreEmployees = 50;
constexpr const char* kBlankSsn = "   -  -    ";

struct EmployeeRun {
    EmployeeFields fields;
    CodeTableFields workCodeFields;
    NameIndex index;
    int32_t startCount = 0;
    RecordFile ndx, second, workCodes;
};

void Start(DataForm& f, EmployeeRun& run) {
    run.fields = EmployeeFields::From(f.table);
    run.workCodeFields = CodeTableFields::Load(kWorkCodeForm);
    run.second = OpenReadFile("EMPLOY.DB", run.fields.length);
    run.ndx = OpenWrittenFile("EMPLOY.NDX", kNameEntryBytes);
    run.workCodes = OpenReadFile("WORKCO.DB", run.workCodeFields.length);
    const int32_t e = CountRecords(run.second);
    run.startCount = e;
    run.index.capacity = e + kMoreEmployees;
    run.index.names.assign(1, std::string());
    if (e == 0) return;
    ReadNameEntries(run.index, run.second, run.fields.number, run.fields.name);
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
    f.RecordCount = CountRecords(f.data);
    if (f.RecordCount > 0 && f.RecordCount >= run.index.capacity) LeaveCommand("RECLIM");
    f.CurrentRecord = f.RecordCount + 1;
    WriteFormRecord(f, f.CurrentRecord);
    if (f.CurrentRecord > f.RecordCount) f.RecordCount = f.CurrentRecord;
    run.index.entries.push_back(
        MakeNameEntry(f.CurrentRecord, f.Text(run.fields.number.number), f.Text(run.fields.name.number)));
    RebuildNameIndex(run.index, run.ndx);
    f.state.RecordTouched = 0;
    NewRecord(f);
    f.state.Current = 1;
}

void LookupEmployee(DataForm& f, EmployeeRun& run) {
    if (run.startCount == 0) {
        ShowChoiceScreen(kAppLibrary, "NOELOO");
        Action() = 1;
        return;
    }
    // Esc cancels the look-up: nothing is loaded.
    const NameEntry* e = PickFromNameIndex(run.index);
    if (!e) return;
    const std::string r = ReadWholeRecord(run.second, e->record);
    const EmployeeFields& m = run.fields;
    for (const Field* text : {&m.number, &m.name, &m.address, &m.city, &m.state})
        f.Text(text->number) = TextOf(r, *text);
    for (const Field* date : {&m.hired, &m.birth, &m.ended}) f.Text(date->number) = StoredDateText(r, *date);
    {
        // The ZIP code keeps its two parts: its stored digits are shown by
        // the field's own template.
        std::string& buffer = f.Buffer();
        buffer.resize(static_cast<size_t>(f.RecordLength()), ' ');
        PutText(buffer, m.zip, TextOf(r, m.zip));
        LoadFields(m.zip.number, m.zip.number, f.strings, f.table);
    }
    std::string ssn = TextOf(r, m.ssn);
    f.Text(m.ssn.number) = TrimText(ssn).empty() ? std::string(kBlankSsn)
                                                : TrimText(ssn.substr(0, 3)) + "-" + TrimText(ssn.substr(3, 2)) +
                                                      "-" + TrimText(ssn.substr(5, 4));
    for (int k = 0; k < EmployeeFields::kSlots; ++k) {
        const int rate = m.rate[k].number;
        const double value = DoubleOf(r, m.rate[k]);
        if (value > 0) {
            PutNumberText(f, rate, value);
            std::string& buffer = f.Buffer();
            buffer.resize(static_cast<size_t>(f.RecordLength()), ' ');
            PutDouble(buffer, m.rate[k], value);
            StoreFields(f, rate, rate);
            f.Text(m.description[k].number) = TextOf(r, m.description[k]);
            f.Text(m.workCode[k].number) = TextOf(r, m.workCode[k]);
        } else {
            f.Text(rate).clear();
            f.Text(m.description[k].number).clear();
            f.Text(m.workCode[k].number).clear();
        }
    }
    StoreFields(f, m.number.number, m.ended.number);
    for (int k = 0; k < EmployeeFields::kSlots; ++k) StoreFields(f, m.description[k].number, m.workCode[k].number);
    ShowFieldRange(f, m.number.number, m.workCode[EmployeeFields::kSlots - 1].number);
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
        if (field == run.fields.number.number) return CheckCodeFree(f, run.index, field, CodeBlanks::Trailing, "EMPEX");
        if (SlotOfWorkCode(run, field) != 0) return CheckWorkCode(f, run, field);
        return Check::Accepted;
    };
    RunDataEntry(c);
}
