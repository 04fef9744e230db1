// Sorting the matches: the keys of the field entries, the quick sort's order
// of equal keys, two keys in either direction by type, and the sort in
// passes through temporary files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

#include "FILES.h"
#include "OUTKIT.h"
#include "QSORT.h"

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
                              SortResult* result = nullptr) {
        std::vector<int32_t> target(source.size(), 0);
        SortResult r = SortMatches("CLI.DB", SortKeysOf(entries, layout), source, target,
                                   static_cast<int32_t>(source.size()) - 1);
        EXPECT_TRUE(r.ok) << r.missing << r.error;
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
