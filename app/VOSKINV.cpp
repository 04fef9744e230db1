// Invoice entry.  See VOSKINV.h for the contract.
//
// The command keeps, for the invoice on the form, the number of the return
// whose time was added up into field 7.  A save or a print of a form whose
// field 3 names another return (or none) adds up first, so no invoice is
// saved with an amount that belongs to another return, and a return whose
// time is all billed is refused ("NOTIME") before anything is written.
//
// An invoice brought back (F4) is saved in its place with the amounts and
// the printed mark it has, and bills no time again.  Only when its return
// is changed, and the user agrees ("READD"), is its amount added up afresh
// from the new return's unbilled time, which its save then bills; a user
// who does not agree gets the invoice's own return back.
//
// The number of invoices INVINP.DB may hold is the setting INVOICELIMIT of
// VOSK15.INI (50 when it is not set, 0 for no limit); a new invoice past it
// is refused with "INV50".
#include "VOSKINV.h"

#include <cstdint>
#include <string>
#include <vector>

#include "FIELDVAL.h"
#include "FILES.h"
#include "JOURNAL.h"
#include "LOOKUPS.h"
#include "NAMEINDX.h"
#include "QSCALC.h"
#include "RECTYPES.h"
#include "SETTINGS.h"
#include "TEXTLIB.h"
#include "TIMING.h"
#include "VOSK15IO.h"
#include "VOSKBILL.h"
#include "VOSKDLG.h"
#include "VOSKMAIN.h"

// ---- The command --------------------------------------------------------------------

namespace {

// The most invoice records INVINP.DB may hold when INVOICELIMIT is not set.
constexpr int kDefaultInvoiceLimit = 50;

// INVOICELIMIT: a whole number, 0 for no limit; any other text is the default.
int InvoiceLimit() {
    const std::string text = TrimText(Setting("INVOICELIMIT"));
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return kDefaultInvoiceLimit;
    return std::stoi(text);
}

struct InvoiceEntryState {
    InvoiceFields fields;
    ReturnFields returnFields;
    TimeSheetFields sheetFields;
    CodeTableFields termsFields;
    RecordFile returns;     // RETINP.DB, read
    RecordFile timeSheets;  // TIMESH.DB, written: the billed marks
    RecordFile terms;       // INVTERM.DB, read
    NameIndex returnList;   // one entry per return, by client name and number (made at the first F5)
    std::string description;  // the service of the return named last
    bool added = false;       // field 7 holds the time of return `addedFor`
    std::string addedFor;
    bool readded = false;     // a saved invoice added up afresh for its new return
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
    gInv.readded = false;
    Action() = ActionCode::Open;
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
    const Check check = FindReturnOrRefuse(form, gInv.returns, gInv.returnFields, f.number.number, ret);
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

// A saved invoice whose return number is not the one it has on file gets
// back the return, client and service it has there.
void RestoreInvoiceReturn(DataForm& form) {
    const InvoiceFields& f = gInv.fields;
    for (const Field* field : {&f.number, &f.account, &f.clientName, &f.description}) {
        PutBytes(form.Buffer(), field->offset, TextOf(form.onFile, *field));
        LoadFields(field->number, field->number, form.strings, form.table);
    }
    gInv.description = form.Text(f.description.number);
    ShowFieldRange(form, f.number.number, f.description.number);
    Action() = ActionCode::Open;
}

// A saved invoice named another return (typed, when typed is set, or
// picked with F5): its amount is added up afresh from that return only when
// the user agrees; otherwise its own return comes back.
Check ChangeSavedInvoiceReturn(DataForm& form, bool typed) {
    const InvoiceFields& f = gInv.fields;
    if (!CodeChanged(form, f.number)) return Check::Accepted;
    if (gInv.readded && gInv.addedFor == TrimText(form.Text(f.number.number))) return Check::Accepted;
    if (typed && CheckInvoiceReturn(form) == Check::Refused) return Check::Refused;
    if (ShowChoiceScreen(kAppLibrary, "READD") != 1) {
        RestoreInvoiceReturn(form);
        return Check::Accepted;
    }
    const Check time = ComputeInvoiceAmount(form);
    gInv.readded = time == Check::Accepted;
    return time;
}

Check InvoiceFieldLeft(DataForm& form, int field) {
    const InvoiceFields& f = gInv.fields;
    if (field == f.number.number && form.Loaded()) return ChangeSavedInvoiceReturn(form, form.state.Changed != 0);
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
    if (form.Loaded()) {
        // A saved invoice keeps its amounts, unless it was added up afresh.
        if (ChangeSavedInvoiceReturn(form, false) == Check::Refused) return false;
        return !CodeChanged(form, gInv.fields.number) || gInv.readded;
    }
    if (gInv.added && gInv.addedFor == TrimText(form.Text(gInv.fields.number.number))) return true;
    ComputeInvoiceAmount(form);
    return gInv.added;
}

// The save that would pass the invoice limit is refused before a time
// sheet is marked or a page printed.
void RefuseOverLimit(DataForm& form) {
    if (!form.Loaded() && form.limit.most > 0 && form.limit.count + 1 > form.limit.most) SaveRecord(form);
}

// Whether saving the invoice on the form bills its return's time: a new
// invoice does, a saved one only when it was added up afresh.
bool BillsTime(const DataForm& form) { return !form.Loaded() || gInv.readded; }

// Saves the invoice on the form (in its place when it was brought back) and,
// when bill is set, marks the time sheets of its return billed, as one group
// of writes: either the invoice and every mark reach the files or none of
// them does (a full disk, a device error or a kill in the middle leaves the
// files as they were), so no time is billed without its invoice and no
// invoice stands with its time still to bill.  The limit was checked before
// (RefuseOverLimit).
void SaveWithBilledMarks(DataForm& form, const std::string& number, bool bill) {
    if (form.appendOnly) form.CurrentRecord = form.RecordCount + 1;
    KeepStoredBytes(form);
    WriteGroup group;
    GroupWriteRecord(group, form.data, form.CurrentRecord, form.Buffer());
    if (bill) MarkTimeSheetsBilled(group, gInv.timeSheets, gInv.sheetFields, number);
    // On failure nothing of the save is kept: the screen says so, and the
    // invoice can be entered again.
    if (CommitWriteGroup(group) != GroupOutcome::Written)
        throw VoskError(FileErrorNumber(DosErrorCode()), "invoice not saved", "INVUNDO");
    if (!form.Loaded() && form.limit.most > 0) ++form.limit.count;
    if (form.CurrentRecord > form.RecordCount) form.RecordCount = form.CurrentRecord;
    MarkSaved(form);
    NewRecord(form);
    form.state.Current = 1;
}

void SaveInvoice(DataForm& form) {
    if (!TimeAddedUp(form)) return;
    RefuseOverLimit(form);
    SaveWithBilledMarks(form, TrimText(form.Text(gInv.fields.number.number)), BillsTime(form));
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
    FillAdjustmentsFromInvoiceRecord(form.Buffer(), f, p);
    PrintTwoCopies(p);
    form.Text(f.printed.number) = std::string(1, InvoiceFields::kPrintedMark);
    StoreFields(form, f.printed.number, f.printed.number);
    SaveWithBilledMarks(form, p.invoiceNumber, BillsTime(form));
    StartBlankInvoice(form);
}

void NewInvoice(DataForm& form) {
    NewRecord(form);
    // A save of the changes that was refused keeps them on the form.
    if (HasUnsavedChanges(form)) return;
    StartBlankInvoice(form);
}

void RetrieveInvoice(DataForm& form) {
    const std::string before = form.Buffer();
    const int32_t was = form.Self();
    RetrieveRecord(form);
    // A retrieved invoice keeps the amounts it was saved with.
    const InvoiceFields& f = gInv.fields;
    if (!form.Loaded() || (form.Self() == was && form.Buffer() == before)) return;
    gInv.added = true;
    gInv.addedFor = TrimText(form.Text(f.number.number));
    gInv.description = form.Text(f.description.number);
    gInv.readded = false;
}

void LookupInvoiceReturn(DataForm& form) {
    // The list of returns is made when it is first asked for, and made again
    // when returns were added since (at another desk).
    if (gInv.returnList.entries.size() != static_cast<size_t>(CountRecords(gInv.returns))) {
        gInv.returnList = NameIndex{};
        ReadReturnPickList(gInv.returnList, gInv.returns, gInv.returnFields.number, gInv.returnFields.account,
                           gInv.returnFields.name);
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
    form.unsaved = true;
    // The time is added up when the cursor leaves field 3, or at F3 or F10
    // (for a saved invoice, once the user agrees).
    if (form.Loaded())
        ChangeSavedInvoiceReturn(form, false);
    else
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

    const int limit = InvoiceLimit();
    if (limit > 0 && form.RecordCount > limit) LeaveCommand("INV50", LeaveShows::AnyKey);
    form.limit = SaveLimit{limit, form.RecordCount, "INV50", false};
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
