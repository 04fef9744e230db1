// The one way a library form is loaded, and its fields found by name.
//
// The forms of the practice's data files live in the application library
// (VOSK15.QSL, compiled from library/): they are the one place a record's
// layout is written.  LoadForm loads a form into tables sized for it;
// FieldNamed and FieldOf find a field by its name, so that no code outside
// library/ writes down where a field lies.
#pragma once
#include <string>

#include "FORMTYPES.h"
#include "RECVALUE.h"

// The screen and form library of the main program, and its screen library
// name as ShowLibraryScreen takes it.
inline constexpr const char* kAppLibrary = "VOSK15.QSL";
inline constexpr const char* kAppScreens = "VOSK15";

// A form as loaded: its field table (entry 0 the header) and its strings
// (strings[0][0] the record buffer).
struct LoadedForm {
    FieldTable table;
    FieldStrings strings;
};

// Loads form name of library into tables sized for it.  False (and the
// tables empty) when the library does not hold the form or cannot be read;
// the file layer's error state tells the two apart.
bool LoadForm(const std::string& library, const std::string& name, LoadedForm& form);
bool LoadForm(const std::string& library, const std::string& name, FieldTable& table, FieldStrings& strings);

// The number of the field named name (without trailing blanks), 0 when the
// form has none.
int FieldNamed(const FieldTable& table, const std::string& name);
// Where the field named name lies.  A form without it is a damaged library:
// VoskError FileNotFound, naming form and field.
Field FieldOf(const FieldTable& table, const std::string& form, const std::string& name);
// The record length of a loaded form.
int RecordLengthOf(const FieldTable& table);
