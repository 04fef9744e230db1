// Returns, the status change and the counter of return numbers.
//
// The commands "Returns...........", "Change Status....." and "Next Return
// Number" run inside the command frame after the form has been opened; their
// record layouts are in RETREC.h.  The routines below them are plain
// functions over strings and record files, so that the numbering and the
// status change can be checked on their own.
#pragma once
#include <string>
#include <string_view>

#include "FILES.h"

// The return number that follows the counter's last number given: the
// counter's 4 characters (blank-padded or cut to 4) counted on by one with
// NextCode.  0009 -> 0010, A99Z -> B00A, 12-9 -> 13-0, 9999 -> 0000; a
// counter of blanks (never set) counts as 0000.
std::string NextReturnNumber(std::string_view counter);

// Sets the status byte of every return whose account number and return
// number equal account and number (all compared without outer blanks) to
// code, in place.  rewritten gets the count of records written.  False when
// a read or write failed (the file error state tells why).
bool SetReturnStatus(const RecordFile& returns, std::string_view account,
                     std::string_view number, char code, int& rewritten);

// The same over the time sheets: every time sheet whose client account and
// return number match gets code as its return status.
bool SetTimeSheetStatus(const RecordFile& timeSheets, std::string_view account,
                        std::string_view number, char code, int& rewritten);

// Record number of the first return whose field at (offset, width) equals
// value (both without outer blanks), 0 when none; -1 when a read failed.
int32_t FindReturnBy(const RecordFile& returns, int offset, int width, std::string_view value);
