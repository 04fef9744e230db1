// The time-sheet record ("TIMESH.DB", form "TIMESH") and its index
// ("TIMESH.NDX"): file names, record length, the form's field numbers and
// the byte offsets (0-based) that the program and the invoices read or
// write.  The kinds and widths of the other fields are those of the form
// definition library/returns/TIMESH.form.
#pragma once

namespace TimeSheetRecord {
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
constexpr int kEmployeeAt = 1, kEmployeeWidth = 4;
constexpr int kEmployeeNameAt = 5, kEmployeeNameWidth = 24;
constexpr int kReturnAt = 31, kReturnWidth = 4;
constexpr int kAccountAt = 35, kAccountWidth = 4;
constexpr int kClientNameAt = 39, kClientNameWidth = 27;  // 26 characters filled
constexpr int kWorkCodeAt = 66, kWorkCodeWidth = 2;
constexpr int kWorkDescriptionAt = 68, kWorkDescriptionWidth = 23;
constexpr int kStatusAt = 91;
constexpr int kHoursAt = 92;    // single real
constexpr int kRateAt = 96;     // double real
constexpr int kAmountAt = 122;  // double real: the amount to invoice
constexpr int kBilledAt = 130;  // "B" once invoiced, else blank
constexpr char kBilledMark = 'B';
}  // namespace TimeSheetRecord

// One entry per time sheet, in record order, rebuilt when the command
// starts: TIMESH.DB record number (32-bit), employee number, return number.
namespace TimeSheetIndex {
constexpr const char* kFile = "TIMESH.NDX";
constexpr int kLength = 12;
constexpr int kRecordAt = 0, kEmployeeAt = 4, kReturnAt = 8;
}  // namespace TimeSheetIndex
