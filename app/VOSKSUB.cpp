// Sub-commands of the main program's menus.  See VOSKSUB.h for the contract.
#include "VOSKSUB.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "FILES.h"
#include "FORMEDIT.h"
#include "FORMLIB.h"
#include "INVREC.h"
#include "SCRNLIB.h"
#include "TEXTLIB.h"
#include "VOSK15IO.h"
#include "VOSKDLG.h"
#include "VOSKINV.h"
#include "VOSKPRN.h"
#include "VOSKS152.h"

// ---- Batch invoice printing ---------------------------------------------------------

namespace {

void ShowScreen(const char* name) {
    int mode = 0, code = 0;
    ShowLibraryScreen(kAppScreens, name, 0, mode, code);
}

// The date-range dialog: F10 prints the range, Esc cancels; either ends it.
void PrintBatchDialog(const std::string& invoiceFile, BatchKind kind) {
    const char* name = "PRINTINV";
    const int count = LibraryFormSize(kAppLibrary, name);
    if (count < 2) RaiseError(ErrorNumbers::FileNotFound);
    FieldTable table(static_cast<size_t>(count) + 1, FieldInfo{});
    FieldStrings strings(static_cast<size_t>(count) + 1);
    ShowScreen(name);
    int code = 0;
    LoadLibraryForm(kAppLibrary, name, 0, table, strings, code);
    if (code != 0) RaiseError(ErrorNumbers::FileNotFound);
    // A new blank record.
    strings[0][kValueText].assign(static_cast<size_t>(std::max<int>(table[0].RecordLength(), 1)), ' ');
    for (int i = 1; i <= count; ++i) strings[static_cast<size_t>(i)][kValueText].clear();
    FormState state;
    state.Current = 1;
    int action = 1;
    for (;;) {
        EditForm(strings, table, state, MainMenu().Display, action);
        if (state.KeyCode == Keys::Esc) break;
        if (state.KeyCode != Keys::F10) continue;
        const int printed = PrintInvoiceBatch(invoiceFile, TrimText(strings[1][kValueText]),
                                              TrimText(strings[2][kValueText]), kind);
        if (printed == 0) {
            Alert();
            ShowChoiceScreen(kAppLibrary, "NOINV");
            Action() = 1;
        }
        break;
    }
    CloseAllFiles();
}

}  // namespace

int PrintInvoiceBatch(const std::string& invoiceFile, const std::string& fromDate,
                      const std::string& toDate, BatchKind kind) {
    using namespace InvoiceRecord;
    ShowScreen("OPENING");
    ShowScreen("BATINV");
    const int from = DateToDays(fromDate);
    const int to = DateToDays(toDate);
    const std::string fileName = invoiceFile + ".DB";
    const bool marking = kind == BatchKind::Unprinted;
    RecordFile invoices = marking ? OpenWrittenFile(fileName, kLength) : OpenReadFile(fileName, kLength);
    const int32_t count = CountRecords(invoices);
    int printed = 0;
    for (int32_t k = 1; k <= count; ++k) {
        std::string record = ReadWholeRecord(invoices, k);
        const bool isPrinted = !TrimText(RecordBytes(record, kPrinted.offset, kPrinted.width)).empty();
        if (isPrinted == marking) continue;
        const int day = RecordWord(record, kDate.offset);
        if (day < from || day > to) continue;
        InvoicePrint p;
        FillFromInvoiceRecord(record, p);
        FillCompanyForPrint(p);
        FillClientAddressForPrint(p.clientAccount, p);
        PrintTwoCopies(p);
        ++printed;
        // Marked once its copies are out: an invoice the printer failed on
        // stays unprinted and comes again in the next batch.
        if (marking) {
            record[static_cast<size_t>(kPrinted.offset)] = kPrintedMark;
            if (!::WriteRecord(invoices, k, record)) RaiseFileError();
        }
    }
    CloseAllFiles();
    return printed;
}

void PrintInvoices(MainMenuState&) {
    ShowScreen("OPENING");
    const int answer = ShowChoiceScreen(kAppLibrary, "PRINTRE");
    if (answer == 1) PrintBatchDialog("INVINP", BatchKind::Unprinted);
    if (answer == 2) PrintBatchDialog("INVINP", BatchKind::Reprint);
}
