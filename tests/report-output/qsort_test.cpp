// Sorting the matches: the keys of the field entries, the quick sort's order
// of equal keys, two keys in either direction by type, and the sort in
// passes through temporary files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>

#include "FILES.h"
#include "OUTKIT.h"
#include "QSORT.h"
#include "SELECT.h"

using outkit::FieldSpec;
using reportkit::RecordBuilder;

namespace {

const std::vector<FieldSpec> kFields = {{"NAME", FieldKind::Text, 6},
                                        {"CITY", FieldKind::Text, 6},
                                        {"DUE", FieldKind::Date, 2},
                                        {"FEE", FieldKind::Money, 8, 2}};

struct Row {
    const char* name;
    const char* city;
    const char* due;
    double fee;
};

class Sorting : public ::testing::Test {
protected:
    outkit::InFolder folder;
    Layout layout;
    void SetUp() override { unsetenv("VOSK_STRING_SPACE"); }
    void TearDown() override { unsetenv("VOSK_STRING_SPACE"); }
    void Write(const std::vector<Row>& rows) {
        layout = outkit::WriteLayout("CLI", kFields);
        std::vector<std::string> records;
        for (const Row& r : rows)
            records.push_back(RecordBuilder(layout).Put("NAME", r.name).Put("CITY", r.city).PutDate("DUE", r.due).PutDouble("FEE", r.fee).bytes);
        outkit::WriteRecords("CLI", records);
    }
    std::vector<int32_t> Sort(const std::vector<std::string>& entries, std::vector<int32_t> source,
                              SortResult* result = nullptr, const MatchCopies* copies = nullptr) {
        std::vector<int32_t> target(source.size(), 0), from;
        const int32_t n = static_cast<int32_t>(source.size()) - 1;
        SortResult r = SortMatches("CLI.DB", SortKeysOf(entries, layout), source, target, n, nullptr, copies, &from);
        EXPECT_TRUE(r.ok) << r.missing << r.error;
        // Where each sorted entry came from: every place of the source once.
        if (r.passes > 0) {
            EXPECT_EQ(from.size(), source.size());
            std::vector<bool> seen(source.size(), false);
            for (int32_t i = 1; i <= n && static_cast<size_t>(i) < from.size(); ++i) {
                int32_t at = from[static_cast<size_t>(i)];
                bool fresh = at >= 1 && at <= n && !seen[static_cast<size_t>(at)];
                EXPECT_TRUE(fresh) << "entry " << i;
                if (!fresh) break;
                seen[static_cast<size_t>(at)] = true;
                EXPECT_EQ(target[static_cast<size_t>(i)], source[static_cast<size_t>(at)]) << "entry " << i;
            }
        }
        if (result) *result = r;
        return {target.begin() + 1, target.end()};
    }
};

TEST(SortKeys, TakenFromTheFieldEntries) {
    Layout layout;
    DecodeLayout(outkit::LayoutBytes(kFields), layout);
    struct Case {
        std::vector<std::string> entries;
        std::vector<std::pair<int, bool>> keys;  // field, descending
    } cases[] = {
        {{"NAME Sorted", "CITY Reverse"}, {{1, false}, {2, true}}},
        {{"NAME Grouped Sorted"}, {{1, false}}},
        {{"NAME Grouped", "CITY Grouped", "DUE"}, {{1, false}}},
        {{"NAME Grouped", "CITY Grouped Sorted"}, {{1, false}, {2, false}}},
        {{"NAME", "FEE Reverse", "CITY Sorted", "DUE Sorted"}, {{4, true}, {2, false}}},
        {{"NOSUCH Sorted", "CITY Sorted"}, {{2, false}}},
        {{"NAME Sorted Reverse"}, {{1, false}, {1, true}}},
        {{"NAME", "CITY"}, {}},
    };
    for (const Case& c : cases) {
        std::vector<SortKey> keys = SortKeysOf(c.entries, layout);
        std::vector<std::pair<int, bool>> got;
        for (const SortKey& k : keys) got.emplace_back(k.field, k.descending);
        EXPECT_EQ(got, c.keys) << c.entries[0];
    }
}

TEST_F(Sorting, EqualKeysComeOutInTheQuickSortsOrder) {
    // Records 1..5 named B A B A A: the procedure leaves the As as records
    // 4, 2, 5 and the Bs as 1, 3 (traced by hand).
    Write({{"B", "", "", 0}, {"A", "", "", 0}, {"B", "", "", 0}, {"A", "", "", 0}, {"A", "", "", 0}});
    EXPECT_EQ(Sort({"NAME Sorted"}, {5, 1, 2, 3, 4, 5}), (std::vector<int32_t>{4, 2, 5, 1, 3}));
}

// The quick sort written plainly over entry numbers, the keys looked up by
// number: the order (ties included) SortIndex must give.
void PlainSortIndex(const KeyColumn& key, std::vector<int32_t>& index, int32_t first, int32_t count, bool fill) {
    auto compare = [&](int32_t a, int32_t b) {
        const char* x = key.bytes.data() + static_cast<size_t>(a - 1) * static_cast<size_t>(key.width);
        const char* y = key.bytes.data() + static_cast<size_t>(b - 1) * static_cast<size_t>(key.width);
        auto order = [](auto u, auto v) { return u < v ? -1 : (v < u ? 1 : 0); };
        if (key.kind == 1) {
            int16_t u, v;
            std::memcpy(&u, x, 2), std::memcpy(&v, y, 2);
            return order(u, v);
        }
        if (key.kind == 3) {
            double u, v;
            std::memcpy(&u, x, 8), std::memcpy(&v, y, 8);
            return order(u, v);
        }
        int c = std::memcmp(x, y, static_cast<size_t>(key.width));
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    };
    auto before = [&](int32_t a, int32_t b) { return key.descending ? compare(a, b) > 0 : compare(a, b) < 0; };
    int32_t lo = first, hi = first + count;
    if (fill)
        for (int32_t i = lo; i <= hi; ++i) index[static_cast<size_t>(i)] = i;
    std::vector<std::pair<int32_t, int32_t>> stack;
    for (;;) {
        int32_t mid = (lo + hi) / 2, i = lo, j = hi;
        do {
            while (before(index[static_cast<size_t>(i)], index[static_cast<size_t>(mid)])) ++i;
            while (before(index[static_cast<size_t>(mid)], index[static_cast<size_t>(j)])) --j;
            if (j < i) break;
            if (i < j) {
                std::swap(index[static_cast<size_t>(i)], index[static_cast<size_t>(j)]);
                mid = mid == i ? j : (mid == j ? i : mid);
            }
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

TEST(SortIndexOrder, EveryKindWidthAndDirectionGivesThePlainSortsOrder) {
    // Few distinct keys, so that most entries tie; text keys differ only in
    // their last bytes too, past any part a sort might compare first.
    struct Case {
        int kind, width;
    } cases[] = {{0, 1}, {0, 5}, {0, 8}, {0, 12}, {0, 13}, {0, 26}, {0, 32}, {0, 37}, {0, 40}, {1, 2}, {3, 8}};
    std::mt19937 random(17);
    for (const Case& c : cases) {
        for (bool descending : {false, true}) {
            KeyColumn key;
            key.kind = c.kind;
            key.width = c.width;
            key.descending = descending;
            const int32_t n = 3000;
            key.bytes.assign(static_cast<size_t>(n) * static_cast<size_t>(c.width), ' ');
            for (int32_t e = 0; e < n; ++e) {
                char* k = key.bytes.data() + static_cast<size_t>(e) * static_cast<size_t>(c.width);
                if (c.kind == 1) {
                    int16_t v = static_cast<int16_t>(static_cast<int>(random() % 40) - 20);
                    std::memcpy(k, &v, 2);
                } else if (c.kind == 3) {
                    double v = static_cast<double>(static_cast<int>(random() % 40) - 20) / 4;
                    std::memcpy(k, &v, 8);
                } else {
                    k[0] = static_cast<char>("AB\xE9"[random() % 3]);
                    k[c.width - 1] = static_cast<char>("xy\x80"[random() % 3]);
                    if (c.width > 20) k[20] = static_cast<char>('a' + random() % 2);
                }
            }
            std::vector<int32_t> got(static_cast<size_t>(n) + 1, 0), want = got;
            SortIndex(key, got, 1, n - 1, true);
            PlainSortIndex(key, want, 1, n - 1, true);
            EXPECT_EQ(got, want) << "kind " << c.kind << " width " << c.width << " descending " << descending;
            // A part of an index already in an order of its own, as the
            // second key sorts runs of equal first keys.
            std::vector<int32_t> part = want;
            std::reverse(part.begin() + 100, part.begin() + 900);
            got = want = part;
            SortIndex(key, got, 100, 799, false);
            PlainSortIndex(key, want, 100, 799, false);
            EXPECT_EQ(got, want) << "part: kind " << c.kind << " width " << c.width;
        }
    }
}

TEST_F(Sorting, TwoKeysByTypeInEitherDirection) {
    Write({{"SMITH", "Austin", "02-01-2026", 10},
           {"ADAMS", "Waco", "12-31-2025", -5},
           {"SMITH", "Waco", "01-15-2026", 250},
           {"ADAMS", "Dallas", "01-02-2026", -100},
           {"JONES", "Austin", "11-30-2025", 0}});
    std::vector<int32_t> all = {5, 1, 2, 3, 4, 5};
    EXPECT_EQ(Sort({"NAME Sorted", "CITY Reverse"}, all), (std::vector<int32_t>{2, 4, 5, 3, 1}));
    // Dates by day number: 11-30-2025 before 12-31-2025 before 2026.
    EXPECT_EQ(Sort({"DUE Sorted"}, all), (std::vector<int32_t>{5, 2, 4, 3, 1}));
    EXPECT_EQ(Sort({"FEE Sorted"}, all), (std::vector<int32_t>{4, 2, 5, 1, 3}));
    EXPECT_EQ(Sort({"FEE Reverse"}, all), (std::vector<int32_t>{3, 1, 5, 2, 4}));
    // A subset: the target gets the source's record numbers.
    EXPECT_EQ(Sort({"NAME Sorted"}, {2, 3, 4}), (std::vector<int32_t>{4, 3}));
}

TEST_F(Sorting, OneMatchNeedsNoFile) {
    std::vector<int32_t> target = {1, 0};
    SortResult r = SortMatches("NOFILE.DB", {{1, false}}, {1, 7}, target, 1);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(target[1], 7);
}

TEST_F(Sorting, PassesGiveTheOrderOfOnePassAndLeaveNoFiles) {
    std::vector<Row> rows;
    std::vector<std::string> names;
    for (int i = 0; i < 95; ++i) names.push_back(std::string(1, static_cast<char>('A' + (i * 37) % 26)) +
                                                 std::to_string(1000 + (i * 53) % 95));
    for (const std::string& n : names) rows.push_back({n.c_str(), "", "", 0});
    Write(rows);
    std::vector<int32_t> all = {95};
    for (int i = 1; i <= 95; ++i) all.push_back(i);
    SortResult one, many;
    std::vector<int32_t> inMemory = Sort({"NAME Sorted", "DUE Sorted"}, all, &one);
    EXPECT_EQ(one.passes, 1);

    testkit::WriteFile("$QPass7.Tmp", "left from an earlier run");
    // Chunks of 10: (string space - 5000) / (6 + 2 + 12).
    setenv("VOSK_STRING_SPACE", "5200", 1);
    std::vector<int32_t> passes = Sort({"NAME Sorted", "DUE Sorted"}, all, &many);
    // Ten passes planned; with a second key every chunk but the last leaves
    // its last run of equal first keys (here one record) to the next.
    EXPECT_EQ(many.passes, 11);
    EXPECT_EQ(passes, inMemory);
    EXPECT_TRUE(ListFiles("$QPass*.Tmp").empty());
    EXPECT_EQ(ScreenRowText(2).substr(2, 31), "Sorting 95 records in 10 passes");
    EXPECT_EQ(ScreenRowText(3).substr(2, 23), "Processing pass 11. . .");
}

// Where no two entries have the same keys, the merge of the passes gives the
// one-pass order for every kind of first key, in either direction, with
// and without a second key.
TEST_F(Sorting, PassesAgreeWithOnePassForEveryKindAndDirection) {
    const char* cities[] = {"Austin", "Waco", "Dallas", "Tyler"};
    std::vector<std::string> names, dues;
    std::vector<Row> rows;
    for (int i = 0; i < 95; ++i) {
        int k = (i * 37) % 95;
        names.push_back(std::string(1, static_cast<char>('A' + k % 26)) + std::to_string(1000 + k));
        char due[11];
        std::snprintf(due, sizeof due, "%02d-%02d-2026", 1 + k / 28, 1 + k % 28);
        dues.push_back(due);
    }
    for (int i = 0; i < 95; ++i)
        rows.push_back({names[static_cast<size_t>(i)].c_str(), cities[i % 4], dues[static_cast<size_t>(i)].c_str(),
                        ((i * 61) % 95 - 40) * 1.25});
    Write(rows);
    std::vector<int32_t> all = {95};
    for (int i = 1; i <= 95; ++i) all.push_back(i);
    const std::vector<std::vector<std::string>> cases = {
        {"NAME Reverse"}, {"FEE Sorted"}, {"FEE Reverse"}, {"DUE Reverse", "NAME Sorted"}, {"CITY Sorted", "FEE Reverse"},
        {"CITY Reverse", "DUE Sorted"}};
    // The scan's copies of the records: the passes then hold positions
    // alone and the merge reads the keys from the copies.
    Layout scanned = layout;
    CriteriaTable table;
    SetUpCriteriaTable(scanned, table);
    MatchList matches;
    MatchCopies copies;
    std::string missing;
    ASSERT_TRUE(SelectRecords("CLI", 1, table, scanned, matches, missing, nullptr, &copies));
    ASSERT_EQ(matches, all);
    ASSERT_TRUE(copies.usable);
    for (const auto& keys : cases) {
        unsetenv("VOSK_STRING_SPACE");
        SortResult one, many, manyCopied;
        std::vector<int32_t> inMemory = Sort(keys, all, &one);
        setenv("VOSK_STRING_SPACE", "5200", 1);
        std::vector<int32_t> passes = Sort(keys, all, &many);
        std::vector<int32_t> passesCopied = Sort(keys, all, &manyCopied, &copies);
        EXPECT_EQ(one.passes, 1) << keys[0];
        EXPECT_GT(many.passes, 3) << keys[0];
        EXPECT_EQ(manyCopied.passes, many.passes) << keys[0];
        EXPECT_EQ(passes, inMemory) << keys[0];
        EXPECT_EQ(passesCopied, inMemory) << keys[0];
    }
}

TEST_F(Sorting, EqualKeysAcrossPassesTakeTheLowerPassFirst) {
    std::vector<Row> rows(30, Row{"SAME", "", "", 0});
    Write(rows);
    std::vector<int32_t> all = {30};
    for (int i = 1; i <= 30; ++i) all.push_back(i);
    setenv("VOSK_STRING_SPACE", "5120", 1);  // chunks of 10
    SortResult r;
    std::vector<int32_t> out = Sort({"NAME Sorted"}, all, &r);
    EXPECT_EQ(r.passes, 3);
    for (size_t i = 0; i < out.size(); ++i) EXPECT_EQ((out[i] - 1) / 10, static_cast<int32_t>(i) / 10) << i;
}

// A key of 32 bytes of 0xFF reads, for the merge, like a pass that has run
// out: the passes still holding such keys must not be taken for finished.
TEST(SortingLongKeys, HighestKeysAreNotTakenForFinishedPasses) {
    outkit::InFolder folder;
    Layout layout = outkit::WriteLayout("KEY", {{"CODE", FieldKind::Text, 32}});
    std::vector<std::string> records;
    for (int i = 1; i <= 30; ++i)
        records.push_back(RecordBuilder(layout)
                              .Put("CODE", i % 3 == 0 ? std::string(32, '\xFF') : "C" + std::to_string(100 - i))
                              .bytes);
    outkit::WriteRecords("KEY", records);
    std::vector<int32_t> all = {30};
    for (int i = 1; i <= 30; ++i) all.push_back(i);
    std::vector<int32_t> target(31, 0);
    setenv("VOSK_STRING_SPACE", "5380", 1);  // chunks of 10
    SortResult r = SortMatches("KEY.DB", SortKeysOf({"CODE Sorted"}, layout), all, target, 30);
    unsetenv("VOSK_STRING_SPACE");
    ASSERT_TRUE(r.ok) << r.error;
    // The 20 ordinary keys in order (the later records have the lower
    // keys), then the ten highest.
    EXPECT_EQ(r.passes, 3);
    for (int i = 1; i <= 30; ++i) {
        int32_t e = target[static_cast<size_t>(i)];
        EXPECT_EQ(e % 3 == 0, i > 20) << i;
        if (i > 1 && i <= 20) {
            EXPECT_LT(e, target[static_cast<size_t>(i - 1)]) << i;
        }
    }
}

}  // namespace

namespace {

TEST_F(Sorting, AFailedPassLeavesNoFiles) {
    std::vector<Row> rows(30, Row{"X", "", "", 0});
    Write(rows);
    std::vector<int32_t> all = {30};
    for (int i = 1; i <= 30; ++i) all.push_back(i);
    setenv("VOSK_STRING_SPACE", "5120", 1);
    ASSERT_EQ(mkdir("$QPass3.Tmp", 0755), 0);  // the third pass cannot be written
    std::vector<int32_t> target(31, 0);
    SortResult r = SortMatches("CLI.DB", {{1, false}}, all, target, 30);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "Cannot create the sort file $QPass3.Tmp.");
    EXPECT_FALSE(testkit::Exists("$QPass1.Tmp"));
    EXPECT_FALSE(testkit::Exists("$QPass2.Tmp"));
}

}  // namespace
