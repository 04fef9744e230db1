// The criteria form of the report program: a saved screen image (NAME.SCR)
// and its field layout (NAME.AFF, written by vosk-design from a "criteria"
// form source) on which the user types the criteria of a report before the
// records are selected, and presses F2.
//
// The texts typed serve as the "Form;" values of the definition's criteria,
// as the "Form; " specials of the page header, and, in criteria mode (the
// definition has no criteria and the form belongs to its data file), as the
// criteria themselves: text fields as "begins with" patterns, numeric and
// date fields as ranges typed in a pop-up box, choice fields as the choice.
//
// The form is shown once per run: a definition that names the form shown
// last (and not abandoned) goes on with the values already typed.
//
// Two-digit years typed on the form mean the year within the hundred years
// that end 20 years after the current year.
//
// Numbering: fields are numbered from 1 as in the layout; values vectors
// are 1-based (element 0 unused).
#pragma once
#include <string>
#include <vector>

#include "LAYOUTS.h"
#include "SELECT.h"
#include "SHARED.h"

// What a form in use holds.
struct CriteriaFormState {
    Layout layout;
    std::vector<int> types;                     // per field; Indirect resolved
    std::vector<std::string> values;            // FormValues
    std::vector<std::string> screenTexts;       // FormScreenTexts
    std::vector<std::vector<std::string>> choices;  // per field: list[1..] of a ChoiceNumber field
};

// Shows and runs the form; returns the key that ended it: 27 (abandoned) or
// minus the scan code of F2.  In criteria mode (table given) the form writes
// the table.
int CriteriaForm(const std::string& formName, CriteriaFormState& form, CriteriaTable* table,
                 const DisplayConfig& config);

// The characters on the screen, codes below 32 as blanks, the double quote
// as an apostrophe and ";" as "|".
std::string ReadScreenText(int row, int first, int last);
// The screen text with "(" as "-" and every character outside
// "0123456789+-.EeDd" dropped.
std::string ReadScreenNumber(int row, int first, int last);
// Writes a number into a numeric field in the colours already there; true
// on overflow (the alert sounds and nothing is written).
bool ShowNumber(const LayoutField& field, int type, double value);

// The four-digit year of a two-digit one by the century rule, in the year
// `currentYear`.
int FullYear(int twoDigits, int currentYear);
// A date text m-d-y as typed (two- or four-digit year) as a day number; the
// no-date value -32765 when a part is blank.
int FormDateToDays(const std::string& text, int currentYear);

// The range of a match-range entry: ">a", "<b", ">a <b" or a single value;
// dates as mm-dd-yy(yy).  False for an empty entry.
bool ParseMatchRange(const std::string& entry, bool isDate, int currentYear, double& low, double& high);
