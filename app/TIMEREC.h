// The time-sheet record ("TIMESH.DB", form "TIMESH") and its index
// ("TIMESH.NDX"): file names, record length, the form's field numbers and
// the byte offsets (0-based) that the program and the invoices read or
// write.  The kinds and widths of the other fields are those of the form
// definition library/returns/TIMESH.form.
#pragma once

namespace TimeSheetRec {
constexpr const char* kForm = "TIMESH";
constexpr const char* kDataFile = "TIMESH.DB";
constexpr int kLength = 131;

// Field numbers of the form "TIMESH".
constexpr int kEmployeeField = 2;
constexpr int kEmployeeNameField = 3;
constexpr int kWorkDateField = 4;
constexpr int kReturnField = 5;
constexpr int kAccountField = 6;
constexpr int kClientNameField = 7;
constexpr int kWorkCodeField = 8;
constexpr int kWorkDescriptionField = 9;
constexpr int kStatusField = 10;
constexpr int kHoursField = 11;
constexpr int kRateField = 12;     // double real: the billing rate
constexpr int kCommentField = 13;
constexpr int kAmountField = 14;   // calculated: hours x rate
constexpr int kBilledField = 15;
// The fields converted once more when a time sheet is saved.
constexpr int kFirstSavedAgain = kRateField, kLastSavedAgain = kBilledField;

// Byte offsets and widths.
constexpr int kEmployee = 1, kEmployeeWidth = 4;
constexpr int kEmployeeName = 5, kEmployeeNameWidth = 24;
constexpr int kReturn = 31, kReturnWidth = 4;
constexpr int kAccount = 35, kAccountWidth = 4;
constexpr int kClientName = 39, kClientNameWidth = 27;  // 26 characters filled
constexpr int kWorkCode = 66, kWorkCodeWidth = 2;
constexpr int kWorkDescription = 68, kWorkDescriptionWidth = 23;
constexpr int kStatus = 91;
constexpr int kHours = 92;    // single real
constexpr int kRate = 96;     // double real
constexpr int kAmount = 122;  // double real: the amount to invoice
constexpr int kBilled = 130;  // "B" once invoiced, else blank
constexpr char kBilledMark = 'B';
}  // namespace TimeSheetRec

// One entry per time sheet, in record order, rebuilt when the command
// starts: TIMESH.DB record number (32-bit), employee number, return number.
namespace TimeIndexRec {
constexpr const char* kFile = "TIMESH.NDX";
constexpr int kLength = 12;
constexpr int kRecord = 0, kEmployee = 4, kReturn = 8;
}  // namespace TimeIndexRec
