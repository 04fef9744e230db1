// The invoice record of INVINP.DB, edited through the form "INVINP": its
// length, the field numbers of the form and the byte offsets (0-based) and
// widths of the fields the main program reads or writes.  The one place the
// main program's code takes these figures from; the report program and the
// demo data read the same layout through the library.
#pragma once

namespace InvoiceRecord {

constexpr int kLength = 262;
// The most invoice records INVINP.DB may hold.
constexpr int kMaxInvoices = 50;

// Field numbers of the form "INVINP".
constexpr int kFieldStatus = 1;       // status byte, not used by the main program
constexpr int kFieldDate = 2;         // invoice date
constexpr int kFieldNumber = 3;       // return number, printed as the invoice number
constexpr int kFieldAccount = 4;      // client account number ("Cust Id")
constexpr int kFieldClientName = 5;
constexpr int kFieldDescription = 6;  // description of service
constexpr int kFieldAddedUp = 7;      // amount added up from the time sheets
constexpr int kFieldAmount = 8;       // invoice amount on the service line (calculated)
constexpr int kFieldTermsCode = 9;
constexpr int kFieldTermsText = 10;
constexpr int kFieldTotal = 11;       // invoice total (calculated)
constexpr int kFieldReference = 12;   // the client's reference
constexpr int kFieldRemark = 13;      // the practice's remark
constexpr int kFieldDiscount = 14;    // discount in dollars
constexpr int kFieldCharges = 15;     // other charges in dollars (fees, postage)
constexpr int kFieldTaxRate = 16;     // sales-tax rate in percent
constexpr int kFieldTax = 17;         // sales tax (calculated)
constexpr int kFieldPrinted = 23;     // "P" once printed, else blank
constexpr int kFieldCount = 23;

// Where a field lies in the record.
struct Slot {
    int offset;
    int width;
};
constexpr Slot kStatus{0, 1};
constexpr Slot kDate{1, 2};           // day number, signed 16-bit
constexpr Slot kNumber{3, 4};
constexpr Slot kAccount{7, 4};
constexpr Slot kClientName{11, 27};
constexpr Slot kDescription{38, 24};
constexpr Slot kAddedUp{62, 8};       // IEEE double
constexpr Slot kAmount{70, 8};        // IEEE double
constexpr Slot kTermsCode{78, 1};
constexpr Slot kTermsText{79, 35};
constexpr Slot kTotal{114, 8};        // IEEE double
constexpr Slot kReference{122, 42};
constexpr Slot kRemark{164, 49};
constexpr Slot kDiscount{213, 8};     // IEEE double
constexpr Slot kCharges{221, 8};      // IEEE double
constexpr Slot kTaxRate{229, 4};      // IEEE single
constexpr Slot kTax{233, 8};          // IEEE double
constexpr Slot kReserved{241, 20};    // fields 18 to 22, four bytes each, not used
constexpr Slot kPrinted{261, 1};

// The printed mark.
constexpr char kPrintedMark = 'P';

}  // namespace InvoiceRecord
