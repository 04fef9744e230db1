// Invoice entry and the printing pieces shared with the batch print.  See
// VOSKINV.h for the contract.
//
// The command keeps, for the invoice on the form, the number of the return
// whose time was added up into field 7.  A save or a print of a form whose
// field 3 names another return (or none) adds up first, so no invoice is
// saved with an amount that belongs to another return, and a return whose
// time is all billed is refused ("NOTIME") before anything is written.
#include "VOSKINV.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "CLIENTREC.h"
#include "CODEREC.h"
#include "FIELDVAL.h"
#include "FILES.h"
#include "INVREC.h"
#include "JOURNAL.h"
#include "KEYBOARD.h"
#include "QSCALC.h"
#include "RETREC.h"
#include "SCREEN.h"
#include "SCRNLIB.h"
#include "TEXTLIB.h"
#include "TIMEREC.h"
#include "TIMING.h"
#include "VERTMENT.h"
#include "VOSK15IO.h"
#include "VOSKDLG.h"
#include "VOSKRET.h"
#include "VOSKS152.h"
#include "VOSKTIM.h"

// ---- Shared with the batch print ----------------------------------------------------

namespace {

// Opens a file only to read it, when it exists; no file is made.
bool OpenExisting(RecordFile& file, const char* name, int length) {
    const bool open = FileExists(name) != 0 && OpenRecordFile(file, name, length, false);
    SetDosError(0);
    return open;
}

constexpr int kWorkCodes = 8;

}  // namespace

void FillCompanyForPrint(InvoicePrint& p) {
    using namespace CompanyRec;
    std::string record(kLength, ' ');
    RecordFile file;
    if (OpenExisting(file, "COMPINF.DB", kLength)) {
        if (RecordCount(file) < 1 || !ReadRecord(file, 1, record)) record.assign(kLength, ' ');
        CloseRecordFile(file);
        SetDosError(0);
    }
    p.companyName = RecordBytes(record, kName, kNameWidth);
    p.companySecondLine = RecordBytes(record, kName2, kName2Width);
    p.companyCity = RecordBytes(record, kCity, kCityWidth);
    p.companyState = RecordBytes(record, kState, kStateWidth);
    p.companyZip = RecordBytes(record, kZip, kZipWidth);
}

void FillClientAddressForPrint(const std::string& account, InvoicePrint& p) {
    using namespace ClientRec;
    p.clientStreet.clear();
    p.clientCity.clear();
    p.clientState.clear();
    p.clientZip.clear();
    RecordFile file;
    if (!OpenExisting(file, "CLIENT.DB", kLength)) return;
    const std::string wanted = TrimText(account);
    const int32_t count = RecordCount(file);
    std::string client;
    for (int32_t k = 1; k <= count; ++k) {
        if (!ReadRecord(file, k, client)) break;
        if (TrimText(RecordBytes(client, kAccount, kAccountWidth)) != wanted) continue;
        p.clientStreet = RecordBytes(client, kAddress, kAddressWidth);
        p.clientCity = RecordBytes(client, kCity, kCityWidth);
        p.clientState = RecordBytes(client, kState, kStateWidth);
        p.clientZip = RecordBytes(client, kZip, kZipWidth);
        break;
    }
    CloseRecordFile(file);
    SetDosError(0);
}

void PrintTwoCopies(const InvoicePrint& invoice) {
    std::string why;
    if (!SendInvoice(invoice, &why)) throw VoskError(ErrorNumbers::PrinterFault, "printer: " + why);
}

float UnbilledTime(const std::vector<std::string>& sheets, const std::string& number) {
    using namespace TimeSheetRec;
    const std::string wanted = TrimText(number);
    float totals[kWorkCodes] = {};
    for (const std::string& sheet : sheets) {
        if (TrimText(RecordBytes(sheet, kReturn, kReturnWidth)) != wanted) continue;
        const int slot = RateSlotForWorkCode(RecordBytes(sheet, kWorkCode, kWorkCodeWidth));
        if (slot == 0 || RecordBytes(sheet, kBilled, 1)[0] == kBilledMark) continue;
        uint64_t bits = 0;
        const std::string b = RecordBytes(sheet, kAmount, 8);
        std::memcpy(&bits, b.data(), 8);
        // A time sheet whose amount was left empty bills nothing.
        if (bits == kBlankDoubleBits) continue;
        const double amount = RecordDouble(sheet, kAmount);
        totals[slot - 1] = static_cast<float>(totals[slot - 1] + amount);
    }
    float sum = 0;
    for (float t : totals) sum += t;
    return sum;
}

// ---- The command --------------------------------------------------------------------

namespace {

using namespace InvoiceRecord;
namespace Ret = ReturnRec;
namespace Time = TimeSheetRec;

struct InvoiceEntryState {
    RecordFile returns;     // RETINP.DB, read
    RecordFile timeSheets;  // TIMESH.DB, written: the billed marks
    RecordFile terms;       // INVTERM.DB, read
    NameIndex returnList;   // one entry per return, sorted by client name
    std::string description;  // the service of the return named last
    bool added = false;       // field 7 holds the time of return `addedFor`
    std::string addedFor;
};
InvoiceEntryState gInv;

// A field's text replaced by a number in the field's own format.
void PutNumberText(DataForm& form, int field, double value) {
    std::string& text = form.Text(field);
    text.assign(static_cast<size_t>(DisplayWidth(form.Field(field))), ' ');
    NumberToField(value, form.Field(field), text);
}

void Refuse(DataForm& form, const char* screen, int field) {
    Alert();
    ShowChoiceScreen(kAppLibrary, screen);
    form.Text(field).clear();
    Action() = 1;
    form.state.Current = static_cast<int16_t>(field);
}

// A new invoice: every field empty in the form and in the record (so no
// number of the invoice before is left in the buffer for the formulas to
// find), dated today.
void StartBlankInvoice(DataForm& form) {
    form.Buffer().assign(static_cast<size_t>(form.RecordLength()), ' ');
    for (int i = 1; i <= form.FieldCount(); ++i) form.Text(i).clear();
    StoreFields(form, 1, form.FieldCount());
    form.Text(kFieldDate) = DateText();
    StoreFields(form, kFieldDate, kFieldDate);
    gInv.added = false;
    gInv.addedFor.clear();
    Action() = 1;
}

// Fields 3 (when asked), 4 and 5 from a return record.
void ShowReturnClient(DataForm& form, const std::string& ret) {
    form.Text(kFieldNumber) = RecordBytes(ret, Ret::kNumber, Ret::kNumberWidth);
    form.Text(kFieldAccount) = RTrimText(RecordBytes(ret, Ret::kAccount, Ret::kAccountWidth));
    form.Text(kFieldClientName) = RTrimText(RecordBytes(ret, Ret::kName, Ret::kNameWidth));
}

std::string ServiceOf(const std::string& ret) {
    return RecordBytes(ret, Ret::kService, Ret::kInvoiceServiceWidth);
}

void CheckInvoiceReturn(DataForm& form) {
    const std::string number = TrimText(form.Text(kFieldNumber));
    std::string ret;
    if (!ReadReturnNumbered(gInv.returns, number, ret)) Refuse(form, "NORTN", kFieldNumber);
    // After a refusal the return of the file's last record is on show, with
    // its own service.
    gInv.description = ServiceOf(ret);
    ShowReturnClient(form, ret);
    StoreFields(form, kFieldNumber, kFieldClientName);
    ShowFieldRange(form, kFieldNumber, kFieldClientName);
}

std::vector<std::string> AllTimeSheets() {
    std::vector<std::string> sheets;
    const int32_t count = CountRecords(gInv.timeSheets);
    sheets.reserve(static_cast<size_t>(count));
    for (int32_t j = 1; j <= count; ++j) sheets.push_back(ReadWholeRecord(gInv.timeSheets, j));
    return sheets;
}

// Adds up the unbilled time of the return in field 3 into field 7; the
// amount, the tax and the total follow through the form's formulas.
void ComputeInvoiceAmount(DataForm& form) {
    const std::string number = TrimText(form.Text(kFieldNumber));
    const float amount = UnbilledTime(AllTimeSheets(), number);
    if (amount == 0) {
        Alert();
        ShowChoiceScreen(kAppLibrary, "NOTIME");
        for (int field : {kFieldNumber, kFieldAccount, kFieldClientName, kFieldDescription})
            form.Text(field).clear();
        StoreFields(form, kFieldNumber, kFieldDescription);
        Action() = 1;
        form.state.Current = kFieldNumber;
        gInv.added = false;
        gInv.addedFor.clear();
        return;
    }
    form.Text(kFieldDescription) = gInv.description;
    PutNumberText(form, kFieldAddedUp, amount);
    StoreFields(form, kFieldAccount, kFieldDescription);
    StoreFields(form, kFieldTermsCode, kFieldTermsText);
    StoreFields(form, kFieldReference, kFieldTaxRate);
    // The sum goes into the record as it was added up, not as its
    // two-decimal text reads back.
    const double stored = amount;
    const FieldInfo& field = form.Field(kFieldAddedUp);
    std::memcpy(&form.Buffer()[static_cast<size_t>(field.Position - 1)], &stored, sizeof stored);
    RecalculateFields(form.state, kFieldAddedUp, form.strings, form.table);
    ShowFieldRange(form, kFieldClientName, kFieldTax);
    gInv.added = true;
    gInv.addedFor = number;
}

void CheckTerms(DataForm& form) {
    const std::string code = TrimText(form.Text(kFieldTermsCode));
    const int32_t count = CountRecords(gInv.terms);
    std::string text;
    bool found = false;
    for (int32_t k = 1; k <= count && !found; ++k) {
        const std::string terms = ReadWholeRecord(gInv.terms, k);
        if (TrimText(RecordBytes(terms, TermsRec::kCode, TermsRec::kCodeWidth)) != code) continue;
        text = RecordBytes(terms, TermsRec::kText, TermsRec::kTextWidth);
        found = true;
    }
    if (!found) Refuse(form, "NOTER", kFieldTermsCode);
    form.Text(kFieldTermsText) = text;
    StoreFields(form, kFieldTermsCode, kFieldTermsText);
    ShowFieldRange(form, kFieldTermsCode, kFieldTermsText);
}

void InvoiceFieldLeft(DataForm& form, int field) {
    if (field == kFieldNumber) {
        if (form.state.Changed != 0) CheckInvoiceReturn(form);
        ComputeInvoiceAmount(form);
    } else if (field == kFieldTermsCode && form.state.Changed != 0) {
        CheckTerms(form);
    }
}

// Before a save or a print: the time of the return in field 3 is on the
// form, or is added up now.  False when the return has no unbilled time.
bool TimeAddedUp(DataForm& form) {
    if (gInv.added && gInv.addedFor == TrimText(form.Text(kFieldNumber))) return true;
    ComputeInvoiceAmount(form);
    return gInv.added;
}

// The save that would pass the invoice limit is refused before a time
// sheet is marked or a page printed.
void RefuseOverLimit(DataForm& form) {
    if (form.limit.most > 0 && form.limit.count + 1 > form.limit.most) SaveRecord(form);
}

// Saves the invoice on the form and marks the time sheets of its return
// billed, as one group of writes: either the invoice and every mark reach
// the files or none of them does (a full disk, a device error or a kill in
// the middle leaves the files as they were), so no time is billed without
// its invoice and no invoice stands with its time still to bill.  The
// limit was checked before (RefuseOverLimit).
void SaveWithBilledMarks(DataForm& form, const std::string& number) {
    WriteGroup group;
    GroupWriteRecord(group, form.data, form.CurrentRecord, form.Buffer());
    const int32_t count = CountRecords(gInv.timeSheets);
    for (int32_t j = 1; j <= count; ++j) {
        std::string sheet = ReadWholeRecord(gInv.timeSheets, j);
        if (TrimText(RecordBytes(sheet, Time::kReturn, Time::kReturnWidth)) != number) continue;
        sheet[Time::kBilled] = Time::kBilledMark;
        GroupWriteRecord(group, gInv.timeSheets, j, sheet);
    }
    // On failure nothing of the save is kept: the screen says so, and the
    // invoice can be entered again.
    if (CommitWriteGroup(group) != GroupOutcome::Written)
        throw VoskError(FileErrorNumber(DosErrorCode()), "invoice not saved", "INVUNDO");
    if (form.limit.most > 0) ++form.limit.count;
    if (form.CurrentRecord > form.RecordCount) form.RecordCount = form.CurrentRecord;
    form.state.RecordTouched = 0;
    NewRecord(form);
    form.state.Current = 1;
}

void SaveInvoice(DataForm& form) {
    if (!TimeAddedUp(form)) return;
    RefuseOverLimit(form);
    SaveWithBilledMarks(form, TrimText(form.Text(kFieldNumber)));
    StartBlankInvoice(form);
}

void PrintInvoice(DataForm& form) {
    if (!TimeAddedUp(form)) return;
    RefuseOverLimit(form);
    InvoicePrint p;
    FillCompanyForPrint(p);
    p.invoiceNumber = TrimText(form.Text(kFieldNumber));
    p.dateText = form.Text(kFieldDate);
    p.clientAccount = form.Text(kFieldAccount);
    p.clientName = form.Text(kFieldClientName);
    p.description = form.Text(kFieldDescription);
    p.termsText = form.Text(kFieldTermsText);
    FillClientAddressForPrint(form.Text(kFieldAccount), p);
    p.source = InvoiceSource::Entry;
    p.amountText = form.Text(kFieldAmount);
    p.totalText = form.Text(kFieldTotal);
    PrintTwoCopies(p);
    form.Text(kFieldPrinted) = std::string(1, kPrintedMark);
    StoreFields(form, kFieldPrinted, kFieldPrinted);
    SaveWithBilledMarks(form, p.invoiceNumber);
    StartBlankInvoice(form);
}

void NewInvoice(DataForm& form) {
    NewRecord(form);
    StartBlankInvoice(form);
}

void RetrieveInvoice(DataForm& form) {
    const std::string before = form.Buffer();
    RetrieveRecord(form);
    // A retrieved invoice keeps the amounts it was saved with.
    if (form.Buffer() == before || TrimText(form.Text(kFieldNumber)).empty()) return;
    gInv.added = true;
    gInv.addedFor = TrimText(form.Text(kFieldNumber));
    gInv.description = form.Text(kFieldDescription);
}

void LookupInvoiceReturn(DataForm& form) {
    const NameEntry* e = PickFromNameIndex(gInv.returnList);
    if (!e) return;
    const std::string ret = ReadWholeRecord(gInv.returns, e->record);
    ShowReturnClient(form, ret);
    gInv.description = ServiceOf(ret);
    form.Text(kFieldDescription) = gInv.description;
    StoreFields(form, kFieldNumber, kFieldDescription);
    ShowFieldRange(form, kFieldNumber, kFieldDescription);
    // The time is added up when the cursor leaves field 3, or at F3 or F10.
    gInv.added = false;
}

[[noreturn]] void BackToMenu(const char* screen, bool choice) {
    if (choice) {
        ShowChoiceScreen(kAppLibrary, screen);
    } else {
        int mode = 0, code = 0;
        ShowLibraryScreen(kAppScreens, screen, 0, mode, code);
        while (InKey().empty()) {
            // InKey sleeps while nothing happens.
        }
    }
    CloseAllFiles();
    Action() = 1;
    throw ReturnToMainMenu{};
}

void StartInvoices(DataForm& form) {
    gInv = InvoiceEntryState{};
    gInv.returns = OpenReadFile(Ret::kDataFile, Ret::kLength);
    gInv.timeSheets = OpenWrittenFile(Time::kDataFile, Time::kLength);
    const int32_t returns = CountRecords(gInv.returns);
    if (returns == 0 || CountRecords(gInv.timeSheets) == 0) BackToMenu("NOTLOO", true);
    ReadNameEntries(gInv.returnList, gInv.returns, Ret::kAccount, Ret::kAccountWidth, Ret::kName, Ret::kNameWidth);
    SortNameList(gInv.returnList);
    gInv.terms = OpenReadFile("INVTERM.DB", TermsRec::kLength);

    if (form.RecordCount > kMaxInvoices) BackToMenu("INV50", false);
    form.limit = SaveLimit{kMaxInvoices, form.RecordCount, "INV50", false};
    StartBlankInvoice(form);
}

void EndInvoices(DataForm&) { gInv = InvoiceEntryState{}; }

}  // namespace

void EnterInvoices(MainMenuState&) {
    DataEntryCommand command;
    command.form = "INVINP";
    command.atStart = StartInvoices;
    command.onNew = NewInvoice;
    command.onSave = SaveInvoice;
    command.onRetrieve = RetrieveInvoice;
    command.onLookup = LookupInvoiceReturn;
    command.onPrint = PrintInvoice;
    command.fieldLeft = InvoiceFieldLeft;
    command.atEnd = EndInvoices;
    RunDataEntry(command);
}
