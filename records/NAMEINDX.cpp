// Name indexes and the index files.  See NAMEINDX.h for the contract.
#include "NAMEINDX.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <utility>

#include "RECFILE.h"
#include "TEXTLIB.h"

namespace {

std::string_view RTrimView(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
    return text;
}

// The bytes of a field of a record, blank-padded to width (as RecordBytes),
// into width bytes at to.
void CopyPadded(char* to, std::string_view bytes, size_t width) {
    const size_t take = std::min(bytes.size(), width);
    std::memcpy(to, bytes.data(), take);
    std::memset(to + take, ' ', width - take);
}

std::string_view FieldBytes(std::string_view record, const Field& f) {
    if (f.offset < 0 || f.width <= 0 || static_cast<size_t>(f.offset) >= record.size()) return {};
    return record.substr(static_cast<size_t>(f.offset), static_cast<size_t>(f.width));
}

// A name as a sort key: the first 32 bytes of the name, zero-padded, as
// four numbers that order the names alone (with their lengths) when no name
// is longer; longer names whose numbers are equal are compared whole.  The
// order is std::string's: byte by byte, a name that is the beginning of
// another first.
struct NameKey {
    static constexpr size_t kWords = 4, kHead = 8 * kWords;
    uint64_t head[kWords];
    uint32_t index;
    uint32_t length;
};

NameKey KeyOf(const std::vector<NameEntry>& list, uint32_t i) {
    const std::string& name = list[i].name;
    unsigned char bytes[NameKey::kHead] = {};
    std::memcpy(bytes, name.data(), std::min(name.size(), NameKey::kHead));
    NameKey k;
    k.index = i;
    k.length = static_cast<uint32_t>(std::min<size_t>(name.size(), UINT32_MAX));
    for (size_t h = 0; h < NameKey::kWords; ++h) {
        uint64_t v = 0;
        for (size_t b = 0; b < 8; ++b) v = (v << 8) | bytes[8 * h + b];
        k.head[h] = v;
    }
    return k;
}

int CompareKeys(const std::vector<NameEntry>& list, const NameKey& a, const NameKey& b) {
    for (size_t h = 0; h < NameKey::kWords; ++h)
        if (a.head[h] != b.head[h]) return a.head[h] < b.head[h] ? -1 : 1;
    if (a.length <= NameKey::kHead && b.length <= NameKey::kHead)
        return a.length == b.length ? 0 : (a.length < b.length ? -1 : 1);
    return list[a.index].name.compare(list[b.index].name);
}

// The rank of each of the first n names of list: equal names share a rank
// and the ranks ascend as the names do.  order, when given, is the entries
// 0 .. n - 1 in an order that may already be by name (the order of the
// index file on disk, or of a list sorted before one entry was added): as
// far as it is, the ranks are read off it, and only the entries after that
// are sorted, and merged in.
std::vector<uint32_t> NameRanks(const std::vector<NameEntry>& list, size_t n,
                                const std::vector<uint32_t>* order = nullptr) {
    // The keys are made in the entries' own order (their names lie in memory
    // in about that order) and only then put in the order to try.
    std::vector<NameKey> keys(n);
    for (size_t k = 0; k < n; ++k) keys[k] = KeyOf(list, static_cast<uint32_t>(k));
    if (order != nullptr) {
        std::vector<NameKey> byPlace = std::move(keys);
        keys.resize(n);
        for (size_t k = 0; k < n; ++k) keys[k] = byPlace[(*order)[k]];
    }
    size_t sorted = n == 0 ? 0 : 1;
    while (sorted < n && CompareKeys(list, keys[sorted - 1], keys[sorted]) <= 0) ++sorted;
    auto less = [&](const NameKey& a, const NameKey& b) { return CompareKeys(list, a, b) < 0; };
    std::sort(keys.begin() + static_cast<std::ptrdiff_t>(sorted), keys.end(), less);
    std::inplace_merge(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(sorted), keys.end(), less);
    std::vector<uint32_t> rank(n);
    uint32_t r = 0;
    for (size_t k = 0; k < n; ++k) {
        if (k > 0 && CompareKeys(list, keys[k - 1], keys[k]) != 0) ++r;
        rank[keys[k].index] = r;
    }
    return rank;
}

}  // namespace

std::string NameEntryBytes(const NameEntry& e) {
    std::string b = LongBytes(e.record);
    b += RecordBytes(e.code, 0, kNameCodeWidth);
    b += RecordBytes(e.name, 0, kNameWidth);
    return b;
}

NameEntry NameEntryFromBytes(std::string_view bytes) {
    return NameEntry{RecordLong(bytes, 0), RecordBytes(bytes, 4, kNameCodeWidth),
                     RecordBytes(bytes, 4 + kNameCodeWidth, kNameWidth)};
}

NameEntry MakeNameEntry(int32_t record, const std::string& code, const std::string& name) {
    return NameEntry{record, RecordBytes(code, 0, kNameCodeWidth), RecordBytes(name, 0, kNameWidth)};
}

namespace {

void SortNames(int count, std::vector<NameEntry>& list, const std::vector<uint32_t>* order) {
    if (count > static_cast<int>(list.size())) count = static_cast<int>(list.size());
    if (count < 2) return;
    const size_t n = static_cast<size_t>(count);
    // The sort: gap = count / 2, halved down to 1; at each gap, passes over
    // entries 1 .. limit swap entry i and entry i + gap when the name of i
    // is greater, the next pass ending at the last swap, until a pass swaps
    // nothing.  A gap's passes swap only neighbours of one chain of entries
    // gap apart, only when they are out of order and never equal names, and
    // stop when every chain is in order: what they leave is each chain
    // sorted with its equal names kept in the order they had.  That same
    // arrangement is made here by an insertion sort of each chain (which
    // moves an entry back only past greater names), in far fewer steps.
    //
    // It only ever compares two names, so it runs on their ranks: each item
    // is the name's rank (high half) and the entry's place (low half), and
    // items are compared by rank alone.
    const std::vector<uint32_t> rank = NameRanks(list, n, order);
    constexpr uint64_t kPlaced = 0xFFFFFFFFu;  // no rank: the entry is in its sorted place
    std::vector<uint64_t> item(n);
    for (size_t i = 0; i < n; ++i) item[i] = (static_cast<uint64_t>(rank[i]) << 32) | i;
    // No two names equal: there is only one order by name, and each entry's
    // rank is its place in it.
    const bool distinct = *std::max_element(rank.begin(), rank.end()) == n - 1;
    if (distinct)
        for (size_t i = 0; i < n; ++i) item[rank[i]] = (static_cast<uint64_t>(rank[i]) << 32) | i;
    for (size_t gap = distinct ? 0 : n / 2; gap > 0; gap /= 2) {
        for (size_t i = gap; i < n; ++i) {
            const uint64_t moving = item[i];
            const uint64_t key = moving >> 32;
            size_t j = i;
            while (j >= gap && (item[j - gap] >> 32) > key) {
                item[j] = item[j - gap];
                j -= gap;
            }
            item[j] = moving;
        }
    }
    // Entry k of the sorted list is the entry that stood at place item[k]:
    // the entries are moved there cycle by cycle, in place.
    for (size_t k = 0; k < n; ++k) {
        if ((item[k] & 0xFFFFFFFFu) == k || (item[k] >> 32) == kPlaced) continue;
        NameEntry first = std::move(list[k]);
        size_t to = k;
        while (true) {
            const size_t from = item[to] & 0xFFFFFFFFu;
            item[to] = kPlaced << 32;
            if (from == k) {
                list[to] = std::move(first);
                break;
            }
            list[to] = std::move(list[from]);
            to = from;
        }
    }
}

// The places of the entries of list in the order an index file (34-byte
// entries) lists their records, then the places it does not list; nullopt
// when the entries' record numbers are too far apart to be looked up.
std::vector<uint32_t> OrderOfIndexFile(const std::vector<NameEntry>& list, const RecordFile& file) {
    const size_t n = list.size();
    int32_t highest = 0;
    for (const NameEntry& e : list) highest = std::max(highest, e.record);
    std::vector<uint32_t> order;
    if (n == 0 || highest < 1 || static_cast<size_t>(highest) > 4 * n + 64) return order;
    constexpr uint32_t kNone = 0xFFFFFFFFu;
    std::vector<uint32_t> placeOf(static_cast<size_t>(highest) + 1, kNone);
    for (size_t i = 0; i < n; ++i)
        if (list[i].record >= 1) placeOf[static_cast<size_t>(list[i].record)] = static_cast<uint32_t>(i);
    std::vector<bool> taken(n, false);
    order.reserve(n);
    if (FileLength(file.handle) % kNameEntryBytes == 0)
        ScanRecords(file, [&](int32_t, std::string_view entry) {
            const int32_t record = RecordLong(entry, 0);
            if (record < 1 || record > highest) return true;
            const uint32_t place = placeOf[static_cast<size_t>(record)];
            if (place != kNone && !taken[place]) {
                taken[place] = true;
                order.push_back(place);
            }
            return true;
        });
    SetDosError(0);
    for (size_t i = 0; i < n; ++i)
        if (!taken[i]) order.push_back(static_cast<uint32_t>(i));
    return order;
}

}  // namespace

void SortNameIndex(int count, std::vector<NameEntry>& list) { SortNames(count, list, nullptr); }

void ReadNameEntries(NameIndex& index, const RecordFile& file, const Field& code, const Field& name) {
    index.entries.reserve(index.entries.size() + static_cast<size_t>(CountRecords(file)));
    ScanRecords(file, [&](int32_t k, std::string_view record) {
        NameEntry& e = index.entries.emplace_back();
        e.record = k;
        e.code.resize(kNameCodeWidth);
        CopyPadded(e.code.data(), FieldBytes(record, code), kNameCodeWidth);
        e.name.resize(kNameWidth);
        CopyPadded(e.name.data(), FieldBytes(record, name), kNameWidth);
        return true;
    });
}

void ReadReturnPickList(NameIndex& index, const RecordFile& returns, const Field& number, const Field& account,
                        const Field& name) {
    constexpr int kShownName = kNameWidth - 10;  // the name, a blank, the number, a blank, the account
    index.entries.reserve(index.entries.size() + static_cast<size_t>(CountRecords(returns)));
    ScanRecords(returns, [&](int32_t k, std::string_view record) {
        const std::string shown = RecordBytes(TextOf(record, name), 0, kShownName) + " " +
                                  RecordBytes(TextOf(record, number), 0, 4) + " " +
                                  RecordBytes(TextOf(record, account), 0, 4);
        index.entries.push_back(MakeNameEntry(k, TextOf(record, account), shown));
        return true;
    });
    SortNameList(index);
}

void PutNameEntry(NameIndex& index, const NameEntry& entry) {
    for (NameEntry& e : index.entries)
        if (e.record == entry.record) {
            e = entry;
            return;
        }
    index.entries.push_back(entry);
}

void SortNameList(NameIndex& index) {
    SortNameIndex(static_cast<int>(index.entries.size()), index.entries);
    index.names.clear();
    index.namesMade = false;
}

const std::vector<std::string>& PickListNames(const NameIndex& index) {
    if (!index.namesMade) {
        index.names.clear();
        index.names.reserve(index.entries.size() + 1);
        index.names.emplace_back();
        for (const NameEntry& e : index.entries) index.names.push_back(e.name);
        index.namesMade = true;
    }
    return index.names;
}

// The entries of a list as index file entries of width bytes each: the
// record number, gap zero bytes, the code and the name.
std::string EntriesBytes(const NameIndex& index, size_t gap) {
    const size_t width = 4 + gap + kNameCodeWidth + kNameWidth;
    std::string bytes(index.entries.size() * width, '\0');
    char* to = bytes.data();
    for (const NameEntry& e : index.entries) {
        const uint32_t u = static_cast<uint32_t>(e.record);
        for (int b = 0; b < 4; ++b) to[b] = static_cast<char>((u >> (8 * b)) & 0xFF);
        CopyPadded(to + 4 + gap, e.code, kNameCodeWidth);
        CopyPadded(to + 4 + gap + kNameCodeWidth, e.name, kNameWidth);
        to += width;
    }
    return bytes;
}

std::string NameIndexBytes(const NameIndex& index) { return EntriesBytes(index, 0); }

void SortNameList(NameIndex& index, const RecordFile& hint) {
    // A list sorted before, with a few entries added at its end (a save),
    // is its own best order: the file is not read then.
    const std::vector<NameEntry>& list = index.entries;
    size_t sorted = list.empty() ? 0 : 1;
    while (sorted < list.size() && list[sorted - 1].name <= list[sorted].name) ++sorted;
    std::vector<uint32_t> order;
    if (list.size() - sorted > 64) order = OrderOfIndexFile(list, hint);
    SortNames(static_cast<int>(index.entries.size()), index.entries, order.empty() ? nullptr : &order);
    index.names.clear();
    index.namesMade = false;
}

void RebuildNameIndex(NameIndex& index, const RecordFile& file) {
    // The index on disk, written the last time, is the order to try first.
    SortNameList(index, file);
    RewriteIndexBytes(file, NameIndexBytes(index));
}

bool NameIndexFits(const RecordFile& file, const NameIndex& list) {
    const size_t n = list.entries.size();
    if (FileLength(file.handle) != static_cast<int32_t>(n * kNameEntryBytes)) {
        SetDosError(0);
        return false;
    }
    // The code of each record of the data file, from the list.
    std::vector<const std::string*> codeOf(n, nullptr);
    for (const NameEntry& e : list.entries) {
        if (e.record < 1 || static_cast<size_t>(e.record) > n) return false;
        codeOf[static_cast<size_t>(e.record - 1)] = &e.code;
    }
    std::vector<bool> listed(n, false);
    bool fits = true;
    ScanRecords(file, [&](int32_t, std::string_view entry) {
        const int32_t record = RecordLong(entry, 0);
        if (record < 1 || static_cast<size_t>(record) > n || listed[static_cast<size_t>(record - 1)] ||
            codeOf[static_cast<size_t>(record - 1)] == nullptr ||
            entry.substr(4, kNameCodeWidth) != *codeOf[static_cast<size_t>(record - 1)])
            fits = false;
        else
            listed[static_cast<size_t>(record - 1)] = true;
        return fits;
    });
    return fits;
}

void RefreshNameIndex(const NameIndex& list, RecordFile& file, const std::string& name) {
    if (NameIndexFits(file, list)) return;
    CloseRecordFile(file);
    file = OpenWrittenFile(name, kNameEntryBytes);
    RewriteIndexBytes(file, NameIndexBytes(list));
}

bool SameCode(std::string_view a, std::string_view b, CodeBlanks blanks) {
    if (blanks == CodeBlanks::Outer) return TrimView(a) == TrimView(b);
    return RTrimView(a) == RTrimView(b);
}

const NameEntry* FindByCode(const NameIndex& index, std::string_view code, CodeBlanks blanks,
                            int32_t exceptRecord) {
    for (const NameEntry& e : index.entries)
        if (e.record != exceptRecord && SameCode(e.code, code, blanks)) return &e;
    return nullptr;
}

int32_t FindInIndexFile(const RecordFile& file, std::string_view code) {
    int32_t found = 0;
    ScanRecords(file, [&](int32_t, std::string_view entry) {
        if (SameCode(entry.substr(4, kNameCodeWidth), code, CodeBlanks::Trailing)) found = RecordLong(entry, 0);
        return found == 0;
    });
    return found;
}

int32_t FindThroughIndex(const RecordFile& indexFile, const RecordFile& data, const Field& codeField,
                         std::string_view code, std::string& record) {
    const int32_t count = CountRecords(data);
    int32_t found = 0;
    ScanRecords(indexFile, [&](int32_t, std::string_view entry) {
        if (!SameCode(entry.substr(4, kNameCodeWidth), code, CodeBlanks::Trailing)) return true;
        const int32_t k = RecordLong(entry, 0);
        if (k < 1 || k > count) return true;
        record = ReadWholeRecord(data, k);
        if (SameCode(FieldBytes(record, codeField), code, CodeBlanks::Trailing)) found = k;
        return found == 0;
    });
    if (found != 0) return found;
    // The index does not lead to the record (it is older or newer than the
    // data file): the data file itself is the answer.
    ScanRecords(data, [&](int32_t k, std::string_view r) {
        if (!SameCode(FieldBytes(r, codeField), code, CodeBlanks::Trailing)) return true;
        record.assign(r);
        found = k;
        return false;
    });
    if (found == 0) record.clear();
    return found;
}

void WriteReturnIndex(const NameIndex& clients, const RecordFile& file) {
    // Each entry with four bytes 0 between its record number and its code.
    RewriteIndexBytes(file, EntriesBytes(clients, 4));
}

NameEntry ReturnIndexEntryFromBytes(std::string_view bytes, bool& zeroGap) {
    zeroGap = RecordLong(bytes, 4) == 0;
    std::string entry = RecordBytes(bytes, 0, 4);
    entry += RecordBytes(bytes, 8, kReturnIndexBytes - 8);
    return NameEntryFromBytes(entry);
}

void TimeIndexEntryParts(std::string_view bytes, int32_t& record, std::string& employee, std::string& number) {
    record = RecordLong(bytes, 0);
    employee = RecordBytes(bytes, 4, 4);
    number = RecordBytes(bytes, 8, 4);
}

std::string TimeIndexEntry(int32_t record, std::string_view employee, std::string_view number) {
    return LongBytes(record) + RecordBytes(employee, 0, 4) + RecordBytes(number, 0, 4);
}

void RebuildTimeIndex(const RecordFile& index, const RecordFile& sheets, const Field& employee,
                      const Field& number) {
    // The entries of each window of time sheets, compared with the index
    // on file (and written where they differ) before the next is read.
    IndexRewrite rewrite(index);
    std::string piece;
    const int32_t per = ScanWindowRecords(sheets);
    ScanRecords(sheets, [&](int32_t k, std::string_view sheet) {
        char entry[kTimeIndexBytes];
        const uint32_t u = static_cast<uint32_t>(k);
        for (int b = 0; b < 4; ++b) entry[b] = static_cast<char>((u >> (8 * b)) & 0xFF);
        CopyPadded(entry + 4, FieldBytes(sheet, employee), 4);
        CopyPadded(entry + 8, FieldBytes(sheet, number), 4);
        piece.append(entry, sizeof entry);
        if (k % per == 0) {
            rewrite.Add(piece);
            piece.clear();
        }
        return true;
    });
    rewrite.Add(piece);
    rewrite.Finish();
}
