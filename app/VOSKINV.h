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
// The records are the record layer's (RECTYPES.h); the printed page is in
// VOSKPRN.h, and what both printing paths add to it in VOSKBILL.h.
#pragma once

struct MainMenuState;

// "Enter Invoices.", run inside the command frame.
void EnterInvoices(MainMenuState&);
