// Time sheets: the employee, the return and the work code of each piece of
// work, checked against their files or picked from lists (F5); the work code
// chooses the employee's billing rate, and the amount to invoice is hours x
// rate, recomputed by the form whenever either changes.
#include "VOSKTIM.h"

#include <cstring>
#include <string>

#include "CODEREC.h"
#include "EMPLOYREC.h"
#include "FIELDVAL.h"
#include "QSCALC.h"
#include "RETREC.h"
#include "TEXTLIB.h"
#include "TIMEREC.h"
#include "VOSK15IO.h"
#include "VOSKDLG.h"
#include "VOSKRET.h"
#include "VOSKS152.h"

// Runs the time sheet form as a set of handlers around one shared state, gTime, and maps work
// codes to rate slots. Starting the command opens the files, builds the employee and return lists
// and rewrites the time index from the sheets on file. While a sheet is edited, leaving a changed
// field or picking from a list copies the matching record's data into the form; identifying an
// employee also loads the rates into gTime. The work code step reads those rates without going
// back to the employee file, so the employee has to be identified before the work code. Saving
// writes the sheet and opens a blank one.
int RateSlotForWorkCode(std::string_view workCode) {
    const std::string code = TrimText(workCode);
    // The length is tested first, so both characters exist when they are read. " 05 " is trimmed
    // to "05" and gives 5, while "5", "005", "00" and "09" all give 0.
    if (code.size() != 2 || code[0] != '0' || code[1] < '1' || code[1] > '8') return 0;
    return code[1] - '0';
}

// ---- The command --------------------------------------------------------------------

namespace {

using namespace TimeSheetRec;
// Work codes select slots up to 8, and slot 8 reads rates[7], so this count must not fall below 8.
constexpr int kRateSlots = EmployRec::kSlots;
constexpr const char* kEmployeeFile = "EMPLOY.DB";
constexpr const char* kEmployeeIndexFile = "EMPLOY.NDX";
constexpr const char* kWorkCodeFile = "WORKCO.DB";
// A name index entry: the record number at byte 0, the code at byte 4.
constexpr int kEntryRecord = 0, kEntryCode = 4, kEntryCodeWidth = 4;

// Gives the four bytes of a record number, lowest byte first, whatever the machine's own byte
// order: 258 becomes 2, 1, 0, 0. Going through the unsigned type keeps the shifts well defined.
std::string LongBytes(int32_t value) {
    const uint32_t u = static_cast<uint32_t>(value);
    std::string b(4, '\0');
    for (int i = 0; i < 4; ++i) b[static_cast<size_t>(i)] = static_cast<char>((u >> (8 * i)) & 0xFF);
    return b;
}

// Everything the handlers share between calls. StartTimeSheets fills it, and the guard in
// RunTimeSheets empties it when the command ends.
struct TimeSheetState {
    RecordFile employees, employeeIndex, returns, workCodes, timeIndex;
    NameIndex employeeList;  // the employees sorted by name, for F5
    NameIndex returnList;    // one entry per return, sorted by client name
    int32_t workCodeCount = 0;
    // The rates of the employee identified last (field 2 or F5).
    double rates[kRateSlots] = {};
};
TimeSheetState gTime;

void LoadRates(const std::string& employee) {
    // Slots count from 1 in the employee record but from 0 in the array, so slot 3 lands in
    // rates[2].
    for (int k = 1; k <= kRateSlots; ++k)
        gTime.rates[k - 1] = RecordDouble(employee, EmployRec::Rate(k));
}

void StartTimeSheets(DataForm& form) {
    TimeSheetState& s = gTime;
    // Starting from an empty state leaves every rate at 0 until an employee is identified.
    s = TimeSheetState{};
    s.employees = OpenReadFile(kEmployeeFile, EmployRec::kLength);
    s.employeeIndex = OpenWrittenFile(kEmployeeIndexFile, kNameEntryBytes);
    const int32_t e = CountRecords(s.employees);
    ReadNameEntries(s.employeeList, s.employees, EmployRec::kNumber, EmployRec::kNumberWidth, EmployRec::kName,
                    EmployRec::kNameWidth);
    // CheckTimeEmployee searches this index file, while F5 uses the list in memory; both come from
    // the same employee records.
    if (e > 0) RebuildNameIndex(s.employeeList, s.employeeIndex);

    s.returns = OpenReadFile(ReturnRec::kDataFile, ReturnRec::kLength);
    const int32_t r = CountRecords(s.returns);
    // A return file without records ends the command here, before the time index is touched. An
    // empty employee file is let through, and F5 answers it with a message instead.
    if (r == 0) {
        ShowChoiceScreen(kAppLibrary, "NORRF");
        CloseAllFiles();
        Action() = 1;
        throw ReturnToMainMenu{};
    }
    ReadNameEntries(s.returnList, s.returns, ReturnRec::kAccount, ReturnRec::kAccountWidth, ReturnRec::kName,
                    ReturnRec::kNameWidth);
    SortNameList(s.returnList);

    s.workCodes = OpenReadFile(kWorkCodeFile, WorkCodeRec::kLength);
    s.workCodeCount = CountRecords(s.workCodes);
    s.timeIndex = OpenWrittenFile(TimeIndexRec::kFile, TimeIndexRec::kLength);
    const int32_t t = CountRecords(form.data);
    // Entry i describes sheet i: its record number in four bytes, then the employee and the return
    // copied from the sheet. Rewriting all of them brings the index back in step with the data
    // file.
    for (int32_t i = 1; i <= t; ++i) {
        const std::string sheet = ReadWholeRecord(form.data, i);
        std::string entry = LongBytes(i);
        entry += RecordBytes(sheet, kEmployee, kEmployeeWidth);
        entry += RecordBytes(sheet, kReturn, kReturnWidth);
        if (!::WriteRecord(s.timeIndex, i, entry)) RaiseFileError();
    }
    // Writing entries 1 to t does not shorten the file. If it held 10 entries and there are now 7
    // sheets, the last 3 would remain without this cut; with no sheets the file becomes empty.
    FileTruncate(s.timeIndex.handle, t * TimeIndexRec::kLength);
    if (DosError() != 0) RaiseFileError();
}

// Walks the index from its first entry and follows the record number in the matching one to the
// employee's full record. The name and the rates change only on a match, so a refused number
// leaves both as they were.
void CheckTimeEmployee(DataForm& form) {
    const std::string number = RTrimText(form.Text(kEmployeeField));
    const int32_t entries = CountRecords(gTime.employeeIndex);
    bool found = false;
    for (int32_t i = 1; i <= entries && !found; ++i) {
        const std::string entry = ReadWholeRecord(gTime.employeeIndex, i);
        // The stored code is padded to its full width, so both sides are compared without trailing
        // blanks: "12" matches "12  ".
        if (RTrimText(RecordBytes(entry, kEntryCode, kEntryCodeWidth)) != number) continue;
        const std::string employee = ReadWholeRecord(gTime.employees, RecordLong(entry, kEntryRecord));
        form.Text(kEmployeeNameField) =
            RecordBytes(employee, EmployRec::kName, EmployRec::kNameWidth);
        LoadRates(employee);
        found = true;
    }
    // With no employee on file no number can be right either.
    if (!found) RefuseField(form, "NOEMP", kEmployeeField);
    StoreFields(form, kEmployeeNameField, kEmployeeNameField);
    ShowFieldRange(form, kEmployeeNameField, kEmployeeNameField);
}

// Fields 5, 6, 7 and 10 from a return record.
void ShowReturn(DataForm& form, const std::string& ret, bool withNumber) {
    namespace R = ReturnRec;
    // The number is filled in only for a pick from the list; when the user typed it, the field
    // already holds it.
    if (withNumber) form.Text(kReturnField) = RecordBytes(ret, R::kNumber, R::kNumberWidth);
    form.Text(kAccountField) = RTrimText(RecordBytes(ret, R::kAccount, R::kAccountWidth));
    form.Text(kClientNameField) = RecordBytes(ret, R::kName, R::kNameWidth);
    form.Text(kStatusField) = RecordBytes(ret, R::kStatus, 1);
}

void CheckTimeReturn(DataForm& form) {
    const std::string number = TrimText(form.Text(kReturnField));
    std::string ret;
    if (!ReadReturnNumbered(gTime.returns, number, ret)) RefuseField(form, "NORTN", kReturnField);
    // After a refusal the client of the file's last return stays on show
    // until a number on file is given.
    ShowReturn(form, ret, false);
    StoreFields(form, kAccountField, kClientNameField);
    ShowFieldRange(form, kReturnField, kClientNameField);
    StoreFields(form, kStatusField, kStatusField);
    ShowFieldRange(form, kStatusField, kStatusField);
}

// Looks the code up for its description, then sets the rate from the slot the code selects. A code
// that selects no slot leaves the rate field as it stands.
void CheckTimeWorkCode(DataForm& form) {
    const std::string code = TrimText(form.Text(kWorkCodeField));
    for (int32_t k = 1; k <= gTime.workCodeCount; ++k) {
        const std::string work = ReadWholeRecord(gTime.workCodes, k);
        if (TrimText(RecordBytes(work, WorkCodeRec::kCode, WorkCodeRec::kCodeWidth)) == code) {
            form.Text(kWorkDescriptionField) = RTrimText(
                RecordBytes(work, WorkCodeRec::kDescription, WorkCodeRec::kDescriptionWidth));
            StoreFields(form, kWorkCodeField, kWorkDescriptionField);
            ShowFieldRange(form, kWorkCodeField, kWorkDescriptionField);
            break;
        }
        // Reached only when record k did not match, because a match leaves the loop. The refusal
        // therefore waits until the last record has been compared too.
        if (k == gTime.workCodeCount) RefuseField(form, "NOWCO", kWorkCodeField);
    }
    const int slot = RateSlotForWorkCode(form.Text(kWorkCodeField));
    if (slot != 0) {
        const double rate = gTime.rates[slot - 1];
        const FieldInfo& field = form.Field(kRateField);
        NumberToField(rate, field, form.Text(kRateField));
        std::string& buffer = form.Buffer();
        // Positions count from 1 and the rate takes 8 bytes: at position 21 it fills bytes 20 to
        // 27, so the buffer needs at least 28. The text set above is what the form shows; this
        // copy puts the number itself into the record buffer.
        if (static_cast<size_t>(field.Position - 1 + 8) <= buffer.size())
            std::memcpy(&buffer[static_cast<size_t>(field.Position - 1)], &rate, 8);
        StoreFields(form, kRateField, kRateField);
        // The amount follows the new rate at once, as it does when the
        // rate is typed.
        RecalculateFields(form.state, kRateField, form.strings, form.table);
        ShowFieldRange(form, kClientNameField, kBilledField);
    }
    StoreFields(form, kWorkCodeField, kWorkCodeField);
    StoreFields(form, kFirstSavedAgain, kLastSavedAgain);
    ShowFieldRange(form, kClientNameField, kBilledField);
}

void TimeFieldLeft(DataForm& form, int field) {
    // A field left unchanged is not checked again, which spares the file searches and keeps a rate
    // typed by hand from being replaced when the user merely passes through the work code.
    if (form.state.Changed == 0) return;
    if (field == kEmployeeField)
        CheckTimeEmployee(form);
    else if (field == kReturnField)
        CheckTimeReturn(form);
    else if (field == kWorkCodeField)
        CheckTimeWorkCode(form);
}

void LookupForTimeSheet(DataForm& form) {
    TimeSheetState& s = gTime;
    if (form.state.Current == kEmployeeField) {
        if (s.employeeList.entries.empty()) {
            ShowChoiceScreen(kAppLibrary, "NOELOO");
            Action() = 1;
            return;
        }
        const NameEntry* e = PickFromNameIndex(s.employeeList);
        // Leaving the list without a choice returns before anything is changed, so the sheet keeps
        // its employee and rates.
        if (e == nullptr) return;
        const std::string employee = ReadWholeRecord(s.employees, e->record);
        form.Text(kEmployeeField) = RecordBytes(employee, EmployRec::kNumber, EmployRec::kNumberWidth);
        form.Text(kEmployeeNameField) =
            RecordBytes(employee, EmployRec::kName, EmployRec::kNameWidth);
        LoadRates(employee);
        StoreFields(form, kEmployeeField, kEmployeeNameField);
        ShowFieldRange(form, kEmployeeField, kEmployeeNameField);
    } else if (form.state.Current == kReturnField) {
        // No test for an empty list is needed here, since StartTimeSheets does not let the command
        // begin without returns.
        const NameEntry* e = PickFromNameIndex(s.returnList);
        if (e == nullptr) return;
        ShowReturn(form, ReadWholeRecord(s.returns, e->record), true);
        StoreFields(form, kReturnField, kClientNameField);
        StoreFields(form, kStatusField, kStatusField);
        ShowFieldRange(form, kReturnField, kStatusField);
    }
}

// Stores the last fields, writes the record, then moves on to a blank sheet with the cursor in
// field 1. The order matters: NewRecord replaces the sheet on the form, so the write has to come
// first.
void SaveTimeSheet(DataForm& form) {
    StoreFields(form, kFirstSavedAgain, kLastSavedAgain);
    form.RecordCount = CountRecords(form.data);
    WriteRecord(form, form.CurrentRecord);
    // A sheet written past the end makes the file longer: with 12 records on file, saving record
    // 13 raises the count to 13. Saving an existing record leaves it alone.
    if (form.CurrentRecord > form.RecordCount) form.RecordCount = form.CurrentRecord;
    form.state.RecordTouched = 0;
    NewRecord(form);
    form.state.Current = 1;
}

}  // namespace

void RunTimeSheets(MainMenuState&) {
    // The lists and the rates belong to this run only, however it ends.
    struct Guard {
        // The destructor also runs when ReturnToMainMenu passes through, as it does when there are
        // no returns.
        ~Guard() { gTime = TimeSheetState{}; }
    } guard;
    DataEntryCommand command;
    command.form = kForm;
    command.atStart = StartTimeSheets;
    command.onSave = SaveTimeSheet;
    command.onLookup = LookupForTimeSheet;
    command.fieldLeft = TimeFieldLeft;
    RunDataEntry(command);
}
