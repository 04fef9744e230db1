// Returns, the status change and the counter of return numbers.  See
// VOSKRET.h for the contract.
//
// A new return's number is the counter's last number counted on by one; it
// is shown when the client field is left and written into the counter only
// when the return is saved.  A number another return carries is refused
// ("RETEX") when the client field is left and again when the return is
// saved; after a refusal the number proposed is the next one no return
// carries.  A return brought back (F4) keeps its number and is saved in its
// place, using up no number.  The status change rewrites the returns and
// time sheets in place as it is typed.
#include "VOSKRET.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "FIELDVAL.h"
#include "FORMEDIT.h"
#include "LOOKUPS.h"
#include "NAMEINDX.h"
#include "SCREEN.h"
#include "TEXTLIB.h"
#include "TIMING.h"
#include "VOSK15IO.h"
#include "VOSKDLG.h"
#include "VOSKMAIN.h"

std::string NextReturnNumber(std::string_view counter) {
    constexpr size_t kWidth = 4;
    std::string code(counter.substr(0, kWidth));
    code.resize(kWidth, ' ');
    // A counter never set counts from 0000, so the first return is 0001.
    if (IsBlank(code) != 0) code = "0000";
    NextCode(code);
    return code;
}

int SetReturnStatus(const RecordFile& returns, const ReturnFields& f, std::string_view account,
                    std::string_view number, char code) {
    return SetStatusWhere(returns, f.account, f.number, f.status, account, number, code);
}

int SetTimeSheetStatus(const RecordFile& timeSheets, const TimeSheetFields& f, std::string_view account,
                       std::string_view number, char code) {
    return SetStatusWhere(timeSheets, f.account, f.number, f.status, account, number, code);
}

// ---- The commands -------------------------------------------------------------------

namespace {

constexpr const char* kClientFile = "CLIENT.DB";
constexpr const char* kClientIndexFile = "CLIENT.NDX";

// The list of one code table for a choice field: each item is the code,
// padded to the field's width, and what the code means.
void FillChoiceList(DataForm& form, int field, const char* table) {
    if (field == 0) return;
    const CodeTableFields codes = CodeTableFields::Load(table);
    RecordFile file = OpenReadFile(std::string(table) + ".DB", codes.length);
    std::vector<std::string> list{std::to_string(field)};
    const int32_t count = CountRecords(file);
    const int width = DisplayWidth(form.Field(field));
    for (int32_t k = 1; k <= count; ++k) {
        const std::string record = ReadWholeRecord(file, k);
        std::string code = TextOf(record, codes.code);
        if (IsBlank(code) != 0) continue;  // an empty entry would end the list
        code.resize(static_cast<size_t>(std::max(width, codes.code.width)), ' ');
        list.push_back(code + "  " + RTrimText(TextOf(record, codes.text)));
    }
    CloseRecordFile(file);
    ChoiceLists().push_back(list);
}

// ---- Returns ----

struct ReturnsState {
    ReturnFields fields;
    ReturnCounterFields counterFields;
    ClientFields clientFields;
    EmployeeFields employeeFields;
    RecordFile counter, clientIndex, clients, returnIndex, employees;
    NameIndex clientList;    // the clients sorted by name, for F5
    NameIndex employeeList;  // the employees sorted by name: the preparers, for F5
    std::string pending;   // the return number the next save gives
    bool havePending = false;
    bool skipUsed = false;  // after a refusal: count on past numbers on file
};
ReturnsState gReturns;

void StartReturns(DataForm& form) {
    ReturnsState& s = gReturns;
    s = ReturnsState{};
    s.fields = ReturnFields::From(form.table);
    s.counterFields = ReturnCounterFields::Load();
    s.clientFields = ClientFields::Load();
    s.returnIndex = OpenWrittenFile(kReturnIndexFile, kReturnIndexBytes);
    s.counter = OpenWrittenFile("RETNUM.DB", s.counterFields.length);
    s.clients = OpenReadFile(kClientFile, s.clientFields.length);
    s.clientIndex = OpenReadFile(kClientIndexFile, kNameEntryBytes);
    ReadNameEntries(s.clientList, s.clients, s.clientFields.account, s.clientFields.name);
    SortNameList(s.clientList, s.clientIndex);
    WriteReturnIndex(s.clientList, s.returnIndex);
    s.employeeFields = EmployeeFields::Load();
    s.employees = OpenReadFile("EMPLOY.DB", s.employeeFields.length);
    ReadNameEntries(s.employeeList, s.employees, s.employeeFields.number, s.employeeFields.name);
    SortNameList(s.employeeList);
    // CLIENT.NDX is written by the clients command: one that no longer fits
    // CLIENT.DB (a batch job, a compaction, a file taken back from a backup)
    // is written again before an account is looked up in it.
    RefreshNameIndex(s.clientList, s.clientIndex, kClientIndexFile);

    ChoiceLists().clear();
    FillChoiceList(form, s.fields.status.number, kStatusForm);
    FillChoiceList(form, s.fields.returnType.number, kReturnTypeForm);
}

// Whether another return on file than the one on the form carries number
// (all its 4 characters).
bool NumberUsed(const DataForm& form, const std::string& number) {
    const Field& f = gReturns.fields.number;
    const std::string wanted = RecordBytes(number, 0, f.width);
    bool used = false;
    ScanRecords(form.data, [&](int32_t k, std::string_view record) {
        used = k != form.Self() && TextOf(record, f) == wanted;
        return !used;
    });
    return used;
}

// Each time the client field is left: the number after the counter's (and,
// after a refusal, the first after it that no return carries).
void ComputeReturnNumber(DataForm& form) {
    std::string counter;
    if (CountRecords(gReturns.counter) >= 1) counter = ReadWholeRecord(gReturns.counter, 1);
    gReturns.pending = NextReturnNumber(counter);
    for (int32_t tries = 0; gReturns.skipUsed && tries <= form.RecordCount && NumberUsed(form, gReturns.pending);
         ++tries)
        gReturns.pending = NextReturnNumber(gReturns.pending);
    gReturns.havePending = true;
    const int number = gReturns.fields.number.number;
    form.Text(number) = RTrimText(gReturns.pending);
    StoreFields(form, number, number);
    ShowFieldRange(form, number, number);
}

// Refused (after "RETEX") when another return on file has the number of
// field 2; the next number proposed is then a free one.
Check CheckReturnNumberFree(DataForm& form) {
    const Field& f = gReturns.fields.number;
    if (!NumberUsed(form, form.Text(f.number))) return Check::Accepted;
    gReturns.skipUsed = true;
    return Refuse(form, "RETEX", f.number);
}

Check CheckReturnClient(DataForm& form) {
    const ReturnFields& f = gReturns.fields;
    std::string client;
    const int32_t record = FindThroughIndex(gReturns.clientIndex, gReturns.clients, gReturns.clientFields.account,
                                            form.Text(f.account.number), client);
    Check check = Check::Accepted;
    if (record != 0) {
        form.Text(f.name.number) = RTrimText(TextOf(client, gReturns.clientFields.name));
    } else {
        // Without any client on file no account can be right either.
        check = Refuse(form, "NOCLI", f.account.number);
    }
    StoreFields(form, f.name.number, f.name.number);
    ShowFieldRange(form, f.number.number, f.name.number);
    return check;
}

// The preparer is an employee on file (or not given yet).
Check CheckPreparer(DataForm& form) {
    const Field& f = gReturns.fields.preparer;
    if (IsBlank(form.Text(f.number)) != 0) return Check::Accepted;
    if (FindByCode(gReturns.employeeList, form.Text(f.number), CodeBlanks::Outer) == nullptr)
        return Refuse(form, "NOPREP", f.number);
    return Check::Accepted;
}

Check ReturnFieldLeft(DataForm& form, int field) {
    if (field == gReturns.fields.preparer.number && form.state.Changed != 0) return CheckPreparer(form);
    if (field != gReturns.fields.account.number) return Check::Accepted;
    const bool changed = form.state.Changed != 0;
    // A return brought back keeps its number.
    if (form.Loaded()) return changed ? CheckReturnClient(form) : Check::Accepted;
    ComputeReturnNumber(form);
    if (!changed) return Check::Accepted;
    // A number in use is refused, and the next free one takes its place.
    const Check free = CheckReturnNumberFree(form);
    if (free == Check::Refused) ComputeReturnNumber(form);
    const Check client = CheckReturnClient(form);
    return free == Check::Refused ? free : client;
}

// F5 on the preparer field: the employees by name.
void LookupPreparer(DataForm& form) {
    ReturnsState& s = gReturns;
    if (s.employeeList.entries.empty()) {
        ShowChoiceScreen(kAppLibrary, "NOELOO");
        Action() = ActionCode::Open;
        return;
    }
    const NameEntry* e = PickFromNameIndex(s.employeeList);
    if (e == nullptr) return;
    const int field = s.fields.preparer.number;
    form.Text(field) = TextOf(ReadWholeRecord(s.employees, e->record), s.employeeFields.number);
    StoreFields(form, field, field);
    ShowFieldRange(form, field, field);
}

// F5: on the preparer field the employees, anywhere else the clients.
void LookupReturnClient(DataForm& form) {
    ReturnsState& s = gReturns;
    if (form.state.Current == s.fields.preparer.number) return LookupPreparer(form);
    if (s.clientList.entries.empty()) {
        ShowChoiceScreen(kAppLibrary, "NOCLOO");
        Action() = ActionCode::Open;
        return;
    }
    const NameEntry* e = PickFromNameIndex(s.clientList);
    if (e == nullptr) return;
    const std::string client = ReadWholeRecord(s.clients, e->record);
    form.Text(s.fields.account.number) = TextOf(client, s.clientFields.account);
    form.Text(s.fields.name.number) = TextOf(client, s.clientFields.name);
    StoreFields(form, s.fields.number.number, s.fields.name.number);
    ShowFieldRange(form, s.fields.number.number, s.fields.name.number);
    form.unsaved = true;
}

// The pending number belongs to the return being typed: a new or a
// retrieved one gets its own when its client field is left or it is saved.
void NewReturn(DataForm& form) {
    NewRecord(form);
    gReturns.havePending = false;
}

void RetrieveReturn(DataForm& form) {
    RetrieveRecord(form);
    gReturns.havePending = false;
}

void WriteReturn(DataForm& form) {
    WriteBack(form);
    MarkSaved(form);
    NewRecord(form);
    form.state.Current = 1;
}

void SaveReturn(DataForm& form) {
    ReturnsState& s = gReturns;
    form.RecordCount = CountRecords(form.data);
    const Field& number = s.fields.number;
    // The client must be on file: a new return, or one whose account was
    // changed, is not saved before its account was checked (F3 straight from
    // the account field, or without ever typing one).
    if ((!form.Loaded() || CodeChanged(form, s.fields.account)) && CheckReturnClient(form) == Check::Refused)
        return;
    if (form.Loaded()) {
        // In its place, with its own number (or a changed one no other
        // return carries); the counter stays as it is.
        if (CodeChanged(form, number) && CheckReturnNumberFree(form) == Check::Refused) return;
        WriteReturn(form);
        return;
    }
    // A return saved before its client field was left, or after its number
    // was refused, gets its number now.  A number another return carries is
    // refused with nothing written; the next free number is then proposed
    // and the client account checked again.
    if (!s.havePending || IsBlank(form.Text(number.number)) != 0) ComputeReturnNumber(form);
    if (CheckReturnNumberFree(form) == Check::Refused) {
        ComputeReturnNumber(form);
        CheckReturnClient(form);
        return;
    }
    form.CurrentRecord = form.RecordCount + 1;
    WriteWholeRecord(s.counter, 1, s.pending);
    s.havePending = false;
    s.skipUsed = false;
    WriteReturn(form);
}

// ---- Status change ----
//
// The form shows what is about to change: the client's name beside the
// account, the return's present status beside its number, and once a code
// is applied how many returns and time sheets took it.  A code that is not
// in the status table, or a return number that is not one of the account's
// returns, is refused before anything is written or logged.

struct StatusCode {
    std::string code;  // without outer blanks
    std::string meaning;
    bool finishes = false;
};

struct StatusChangeState {
    StatusChangeFields fields;
    ReturnFields returnFields;
    TimeSheetFields sheetFields;
    ClientFields clientFields;
    RecordFile returns, timeSheets, clients;
    std::vector<StatusCode> codes;  // the status table, in file order
    bool applied = false;           // the change on the form went into the files
};
StatusChangeState gStatus;

// Where the form shows what it found: beside the account, beside the return
// number, and the line above the button.
constexpr int kInfoColumn = 41, kInfoWidth = 26;
constexpr int kClientRow = 9, kReturnRow = 11;
constexpr int kResultRow = 14, kResultColumn = 16, kResultWidth = 49;
constexpr int kInfoAttr = 0x1F;  // bright white on blue

void ShowInfo(int row, int column, int width, const std::string& text) {
    PrintAt(RecordBytes(text, 0, width), row, column, kInfoAttr);
}

void ClearStatusInfo() {
    ShowInfo(kClientRow, kInfoColumn, kInfoWidth, "");
    ShowInfo(kReturnRow, kInfoColumn, kInfoWidth, "");
    ShowInfo(kResultRow, kResultColumn, kResultWidth, "");
}

const StatusCode* FindStatusCode(std::string_view code) {
    const std::string wanted = TrimText(code);
    for (const StatusCode& c : gStatus.codes)
        if (c.code == wanted) return &c;
    return nullptr;
}

std::vector<StatusCode> ReadStatusCodes() {
    const StatusCodeFields f = StatusCodeFields::Load();
    RecordFile file = OpenReadFile(std::string(StatusCodeFields::kForm) + ".DB", f.length);
    std::vector<StatusCode> codes;
    const int32_t count = CountRecords(file);
    for (int32_t k = 1; k <= count; ++k) {
        const std::string record = ReadWholeRecord(file, k);
        StatusCode c{CodeOf(record, f.code), RTrimText(TextOf(record, f.meaning)),
                     MarkOf(record, f.finishes) == StatusCodeFields::kFinishesMark};
        if (!c.code.empty()) codes.push_back(std::move(c));
    }
    CloseRecordFile(file);
    return codes;
}

void StartStatusChange(DataForm& form) {
    StatusChangeState& s = gStatus;
    s.fields = StatusChangeFields::From(form.table);
    s.returnFields = ReturnFields::Load();
    s.sheetFields = TimeSheetFields::Load();
    s.clientFields = ClientFields::Load();
    s.timeSheets = OpenWrittenFile("TIMESH.DB", s.sheetFields.length);
    s.returns = OpenWrittenFile("RETINP.DB", s.returnFields.length);
    s.clients = OpenReadFile(kClientFile, s.clientFields.length);
    s.codes = ReadStatusCodes();
}

// The first return of the account in field 2 numbered as field 3; 0 when
// the account has no such return.
int32_t FindAccountReturn(DataForm& form, std::string& record) {
    const StatusChangeState& s = gStatus;
    const std::string account = TrimText(form.Text(s.fields.account.number));
    const std::string number = TrimText(form.Text(s.fields.number.number));
    int32_t found = 0;
    record.clear();
    ScanRecords(s.returns, [&](int32_t k, std::string_view r) {
        if (CodeOf(r, s.returnFields.account) != account || CodeOf(r, s.returnFields.number) != number) return true;
        record.assign(r);
        found = k;
        return false;
    });
    return found;
}

void ShowClientName(DataForm& form) {
    const StatusChangeState& s = gStatus;
    std::string client;
    std::string name;
    if (FindClientByAccount(s.clients, s.clientFields, form.Text(s.fields.account.number), client))
        name = RTrimText(TextOf(client, s.clientFields.name));
    ShowInfo(kClientRow, kInfoColumn, kInfoWidth, name);
}

void ShowPresentStatus(DataForm& form) {
    const StatusChangeState& s = gStatus;
    std::string record;
    std::string text;
    if (FindAccountReturn(form, record) != 0) {
        const std::string code = CodeOf(record, s.returnFields.status);
        const StatusCode* known = FindStatusCode(code);
        text = code.empty() ? "now no status" : "now " + code + (known ? " " + known->meaning : "");
    }
    ShowInfo(kReturnRow, kInfoColumn, kInfoWidth, text);
}

// A check of an account or return number against the returns on file; an
// empty returns file checks nothing.
Check CheckAgainstReturns(DataForm& form, int field, const Field& in, const char* screen) {
    if (CountRecords(gStatus.returns) == 0) return Check::Accepted;
    if (FindRecordWith(gStatus.returns, in, form.Text(field)) == 0) return Refuse(form, screen, field);
    return Check::Accepted;
}

// The return number must be one of the account's returns (once both are
// typed).
Check CheckReturnOfAccount(DataForm& form) {
    const StatusChangeState& s = gStatus;
    if (CountRecords(s.returns) == 0 || IsBlank(form.Text(s.fields.account.number)) != 0 ||
        IsBlank(form.Text(s.fields.number.number)) != 0)
        return Check::Accepted;
    std::string record;
    if (FindAccountReturn(form, record) == 0) return Refuse(form, "RETCLI", s.fields.number.number);
    return Check::Accepted;
}

std::string Counted(int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

int16_t TodayDay() {
    int year = 0, month = 0, day = 0;
    Today(year, month, day);
    char text[16];
    std::snprintf(text, sizeof text, "%02d-%02d-%04d", month, day, year);
    return static_cast<int16_t>(DateToDays(text));
}

// Applies the code on the form.  The returns are rewritten when the code
// was changed (or the change is recorded without the code field having been
// left); the time sheets always.
Check ApplyStatus(DataForm& form, bool rewriteReturns) {
    StatusChangeState& s = gStatus;
    const int codeField = s.fields.code.number;
    const std::string& code = form.Text(codeField);
    // An empty code is no status: tabbing past the field must not wipe the
    // status of the return's time sheets.
    if (IsBlank(code) != 0) return Check::Accepted;
    const StatusCode* known = FindStatusCode(code);
    if (known == nullptr) return Refuse(form, "NOSTAT", codeField);
    std::string record;
    if (FindAccountReturn(form, record) == 0) {
        const bool noAccount = CountRecords(s.returns) == 0 ||
                               FindRecordWith(s.returns, s.returnFields.account, form.Text(s.fields.account.number)) == 0;
        return noAccount ? Refuse(form, "NOCLI", s.fields.account.number)
                         : Refuse(form, "RETCLI", s.fields.number.number);
    }
    const std::string& account = form.Text(s.fields.account.number);
    const std::string& number = form.Text(s.fields.number.number);
    int returns = 0;
    if (rewriteReturns) {
        // A code that finishes the return also dates it done, in the same
        // write, where it has no completion date yet.
        const int16_t today = known->finishes ? TodayDay() : 0;
        const ReturnFields& rf = s.returnFields;
        returns = RewriteWhere(s.returns, rf.account, rf.number, account, number, [&](std::string& record) {
            PutMark(record, rf.status, code[0]);
            if (known->finishes && DayOf(record, rf.done) == kBlankInteger) PutDay(record, rf.done, today);
        });
    }
    const int sheets = SetTimeSheetStatus(s.timeSheets, s.sheetFields, account, number, code[0]);
    ShowPresentStatus(form);
    ShowInfo(kResultRow, kResultColumn, kResultWidth,
             "Status " + known->code + " set: " + Counted(returns, "return", "returns") + ", " +
                 Counted(sheets, "time sheet", "time sheets") + ".");
    s.applied = true;
    return Check::Accepted;
}

Check StatusFieldLeft(DataForm& form, int field) {
    StatusChangeState& s = gStatus;
    const bool changed = form.state.Changed != 0;
    if (changed) s.applied = false;
    if (field == s.fields.account.number && changed) {
        ShowInfo(kResultRow, kResultColumn, kResultWidth, "");
        const Check check = CheckAgainstReturns(form, field, s.returnFields.account, "NOCLI");
        ShowClientName(form);
        return check;
    }
    if (field == s.fields.number.number && changed) {
        ShowInfo(kResultRow, kResultColumn, kResultWidth, "");
        Check check = CheckAgainstReturns(form, field, s.returnFields.number, "NORTN");
        if (check == Check::Accepted) check = CheckReturnOfAccount(form);
        ShowPresentStatus(form);
        return check;
    }
    if (field == s.fields.code.number) return ApplyStatus(form, changed);
    return Check::Accepted;
}

// F3 records the change in the log once it is in the files: a change not
// yet applied is applied first, and one refused (or without a code) is not
// logged.
void RecordStatusChange(DataForm& form) {
    StatusChangeState& s = gStatus;
    if (!s.applied) {
        if (IsBlank(form.Text(s.fields.code.number)) != 0) {
            Refuse(form, "NOSTAT", s.fields.code.number);
            return;
        }
        if (ApplyStatus(form, true) == Check::Refused) return;
    }
    SaveRecord(form);
    s.applied = false;
    ClearStatusInfo();
}

void NewStatusChange(DataForm& form) {
    NewRecord(form);
    gStatus.applied = false;
    ClearStatusInfo();
}

void RetrieveStatusChange(DataForm& form) {
    RetrieveRecord(form);
    gStatus.applied = false;
    ClearStatusInfo();
    ShowClientName(form);
    ShowPresentStatus(form);
}

// ---- The counter ----

// The counter is one record, always record 1.
void StartCounter(DataForm& form) {
    form.CurrentRecord = 1;
    if (CountRecords(form.data) >= 1) {
        form.Buffer() = ReadWholeRecord(form.data, 1);
        LoadFields(1, 1, form.strings, form.table);
    }
    Action() = ActionCode::Open;
}

void SaveCounter(DataForm& form) {
    const Field last = ReturnCounterFields::From(form.table).last;
    std::string number = RecordBytes(form.Text(last.number), 0, form.RecordLength());
    WriteWholeRecord(form.data, 1, number);
    if (form.RecordCount < 1) form.RecordCount = 1;
    MarkSaved(form);
    form.state.Current = 1;
}

}  // namespace

void RunReturns(MainMenuState&) {
    // The lists and the state belong to this run only, however it ends.
    struct Guard {
        ~Guard() {
            ChoiceLists().clear();
            gReturns = ReturnsState{};
        }
    } guard;
    DataEntryCommand command;
    command.form = ReturnFields::kForm;
    command.atStart = StartReturns;
    command.onNew = NewReturn;
    command.onSave = SaveReturn;
    command.onRetrieve = RetrieveReturn;
    command.onLookup = LookupReturnClient;
    command.fieldLeft = ReturnFieldLeft;
    RunDataEntry(command);
}

void RunStatusChange(MainMenuState&) {
    struct Guard {
        ~Guard() { gStatus = StatusChangeState{}; }
    } guard;
    DataEntryCommand command;
    command.form = StatusChangeFields::kForm;
    command.atStart = StartStatusChange;
    command.onNew = NewStatusChange;
    command.onSave = RecordStatusChange;
    command.onRetrieve = RetrieveStatusChange;
    command.fieldLeft = StatusFieldLeft;
    command.appendOnly = true;  // a log of changes: each save is one more
    RunDataEntry(command);
}

void RunReturnCounter(MainMenuState&) {
    DataEntryCommand command;
    command.form = ReturnCounterFields::kForm;
    command.noDefaultKeys = true;
    command.atStart = StartCounter;
    command.onSave = SaveCounter;
    command.fieldLeft = [](DataForm& form, int field) {
        if (field != ReturnCounterFields::From(form.table).last.number || form.state.Changed == 0)
            return Check::Accepted;
        StoreFields(form, field, field);
        ShowFieldRange(form, field, field);
        return Check::Accepted;
    };
    RunDataEntry(command);
}
