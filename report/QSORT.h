// Sorting the matches of a job by up to two keys, each ascending or
// descending, reading only the key fields of the records.
//
// The keys come from the field entries ("Sorted", the first "Grouped",
// "Reverse").  A list that fits the free string space is sorted in one pass in
// memory; a longer one in chunks, each sorted and written to a temporary file
// "$QPass<p>.Tmp" in the current directory, then merged.  The quick sort is
// the one below, step for step, so records with equal keys always come out in
// the same order; across chunks the lower-numbered chunk comes first.
//
// Temporary files hold 32-bit record positions (any number of matches) with
// the key bytes of each entry, so the merge reads each file in order and never
// goes back to the data file.  Every "$QPass*.Tmp" file of the current
// directory is deleted when a multi-pass sort starts and when it is left:
// done, failed, or the run ended while one is under way.
//
// Progress lines go to the status box at the top of the screen (rows 2..4,
// column 3, attribute 48).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "LAYOUTS.h"
#include "SELECT.h"

struct SortKey {
    int field = 0;            // field of the data file's layout; 0 = not a key
    bool descending = false;
};

// The sort keys named by the field entries, at most two, in entry order.
std::vector<SortKey> SortKeysOf(const std::vector<std::string>& fieldEntries, const Layout& layout);

// One key's values for the entries being sorted, as compared.
struct KeyColumn {
    int kind = 0;       // 0 bytes, 1 signed 16-bit, 2 single real, 3 double real
    int width = 0;      // bytes per entry
    bool descending = false;
    std::vector<char> bytes;  // entry i (from 1) at (i - 1) * width
};
// The quick sort on index[first .. first + count] by the key; with fill the
// index is set to index[i] = i over that range first.
void SortIndex(const KeyColumn& key, std::vector<int32_t>& index, int32_t first, int32_t count, bool fill);

struct SortResult {
    bool ok = true;
    std::string missing;   // a file that was not found (layout or data file)
    std::string error;     // any other failure (a temporary file that cannot be written)
    int passes = 0;        // 1 for a sort in memory; 0 when nothing was sorted
};
// Sorts source[1..n] into target[1..n] (target[0] is left as it is).  The
// keys' layout is that of dataFileName (loaded here; Indirect keys take the
// type of their linked field).  statusBox, when given, draws the status box
// before the progress lines.  copies, when given, are the scan's copies of
// the source's records: the keys are read from them.  from, when given,
// gets for each target entry i the place in source it was taken from
// (from[i], from[0] = 0); it is left empty when nothing was sorted.
SortResult SortMatches(std::string_view dataFileName, const std::vector<SortKey>& keys,
                       const std::vector<int32_t>& source, std::vector<int32_t>& target, int32_t n,
                       void (*statusBox)() = nullptr, const MatchCopies* copies = nullptr,
                       std::vector<int32_t>* from = nullptr);

// The name of pass p's temporary file.
std::string PassFileName(int pass);
// Deletes every "$QPass*.Tmp" file of the current directory.
void DeletePassFiles();
