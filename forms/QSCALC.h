// Calculated fields: formulas translated into numbered field slots when a form
// is loaded, and recomputed whenever a field they depend on is committed.
#pragma once
#include <string>
#include <string_view>

#include "FORMTYPES.h"

// Position (1-based) of name in text as a whole word, 0 when absent.
int FindWord(std::string_view text, std::string_view name);
// Replaces every field name in the formula by the 23-character slot of its
// field ("F", the index with its leading blank, blanks).
void TranslateFormula(std::string& formula, const FieldTable& table);

// Width of a field slot in a translated formula.
constexpr int kSlotWidth = 23;
// The slot of field index: "F", the index with its leading blank, blanks to
// 23 characters.
std::string FieldSlot(int index);

// Recomputes every field whose formula mentions the field index that was
// just committed: stores the result in the RecordBuffer, reloads and shows
// the field when it is on the page on show, and follows on to the fields
// that depend on it.  A circle of formulas stops at a fixed depth.
void RecalculateFields(FormState& state, int index, FieldStrings& strings, FieldTable& table);
