// Record selection over a small data file: the value forms of the criteria,
// text and numeric tests, the two groups, deleted records, the quick index,
// Esc during the scan, the status box, and the criteria errors.
#include <gtest/gtest.h>
#include <unistd.h>

#include "../report-kit/REPORTKIT.h"
#include "KEYBOARD.h"
#include "SCREEN.h"
#include "SELECT.h"

using namespace testkit;
using namespace reportkit;

namespace {

const char* kForms = R"(
form CLIENT
  data
  field STATUS Text      3 2     store 1 protect -1
  field NAME   Text      4 20-39 indexed
  field CITY   Text      5 20-39
  field STATE  UpperText 6 20-21
  field AMOUNT Money     7 20-31
  field DUE    Date      8 20-29 indexed
  field KIND   ChoiceNumber 9 20-21 link KINDS LABEL
end
form KINDS
  data
  field STATUS Text 3 2 store 1 protect -1
  field LABEL  Text 4 20-39
end
form CRIT
  criteria
  field TOWN   Text      5 20-39
end
)";

struct Client {
    const char* name;
    const char* city;
    const char* state;
    double amount;
    const char* due;  // "" no date
    int kind;
    bool deleted;
};

const Client kClients[] = {
    {"SMITH", "NEW YORK", "TX", 100, "03-15-2026", 1, false},       // 1
    {"SMITHSON", "YORK", "LA", 150, "03-16-2026", 2, false},        // 2
    {"smith", " YORK", "NM", 200, "", 2, false},                    // 3
    {"BLACKSMITH", "BOSTON", "MA", 250, "01-01-2026", 1, false},    // 4
    {"JONES", "DALLAS", "TX", 99.99, "12-31-2025", 3, false},       // 5
    {"SMITH", "AUSTIN", "TX", 120, "03-15-2026", 1, true},          // 6 deleted
    {"MARTIN", "MIAMI", "FL", 200.01, "04-01-2026", 0, false},      // 7
};

struct SelectTest : ::testing::Test {
    TempDir dir;
    std::string old;
    Layout layout;
    void SetUp() override {
        UseHeadlessConsole("2026-03-15T10:00:00");
        ConsoleOpen();
        ASSERT_EQ(BuildLayouts(dir.path, kForms, {"CLIENT", "KINDS", "CRIT"}), "");
        char buf[4096];
        old = getcwd(buf, sizeof buf);
        ASSERT_EQ(chdir(dir.path.c_str()), 0);
        layout = LoadFixtureLayout("CLIENT.AFF");
        std::string data;
        for (const Client& c : kClients) {
            RecordBuilder r(layout);
            r.Put("NAME", c.name).Put("CITY", c.city).Put("STATE", c.state).PutDouble("AMOUNT", c.amount);
            if (*c.due)
                r.PutDate("DUE", c.due);
            else
                r.PutInt("DUE", -32767);
            r.PutInt("KIND", static_cast<int16_t>(c.kind));
            if (c.deleted) r.Deleted();
            data += r.bytes;
        }
        WriteFile("CLIENT.DB", data);
        WriteFile("KINDS.DB", "");
    }
    void TearDown() override { (void)chdir(old.c_str()); }

    // The quick index keys of a field over CLIENT.DB (entry 0 unused).
    std::vector<int16_t> IndexKeys(int field, int type) {
        LayoutSet set;
        set.layout = layout;
        EXPECT_TRUE(OpenRecordFile("CLIENT.DB", set));
        std::vector<int16_t> keys(1);
        for (int32_t r = 1; r <= set.file.records; ++r) {
            ReadSetRecord(set, r);
            keys.push_back(QuickIndexKey(type, FieldBytes(set, field)));
        }
        CloseReportDataFile(set.file);
        return keys;
    }

    // The records selected by a criteria text ("" when it failed).
    std::string Select(const std::string& criteria, SelectionStats* stats = nullptr,
                       BatchValues* batch = nullptr, const CriteriaFormValues* form = nullptr) {
        Layout l = layout;
        CriteriaTable table;
        BatchValues none;
        CriteriaError error;
        if (!criteria.empty() &&
            !ParseCriteria(criteria, l, table, batch ? *batch : none, form, DateToDays("03-15-2026"), error))
            return "error: " + error.lines.back();
        if (criteria.empty()) SetUpCriteriaTable(l, table);
        MatchList matches;
        std::string missing;
        if (!SelectRecords("CLIENT", CriteriaGroups(criteria), table, l, matches, missing, stats))
            return "missing " + missing;
        std::string s;
        EXPECT_EQ(matches[0], static_cast<int32_t>(matches.size()) - 1);
        for (size_t i = 1; i < matches.size(); ++i) s += (i > 1 ? " " : "") + std::to_string(matches[i]);
        return s;
    }
};

TEST_F(SelectTest, CriteriaSelectTheRightRecords) {
    struct {
        const char* criteria;
        const char* records;
    } cases[] = {
        {"", "1 2 3 4 5 7"},                                // no criteria: every live record
        {" NAME=SMITH ", "1 2 3"},                          // begins with, case ignored; not BLACKSMITH
        {" NAME=*SMITH ", "1 2 3 4"},                       // contains
        {" NAME=SM*TH ", "1 2 3 4"},                        // the text before the "*", anywhere
        {" NAME>M ", "7"},                                  // the operator does not matter for text
        {" NAME<MA ", "7"},
        {" AMOUNT>100  And AMOUNT<200 ", "1 2 3"},          // bounds are inclusive
        {" AMOUNT=200 ", "3"},
        {" STATE=TX  Or STATE=LA ", "1 2 5"},
        {" STATE=TX  And AMOUNT>100  Or NAME=MARTIN ", "1 7"},
        {" DUE<Today ", "1 3 4 5"},                         // up to today, and no date
        {" DUE>Today ", "1 2 7"},
        {" DUE<Today+1 ", "1 2 3 4 5"},                     // days after today
        {" DUE>Today - 73 ", "1 2 4 7"},                    // and before it: 01-01-2026 on
        {" DUE>01-02-2026  And DUE<Today+17 ", "1 2 7"},    // the next 17 days and the past
        {" DUE=03-15-2026 ", "1"},
        {" DUE<03-01-2026 ", "3 4 5"},                      // an upper bound alone takes empty dates too
        {" CITY=\" YORK\" ", "3"},                          // quotes keep the blank
        {" CITY=YORK ", "2"},
        {" KIND=Choice 2 ", "2 3"},
        {" KIND>2 ", "2 3 5"},
        {" name=jones ", "5"},                              // names are taken in capitals
        {" NAME= ", "1 2 3 4 5 7"},                         // an empty value is no criterion
    };
    for (const auto& c : cases) EXPECT_EQ(Select(c.criteria), c.records) << c.criteria;
}

// Text tests ignore the case of letters only: a byte that differs from a
// letter of the pattern by the case bit alone, but is no letter, does not
// match it.  Long patterns, and fields near the end of the record, are
// tested the same way.
TEST_F(SelectTest, TextTestsIgnoreTheCaseOfLettersOnly) {
    const char* states[] = {"TX", "tx", "tX", "T[", "t{", "T@", "\xD4X", "T`"};
    std::string data;
    for (const char* st : states) {
        RecordBuilder r(layout);
        r.Put("NAME", std::string("CASE ") + st).Put("CITY", "BLACKSMITHSON").Put("STATE", st);
        data += r.bytes;
    }
    WriteFile("CLIENT.DB", data);
    struct {
        const char* criteria;
        const char* records;
    } cases[] = {
        {" STATE=TX ", "1 2 3"},
        {" STATE=T[ ", "4"},      // '[' and '{' differ by the case bit
        {" STATE=t{ ", "5"},
        {" STATE=T@ ", "6"},      // '@' and '`' too
        {" STATE=T` ", "8"},
        {" NAME=case t ", "1 2 3 4 5 6 8"},
        {" NAME=CASE TX  Or STATE=T@ ", "1 2 3 6"},
        {" CITY=BLACKSMITHSON ", "1 2 3 4 5 6 7 8"},  // more than eight bytes
        {" CITY=BLACKSMITHSONS ", ""},                // longer than what is stored
    };
    for (const auto& c : cases) EXPECT_EQ(Select(c.criteria), c.records) << c.criteria;
}

// The scan's copies of the matches: only the parts asked for, packed, and put
// back in place by Unpack; the whole record when nothing is asked for or the
// parts come near it.
TEST_F(SelectTest, CopiesHoldTheWantedPartsOfEachMatch) {
    const std::string file = ReadFile("CLIENT.DB");
    const size_t length = static_cast<size_t>(layout.RecordLength);
    auto place = [&](const char* name) {
        const LayoutField& f = layout.fields[static_cast<size_t>(FieldIndexOf(name, layout))];
        return CopyPart{static_cast<size_t>(f.Position - 1), static_cast<size_t>(f.StoreLength), 0};
    };
    const CopyPart name = place("NAME"), state = place("STATE"), amount = place("AMOUNT");
    struct {
        std::vector<CopyPart> wanted;
        bool whole;
    } cases[] = {
        {{state, name, CopyPart{0, 1, 0}}, false},
        {{}, true},
        {{CopyPart{0, length, 0}, name}, true},
    };
    for (const auto& c : cases) {
        Layout l = layout;
        CriteriaTable table;
        BatchValues none;
        CriteriaError error;
        ASSERT_TRUE(ParseCriteria(" STATE=TX ", l, table, none, nullptr, DateToDays("03-15-2026"), error));
        MatchList matches;
        std::string missing;
        MatchCopies copies;
        copies.wanted = c.wanted;
        ASSERT_TRUE(SelectRecords("CLIENT", 1, table, l, matches, missing, nullptr, &copies));
        ASSERT_TRUE(copies.usable);
        ASSERT_EQ(copies.records, (std::vector<int32_t>{1, 5}));
        EXPECT_EQ(copies.Whole(), c.whole);
        EXPECT_EQ(copies.copyLength, c.whole ? length : 1 + name.length + state.length);
        size_t at = 0;
        EXPECT_EQ(copies.PackedAt(amount.at, amount.length, at), c.whole);
        for (size_t i = 0; i < copies.records.size(); ++i) {
            std::string_view record(file.data() + (static_cast<size_t>(copies.records[i]) - 1) * length, length);
            ASSERT_EQ(copies.Find(copies.records[i]), copies.Copy(i));
            for (const CopyPart& part : {name, state}) {
                ASSERT_TRUE(copies.PackedAt(part.at, part.length, at));
                EXPECT_EQ(std::string_view(copies.Copy(i) + at, part.length), record.substr(part.at, part.length));
            }
            std::string unpacked(length, '?');
            copies.Unpack(copies.Copy(i), unpacked.data());
            std::string expected = c.whole ? std::string(record) : std::string(length, '?');
            for (const CopyPart& part : {CopyPart{0, 1, 0}, name, state})
                expected.replace(part.at, part.length, record.substr(part.at, part.length));
            EXPECT_EQ(unpacked, expected);
        }
    }
}

// The scan's fast ways (tests on eight bytes a field, candidates settled a
// few records late, copies made behind the scan) select exactly what the
// plain rule selects: over a thousand varied records, a live record is
// listed, and copied, when and only when SelectionRule::Meets says so.
TEST_F(SelectTest, FastScanSelectsWhatThePlainRuleSelects) {
    const char* names[] = {"SMITH", "smith", "Smithson", "SM[TH", "sm{th", "JONES", "jo", "BLACKSMITHSON", "S", ""};
    const char* cities[] = {"YORK", "NEW YORK", "york", "DALLAS", "Y0RK"};
    const char* states[] = {"TX", "tx", "T[", "LA", "la", "\xD4X"};
    std::string data;
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % below;
    };
    const int n = 1000;
    for (int i = 0; i < n; ++i) {
        RecordBuilder r(layout);
        r.Put("NAME", names[next(10)]).Put("CITY", cities[next(5)]).Put("STATE", states[next(6)]);
        r.PutDouble("AMOUNT", next(300)).PutInt("DUE", static_cast<int16_t>(DateToDays("03-15-2026") - 20 + next(40)));
        r.PutInt("KIND", static_cast<int16_t>(next(4)));
        if (next(10) == 0) r.Deleted();
        data += r.bytes;
    }
    WriteFile("CLIENT.DB", data);
    const size_t length = static_cast<size_t>(layout.RecordLength);
    const LayoutField& nameField = layout.fields[static_cast<size_t>(FieldIndexOf("NAME", layout))];
    const CopyPart namePart{static_cast<size_t>(nameField.Position - 1), static_cast<size_t>(nameField.StoreLength), 0};
    struct {
        const char* criteria;
        bool wordTests;  // the fast way is the one taken
    } cases[] = {
        {"", true},
        {" NAME=SM ", true},
        {" NAME=sMiTh ", true},
        {" NAME=SM[ ", true},
        {" STATE=TX ", true},
        {" NAME=SM  And STATE=TX ", true},
        {" NAME=JO  Or STATE=LA ", true},
        {" NAME=*SON ", false},
        {" NAME=BLACKSMITHSON ", false},
        {" CITY=YORK  And AMOUNT>100 ", false},
        {" KIND=Choice 2  Or NAME=S ", false},
        {" DUE>Today ", false},
    };
    // The criteria table of a text (no criteria: the empty table).
    auto parse = [](const char* criteria, Layout& l, CriteriaTable& table) {
        BatchValues none;
        CriteriaError error;
        if (*criteria == '\0') SetUpCriteriaTable(l, table);
        return *criteria == '\0' || ParseCriteria(criteria, l, table, none, nullptr, DateToDays("03-15-2026"), error);
    };
    for (const auto& c : cases) {
        const int groups = CriteriaGroups(c.criteria);
        // The scan.
        Layout l = layout;
        CriteriaTable table;
        ASSERT_TRUE(parse(c.criteria, l, table)) << c.criteria;
        MatchList matches;
        std::string missing;
        SelectionStats stats;
        MatchCopies copies;
        copies.wanted = {CopyPart{0, 1, 0}, namePart};
        ASSERT_TRUE(SelectRecords("CLIENT", groups, table, l, matches, missing, &stats, &copies));
        EXPECT_EQ(stats.wordTests, c.wordTests) << c.criteria;
        // The plain rule over every record.
        Layout pl = layout;
        CriteriaTable plainTable;
        ASSERT_TRUE(parse(c.criteria, pl, plainTable));
        SearchPlan plan;
        BuildSearchPlan("CLIENT", groups, plainTable, pl, n, plan);
        const SelectionRule rule = MakeSelectionRule(plan, plainTable, pl, groups);
        MatchList expected(1, 0);
        for (int32_t r = 1; r <= n; ++r) {
            std::string_view record(data.data() + static_cast<size_t>(r - 1) * length, length);
            if (record[0] != kDeletedMark && rule.Meets(record)) expected.push_back(r);
        }
        expected[0] = static_cast<int32_t>(expected.size()) - 1;
        EXPECT_GT(expected[0], 0) << c.criteria;
        EXPECT_EQ(matches, expected) << c.criteria;
        ASSERT_TRUE(copies.usable) << c.criteria;
        ASSERT_EQ(copies.records, std::vector<int32_t>(expected.begin() + 1, expected.end())) << c.criteria;
        size_t at = 0;
        ASSERT_TRUE(copies.PackedAt(namePart.at, namePart.length, at));
        for (size_t i = 0; i < copies.records.size(); ++i) {
            size_t r = static_cast<size_t>(copies.records[i]);
            EXPECT_EQ(std::string_view(copies.Copy(i) + at, namePart.length),
                      std::string_view(data).substr((r - 1) * length + namePart.at, namePart.length))
                << c.criteria << " record " << r;
        }
    }
}

TEST_F(SelectTest, ValuesFromTheBatchFileAndTheCriteriaForm) {
    BatchValues batch;
    batch.lines = {" JONES ", "MARTIN"};
    EXPECT_EQ(Select(" NAME=Batch: NAMES.TXT ", nullptr, &batch), "5");
    EXPECT_EQ(batch.used, 1u);
    EXPECT_EQ(Select(" NAME=Batch: NAMES.TXT ", nullptr, &batch), "7");
    EXPECT_EQ(batch.used, 2u);
    CriteriaFormValues form;
    form.layout = LoadFixtureLayout("CRIT.AFF");
    form.values = {"", " BOSTON  "};
    EXPECT_EQ(Select(" CITY=Form; TOWN ", nullptr, nullptr, &form), "4");
    EXPECT_EQ(Select(" CITY=Form; CITY ", nullptr, nullptr, &form), "error: Bad Field Name!");
}

TEST_F(SelectTest, CriteriaErrors) {
    struct {
        const char* criteria;
        std::vector<std::string> lines;
        bool bell;
    } cases[] = {
        {" NAME=A  And CITY ", {" NAME=A  And CITY ", "             ^", "Incomplete Criteria!"}, false},
        {" NAME=A  Or TOWN=B ", {" NAME=A  Or TOWN=B ", "           ^", "Bad Field Name!"}, true},
        {" NAME ", {" NAME ", " ^", "Incomplete Criteria!"}, false},
        {" KIND=Choice ", {"Bad Choice Number!"}, false},
        {" KIND= ", {"Bad Choice Number!"}, false},
        {" CITY=Form; TOWN ", {"Form; TOWN", "    ^", "Bad Field Name!"}, false},
    };
    for (const auto& c : cases) {
        Layout l = layout;
        CriteriaTable table;
        BatchValues batch;
        CriteriaError error;
        EXPECT_FALSE(ParseCriteria(c.criteria, l, table, batch, nullptr, 0, error)) << c.criteria;
        EXPECT_EQ(error.lines, c.lines) << c.criteria;
        EXPECT_EQ(error.bell, c.bell) << c.criteria;
    }
}

TEST_F(SelectTest, QuickIndexReadsOnlyTheRecordsWithTheKey) {
    WriteFile("NAME.NDX", EncodeQuickIndex(IndexKeys(1, FieldKind::Text)));
    SelectionStats stats;
    // Records 1, 2 and 6 have the key of "SM"; the scan then reads the last
    // record.  "smith" has another key and is not reached.
    EXPECT_EQ(Select(" NAME=SM ", &stats), "1 2");
    EXPECT_EQ(stats.recordsRead, 4);
    // With " Or " no index is used.
    EXPECT_EQ(Select(" NAME=SM  Or NAME=JO ", &stats), "1 2 3 5");
    EXPECT_EQ(stats.recordsRead, 7);
    // A pattern with "*" and a one-letter pattern read everything.
    EXPECT_EQ(Select(" NAME=S* ", &stats), "1 2 3 4 5");
    EXPECT_EQ(stats.recordsRead, 7);
}

// An index of the header and one word per entry, with or without the end
// byte, counts its words; it is used when it has as many entries as the file
// has records (entry 0 included: the last record is read at the end of every
// indexed scan), and never when it has fewer.
TEST_F(SelectTest, AQuickIndexWithAnEntryPerRecordIsUsed) {
    const std::vector<int16_t> keys = IndexKeys(1, FieldKind::Text);
    const int32_t records = 7;
    ASSERT_EQ(keys.size(), 8u);
    struct {
        int32_t entries;
        bool endByte, used;
    } cases[] = {{6, true, false}, {6, false, false}, {7, true, true},
                 {7, false, true}, {8, true, true},   {8, false, true}};
    for (const auto& c : cases) {
        std::string bytes = EncodeQuickIndex(std::vector<int16_t>(keys.begin(), keys.begin() + c.entries));
        if (!c.endByte) bytes.pop_back();
        WriteFile("NAME.NDX", bytes);
        QuickIndex index;
        ASSERT_TRUE(LoadQuickIndex("NAME.NDX", index));
        EXPECT_EQ(index.Entries(), c.entries) << c.entries << " " << c.endByte;
        EXPECT_EQ(QuickIndexCovers(index, records), c.used) << c.entries << " " << c.endByte;
        SelectionStats stats;
        // Through the index "smith" (record 3) has another key than "SM".
        EXPECT_EQ(Select(" NAME=SM ", &stats), c.used ? "1 2" : "1 2 3") << c.entries << " " << c.endByte;
        EXPECT_EQ(stats.recordsRead, c.used ? 4 : 7) << c.entries << " " << c.endByte;
    }
}

TEST_F(SelectTest, NumericQuickIndexStartsAtItsBound) {
    WriteFile("DUE.NDX", EncodeQuickIndex(IndexKeys(FieldIndexOf("DUE", layout), FieldKind::Date)));
    SelectionStats stats;
    EXPECT_EQ(Select(" DUE=03-15-2026 ", &stats), "1");
    EXPECT_EQ(stats.recordsRead, 3);  // 1, 6 and the last
    EXPECT_EQ(Select(" DUE>03-16-2026 ", &stats), "2 7");
    EXPECT_EQ(stats.recordsRead, 2);
}

TEST(IndexScan, FindsTheFirstEntryThatMeetsTheMode) {
    QuickIndex index;
    index.keys = {0, 5, 3, 5, 9};
    struct {
        int start, key, mode, count, found;
    } cases[] = {{1, 5, 0, 4, 1}, {2, 5, 0, 3, 3}, {1, 6, 1, 4, 4}, {2, 4, -1, 3, 2},
                 {1, 9, 0, 3, 0}, {4, 9, 0, 1, 4}, {1, 10, 1, 4, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(IndexScan(index, c.start, c.key, c.mode, c.count), c.found)
            << c.start << " " << c.key << " " << c.mode << " " << c.count;
}

TEST_F(SelectTest, EscDuringTheScanEndsItWithNoMatches) {
    std::string one = testkit::ReadFile("CLIENT.DB").substr(0, static_cast<size_t>(layout.RecordLength));
    std::string data;
    for (int i = 0; i < 45; ++i) data += one;
    WriteFile("CLIENT.DB", data);
    // The first look at the keyboard (record 20) takes the x, the second
    // (record 40) the Esc.
    StuffKeys("x\x1B");
    SelectionStats stats;
    EXPECT_EQ(Select(" NAME=SMITH ", &stats), "");
    EXPECT_TRUE(stats.abandoned);
    EXPECT_EQ(stats.recordsRead, 39);
    EXPECT_EQ(ScreenRowText(2).substr(2, 31), " 0 matching records were found.");
    // Without a key the scan shows its progress every 20 records.
    EXPECT_EQ(Select(" NAME=SMITH "), std::string("1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 "
                                                  "26 27 28 29 30 31 32 33 34 35 36 37 38 39 40 41 42 43 44 45"));
}

TEST_F(SelectTest, StatusBoxTellsWhatWasFound) {
    EXPECT_EQ(Select(" NAME=SMITH "), "1 2 3");
    EXPECT_EQ(ScreenRowText(1), "\xDA" + std::string(78, '\xC4') + "\xBF");
    EXPECT_EQ(ScreenRowText(2).substr(0, 33), "\xB3  3 matching records were found.");
    EXPECT_EQ(ScreenAttr(2, 3), 112);
    EXPECT_EQ(ScreenAttr(2, 5), 48);
    EXPECT_EQ(ScreenRowText(5), "\xC0" + std::string(78, '\xC4') + "\xD9");
    EXPECT_EQ(Select(" NAME=X ").find("missing"), std::string::npos);
    ::unlink("CLIENT.DB");
    EXPECT_EQ(Select(" NAME=X "), "missing CLIENT.DB");
}

}  // namespace
