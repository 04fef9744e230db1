// Typed reads and writes of the fields of a stored record.
//
// A record is the bytes of one fixed-length record of a data file.  A field
// is where a form puts one of its values: its number in the form, its
// 0-based offset and its stored width (found by name in the library's form,
// RECFORM.h).  Numbers are little-endian; empty numbers and dates hold the
// blank markers of the field values (FIELDVAL.h).  Reads past the end of a
// record give blanks (texts) or zero bytes (numbers); writes past its end
// are cut off, so a short or damaged record never crashes a caller.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Where a field lies in its record.
struct Field {
    int number = 0;  // its field number in the form
    int offset = 0;  // 0-based
    int width = 0;   // stored bytes
};

// ---- Reads ---------------------------------------------------------------------------

// width bytes of a record at a 0-based offset (blanks past its end).
std::string RecordBytes(std::string_view record, int offset, int width);
// A signed 16-bit or 32-bit word, or a double, at a 0-based offset.
int16_t RecordWord(std::string_view record, int offset);
int32_t RecordLong(std::string_view record, int offset);
double RecordDouble(std::string_view record, int offset);

// The same by field.
std::string TextOf(std::string_view record, const Field& field);     // its stored width
std::string CodeOf(std::string_view record, const Field& field);     // without outer blanks
// CodeOf as a view into the record, for scans that compare many records.
std::string_view CodeView(std::string_view record, const Field& field);
int16_t DayOf(std::string_view record, const Field& field);          // a date's day number
double DoubleOf(std::string_view record, const Field& field);        // a Double or Money field
bool IsBlankDouble(std::string_view record, const Field& field);     // holds the blank marker
float SingleOf(std::string_view record, const Field& field);         // a Single field
bool IsBlankSingle(std::string_view record, const Field& field);     // holds the blank marker
char MarkOf(std::string_view record, const Field& field);            // its first character
// A date field as a date text; empty for a day number of 0 or less.
std::string StoredDateText(std::string_view record, const Field& field);

// ---- Writes --------------------------------------------------------------------------

// bytes put at a 0-based offset (cut at the record's end).
void PutBytes(std::string& record, int offset, std::string_view bytes);
void PutLong(std::string& record, int offset, int32_t value);
// A text put into a field, blank-padded or cut to its width.
void PutText(std::string& record, const Field& field, std::string_view text);
void PutDouble(std::string& record, const Field& field, double value);
void PutMark(std::string& record, const Field& field, char mark);
// A date field set to a day number.
void PutDay(std::string& record, const Field& field, int16_t day);

// The little-endian bytes of a 32-bit number.
std::string LongBytes(int32_t value);
