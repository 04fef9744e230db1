// The status change over the returns and time-sheet files: every record of
// the account and return number gets the code, nothing else changes.
#include <gtest/gtest.h>

#include "RECORDS.h"
#include "LOOKUPS.h"
#include "VOSKRET.h"

namespace {

using fixtures::Return;
using fixtures::TimeSheet;

const std::string kLibrary = testkit::LibDir() + "/VOSK15.QSL";

TEST(StatusChange, RewritesEveryMatchingRecordAndNothingElse) {
    fixtures::ScratchFolder folder;
    const std::string returns[] = {
        Return("01", "SM", "Smith John", 'A'),
        Return("02", "SM", "Smith John", 'A'),  // same client, other return
        Return("01", "JO", "Jones Mary", 'A'),  // same number, other client
        Return(" 01", "  SM", "Smith John", 'B'),  // blanks around: a match
    };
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
    EXPECT_EQ(SetReturnStatus(r, rf, "SM", "01", 'C'), 2);
    EXPECT_EQ(SetTimeSheetStatus(t, tf, " SM", "01 ", 'C'), 2);
    CloseAllFiles();

    std::string wantReturns = returnBytes, wantSheets = sheetBytes;
    for (int k : {0, 3}) wantReturns[static_cast<size_t>(k * ReturnRec::kLength + ReturnRec::kStatus)] = 'C';
    for (int k : {0, 3})
        wantSheets[static_cast<size_t>(k * TimeSheetRec::kLength + TimeSheetRec::kStatus)] = 'C';
    EXPECT_EQ(testkit::Hex(folder.Read("RETINP.DB")), testkit::Hex(wantReturns));
    EXPECT_EQ(testkit::Hex(folder.Read("TIMESH.DB")), testkit::Hex(wantSheets));
}

TEST(StatusChange, EmptyFilesChangeNothing) {
    fixtures::ScratchFolder folder;
    RecordFile r, t;
    ASSERT_TRUE(OpenRecordFile(r, "RETINP.DB", ReturnRec::kLength));
    ASSERT_TRUE(OpenRecordFile(t, "TIMESH.DB", TimeSheetRec::kLength));
    const ReturnFields rf = ReturnFields::Load(kLibrary);
    EXPECT_EQ(SetReturnStatus(r, rf, "SMIT", "0001", 'C'), 0);
    EXPECT_EQ(SetTimeSheetStatus(t, TimeSheetFields::Load(kLibrary), "SMIT", "0001", 'C'), 0);
    EXPECT_EQ(RecordCount(r), 0);
    EXPECT_EQ(FindRecordWith(r, rf.number, "0001"), 0);
}

TEST(FindRecordWith, FirstMatchInFileOrderWithoutOuterBlanks) {
    fixtures::ScratchFolder folder;
    folder.Write("RETINP.DB", Return("0001", "SMIT", "Smith") + Return(" 002", "JONE", "Jones") +
                                  Return("002", "BAKE", "Baker"));
    RecordFile r;
    ASSERT_TRUE(OpenRecordFile(r, "RETINP.DB", ReturnRec::kLength));
    const ReturnFields rf = ReturnFields::Load(kLibrary);
    EXPECT_EQ(FindRecordWith(r, rf.number, "002"), 2);
    EXPECT_EQ(FindRecordWith(r, rf.account, "BAKE "), 3);
    EXPECT_EQ(FindRecordWith(r, rf.number, "0003"), 0);
}

}  // namespace
