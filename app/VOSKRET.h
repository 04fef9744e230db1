// Returns, the status change and the counter of return numbers.
//
// The commands "Returns...........", "Change Status....." and "Next Return
// Number" run on the data-entry driver (VOSK15IO) inside the command frame;
// their records are the record layer's (RECTYPES.h).  The numbering is a
// plain function over strings, and the status change one over record
// files, so that they can be checked on their own.
#pragma once
#include <string>
#include <string_view>

#include "FILES.h"
#include "RECTYPES.h"

struct MainMenuState;

// The commands of the dispatch table, each run inside the command frame.
void RunReturns(MainMenuState&);        // "Returns..........."
void RunStatusChange(MainMenuState&);   // "Change Status....."
void RunReturnCounter(MainMenuState&);  // "Next Return Number"

// The return number that follows the counter's last number given: the
// counter's 4 characters (blank-padded or cut to 4) counted on by one with
// NextCode.  0009 -> 0010, A99Z -> B00A, 12-9 -> 13-0, 9999 -> 0000; a
// counter of blanks (never set) counts as 0000.
std::string NextReturnNumber(std::string_view counter);

// Sets the status of every return whose account number and return number
// equal account and number (all compared without outer blanks) to code, in
// place; the count of records written.  A file failure is thrown as
// VoskError.
int SetReturnStatus(const RecordFile& returns, const ReturnFields& fields, std::string_view account,
                    std::string_view number, char code);
// The same over the time sheets: every time sheet whose client account and
// return number match gets code as its return status.
int SetTimeSheetStatus(const RecordFile& timeSheets, const TimeSheetFields& fields, std::string_view account,
                       std::string_view number, char code);
