// Batch jobs of VOSK-1 run on the headless console: Add with its
// conversions, Delete and a selection after it, Modify by constants, fields
// and arithmetic, every instruction error with its caret, a file held by
// another session, and a write that fails part-way.  Data files are checked
// byte for byte against records built through the layouts.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include "../report-kit/REPORTKIT.h"
#include "SELECT.h"

using namespace testkit;
using namespace reportkit;

namespace {

// Field numbers in an Add instruction count from the field after STATUS. In ORDERS, Field 1 is
// NAME, Field 2 DUE, Field 3 AMOUNT and Field 4 COUNT; in ARCHIVE, Field 1 is WHEN, Field 3 COUNT
// and Field 5 SMALL. Reordering or inserting a field here changes what the numbered instructions
// in the tests below refer to.
const char* kForms = R"(
form ORDERS
  data
  field STATUS   Text      3 2     store 1 protect -1
  field NAME     Text      4 20-29 indexed
  field DUE      Date      5 20-29
  field AMOUNT   Money     6 20-31
  field COUNT    Integer   7 20-25
  field CODE     DigitText 8 20-23
  field CITY     Text      9 20-39
  field SUBTOTAL Double   10 20-31
  field TOTAL    Double   11 20-31
end
form ARCHIVE
  data
  field STATUS Text      3 2     store 1 protect -1
  field WHEN   Text      4 20-31
  field NAME   Text      5 20-29
  field COUNT  Integer   6 20-25
  field DAY    Date      7 20-29
  field SMALL  Integer   8 20-25
end
)";

// Gives each test its own folder with freshly built layouts. A test writes data with WriteOrders,
// a job with Definition, starts the program with RunJob, then compares the screen and the files.
// Both must be written before RunJob, which reads nothing but what is in the folder.
struct BatchTest : ::testing::Test {
    TempDir dir;
    Layout orders, archive;
    void SetUp() override {
        // An empty string means the layouts were built; any other result is shown as the failure,
        // and the test body does not run.
        ASSERT_EQ(BuildLayouts(dir.path, kForms, {"ORDERS", "ARCHIVE"}), "");
        orders = LoadFixtureLayout(dir / "ORDERS.AFF");
        archive = LoadFixtureLayout(dir / "ARCHIVE.AFF");
    }
    // Only name, amount and count vary. CODE 12, SUBTOTAL 7.5 and TOTAL 0 are the operands and
    // targets the Modify cases reckon with, so changing them here changes the results expected
    // there.
    RecordBuilder Order(const std::string& name, double amount, int16_t count) {
        RecordBuilder r(orders);
        r.Put("NAME", name).PutDate("DUE", "03-01-2026").PutDouble("AMOUNT", amount).PutInt("COUNT", count);
        r.Put("CODE", "12").Put("CITY", "BOSTON").PutDouble("SUBTOTAL", 7.5).PutDouble("TOTAL", 0);
        return r;
    }
    // Three orders: SMITH, JONES, SMITH.
    std::vector<std::string> ThreeOrders() {
        // The second record carries the edge values: 40000 is above the 16-bit limit of 32767, and
        // -10 shows how a negative quotient is rounded.
        return {Order("SMITH", 100, 10).bytes, Order("JONES", 40000, -10).bytes, Order("SMITH", 2.5, 7).bytes};
    }
    void WriteOrders(const std::vector<std::string>& records) {
        std::string data;
        for (const std::string& r : records) data += r;
        WriteFile(dir / "ORDERS.DB", data);
    }
    // Writes JOB.RPT, replacing the one before. With empty criteria the Criteria line is left out,
    // and the job then applies to every record.
    void Definition(const std::string& type, const std::string& criteria, const std::vector<std::string>& extra) {
        std::string text = "File: ORDERS\r\nType: " + type + "\r\n";
        // Lines without a key after the type are the job's instructions.
        for (const std::string& l : extra) text += l + "\r\n";
        if (!criteria.empty()) text += "Criteria: " + criteria + "\r\n";
        WriteFile(dir / "JOB.RPT", text + ".Enddef\r\n");
    }
    // Runs VOSK-1 on JOB and returns the first screen captured. The fixed clock makes Today
    // 03-15-2026. The exit status must be 0 even for a job that is refused or fails part-way, so
    // those tests find the error on the screen and not in the status.
    Snap RunJob(const std::vector<std::string>& extraEnv = {}) {
        WriteFile(dir / ".keys", "{Snap}{Enter}");
        std::vector<std::string> env = {"VOSK_CONSOLE=headless", "VOSK_SCREEN=" + dir / ".snaps",
                                        "VOSK_NOW=2026-03-15T10:00:00", "VOSK_HANDOVER=", "VOSK_KEYS=" + dir / ".keys"};
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        RunResult r = testkit::Run({Bin("VOSK-1"), "JOB"}, dir.path, env);
        EXPECT_EQ(r.status, 0) << r.out;
        std::vector<Snap> snaps = ReadSnaps(dir / ".snaps");
        EXPECT_FALSE(snaps.empty()) << r.out;
        // The check above does not stop the run, so front() must not be reached with no screens;
        // an empty Snap is returned instead.
        return snaps.empty() ? Snap{} : snaps.front();
    }
    // The screen rows that are not blank, right-trimmed, from row 6 on.
    static std::vector<std::string> Below(const Snap& s) {
        // Leading blanks are kept, because the column of a caret is part of what the tests
        // compare. Callers check for at least two rows before taking size() - 2, which would wrap
        // round on a shorter list.
        std::vector<std::string> rows;
        for (int r = 6; r <= 24 && r <= s.rows; ++r)
            if (!RTrim(s.Row(r)).empty()) rows.push_back(RTrim(s.Row(r)));
        return rows;
    }
};

std::string Word(int v) {
    // Integer and date fields are compared as two raw bytes, in the byte order of the machine
    // running the test.
    int16_t w = static_cast<int16_t>(v);
    return std::string(reinterpret_cast<const char*>(&w), 2);
}

TEST_F(BatchTest, AddConvertsFieldByFieldAndKeepsThePresets) {
    WriteOrders(ThreeOrders());
    WriteFile(dir / "ARCHIVE.DB", "");
    // WHEN (text) from DUE (date), COUNT from COUNT, SMALL (integer) from
    // AMOUNT (money): 40000 is out of the integer range and keeps 0.
    Definition("Add ARCHIVE", "", {"Field 1 = Field 2", "Field 3 = Field 4", "Field 5 = Field 3"});
    Snap s = RunJob();
    // The title names the files with .DAT, while the data is read from and written to .DB files.
    EXPECT_EQ(RTrim(s.Row(7)), "  Appending records from ORDERS.DAT To ARCHIVE.DAT");
    struct Row {
        int16_t count, small;
    } rows[] = {{10, 100}, {-10, 0}, {7, 2}};  // 2.5 rounds to the even 2
    // No instruction assigns DAY, yet each appended record must hold -32765 there, so it is put
    // explicitly. NAME is not assigned either and stays as RecordBuilder starts it.
    std::string expected;
    for (const Row& r : rows)
        expected += RecordBuilder(archive).Put("WHEN", "03-01-2026").PutInt("COUNT", r.count).PutInt("DAY", -32765)
                        .PutInt("SMALL", r.small).bytes;
    EXPECT_EQ(Hex(ReadFile(dir / "ARCHIVE.DB")), Hex(expected));
    // The source is not touched.
    EXPECT_EQ(Hex(ReadFile(dir / "ORDERS.DB")), Hex(ThreeOrders()[0] + ThreeOrders()[1] + ThreeOrders()[2]));
}

TEST_F(BatchTest, DeleteMarksTheSelectedRecordsAndASelectionThenFindsNone) {
    WriteOrders(ThreeOrders());
    // The index has a leading 0 and then one key for each record, in record order, so it agrees
    // with the three orders just written.
    WriteFile(dir / "NAME.NDX", EncodeQuickIndex({0, QuickIndexKey(FieldKind::Text, "SMITH"),
                                                  QuickIndexKey(FieldKind::Text, "JONES"),
                                                  QuickIndexKey(FieldKind::Text, "SMITH")}));
    Definition("Delete", "NAME=SMITH", {});
    Snap s = RunJob();
    EXPECT_EQ(RTrim(s.Row(7)), "  Deleting records in ORDERS.DAT . . .");
    std::vector<std::string> want = ThreeOrders();
    // Deleting overwrites the first byte of a record with '!'. The record keeps its place and
    // length, so the JONES record between the two is compared at its old offset.
    want[0][0] = '!';
    want[2][0] = '!';
    EXPECT_EQ(Hex(ReadFile(dir / "ORDERS.DB")), Hex(want[0] + want[1] + want[2]));
    EXPECT_FALSE(Exists(dir / "NAME.NDX")) << "the quick index of an indexed field is removed";

    // From here the selection code is called directly in the test process, on the file the job
    // left behind and with the index gone.
    UseHeadlessConsole();
    Layout layout = orders;
    CriteriaTable table;
    BatchValues batch;
    CriteriaError error;
    ASSERT_TRUE(ParseCriteria(" NAME=SMITH ", layout, table, batch, nullptr, 0, error));
    MatchList matches;
    std::string missing;
    ASSERT_TRUE(SelectRecords(dir / "ORDERS", 1, table, layout, matches, missing)) << missing;
    // Finding nothing is still a success: SelectRecords returns true and element 0 of the matches
    // is 0.
    EXPECT_EQ(matches[0], 0);
}

TEST_F(BatchTest, ModifyByConstantsFieldsAndArithmetic) {
    // Expected values follow from records 1 and 2. COUNT / 3 gives 10 / 3 = 3.33, so 3, and -10 /
    // 3 = -3.33, so -4; COUNT * 4000 gives 40000 and -40000, both outside 16 bits. CODE - 20 is 12
    // - 20 = -8, while 12345 does not fit the four characters of CODE and leaves a % sign. The
    // doubles are computed by the same expression because they are compared bit for bit.
    struct Case {
        const char* instruction;
        const char* field;
        std::string first, second;  // the new bytes of the field in records 1 and 2
    } cases[] = {
        {"AMOUNT = AMOUNT * 1.1", "AMOUNT", [] { double d = 100 * 1.1; return std::string(reinterpret_cast<char*>(&d), 8); }(),
         [] { double d = 40000 * 1.1; return std::string(reinterpret_cast<char*>(&d), 8); }()},
        {"COUNT = COUNT / 3", "COUNT", Word(3), Word(-4)},        // the integer part, rounded down
        {"COUNT = COUNT * 4000", "COUNT", Word(10), Word(-10)},   // out of range: unchanged
        {"COUNT = COUNT / 0", "COUNT", Word(10), Word(-10)},      // division by 0: unchanged
        {"CITY = NEW ORLEANS", "CITY", "NEW ORLEANS", "NEW ORLEANS"},
        {"TOTAL = SUBTOTAL", "TOTAL", [] { double d = 7.5; return std::string(reinterpret_cast<char*>(&d), 8); }(),
         [] { double d = 7.5; return std::string(reinterpret_cast<char*>(&d), 8); }()},
        {"DUE = Today", "DUE", Word(DateToDays("03-15-2026")), Word(DateToDays("03-15-2026"))},
        {"DUE = 5000", "DUE", Word(5000), Word(5000)},
        {"DUE = 12/24/2025", "DUE", Word(DateToDays("12-24-2025")), Word(DateToDays("12-24-2025"))},
        {"CODE = 12345", "CODE", "%   ", "%   "},
        {"CODE = CODE - 20", "CODE", "-8", "-8"},
        {"COUNT=COUNT + 1", "COUNT", Word(11), Word(-9)},
    };
    for (const Case& c : cases) {
        // The orders are written anew for each case; a COUNT changed by an earlier case would no
        // longer meet the criteria.
        WriteOrders(ThreeOrders());
        // The criteria pick records 1 and 2. The third, with COUNT 7, must come through unchanged.
        Definition("Modify", "COUNT=10 Or COUNT=-10", {c.instruction});
        Snap s = RunJob();
        std::string screen;
        for (int r = 1; r <= s.rows; ++r) screen += RTrim(s.Row(r)) + "\n";
        EXPECT_EQ(RTrim(s.Row(7)), "  Modifying fields in ORDERS.DAT . . .") << c.instruction << "\n" << screen;
        std::vector<std::string> want = ThreeOrders();
        // The builders take over the bytes of the old records, so Put replaces one field and a
        // change to any other byte shows as a difference.
        RecordBuilder r1(orders), r2(orders);
        r1.bytes = want[0];
        r2.bytes = want[1];
        want[0] = r1.Put(c.field, c.first).bytes;
        want[1] = r2.Put(c.field, c.second).bytes;
        EXPECT_EQ(Hex(ReadFile(dir / "ORDERS.DB")), Hex(want[0] + want[1] + want[2]))
            << c.instruction;
    }
}

TEST_F(BatchTest, EveryInstructionErrorShowsItsCaretAndChangesNothing) {
    // The caret stands where reading stopped. "CITY X" has it at offset 4, just after the name;
    // "COUNT = COUNT" at 13, where the operator is due; "COUNT = COUNT +" at 15, where the
    // constant is due.
    struct Case {
        const char* type;
        const char* instruction;
        const char* caretLine;
    } cases[] = {
        {"Add ARCHIVE", "Field 1 = 2", "^ Incorrect Syntax ^"},
        {"Add ARCHIVE", "Field 9 = Field 1", "^ Incorrect Syntax ^"},
        {"Modify", "TOWN = X", "^ Bad Field Name!"},
        {"Modify", "CITY X", "    ^ No Equal Sign!"},
        {"Modify", "CITY =", "      ^ No Operation!"},
        {"Modify", "COUNT = COUNT", "             ^ Bad or No Operator!"},
        {"Modify", "COUNT = COUNT ++ 2", "             ^ Bad or No Operator!"},
        {"Modify", "COUNT = COUNT +", "               ^ No Constant!"},
    };
    for (const Case& c : cases) {
        WriteOrders(ThreeOrders());
        WriteFile(dir / "ARCHIVE.DB", "");
        Definition(c.type, "", {c.instruction});
        std::vector<std::string> rows = Below(RunJob());
        ASSERT_GE(rows.size(), 2u) << c.instruction;
        // The last two rows that are not blank are the faulty instruction and, under it, its caret
        // line.
        EXPECT_EQ(rows[rows.size() - 2], c.instruction);
        EXPECT_EQ(rows.back(), c.caretLine) << c.instruction;
        EXPECT_EQ(ReadFile(dir / "ORDERS.DB"), ThreeOrders()[0] + ThreeOrders()[1] + ThreeOrders()[2]);
        EXPECT_EQ(ReadFile(dir / "ARCHIVE.DB"), "");
    }
}

// A job writes inside the practice folder only: a target named by a path
// elsewhere, or through a folder that is a link, is refused with its line
// and a caret under the name, and the file there stays as it was.
TEST_F(BatchTest, AJobThatNamesAFileOutsideThePracticeIsRefused) {
    TempDir outside;
    // The outside folder gets the same layouts and data files, so a job is refused for where the
    // file is and not because something there is absent.
    ASSERT_EQ(BuildLayouts(outside.path, kForms, {"ORDERS", "ARCHIVE"}), "");
    const std::string kept = Order("ELSEWHERE", 1, 1).bytes;
    WriteFile(outside / "ARCHIVE.DB", "");
    WriteFile(outside / "ORDERS.DB", kept);
    // LNK lies in the practice folder by name but leads outside it, so a check of the path's text
    // alone would let it through.
    ASSERT_EQ(::symlink(outside.path.c_str(), (dir / "LNK").c_str()), 0);
    struct Case {
        std::string file, type, instruction;
        std::string line;  // the line shown, with the caret under the name
        // The offset of the name in its line: "Type: Add " is 10 characters long and "File: " is
        // 6.
        size_t caret;
    } cases[] = {
        {"ORDERS", "Add " + outside.path + "/ARCHIVE", "Field 2 = Field 3",
         "Type: Add " + outside.path + "/ARCHIVE", 10},
        {"ORDERS", "Add LNK/ARCHIVE", "Field 2 = Field 3", "Type: Add LNK/ARCHIVE", 10},
        {"ORDERS", "Add ../ARCHIVE", "Field 2 = Field 3", "Type: Add ../ARCHIVE", 10},
        {outside.path + "/ORDERS", "Delete", "", "File: " + outside.path + "/ORDERS", 6},
        {"LNK/ORDERS", "Modify", "CITY = X", "File: LNK/ORDERS", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        WriteOrders(ThreeOrders());
        // Written by hand because Definition always names ORDERS as the file.
        std::string text = "File: " + c.file + "\r\nType: " + c.type + "\r\n";
        if (!c.instruction.empty()) text += c.instruction + "\r\n";
        WriteFile(dir / "JOB.RPT", text + ".Enddef\r\n");
        std::vector<std::string> rows = Below(RunJob());
        ASSERT_GE(rows.size(), 2u);
        EXPECT_EQ(rows[rows.size() - 2], c.line);
        EXPECT_EQ(rows.back(), std::string(c.caret, ' ') + "^ The file must be in the practice folder.");
        EXPECT_EQ(ReadFile(outside / "ARCHIVE.DB"), "");
        EXPECT_EQ(ReadFile(outside / "ORDERS.DB"), kept);
        EXPECT_EQ(ReadFile(dir / "ORDERS.DB"), ThreeOrders()[0] + ThreeOrders()[1] + ThreeOrders()[2]);
    }
}

TEST_F(BatchTest, AFileHeldByAnotherSessionIsNamedAndNothingChanges) {
    WriteOrders(ThreeOrders());
    const std::string before = ReadFile(dir / "ORDERS.DB");
    int fd = ::open((dir / "ORDERS.DB").c_str(), O_RDONLY);
    // The lock belongs to this open descriptor, which must stay open until RunJob returns. LOCK_NB
    // makes the test fail at once instead of waiting if the lock cannot be had.
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    Definition("Modify", "", {"CITY = X"});
    std::vector<std::string> rows = Below(RunJob());
    ::close(fd);
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[rows.size() - 2], " File ORDERS.DB is in use by another session.  Nothing was changed.");
    EXPECT_EQ(ReadFile(dir / "ORDERS.DB"), before);
}

TEST_F(BatchTest, AWriteFailingPartWayLeavesWholeRecordsAndSaysHowManyWereDone) {
    // Nine records; the fourth write fails as on a full disk.
    std::vector<std::string> records;
    // Amount and count differ from record to record, so records swapped or written twice would
    // show.
    for (int i = 0; i < 9; ++i) records.push_back(Order("SMITH", i, static_cast<int16_t>(i)).bytes);
    WriteOrders(records);
    Definition("Modify", "", {"CITY = CHICAGO"});
    std::vector<std::string> rows = Below(RunJob({"VOSK_FAIL_WRITE=4"}));
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[rows.size() - 2],
              " Writing ORDERS.DB failed after 3 of 9 records were changed.");
    std::string want;
    for (int i = 0; i < 9; ++i) {
        RecordBuilder r(orders);
        r.bytes = records[static_cast<size_t>(i)];
        // The fourth write fails, so records 0 to 2 are changed and 3 to 8 keep their old bytes.
        want += i < 3 ? r.Put("CITY", "CHICAGO").bytes : r.bytes;
    }
    EXPECT_EQ(Hex(ReadFile(dir / "ORDERS.DB")), Hex(want));

    // An Add that fails part-way ends the target with its last whole record.
    WriteFile(dir / "ARCHIVE.DB", "");
    Definition("Add ARCHIVE", "", {"Field 2 = Field 1"});
    rows = Below(RunJob({"VOSK_FAIL_WRITE=3"}));
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[rows.size() - 2],
              " Writing ARCHIVE.DB failed after 2 of 9 records were appended.");
    // The third write fails, so the file must be exactly two records long, with no part of a
    // third.
    EXPECT_EQ(ReadFile(dir / "ARCHIVE.DB").size(), 2u * static_cast<size_t>(archive.RecordLength));
}

}  // namespace

namespace {

// A read of a record to change, or the flush to disk at the end, that fails
// is told as a failure with what was done, never taken for a job done.
TEST_F(BatchTest, AReadOrFlushThatFailsIsToldWithWhatWasDone) {
    std::vector<std::string> records;
    for (int i = 0; i < 9; ++i) records.push_back(Order("SMITH", i, static_cast<int16_t>(i)).bytes);
    // The count told is of records changed, not of calls made: a flush that fails comes after all
    // 9 changes, while the fifth read fails before the first one.
    struct Case {
        const char* fail;
        const char* told;
    } cases[] = {
        {"VOSK_FAIL=flush:1", " Writing ORDERS.DB to the disk failed after 9 of 9 records were changed."},
        {"VOSK_FAIL=read:5", " Reading ORDERS.DB failed after 0 of 9 records were changed."},
    };
    for (const Case& c : cases) {
        WriteOrders(records);
        Definition("Modify", "", {"CITY = CHICAGO"});
        std::vector<std::string> rows = Below(RunJob({c.fail}));
        ASSERT_GE(rows.size(), 2u) << c.fail;
        EXPECT_EQ(rows[rows.size() - 2], c.told) << c.fail;
    }
}

}  // namespace
