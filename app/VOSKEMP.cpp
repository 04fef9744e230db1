// Employees.  New employees are appended; the employee number must be
// unique (trailing blanks do not count); a work code typed into a slot must
// be in the work-code table and brings its description along; F5 looks an
// employee up by name and copies it into the form (a save after that adds a
// new employee); EMPLOY.NDX is rebuilt at the start and after every save.
#include "VOSKEMP.h"

#include <cstring>
#include <string>

#include "CODEREC.h"
#include "EMPLOYREC.h"
#include "FIELDVAL.h"
#include "SCREEN.h"
#include "TEXTLIB.h"
#include "VERTMENT.h"
#include "VOSK15IO.h"
#include "VOSKDLG.h"

namespace {

using namespace EmployRec;

// Runs the employee entry form with a name index in memory and the work-code table at hand.
// Employees owns one EmployeeRun, and the callbacks given to RunDataEntry share it. Start has to
// come first, since it opens the three files and fills the index. Leaving a changed field then
// leads to the number check or the work-code check, a look-up fills the form from a stored record,
// and a save appends the form's record and adds it to the index. A full index ends the command by
// a throw.
constexpr int kMoreEmployees = 50;
constexpr const char* kBlankSsn = "   -  -    ";

struct EmployeeRun {
    NameIndex index;
    // Employees on file when the command began; saves leave it alone, and LookupEmployee loads
    // nothing while it is 0.
    int32_t startCount = 0;
    RecordFile ndx, second, workCodes;
};

void Start(EmployeeRun& run) {
    run.second = OpenReadFile("EMPLOY.DB", kLength);
    run.ndx = OpenWrittenFile("EMPLOY.NDX", kNameEntryBytes);
    run.workCodes = OpenReadFile("WORKCO.DB", WorkCodeRec::kLength);
    const int32_t e = CountRecords(run.second);
    run.startCount = e;
    run.index.capacity = e + kMoreEmployees;
    run.index.names.assign(1, std::string());
    // With no employees there is nothing to read, and the index file is first rebuilt by the first
    // save.
    if (e == 0) return;
    ReadNameEntries(run.index, run.second, kNumber, kNumberWidth, kName, kNameWidth);
    RebuildNameIndex(run.index, run.ndx);
}

void CheckNewEmployee(DataForm& f, EmployeeRun& run) {
    for (const NameEntry& e : run.index.entries) {
        // Trailing blanks are dropped on both sides but leading ones count: "12  " equals "12",
        // while " 12" does not.
        if (RTrimText(f.Text(kNumberField)) != RTrimText(e.code)) continue;
        Alert();
        ShowChoiceScreen(kAppLibrary, "EMPEX");
        f.Text(kNumberField).clear();
        // The warning screen used the editor state shared by all forms, so the form is restarted,
        // with the cursor on the emptied number.
        Action() = 1;
        f.state.Current = kNumberField;
    }
}

// The slot of a work-code field, 0 for any other field.
int SlotOfWorkCode(int field) {
    for (int k = 1; k <= kSlots; ++k)
        if (WorkCodeField(k) == field) return k;
    return 0;
}

// Searches the work-code table from record 1 for the code in field c. The first match supplies the
// description; a miss blanks the code and sends the cursor back to it.
void CheckWorkCode(DataForm& f, EmployeeRun& run, int c) {
    // Within a slot the fields follow each other as rate, description, work code, so the
    // description sits just before the code.
    const int d = c - 1;
    const int32_t count = CountRecords(run.workCodes);
    // While the table is empty, the code stays as typed and no warning is shown.
    if (count == 0) return;
    for (int32_t i = 1; i <= count; ++i) {
        std::string r = ReadWholeRecord(run.workCodes, i);
        if (TrimText(f.Text(c)) == TrimText(RecordBytes(r, WorkCodeRec::kCode, WorkCodeRec::kCodeWidth))) {
            f.Text(d) = RecordBytes(r, WorkCodeRec::kDescription, WorkCodeRec::kDescriptionWidth);
            break;
        }
        // Reached on the last record only when it does not match either, because a match leaves
        // the loop above. With 3 codes, the warning comes at i = 3.
        if (i == count) {
            Alert();
            ShowChoiceScreen(kAppLibrary, "NOWCO");
            f.Text(c) = " ";
            Action() = 1;
            f.state.Current = static_cast<int16_t>(c);
        }
    }
    StoreFields(f, d, c);
    ShowFieldRange(f, d, c);
}

void SaveEmployee(DataForm& f, EmployeeRun& run) {
    f.RecordCount = CountRecords(f.data);
    // Checked before the write, so a refused employee is not stored. Starting with 10 employees
    // the capacity is 60: the save that finds 59 on file goes through, the one that finds 60 is
    // refused.
    if (f.RecordCount > 0 && f.RecordCount >= run.index.capacity) {
        ShowChoiceScreen(kAppLibrary, "RECLIM");
        CloseAllFiles();
        Action() = 1;
        throw ReturnToMainMenu{};
    }
    f.CurrentRecord = f.RecordCount + 1;
    WriteRecord(f, f.CurrentRecord);
    if (f.CurrentRecord > f.RecordCount) f.RecordCount = f.CurrentRecord;
    // Reads the number and name from the form, so it must stay ahead of NewRecord.
    run.index.entries.push_back(MakeNameEntry(f.CurrentRecord, f.Text(kNumberField), f.Text(kNameField)));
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
    f.Text(kNumberField) = RecordBytes(r, kNumber, kNumberWidth);
    f.Text(kHiredField) = StoredDateText(r, kHired);
    f.Text(kNameField) = RecordBytes(r, kName, kNameWidth);
    f.Text(kAddressField) = RecordBytes(r, kAddress, kAddressWidth);
    f.Text(kCityField) = RecordBytes(r, kCity, kCityWidth);
    f.Text(kStateField) = RecordBytes(r, kState, kStateWidth);
    {
        // The ZIP code keeps its two parts: its stored digits are shown by
        // the field's own template.
        std::string& buffer = f.Buffer();
        // The buffer is brought to full record length first, because replace throws when its start
        // lies beyond the end of the string.
        buffer.resize(static_cast<size_t>(f.RecordLength()), ' ');
        buffer.replace(static_cast<size_t>(kZip), kZipWidth, RecordBytes(r, kZip, kZipWidth));
        LoadFields(kZipField, kZipField, f.strings, f.table);
    }
    std::string ssn = RecordBytes(r, kSsn, kSsnWidth);
    f.Text(kSsnField) = TrimText(ssn).empty() ? std::string(kBlankSsn)
                                             : TrimText(ssn.substr(0, 3)) + "-" + TrimText(ssn.substr(3, 2)) +
                                                   "-" + TrimText(ssn.substr(5, 4));
    f.Text(kBirthField) = StoredDateText(r, kBirth);
    f.Text(kLeftField) = StoredDateText(r, kLeft);
    for (int k = 1; k <= kSlots; ++k) {
        const int rate = RateField(k);
        const double value = RecordDouble(r, Rate(k));
        // A rate above 0 marks a slot in use; otherwise its rate, description and code fields are
        // all emptied.
        if (value > 0) {
            std::string& text = f.Text(rate);
            text.assign(static_cast<size_t>(DisplayWidth(f.Field(rate))), ' ');
            NumberToField(value, f.Field(rate), text);
            std::string& buffer = f.Buffer();
            buffer.resize(static_cast<size_t>(f.RecordLength()), ' ');
            // Field positions count from 1 and the buffer from 0, so position 101 means offset
            // 100. The 8 bytes are the stored double itself, not its displayed text.
            buffer.replace(static_cast<size_t>(f.Field(rate).Position - 1), 8, RecordBytes(r, Rate(k), 8));
            StoreFields(f, rate, rate);
            f.Text(rate + 1) = RecordBytes(r, Description(k), kDescriptionWidth);
            f.Text(rate + 2) = RecordBytes(r, WorkCode(k), kWorkCodeWidth);
        } else {
            f.Text(rate).clear();
            f.Text(rate + 1).clear();
            f.Text(rate + 2).clear();
        }
    }
    StoreFields(f, kNumberField, kLeftField);
    // Rates in use were stored in the loop above, so this pass takes just the description and code
    // of each slot.
    for (int k = 1; k <= kSlots; ++k) StoreFields(f, DescriptionField(k), WorkCodeField(k));
    ShowFieldRange(f, kNumberField, WorkCodeField(kSlots));
}

}  // namespace

void Employees(MainMenuState&) {
    EmployeeRun run;
    DataEntryCommand c;
    c.form = "EMPLOY";
    c.atStart = [&](DataForm&) { Start(run); };
    c.onSave = [&](DataForm& f) { SaveEmployee(f, run); };
    c.onLookup = [&](DataForm& f) { LookupEmployee(f, run); };
    c.fieldLeft = [&](DataForm& f, int field) {
        // Covers both checks: passing through a field without changing it causes no table search
        // and no warning.
        if (f.state.Changed == 0) return;
        if (field == kNumberField) CheckNewEmployee(f, run);
        if (SlotOfWorkCode(field) != 0) CheckWorkCode(f, run, field);
    };
    RunDataEntry(c);
}
