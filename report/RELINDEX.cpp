// The index of a linked set's records by a related column's key (see RELINDEX.h).
#include "RELINDEX.h"

#include <algorithm>
#include <functional>

namespace {

uint64_t HashOf(std::string_view key) { return std::hash<std::string_view>{}(key); }

std::string_view KeyAt(const RelatedIndex& index, size_t i) {
    return std::string_view(index.keys.data() + i * index.keyLength, index.keyLength);
}

// The slot that holds key, or the free slot where it would go.
size_t SlotOf(const RelatedIndex& index, std::string_view key) {
    size_t mask = index.slots.size() - 1;
    for (size_t at = static_cast<size_t>(HashOf(key)) & mask;; at = (at + 1) & mask) {
        uint32_t held = index.slots[at];
        if (held == 0 || KeyAt(index, held - 1) == key) return at;
    }
}

// Doubles the slots (kept at most half full, so every probe ends).
void Grow(RelatedIndex& index) {
    index.slots.assign(index.slots.empty() ? 1024 : index.slots.size() * 2, 0);
    for (size_t i = 0; i < index.first.size(); ++i)
        index.slots[SlotOf(index, KeyAt(index, i))] = static_cast<uint32_t>(i + 1);
}

// Adds record r under key unless the key has an earlier record.
void Add(RelatedIndex& index, std::string_view key, int32_t r) {
    if ((index.first.size() + 1) * 2 > index.slots.size()) Grow(index);
    size_t at = SlotOf(index, key);
    if (index.slots[at] != 0) return;
    index.keys.insert(index.keys.end(), key.begin(), key.end());
    index.first.push_back(r);
    index.slots[at] = static_cast<uint32_t>(index.first.size());
}

}  // namespace

void StartRelatedIndex(RelatedIndex& index, const LayoutSet& set, int matchField, size_t width, int32_t records) {
    index = RelatedIndex{};
    index.matchField = matchField;
    index.width = width;
    // Every record of the file has the layout's length: its compared bytes
    // are as long as those of the set's (blank) current record.
    index.keyLength = FieldBytesIn(set.layout, set.record, matchField).substr(0, width).size();
    // Room for a key of every record at once: the pages a look-up never
    // reaches are never touched, and the lists are not copied as they grow.
    size_t most = static_cast<size_t>(std::max<int32_t>(records, 0));
    index.keys.reserve(most * index.keyLength);
    index.first.reserve(most);
}

int32_t FirstRecordWithKey(RelatedIndex& index, LayoutSet& set, std::string_view key, int32_t records) {
    // No record's bytes can equal a key of another length.
    if (key.size() != index.keyLength) return -1;
    int32_t found = 0;
    if (!index.slots.empty()) {
        uint32_t held = index.slots[SlotOf(index, key)];
        if (held != 0) found = index.first[held - 1];
    }
    while (found == 0 && index.scanned < records) {
        int32_t r = ++index.scanned;
        std::string_view record = RecordView(set.file, r);
        if (record.empty()) continue;
        std::string_view bytes = FieldBytesIn(set.layout, record, index.matchField).substr(0, index.width);
        if (bytes.size() != index.keyLength) continue;  // a record of another length
        Add(index, bytes, r);
        if (bytes == key) found = r;
    }
    return found == 0 || found > records ? -1 : found;
}
