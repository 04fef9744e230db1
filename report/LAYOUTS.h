// Field layouts, data records and quick indexes of the report program.
//
// The report program knows no data file by itself: every file comes with a
// field layout (NAME.AFF, written by vosk-design) that lists its fields, and
// every field of a record is reached through it.  This module owns
//   - reading layouts (a memory image of 40-byte records: record 0 holds the
//     field count and the record length, records 1..n the fields),
//   - the computed place of each field in a record (field 1 at byte 2, the
//     others following without gap; byte 1 is the record's status byte),
//   - the data files, read through large buffered reads of whole records
//     (never one system call per record), and written record by record,
//   - up to five layout sets side by side (set 1 the report's file, sets 2..5
//     the linked forms its fields name),
//   - the quick index files (one 16-bit key per record) and their keys.
// Failures never end the run here: a missing file is returned to the caller
// (by name), which tells the user and ends the run.
//
// Numbering: fields are numbered from 1 (fields[0] is an unused slot), sets
// from 1 (sets[0] unused), records from 1.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// ---- Field types as the report program sees them -----------------------------
namespace FieldKind {
constexpr int Text = 1, UpperText = 2, Integer = 3, Single = 4, Double = 5, Date = 6,
              Phone = 7, SocialSecurity = 8, Zip = 9, Money = 10, Indirect = 11,
              Linked = 12, ChoiceNumber = 13, Toggle = 14, DigitText = 16;
}
// A date at or below this day number is no date.
constexpr int kNoDateLimit = -32765;
// The status byte of a record deleted by a batch job.
constexpr char kDeletedMark = '!';
constexpr int kMaxSets = 5;

// ---- Layouts ---------------------------------------------------------------------
struct LayoutField {
    int Row = 0, FirstCol = 0, LastCol = 0;
    int StoreLength = 0;
    int FieldType = 0;
    std::string Picture;    // 8 characters as stored
    int LinkField = 0;
    int Indexed = 0;        // non-zero: a quick index is kept for the field
    std::string FieldName;  // 8 characters, blank-padded, as stored
    int Decimals = 0;
    int LinkSet = 0;        // set of the linked form, filled in by LoadLinkedSets
    int Position = 0;       // 1-based byte of the record where the field starts
};

struct Layout {
    int FieldCount = 0;
    int RecordLength = 0;
    std::vector<LayoutField> fields;  // fields[1..FieldCount]; fields[0] unused
};

// The layout file of a data file: the name trimmed, cut at its first ".",
// + ".AFF" ("CLIENT.DB" -> "CLIENT.AFF").
std::string LayoutFileName(std::string_view dataFileName);
// 0 when the layout file is missing, else (its length / 40) + 1.
int LayoutBound(std::string_view dataFileName);
// Loads the layout of a data file; false when the file is missing or cannot
// be read.  A damaged layout (field count beyond the records present, widths
// past the record) loads what it holds: fields that lie outside the record
// read as empty.
bool ReadLayout(std::string_view dataFileName, Layout& layout);
// The same for a layout file named exactly.
bool ReadLayoutFile(std::string_view layoutFileName, Layout& layout);
// The layout from the bytes of a layout file (header included).
void DecodeLayout(std::string_view fileBytes, Layout& layout);
// The first field whose FieldName equals name cut or blank-padded to 8
// characters (case counts); 0 when none.
int FieldIndexOf(std::string_view name, const Layout& layout);
// (1-based position, width) of field k in the record.
void FieldPosition(const Layout& layout, int k, int& position, int& width);
// 8 characters: name cut or blank-padded.
std::string PadName(std::string_view name);

// ---- Files -------------------------------------------------------------------
// The whole file; false when it is missing or cannot be read.
bool ReadWholeFile(std::string_view name, std::string& bytes);

// ---- Names -------------------------------------------------------------------
// Everything up to and including the last "\" or "/" (failing that the ":"),
// empty when there is neither.
std::string DirectoryPart(std::string_view name);
// The name without the extension after its last "." (a "." in the directory
// part is not an extension).
std::string StripExtension(std::string_view name);

// ---- Data files ------------------------------------------------------------------
// A data file open for reading (and, when asked, writing) records of a fixed
// length.  A file opened for reading only is mapped into memory whole and
// its records are served from the mapping; otherwise (or when the mapping
// fails) from a window of whole records read in one request, so that reading
// record after record costs one system call per window.
struct ReportDataFile {
    int handle = -1;
    int recordLength = 0;
    int32_t records = 0;        // whole records in the file
    bool writable = false;
    std::vector<char> window;   // records first .. first + inWindow - 1
    int32_t first = 0, inWindow = 0;
    const char* mapped = nullptr;  // the whole file, when mapped
    int64_t mappedLength = 0;
};
// The most records a data file may hold (of any length: a file of any size
// that holds no more is read).
constexpr int64_t kMaxDataRecords = INT32_MAX;
// Opens an existing file; false when it is missing or cannot be opened (or
// the record length is not positive, or it holds more than kMaxDataRecords
// records).
bool OpenReportDataFile(ReportDataFile& file, std::string_view name, int recordLength, bool writable = false);
// Why the file of this name was last refused by OpenReportDataFile for its
// size ("is too large: over 2,147,483,647 records"); empty when it was not.
std::string DataFileRefusal(std::string_view name);
void CloseReportDataFile(ReportDataFile& file);
// The bytes of record k (1 .. records), valid until the next call on the file;
// empty when k is out of range or the read failed.
std::string_view RecordViewRead(ReportDataFile& file, int32_t k);
inline std::string_view RecordView(ReportDataFile& file, int32_t k) {
    if (file.mapped != nullptr && k >= 1 && k <= file.records)
        return std::string_view(file.mapped + static_cast<size_t>(k - 1) * static_cast<size_t>(file.recordLength),
                                static_cast<size_t>(file.recordLength));
    return RecordViewRead(file, k);
}
// Writes record k (k = records + 1 appends); the text is cut or blank-padded
// to the record length.  False on failure.
bool WriteDataRecord(ReportDataFile& file, int32_t k, std::string_view record);

// ---- Layout sets -----------------------------------------------------------------
struct LayoutSet {
    std::string FormName;  // sets 2..5: the linked form (8 characters as in Picture)
    Layout layout;
    ReportDataFile file;
    std::string record;    // the current record: record[0] is the status byte
};
// Set 1 plus the linked sets: sets[1..count]; sets[0] unused.
struct LayoutSets {
    std::vector<LayoutSet> sets = std::vector<LayoutSet>(2);
    int Count() const { return static_cast<int>(sets.size()) - 1; }
    LayoutSet& operator[](int s) { return sets[static_cast<size_t>(s)]; }
    const LayoutSet& operator[](int s) const { return sets[static_cast<size_t>(s)]; }
};

// Opens the data file (name used unchanged) for a set whose layout is loaded:
// the set's record buffer has the layout's record length.
bool OpenRecordFile(std::string_view dataFileName, LayoutSet& set, bool writable = false);
// The data file of a report's file name: the name without its extension + ".DB".
std::string DataFileNameOf(std::string_view name);
// Reads record k into the set's current record; false (record blank) when
// it cannot be read.
bool ReadSetRecord(LayoutSet& set, int32_t k);
// The stored bytes of field k of the current record (element 0: the status
// byte); empty for a field outside the record.
std::string_view FieldBytes(const LayoutSet& set, int k);
// The same for the bytes of any record of the layout.
std::string_view FieldBytesIn(const Layout& layout, std::string_view record, int k);
// Replaces the bytes of field k (element 0: the status byte) in the current
// record, cut or blank-padded to the field's width.
void SetFieldBytes(LayoutSet& set, int k, std::string_view bytes);

// With set 1 loaded and open: gives every field of type Indirect, Linked or
// ChoiceNumber the set of its linked form (up to four distinct forms, in
// order of first appearance; fields of a further form keep LinkSet 0) and
// loads and opens those sets from the directory of the report's data file.
// relatedKeys: the fields of set 1 that "Related" entries use as their key;
// such a key of another type that names a linked form of its own (a
// LinkField and the form's name in its Picture) gets a set too, after those
// of the three linked types, so their numbering stays as it was.  Returns
// the number of sets in use, or 0 with missing = the file name that was not
// found.
int LoadLinkedSets(LayoutSets& sets, std::string_view dataFileName, std::string& missing,
                   const std::vector<int>& relatedKeys = {});
// The field among set s's fields; 0 when none or the name is longer than 8.
int FieldIndexInSet(std::string_view name, const LayoutSets& sets, int s);
// The type of field LinkField of the form named by an Indirect field's
// Picture (its layout looked up in the current directory); 0 with missing =
// the layout file name when that layout is missing.
int IndirectType(const LayoutField& field, std::string& missing);
// The texts of field k of every live record of set s, in file order:
// list[1..]; list[0] is empty.
std::vector<std::string> LoadChoiceList(LayoutSet& set, int k);

// ---- Numbers in records ----------------------------------------------------------
int16_t Int16At(std::string_view bytes);
float SingleAt(std::string_view bytes);
double DoubleAt(std::string_view bytes);

// ---- Quick indexes -------------------------------------------------------------
// directory of the data file + the field name without trailing blanks + ".NDX".
std::string QuickIndexName(std::string_view dataFileName, std::string_view fieldName);
// True for the types a quick index can be kept for.
bool QuickIndexType(int type);
// The key of a record: the stored 16-bit value (Integer, Date, ChoiceNumber)
// or the first two bytes of the field as a little-endian word (text types).
int16_t QuickIndexKey(int type, std::string_view fieldBytes);
// keys[k] is the key of record k; keys[0] unused.  The file is the 7-byte
// header, one 2-byte word per entry and possibly one end byte: the entry
// count is (file length - 7) / 2 rounded down, entry 0 included, whether or
// not the end byte is there; a file shorter than 9 bytes has none.
struct QuickIndex {
    std::vector<int16_t> keys;
    int32_t Entries() const { return static_cast<int32_t>(keys.size()); }
};
bool LoadQuickIndex(std::string_view indexFileName, QuickIndex& index);
// Whether a quick index may be used for a data file of this many records:
// it has at least as many entries as the file has records (a record past its
// last entry is still read by the selection, which ends on the last record).
// The one rule for every reader of quick indexes.
bool QuickIndexCovers(const QuickIndex& index, int32_t records);
// The file bytes of a quick index for these keys (keys[0] unused).
std::string EncodeQuickIndex(const std::vector<int16_t>& keys);
