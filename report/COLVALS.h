// Column values of a printed report: how the stored bytes of a field become
// the text of a placeholder, the numeric masks and the "%" overflow, the
// arithmetic of a field entry, and "Related" columns, whose value comes from
// a record of a linked form found through a key field of the report's record
// (in the data section, and as a group field in the group header).
//
// This module also builds the columns, group fields and totals of a report
// from its field entries (every job kind uses the columns).  It reads records
// through the layout sets (LAYOUTS) and touches neither screen nor keyboard.
//
// Numbering: columns, group fields and totals are 0-based vectors in entry
// order; fields and sets are numbered from 1 as in LAYOUTS.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "LAYOUTS.h"
#include "RELINDEX.h"

// The character that marks a placeholder in a body section (a run of them).
constexpr char kPlaceholderChar = '\xF0';

struct ReportColumn {
    int field = 0;             // field of set 1; 0 for a related column
    std::string expression;    // from the first operator character on, or empty
    std::string related;       // related column: the entry after its first blank
    int width = 0;             // length of the column's placeholder
    // Related column: the key field (set 1), the field shown from the linked
    // form, the key's linked set and the records of its data file.
    int relatedKey = 0, shownField = 0, set = 0;
    int32_t linkedRecords = 0;
    // The placeholder's text, kept from record to record: the phone, social
    // security and ZIP forms write only some of its positions.
    std::string text;
};

struct ReportTotal {
    int entry = 0;      // the field entry totalled (from 1)
    std::string name;   // the field named after "Total "
    int field = 0;      // that field in set 1; 0 when not found
    int column = 0;     // the column whose values it adds up (from 1)
};

struct ReportColumns {
    std::vector<ReportColumn> columns;
    // The "Grouped" entries, in order: a field of set 1, or a related entry
    // (field 0) whose linked field the group header shows.  They have no
    // expressions.
    std::vector<ReportColumn> groups;
    bool pagePerGroup = false;      // a "Grouped" entry also holds "Page"
    std::vector<ReportTotal> totals;
};

// The columns of the field entries: every entry without "Grouped" is a
// column (its first word a field of the layout, or "Related"), every
// "Grouped" entry a group field (the same two kinds).  totals: (entry
// number, name) per total.
// False with badWord = the first word that names no field.
bool SetUpColumns(const std::vector<std::string>& fieldEntries,
                  const std::vector<std::pair<int, std::string>>& totals, const Layout& layout,
                  ReportColumns& out, std::string& badWord);

// The type a field is printed by: an Indirect field takes the type of field
// LinkField of its linked set (0 when that set is not loaded).
int EffectiveType(const LayoutSets& sets, int set, int field);

// The mask of a numeric value in a placeholder of the given width; overflow
// when the value's whole digits do not fit.  decimals: the field's Decimals.
struct NumberMaskResult {
    std::string mask;
    bool overflow = false;
};
NumberMaskResult NumberMask(int type, int decimals, int width, double value);

// The value of a field as a number: text types by their numeric text, the
// 16-bit types and the reals by their stored value.
double FieldNumber(const LayoutSets& sets, int set, int field);

// Applies the terms of an expression ("* 1.06 - DISCOUNT") to value, strictly
// from left to right; a word operand is a field of set 1 (0 when it is none),
// the word "en" ends the evaluation, a division by 0 gives 0.
double EvaluateExpression(double value, std::string_view expression, const LayoutSets& sets);

// What the column values of one report share: the layout sets, the indexes
// of the linked records built for related look-ups (one per key field, kept
// for the whole run) and the linked records found for the current data line.
struct ColumnValues {
    LayoutSets* sets = nullptr;
    std::string dataFileName;          // the report's data file
    std::vector<RelatedIndex> related;  // tagged with their key field
    int32_t lineRecord[kMaxSets + 1] = {0, 0, 0, 0, 0, 0};  // 0 not looked up, -1 none
};

// The key fields (of layout, set 1) of the related columns and group
// fields, for LoadLinkedSets; fields not found are left out.
std::vector<int> RelatedKeyFields(const ReportColumns& columns, const Layout& layout);
// Fills the related items of the related columns: key field, shown field,
// linked set and the records of its data file.
void ParseRelatedColumns(ColumnValues& values, std::vector<ReportColumn>& columns);
// The first record (in file order, of 1 .. records) of the linked set whose
// matching field (LinkField of the key) begins with the key's bytes, over the
// width both fields have; -1 when none.  The record found becomes the set's
// current record.  Found through the key field's index (RELINDEX), made on
// the first look-up and kept for the run.
int32_t FindRelatedRecord(ColumnValues& values, int keyField, int shownField, int set, int32_t records);

// Starts a data line: related look-ups are made afresh.
void StartDataLine(ColumnValues& values);
// Sets column.text to the column's text for the current record (exactly its
// width) and returns its numeric value for totals (0 where none).  A text
// column's value is parsed from its text only when wantNumber is true (the
// column is totalled): the text is the same either way.
double ColumnValue(ColumnValues& values, ReportColumn& column, bool wantNumber = true);
// A column whose text is its field's stored bytes as they stand, cut or
// blank-padded to the column's width (a text field, or a ZIP code in at most
// 9 places, with no expression): true with the field's place in set 1's
// record (0-based), so that a report can copy it line by line without
// formatting.  The text is the one ColumnValue gives.
bool PlainColumnPlace(const LayoutSets& sets, const ReportColumn& column, size_t& at, size_t& length);
// The text of a group field of set 1 in a group-header placeholder.
std::string GroupFieldText(LayoutSets& sets, int field, int width);
// The text of a group field in a group-header placeholder of the given
// width: a field of set 1 as GroupFieldText gives it, a related one the
// shown field of the linked record of the current record of set 1, by the
// same rules (blank when no linked record is found).
std::string GroupText(ColumnValues& values, const ReportColumn& group, int width);

// Text cut or blank-padded on the right to width.
std::string FitLeft(std::string_view text, int width);
