// The sample data of a demo practice.
//
// WriteDemoData fills a new practice folder (the compiled application library
// already copied into it, no data files yet) with a small practice that looks
// lived in: the company information, invoice terms, status codes, return
// types, eight work codes, three employees, a dozen clients, twenty returns,
// their time sheets, four invoices, a few notes, the return counter and the
// name indexes CLIENT.NDX, EMPLOY.NDX, RETINP.NDX and TIMESH.NDX.
//
// Every record goes through the main program's own record code: the form of
// each file is loaded from the folder's VOSK15.QSL, the values are typed
// into its fields as text and stored by the form's conversions (calculated
// fields by the form's formulas), and the record and its note are written by
// the data-entry driver's WriteRecord.  The indexes are built as the commands
// build them.  Dates are counted from today (console clock, so VOSK_NOW
// moves them): some returns are past due, several are due within two weeks.
#pragma once
#include <string>

// The figures of what was written, for the message of vosk-practice.
struct DemoCounts {
    int clients = 0, employees = 0, workCodes = 0, terms = 0, statusCodes = 0, returnTypes = 0;
    int returns = 0, timeSheets = 0, billedTimeSheets = 0, invoices = 0, printedInvoices = 0;
    int notes = 0;
};

// Writes the demo data into dir.  False with a message when something could
// not be written (what was written is left for the user to look at).
bool WriteDemoData(const std::string& dir, DemoCounts& counts, std::string& error);
