// The status change over the returns and time-sheet files: every record of
// the account and return number gets the code, nothing else changes.
#include <gtest/gtest.h>

#include <set>

#include "RECORDS.h"
#include "LOOKUPS.h"
#include "NAMEINDX.h"
#include "RECFILE.h"
#include "VOSKRET.h"

namespace {

using fixtures::Return;
using fixtures::TimeSheet;

// Field layouts come from this library, while the tests place their expected bytes with the
// constants of ReturnRec and TimeSheetRec, so a status field that sits differently in the two
// makes the comparisons fail.
const std::string kLibrary = testkit::LibDir() + "/VOSK15.QSL";

// Records 0 and 3 of each file match on both keys, and records 1 and 2 on one key each. A change
// that looked at the account or the number alone would count 3 instead of 2.
TEST(StatusChange, RewritesEveryMatchingRecordAndNothingElse) {
    fixtures::ScratchFolder folder;
    const std::string returns[] = {
        Return("01", "SM", "Smith John", 'A'),
        Return("02", "SM", "Smith John", 'A'),  // same client, other return
        Return("01", "JO", "Jones Mary", 'A'),  // same number, other client
        Return(" 01", "  SM", "Smith John", 'B'),  // blanks around: a match
    };
    // The employee differs between the two matching sheets (E1 and E3) and plays no part in the
    // match. The last sheet also starts with a blank status, which has to be overwritten like any
    // other.
    const std::string sheets[] = {
        TimeSheet("E1", "01", "SM", 'A'), TimeSheet("E2", "02", "SM", 'A'),
        TimeSheet("E1", "01", "JO", 'A'), TimeSheet("E3", " 01 ", " SM", ' '),
    };
    std::string returnBytes, sheetBytes;
    for (const std::string& r : returns) returnBytes += r;
    for (const std::string& t : sheets) sheetBytes += t;
    // A partial record at the end is not a record and stays as it is.
    returnBytes += "tail";
    folder.Write("RETINP.DB", returnBytes);
    folder.Write("TIMESH.DB", sheetBytes);

    RecordFile r, t;
    ASSERT_TRUE(OpenRecordFile(r, "RETINP.DB", ReturnRec::kLength));
    ASSERT_TRUE(OpenRecordFile(t, "TIMESH.DB", TimeSheetRec::kLength));
    const ReturnFields rf = ReturnFields::Load(kLibrary);
    const TimeSheetFields tf = TimeSheetFields::Load(kLibrary);
    // The account comes before the number here, the reverse of the order in Return() and
    // TimeSheet(). The result is the number of records changed.
    EXPECT_EQ(SetReturnStatus(r, rf, "SM", "01", 'C'), 2);
    // Here the blanks are in the keys sought, so both sides of the comparison have to be trimmed.
    EXPECT_EQ(SetTimeSheetStatus(t, tf, " SM", "01 ", 'C'), 2);
    CloseAllFiles();

    std::string wantReturns = returnBytes, wantSheets = sheetBytes;
    // k counts from 0, so the second byte changed lies at 3 * kLength + kStatus.
    for (int k : {0, 3}) wantReturns[static_cast<size_t>(k * ReturnRec::kLength + ReturnRec::kStatus)] = 'C';
    for (int k : {0, 3})
        wantSheets[static_cast<size_t>(k * TimeSheetRec::kLength + TimeSheetRec::kStatus)] = 'C';
    EXPECT_EQ(testkit::Hex(folder.Read("RETINP.DB")), testkit::Hex(wantReturns));
    EXPECT_EQ(testkit::Hex(folder.Read("TIMESH.DB")), testkit::Hex(wantSheets));
}

// No data file is written first: opening must still succeed and give a file of 0 records.
TEST(StatusChange, EmptyFilesChangeNothing) {
    fixtures::ScratchFolder folder;
    RecordFile r, t;
    ASSERT_TRUE(OpenRecordFile(r, "RETINP.DB", ReturnRec::kLength));
    ASSERT_TRUE(OpenRecordFile(t, "TIMESH.DB", TimeSheetRec::kLength));
    const ReturnFields rf = ReturnFields::Load(kLibrary);
    EXPECT_EQ(SetReturnStatus(r, rf, "SMIT", "0001", 'C'), 0);
    EXPECT_EQ(SetTimeSheetStatus(t, TimeSheetFields::Load(kLibrary), "SMIT", "0001", 'C'), 0);
    EXPECT_EQ(RecordCount(r), 0);
    // Record numbers start at 1, which leaves 0 to mean that nothing was found.
    EXPECT_EQ(FindRecordWith(r, rf.number, "0001"), 0);
}

TEST(FindRecordWith, FirstMatchInFileOrderWithoutOuterBlanks) {
    fixtures::ScratchFolder folder;
    // Records 2 and 3 both hold 002 once blanks are dropped, so the search below must stop at 2,
    // the earlier one.
    folder.Write("RETINP.DB", Return("0001", "SMIT", "Smith") + Return(" 002", "JONE", "Jones") +
                                  Return("002", "BAKE", "Baker"));
    RecordFile r;
    ASSERT_TRUE(OpenRecordFile(r, "RETINP.DB", ReturnRec::kLength));
    const ReturnFields rf = ReturnFields::Load(kLibrary);
    EXPECT_EQ(FindRecordWith(r, rf.number, "002"), 2);
    EXPECT_EQ(FindRecordWith(r, rf.account, "BAKE "), 3);
    EXPECT_EQ(FindRecordWith(r, rf.number, "0003"), 0);
}

TEST(Scans, FilesLargerThanAWindowAreReadThroughToTheirLastRecord) {
    // Returns over several read windows, the wanted ones on either side of a
    // window's edge and in the last window.
    fixtures::ScratchFolder folder;
    RecordFile r;
    // The file is opened before its contents exist because the window size is asked of r and
    // decides how many records to write. The scans must therefore see bytes written after the
    // open.
    ASSERT_TRUE(OpenRecordFile(r, "RETINP.DB", ReturnRec::kLength));
    const int32_t per = ScanWindowRecords(r);
    const int32_t count = 2 * per + 7;
    // With a window of 100 records, for example, the file has 207 and the wanted ones are 100, 101
    // and 205.
    const std::set<int32_t> wanted = {per, per + 1, 2 * per + 5};
    std::string bytes;
    for (int32_t k = 1; k <= count; ++k)
        bytes += Return(wanted.count(k) ? "0001" : "0002", wanted.count(k) ? "SMIT" : "JONE", "n", 'A');
    bytes += Return("0003", "LAST", "Last", 'A').substr(0, 20);  // a partial record is no record
    folder.Write("RETINP.DB", bytes);
    const ReturnFields rf = ReturnFields::Load(kLibrary);
    EXPECT_EQ(FindRecordWith(r, rf.number, "0001"), per);
    EXPECT_EQ(FindRecordWithBytes(r, rf.number, "0001"), per);
    EXPECT_EQ(FindRecordWithBytes(r, rf.number, " 001"), 0);  // blanks count here
    // A count of 3 shows that the change goes on past its first match and across both window
    // edges.
    EXPECT_EQ(SetReturnStatus(r, rf, "SMIT", "0001", 'C'), 3);
    std::string want = bytes;
    // These are record numbers from 1, hence k - 1 for the offset.
    for (int32_t k : wanted) want[static_cast<size_t>((k - 1) * ReturnRec::kLength + ReturnRec::kStatus)] = 'C';
    EXPECT_EQ(folder.Read("RETINP.DB"), want);
    // Not found: the last whole record is what the commands then show.
    std::string record;
    // Only the cut-off record was given 0003, so the search must miss, yet record is still filled.
    EXPECT_FALSE(ReadReturnNumbered(r, rf, "0003", record));
    EXPECT_EQ(record, want.substr(static_cast<size_t>(count - 1) * ReturnRec::kLength, ReturnRec::kLength));
    EXPECT_TRUE(ReadReturnNumbered(r, rf, " 0001", record));
    EXPECT_EQ(RecordBytes(record, ReturnRec::kAccount, 4), "SMIT");
    CloseAllFiles();
}

// The expected number is always that of the client record itself: SMIT 1, BAKE 2, JONE 3. A wrong
// or absent index entry must not change the answer, as when an entry for JONE points to record 9
// and the result is still 3.
TEST(NameIndexLookups, ACodeFoundThroughAnIndexIsTheCodeOfTheRecordItLeadsTo) {
    fixtures::ScratchFolder folder;
    using fixtures::Client;
    using fixtures::IndexEntry;
    folder.Write("CLIENT.DB", Client("SMIT", "Smith John") + Client("BAKE", "Baker Ann") + Client("JONE", "Jones"));
    const ClientFields cf = ClientFields::Load(kLibrary);
    const struct {
        const char* what;
        std::string index;
        const char* code;
        int32_t record;
    } cases[] = {
        {"the entry's record", IndexEntry(3, "JONE", "Jones") + IndexEntry(2, "BAKE", "Baker Ann"), "JONE", 3},
        {"trailing blanks aside", IndexEntry(2, "BAKE", "Baker Ann"), "BAKE  ", 2},
        {"an entry leading to another client is passed over", IndexEntry(1, "BAKE", "x") + IndexEntry(2, "BAKE", "y"),
         "BAKE", 2},
        {"past the end of the clients", IndexEntry(9, "JONE", "Jones"), "JONE", 3},
        {"not in the index at all", IndexEntry(1, "SMIT", "Smith John"), "BAKE", 2},
        {"on no record", IndexEntry(1, "ZZZZ", "Nobody"), "ZZZZ", 0},
    };
    for (const auto& c : cases) {
        folder.Write("CLIENT.NDX", c.index);
        RecordFile data, index;
        ASSERT_TRUE(OpenRecordFile(data, "CLIENT.DB", ClientRec::kLength));
        ASSERT_TRUE(OpenRecordFile(index, "CLIENT.NDX", kNameEntryBytes));
        // Filled beforehand so that a miss has to empty the record; a lookup that left it
        // untouched would fail the ZZZZ case.
        std::string record = "left over";
        EXPECT_EQ(FindThroughIndex(index, data, cf.account, c.code, record), c.record) << c.what;
        EXPECT_EQ(record.empty() ? "" : RecordBytes(record, ClientRec::kAccount, 4),
                  c.record == 0 ? "" : TrimText(c.code)) << c.what;
        // Each case writes its own CLIENT.NDX and opens both files again, so those of this round
        // are closed first.
        CloseAllFiles();
    }
}

}  // namespace
