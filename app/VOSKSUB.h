// Sub-commands of the main program's menus.
//
// Batch invoice printing ("Print Invoices."): the question "PRINTRE" (print
// the invoices not printed yet, or print printed ones again), the date-range
// dialog "PRINTINV" and the batch print itself.  Each invoice of the range
// prints in two copies as one print job, with its client's address from
// CLIENT.DB (empty when the client is not on file) and the practice's name
// and address from COMPINF.DB; a first print marks the invoice "P" once its
// copies have gone to the printer, a reprint changes no mark.  "NOINV" says
// that nothing was printed.
//
// Report menus (the four items of "Reports"): each opens a small vertical
// menu of report titles under the bar.  Enter on a title shows the library
// screens "OPENING" and "GENREP" and runs the report program VOSK-1 (found
// beside VOSK15, then on PATH, and started from an argument list) with the
// report's name as its only argument, then closes the sub-menu.  Esc (or the
// right button) closes the sub-menu without running anything.  Each sub-menu
// opens on the report chosen from it last in this run.  The rows the menu
// covers are put back when it closes.
#pragma once
#include <string>

struct MainMenuState;

// ---- Batch invoice printing ---------------------------------------------------

// "Print Invoices.", run inside the command frame.
void PrintInvoices(MainMenuState&);

// Which invoices a batch takes.
enum class BatchKind {
    Unprinted,  // not printed yet; each is marked "P" once printed
    Reprint,    // already marked printed; no mark changes
};

// Prints, in file order, every invoice of NAME.DB (invoiceFile is NAME)
// dated from fromDate to toDate (mm-dd-yyyy texts, both included; an empty
// or invalid text takes no date) that the kind takes.  Returns the number
// of invoices printed.  A printer fault ends the command through the error
// handler ("EC27"); the invoices printed before it keep their marks.
int PrintInvoiceBatch(const std::string& invoiceFile, const std::string& fromDate,
                      const std::string& toDate, BatchKind kind);

// ---- Report menus -------------------------------------------------------------

// "Employee.......", "Client.........", "Return.........", "Invoice........"
// of the Reports menu, run inside the command frame.
void EmployeeReports(MainMenuState& m);
void ClientReports(MainMenuState& m);
void ReturnReports(MainMenuState& m);
void InvoiceReports(MainMenuState& m);
