// Record selection: the criteria of a definition (and of the criteria form)
// turned into a table of patterns and bounds, and the scan of the data file
// that lists the live records meeting them, helped by at most one quick index.
//
// A criteria text is a sequence of terms NAME op VALUE joined by " And " and
// " Or "; " Or " starts the second group, and a record is selected when it
// meets every criterion of one group.  Text fields match by "begins with"
// (or "contains" with "*"), numeric fields by inclusive bounds.
//
// The scan shows its progress in the status box at the top of the screen
// every 20 records and stops with no matches when Esc is pressed.  The
// screen writes go to the screen model only; the console shows them at its
// own pace.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "LAYOUTS.h"
#include "MEMORY.h"

constexpr double kNumberLow = -999999999999.0, kNumberHigh = 999999999999.0;
constexpr double kWordLow = -32768, kWordHigh = 32767;

// One row per field of the data file's layout; groups 1 and 2 (index 0 unused).
struct CriteriaRow {
    std::string pattern[3];  // "#" numeric criterion; empty none
    double low[3] = {0, 0, 0}, high[3] = {0, 0, 0};
};
struct CriteriaTable {
    std::vector<CriteriaRow> rows;  // rows[1..FieldCount]
};
// Empty rows for every field, the numeric ones with their open bounds.
void SetUpCriteriaTable(const Layout& layout, CriteriaTable& table);

// The lines of the "Batch:" value file and how many the passes took.
struct BatchValues {
    std::vector<std::string> lines;
    size_t used = 0;
};

// What the criteria form gives the selection: its layout and, per field, the
// text the user entered (values[k], k from 1).
struct CriteriaFormValues {
    Layout layout;
    std::vector<std::string> values;
};

// A criteria error: the lines to print from the cursor, and whether the
// bell sounds before the last one.  The run ends after it.
struct CriteriaError {
    std::vector<std::string> lines;
    bool bell = false;
    bool Failed() const { return !lines.empty(); }
};

// Parses the criteria text into the table (set up here), resolving the types
// of Indirect fields in the layout first.  form may be null (no criteria
// form).  today: today's day number.  False with the error filled in.
bool ParseCriteria(const std::string& criteriaText, Layout& layout, CriteriaTable& table,
                   BatchValues& batch, const CriteriaFormValues* form, int today, CriteriaError& error);

// 2 when the criteria text holds " Or ", else 1.
int CriteriaGroups(const std::string& criteriaText);

// One criterion of the scan.
struct PlanEntry {
    int field = 0, type = 0, group = 1;
    bool usesIndex = false;
    int startKey = 0;
    int mode = 0;  // 0 key equal, 1 key at or above, -1 key at or below
};
struct SearchPlan {
    std::vector<PlanEntry> entries;
    QuickIndex index;  // loaded only when an entry uses it
    int indexEntry = -1;
};
// The plan of a scan over a file of records records (patterns are turned
// into capitals in the table; with two groups no index is used).
void BuildSearchPlan(const std::string& dataFileName, int groups, CriteriaTable& table, Layout& layout,
                     int32_t records, SearchPlan& plan);

// The first position from start on (at most count entries) whose key meets
// mode against key; 0 when there is none.
int32_t IndexScan(const QuickIndex& index, int32_t start, int key, int mode, int32_t count);

// One criterion of a plan as a record is tested on it.
struct CriterionTest {
    int group = 1;
    const LayoutField* field = nullptr;  // in the layout the rule was made from
    int type = 0;
    bool text = false;
    bool contains = false;
    std::string needle;  // text: the pattern (or its part around "*"), in capitals
    double low = 0, high = 0;
};
// The rule a record is selected by: it is live (its first byte is not the
// deleted mark) and meets every criterion of one group (with no criteria at
// all, every live record).  The scan of SelectRecords has faster ways for
// common cases; each selects exactly the records this rule selects.
struct SelectionRule {
    std::vector<CriterionTest> tests;
    int groups = 1;
    // Whether the record meets the criteria (the status byte aside).
    bool Meets(std::string_view record) const;
};
// The rule of a plan, its values from the table; the layout must outlive it.
SelectionRule MakeSelectionRule(const SearchPlan& plan, const CriteriaTable& table, const Layout& layout, int groups);

// matches[0] = number of matches m, matches[1..m] = record numbers ascending.
using MatchList = std::vector<int32_t>;

struct SelectionStats {
    int32_t recordsRead = 0;  // records tested
    bool abandoned = false;   // Esc
    bool wordTests = false;   // the records were tested eight bytes a field at once
};
// Copies of the matched records, made by the scan while it is at each one,
// so that the sort and the report read them from one compact buffer and need
// not walk the whole data file again.  Kept only for a mapped data file and
// only while they fit kMatchCopyBytes; usable is false otherwise.  source is
// the file's mapping: a reader uses the copies only for the same mapping.
//
// A caller that knows which bytes of a record the later stages read names
// them in wanted before the scan (0-based place and length); each copy then
// holds only those parts, one after the other.  With wanted empty (or the
// parts near the whole record) a copy is the whole record.
constexpr size_t kMatchCopyBytes = 64u << 20;
struct CopyPart {
    size_t at = 0, length = 0;  // in the record
    size_t packedAt = 0;        // in a copy
};
struct MatchCopies {
    std::vector<CopyPart> wanted;  // set by the caller; kept by the scan
    bool usable = false;
    const char* source = nullptr;
    int recordLength = 0;
    int32_t fileRecords = 0;       // the records of the file scanned
    std::vector<int32_t> records;  // ascending; copy i of records[i]
    // When the match list has been sorted: for each of its entries q (from
    // 1), the number (from 1) of its copy; empty while the list is in the
    // order of the scan.
    std::vector<int32_t> order;
    std::vector<CopyPart> parts;   // what each copy holds, ascending and apart
    size_t copyLength = 0;         // bytes per copy
    LargeBuffer bytes;
    // The copy of record r; null when there is none.
    const char* Find(int32_t r) const;
    // Copy i.
    const char* Copy(size_t i) const { return bytes.data() + i * copyLength; }
    // Where the record's bytes at .. at + length - 1 lie in a copy; false when
    // a copy does not hold all of them.
    bool PackedAt(size_t at, size_t length, size_t& packed) const;
    // True when a copy holds the whole record as it is.
    bool Whole() const { return copyLength == static_cast<size_t>(recordLength); }
    // Copies the parts of record (recordLength bytes) into copy, one after
    // the other.
    void Pack(const char* record, char* copy) const;
    // Puts the parts of a copy back at their places in record (recordLength
    // bytes); the bytes between them are left as they are.
    void Unpack(const char* copy, char* record) const;
    // True when the copies were made of this data file as it is open.
    bool Of(const ReportDataFile& file) const {
        return usable && file.mapped != nullptr && source == file.mapped && recordLength == file.recordLength &&
               fileRecords == file.records;
    }
};

// Scans the data file (its name with the extension replaced by ".DB") and
// fills matches (and copies, when given) with the records the plan's
// SelectionRule selects, in file order: from the quick index's records with
// the key when the plan uses one, else record by record, or eight bytes a
// field at a time when every test is on the start of a text field.  False
// with missing = the data file's name when it is not there (or cannot be
// opened).
bool SelectRecords(const std::string& dataFileName, int groups, CriteriaTable& table, Layout& layout,
                   MatchList& matches, std::string& missing, SelectionStats* stats = nullptr,
                   MatchCopies* copies = nullptr);

// Rows 1..5: the framed box in attribute 48, cursor hidden.
void StatusBox();
