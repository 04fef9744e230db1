// The return record ("RETINP.DB", form "RETINP"), the counter of return
// numbers ("RETNUM.DB", form "RETNUM"), the status-change form ("STATUSCH")
// and the returns' client index ("RETINP.NDX"): file names, record lengths,
// the form's field numbers and the byte offsets (0-based) that the program
// reads or writes.  The other bytes of a return belong to the form
// definition in library/returns/RETINP.form, which the report program reads
// through its layout; nothing here describes them.
#pragma once

namespace ReturnRec {
constexpr const char* kForm = "RETINP";
constexpr const char* kDataFile = "RETINP.DB";
constexpr int kLength = 113;

// Field numbers of the form "RETINP".
constexpr int kNumberField = 2;   // return number (also the invoice number)
constexpr int kAccountField = 3;  // client account number
constexpr int kNameField = 4;     // client name, filled from the client

// Byte offsets and widths.
constexpr int kNumber = 1, kNumberWidth = 4;
constexpr int kAccount = 5, kAccountWidth = 4;
constexpr int kName = 9, kNameWidth = 26;
constexpr int kStatus = 40;  // one-character status code
// The service text; its first kInvoiceServiceWidth characters are the
// service description printed on the invoice.
constexpr int kService = 41, kServiceWidth = 48, kInvoiceServiceWidth = 24;
}  // namespace ReturnRec

namespace ReturnNumRec {
constexpr const char* kForm = "RETNUM";
constexpr const char* kDataFile = "RETNUM.DB";
constexpr int kLength = 4;       // one record: the last return number given
constexpr int kNumberField = 1;  // its field in the form "RETNUM"
}  // namespace ReturnNumRec

// The client list of the returns command, written when the command starts:
// CLIENT.DB record number (32-bit), four bytes 0, account number, client
// name, sorted by client name.
namespace ReturnIndexRec {
constexpr const char* kFile = "RETINP.NDX";
constexpr int kLength = 38;
constexpr int kRecord = 0, kZero = 4, kAccount = 8, kName = 12;
}  // namespace ReturnIndexRec

// The status-change form; "STATUSCH.DB" keeps a copy of each change saved.
namespace StatusChangeRec {
constexpr const char* kForm = "STATUSCH";
constexpr int kLength = 10;
constexpr int kAccountField = 2;
constexpr int kNumberField = 3;
constexpr int kCodeField = 4;  // the new status code, one character
constexpr int kAccount = 1, kNumber = 5, kCode = 9;
}  // namespace StatusChangeRec
