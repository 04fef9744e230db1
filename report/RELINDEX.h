// The index a related column finds its linked record through: the records of
// a linked set by the first bytes of one field (the field the report's key
// must equal), each key with the first record in file order that holds it.
//
// The index is filled as the look-ups need it: a key not in it yet continues
// one pass over the linked file from where the previous look-up stopped,
// adding every record's key on the way (a key met again keeps its earlier
// record).  So a run reads the linked file at most once, a look-up of a key
// already met costs one hash probe, and the answer is always the record a
// scan of records 1, 2, ... comparing the same bytes would stop at.  A
// record that cannot be read is passed over, as that scan passes it over.
//
// The index reads the set's data file only (never its current record) and
// keeps no quick index file: those key on two bytes and are not needed here.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "LAYOUTS.h"

struct RelatedIndex {
    int tag = 0, tagSet = 0; // what the caller keys the index by (its key field and linked set)
    int matchField = 0;      // the field of the linked set that is compared
    size_t width = 0;        // the bytes of it compared
    int32_t scanned = 0;     // records 1 .. scanned are in the index
    size_t keyLength = 0;    // bytes of every key (the field's bytes, at most width)
    std::vector<char> keys;        // key i at i * keyLength
    std::vector<int32_t> first;    // key i's first record
    std::vector<uint32_t> slots;   // open addressing: key number + 1, 0 free
};

// An empty index of set's records by the first width bytes of field
// matchField, with room for records keys.
void StartRelatedIndex(RelatedIndex& index, const LayoutSet& set, int matchField, size_t width, int32_t records);

// The first record of 1 .. records whose compared bytes equal key; -1 when
// none.
int32_t FirstRecordWithKey(RelatedIndex& index, LayoutSet& set, std::string_view key, int32_t records);
