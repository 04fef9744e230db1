// Returns, the status change and the counter of return numbers.  See
// VOSKRET.h for the contract.
//
// A new return's number is the counter's last number counted on by one; it
// is shown when the client field is left and written into the counter only
// when the return is saved.  The status change rewrites the returns and time
// sheets in place as it is typed.
#include "VOSKRET.h"

#include <algorithm>
#include <vector>

#include "FIELDVAL.h"
#include "FORMEDIT.h"
#include "LOOKUPS.h"
#include "NAMEINDX.h"
#include "TEXTLIB.h"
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
    RecordFile counter, clientIndex, clients, returnIndex;
    NameIndex clientList;  // the clients sorted by name, for F5
    std::string pending;   // the return number the next save gives
    bool havePending = false;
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
    // CLIENT.NDX is written by the clients command: one that no longer fits
    // CLIENT.DB (a batch job, a compaction, a file taken back from a backup)
    // is written again before an account is looked up in it.
    RefreshNameIndex(s.clientList, s.clientIndex, kClientIndexFile);

    ChoiceLists().clear();
    FillChoiceList(form, s.fields.status.number, kStatusForm);
    FillChoiceList(form, s.fields.returnType.number, kReturnTypeForm);
}

// Each time the client field is left: the number after the counter's.
void ComputeReturnNumber(DataForm& form) {
    std::string counter;
    if (CountRecords(gReturns.counter) >= 1) counter = ReadWholeRecord(gReturns.counter, 1);
    gReturns.pending = NextReturnNumber(counter);
    gReturns.havePending = true;
    const int number = gReturns.fields.number.number;
    form.Text(number) = RTrimText(gReturns.pending);
    StoreFields(form, number, number);
    ShowFieldRange(form, number, number);
}

// Refused (after "RETEX") when a return on file has the number of field 2.
Check CheckReturnNumberFree(DataForm& form) {
    const Field& f = gReturns.fields.number;
    const std::string number = RecordBytes(form.Text(f.number), 0, f.width);
    if (FindRecordWithBytes(form.data, f, number) != 0) return Refuse(form, "RETEX", f.number);
    return Check::Accepted;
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

Check ReturnFieldLeft(DataForm& form, int field) {
    if (field != gReturns.fields.account.number) return Check::Accepted;
    const bool changed = form.state.Changed != 0;
    ComputeReturnNumber(form);
    if (!changed) return Check::Accepted;
    const Check free = CheckReturnNumberFree(form);
    const Check client = CheckReturnClient(form);
    return free == Check::Refused ? free : client;
}

void LookupReturnClient(DataForm& form) {
    ReturnsState& s = gReturns;
    if (s.clientList.entries.empty()) {
        ShowChoiceScreen(kAppLibrary, "NOCLOO");
        Action() = 1;
        return;
    }
    const NameEntry* e = PickFromNameIndex(s.clientList);
    if (e == nullptr) return;
    const std::string client = ReadWholeRecord(s.clients, e->record);
    form.Text(s.fields.account.number) = TextOf(client, s.clientFields.account);
    form.Text(s.fields.name.number) = TextOf(client, s.clientFields.name);
    StoreFields(form, s.fields.number.number, s.fields.name.number);
    ShowFieldRange(form, s.fields.number.number, s.fields.name.number);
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

void SaveReturn(DataForm& form) {
    ReturnsState& s = gReturns;
    // A return saved before its client field was left, or after its number
    // was refused, gets its number now; a number already on file is refused
    // again rather than saved twice (or saved empty).
    if (!s.havePending || IsBlank(form.Text(s.fields.number.number)) != 0) {
        ComputeReturnNumber(form);
        if (CheckReturnNumberFree(form) == Check::Refused) return;
    }
    WriteWholeRecord(s.counter, 1, s.pending);
    s.havePending = false;
    form.RecordCount = CountRecords(form.data);
    WriteFormRecord(form, form.CurrentRecord);
    if (form.CurrentRecord > form.RecordCount) form.RecordCount = form.CurrentRecord;
    form.state.RecordTouched = 0;
    NewRecord(form);
    form.state.Current = 1;
}

// ---- Status change ----

struct StatusChangeState {
    StatusChangeFields fields;
    ReturnFields returnFields;
    TimeSheetFields sheetFields;
    RecordFile returns, timeSheets;
};
StatusChangeState gStatus;

void StartStatusChange(DataForm& form) {
    StatusChangeState& s = gStatus;
    s.fields = StatusChangeFields::From(form.table);
    s.returnFields = ReturnFields::Load();
    s.sheetFields = TimeSheetFields::Load();
    s.timeSheets = OpenWrittenFile("TIMESH.DB", s.sheetFields.length);
    s.returns = OpenWrittenFile("RETINP.DB", s.returnFields.length);
}

// A check of an account or return number against the returns on file; an
// empty returns file checks nothing.
Check CheckAgainstReturns(DataForm& form, int field, const Field& in, const char* screen) {
    if (CountRecords(gStatus.returns) == 0) return Check::Accepted;
    if (FindRecordWith(gStatus.returns, in, form.Text(field)) == 0) return Refuse(form, screen, field);
    return Check::Accepted;
}

void ApplyStatus(DataForm& form) {
    const StatusChangeState& s = gStatus;
    const std::string& code = form.Text(s.fields.code.number);
    // An empty code is no status: tabbing past the field must not wipe the
    // status of the return's time sheets.
    if (IsBlank(code) != 0) return;
    const std::string& account = form.Text(s.fields.account.number);
    const std::string& number = form.Text(s.fields.number.number);
    if (form.state.Changed != 0) SetReturnStatus(s.returns, s.returnFields, account, number, code[0]);
    SetTimeSheetStatus(s.timeSheets, s.sheetFields, account, number, code[0]);
}

Check StatusFieldLeft(DataForm& form, int field) {
    const StatusChangeState& s = gStatus;
    const bool changed = form.state.Changed != 0;
    if (field == s.fields.account.number && changed)
        return CheckAgainstReturns(form, field, s.returnFields.account, "NOCLI");
    if (field == s.fields.number.number && changed)
        return CheckAgainstReturns(form, field, s.returnFields.number, "NORTN");
    if (field == s.fields.code.number) ApplyStatus(form);
    return Check::Accepted;
}

// ---- The counter ----

void StartCounter(DataForm& form) {
    if (CountRecords(form.data) >= 1) {
        form.Buffer() = ReadWholeRecord(form.data, 1);
        LoadFields(1, 1, form.strings, form.table);
    }
    Action() = 1;
}

void SaveCounter(DataForm& form) {
    const Field last = ReturnCounterFields::From(form.table).last;
    std::string number = RecordBytes(form.Text(last.number), 0, form.RecordLength());
    WriteWholeRecord(form.data, 1, number);
    if (form.RecordCount < 1) form.RecordCount = 1;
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
    command.fieldLeft = StatusFieldLeft;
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
