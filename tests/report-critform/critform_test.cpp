// The criteria form of VOSK-1 on the headless console: "Form;" values with
// dates typed by segments (two-digit years by the century rule), criteria
// mode with a "begins with" text and a match range, Esc abandoning the
// report, the form shown once across a chain, and the range parser.
#include <gtest/gtest.h>

#include "../report-kit/REPORTKIT.h"
#include "CRITFORM.h"

using namespace testkit;
using namespace reportkit;

namespace {

const char* kForms = R"(
form ORDERS
  data
  field STATUS Text  3 2     store 1 protect -1
  field NAME   Text  4 20-29
  field DUE    Date  5 20-29
  field AMOUNT Money 6 20-31
  field CITY   Text  7 20-29
  field KIND   ChoiceNumber 8 20-29 link KINDS LABEL
  field PHONE  Phone 9 20-33
  field ZIP    Zip   10 20-29
end
form KINDS
  data
  field STATUS Text 3 2 store 1 protect -1
  field LABEL  Text 4 20-39
end
form DATES
  criteria
  field FROM   Date   5 30-39
  field TO     Date   7 30-39
  field ACTIVE Toggle 9 30 picture "Y/N"
end
form CONTACT
  criteria
  field PHONE Phone   5 30-43
  field ZIP   Zip     7 30-39
  field COUNT Integer 9 30-35
end
form ORD
  criteria
  field NAME   Text  4 20-29
  field DUE    Date  5 20-29
  field AMOUNT Money 6 20-31
  field CITY   Text  7 20-29
  field KIND   ChoiceNumber 8 20-29 link KINDS LABEL
end
)";

struct CritTest : ::testing::Test {
    TempDir dir;
    Layout orders;
    void SetUp() override {
        ASSERT_EQ(BuildLayouts(dir.path, kForms, {"ORDERS", "KINDS", "DATES", "CONTACT", "ORD"}), "");
        Shell("cp " + Quote(dir / "lib") + "/*.SCR " + Quote(dir.path));
        orders = LoadFixtureLayout(dir / "ORDERS.AFF");
        // Choice k is the k-th live record: the deleted first one is no choice.
        Layout kinds = LoadFixtureLayout(dir / "KINDS.AFF");
        WriteFile(dir / "KINDS.DB", RecordBuilder(kinds).Put("LABEL", "OLD").Deleted().bytes +
                                        RecordBuilder(kinds).Put("LABEL", "PERSONAL").bytes +
                                        RecordBuilder(kinds).Put("LABEL", "BUSINESS").bytes);
    }
    std::vector<std::string> Orders() {
        struct O {
            const char* name;
            const char* due;
            double amount;
        } os[] = {{"SMITH", "02-28-2026", 150}, {"SMALL", "03-01-2026", 250}, {"JONES", "03-31-2026", 100},
                  {"SMYTHE", "04-01-2026", 200}};
        std::vector<std::string> v;
        int16_t kind = 1;
        for (const O& o : os) {
            v.push_back(RecordBuilder(orders).Put("NAME", o.name).PutDate("DUE", o.due).PutDouble("AMOUNT", o.amount)
                            .Put("CITY", "BOSTON").PutInt("KIND", kind).Put("PHONE", "6175551234")
                            .Put("ZIP", o.amount == 250 ? "021341234" : "02134    ").bytes);
            kind = static_cast<int16_t>(3 - kind);
        }
        return v;
    }
    void WriteOrders() {
        std::string data;
        for (const std::string& r : Orders()) data += r;
        WriteFile(dir / "ORDERS.DB", data);
    }
    // Which of the four orders a run set to CITY = X.
    std::string Changed() {
        std::string data = ReadFile(dir / "ORDERS.DB"), out;
        std::vector<std::string> before = Orders();
        for (size_t i = 0; i < 4; ++i) {
            std::string now = data.substr(i * static_cast<size_t>(orders.RecordLength), static_cast<size_t>(orders.RecordLength));
            RecordBuilder want(orders);
            want.bytes = before[i];
            out += now == before[i] ? '-' : now == want.Put("CITY", "X").bytes ? 'X' : '?';
        }
        return out;
    }
    std::vector<Snap> Run(const std::string& def, const std::string& keys) {
        WriteFile(dir / ".keys", keys);
        std::vector<std::string> env = {"VOSK_CONSOLE=headless", "VOSK_SCREEN=" + dir / ".snaps",
                                        "VOSK_NOW=2026-03-15T10:00:00", "VOSK_HANDOVER=", "VOSK_KEYS=" + dir / ".keys"};
        RunResult r = testkit::Run({Bin("VOSK-1"), def}, dir.path, env);
        EXPECT_EQ(r.status, 0) << r.out;
        return ReadSnaps(dir / ".snaps");
    }
};

TEST_F(CritTest, FormValuesFromDatesTypedBySegments) {
    WriteOrders();
    WriteFile(dir / "RANGE.RPT", "File: ORDERS\r\nType: Modify\r\nCITY = X\r\nFormname: DATES\r\n"
                                 "Criteria: DUE>Form; FROM And DUE<Form; TO\r\n.Enddef\r\n");
    // 03-01-26 (the year typed with two digits), Tab, 03-31-2026 (which
    // moves on by itself); on the toggle x is refused, y taken, and a
    // blank switches Y to N.
    std::vector<Snap> s = Run("RANGE", "{Snap}030126{Tab}03312026x{Snap}y{Snap} {Snap}{F2}{Enter}");
    ASSERT_GE(s.size(), 4u);
    EXPECT_EQ(RTrim(s[0].Row(25)), "               Press [F2] to read form, [Esc] to abandon report.");
    EXPECT_EQ(s[0].Attr(25, 1), 30);
    EXPECT_EQ(s[0].Text(5, 30, 10), "  -  -19  ");
    EXPECT_EQ(s[1].Text(5, 30, 10), "03-01-2026") << "two-digit year widened on leaving the field";
    EXPECT_EQ(s[1].Text(7, 30, 10), "03-31-2026");
    EXPECT_EQ(s[1].Text(9, 30, 1), " ");
    EXPECT_EQ(s[2].Text(9, 30, 1), "Y");
    EXPECT_EQ(s[3].Text(9, 30, 1), "N");
    EXPECT_EQ(Changed(), "-XX-");
}

TEST_F(CritTest, SegmentedFieldsAndANumberTooLargeForItsField) {
    WriteOrders();
    WriteFile(dir / "PHONES.RPT", "File: ORDERS\r\nType: Modify\r\nCITY = X\r\nFormname: CONTACT\r\n"
                                  "Criteria: PHONE=Form; PHONE And ZIP=Form; ZIP\r\n.Enddef\r\n");
    // Each segment moves on when full; 99999 is refused for an integer
    // field (the F2 after it only ends the edit), 12 is taken.
    std::vector<Snap> s = Run("PHONES", "6175551234021341234{Snap}99999{F2}{Snap}12{F2}{Snap}{Enter}");
    ASSERT_GE(s.size(), 3u);
    EXPECT_EQ(s[0].Text(5, 30, 14), " 617  555 1234");
    EXPECT_EQ(s[0].Text(7, 30, 10), "02134 1234");
    EXPECT_EQ(s[1].Text(9, 30, 6), "99999 ") << "still being edited";
    EXPECT_EQ(RTrim(s[1].Row(25)), "               Press [F2] to read form, [Esc] to abandon report.");
    EXPECT_EQ(Changed(), "-X--");
}

TEST_F(CritTest, CriteriaModeTakesPatternsAndRanges) {
    struct Case {
        const char* keys;
        const char* changed;
    } cases[] = {
        {"SM{F2}", "XX-X"},                                        // names beginning with SM
        {"SM{Enter}{Enter}>100 <200{F2}", "X--X"},                // and an amount of 100 .. 200
        {"{Enter}{Enter}150{F2}", "X---"},                        // exactly 150
        {"{Enter}>03-01-26 <03-31-26{F2}", "-XX-"},               // a date range, two-digit years
        {"{Enter}{Enter}{Enter}{Enter}x{Down}{Enter}{F2}", "-X-X"},  // the second choice: BUSINESS
    };
    for (const Case& c : cases) {
        WriteOrders();
        WriteFile(dir / "CRIT.RPT", "File: ORDERS\r\nType: Modify\r\nCITY = X\r\nFormname: ORD\r\n.Enddef\r\n");
        Run("CRIT", std::string(c.keys) + "{Enter}");
        EXPECT_EQ(Changed(), c.changed) << c.keys;
    }
}

TEST_F(CritTest, EscAbandonsTheReportAndTheFormIsShownOnceInAChain) {
    WriteOrders();
    WriteFile(dir / "FIRST.RPT", "File: ORDERS\r\nType: Modify\r\nCITY = X\r\nFormname: DATES\r\n"
                                 "Criteria: DUE=Form; FROM\r\nChain: SECOND\r\n.Enddef\r\n");
    WriteFile(dir / "SECOND.RPT", "File: ORDERS\r\nType: Modify\r\nCITY = X\r\nFormname: DATES\r\n"
                                  "Criteria: DUE=Form; TO\r\n.Enddef\r\n");
    Run("FIRST", "{Esc}{Enter}");
    EXPECT_EQ(Changed(), "----");
    // Typed once, used by both definitions.
    // A date typed to its last digit moves on to the next field.
    Run("FIRST", "0301202603312026{F2}{Enter}");
    EXPECT_EQ(Changed(), "-XX-");
}

TEST(MatchRange, Forms) {
    struct Case {
        const char* entry;
        bool date;
        double low, high;
    } cases[] = {
        {">100 <200", false, 100, 200},
        {"<200 >100", false, 100, 200},
        {">8", false, 8, 999999999999.0},
        {"<20", false, -999999999999.0, 20},
        {"150", false, 150, 150},
        {">03-01-26", true, static_cast<double>(DateToDays("03-01-2026")), 32767},
        {"<12-31-46", true, -32768, static_cast<double>(DateToDays("12-31-2046"))},
        {"01-01-47", true, static_cast<double>(DateToDays("01-01-1947")), static_cast<double>(DateToDays("01-01-1947"))},
        {">03-  -2026", true, -32765, 32767},
    };
    for (const Case& c : cases) {
        double low = 0, high = 0;
        ASSERT_TRUE(ParseMatchRange(c.entry, c.date, 2026, low, high)) << c.entry;
        EXPECT_EQ(low, c.low) << c.entry;
        EXPECT_EQ(high, c.high) << c.entry;
    }
    double low = 0, high = 0;
    EXPECT_FALSE(ParseMatchRange("   ", false, 2026, low, high));
    EXPECT_EQ(FullYear(46, 2026), 2046);
    EXPECT_EQ(FullYear(47, 2026), 1947);
}

}  // namespace
