// The printed invoice: the byte stream for the practice's dot-matrix printer
// (Epson-style ESC codes), shared by the single print from invoice entry and
// the batch print.
//
// The caller fills an InvoicePrint with what one invoice shows and gets the
// bytes back; SendInvoice writes the two copies to the "Lpt1:" destination
// of the settings as one print job.  Columns are print positions counted
// from 1 after the last line end: control codes take no position and a
// column is reached with blanks, never tabs, so the stream is the same on
// every printer and in every file.  Every text is cut to the width of its
// record field (so no text runs into the next column), trailing blanks are
// dropped and control characters become blanks (a damaged record cannot
// send codes to the printer).
#pragma once
#include <string>
#include <string_view>

#include "RECTYPES.h"

// Where the amount and the total come from, which also fixes their columns.
enum class InvoiceSource {
    Entry,  // the invoice being entered: the texts of its form fields 8 and 11
    Batch,  // a stored invoice: the numbers at offsets 70 and 114
};

struct InvoicePrint {
    // The practice (company information, record 1 of COMPINF.DB).
    std::string companyName;
    std::string companySecondLine;
    std::string companyCity;
    std::string companyState;
    std::string companyZip;
    // The invoice.
    std::string invoiceNumber;  // the return number
    std::string dateText;       // mm-dd-yyyy
    std::string clientAccount;
    std::string clientName;
    std::string description;    // description of service
    std::string termsText;
    // The client's address from CLIENT.DB: all empty when the invoice's
    // client is not on file.
    std::string clientStreet;
    std::string clientCity;
    std::string clientState;
    std::string clientZip;
    // Amount and total.
    InvoiceSource source = InvoiceSource::Batch;
    std::string amountText;  // Entry: field 8's text
    std::string totalText;   // Entry: field 11's text
    double amount = 0;       // Batch: the stored amount
    double total = 0;        // Batch: the stored total
    // What lies between the time billed and the total (the invoice form's
    // discount, other charges and sales tax); all 0 when the invoice has
    // none, and it then prints as it always has.  With a discount or other
    // charges the service line shows the time billed and the lines under it
    // add up to the total: the discount, the charges, the net amount and the
    // sales tax with its rate.
    double billed = 0;
    double net = 0;      // billed less the discount plus the charges
    double discount = 0;
    double charges = 0;
    double taxRate = 0;  // percent
    double tax = 0;
};

// The printer's number images of the batch print: right-aligned in 12
// (amount) and 13 (total) columns, two decimals, "$" just before the first
// digit.  A number that does not fit is printed in full after a "%".
std::string AmountImage(double amount);
std::string TotalImage(double total);

// The bytes of one copy, and of `copies` copies one after another.
std::string InvoiceCopy(const InvoicePrint& invoice);
std::string InvoiceCopies(const InvoicePrint& invoice, int copies);

// Fills the invoice's own part of an InvoicePrint (number, date, account,
// name, description, terms text, amount and total; source Batch) from a
// stored invoice record.  A short record reads as blank where it ends.
void FillFromInvoiceRecord(std::string_view record, const InvoiceFields& fields, InvoicePrint& invoice);

// Fills only the time billed, the net amount, the discount, the other
// charges, the tax rate and the tax from an invoice record (the invoice
// being entered prints its other parts from its form's texts).
void FillAdjustmentsFromInvoiceRecord(std::string_view record, const InvoiceFields& fields, InvoicePrint& invoice);

// Prints two copies of the invoice on "Lpt1:" as one print job.  False,
// with the reason, when the destination cannot be opened or written.
bool SendInvoice(const InvoicePrint& invoice, std::string* errorText);
