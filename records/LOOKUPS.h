// The look-ups that several commands and the invoice printing share, over
// record files read through their record types (RECTYPES.h).
//
// Codes are compared without blanks on either side unless said otherwise.
// Files are read in whole records in file order, in large windows
// (ScanRecords, RECFILE.h); the first match counts.  The records a look-up
// rewrites are written as one batch of file operations (FILEOPS.h).
// File failures are thrown as VoskError.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "FILES.h"
#include "JOURNAL.h"
#include "RECTYPES.h"

// ---- Clients ---------------------------------------------------------------------

// The first client of file whose account is account; false (record empty)
// when there is none.
bool FindClientByAccount(const RecordFile& file, const ClientFields& fields, std::string_view account,
                         std::string& record);

// ---- Returns ---------------------------------------------------------------------

// The first return numbered number.  False when there is none; record is
// then the file's last return (empty for an empty file): the commands show
// that one after a refusal.
bool ReadReturnNumbered(const RecordFile& returns, const ReturnFields& fields, std::string_view number,
                        std::string& record);
// The record number of the first record whose field holds value, 0 when none.
int32_t FindRecordWith(const RecordFile& file, const Field& field, std::string_view value);
// The same where the field's stored bytes are exactly bytes (blanks count).
int32_t FindRecordWithBytes(const RecordFile& file, const Field& field, std::string_view bytes);
// Sets field `status` of every record whose account and number fields equal
// account and number to code, in place; the count of records written.
int SetStatusWhere(const RecordFile& file, const Field& accountField, const Field& numberField,
                   const Field& statusField, std::string_view account, std::string_view number, char code);
// Changes every record whose account and number fields equal account and
// number with change, and writes each changed record back in place in one
// write; the count of records written.
int RewriteWhere(const RecordFile& file, const Field& accountField, const Field& numberField,
                 std::string_view account, std::string_view number,
                 const std::function<void(std::string& record)>& change);

// ---- Employees and rates -----------------------------------------------------------

// The rate slot (1..8) of a work code "01" ... "08" (outer blanks aside), 0
// for any other code.
int RateSlotForWorkCode(std::string_view workCode);
// The eight rates of an employee record, slot k at element k - 1.
std::array<double, EmployeeFields::kSlots> EmployeeRates(std::string_view employee,
                                                         const EmployeeFields& fields);

// ---- Code tables -------------------------------------------------------------------

// The first record of a code table whose code is code; false when none.
bool FindCodeRecord(const RecordFile& file, const CodeTableFields& fields, std::string_view code,
                    std::string& record);

// ---- Time to bill ------------------------------------------------------------------

// The amount to bill from the time sheets of one return: the amounts of the
// records whose return number equals number, whose work code is "01" ...
// "08" and whose billed mark is not "B", added into one total per work code
// and the totals added, all in single precision.  A sheet whose amount is
// the blank marker bills nothing.  sheets are whole time-sheet records in
// file order.
float UnbilledTime(const std::vector<std::string>& sheets, const TimeSheetFields& fields,
                   std::string_view number);
// The same over every record of the time-sheet file.
float UnbilledTime(const RecordFile& sheets, const TimeSheetFields& fields, std::string_view number);
// Adds to group the billed mark of every time sheet of return number, in
// place; nothing is written until the group is committed (JOURNAL.h).
void MarkTimeSheetsBilled(WriteGroup& group, const RecordFile& sheets, const TimeSheetFields& fields,
                          std::string_view number);
