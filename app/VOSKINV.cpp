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
#include <string>
#include <vector>

#include "FIELDVAL.h"
#include "FILES.h"
#include "LOOKUPS.h"
#include "NAMEINDX.h"
#include "QSCALC.h"
#include "RECTYPES.h"
#include "TEXTLIB.h"
#include "TIMING.h"
#include "VOSK15IO.h"
#include "VOSKBILL.h"
#include "VOSKDLG.h"
#include "VOSKMAIN.h"

// ---- The command --------------------------------------------------------------------

namespace {

// The most invoice records INVINP.DB may hold.
constexpr int kMaxInvoices = 50;

struct InvoiceEntryState {
    InvoiceFields fields;
    ReturnFields returnFields;
    TimeSheetFields sheetFields;
    CodeTableFields termsFields;
    RecordFile returns;     // RETINP.DB, read
    RecordFile timeSheets;  // TIMESH.DB, written: the billed marks
    RecordFile terms;       // INVTERM.DB, read
    NameIndex returnList;   // one entry per return, sorted by client name (made at the first F5)
    std::string description;  // the service of the return named last
    bool added = false;       // field 7 holds the time of return `addedFor`
    std::string addedFor;
};
InvoiceEntryState gInv;

// A new invoice: every field empty in the form and in the record (so no
// number of the invoice before is left in the buffer for the formulas to
// find), dated today.
void StartBlankInvoice(DataForm& form) {
    form.Buffer().assign(static_cast<size_t>(form.RecordLength()), ' ');
    for (int i = 1; i <= form.FieldCount(); ++i) form.Text(i).clear();
    StoreFields(form, 1, form.FieldCount());
    const int date = gInv.fields.date.number;
    form.Text(date) = DateText();
    StoreFields(form, date, date);
    gInv.added = false;
    gInv.addedFor.clear();
    Action() = 1;
}

// Fields 3, 4 and 5 from a return record.
void ShowReturnClient(DataForm& form, const std::string& ret) {
    const InvoiceFields& f = gInv.fields;
    const ReturnFields& r = gInv.returnFields;
    form.Text(f.number.number) = TextOf(ret, r.number);
    form.Text(f.account.number) = RTrimText(TextOf(ret, r.account));
    form.Text(f.clientName.number) = RTrimText(TextOf(ret, r.name));
}

std::string ServiceOf(const std::string& ret) { return TextOf(ret, gInv.returnFields.service); }

Check CheckInvoiceReturn(DataForm& form) {
    const InvoiceFields& f = gInv.fields;
    std::string ret;
    Check check = Check::Accepted;
    if (!ReadReturnNumbered(gInv.returns, gInv.returnFields, form.Text(f.number.number), ret))
        check = Refuse(form, "NORTN", f.number.number);
    // After a refusal the return of the file's last record is on show, with
    // its own service.
    gInv.description = ServiceOf(ret);
    ShowReturnClient(form, ret);
    StoreFields(form, f.number.number, f.clientName.number);
    ShowFieldRange(form, f.number.number, f.clientName.number);
    return check;
}

// Adds up the unbilled time of the return in field 3 into field 7; the
// amount, the tax and the total follow through the form's formulas.
Check ComputeInvoiceAmount(DataForm& form) {
    const InvoiceFields& f = gInv.fields;
    const std::string number = TrimText(form.Text(f.number.number));
    const float amount = UnbilledTime(gInv.timeSheets, gInv.sheetFields, number);
    if (amount == 0) {
        const Check refused = Refuse(form, "NOTIME", f.number.number);
        for (const Field* field : {&f.account, &f.clientName, &f.description}) form.Text(field->number).clear();
        StoreFields(form, f.number.number, f.description.number);
        gInv.added = false;
        gInv.addedFor.clear();
        return refused;
    }
    form.Text(f.description.number) = gInv.description;
    PutNumberText(form, f.addedUp.number, amount);
    StoreFields(form, f.account.number, f.description.number);
    StoreFields(form, f.termsCode.number, f.termsText.number);
    StoreFields(form, f.reference.number, f.taxRate.number);
    // The sum goes into the record as it was added up, not as its
    // two-decimal text reads back.
    PutDouble(form.Buffer(), f.addedUp, amount);
    RecalculateFields(form.state, f.addedUp.number, form.strings, form.table);
    ShowFieldRange(form, f.clientName.number, f.tax.number);
    gInv.added = true;
    gInv.addedFor = number;
    return Check::Accepted;
}

Check CheckTerms(DataForm& form) {
    const InvoiceFields& f = gInv.fields;
    std::string terms;
    Check check = Check::Accepted;
    if (!FindCodeRecord(gInv.terms, gInv.termsFields, form.Text(f.termsCode.number), terms))
        check = Refuse(form, "NOTER", f.termsCode.number);
    form.Text(f.termsText.number) = terms.empty() ? std::string() : TextOf(terms, gInv.termsFields.text);
    StoreFields(form, f.termsCode.number, f.termsText.number);
    ShowFieldRange(form, f.termsCode.number, f.termsText.number);
    return check;
}

Check InvoiceFieldLeft(DataForm& form, int field) {
    const InvoiceFields& f = gInv.fields;
    if (field == f.number.number) {
        const Check named = form.state.Changed != 0 ? CheckInvoiceReturn(form) : Check::Accepted;
        const Check time = ComputeInvoiceAmount(form);
        return named == Check::Refused ? named : time;
    }
    if (field == f.termsCode.number && form.state.Changed != 0) return CheckTerms(form);
    return Check::Accepted;
}

// Before a save or a print: the time of the return in field 3 is on the
// form, or is added up now.  False when the return has no unbilled time.
bool TimeAddedUp(DataForm& form) {
    if (gInv.added && gInv.addedFor == TrimText(form.Text(gInv.fields.number.number))) return true;
    ComputeInvoiceAmount(form);
    return gInv.added;
}

// The save that would pass the invoice limit is refused before a time
// sheet is marked or a page printed.
void RefuseOverLimit(DataForm& form) {
    if (form.limit.most > 0 && form.limit.count + 1 > form.limit.most) SaveRecord(form);
}

// Marks the time sheets of return number billed.  Called once the invoice
// is on file: a save that fails (a full disk) or never ends (a power cut)
// then leaves the time unbilled, to be invoiced again, rather than billed
// with no invoice that bills it.
void BillTime(const std::string& number) { MarkTimeSheetsBilled(gInv.timeSheets, gInv.sheetFields, number); }

void SaveInvoice(DataForm& form) {
    if (!TimeAddedUp(form)) return;
    RefuseOverLimit(form);
    const std::string number = TrimText(form.Text(gInv.fields.number.number));
    SaveRecord(form);
    BillTime(number);
    StartBlankInvoice(form);
}

void PrintInvoice(DataForm& form) {
    if (!TimeAddedUp(form)) return;
    RefuseOverLimit(form);
    const InvoiceFields& f = gInv.fields;
    InvoicePrint p;
    FillCompanyForPrint(p);
    p.invoiceNumber = TrimText(form.Text(f.number.number));
    p.dateText = form.Text(f.date.number);
    p.clientAccount = form.Text(f.account.number);
    p.clientName = form.Text(f.clientName.number);
    p.description = form.Text(f.description.number);
    p.termsText = form.Text(f.termsText.number);
    FillClientAddressForPrint(form.Text(f.account.number), p);
    p.source = InvoiceSource::Entry;
    p.amountText = form.Text(f.amount.number);
    p.totalText = form.Text(f.total.number);
    PrintTwoCopies(p);
    form.Text(f.printed.number) = std::string(1, InvoiceFields::kPrintedMark);
    StoreFields(form, f.printed.number, f.printed.number);
    SaveRecord(form);
    BillTime(p.invoiceNumber);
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
    const InvoiceFields& f = gInv.fields;
    if (form.Buffer() == before || TrimText(form.Text(f.number.number)).empty()) return;
    gInv.added = true;
    gInv.addedFor = TrimText(form.Text(f.number.number));
    gInv.description = form.Text(f.description.number);
}

void LookupInvoiceReturn(DataForm& form) {
    // The list of returns is made when it is first asked for.
    if (gInv.returnList.entries.empty()) {
        ReadNameEntries(gInv.returnList, gInv.returns, gInv.returnFields.account, gInv.returnFields.name);
        SortNameList(gInv.returnList);
    }
    const NameEntry* e = PickFromNameIndex(gInv.returnList);
    if (!e) return;
    const InvoiceFields& f = gInv.fields;
    const std::string ret = ReadWholeRecord(gInv.returns, e->record);
    ShowReturnClient(form, ret);
    gInv.description = ServiceOf(ret);
    form.Text(f.description.number) = gInv.description;
    StoreFields(form, f.number.number, f.description.number);
    ShowFieldRange(form, f.number.number, f.description.number);
    // The time is added up when the cursor leaves field 3, or at F3 or F10.
    gInv.added = false;
}

void StartInvoices(DataForm& form) {
    gInv = InvoiceEntryState{};
    gInv.fields = InvoiceFields::From(form.table);
    gInv.returnFields = ReturnFields::Load();
    gInv.sheetFields = TimeSheetFields::Load();
    gInv.termsFields = CodeTableFields::Load(kTermsForm);
    gInv.returns = OpenReadFile("RETINP.DB", gInv.returnFields.length);
    gInv.timeSheets = OpenWrittenFile("TIMESH.DB", gInv.sheetFields.length);
    const int32_t returns = CountRecords(gInv.returns);
    if (returns == 0 || CountRecords(gInv.timeSheets) == 0) LeaveCommand("NOTLOO");
    gInv.terms = OpenReadFile("INVTERM.DB", gInv.termsFields.length);

    if (form.RecordCount > kMaxInvoices) LeaveCommand("INV50", LeaveShows::AnyKey);
    form.limit = SaveLimit{kMaxInvoices, form.RecordCount, "INV50", false};
    StartBlankInvoice(form);
}

void EndInvoices(DataForm&) { gInv = InvoiceEntryState{}; }

}  // namespace

void EnterInvoices(MainMenuState&) {
    DataEntryCommand command;
    command.form = InvoiceFields::kForm;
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
