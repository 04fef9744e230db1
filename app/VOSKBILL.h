// What both printing paths of an invoice (entry and the batch print) put on
// the paper besides the invoice record itself: the practice's name and
// address and the client's address, read from their files through the
// record layer; and the sending of the two copies.
#pragma once
#include <string>

#include "VOSKPRN.h"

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
