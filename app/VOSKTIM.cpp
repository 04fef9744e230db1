// Time sheets: the employee, the return and the work code of each piece of
// work, checked against their files or picked from lists (F5); the work code
// chooses the employee's billing rate, and the amount to invoice is hours x
// rate, recomputed by the form whenever either changes.
#include "VOSKTIM.h"

#include <array>
#include <string>

#include "FIELDVAL.h"
#include "LOOKUPS.h"
#include "NAMEINDX.h"
#include "QSCALC.h"
#include "TEXTLIB.h"
#include "VOSK15IO.h"
#include "VOSKDLG.h"
#include "VOSKMAIN.h"

namespace {

constexpr const char* kEmployeeFile = "EMPLOY.DB";
constexpr const char* kEmployeeIndexFile = "EMPLOY.NDX";
constexpr const char* kWorkCodeFile = "WORKCO.DB";

struct TimeSheetState {
    TimeSheetFields fields;
    EmployeeFields employeeFields;
    ReturnFields returnFields;
    CodeTableFields workCodeFields;
    RecordFile employees, employeeIndex, returns, workCodes, timeIndex;
    NameIndex employeeList;  // the employees sorted by name, for F5
    NameIndex returnList;    // one entry per return, by client name and number (made at the first F5)
    int32_t workCodeCount = 0;
    // The rates of the employee identified last (field 2 or F5).
    std::array<double, EmployeeFields::kSlots> rates{};
};
TimeSheetState gTime;

void StartTimeSheets(DataForm& form) {
    TimeSheetState& s = gTime;
    s = TimeSheetState{};
    s.fields = TimeSheetFields::From(form.table);
    s.employeeFields = EmployeeFields::Load();
    s.returnFields = ReturnFields::Load();
    s.workCodeFields = CodeTableFields::Load(kWorkCodeForm);
    s.employees = OpenReadFile(kEmployeeFile, s.employeeFields.length);
    s.employeeIndex = OpenWrittenFile(kEmployeeIndexFile, kNameEntryBytes);
    // Rebuilt also without employees, so that no older index is looked in.
    ReadNameEntries(s.employeeList, s.employees, s.employeeFields.number, s.employeeFields.name);
    RebuildNameIndex(s.employeeList, s.employeeIndex);

    s.returns = OpenReadFile("RETINP.DB", s.returnFields.length);
    if (CountRecords(s.returns) == 0) LeaveCommand("NORRF");

    s.workCodes = OpenReadFile(kWorkCodeFile, s.workCodeFields.length);
    s.workCodeCount = CountRecords(s.workCodes);
    s.timeIndex = OpenWrittenFile(kTimeIndexFile, kTimeIndexBytes);
    RebuildTimeIndex(s.timeIndex, form.data, s.fields.employee, s.fields.number);
}

Check CheckTimeEmployee(DataForm& form) {
    const TimeSheetFields& f = gTime.fields;
    std::string employee;
    const int32_t record = FindThroughIndex(gTime.employeeIndex, gTime.employees, gTime.employeeFields.number,
                                            form.Text(f.employee.number), employee);
    Check check = Check::Accepted;
    if (record != 0) {
        form.Text(f.employeeName.number) = TextOf(employee, gTime.employeeFields.name);
        gTime.rates = EmployeeRates(employee, gTime.employeeFields);
    } else {
        // With no employee on file no number can be right either.
        check = Refuse(form, "NOEMP", f.employee.number);
    }
    StoreFields(form, f.employeeName.number, f.employeeName.number);
    ShowFieldRange(form, f.employeeName.number, f.employeeName.number);
    return check;
}

// Fields 5, 6, 7 and 10 from a return record.
void ShowReturn(DataForm& form, const std::string& ret, bool withNumber) {
    const TimeSheetFields& f = gTime.fields;
    const ReturnFields& r = gTime.returnFields;
    if (withNumber) form.Text(f.number.number) = TextOf(ret, r.number);
    form.Text(f.account.number) = RTrimText(TextOf(ret, r.account));
    form.Text(f.clientName.number) = TextOf(ret, r.name);
    form.Text(f.status.number) = TextOf(ret, r.status);
}

Check CheckTimeReturn(DataForm& form) {
    const TimeSheetFields& f = gTime.fields;
    std::string ret;
    const Check check = FindReturnOrRefuse(form, gTime.returns, gTime.returnFields, f.number.number, ret);
    // After a refusal the client of the file's last return stays on show
    // until a number on file is given.
    ShowReturn(form, ret, false);
    StoreFields(form, f.account.number, f.clientName.number);
    ShowFieldRange(form, f.number.number, f.clientName.number);
    StoreFields(form, f.status.number, f.status.number);
    ShowFieldRange(form, f.status.number, f.status.number);
    return check;
}

Check CheckTimeWorkCode(DataForm& form) {
    const TimeSheetFields& f = gTime.fields;
    Check check = Check::Accepted;
    if (gTime.workCodeCount > 0) {
        std::string work;
        if (FindCodeRecord(gTime.workCodes, gTime.workCodeFields, form.Text(f.workCode.number), work)) {
            form.Text(f.workDescription.number) = RTrimText(TextOf(work, gTime.workCodeFields.text));
            StoreFields(form, f.workCode.number, f.workDescription.number);
            ShowFieldRange(form, f.workCode.number, f.workDescription.number);
        } else {
            check = Refuse(form, "NOWCO", f.workCode.number);
        }
    }
    const int slot = RateSlotForWorkCode(form.Text(f.workCode.number));
    if (slot != 0) {
        const double rate = gTime.rates[static_cast<size_t>(slot - 1)];
        NumberToField(rate, form.Field(f.rate.number), form.Text(f.rate.number));
        PutDouble(form.Buffer(), f.rate, rate);
        StoreFields(form, f.rate.number, f.rate.number);
        // The amount follows the new rate at once, as it does when the
        // rate is typed.
        RecalculateFields(form.state, f.rate.number, form.strings, form.table);
        ShowFieldRange(form, f.clientName.number, f.billed.number);
    }
    StoreFields(form, f.workCode.number, f.workCode.number);
    StoreFields(form, f.rate.number, f.billed.number);
    ShowFieldRange(form, f.clientName.number, f.billed.number);
    return check;
}

Check TimeFieldLeft(DataForm& form, int field) {
    const TimeSheetFields& f = gTime.fields;
    if (form.state.Changed == 0) return Check::Accepted;
    if (field == f.employee.number) return CheckTimeEmployee(form);
    if (field == f.number.number) return CheckTimeReturn(form);
    if (field == f.workCode.number) return CheckTimeWorkCode(form);
    return Check::Accepted;
}

void LookupForTimeSheet(DataForm& form) {
    TimeSheetState& s = gTime;
    const TimeSheetFields& f = s.fields;
    if (form.state.Current == f.employee.number) {
        if (s.employeeList.entries.empty()) {
            ShowChoiceScreen(kAppLibrary, "NOELOO");
            Action() = ActionCode::Open;
            return;
        }
        const NameEntry* e = PickFromNameIndex(s.employeeList);
        if (e == nullptr) return;
        const std::string employee = ReadWholeRecord(s.employees, e->record);
        form.Text(f.employee.number) = TextOf(employee, s.employeeFields.number);
        form.Text(f.employeeName.number) = TextOf(employee, s.employeeFields.name);
        s.rates = EmployeeRates(employee, s.employeeFields);
        StoreFields(form, f.employee.number, f.employeeName.number);
        ShowFieldRange(form, f.employee.number, f.employeeName.number);
        form.unsaved = true;
    } else if (form.state.Current == f.number.number) {
        // The list of returns is made when it is first asked for, and made
        // again when returns were added since (at another desk).
        if (s.returnList.entries.size() != static_cast<size_t>(CountRecords(s.returns))) {
            s.returnList = NameIndex{};
            ReadReturnPickList(s.returnList, s.returns, s.returnFields.number, s.returnFields.account,
                               s.returnFields.name);
        }
        const NameEntry* e = PickFromNameIndex(s.returnList);
        if (e == nullptr) return;
        ShowReturn(form, ReadWholeRecord(s.returns, e->record), true);
        StoreFields(form, f.number.number, f.clientName.number);
        StoreFields(form, f.status.number, f.status.number);
        ShowFieldRange(form, f.number.number, f.status.number);
        form.unsaved = true;
    }
}

// A time sheet brought back is saved in its place with its billed mark as
// it was; a new one is appended.
void SaveTimeSheet(DataForm& form) {
    const TimeSheetFields& f = gTime.fields;
    StoreFields(form, f.rate.number, f.billed.number);
    form.RecordCount = CountRecords(form.data);
    if (!form.Loaded()) form.CurrentRecord = form.RecordCount + 1;
    WriteBack(form);
    MarkSaved(form);
    NewRecord(form);
    form.state.Current = 1;
}

}  // namespace

void RunTimeSheets(MainMenuState&) {
    // The lists and the rates belong to this run only, however it ends.
    struct Guard {
        ~Guard() { gTime = TimeSheetState{}; }
    } guard;
    DataEntryCommand command;
    command.form = TimeSheetFields::kForm;
    command.atStart = StartTimeSheets;
    command.onSave = SaveTimeSheet;
    command.onLookup = LookupForTimeSheet;
    command.fieldLeft = TimeFieldLeft;
    RunDataEntry(command);
}
