// Column values: the text of every field type in a placeholder, the masks
// and "%" overflow, expressions, related columns and the column setup.
#include <gtest/gtest.h>

#include "COLVALS.h"
#include "OUTKIT.h"

using outkit::FieldSpec;
using reportkit::RecordBuilder;

namespace {

// Checks the text that report columns print, from a single field's value up to fields taken from
// linked records. The first tests need no files: Sheet decodes a layout from the list below, a
// test puts a record in set 1, and ColumnValue leaves the printed text in the column. The look-up
// tests write layout, data and index files to a scratch folder, open and link them and parse the
// related columns. Then, for each line, they read a record, call StartDataLine and ask for the
// columns.
const std::vector<FieldSpec> kFields = {
    {"NAME", FieldKind::Text, 10},       {"COUNT", FieldKind::Integer, 2},
    {"AMOUNT", FieldKind::Double, 8, 2}, {"FEE", FieldKind::Money, 8, 2},
    {"BIG", FieldKind::Double, 8},       {"DUE", FieldKind::Date, 2},
    {"PHONE", FieldKind::Phone, 10},     {"SSN", FieldKind::SocialSecurity, 9},
    {"ZIP", FieldKind::Zip, 9},          {"ZERO", FieldKind::Integer, 2},
    {"DISCOUNT", FieldKind::Double, 8},  {"QTY", FieldKind::DigitText, 4},
};

// values points to the sets of the same object, so a Sheet must stay where it was made and not be
// copied.
struct Sheet {
    LayoutSets sets;
    ColumnValues values;
    Sheet() {
        Layout layout;
        DecodeLayout(outkit::LayoutBytes(kFields), layout);
        sets[1].layout = layout;
        values.sets = &sets;
    }
    void Use(const std::string& record) { sets[1].record = record; }
    RecordBuilder Record() { return RecordBuilder(sets[1].layout); }
    // A new column for each call carries no text over from an earlier one;
    // ADateColumnForgetsThePreviousDate keeps one column on purpose.
    std::string Column(const std::string& field, int width, const std::string& expression = "") {
        ReportColumn c;
        c.field = FieldIndexOf(field, sets[1].layout);
        c.width = width;
        c.expression = expression;
        ColumnValue(values, c);
        return c.text;
    }
};

TEST(ColumnValues, EachTypeInItsPlaceholder) {
    Sheet s;
    s.Use(s.Record()
              .Put("NAME", "SMITH")
              .PutInt("COUNT", 12345)
              .PutDouble("AMOUNT", -1234.5)
              .PutDouble("FEE", 5)
              .PutDouble("BIG", 1234567)
              .PutDate("DUE", "03-14-2026")
              .Put("PHONE", "2145551234")
              .Put("SSN", "123456789")
              .Put("ZIP", "750011234")
              .Put("QTY", "7")
              .bytes);
    // Numbers are set to the right, and one that does not fit becomes percent signs; text is set
    // to the left and cut. 1,234,567 has nine characters, yet BIG overflows at width 9 and needs
    // 10, while COUNT prints the six characters of 12,345 in just 6. The ZIP gets its hyphen at
    // width 10, but at 9 the bare digits appear.
    struct Case {
        const char* field;
        int width;
        const char* text;
    } cases[] = {
        {"NAME", 8, "SMITH   "},     {"NAME", 3, "SMI"},
        {"COUNT", 6, "12,345"},      {"COUNT", 8, "  12,345"},
        {"BIG", 6, "%%%%%%"},        {"BIG", 9, "%%%%%%%%%"}, {"BIG", 10, " 1,234,567"},
        {"AMOUNT", 10, " -1,234.50"}, {"AMOUNT", 8, "%%%%%%%%"},
        {"FEE", 5, "$5.00"},         {"FEE", 9, "    $5.00"},
        {"DUE", 10, "03-14-2026"},   {"DUE", 12, "03-14-2026  "},
        {"PHONE", 14, "(214) 555-1234"}, {"PHONE", 9, "(214) 555"},
        {"SSN", 11, "123-45-6789"},  {"ZIP", 10, "75001-1234"},
        {"ZIP", 9, "750011234"},     {"QTY", 3, "7  "},
    };
    for (const Case& c : cases) EXPECT_EQ(s.Column(c.field, c.width), c.text) << c.field << " " << c.width;
}

TEST(ColumnValues, BlankFormsAndWidthOne) {
    Sheet s;
    s.Use(s.Record().PutInt("DUE", -32767).Put("ZIP", "75001").bytes);
    // -32767 is stored for a blank date. Its hyphens and the 19 are still printed, and a narrower
    // column cuts that text; GroupFieldText below keeps the 19 but not the hyphens.
    EXPECT_EQ(s.Column("DUE", 10), "  -  -19  ");
    EXPECT_EQ(s.Column("DUE", 6), "  -  -");
    EXPECT_EQ(s.Column("ZIP", 10), "75001     ");
    EXPECT_EQ(GroupFieldText(s.sets, FieldIndexOf("DUE", s.sets[1].layout), 10), "    19    ");
    for (int v : {0, 9, 10}) {
        s.Use(s.Record().PutInt("COUNT", static_cast<int16_t>(v)).bytes);
        EXPECT_EQ(s.Column("COUNT", 1), v == 10 ? "%" : std::to_string(v));
    }
}

TEST(ColumnValues, ADateColumnForgetsThePreviousDate) {
    Sheet s;
    ReportColumn c;
    // One column object serves both records, so c.text still holds 01-02-2026 when the blank date
    // arrives.
    c.field = FieldIndexOf("DUE", s.sets[1].layout);
    c.width = 10;
    s.Use(s.Record().PutDate("DUE", "01-02-2026").bytes);
    ColumnValue(s.values, c);
    EXPECT_EQ(c.text, "01-02-2026");
    s.Use(s.Record().PutInt("DUE", -32767).bytes);
    ColumnValue(s.values, c);
    EXPECT_EQ(c.text, "  -  -19  ");
}

TEST(ColumnValues, MasksOfTheNumberTypes) {
    // A mask is as wide as its column: ####,.## fills width 8, the comma taking a position of its
    // own. -12345 would need the ten characters of -12,345.00, so it overflows there. Width 0
    // leaves an empty mask and counts as overflow.
    struct Case {
        int type, decimals, width;
        double value;
        const char* mask;
        bool overflow;
    } cases[] = {
        {FieldKind::Integer, 0, 6, 12345, "#####,", false},
        {FieldKind::Double, 0, 6, 1234567, "#####,", true},
        {FieldKind::Double, 2, 8, 123.4, "####,.##", false},
        {FieldKind::Double, 2, 8, -12345, "####,.##", true},
        {FieldKind::Money, 2, 9, 5, "$$###,.##", false},
        {FieldKind::Money, 2, 5, 999999, "$$.##", false},
        {FieldKind::Integer, 0, 0, 1, "", true},
    };
    for (const Case& c : cases) {
        NumberMaskResult r = NumberMask(c.type, c.decimals, c.width, c.value);
        EXPECT_EQ(r.mask, c.mask) << c.value;
        EXPECT_EQ(r.overflow, c.overflow) << c.value;
    }
}

TEST(ColumnValues, ExpressionsRunLeftToRight) {
    Sheet s;
    s.Use(s.Record().PutDouble("AMOUNT", 100).PutDouble("DISCOUNT", 6).PutInt("ZERO", 0).Put("QTY", "4").bytes);
    // Terms apply in order, without precedence: + DISCOUNT * 2 is (100 + 6) * 2 = 212, not 112.
    // Dividing by zero gives 0, and an unknown field adds nothing. Where an operand is due, en
    // ends the expression, so / 4 + en + 1000 stays at 25.
    struct Case {
        const char* expression;
        double value;
    } cases[] = {
        {"* 1.06 - DISCOUNT", 100},  // (100 * 1.06) - 6
        {"+ DISCOUNT * 2", 212},
        {"/ ZERO", 0},
        {"/ 4 + en + 1000", 25},
        {"+ NOSUCH", 100},
        {"* QTY", 400},
        {"* 2 en + 3", 203},  // "en" ends only where a term's operand is read
        {"*2 + 3", 203},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(EvaluateExpression(100, c.expression, s.sets), c.value) << c.expression;
    // A text column with an expression prints the result as a number.
    EXPECT_EQ(s.Column("QTY", 6, "* 2.5"), " 10   ");
    EXPECT_EQ(s.Column("AMOUNT", 10, "* 1.06 - DISCOUNT"), "    100.00");
}

TEST(ColumnSetup, ColumnsGroupFieldsAndTotals) {
    Layout layout;
    DecodeLayout(outkit::LayoutBytes(kFields), layout);
    ReportColumns cols;
    std::string bad;
    ASSERT_TRUE(SetUpColumns({"NAME Grouped Page", "AMOUNT - DISCOUNT * 2", "COUNT", "Related NAME Field 2"},
                             {{2, "AMOUNT"}, {3, "NOSUCH"}}, layout, cols, bad));
    // Four entries give three columns, because the grouped entry NAME becomes a group and has no
    // column.
    ASSERT_EQ(cols.columns.size(), 3u);
    EXPECT_EQ(cols.columns[0].expression, "* 2");
    // A related entry has no field of its own, so field is 0 and the words after Related are kept
    // for ParseRelatedColumns.
    EXPECT_EQ(cols.columns[2].field, 0);
    EXPECT_EQ(cols.columns[2].related, "NAME Field 2");
    ASSERT_EQ(cols.groups.size(), 1u);
    EXPECT_EQ(cols.groups[0].field, 1);
    EXPECT_TRUE(cols.pagePerGroup);
    ASSERT_EQ(cols.totals.size(), 2u);
    EXPECT_EQ(cols.totals[0].column, 1);  // entry 2 less one grouped entry
    EXPECT_EQ(cols.totals[1].field, 0);
    EXPECT_EQ(cols.totals[1].column, 3);  // not found: keeps its entry number
    // An unknown total is kept with field 0, but an unknown column name fails the setup and is
    // handed back in bad.
    EXPECT_FALSE(SetUpColumns({"NAME", "NAMES Sorted"}, {}, layout, cols, bad));
    EXPECT_EQ(bad, "NAMES");
}

// A return file whose CLIENT field names the client form (related columns
// through a quick index) and whose STATUS is a choice number of STATUS.
class RelatedColumns : public ::testing::Test {
protected:
    // Declared first, so the working directory is set before any file is written by its bare name,
    // and the folder outlives the sets that open files in it.
    outkit::InFolder folder;
    LayoutSets sets;
    ColumnValues values;
    std::vector<ReportColumn> columns;

    void SetUp() override {
        Layout client = outkit::WriteLayout(
            "CLIENT", {{"ACCT", FieldKind::Text, 4, 0, "", 0, 1}, {"CNAME", FieldKind::Text, 12}, {"CITY", FieldKind::Text, 8}});
        outkit::WriteRecords("CLIENT", {RecordBuilder(client).Put("ACCT", "A100").Put("CNAME", "Adams").Put("CITY", "Austin").bytes,
                                        RecordBuilder(client).Put("ACCT", "B200").Put("CNAME", "Baker").Put("CITY", "Dallas").bytes,
                                        RecordBuilder(client).Put("ACCT", "B210").Put("CNAME", "Brown").Put("CITY", "Waco").bytes});
        // Entry 0 belongs to no record, so entry r is the key of record r. B200 and B210 get the
        // same key, made of their first two characters, so finding B210 takes a comparison of the
        // whole account.
        std::vector<int16_t> keys = {0};
        for (const char* k : {"A100", "B200", "B210"}) keys.push_back(QuickIndexKey(FieldKind::Text, k));
        testkit::WriteFile("ACCT.NDX", EncodeQuickIndex(keys));
        Layout status = outkit::WriteLayout("STATUS", {{"SNAME", FieldKind::Text, 10}});
        outkit::WriteRecords("STATUS", {RecordBuilder(status).Put("SNAME", "Open").bytes,
                                        RecordBuilder(status).Put("SNAME", "Filed").bytes});
        Layout ret = outkit::WriteLayout("RET", {{"CLIENT", FieldKind::Linked, 4, 0, "CLIENT", 1},
                                                 {"STATUS", FieldKind::ChoiceNumber, 2, 0, "STATUS", 1}});
        outkit::WriteRecords("RET", {RecordBuilder(ret).Put("CLIENT", "B210").PutInt("STATUS", 2).bytes,
                                     RecordBuilder(ret).Put("CLIENT", "C999").PutInt("STATUS", 0).bytes});
        ASSERT_TRUE(ReadLayout("RET", sets[1].layout));
        ASSERT_TRUE(OpenRecordFile("RET.DB", sets[1]));
        std::string missing;
        // RET is set 1, CLIENT set 2 and STATUS set 3; the tests below rely on these numbers.
        ASSERT_EQ(LoadLinkedSets(sets, "RET.DB", missing), 3) << missing;
        values.sets = &sets;
        values.dataFileName = "RET.DB";
        for (const char* e : {"Related CLIENT Field 2", "Related CLIENT Field 3", "STATUS", "Related STATUS Field 1"}) {
            ReportColumn c;
            if (std::string(e).rfind("Related", 0) == 0)
                c.related = std::string(e).substr(8);
            else
                c.field = 2;
            c.width = 8;
            columns.push_back(c);
        }
        // Runs after the sets are loaded and the columns are complete, as it fills in shownField
        // and linkedRecords for each related column.
        ParseRelatedColumns(values, columns);
    }
    std::vector<std::string> Line(int record) {
        ReadSetRecord(sets[1], record);
        // Marks the change of record before any column is asked for. The columns themselves live
        // on between calls, so each old text has to be replaced.
        StartDataLine(values);
        std::vector<std::string> texts;
        for (ReportColumn& c : columns) {
            ColumnValue(values, c);
            texts.push_back(c.text);
        }
        return texts;
    }
};

TEST_F(RelatedColumns, TheLinkedRecordFillsEveryColumnOfItsForm) {
    EXPECT_EQ(columns[0].shownField, 2);
    EXPECT_EQ(columns[0].linkedRecords, 3);
    // Account B210 is client record 3, which fills both client columns. Status 2 is Filed, whether
    // printed as a choice or as a related field.
    EXPECT_EQ((Line(1)), (std::vector<std::string>{"Brown   ", "Waco    ", "Filed   ", "Filed   "}));
    EXPECT_EQ(GroupFieldText(sets, 2, 6), "Filed ");
    // No client C999 and a choice number of 0: blanks, after a line with values.
    EXPECT_EQ((Line(2)), (std::vector<std::string>{"        ", "        ", "        ", "        "}));
    EXPECT_EQ(GroupFieldText(sets, 2, 6), "      ");
    EXPECT_EQ(FindRelatedRecord(values, 1, 2, 2, 3), -1);
}

// The look-up as a scan of the linked records 1, 2, ... comparing the key's
// bytes over the width both fields have: the record every related column
// must find, however it finds it.
int32_t ScanForRelated(LayoutSets& sets, int keyField, int set) {
    const LayoutField& k = sets[1].layout.fields[static_cast<size_t>(keyField)];
    // SHORT has 4 bytes and ACCT has 6, so only 4 are compared for that field.
    size_t width = static_cast<size_t>(
        std::min(k.StoreLength, sets[set].layout.fields[static_cast<size_t>(k.LinkField)].StoreLength));
    std::string key(FieldBytes(sets[1], keyField).substr(0, width));
    // Deleted records are compared like the others, and the first match wins. The reads go through
    // the linked set, which is left at the last record read.
    for (int32_t r = 1; r <= sets[set].file.records; ++r)
        if (ReadSetRecord(sets[set], r) && FieldBytes(sets[set], k.LinkField).substr(0, width) == key) return r;
    return -1;
}

// Client accounts repeated, differing only after their first two bytes, on
// a deleted record, and missing; looked up in an order that makes later
// look-ups find keys an earlier one passed over.  Two key fields of the
// returns name the same client form: CLIENT compares all six bytes, SHORT
// its own four.  A quick index of ACCT that has a key for every record but
// the wrong keys does not change what is found.
TEST(RelatedLookUp, FindsTheFirstRecordInFileOrderThatTheScanFinds) {
    outkit::InFolder folder;
    Layout client = outkit::WriteLayout("CLIENT", {{"ACCT", FieldKind::Text, 6, 0, "", 0, 1}, {"CNAME", FieldKind::Text, 8}});
    const char* const kClients[][2] = {{"AB1000", "First"}, {"AB1001", "Second"}, {"AB1000", "Repeat"},
                                       {"ZZ9999", "Last"},  {"AB1002", "Fifth"},  {"CD2000", "Deleted"}};
    std::vector<std::string> records;
    for (const auto& c : kClients) records.push_back(RecordBuilder(client).Put("ACCT", c[0]).Put("CNAME", c[1]).bytes);
    records[5][0] = kDeletedMark;
    outkit::WriteRecords("CLIENT", records);
    testkit::WriteFile("ACCT.NDX", EncodeQuickIndex(std::vector<int16_t>(7, 0)));
    Layout ret = outkit::WriteLayout("RET", {{"CLIENT", FieldKind::Linked, 6, 0, "CLIENT", 1},
                                             {"SHORT", FieldKind::Linked, 4, 0, "CLIENT", 1}});
    // AB1000 is in records 1 and 3 and must give 1. For AB10 the six bytes end in two blanks,
    // which no client has, while the four bytes of SHORT match record 1. CD2000 is found although
    // its record is deleted.
    struct {
        const char* account;
        int32_t byClient, byShort;  // the records found through CLIENT and through SHORT
    } cases[] = {{"AB1002", 5, 1}, {"AB1000", 1, 1},  {"AB1001", 2, 1},  {"XX0000", -1, -1}, {"ZZ9999", 4, 4},
                 {"AB1000", 1, 1}, {"AB10", -1, 1},   {"CD2000", 6, 6},  {"AB1003", -1, 1},  {"", -1, -1}};
    std::vector<std::string> returns;
    for (const auto& c : cases) {
        std::string a = c.account;
        returns.push_back(RecordBuilder(ret).Put("CLIENT", a).Put("SHORT", a.substr(0, std::min<size_t>(4, a.size()))).bytes);
    }
    outkit::WriteRecords("RET", returns);
    LayoutSets sets;
    ASSERT_TRUE(ReadLayout("RET", sets[1].layout));
    ASSERT_TRUE(OpenRecordFile("RET.DB", sets[1]));
    std::string missing;
    // Both key fields name CLIENT, so they share set 2.
    ASSERT_EQ(LoadLinkedSets(sets, "RET.DB", missing), 2) << missing;
    ColumnValues values;
    values.sets = &sets;
    values.dataFileName = "RET.DB";
    std::vector<ReportColumn> columns(1);
    columns[0].related = "CLIENT Field 2";
    columns[0].width = 8;
    ParseRelatedColumns(values, columns);
    ASSERT_EQ(columns[0].linkedRecords, 6);
    // One ColumnValues object serves all the cases, so anything it keeps from one look-up is put
    // to the test by the next. Case i is record i + 1 of the returns.
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        ReadSetRecord(sets[1], static_cast<int32_t>(i + 1));
        int32_t scanned = ScanForRelated(sets, 1, 2);
        EXPECT_EQ(scanned, c.byClient) << c.account;
        EXPECT_EQ(ScanForRelated(sets, 2, 2), c.byShort) << c.account;
        EXPECT_EQ(FindRelatedRecord(values, 1, 2, 2, 6), c.byClient) << c.account;
        EXPECT_EQ(FindRelatedRecord(values, 2, 2, 2, 6), c.byShort) << c.account;
        StartDataLine(values);
        ColumnValue(values, columns[0]);
        // Record numbers start at 1 but kClients at 0: AB1002 is record 5, kClients[4], and prints
        // Fifth with three blanks.
        EXPECT_EQ(columns[0].text, scanned > 0 ? FitLeft(kClients[scanned - 1][1], 8) : std::string(8, ' ')) << c.account;
    }
    // A shorter count of records limits the look-up to the records before it.
    ReadSetRecord(sets[1], 1);
    // AB1002 is client record 5, so a count of 4 must hide it even though the loop found it with a
    // count of 6.
    EXPECT_EQ(FindRelatedRecord(values, 1, 2, 2, 4), -1);
    ReadSetRecord(sets[1], 5);
    // ZZ9999 is client record 4, so the record whose number equals the count is still searched.
    EXPECT_EQ(FindRelatedRecord(values, 1, 2, 2, 4), 4);
}

}  // namespace
