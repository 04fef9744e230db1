// Name indexes: the lists behind the look-ups by name, and the index files
// written from them.
//
// An entry is a record number, a 4-character code and a 26-character name:
// 34 bytes on file (CLIENT.NDX, EMPLOY.NDX).  A list is built from a data
// file's records, sorted by name with SortNameIndex (a Shell sort in
// ascending byte order that never swaps equal names), written to its index
// file from the first record (the file cut to the list's length), and
// searched by code.  Data and index files are read in large windows and
// an index file is written in one write (nothing at all when it already
// holds what would be written, RECFILE.h).  RETINP.NDX (38 bytes an entry: record number, four
// bytes 0, code, name) and TIMESH.NDX (12 bytes: record number, employee,
// return, in record order) are written here too.  File failures are thrown
// as VoskError.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FILES.h"
#include "RECVALUE.h"

// One entry.
struct NameEntry {
    int32_t record = 0;
    std::string code;  // 4 characters
    std::string name;  // 26 characters
};
constexpr int kNameEntryBytes = 34;
constexpr int kNameCodeWidth = 4, kNameWidth = 26;
std::string NameEntryBytes(const NameEntry& entry);
NameEntry NameEntryFromBytes(std::string_view bytes);
NameEntry MakeNameEntry(int32_t record, const std::string& code, const std::string& name);

// Shell sort by name in ascending byte order; equal names are never swapped.
// The order it leaves equal names in is part of the index files' bytes, so
// it is this very sort (run over each name's rank among the names, which
// gives the same comparisons and so the same order).
void SortNameIndex(int count, std::vector<NameEntry>& list);

// A list: the entries (0-based here; entry i of the file is entries[i - 1])
// and the names array for the pick list (element 0 unused).  It grows as
// records are added.  The names array is made from the entries when a pick
// list first asks for it (PickListNames) after the entries were sorted, not
// with every sort.
struct NameIndex {
    std::vector<NameEntry> entries;
    mutable std::vector<std::string> names;
    mutable bool namesMade = false;
};
// The names array of the list: element 0 empty, then the entries' names in
// their order.
const std::vector<std::string>& PickListNames(const NameIndex& index);
// The entry of entry.record replaced by entry, or entry added when the list
// has none for that record.  The list is sorted again by RebuildNameIndex.
void PutNameEntry(NameIndex& index, const NameEntry& entry);
// Adds one entry for each record of file, in record order: its record
// number, the code and the name of the record's code and name fields.
void ReadNameEntries(NameIndex& index, const RecordFile& file, const Field& code, const Field& name);
// The pick list of a file of returns: one entry per return (its code the
// account), shown as the first 16 characters of the client's name, the
// return number and the account, so that two returns of one client can be
// told apart; sorted by that text (by name, then return number).
void ReadReturnPickList(NameIndex& index, const RecordFile& returns, const Field& number, const Field& account,
                        const Field& name);
// Sorts the entries (the names array follows them), for a list kept in
// memory only.
void SortNameList(NameIndex& index);
// The same, quicker when an index file (34-byte entries) of the same records
// is sorted already: its order is tried first.  Whatever the file holds,
// the entries end in the order SortNameList gives them.
void SortNameList(NameIndex& index, const RecordFile& hint);
// Sorts the entries, writes them to the index file from its first record
// and cuts the file to their length (the names array follows them).
void RebuildNameIndex(NameIndex& index, const RecordFile& file);
// The bytes of the index file of a list: its entries in their order.
std::string NameIndexBytes(const NameIndex& index);
// Whether an index file (34-byte entries) fits its data file, whose list
// holds one entry for each of its records (as ReadNameEntries builds it,
// sorted or not): as many entries as the data file has records, each
// naming a record of the file once and carrying that record's code.
bool NameIndexFits(const RecordFile& file, const NameIndex& list);
// For a command that reads an index file another command writes: when the
// file does not fit the list, it is opened again for writing (locked; its
// name is name) and written from the list.  A file that fits is left as it
// is.
void RefreshNameIndex(const NameIndex& list, RecordFile& file, const std::string& name);

// How two codes are compared: without blanks on either side, or without
// trailing blanks only.
enum class CodeBlanks { Outer, Trailing };
bool SameCode(std::string_view a, std::string_view b, CodeBlanks blanks);
// The first entry of the list whose code is code, passing over the entry of
// record exceptRecord (0: none); nullptr when there is none.
const NameEntry* FindByCode(const NameIndex& index, std::string_view code, CodeBlanks blanks,
                            int32_t exceptRecord = 0);
// The record number of the first entry of an index file (34-byte entries)
// whose code is code (trailing blanks do not count); 0 when none.
int32_t FindInIndexFile(const RecordFile& file, std::string_view code);
// The record of data whose code field holds code (trailing blanks do not
// count), found through an index file and never taken on its word: an
// entry is followed only to a record of the file that carries the code.
// When no entry leads to one (an index older or newer than the data), the
// first such record of the data file in file order is taken.  The record
// number, with the record in record; 0 (record empty) when no record
// carries the code.
int32_t FindThroughIndex(const RecordFile& indexFile, const RecordFile& data, const Field& codeField,
                         std::string_view code, std::string& record);

// RETINP.NDX: the client list of the returns command.
inline constexpr const char* kReturnIndexFile = "RETINP.NDX";
constexpr int kReturnIndexBytes = 38;
void WriteReturnIndex(const NameIndex& clients, const RecordFile& file);
// An entry of RETINP.NDX read back: the name index entry, and whether its
// four bytes between record number and code are 0.
NameEntry ReturnIndexEntryFromBytes(std::string_view bytes, bool& zeroGap);

// TIMESH.NDX: one entry per time sheet, in record order.
inline constexpr const char* kTimeIndexFile = "TIMESH.NDX";
constexpr int kTimeIndexBytes = 12;
std::string TimeIndexEntry(int32_t record, std::string_view employee, std::string_view number);
// An entry of TIMESH.NDX read back.
void TimeIndexEntryParts(std::string_view bytes, int32_t& record, std::string& employee, std::string& number);
// Writes TIMESH.NDX (index) from the time sheets, one entry per sheet:
// the employee and return number fields given.
void RebuildTimeIndex(const RecordFile& index, const RecordFile& sheets, const Field& employee,
                      const Field& number);
