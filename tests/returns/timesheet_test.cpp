// "Time Sheet........" run in VOSK15 on the headless console, with the data
// files checked byte for byte afterwards.
#include <gtest/gtest.h>

#include "PRACTICE.h"
#include "RECORDS.h"
#include "TEXTLIB.h"

namespace {

using practice::EnterMenuItem;
using practice::Shows;

// Employees E1 (slot 3 holds 85.50 under work code 07) and E2; work codes
// 01, 03 and AD; returns 0001 of Smith (status A) and 0002 of Baker (B).
void WriteOffice(const practice::Folder& f) {
    f.Write("EMPLOY.DB", fixtures::Employee("E1", "Doe Jane", {50, 60, 85.5}, {"01", "02", "07"}) +
                             fixtures::Employee("E2", "Adams Carl", {40}, {"01"}));
    f.Write("WORKCO.DB", fixtures::WorkCode("01", "Bookkeeping") + fixtures::WorkCode("03", "Tax preparation") +
                             fixtures::WorkCode("AD", "Advice"));
    f.Write("RETINP.DB", fixtures::Return("0001", "SMIT", "Smith John", 'A') +
                             fixtures::Return("0002", "BAKE", "Baker Ann", 'B'));
}

std::string Hex(const std::string& s) { return testkit::Hex(s, " "); }

TEST(TimeSheet, TheWorkCodeChoosesTheEmployeesRateAndTheAmountIsHoursTimesRate) {
    practice::Folder f;
    WriteOffice(f);
    // The date's year is typed whole, over the century the field presets.
    // Sheet 1: work code 03 takes the third rate, whatever code the slot
    // holds.  Sheet 2: back from the hours to the code, which becomes AD,
    // a code outside 01-08: the description follows, the rate stays.
    f.Run(EnterMenuItem(practice::kTimeSheet) +
          "E1{Tab}0302{Left}{Left}2026000103{Snap}2.5{Tab}{Tab}Prepared return{Snap}{F3}"
          "E1{Tab}0303{Left}{Left}2026000203{ShiftTab}AD1{Tab}{Snap}{F3}{Esc}");
    ASSERT_EQ(f.snaps.size(), 3u) << f.out;
    EXPECT_EQ(f.snaps[0].Text(14, 24, 10), "     85.50");
    EXPECT_EQ(f.snaps[1].Text(17, 24, 14), "       $213.75");
    EXPECT_EQ(f.snaps[2].Text(10, 30, 6), "Advice");
    EXPECT_EQ(f.snaps[2].Text(17, 24, 14), "        $85.50");
    const std::string want =
        fixtures::SavedSheet({"E1", "Doe Jane", "03-02-2026", "0001", "SMIT", "Smith John", "03", "Tax preparation",
               'A', 2.5f, 85.5, 213.75, "Prepared return"}) +
        fixtures::SavedSheet({"E1", "Doe Jane", "03-03-2026", "0002", "BAKE", "Baker Ann", "AD", "Advice", 'B', 1.0f,
               85.5, 85.5, ""});
    EXPECT_EQ(Hex(f.Read("TIMESH.DB")), Hex(want));
    // The employee index is rebuilt, sorted by name.
    EXPECT_EQ(Hex(f.Read("EMPLOY.NDX")), Hex(fixtures::IndexEntry(2, "E2", "Adams Carl") +
                                             fixtures::IndexEntry(1, "E1", "Doe Jane")));
}

TEST(TimeSheet, AReturnNotOnFileLeavesTheLastReturnsClientOnShow) {
    practice::Folder f;
    WriteOffice(f);
    f.Write("TIMESH.DB", fixtures::TimeSheet("E1", "0001", "SMIT") + fixtures::TimeSheet("E2", "0002", "BAKE"));
    f.Run(EnterMenuItem(practice::kTimeSheet) + "{Tab}{Tab}9999{Snap}O{Snap}{Esc}");
    ASSERT_EQ(f.snaps.size(), 2u) << f.out;
    EXPECT_TRUE(Shows(f.snaps[0], "Return not found"));
    const testkit::Snap& after = f.snaps[1];
    EXPECT_EQ(after.cursorRow, 8);
    EXPECT_EQ(after.cursorCol, 24);
    EXPECT_EQ(after.Text(8, 24, 4), "    ");
    EXPECT_EQ(after.Text(8, 30, 4), "BAKE");
    EXPECT_EQ(after.Text(8, 36, 9), "Baker Ann");
    EXPECT_EQ(after.Text(11, 24, 1), "B");
    // The index of the time sheets, rebuilt when the command started.
    EXPECT_EQ(Hex(f.Read("TIMESH.NDX")),
              Hex(fixtures::Long(1) + "E1  0001" + fixtures::Long(2) + "E2  0002"));
}

TEST(TimeSheet, AnEmployeeNotOnFileIsRefused) {
    practice::Folder f;
    WriteOffice(f);
    f.Run(EnterMenuItem(practice::kTimeSheet) + "E9{Tab}{Snap}O{Snap}{Esc}");
    ASSERT_EQ(f.snaps.size(), 2u) << f.out;
    EXPECT_TRUE(Shows(f.snaps[0], "Employee not found"));
    EXPECT_EQ(f.snaps[1].cursorRow, 4);
    EXPECT_EQ(f.snaps[1].Text(4, 24, 4), "    ");
}

TEST(TimeSheet, AnOlderEmployeeIndexLeadsToNoEmployeeNoLongerOnFile) {
    // EMPLOY.NDX from before the employees were removed lists E9 at record
    // 3: the index is written again at the start, without it.
    for (const bool employees : {true, false}) {
        practice::Folder f;
        WriteOffice(f);
        if (!employees) f.Write("EMPLOY.DB", "");
        f.Write("EMPLOY.NDX", fixtures::IndexEntry(3, "E9", "Gone Ed"));
        f.Run(EnterMenuItem(practice::kTimeSheet) + "E9{Tab}{Snap}O{Esc}");
        ASSERT_EQ(f.snaps.size(), 1u) << f.out;
        EXPECT_TRUE(Shows(f.snaps[0], "Employee not found")) << employees;
        EXPECT_EQ(f.Read("EMPLOY.NDX").size(), employees ? 2u * 34u : 0u) << employees;
    }
}

TEST(TimeSheet, PicksTheEmployeeAndTheReturnFromLists) {
    practice::Folder f;
    WriteOffice(f);
    // F5 on the employee: the first by name is Adams Carl (E2).  F5 on the
    // return number: the first by client name is Baker's 0002.
    f.Run(EnterMenuItem(practice::kTimeSheet) + "{F5}{Enter}{Tab}{Tab}{F5}{Enter}{Snap}{Esc}");
    ASSERT_EQ(f.snaps.size(), 1u) << f.out;
    const testkit::Snap& s = f.snaps[0];
    EXPECT_EQ(s.Text(4, 24, 4), "E2  ");
    EXPECT_EQ(s.Text(4, 30, 10), "Adams Carl");
    EXPECT_EQ(s.Text(8, 24, 4), "0002");
    EXPECT_EQ(s.Text(8, 36, 9), "Baker Ann");
    EXPECT_EQ(s.Text(11, 24, 1), "B");
}

TEST(TimeSheet, TheReturnListShowsEachReturnsNumberAndAccountBesideTheName) {
    practice::Folder f;
    WriteOffice(f);
    f.Write("RETINP.DB", f.Read("RETINP.DB") + fixtures::Return("0003", "SMIT", "Smith John", 'A'));
    // Two returns of Smith: the list tells them apart, by name and then number.
    f.Run(EnterMenuItem(practice::kTimeSheet) + "{Tab}{Tab}{F5}{Snap}{Down}{Down}{Enter}{Snap}{Esc}");
    ASSERT_EQ(f.snaps.size(), 2u) << f.out;
    EXPECT_TRUE(Shows(f.snaps[0], "Baker Ann        0002 BAKE"));
    EXPECT_TRUE(Shows(f.snaps[0], "Smith John       0001 SMIT"));
    EXPECT_TRUE(Shows(f.snaps[0], "Smith John       0003 SMIT"));
    EXPECT_EQ(f.snaps[1].Text(8, 24, 4), "0003");
}

TEST(TimeSheet, WithoutReturnsTheCommandSaysSoAndGoesBackToTheMenu) {
    practice::Folder f;
    f.Write("EMPLOY.DB", fixtures::Employee("E1", "Doe Jane", {50}, {"01"}));
    f.Run(EnterMenuItem(practice::kTimeSheet) + "{Snap}O{Snap}");
    ASSERT_EQ(f.snaps.size(), 2u) << f.out;
    EXPECT_TRUE(Shows(f.snaps[0], "No returns yet"));
    EXPECT_TRUE(Shows(f.snaps[1], "File Maintance"));
    EXPECT_FALSE(Shows(f.snaps[1], "Time Sheet ")) << "the form is gone";
    EXPECT_EQ(f.Read("TIMESH.DB"), "");
}

TEST(TimeSheet, ABroughtBackTimeSheetIsSavedInItsPlaceWithItsBilledMark) {
    practice::Folder f;
    WriteOffice(f);
    std::string billed = fixtures::SavedSheet({"E1", "Doe Jane", "03-02-2026", "0001", "SMIT", "Smith John", "03",
                                               "Tax preparation", 'A', 2.5f, 85.5, 213.75, "Prepared return"});
    billed[TimeSheetRec::kBilled] = TimeSheetRec::kBilledMark;
    const std::string other = fixtures::SavedSheet({"E1", "Doe Jane", "03-03-2026", "0002", "BAKE", "Baker Ann",
                                                    "AD", "Advice", 'B', 1.0f, 85.5, 85.5, ""});
    f.Write("TIMESH.DB", billed + other);
    // Sheet 1 brought back, its comment typed over (from the employee past
    // the date, the return, the work code, the hours and the rate) and
    // saved: in its place, still billed.  Then F2 and a new sheet: appended.
    f.Run(EnterMenuItem(practice::kTimeSheet) + "{F4}1{Enter}{Snap}{Tab}{Tab}{Tab}{Tab}{Tab}{Tab}" +
          "Reviewed and filed{F3}{F2}E2{Tab}{F3}{Esc}");
    ASSERT_GE(f.snaps.size(), 1u) << f.out;
    EXPECT_TRUE(Shows(f.snaps[0], "Record 1 of 2"));
    std::string changed = billed;
    changed.replace(fixtures::kComment, fixtures::kCommentWidth, "Reviewed and filed");
    const std::string data = f.Read("TIMESH.DB");
    ASSERT_EQ(data.size(), 3u * TimeSheetRec::kLength);
    EXPECT_EQ(Hex(data.substr(0, 2 * TimeSheetRec::kLength)), Hex(changed + other));
    EXPECT_EQ(data.substr(2 * TimeSheetRec::kLength + TimeSheetRec::kEmployee, 4), "E2  ");
}

}  // namespace
