// Field values and the record buffer: converting between a field's value text
// (what the user sees and edits) and its stored form in the RecordBuffer,
// validating on the way in, formatting on the way out, drawing the value
// texts and starting a page of a form for the editor.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "FORMTYPES.h"

// Blank (empty) values of the stored numeric and date types.
constexpr int16_t kBlankInteger = -32767;
constexpr int32_t kBlankLong = -2147483647;
constexpr uint32_t kBlankSingleBits = 0xFF7FFFFDu;
constexpr uint64_t kBlankDoubleBits = 0xFFEFFFFFFFFFFFE2ull;
float BlankSingle();
double BlankDouble();

// The blank date as printed in reports, and as older value texts hold it.
inline constexpr std::string_view kBlankDateText = "  -  -19  ";
// The value text of an empty date field in a form: the current century
// preset ("  -  -20  " in 2026), so that the user types the year's last two
// digits after it.
std::string EmptyDateText();
// True for a date text with nothing in it but the dashes and a preset
// century ("19" or "20").
bool IsEmptyDateText(std::string_view text);

// The type a field is edited, validated and stored as: an Indirect field's
// Extra word, and Text for every code the system does not use.
int ValueType(const FieldInfo& field);
// Display width of a field (LastCol - FirstCol + 1, never negative).
int DisplayWidth(const FieldInfo& field);

// Starts the page state.PageStart: mouse limits, RecordTouched 0, Current on
// the page, a blank RecordBuffer when it is empty, every field's text
// normalised and stored, and the page's texts drawn.
void StartForm(FieldStrings& strings, FieldTable& table, FormState& state);

// What StartForm noted about the page it started, for the form editor.
struct StartedPage {
    int LastField = 0;     // index of the page's last field
    int LeastRow = 0;      // least and greatest Row over all fields loaded
    int GreatestRow = 0;
    int MouseRowUnit = 8;  // virtual mouse units per text row
};
const StartedPage& LastStartedPage();

// Draws the value texts of fields first..last (first raised to 1, last 0
// meaning the last field of the form) in the colours already on the screen.
void ShowFields(int first, int last, FieldStrings& strings, FieldTable& table);

// Value text of field index -> RecordBuffer.  errorCode 0 stored; -1 not a
// number or out of limits (nothing stored); -2 a date that does not exist
// (its day number as read is stored).  The value text is normalised in place.
void StoreField(int index, FieldStrings& strings, FieldTable& table, int& errorCode);

// RecordBuffer -> value texts of fields first..last (first raised to 1, last
// 0 meaning the last field of the form).
void LoadFields(int first, int last, FieldStrings& strings, FieldTable& table);

// Formats value into text, which keeps its length, by the field's Decimals
// and type (Money with its currency text).
void NumberToField(double value, const FieldInfo& field, std::string& text);

// Reads a value text as a number; error -1 when it is beyond the range of a
// double, else 0.  Characters that cannot be part of a number are dropped.
void FieldToNumber(std::string_view text, int& error, double& value);

// Completes a mm-dd-yyyy (or dd-mm-yyyy) text in place: one-digit groups get
// their zero, the dashes are put back, a two-digit year gets its century by
// WindowYear, an empty year the current century, and a year of one or three
// digits "19" before it.  A bare century ("19", "20") is left alone.
void NormaliseDate(std::string& text);

// The stored numeric value of a field read from the RecordBuffer by its
// value type; blank is true for the blank value (and for bytes missing from
// a short buffer).  Non-numeric types give 0 and blank false.
double StoredNumber(const FieldInfo& field, const std::string& buffer, bool& blank);
