// Invoice entry ("Enter Invoices.") and the pieces of invoice printing that
// the entry and the batch print share.
//
// Entry edits INVINP.DB through the form "INVINP".  Naming a return (typed
// into field 3 or picked with F5) fills the client and the service from the
// return, and leaving field 3 adds up the return's unbilled time sheets of
// work codes 01 to 08 (in single precision, as the time-sheet amounts were
// always summed) into field 7, from which the form calculates the amount,
// the tax and the total.  F3 saves the invoice and then marks the return's
// time sheets billed; F10 prints two copies on "Lpt1:", saves the invoice
// with the printed mark "P" and then marks the time sheets billed.  (The
// invoice first: a save that fails or is cut off never leaves time billed
// without the invoice that bills it.)  A new invoice starts with today's date.
//
// The record layout is in INVREC.h; the printed page in VOSKPRN.h.
#pragma once
#include <string>
#include <vector>

#include "VOSKPRN.h"

struct MainMenuState;

// "Enter Invoices.", run inside the command frame.
void EnterInvoices(MainMenuState&);

// ---- Shared with the batch print ----------------------------------------------

// Puts the practice's name, second line, city, state and ZIP code (record 1
// of COMPINF.DB) into the invoice; empty texts when there is no company
// record.  Creates no file.
void FillCompanyForPrint(InvoicePrint& invoice);

// Puts the street address, city, state and ZIP code of the first client in
// CLIENT.DB whose account number equals account (both without outer blanks)
// into the invoice.  A client not on file leaves all four empty: an invoice
// never carries another client's address.  Creates no file.
void FillClientAddressForPrint(const std::string& account, InvoicePrint& invoice);

// Sends the two copies as one print job; a destination that cannot be
// opened or written ends the command through the error handler (a printer
// fault, screen "EC27").
void PrintTwoCopies(const InvoicePrint& invoice);

// The amount to bill from the time sheets of one return: the amounts of the
// records whose return number equals number (both without outer blanks),
// whose work code is "01" ... "08" and whose billed mark is not "B", added
// into one total per work code and the totals added, all in single
// precision.  sheets are whole time-sheet records in file order.
float UnbilledTime(const std::vector<std::string>& sheets, const std::string& number);
