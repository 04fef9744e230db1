// Form definitions: the form library (".QFL") and the loading of a form into
// a FieldTable and FieldStrings as one page of a record.
//
// Form library: a directory of 12-byte entries (8-byte name padded with
// blanks, compared exactly; 32-bit 1-based file position of the form), the
// first entry's position being 12 x entries + 1; then the forms.  A form ends
// where the next one begins; the last one at the end of the file.
//
// One form (also the whole of a ".Frm" file): a 64-byte header record whose
// word 0 is the field count N, N 64-byte FieldInfo records, then sections:
// a tag byte and N text lines ended by CR LF, one per field.  Tag "H": help
// texts; any other tag: formulas.  A line holds at most 193 characters; a
// Ctrl-Z at its end is not part of it.
//
// ErrorCode values: 0 done; -1 the file is missing or cannot be opened; 1 no
// form of that name; 2 the form's data are damaged (a negative field count,
// field records or a directory position past the end of the file); 3 the
// caller's tables are too small for the form.  On any error the tables are
// untouched.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "FORMTYPES.h"

constexpr int kFormLineLength = 193;
constexpr int kFieldRecordBytes = 64;

// Finds a form in a library (the name's extension, everything after its
// first ".", becomes "QFL"; ".QFL" is added when there is none).  start and
// end are 1-based file positions: the form's first byte, and the next form's
// start (or the file length for the last form).  On 0 the file stays open in
// handle for the caller, else handle is -1.  The last successful lookup is
// remembered, so finding the same form again does not read the directory.
void FindLibraryForm(std::string_view libraryName, std::string_view formName, int& handle,
                     int32_t& start, int32_t& end, int& ErrorCode);

// FieldCount of a library form, 0 when it cannot be found.
int LibraryFormSize(std::string_view libraryName, std::string_view formName);

// Loads a library form as a page: its header into table[startIndex], its
// fields into the next N records and their help and formula texts into rows
// startIndex + 1 .. startIndex + N of strings (formulas translated), then
// computes the record layout.
void LoadLibraryForm(std::string_view libraryName, std::string_view formName, int startIndex,
                     FieldTable& table, FieldStrings& strings, int& ErrorCode);

// Index of the last field of the last page loaded: from header 0 follow
// header -> header + FieldCount + 1 while that index is below the table's
// last index and the record there has a non-zero word 0.
int LastFieldIndex(const FieldTable& table);

// Positions of the page whose header is at headerIndex, packed in field
// order after the last field of the page before, and RecordLength (word 1 of
// record 0) up to the page's last field.
void ComputeRecordLayout(FieldTable& table, int headerIndex);

// Shared by the library and the ".Frm" loader: takes a form's bytes (from its
// header record to its end) into the tables.  Returns the ErrorCode.
int LoadFormBytes(std::string_view form, int startIndex, FieldTable& table,
                  FieldStrings& strings);
