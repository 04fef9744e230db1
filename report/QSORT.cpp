// Sorting the matches (see QSORT.h).
#include "QSORT.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__x86_64__)
#include <x86intrin.h>
#endif

#include "FILES.h"
#include "SCREEN.h"
#include "SETTINGS.h"
#include "TEXTLIB.h"

namespace {

constexpr int kStatusAttr = 48;
// Bytes of string space the sort keeps for itself before sizing its chunks.
constexpr long kReservedSpace = 5000;
// The memory-image header of a temporary file.
constexpr size_t kImageHeader = 7;
// How many entries ahead the keys are fetched from a mapped data file.
constexpr int32_t kFetchAhead = 8;

void Status(int row, const std::string& text) { PrintAt(text, row, 3, kStatusAttr); }

std::string FirstWord(std::string_view entry) {
    size_t blank = entry.find(' ');
    return std::string(blank == std::string_view::npos ? entry : entry.substr(0, blank));
}

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

int KindOf(int type) {
    switch (type) {
        case FieldKind::Integer:
        case FieldKind::Date:
        case FieldKind::ChoiceNumber:
            return 1;
        case FieldKind::Single:
            return 2;
        case FieldKind::Double:
        case FieldKind::Money:
            return 3;
        default:
            return 0;
    }
}

// -1 when a sorts before b in ascending order, 1 after, 0 equal.
inline int Compare(int kind, const char* a, const char* b, int width) {
    switch (kind) {
        case 1: {
            int16_t x, y;
            std::memcpy(&x, a, 2);
            std::memcpy(&y, b, 2);
            return x < y ? -1 : (y < x ? 1 : 0);
        }
        case 2: {
            float x, y;
            std::memcpy(&x, a, 4);
            std::memcpy(&y, b, 4);
            return x < y ? -1 : (y < x ? 1 : 0);
        }
        case 3: {
            double x, y;
            std::memcpy(&x, a, 8);
            std::memcpy(&y, b, 8);
            return x < y ? -1 : (y < x ? 1 : 0);
        }
        default: {
            // Unsigned bytes as memcmp compares them, eight at a time read
            // most significant byte first.
            size_t n = static_cast<size_t>(width), i = 0;
            for (; i + 8 <= n; i += 8) {
                uint64_t u, v;
                std::memcpy(&u, a + i, 8);
                std::memcpy(&v, b + i, 8);
                if (u != v) return __builtin_bswap64(u) < __builtin_bswap64(v) ? -1 : 1;
            }
            for (; i < n; ++i)
                if (a[i] != b[i])
                    return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]) ? -1 : 1;
            return 0;
        }
    }
}

const char* KeyAt(const KeyColumn& key, int32_t entry) {
    return key.bytes.data() + static_cast<size_t>(entry - 1) * static_cast<size_t>(key.width);
}

bool SameBytes(const KeyColumn& key, int32_t a, int32_t b) {
    return std::memcmp(KeyAt(key, a), KeyAt(key, b), static_cast<size_t>(key.width)) == 0;
}

struct SortKeyPlace {
    int position = 0, width = 0, kind = 0;
    bool descending = false;
};

// Sorts positions 1..len of a chunk whose keys are loaded: key 1, then each
// run of identical key 1 bytes by key 2.
void SortChunk(const KeyColumn& k1, const KeyColumn* k2, std::vector<int32_t>& index, int32_t len, int row) {
    SortIndex(k1, index, 1, len - 1, true);
    if (k2 == nullptr) return;
    Status(row, "Sorting second key . . .");
    int32_t i = 1;
    while (i < len) {
        int32_t j = i;
        while (j < len && SameBytes(k1, index[static_cast<size_t>(i)], index[static_cast<size_t>(j + 1)])) ++j;
        if (j > i) SortIndex(*k2, index, i, j - i, false);
        i = j + 1;
    }
}

// Loads the key bytes of source[from + 1 .. from + len] into the key columns.
// The copy the scan made of record r, when it made one of this file.
const char* CopyOf(const MatchCopies* copies, const ReportDataFile& file, int32_t r, size_t& hint) {
    if (copies == nullptr || !copies->Of(file)) return nullptr;
    // The matches come in the order the copies were made: the next copy is
    // tried first.
    const std::vector<int32_t>& records = copies->records;
    if (hint < records.size() && records[hint] == r) return copies->Copy(hint++);
    return copies->Find(r);
}

bool LoadKeys(ReportDataFile& file, const std::vector<int32_t>& source, int32_t from, int32_t len,
              const SortKeyPlace* places, KeyColumn* columns, int keyCount, const MatchCopies* copies) {
    for (int k = 0; k < keyCount; ++k)
        columns[k].bytes.assign(static_cast<size_t>(len) * static_cast<size_t>(places[k].width), ' ');
    // Where each key lies in a copy; copies that lack a key are not read.
    size_t copyAt[2] = {0, 0};
    for (int k = 0; k < keyCount && copies != nullptr; ++k)
        if (!copies->PackedAt(static_cast<size_t>(places[k].position - 1), static_cast<size_t>(places[k].width),
                              copyAt[k]))
            copies = nullptr;
    size_t hint = static_cast<size_t>(from);
    for (int32_t i = 1; i <= len; ++i) {
        int32_t r = source[static_cast<size_t>(from + i)];
        if (const char* copy = CopyOf(copies, file, r, hint)) {
            for (int k = 0; k < keyCount; ++k)
                std::memcpy(columns[k].bytes.data() + static_cast<size_t>(i - 1) * static_cast<size_t>(places[k].width),
                            copy + copyAt[k], static_cast<size_t>(places[k].width));
            continue;
        }
        // The wait for memory is what costs: the key of an entry a few
        // ahead is asked for early.
        if (file.mapped != nullptr && int64_t{i} + kFetchAhead <= len) {
            int32_t ahead = source[static_cast<size_t>(from + i + kFetchAhead)];
            if (ahead >= 1 && ahead <= file.records)
                __builtin_prefetch(file.mapped + static_cast<size_t>(ahead - 1) * static_cast<size_t>(file.recordLength) +
                                   static_cast<size_t>(std::max(places[0].position - 1, 0)));
        }
        std::string_view rec = RecordView(file, r);
        for (int k = 0; k < keyCount; ++k) {
            char* to = columns[k].bytes.data() + static_cast<size_t>(i - 1) * static_cast<size_t>(places[k].width);
            size_t at = static_cast<size_t>(places[k].position - 1);
            // A record that cannot be read, or lies short of the key, sorts by blanks.
            if (at < rec.size())
                std::memcpy(to, rec.data() + at, std::min(static_cast<size_t>(places[k].width), rec.size() - at));
        }
    }
    return true;
}

// One pass's sorted entries on disk, read back in order.
struct PassReader {
    std::string name;
    int64_t offset = static_cast<int64_t>(kImageHeader), length = 0;  // past 2 GiB for a large pass
    std::vector<char> buffer;
    size_t at = 0, have = 0;
};

bool Refill(PassReader& r, size_t capacity, size_t entryBytes) {
    int64_t left = r.length - r.offset;
    size_t want = std::min<size_t>(capacity / entryBytes * entryBytes, static_cast<size_t>(std::max<int64_t>(left, 0)));
    if (want == 0) return false;
    int handle = -1;
    FileOpenRead(r.name, handle);
    if (DosError() != 0) return false;
    FileSeek(handle, r.offset);
    r.buffer.resize(want);
    if (DosError() == 0) FileReadFar(handle, r.buffer.data(), static_cast<int32_t>(want));
    bool ok = DosError() == 0;
    FileClose(handle);
    if (!ok) return false;
    r.offset += static_cast<int64_t>(want);
    r.at = 0;
    r.have = want;
    return true;
}

// Deletes every pass file when it is made (any left by an earlier run) and
// when it goes out of scope.
struct PassFilesGuard {
    PassFilesGuard() { DeletePassFiles(); }
    ~PassFilesGuard() { DeletePassFiles(); }
    PassFilesGuard(const PassFilesGuard&) = delete;
    PassFilesGuard& operator=(const PassFilesGuard&) = delete;
};

}  // namespace

std::string PassFileName(int pass) { return "$QPass" + std::to_string(pass) + ".Tmp"; }

void DeletePassFiles() {
    for (const std::string& name : ListFiles("$QPass*.Tmp")) FileDelete(name);
}

std::vector<SortKey> SortKeysOf(const std::vector<std::string>& fieldEntries, const Layout& layout) {
    std::vector<SortKey> keys;
    bool groupedSeen = false;
    auto take = [&](int field, bool descending) {
        if (keys.size() == 1 && keys[0].field == 0)
            keys[0] = SortKey{field, descending};
        else if (keys.size() < 2)
            keys.push_back(SortKey{field, descending});
    };
    for (const std::string& entry : fieldEntries) {
        if (keys.size() == 2 && keys[0].field != 0) break;
        bool grouped = Contains(entry, "Grouped");
        bool ascending = Contains(entry, "Sorted") || (grouped && !groupedSeen);
        if (grouped) groupedSeen = true;
        int field = ascending || Contains(entry, "Reverse") ? FieldIndexOf(FirstWord(entry), layout) : 0;
        if (ascending) take(field, false);
        if (Contains(entry, "Reverse")) take(field, true);
    }
    return keys;
}

namespace {

// The partition sort of SortIndex.  The entries being sorted carry their
// keys (or the first 36 bytes of a text key) with them, so that the scans
// read the keys in order instead of looking each one up by its entry number;
// the steps, and so the order of equal keys, are those of a sort of the
// entry numbers alone.  before(a, b): item a comes strictly before item b.
template <class Item, class BeforeTest>
void PartitionSort(BeforeTest before, std::vector<Item>& items, int32_t count) {
    int32_t lo = 0, hi = count;
    std::vector<std::pair<int32_t, int32_t>> stack;
    for (;;) {
        int32_t i = lo, j = hi;
        // The partition compares with the middle entry's value: where that
        // entry is moved by a swap, its value goes on being the one compared
        // with, so it is taken once, here.
        const Item pivot = items[static_cast<size_t>((lo + hi) / 2)];
        do {
            while (before(items[static_cast<size_t>(i)], pivot)) ++i;
            while (before(pivot, items[static_cast<size_t>(j)])) --j;
            if (j < i) break;
            if (i < j) std::swap(items[static_cast<size_t>(i)], items[static_cast<size_t>(j)]);
            ++i;
            --j;
        } while (!(j < i));
        if (i < hi) stack.emplace_back(i, hi);
        hi = j;
        if (lo < hi) continue;
        if (stack.empty()) return;
        lo = stack.back().first;
        hi = stack.back().second;
        stack.pop_back();
    }
}

template <class T>
struct NumberItem {
    T value;
    int32_t entry;
};

template <class T>
void SortNumbers(const KeyColumn& key, std::vector<int32_t>& index, int32_t first, int32_t count) {
    std::vector<NumberItem<T>> items(static_cast<size_t>(count) + 1);
    for (int32_t p = 0; p <= count; ++p) {
        int32_t e = index[static_cast<size_t>(first + p)];
        T x;
        std::memcpy(&x, KeyAt(key, e), sizeof x);
        items[static_cast<size_t>(p)] = {x, e};
    }
    using Item = NumberItem<T>;
    if (key.descending)
        PartitionSort([](const Item& a, const Item& b) { return b.value < a.value; }, items, count);
    else
        PartitionSort([](const Item& a, const Item& b) { return a.value < b.value; }, items, count);
    for (int32_t p = 0; p <= count; ++p) index[static_cast<size_t>(first + p)] = items[static_cast<size_t>(p)].entry;
}

// A text key's first 8 * N bytes as N numbers that compare as the bytes do
// (unsigned, most significant first; short keys padded with zeros alike),
// and up to four bytes after them as one more, in the room the entry number
// leaves beside the words.
template <int N>
struct TextItem {
    uint64_t words[N];
    uint32_t tail;
    int32_t entry;
};

// The sizeof(U) bytes of a key from byte at on (fewer at the key's end,
// padded with zeros) as a number that compares as the bytes do; at is inside
// the key.  At the end of a key at least sizeof(U) bytes long, the last
// sizeof(U) bytes are read as one number and the ones before at are shifted
// out; a shorter key is put together byte by byte in a register (bytes
// stored to memory and read back as one wider number would wait for the
// stores on every key).
template <class U>
U LoadBigEndian(const unsigned char* from) {
    U u;
    std::memcpy(&u, from, sizeof(U));
    if constexpr (sizeof(U) == 8)
        return __builtin_bswap64(u);
    else
        return __builtin_bswap32(u);
}

template <class U>
inline U BigEndian(const unsigned char* key, size_t at, size_t width) {
    if (at + sizeof(U) <= width) return LoadBigEndian<U>(key + at);
    if (width >= sizeof(U))
        return static_cast<U>(LoadBigEndian<U>(key + width - sizeof(U)) << (8 * (at + sizeof(U) - width)));
    U u = 0;
    for (size_t i = at; i < width; ++i) u |= static_cast<U>(static_cast<U>(key[i]) << (8 * (sizeof(U) - 1 - (i - at))));
    return u;
}

inline uint64_t BigEndianWord(const unsigned char* key, size_t at, size_t width) { return BigEndian<uint64_t>(key, at, width); }
inline uint32_t BigEndianHalf(const unsigned char* key, size_t at, size_t width) { return BigEndian<uint32_t>(key, at, width); }

template <int N>
void SortText(const KeyColumn& key, std::vector<int32_t>& index, int32_t first, int32_t count) {
    const size_t width = static_cast<size_t>(key.width);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(key.bytes.data());
    using Item = TextItem<N>;
    constexpr size_t inWords = 8 * static_cast<size_t>(N);
    std::vector<Item> items(static_cast<size_t>(count) + 1);
    for (int32_t p = 0; p <= count; ++p) {
        Item& item = items[static_cast<size_t>(p)];
        item.entry = index[static_cast<size_t>(first + p)];
        const unsigned char* k = bytes + static_cast<size_t>(item.entry - 1) * width;
        for (size_t w = 0; w < static_cast<size_t>(N); ++w)
            item.words[w] = 8 * w < width ? BigEndianWord(k, 8 * w, width) : 0;
        item.tail = width > inWords ? BigEndianHalf(k, inWords, width) : 0;
    }
    // Bytes past those carried, compared as unsigned as memcmp does.
    constexpr size_t carried = inWords + 4;
    auto compare = [bytes, width](const Item& a, const Item& b) {
        for (int w = 0; w < N; ++w)
            if (a.words[w] != b.words[w]) return a.words[w] < b.words[w] ? -1 : 1;
        if (a.tail != b.tail) return a.tail < b.tail ? -1 : 1;
        if (width <= carried) return 0;
        return std::memcmp(bytes + static_cast<size_t>(a.entry - 1) * width + carried,
                           bytes + static_cast<size_t>(b.entry - 1) * width + carried, width - carried);
    };
    // Sorts by less (a strictly before b, ascending) in the key's direction.
    auto sortBy = [&](auto less) {
        if (key.descending)
            PartitionSort([&](const Item& a, const Item& b) { return less(b, a); }, items, count);
        else
            PartitionSort(less, items, count);
    };
#if defined(__x86_64__)
    if (width <= carried) {
        // The whole key is carried: a before b when the number of its words
        // (the first the most significant) and tail is the smaller, the
        // borrow out of their difference, found without a jump.
        sortBy([](const Item& a, const Item& b) {
            unsigned long long d;
            unsigned char c = _subborrow_u64(0, a.tail, b.tail, &d);
            for (int w = N - 1; w >= 0; --w) c = _subborrow_u64(c, a.words[w], b.words[w], &d);
            return c != 0;
        });
    } else
#endif
        sortBy([&](const Item& a, const Item& b) { return compare(a, b) < 0; });
    for (int32_t p = 0; p <= count; ++p) index[static_cast<size_t>(first + p)] = items[static_cast<size_t>(p)].entry;
}

}  // namespace

void SortIndex(const KeyColumn& key, std::vector<int32_t>& index, int32_t first, int32_t count, bool fill) {
    if (fill)
        for (int32_t i = first; i <= first + count; ++i) index[static_cast<size_t>(i)] = i;
    if (count < 1) return;
    switch (key.kind) {
        case 1: return SortNumbers<int16_t>(key, index, first, count);
        case 2: return SortNumbers<float>(key, index, first, count);
        case 3: return SortNumbers<double>(key, index, first, count);
        default: break;
    }
    // The key is carried in eight-byte words and four bytes more, up to
    // four words (a shorter key one, padded): a smaller item moves faster,
    // and the few bytes past them are read only when all are equal.
    switch (std::clamp((key.width + 3) / 8, 1, 4)) {
        case 1: return SortText<1>(key, index, first, count);
        case 2: return SortText<2>(key, index, first, count);
        case 3: return SortText<3>(key, index, first, count);
        default: return SortText<4>(key, index, first, count);
    }
}

namespace {

// The keys of a sort as the data file's layout places them.
struct SortPlan {
    SortKeyPlace places[2];
    int keyCount = 0;
    int recordLength = 0;
};

// Key planning: the layout of the data file, and for each key its place,
// width and kind (an Indirect key takes the type of its linked field; a
// numeric key narrower than its number compares as bytes).  No keys when the
// first names no field of the layout.  False with result.missing when a
// layout is missing.
bool PlanSortKeys(std::string_view dataFileName, const std::vector<SortKey>& keys, SortPlan& plan,
                  SortResult& result) {
    Layout layout;
    std::string base = StripExtension(dataFileName);
    if (!ReadLayout(base, layout)) {
        result.ok = false;
        result.missing = LayoutFileName(base);
        return false;
    }
    plan.recordLength = layout.RecordLength;
    int keyCount = std::min<int>(2, static_cast<int>(keys.size()));
    if (keyCount == 2 && keys[1].field == 0) keyCount = 1;
    for (int k = 0; k < keyCount; ++k) {
        int f = keys[static_cast<size_t>(k)].field;
        if (f < 1 || f > layout.FieldCount) {
            keyCount = k;
            break;
        }
        const LayoutField& field = layout.fields[static_cast<size_t>(f)];
        int type = field.FieldType;
        if (type == FieldKind::Indirect) {
            std::string missing;
            type = IndirectType(field, missing);
            if (type == 0 && !missing.empty()) {
                result.ok = false;
                result.missing = missing;
                return false;
            }
        }
        SortKeyPlace& place = plan.places[k];
        FieldPosition(layout, f, place.position, place.width);
        place.kind = KindOf(type);
        static const int kNeeded[] = {0, 2, 4, 8};
        if (place.width < kNeeded[place.kind]) place.kind = 0;
        place.width = std::max(place.width, 0);
        place.descending = keys[static_cast<size_t>(k)].descending;
    }
    plan.keyCount = keyCount;
    return true;
}

// How many entries one pass sorts in memory: what the free string space
// holds of the keys and the positions.
int32_t ChunkEntries(const SortPlan& plan) {
    long perEntry = plan.places[0].width + (plan.keyCount == 2 ? plan.places[1].width + 12 : 6);
    double chunk =
        std::nearbyint(static_cast<double>(FreeStringSpace() - kReservedSpace) / static_cast<double>(perEntry));
    return chunk < 1 ? 1 : (chunk > 2147483647.0 ? 2147483647 : static_cast<int32_t>(chunk));
}

// What the one-pass sort and the passes work on.
struct SortWork {
    ReportDataFile& file;
    const SortPlan& plan;
    const std::vector<int32_t>& source;
    std::vector<int32_t>& target;
    int32_t n;
    const MatchCopies* copies;
    std::vector<int32_t>* from;
    KeyColumn columns[2];

    const KeyColumn* Second() const { return plan.keyCount == 2 ? &columns[1] : nullptr; }
    // Loads the keys of source[first + 1 .. first + count].
    void Load(int32_t first, int32_t count) {
        LoadKeys(file, source, first, count, plan.places, columns, plan.keyCount, copies);
    }
    // A failed sort: nothing of where the entries came from, the file closed.
    SortResult Fail(const std::string& text) {
        if (from != nullptr) from->clear();
        CloseReportDataFile(file);
        SortResult result;
        result.ok = false;
        result.error = text;
        return result;
    }
};

// All the entries sorted in memory at once.
SortResult SortInOnePass(SortWork& w) {
    const int32_t n = w.n;
    Status(2, "Sorting" + NumberText(n) + " records in one pass . . .");
    Status(3, "Sorting first key . . . ");
    w.Load(0, n);
    std::vector<int32_t> index(static_cast<size_t>(n) + 1, 0);
    SortChunk(w.columns[0], w.Second(), index, n, 3);
    for (int32_t i = 1; i <= n; ++i)
        w.target[static_cast<size_t>(i)] = w.source[static_cast<size_t>(index[static_cast<size_t>(i)])];
    if (w.from != nullptr) {
        index[0] = 0;
        *w.from = std::move(index);
    }
    CloseReportDataFile(w.file);
    SortResult result;
    result.passes = 1;
    return result;
}

// The sorted chunks on disk, one file a pass, and how their entries are
// laid out.
struct PassFiles {
    std::vector<PassReader> readers;
    // The merge reads each head's keys from the scan's copy of its record
    // when there is one for every match (copy i of source entry i + 1): the
    // passes then hold their positions alone.  Otherwise each entry carries
    // its key bytes after its position.
    bool keysFromCopies = false;
    size_t copyAt[2] = {0, 0};  // where each key lies in a copy
    size_t keyBytes = 0, entryBytes = 0;
};

// Whether the merge can read the keys from the copies (PassFiles).
void PlanPassEntries(const SortWork& w, PassFiles& files) {
    const SortKeyPlace* places = w.plan.places;
    const MatchCopies* copies = w.copies;
    const int32_t n = w.n;
    bool fromCopies = copies != nullptr && copies->Of(w.file) && copies->records.size() == static_cast<size_t>(n) &&
                      w.source.size() > static_cast<size_t>(n);
    for (int k = 0; k < w.plan.keyCount && fromCopies; ++k)
        fromCopies = copies->PackedAt(static_cast<size_t>(places[k].position - 1), static_cast<size_t>(places[k].width),
                                      files.copyAt[k]);
    for (int32_t i = 1; i <= n && fromCopies; ++i)
        fromCopies = copies->records[static_cast<size_t>(i - 1)] == w.source[static_cast<size_t>(i)];
    files.keysFromCopies = fromCopies;
    files.keyBytes =
        static_cast<size_t>(places[0].width) + (w.plan.keyCount == 2 ? static_cast<size_t>(places[1].width) : 0);
    files.entryBytes = 4 + (fromCopies ? 0 : files.keyBytes);
}

// The passes: chunks of at most chunk entries, each sorted and written to
// its file.  With a second key a chunk leaves its last run of equal first
// keys to the next one.  Empty with the files written, else the failure.
std::string WritePasses(SortWork& w, int32_t chunk, PassFiles& files) {
    const int32_t n = w.n;
    const SortKeyPlace* places = w.plan.places;
    const KeyColumn* second = w.Second();
    int32_t done = 0;
    int pass = 0;
    std::vector<int32_t> index;
    while (done < n) {
        ++pass;
        Status(3, "Processing pass" + NumberText(pass) + ". . .");
        Status(4, "Sorting first key . . . ");
        int32_t len = std::min(chunk, n - done);
        w.Load(done, len);
        if (second && done + len < n) {
            int32_t j = len;
            while (j > 1 && SameBytes(w.columns[0], j - 1, len)) --j;
            if (j > 1) len = j - 1;
        }
        index.assign(static_cast<size_t>(len) + 1, 0);
        SortChunk(w.columns[0], second, index, len, 4);
        std::string image(kImageHeader, '\0');
        image[0] = static_cast<char>(0xFD);
        image.reserve(kImageHeader + static_cast<size_t>(len) * files.entryBytes + 1);
        for (int32_t i = 1; i <= len; ++i) {
            int32_t e = index[static_cast<size_t>(i)];
            int32_t position = e + done;
            image.append(reinterpret_cast<const char*>(&position), 4);
            if (files.keysFromCopies) continue;
            for (int k = 0; k < w.plan.keyCount; ++k)
                image.append(KeyAt(w.columns[k], e), static_cast<size_t>(places[k].width));
        }
        uint16_t imageLength = static_cast<uint16_t>(std::min<size_t>(image.size() - kImageHeader, 65535));
        std::memcpy(&image[5], &imageLength, 2);
        PassReader reader;
        reader.name = PassFileName(pass);
        int handle = -1;
        // Any spelling of the name went with DeletePassFiles before.
        FileCreateExact(reader.name, handle);
        if (DosError() != 0) return "Cannot create the sort file " + reader.name + ".";
        FileMarkScratch(handle);  // removed after the run: never worth a disk flush
        FileWrite(handle, image);
        bool written = DosError() == 0;
        FileClose(handle);
        if (!written || DosError() != 0) return "Cannot write the sort file " + reader.name + ".";
        reader.length = static_cast<int64_t>(image.size());
        files.readers.push_back(std::move(reader));
        done += len;
    }
    return std::string();
}

using Lead = unsigned __int128;

// The heads of the passes during the merge: the entry of each pass that is
// next in line, and the order of two heads.  The merge takes the head that
// comes first by key 1, then (identical key 1 bytes) by key 2; on a tie the
// lower-numbered pass.
//
// Each pass's head is read where it lies in the pass's buffer (it is taken
// before that buffer is filled again).  A text first key is also kept as
// numbers of eight bytes each that compare as its bytes do (turned over when
// the key sorts descending), the first two of them apart as one number: the
// heads of the passes lie close together in the order and share long
// beginnings, but the first sixteen bytes decide most comparisons.  A pass
// that has run out leads with the highest number and comes after every
// other.
class PassHeads {
public:
    PassHeads(const SortWork& w, PassFiles& files)
        : n_(w.n),
          source_(w.source),
          copies_(w.copies),
          k1_(w.columns[0]),
          second_(w.Second()),
          files_(files),
          passes_(files.readers.size()),
          capacity_(std::max<size_t>(files.entryBytes,
                                     std::clamp<size_t>((16u << 20) / std::max<size_t>(passes_, 1), 4096, 65536))),
          width1_(static_cast<size_t>(w.plan.places[0].width)),
          textKey1_(k1_.kind == 0),
          words1_(textKey1_ ? (width1_ + 7) / 8 : 0),
          wholeInLeads_(textKey1_ && second_ == nullptr && words1_ <= 4),
          flip_(k1_.descending ? ~uint64_t{0} : 0),
          head_(passes_, nullptr),
          head2_(passes_, nullptr),
          noKey_(files.keyBytes, '\0'),
          lead_(passes_, 0),
          lead2_(passes_, 0),
          rest_(passes_ * words1_, 0),
          spent_(passes_, 0),
          headRecord_(passes_, 0) {}

    size_t Passes() const { return passes_; }
    bool Spent(size_t p) const { return spent_[p] != 0; }
    // The position in the source of pass p's head.
    int32_t Position(size_t p) const { return headRecord_[p]; }

    // Moves pass p on to its next entry; false when it has none (it has run
    // out, or its file could not be read).
    bool Advance(size_t p) {
        PassReader& r = files_.readers[p];
        const size_t entryBytes = files_.entryBytes;
        if (r.at >= r.have && !Refill(r, capacity_, entryBytes)) {
            spent_[p] = 1;
            lead_[p] = lead2_[p] = ~Lead{0};
            return false;
        }
        const char* e = r.buffer.data() + r.at;
        int32_t position;
        std::memcpy(&position, e, 4);
        headRecord_[p] = position;
        if (files_.keysFromCopies) {
            if (position >= 1 && position <= n_) {
                const char* copy = copies_->Copy(static_cast<size_t>(position - 1));
                head_[p] = copy + files_.copyAt[0];
                head2_[p] = copy + files_.copyAt[1];
            } else {
                // A damaged pass file: compared as zeros until the merge
                // takes this head and stops.
                head_[p] = head2_[p] = noKey_.data();
            }
        } else {
            head_[p] = e + 4;
            head2_[p] = e + 4 + width1_;
        }
        uint64_t* words = rest_.data() + p * words1_;
        for (size_t word = 0; word < words1_; ++word)
            words[word] = BigEndianWord(reinterpret_cast<const unsigned char*>(head_[p]), 8 * word, width1_) ^ flip_;
        lead_[p] = words1_ > 0 ? (Lead{words[0]} << 64) | (words1_ > 1 ? words[1] : 0) : 0;
        if (wholeInLeads_) lead2_[p] = words1_ > 2 ? (Lead{words[2]} << 64) | (words1_ > 3 ? words[3] : 0) : 0;
        r.at += entryBytes;
        // The pass's next entry (and its keys) are read when the pass next
        // wins, by then long out of the cache: asked for now.
        if (r.at < r.have) {
            const char* next = r.buffer.data() + r.at;
            __builtin_prefetch(next);
            __builtin_prefetch(r.buffer.data() + std::min(r.at + entryBytes, r.have) - 1);
            int32_t ahead;
            std::memcpy(&ahead, next, 4);
            if (files_.keysFromCopies && ahead >= 1 && ahead <= n_) {
                const char* copy = copies_->Copy(static_cast<size_t>(ahead - 1));
                __builtin_prefetch(copy + files_.copyAt[0]);
                __builtin_prefetch(copy + files_.copyAt[0] + width1_ - 1);
                if (second_) __builtin_prefetch(copy + files_.copyAt[1]);
            }
        }
        // The record number of the new head is looked up in the source when
        // the head is taken, far into the source: asked for now.
        if (position >= 1 && position <= n_) __builtin_prefetch(&source_[static_cast<size_t>(position)]);
        return true;
    }

    // Whether pass a's head comes strictly before pass b's.
    [[gnu::always_inline]] bool Before(size_t a, size_t b) const {
        const Lead x = lead_[a], y = lead_[b];
        if (wholeInLeads_) {
            // A text first key of at most 32 bytes, and no second key: its
            // last sixteen bytes are kept as a second number, and the whole
            // order of two heads is worked out without a jump, as Tied()
            // decides it: a pass that has run out last, then the key, then
            // the lower-numbered pass.
            const Lead x2 = lead2_[a], y2 = lead2_[b];
            const uint64_t sa = spent_[a] != 0, sb = spent_[b] != 0;
#if defined(__x86_64__)
            // The whole order as one number of six words (spent, the key's
            // four, the pass), the smaller the one that comes first: the
            // borrow out of their difference.
            unsigned long long d;
            unsigned char c = _subborrow_u64(0, a, b, &d);
            c = _subborrow_u64(c, static_cast<uint64_t>(x2), static_cast<uint64_t>(y2), &d);
            c = _subborrow_u64(c, static_cast<uint64_t>(x2 >> 64), static_cast<uint64_t>(y2 >> 64), &d);
            c = _subborrow_u64(c, static_cast<uint64_t>(x), static_cast<uint64_t>(y), &d);
            c = _subborrow_u64(c, static_cast<uint64_t>(x >> 64), static_cast<uint64_t>(y >> 64), &d);
            c = _subborrow_u64(c, sa, sb, &d);
            return c != 0;
#else
            bool lt = (x < y) | ((x == y) & ((x2 < y2) | ((x2 == y2) & (a < b))));
            return (sa < sb) | ((sa == sb) & lt);
#endif
        }
        if (x != y) return x < y;
        return Tied(a, b);
    }

private:
    // Whether pass a's head comes strictly before pass b's once their leading
    // numbers are the same: a pass that has run out comes last; then by the
    // rest of key 1, then (identical key 1 bytes) by key 2, then the
    // lower-numbered pass.  One comparison of key 1 decides unless the keys
    // compare equal (the comparison is antisymmetric); equal text keys are
    // identical bytes.
    bool Tied(size_t a, size_t b) const {
        if (spent_[a] != spent_[b]) return spent_[b] != 0;
        if (spent_[a]) return a < b;
        if (textKey1_) {
            const uint64_t* x = rest_.data() + a * words1_;
            const uint64_t* y = rest_.data() + b * words1_;
            for (size_t word = 2; word < words1_; ++word)
                if (x[word] != y[word]) return x[word] < y[word];
        } else {
            int c = Compare(k1_.kind, head_[a], head_[b], k1_.width);
            if (c != 0) return k1_.descending ? c > 0 : c < 0;
        }
        if (second_ && (textKey1_ || std::memcmp(head_[a], head_[b], width1_) == 0)) {
            int d = Compare(second_->kind, head2_[a], head2_[b], second_->width);
            if (d != 0) return second_->descending ? d > 0 : d < 0;
        }
        return a < b;
    }

    const int32_t n_;
    const std::vector<int32_t>& source_;
    const MatchCopies* copies_;
    const KeyColumn& k1_;
    const KeyColumn* second_;
    PassFiles& files_;
    const size_t passes_, capacity_, width1_;
    const bool textKey1_;
    const size_t words1_;
    const bool wholeInLeads_;
    const uint64_t flip_;
    std::vector<const char*> head_, head2_;  // key 1, key 2
    const std::string noKey_;
    std::vector<Lead> lead_, lead2_;
    std::vector<uint64_t> rest_;
    std::vector<char> spent_;
    std::vector<int32_t> headRecord_;
};

// The merge of the passes into the target: a tournament over the passes'
// heads.  Each inner node keeps the pass that lost there, node 0 the winner;
// the winner's pass moves on and plays its way back up against the losers
// on its path alone.
SortResult MergePasses(SortWork& w, PassFiles& files) {
    const int32_t n = w.n;
    PassHeads heads(w, files);
    const size_t passes = heads.Passes();
    for (size_t p = 0; p < passes; ++p) heads.Advance(p);
    std::vector<size_t> loser(std::max<size_t>(passes, 1), 0), winner(2 * passes, 0);
    for (size_t p = 0; p < passes; ++p) winner[passes + p] = p;
    for (size_t node = passes; node-- > 1;) {
        size_t l = winner[2 * node], r = winner[2 * node + 1];
        bool rightWins = heads.Before(r, l);
        winner[node] = rightWins ? r : l;
        loser[node] = rightWins ? l : r;
    }
    loser[0] = passes > 1 ? winner[1] : 0;
    int32_t out = 0;
    if (w.from != nullptr) w.from->assign(static_cast<size_t>(n) + 1, 0);
    while (passes > 0 && out < n) {
        size_t p = loser[0];
        if (heads.Spent(p)) break;  // every pass has run out
        int32_t position = heads.Position(p);
        const PassReader& reader = files.readers[p];
        if (position < 1 || position > n) return w.Fail("The sort file " + reader.name + " is damaged.");
        w.target[static_cast<size_t>(++out)] = w.source[static_cast<size_t>(position)];
        if (w.from != nullptr) (*w.from)[static_cast<size_t>(out)] = position;
        if (!heads.Advance(p) && reader.offset < reader.length)
            return w.Fail("Cannot read the sort file " + reader.name + ".");
        // Which of the two goes on up is as likely one as the other: chosen
        // without a jump.
        size_t win = p;
        for (size_t node = (passes + p) / 2; node >= 1; node /= 2) {
            size_t l = loser[node];
            size_t swap = static_cast<size_t>(0) - static_cast<size_t>(heads.Before(l, win));
            size_t moved = (l ^ win) & swap;
            loser[node] = l ^ moved;
            win ^= moved;
        }
        loser[0] = win;
    }
    if (out != n) return w.Fail("The sort files ended early.");
    SortResult result;
    result.passes = static_cast<int>(passes);
    return result;
}

// Several passes: sorted chunks on disk, then merged.  However the sort is
// left (done, failed, or the run ended under it), its files go.
SortResult SortInPasses(SortWork& w, int32_t chunk) {
    PassFilesGuard guard;
    int32_t planned = (w.n + chunk - 1) / chunk;
    Status(2, "Sorting" + NumberText(w.n) + " records in" + NumberText(planned) + " passes");
    PassFiles files;
    PlanPassEntries(w, files);
    std::string failure = WritePasses(w, chunk, files);
    if (!failure.empty()) return w.Fail(failure);
    CloseReportDataFile(w.file);
    return MergePasses(w, files);
}

}  // namespace

SortResult SortMatches(std::string_view dataFileName, const std::vector<SortKey>& keys,
                       const std::vector<int32_t>& source, std::vector<int32_t>& target, int32_t n,
                       void (*statusBox)(), const MatchCopies* copies, std::vector<int32_t>* from) {
    SortResult result;
    if (from != nullptr) from->clear();
    if (target.size() < static_cast<size_t>(std::max(n, 0)) + 1) target.resize(static_cast<size_t>(n) + 1, 0);
    if (keys.empty() || keys[0].field == 0 || n < 1) return result;
    if (n < 2) {
        target[1] = source[1];
        if (from != nullptr) *from = {0, 1};
        return result;
    }
    SortPlan plan;
    if (!PlanSortKeys(dataFileName, keys, plan, result)) return result;
    if (plan.keyCount == 0) return result;
    ReportDataFile file;
    std::string dbName = DataFileNameOf(dataFileName);
    if (!OpenReportDataFile(file, dbName, plan.recordLength)) {
        result.ok = false;
        result.missing = dbName;
        return result;
    }
    SortWork w{file, plan, source, target, n, copies, from, {}};
    for (int k = 0; k < plan.keyCount; ++k) {
        w.columns[k].kind = plan.places[k].kind;
        w.columns[k].width = plan.places[k].width;
        w.columns[k].descending = plan.places[k].descending;
    }
    const int32_t chunk = ChunkEntries(plan);
    if (statusBox) statusBox();
    return chunk >= n ? SortInOnePass(w) : SortInPasses(w, chunk);
}
