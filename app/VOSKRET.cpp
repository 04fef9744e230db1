// Returns, the status change and the counter of return numbers.
//
// Returns: each new return gets the number after the counter's (computed
// whenever the client field is left, written to the counter by the save);
// the client is checked against CLIENT.NDX or picked by name with F5; the
// status and the return type are chosen from their code tables.  Status
// change: the new code goes into every return of the account and number and
// into all their time sheets as soon as the code field is left.  The
// counter: the one record of RETNUM.DB, shown and saved as it is typed.
#include "VOSKRET.h"

#include <algorithm>
#include <vector>

#include "CLIENTREC.h"
#include "CODEREC.h"
#include "FIELDVAL.h"
#include "FORMEDIT.h"
#include "RETREC.h"
#include "SCREEN.h"
#include "TEXTLIB.h"
#include "TIMEREC.h"
#include "VERTMENT.h"
#include "VOSK15IO.h"
#include "VOSKDLG.h"
#include "VOSKS152.h"

namespace {

bool SameCode(const std::string& record, int offset, int width, std::string_view value) {
    return TrimText(RecordBytes(record, offset, width)) == TrimText(value);
}

// Writes code at the status offset of every record of file whose account
// and number match; the count of records written.
int SetStatusWhere(const RecordFile& file, int accountAt, int accountWidth, int numberAt,
                   int numberWidth, int statusAt, std::string_view account,
                   std::string_view number, char code) {
    int rewritten = 0;
    const int32_t count = CountRecords(file);
    for (int32_t k = 1; k <= count; ++k) {
        std::string record = ReadWholeRecord(file, k);
        if (!SameCode(record, accountAt, accountWidth, account) ||
            !SameCode(record, numberAt, numberWidth, number))
            continue;
        record[static_cast<size_t>(statusAt)] = code;
        if (!WriteRecord(file, k, record)) RaiseFileError();
        ++rewritten;
    }
    return rewritten;
}

}  // namespace

std::string NextReturnNumber(std::string_view counter) {
    std::string code(counter.substr(0, ReturnRec::kNumberWidth));
    code.resize(ReturnRec::kNumberWidth, ' ');
    // A counter never set counts from 0000, so the first return is 0001.
    if (IsBlank(code) != 0) code = "0000";
    NextCode(code);
    return code;
}

int SetReturnStatus(const RecordFile& returns, std::string_view account, std::string_view number,
                    char code) {
    using namespace ReturnRec;
    return SetStatusWhere(returns, kAccount, kAccountWidth, kNumber, kNumberWidth, kStatus,
                          account, number, code);
}

int SetTimeSheetStatus(const RecordFile& timeSheets, std::string_view account,
                       std::string_view number, char code) {
    using namespace TimeSheetRec;
    return SetStatusWhere(timeSheets, kAccount, kAccountWidth, kReturn, kReturnWidth, kStatus,
                          account, number, code);
}

void RefuseField(DataForm& form, const char* screen, int field) {
    Alert();
    ShowChoiceScreen(kAppLibrary, screen);
    form.Text(field).clear();
    Action() = 1;
    form.state.Current = static_cast<int16_t>(field);
}

int32_t FindReturnBy(const RecordFile& returns, int offset, int width, std::string_view value) {
    const int32_t count = CountRecords(returns);
    for (int32_t k = 1; k <= count; ++k)
        if (SameCode(ReadWholeRecord(returns, k), offset, width, value)) return k;
    return 0;
}

bool ReadReturnNumbered(const RecordFile& returns, const std::string& number, std::string& record) {
    const int32_t count = CountRecords(returns);
    record.clear();
    for (int32_t k = 1; k <= count; ++k) {
        record = ReadWholeRecord(returns, k);
        if (TrimText(RecordBytes(record, ReturnRec::kNumber, ReturnRec::kNumberWidth)) == number) return true;
    }
    return false;
}

// ---- The commands -------------------------------------------------------------------

namespace {

using namespace ReturnRec;

constexpr const char* kClientFile = "CLIENT.DB";
constexpr const char* kClientIndexFile = "CLIENT.NDX";
// A name index entry: the record number at byte 0, the code at byte 4.
constexpr int kEntryRecord = 0, kEntryCode = 4, kEntryCodeWidth = 4;

// Where a code table keeps its code and what the code means.
struct CodeTableLayout {
    const char* file;
    int length, codeAt, codeWidth, meaningAt, meaningWidth;
};
constexpr CodeTableLayout kStatusCodes{"STATUS.DB", StatusRec::kLength, StatusRec::kCode,
                                       StatusRec::kCodeWidth, StatusRec::kMeaning,
                                       StatusRec::kMeaningWidth};
constexpr CodeTableLayout kReturnTypes{"RETTYPE.DB", ReturnTypeRec::kLength, ReturnTypeRec::kCode,
                                       ReturnTypeRec::kCodeWidth, ReturnTypeRec::kDescription,
                                       ReturnTypeRec::kDescriptionWidth};

// The field of the loaded form that bears a name, 0 when there is none.
int FieldNamed(const DataForm& form, const char* name) {
    for (int i = 1; i <= form.FieldCount(); ++i)
        if (RTrimText(FieldText8(form.Field(i).FieldName)) == name) return i;
    return 0;
}

// ---- Returns ----

struct ReturnsState {
    RecordFile counter, clientIndex, clients, returnIndex;
    NameIndex clientList;  // the clients sorted by name, for F5
    std::string pending;   // the return number the next save gives
    bool havePending = false;
};
ReturnsState gReturns;

// The list of one code table for a choice field: each item is the code,
// padded to the field's width, and what the code means.
void FillChoiceList(DataForm& form, int field, const CodeTableLayout& table) {
    if (field == 0) return;
    RecordFile file = OpenReadFile(table.file, table.length);
    std::vector<std::string> list{std::to_string(field)};
    const int32_t count = CountRecords(file);
    const int width = DisplayWidth(form.Field(field));
    for (int32_t k = 1; k <= count; ++k) {
        const std::string record = ReadWholeRecord(file, k);
        std::string code = RecordBytes(record, table.codeAt, table.codeWidth);
        if (IsBlank(code) != 0) continue;  // an empty entry would end the list
        code.resize(static_cast<size_t>(std::max(width, table.codeWidth)), ' ');
        list.push_back(code + "  " + RTrimText(RecordBytes(record, table.meaningAt, table.meaningWidth)));
    }
    CloseRecordFile(file);
    ChoiceLists().push_back(list);
}

void StartReturns(DataForm& form) {
    ReturnsState& s = gReturns;
    s = ReturnsState{};
    s.returnIndex = OpenWrittenFile(ReturnIndexRec::kFile, ReturnIndexRec::kLength);
    s.counter = OpenWrittenFile(ReturnNumRec::kDataFile, ReturnNumRec::kLength);
    s.clients = OpenReadFile(kClientFile, ClientRec::kLength);
    s.clientIndex = OpenReadFile(kClientIndexFile, kNameEntryBytes);
    ReadNameEntries(s.clientList, s.clients, ClientRec::kAccount, ClientRec::kAccountWidth, ClientRec::kName,
                    ClientRec::kNameWidth);
    SortNameIndex(static_cast<int>(s.clientList.entries.size()), s.clientList.entries);
    s.clientList.names.assign(1, std::string());
    int32_t written = 0;
    for (const NameEntry& e : s.clientList.entries) {
        std::string bytes(ReturnIndexRec::kLength, '\0');
        const std::string entry = NameEntryBytes(e);
        // The entry with four bytes 0 between its record number and its code.
        bytes.replace(ReturnIndexRec::kRecord, kEntryCode, entry, kEntryRecord, kEntryCode);
        bytes.replace(ReturnIndexRec::kAccount, ReturnIndexRec::kLength - ReturnIndexRec::kAccount, entry,
                      kEntryCode, std::string::npos);
        if (!::WriteRecord(s.returnIndex, ++written, bytes)) RaiseFileError();
        s.clientList.names.push_back(e.name);
    }
    FileTruncate(s.returnIndex.handle, written * ReturnIndexRec::kLength);
    if (DosError() != 0) RaiseFileError();

    ChoiceLists().clear();
    FillChoiceList(form, FieldNamed(form, "RSTATUS"), kStatusCodes);
    FillChoiceList(form, FieldNamed(form, "RETTYPE"), kReturnTypes);
}

// Each time the client field is left: the number after the counter's.
void ComputeReturnNumber(DataForm& form) {
    std::string counter;
    if (CountRecords(gReturns.counter) >= 1) counter = ReadWholeRecord(gReturns.counter, 1);
    gReturns.pending = NextReturnNumber(counter);
    gReturns.havePending = true;
    form.Text(kNumberField) = RTrimText(gReturns.pending);
    StoreFields(form, kNumberField, kNumberField);
    ShowFieldRange(form, kNumberField, kNumberField);
}

// False (after "RETEX") when a return on file has the number of field 2.
bool CheckReturnNumberFree(DataForm& form) {
    std::string number = form.Text(kNumberField);
    number.resize(kNumberWidth, ' ');
    const int32_t count = CountRecords(form.data);
    for (int32_t k = 1; k <= count; ++k) {
        if (RecordBytes(ReadWholeRecord(form.data, k), kNumber, kNumberWidth) != number) continue;
        RefuseField(form, "RETEX", kNumberField);
        return false;
    }
    return true;
}

void CheckReturnClient(DataForm& form) {
    const std::string account = RTrimText(form.Text(kAccountField));
    const int32_t entries = CountRecords(gReturns.clientIndex);
    bool found = false;
    for (int32_t i = 1; i <= entries && !found; ++i) {
        const std::string entry = ReadWholeRecord(gReturns.clientIndex, i);
        if (RTrimText(RecordBytes(entry, kEntryCode, kEntryCodeWidth)) != account) continue;
        const std::string client = ReadWholeRecord(gReturns.clients, RecordLong(entry, kEntryRecord));
        form.Text(kNameField) = RTrimText(RecordBytes(client, ClientRec::kName, ClientRec::kNameWidth));
        found = true;
    }
    // Without any client on file no account can be right either.
    if (!found) RefuseField(form, "NOCLI", kAccountField);
    StoreFields(form, kNameField, kNameField);
    ShowFieldRange(form, kNumberField, kNameField);
}

void ReturnFieldLeft(DataForm& form, int field) {
    if (field != kAccountField) return;
    const bool changed = form.state.Changed != 0;
    ComputeReturnNumber(form);
    if (!changed) return;
    CheckReturnNumberFree(form);
    CheckReturnClient(form);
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
    form.Text(kAccountField) = RecordBytes(client, ClientRec::kAccount, ClientRec::kAccountWidth);
    form.Text(kNameField) = RecordBytes(client, ClientRec::kName, ClientRec::kNameWidth);
    StoreFields(form, kNumberField, kNameField);
    ShowFieldRange(form, kNumberField, kNameField);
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
    if (!s.havePending || IsBlank(form.Text(kNumberField)) != 0) {
        ComputeReturnNumber(form);
        if (!CheckReturnNumberFree(form)) return;
    }
    if (!::WriteRecord(s.counter, 1, s.pending)) RaiseFileError();
    s.havePending = false;
    form.RecordCount = CountRecords(form.data);
    WriteRecord(form, form.CurrentRecord);
    if (form.CurrentRecord > form.RecordCount) form.RecordCount = form.CurrentRecord;
    form.state.RecordTouched = 0;
    NewRecord(form);
    form.state.Current = 1;
}

// ---- Status change ----

struct StatusChangeState {
    RecordFile returns, timeSheets;
};
StatusChangeState gStatus;

void StartStatusChange(DataForm&) {
    gStatus.timeSheets = OpenWrittenFile(TimeSheetRec::kDataFile, TimeSheetRec::kLength);
    gStatus.returns = OpenWrittenFile(kDataFile, kLength);
}

// A check of an account or return number against the returns on file; an
// empty returns file checks nothing.
void CheckAgainstReturns(DataForm& form, int field, int offset, int width, const char* screen) {
    if (CountRecords(gStatus.returns) == 0) return;
    if (FindReturnBy(gStatus.returns, offset, width, form.Text(field)) == 0)
        RefuseField(form, screen, field);
}

void ApplyStatus(DataForm& form) {
    const std::string& code = form.Text(StatusChangeRec::kCodeField);
    // An empty code is no status: tabbing past the field must not wipe the
    // status of the return's time sheets.
    if (IsBlank(code) != 0) return;
    const std::string& account = form.Text(StatusChangeRec::kAccountField);
    const std::string& number = form.Text(StatusChangeRec::kNumberField);
    if (form.state.Changed != 0) SetReturnStatus(gStatus.returns, account, number, code[0]);
    SetTimeSheetStatus(gStatus.timeSheets, account, number, code[0]);
}

void StatusFieldLeft(DataForm& form, int field) {
    const bool changed = form.state.Changed != 0;
    if (field == StatusChangeRec::kAccountField && changed)
        CheckAgainstReturns(form, field, kAccount, kAccountWidth, "NOCLI");
    else if (field == StatusChangeRec::kNumberField && changed)
        CheckAgainstReturns(form, field, kNumber, kNumberWidth, "NORTN");
    else if (field == StatusChangeRec::kCodeField)
        ApplyStatus(form);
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
    std::string number = form.Text(ReturnNumRec::kNumberField);
    number.resize(ReturnNumRec::kLength, ' ');
    if (!::WriteRecord(form.data, 1, number)) RaiseFileError();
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
    command.form = kForm;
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
    command.form = StatusChangeRec::kForm;
    command.atStart = StartStatusChange;
    command.fieldLeft = StatusFieldLeft;
    RunDataEntry(command);
}

void RunReturnCounter(MainMenuState&) {
    DataEntryCommand command;
    command.form = ReturnNumRec::kForm;
    command.noDefaultKeys = true;
    command.atStart = StartCounter;
    command.onSave = SaveCounter;
    command.fieldLeft = [](DataForm& form, int field) {
        if (field != ReturnNumRec::kNumberField || form.state.Changed == 0) return;
        StoreFields(form, field, field);
        ShowFieldRange(form, field, field);
    };
    RunDataEntry(command);
}
