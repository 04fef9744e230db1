// Returns, the status change and the counter of return numbers.
//
// The commands "Returns...........", "Change Status....." and "Next Return
// Number" run on the data-entry driver (VOSK15IO) inside the command frame;
// their record layouts are in RETREC.h.  The numbering and the status change
// are plain functions over strings and record files, so that they can be
// checked on their own.
#pragma once
#include <string>
#include <string_view>

#include "FILES.h"
#include "VOSK15IO.h"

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

// Sets the status byte of every return whose account number and return
// number equal account and number (all compared without outer blanks) to
// code, in place; the count of records written.  A file failure is thrown
// as VoskError.
int SetReturnStatus(const RecordFile& returns, std::string_view account, std::string_view number,
                    char code);

// The same over the time sheets: every time sheet whose client account and
// return number match gets code as its return status.
int SetTimeSheetStatus(const RecordFile& timeSheets, std::string_view account,
                       std::string_view number, char code);

// The refusal of a value the check of a field does not accept (returns and
// time sheets): the alert, the warning screen, the field emptied and the
// cursor sent back to it, the form restarted.
void RefuseField(DataForm& form, const char* screen, int field);

// Record number of the first return whose bytes at (offset, width) equal
// value (both without outer blanks), 0 when none.
int32_t FindReturnBy(const RecordFile& returns, int offset, int width, std::string_view value);

// Reads the returns from the first on until one's number (without outer
// blanks) is number: true with that return in record; false when none is,
// with the file's last return in record (empty for an empty file), which the
// checks of a typed return number keep on show.
bool ReadReturnNumbered(const RecordFile& returns, const std::string& number, std::string& record);
