// A single form kept alone in a ".Frm" file, in the same layout as one form
// of a form library (see FORMLIB.h).
#pragma once
#include <string_view>

#include "FORMTYPES.h"

// FieldCount of the form file (".Frm" is added when the name holds no "."),
// 0 when it cannot be opened.
int FormFileSize(std::string_view fileName);

// Loads the form file as a page at startIndex, as LoadLibraryForm does.  The
// sections end at the end of the file; the system error state is clear
// afterwards.  ErrorCode as in FORMLIB.h (-1 missing, 2 damaged, 3 tables
// too small); the tables are untouched on error.
void LoadFormFile(std::string_view fileName, int startIndex, FieldTable& table,
                  FieldStrings& strings, int& ErrorCode);
void LoadFormFile(std::string_view fileName, int startIndex, FieldTable& table,
                  FieldStrings& strings);
