// Name indexes: the lists behind the look-ups by name, and the index files
// written from them.
//
// An entry is a record number, a 4-character code and a 26-character name:
// 34 bytes on file (CLIENT.NDX, EMPLOY.NDX).  A list is built from a data
// file's records, sorted by name with SortNameIndex (a Shell sort in
// ascending byte order that never swaps equal names), written to its index
// file from the first record (the file cut to the list's length), and
// searched by code.  RETINP.NDX (38 bytes an entry: record number, four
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
void SortNameIndex(int count, std::vector<NameEntry>& list);

// A list: the entries (0-based here; entry i of the file is entries[i - 1])
// and the names array for the pick list (element 0 unused).  It grows as
// records are added.
struct NameIndex {
    std::vector<NameEntry> entries;
    std::vector<std::string> names;
};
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
// Sorts the entries and fills the names array, for a list kept in memory only.
void SortNameList(NameIndex& index);
// Sorts the entries, writes them to the index file from its first record
// and cuts the file to their length, and fills the names array.
void RebuildNameIndex(NameIndex& index, const RecordFile& file);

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
