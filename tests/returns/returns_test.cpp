// "Returns...........", "Change Status....." and "Next Return Number" run
// in VOSK15 on the headless console, with the data files checked byte for
// byte afterwards.
#include <gtest/gtest.h>

#include "PRACTICE.h"
#include "RECORDS.h"
#include "FIELDVAL.h"
#include "TEXTLIB.h"

namespace {

using fixtures::Put;
using fixtures::PutBytes;
using practice::EnterMenuItem;
using practice::Shows;

// Two clients, SMIT (record 1) and BAKE (record 2), with their name index.
void WriteClients(const practice::Folder& f) {
    f.Write("CLIENT.DB", fixtures::Client("SMIT", "Smith John") + fixtures::Client("BAKE", "Baker Ann"));
    // The entries stand in name order while the records stand in the order they were added, so
    // Baker's entry comes first and points to record 2.
    f.Write("CLIENT.NDX", fixtures::IndexEntry(2, "BAKE", "Baker Ann") +
                              fixtures::IndexEntry(1, "SMIT", "Smith John"));
}

// The records hold binary numbers with zero bytes among them, so files are compared as hex text,
// which keeps a mismatch readable.
std::string Hex(const std::string& s) { return testkit::Hex(s, " "); }

// The counter file holds the last number given, not the next one: with 0009 on file the return is
// saved as 0010, and the counter then reads 0010 as well.
TEST(Returns, EachReturnGetsTheNumberAfterTheCounter) {
    const struct {
        const char* counter;
        const char* next;
    } cases[] = {{"0009", "0010"}, {"A99Z", "B00A"}, {"12-9", "13-0"}};
    for (const auto& c : cases) {
        // A new folder for each case starts it without returns, so RETINP.DB must afterwards hold
        // exactly one record.
        practice::Folder f;
        WriteClients(f);
        f.Write("RETNUM.DB", c.counter);
        // The account fills its field, so the cursor moves on by itself.
        f.Run(EnterMenuItem(practice::kReturns) + "{Tab}SMIT{Snap}2025{F3}{Esc}");
        // Each {Snap} adds one screen to f.snaps. The assertion ends the test here if the run
        // stopped early, before a missing screen is indexed.
        ASSERT_EQ(f.snaps.size(), 1u) << f.out;
        // The screen was taken before F3, so the number and the client's name must appear as soon
        // as the client field is left, not only at the save.
        EXPECT_EQ(f.snaps[0].Text(4, 24, 4), c.next);
        EXPECT_EQ(f.snaps[0].Text(6, 30, 10), "Smith John");
        EXPECT_EQ(Hex(f.Read("RETINP.DB")), Hex(fixtures::SavedReturn(c.next, "SMIT", "Smith John", 2025)))
            << c.counter;
        EXPECT_EQ(f.Read("RETNUM.DB"), c.next);
        // The client list of the command, sorted by name.
        std::string index;
        for (const auto& [record, account, name] :
             {std::tuple{2, "BAKE", "Baker Ann"}, std::tuple{1, "SMIT", "Smith John"}}) {
            // These entries are 38 bytes long: the record number in four bytes, four zero bytes,
            // then 30 blanks that take the account and the name. The entries of CLIENT.NDX lack
            // the zero bytes and have 34.
            std::string e = fixtures::Long(record) + std::string(4, '\0') + std::string(30, ' ');
            Put(e, ReturnIndexRec::kAccount, 4, account);
            Put(e, ReturnIndexRec::kName, 26, name);
            index += e;
        }
        EXPECT_EQ(Hex(f.Read("RETINP.NDX")), Hex(index));
    }
}

// F2 on a return with changes asks "Save the changes?"; answered No, the new
// return starts on the first field, where a fresh start puts the cursor.
TEST(Returns, ANewReturnAfterNoToSaveStartsOnTheFirstField) {
    practice::Folder f;
    WriteClients(f);
    f.Write("RETNUM.DB", "0009");
    f.Run(EnterMenuItem(practice::kReturns) + "{Snap}{Tab}SMIT{Snap}2025{Tab}{Tab}{F2}{Snap}N{Snap}");
    ASSERT_EQ(f.snaps.size(), 4u) << f.out;
    EXPECT_TRUE(Shows(f.snaps[2], "Save the changes?"));
    const testkit::Snap& fresh = f.snaps[0];
    const testkit::Snap& after = f.snaps[3];
    EXPECT_NE(f.snaps[1].cursorRow, fresh.cursorRow);
    EXPECT_EQ(after.cursorRow, fresh.cursorRow);
    EXPECT_EQ(after.cursorCol, fresh.cursorCol);
    EXPECT_EQ(after.Text(6, 24, 4), "    ");  // the new return is empty
    EXPECT_EQ(f.Read("RETINP.DB"), "");
}

TEST(Returns, ASaveBeforeTheClientFieldWasLeftNumbersTheReturnThen) {
    practice::Folder f;
    WriteClients(f);
    f.Write("RETNUM.DB", "0009");
    // Two saves in a row, each of a client picked with F5 (the client field
    // is never left): two numbers.
    f.Run(EnterMenuItem(practice::kReturns) + "{F5}{Enter}{F3}{F5}{Enter}{F3}{Esc}");
    std::string first = fixtures::SavedReturn("0010", "BAKE", "Baker Ann", 0);
    PutBytes(first, fixtures::kTaxYear, fixtures::Word(-32767));
    std::string second = first;
    Put(second, ReturnRec::kNumber, 4, "0011");
    EXPECT_EQ(Hex(f.Read("RETINP.DB")), Hex(first + second));
    EXPECT_EQ(f.Read("RETNUM.DB"), "0011");
}

TEST(Returns, AReturnWithoutAClientOnFileIsNotSaved) {
    // F3 with no account typed, and F3 straight from an account no client
    // has: "Account not found", nothing written, the counter as it was.
    for (const char* keys : {"{F3}", "{Tab}SMI{F3}"}) {
        practice::Folder f;
        WriteClients(f);
        f.Write("RETNUM.DB", "0009");
        f.Run(EnterMenuItem(practice::kReturns) + keys + "{Snap}O{Esc}N");
        ASSERT_GE(f.snaps.size(), 1u) << keys << f.out;
        EXPECT_TRUE(Shows(f.snaps[0], "Account not found")) << keys;
        EXPECT_EQ(f.Read("RETINP.DB"), "") << keys;
        EXPECT_EQ(f.Read("RETNUM.DB"), "0009") << keys;
    }
}

TEST(Returns, ARetrievedReturnIsSavedInItsPlaceWithItsOwnNumber) {
    practice::Folder f;
    WriteClients(f);
    const std::string first = fixtures::SavedReturn("0009", "BAKE", "Baker Ann", 2024);
    const std::string onFile = fixtures::SavedReturn("0010", "SMIT", "Smith John", 2025);
    f.Write("RETINP.DB", first + onFile);
    f.Write("RETNUM.DB", "0010");
    // Also when the client field was left before the retrieve (the cursor
    // is then on the tax year, which is typed over).  The return keeps 0010
    // and uses up no number.
    f.Run(EnterMenuItem(practice::kReturns) + "{Tab}{Tab}{F4}2{Enter}{Snap}2026{F3}{Esc}");
    std::string changed = onFile;
    PutBytes(changed, fixtures::kTaxYear, fixtures::Word(2026));
    EXPECT_EQ(Hex(f.Read("RETINP.DB")), Hex(first + changed));
    EXPECT_EQ(f.Read("RETNUM.DB"), "0010");
    ASSERT_GE(f.snaps.size(), 1u) << f.out;
    EXPECT_TRUE(Shows(f.snaps[0], "Record 2 of 2"));
}

TEST(Returns, ANumberAlreadyOnFileIsRefused) {
    practice::Folder f;
    WriteClients(f);
    const std::string onFile = fixtures::Return("0010", "BAKE", "Baker Ann");
    f.Write("RETINP.DB", onFile);
    f.Write("RETNUM.DB", "0009");
    // Refused when the client field is left: the next free number is
    // proposed at once, with the client checked again.  The used number
    // typed back in is refused by F3 with nothing written; the free one is
    // proposed again, and F3 then saves the return with it.
    f.Run(EnterMenuItem(practice::kReturns) + "{Tab}SMIT{Snap}O{Snap}{Home}0010{F3}{Snap}O{Snap}{F3}{Esc}");
    ASSERT_EQ(f.snaps.size(), 4u) << f.out;
    EXPECT_TRUE(Shows(f.snaps[0], "Return number used"));
    EXPECT_TRUE(Shows(f.snaps[0], "Next Return Number"));
    const testkit::Snap& after = f.snaps[1];
    EXPECT_EQ(after.Text(4, 24, 4), "0011");
    EXPECT_EQ(after.Text(6, 30, 10), "Smith John");
    EXPECT_EQ(after.cursorRow, 4);
    EXPECT_EQ(after.cursorCol, 24);
    EXPECT_TRUE(Shows(f.snaps[2], "Return number used"));
    EXPECT_EQ(f.snaps[3].Text(4, 24, 4), "0011");
    const std::string saved = f.Read("RETINP.DB");
    ASSERT_EQ(saved.size(), 2 * onFile.size());
    EXPECT_EQ(Hex(saved.substr(0, onFile.size())), Hex(onFile));
    EXPECT_EQ(saved.substr(onFile.size() + ReturnRec::kNumber, 4), "0011");
    EXPECT_EQ(saved.substr(onFile.size() + ReturnRec::kAccount, 4), "SMIT");
    EXPECT_EQ(f.Read("RETNUM.DB"), "0011");
}

TEST(Returns, ANumberGivenAtTheSaveIsCheckedToo) {
    practice::Folder f;
    WriteClients(f);
    const std::string onFile = fixtures::Return("0010", "BAKE", "Baker Ann");
    f.Write("RETINP.DB", onFile);
    f.Write("RETNUM.DB", "0009");
    // The client picked with F5, so the number is first given at the save.
    f.Run(EnterMenuItem(practice::kReturns) + "{F5}{Enter}{F3}{Snap}O{Esc}N");
    ASSERT_EQ(f.snaps.size(), 1u) << f.out;
    EXPECT_TRUE(Shows(f.snaps[0], "Return number used"));
    EXPECT_EQ(Hex(f.Read("RETINP.DB")), Hex(onFile));
    EXPECT_EQ(f.Read("RETNUM.DB"), "0009");
}

TEST(Returns, AnAccountNotOnFileIsRefused) {
    practice::Folder f;
    WriteClients(f);
    // The fourth character fills the account field, and leaving it starts the lookup without a
    // Tab.
    f.Run(EnterMenuItem(practice::kReturns) + "{Tab}SMIX{Snap}O{Snap}{Esc}");
    ASSERT_EQ(f.snaps.size(), 2u) << f.out;
    EXPECT_TRUE(Shows(f.snaps[0], "Account not found"));
    const testkit::Snap& after = f.snaps[1];
    EXPECT_EQ(after.Text(6, 24, 4), "    ");
    EXPECT_EQ(after.cursorRow, 6);
    EXPECT_EQ(after.cursorCol, 24);
    EXPECT_EQ(f.Read("RETINP.DB"), "");
}

TEST(Returns, AClientIndexThatNoLongerFitsTheClientsIsWrittenAgainFirst) {
    using fixtures::IndexEntry;
    // CLIENT.DB holds SMIT (record 1), BAKE (2) and JONE (3); the index the
    // clients command writes lists them by name.
    const std::string clients = fixtures::Client("SMIT", "Smith John") + fixtures::Client("BAKE", "Baker Ann") +
                                fixtures::Client("JONE", "Jones Mary");
    const std::string fresh = IndexEntry(2, "BAKE", "Baker Ann") + IndexEntry(3, "JONE", "Jones Mary") +
                              IndexEntry(1, "SMIT", "Smith John");
    const struct {
        const char* what;
        bool present;
        std::string index;
        bool rewritten;
    } cases[] = {
        {"removed by a compaction", false, "", true},
        {"older, taken back from a backup: JONE was record 1", true,
         IndexEntry(1, "JONE", "Jones Mary") + IndexEntry(2, "BAKE", "Baker Ann") + IndexEntry(3, "SMIT", "Smith John"),
         true},
        {"longer than the clients, as before a delete job", true, IndexEntry(4, "JONE", "Jones Mary") + fresh, true},
        {"shorter, as after an add job", true, IndexEntry(2, "BAKE", "Baker Ann") + IndexEntry(1, "SMIT", "Smith John"),
         true},
        {"one record listed twice", true,
         IndexEntry(2, "BAKE", "Baker Ann") + IndexEntry(3, "JONE", "Jones Mary") + IndexEntry(3, "JONE", "Jones Mary"),
         true},
        // Every entry leads to a record with its code: the file is kept as
        // it is, in its own order.
        {"fitting, in another order", true,
         IndexEntry(3, "JONE", "Jones Mary") + IndexEntry(1, "SMIT", "Smith John") + IndexEntry(2, "BAKE", "Baker Ann"),
         false},
    };
    for (const auto& c : cases) {
        practice::Folder f;
        f.Write("CLIENT.DB", clients);
        if (c.present) f.Write("CLIENT.NDX", c.index);
        f.Run(EnterMenuItem(practice::kReturns) + "{Tab}JONE{Snap}{Esc}");
        ASSERT_EQ(f.snaps.size(), 1u) << c.what << f.out;
        EXPECT_EQ(f.snaps[0].Text(6, 30, 10), "Jones Mary") << c.what;
        EXPECT_EQ(Hex(f.Read("CLIENT.NDX")), Hex(c.rewritten ? fresh : c.index)) << c.what;
    }
}

TEST(Returns, TheClientCanBePickedByNameAndEscCancelsThePick) {
    practice::Folder f;
    WriteClients(f);
    f.Write("RETNUM.DB", "0009");
    // Esc in the list loads nothing; Enter on "Baker Ann" (first by name)
    // loads her.
    f.Run(EnterMenuItem(practice::kReturns) + "{Tab}{F5}{Esc}{Snap}{F5}{Enter}{Snap}{Esc}");
    ASSERT_EQ(f.snaps.size(), 2u) << f.out;
    // After Esc the account is still blank, and the second F5 must be able to open the list again.
    EXPECT_EQ(f.snaps[0].Text(6, 24, 4), "    ");
    EXPECT_EQ(f.snaps[1].Text(6, 24, 4), "BAKE");
    EXPECT_EQ(f.snaps[1].Text(6, 30, 9), "Baker Ann");
}

TEST(Returns, TheStatusAndTheReturnTypeAreChosenFromTheirCodeTables) {
    practice::Folder f;
    WriteClients(f);
    f.Write("RETNUM.DB", "0009");
    // Builds one record of a code table: byte 0 stays blank, the code starts at byte 1, and the
    // meaning takes the rest from meaningAt to the end, so the record keeps its exact length.
    auto code = [](int length, int codeWidth, int meaningAt, const char* c, const char* meaning) {
        std::string r(static_cast<size_t>(length), ' ');
        Put(r, 1, codeWidth, c);
        Put(r, meaningAt, length - meaningAt, meaning);
        return r;
    };
    f.Write("STATUS.DB", code(StatusRec::kLength, 1, StatusRec::kMeaning, "A", "Awaiting papers") +
                             code(StatusRec::kLength, 1, StatusRec::kMeaning, "C", "Completed"));
    f.Write("RETTYPE.DB",
            code(ReturnTypeRec::kLength, ReturnTypeRec::kCodeWidth, ReturnTypeRec::kDescription, "1040",
                 "Individual income tax") +
                code(ReturnTypeRec::kLength, ReturnTypeRec::kCodeWidth, ReturnTypeRec::kDescription,
                     "1120", "Corporation income tax"));
    // Tax year, due date, extension, then the status list (second entry)
    // and, after the service fields and the date received, the return type
    // list (second entry).
    f.Run(EnterMenuItem(practice::kReturns) + "{Tab}SMIT2025{Tab}{Tab}{Enter}{Down}{Snap}{Enter}" +
          "{Tab}{Tab}{Tab}{Enter}{Down}{Enter}{Snap}{F3}{Esc}");
    ASSERT_EQ(f.snaps.size(), 2u) << f.out;
    EXPECT_TRUE(Shows(f.snaps[0], "C  Completed"));
    EXPECT_EQ(f.snaps[1].Text(10, 63, 1), "C");
    EXPECT_EQ(f.snaps[1].Text(15, 63, 12), "1120        ");
    const std::string saved = f.Read("RETINP.DB");
    // Exactly one whole record must be on file before single bytes of it are looked at.
    ASSERT_EQ(saved.size(), static_cast<size_t>(ReturnRec::kLength));
    EXPECT_EQ(saved[ReturnRec::kStatus], 'C');
    // The return type follows the date received, which takes two bytes at offset 89, so it starts
    // at 91 and runs for 12 bytes, padded with blanks.
    EXPECT_EQ(saved.substr(91, 12), "1120        ");
}

TEST(Returns, ThePreparerIsAnEmployeeOnFileAndF5PicksOne) {
    practice::Folder f;
    WriteClients(f);
    f.Write("EMPLOY.DB", fixtures::Employee("0001", "Miller Ann", {50}, {"01"}) +
                             fixtures::Employee("0002", "Baker Tom", {40}, {"01"}));
    // A number no employee has is refused; F5 on the field lists the
    // employees by name (Baker Tom first).
    f.Run(EnterMenuItem(practice::kReturns) + "{Tab}SMIT{Click 17 24}0009{Snap}O{Snap}{F5}{Snap}{Enter}{Snap}{F3}{Esc}");
    ASSERT_EQ(f.snaps.size(), 4u) << f.out;
    EXPECT_TRUE(Shows(f.snaps[0], "Preparer not found"));
    EXPECT_EQ(f.snaps[1].cursorRow, 17);
    EXPECT_EQ(f.snaps[1].Text(17, 24, 4), "    ");
    EXPECT_TRUE(Shows(f.snaps[2], "Baker Tom"));
    EXPECT_EQ(f.snaps[3].Text(17, 24, 4), "0002");
    const std::string saved = f.Read("RETINP.DB");
    ASSERT_EQ(saved.size(), static_cast<size_t>(ReturnRec::kLength));
    EXPECT_EQ(saved.substr(103, 4), "0002");
}

// ---- Change status -------------------------------------------------------------------

struct StatusFiles {
    // The records are kept apart so that a test can change the status of one and then join them
    // into the bytes it expects. The files have no header and nothing between records.
    std::vector<std::string> returns, sheets;
    std::string ReturnBytes() const {
        std::string b;
        for (const std::string& r : returns) b += r;
        return b;
    }
    std::string SheetBytes() const {
        std::string b;
        for (const std::string& t : sheets) b += t;
        return b;
    }
};

// Returns 0001 and 0002 of SMIT, 0001 of BAKE and 0001 of SMIT once more,
// each with time sheets.  No return has a completion date.
StatusFiles ReturnsAndTheirSheets(char returnStatus, char sheetStatus) {
    using fixtures::Return;
    using fixtures::TimeSheet;
    StatusFiles files{{Return("0001", "SMIT", "Smith John", returnStatus),
                       Return("0002", "SMIT", "Smith John", returnStatus),
                       Return("0001", "BAKE", "Baker Ann", returnStatus),
                       Return("0001", "SMIT", "Smith John", returnStatus)},
                      {TimeSheet("E1", "0001", "SMIT", sheetStatus), TimeSheet("E1", "0002", "SMIT", sheetStatus),
                       TimeSheet("E2", "0001", "BAKE", sheetStatus), TimeSheet("E2", "0001", "SMIT", sheetStatus)}};
    for (std::string& r : files.returns) PutBytes(r, ReturnRec::kDone, fixtures::Word(kBlankInteger));
    return files;
}

// The status table: A, B and C, and D that finishes a return.
void WriteStatusCodes(const practice::Folder& f) {
    f.Write("STATUS.DB", fixtures::StatusCode('A', "Awaiting papers") + fixtures::StatusCode('B', "Being prepared") +
                             fixtures::StatusCode('C', "Checked") + fixtures::StatusCode('D', "Done", true));
}

// The returns and time sheets of ReturnsAndTheirSheets on file, with the
// status table and the two clients.
StatusFiles WriteStatusPractice(const practice::Folder& f, char returnStatus, char sheetStatus) {
    StatusFiles files = ReturnsAndTheirSheets(returnStatus, sheetStatus);
    f.Write("RETINP.DB", files.ReturnBytes());
    f.Write("TIMESH.DB", files.SheetBytes());
    WriteStatusCodes(f);
    WriteClients(f);
    return files;
}

TEST(ChangeStatus, TheNewCodeGoesIntoEveryReturnAndTimeSheetOfTheReturn) {
    // The one-character code moves the cursor on to the button by itself,
    // which applies it; Enter on the button then records the change in the
    // log of changes.
    const struct {
        const char* after;
        const char* log;
    } cases[] = {{"", ""}, {"{Enter}", " SMIT0001C"}};
    for (const auto& c : cases) {
        practice::Folder f;
        StatusFiles files = WriteStatusPractice(f, 'A', 'A');
        f.Run(EnterMenuItem(practice::kChangeStatus) + "SMIT0001C{Snap}" + c.after + "{Esc}");
        ASSERT_EQ(f.snaps.size(), 1u) << f.out;
        EXPECT_EQ(f.snaps[0].cursorRow, 15);
        for (int k : {0, 3}) {
            files.returns[static_cast<size_t>(k)][ReturnRec::kStatus] = 'C';
            files.sheets[static_cast<size_t>(k)][TimeSheetRec::kStatus] = 'C';
        }
        EXPECT_EQ(Hex(f.Read("RETINP.DB")), Hex(files.ReturnBytes())) << c.after;
        EXPECT_EQ(Hex(f.Read("TIMESH.DB")), Hex(files.SheetBytes())) << c.after;
        EXPECT_EQ(f.Read("STATUSCH.DB"), c.log) << c.after;
    }
}

TEST(ChangeStatus, TheFormShowsTheClientThePresentStatusAndWhatChanged) {
    practice::Folder f;
    WriteStatusPractice(f, 'A', 'A');
    f.Run(EnterMenuItem(practice::kChangeStatus) + "SMIT{Snap}0001{Snap}C{Snap}{Enter}{Tab}{Snap}{Esc}");
    ASSERT_EQ(f.snaps.size(), 4u) << f.out;
    EXPECT_EQ(TrimText(f.snaps[0].Text(9, 41, 26)), "Smith John");
    EXPECT_EQ(TrimText(f.snaps[1].Text(11, 41, 26)), "now A Awaiting papers");
    EXPECT_EQ(TrimText(f.snaps[2].Text(11, 41, 26)), "now C Checked");
    EXPECT_EQ(TrimText(f.snaps[2].Text(14, 16, 49)), "Status C set: 2 returns, 2 time sheets.");
    // The next change starts with an empty form and nothing shown.
    EXPECT_EQ(TrimText(f.snaps[3].Text(9, 41, 26)), "");
    EXPECT_EQ(TrimText(f.snaps[3].Text(14, 16, 49)), "");
}

TEST(ChangeStatus, AnUnchangedCodeStillGoesIntoTheTimeSheetsHoweverTheCursorLeavesIt) {
    // Leaving the code field by Tab, by Enter, by a click on the account
    // field and by Shift+Tab.
    for (const char* leave : {"{Tab}", "{Enter}", "{Click 9 36}", "{ShiftTab}"}) {
        practice::Folder f;
        StatusFiles files = WriteStatusPractice(f, 'B', 'A');
        f.Write("STATUSCH.DB", " SMIT0001C");
        // The change recorded before is retrieved and each field left as
        // it is.
        f.Run(EnterMenuItem(practice::kChangeStatus) + "{F4}1{Enter}{Tab}{Tab}" + leave + "{Esc}");
        for (int k : {0, 3}) files.sheets[static_cast<size_t>(k)][TimeSheetRec::kStatus] = 'C';
        EXPECT_EQ(Hex(f.Read("RETINP.DB")), Hex(files.ReturnBytes())) << leave;
        EXPECT_EQ(Hex(f.Read("TIMESH.DB")), Hex(files.SheetBytes())) << leave;
    }
}

TEST(ChangeStatus, WhatDoesNotBelongTogetherIsRefusedWithNothingWrittenOrLogged) {
    const struct {
        const char* keys;
        const char* title;
        int row;  // where the cursor goes back to, its field emptied
    } cases[] = {
        {"JONE", "Account not found", 9},
        {"SMIT0007", "Return not found", 11},
        // 0002 is a return of SMIT, not of BAKE.
        {"BAKE0002", "Return of another client", 11},
        // No such code in the status table.
        {"SMIT0001Z", "Status code not found", 13},
    };
    for (const auto& c : cases) {
        practice::Folder f;
        StatusFiles files = WriteStatusPractice(f, 'A', 'A');
        // After the refusal, F3 would log the change: nothing is logged
        // while the change has not been applied.
        f.Run(EnterMenuItem(practice::kChangeStatus) + c.keys + "{Snap}O{Snap}{F3}{Esc}");
        ASSERT_EQ(f.snaps.size(), 2u) << c.keys << f.out;
        EXPECT_TRUE(Shows(f.snaps[0], c.title)) << c.keys;
        EXPECT_EQ(f.snaps[1].cursorRow, c.row) << c.keys;
        EXPECT_EQ(TrimText(f.snaps[1].Text(c.row, 36, 4)), "") << c.keys;
        EXPECT_EQ(Hex(f.Read("RETINP.DB")), Hex(files.ReturnBytes())) << c.keys;
        EXPECT_EQ(Hex(f.Read("TIMESH.DB")), Hex(files.SheetBytes())) << c.keys;
        EXPECT_EQ(f.Read("STATUSCH.DB"), "") << c.keys;
    }
}

TEST(ChangeStatus, ACodeThatFinishesAReturnDatesItDoneWhereItHasNoDate) {
    practice::Folder f;
    StatusFiles files = WriteStatusPractice(f, 'A', 'A');
    // The second return 0001 of SMIT was finished before: its date stays.
    const int16_t earlier = static_cast<int16_t>(DateToDays("02-27-2026"));
    PutBytes(files.returns[3], ReturnRec::kDone, fixtures::Word(earlier));
    f.Write("RETINP.DB", files.ReturnBytes());
    f.Run(EnterMenuItem(practice::kChangeStatus) + "SMIT0001D{Enter}SMIT0002B{Enter}{Esc}");
    const int16_t today = static_cast<int16_t>(DateToDays("03-02-2026"));  // the run's day
    files.returns[0][ReturnRec::kStatus] = 'D';
    PutBytes(files.returns[0], ReturnRec::kDone, fixtures::Word(today));
    files.returns[3][ReturnRec::kStatus] = 'D';
    // A code that does not finish leaves the date as it is.
    files.returns[1][ReturnRec::kStatus] = 'B';
    EXPECT_EQ(Hex(f.Read("RETINP.DB")), Hex(files.ReturnBytes()));
}

TEST(ChangeStatus, AFinishedReturnLeavesTheActiveReturnList) {
    practice::Folder f;
    WriteStatusPractice(f, 'A', 'A');
    const auto activeList = [&] {
        ::unlink((f.dir / "OUT.TXT").c_str());
        testkit::WriteFile(f.dir / ".keys", "{Enter}OUT.TXT{Enter}{Wait 100}");
        testkit::Run({testkit::Bin("VOSK-1"), "RET1"}, f.dir.path,
                     {"VOSK_CONSOLE=headless", "VOSK_SCREEN=" + f.dir / ".snaps", "VOSK_KEYS=" + f.dir / ".keys",
                      "VOSK_NOW=2026-03-02T10:00:00", "VOSK_HANDOVER="});
        return f.Read("OUT.TXT");
    };
    const std::string before = activeList();
    ASSERT_NE(before.find("0002  SMIT"), std::string::npos) << before;
    f.Run(EnterMenuItem(practice::kChangeStatus) + "SMIT0002D{Enter}{Esc}");
    const std::string after = activeList();
    EXPECT_EQ(after.find("0002  SMIT"), std::string::npos) << after;
    EXPECT_NE(after.find("0001  SMIT"), std::string::npos) << after;
}

TEST(ChangeStatus, WithoutReturnsTheNumbersAreNotChecked) {
    practice::Folder f;
    // Without RETINP.DB there is nothing to look up, so the eight characters fill both fields and
    // the cursor reaches the code field on row 13.
    f.Run(EnterMenuItem(practice::kChangeStatus) + "JONE0007{Snap}{Esc}");
    ASSERT_EQ(f.snaps.size(), 1u) << f.out;
    EXPECT_EQ(f.snaps[0].cursorRow, 13);
    EXPECT_EQ(f.snaps[0].Text(9, 36, 4), "JONE");
}

// ---- The counter -------------------------------------------------------------------------

TEST(NextReturnNumber, ShowsTheCounterAndSavesWhatIsTyped) {
    practice::Folder f;
    f.Write("RETNUM.DB", "0009");
    // The four digits typed replace the whole old value, and F3 stores them as they are. The field
    // shows the last number given, so after 0041 the next return would be 0042.
    f.Run(EnterMenuItem(practice::kNextNumber) + "{Snap}0041{F3}{Esc}");
    ASSERT_EQ(f.snaps.size(), 1u) << f.out;
    EXPECT_EQ(f.snaps[0].Text(11, 44, 4), "0009");
    EXPECT_EQ(f.Read("RETNUM.DB"), "0041");
}

}  // namespace
