// Dialogs and the error handler: the answers of a choice screen, the value
// form, the error screens and the error log; and, with the whole program,
// a bad record number and a write that fails.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FORMLIB.h"
#include "INPROCESS.h"
#include "KEYBOARD.h"
#include "PRINTWAIT.h"
#include "PROGRAM.h"
#include "VOSKDLG.h"

namespace {

using testkit::Snap;

TEST(Dialogs, AChoiceScreenAnswersWithTheFieldOfTheKey) {
    InProcessPractice practice;
    struct Case {
        const char* keys;
        int answer;
    } cases[] = {
        {"Y", 1}, {"n", 2}, {"y", 1},      // the letter of a button, either case
        {"x\r", 1},                        // a key of no button is passed over; Enter on field 1
        {"\t ", 2},                        // Space on the button the cursor is on
    };
    for (const Case& c : cases) {
        CellBuffer before = SaveScreen();
        StuffKeys(c.keys);
        EXPECT_EQ(ShowChoiceScreen(kAppLibrary, "SAVENOW"), c.answer) << c.keys;
        EXPECT_EQ(SaveScreen(), before) << "the screen is put back after " << c.keys;
    }
    try {
        ShowChoiceScreen(kAppLibrary, "NOSUCH");
        ADD_FAILURE() << "a choice screen the library does not hold is answered";
    } catch (const VoskError& e) {
        EXPECT_EQ(e.number, ErrorNumbers::FileNotFound);
    }
}

TEST(Dialogs, AValueFormGivesItsTextOnlyForEnter) {
    InProcessPractice practice;
    StuffKeys("12\r");
    EXPECT_EQ(testkit::Trim(AskForValue(kAppLibrary, "RETRIEVE")), "12");
    StuffKeys("12\x1b");
    EXPECT_EQ(AskForValue(kAppLibrary, "RETRIEVE"), "");
}

TEST(ErrorHandler, EachNumberHasItsScreenAndEveryScreenIsInTheLibrary) {
    InProcessPractice practice;
    struct Case {
        int number;
        const char* screen;
    } cases[] = {{7, "EC07"},  {11, "EC11"}, {14, "EC14"}, {25, "EC27"}, {27, "EC27"}, {53, "EC53"},
                 {62, "EC62"}, {63, "EC63"}, {67, "EC67"}, {75, "EC75"}, {61, "EC99"}, {1, "EC99"}};
    for (const Case& c : cases) {
        EXPECT_EQ(ErrorScreenFor(c.number), c.screen) << c.number;
        EXPECT_GT(LibraryFormSize(kAppLibrary, c.screen), 0) << c.screen;
    }
}

TEST(ErrorHandler, EveryErrorAppendsOneRecordEvenWhenTheLogCannotBeWritten) {
    InProcessPractice practice;
    StuffKeys("\r");
    HandleError(25);
    StuffKeys("\r");
    HandleError(53);
    EXPECT_EQ(practice.Read("ERCODE.DB"), "03-15-2024  10:00:00   25"
                                          "03-15-2024  10:00:00   53");
    // A log that cannot be written: the screen is still shown and answered.
    ::chmod((practice.dir / "ERCODE.DB").c_str(), 0444);
    StuffKeys("\r");
    HandleError(99);
    EXPECT_EQ(practice.Read("ERCODE.DB").size(), 50u);
    EXPECT_EQ(PeekKey(), 0) << "the EC screen took its key";
}

// A printer command that has taken more than a second shows "Printing..."
// over the screen, which comes back as it was when the command has ended.
TEST(PrintingBox, AWaitOfMoreThanASecondShowsPrintingUntilTheCommandEnds) {
    InProcessPractice practice;
    auto row12 = [] {
        std::string text(80, ' ');
        ReadScreen(12, 1, text);
        return text;
    };
    PrintAt("the invoice form underneath", 12, 25, 7);
    const std::string before = row12();
    EXPECT_GT(PrintWaitMs(PrintClockMs(), "lp"), 0);
    EXPECT_EQ(row12(), before) << "no box in the first second";
    const int64_t started = PrintClockMs() - 1500;  // a command started 1.5 s ago
    EXPECT_GT(PrintWaitMs(started, "lp"), 0);
    EXPECT_NE(row12().find("Printing...  (lp)"), std::string::npos) << row12();
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = -1;
    std::string why;
    EXPECT_TRUE(WaitForCommand(child, started, "lp", status, why)) << why;
    EXPECT_EQ(row12(), before);
}

// ---- The whole program ---------------------------------------------------------------

constexpr const char* kInvoiceTerms = kTermsItem;

std::string Terms(int n) {
    std::string file;
    for (int i = 0; i < n; ++i) file += " " + std::string(1, static_cast<char>('A' + i)) + std::string(35, '.');
    return file;
}

TEST(ErrorHandler, ANegativeRecordNumberShowsEC63AndTheMainMenuComesBack) {
    Program p;
    testkit::WriteFile(p.dir / "INVTERM.DB", Terms(2));
    p.Run(std::string(kInvoiceTerms) + "{F4}-1{Enter}{Snap}{Enter}");
    ASSERT_GE(p.snaps.size(), 2u);
    EXPECT_TRUE(p.Shows(0, "Bad record number"));
    EXPECT_TRUE(p.Shows(1, "Company")) << "the main screen is rebuilt";
    EXPECT_FALSE(p.Shows(1, "Invoice Terms Codes "));
    EXPECT_EQ(testkit::ReadFile(p.dir / "ERCODE.DB"), "03-15-2024  10:00:00   63");
    EXPECT_EQ(testkit::ReadFile(p.dir / "INVTERM.DB"), Terms(2));
}

TEST(ErrorHandler, AWriteThatFailsShowsTheScreenAndLeavesTheOtherRecords) {
    Program p;
    testkit::WriteFile(p.dir / "INVTERM.DB", Terms(3));
    // The first write of the run (the new record) fails, as on a full disk.
    p.Run(std::string(kInvoiceTerms) + "ZOn account{F3}{Snap}{Enter}", "1");
    ASSERT_GE(p.snaps.size(), 2u);
    EXPECT_TRUE(p.Shows(0, "Unexpected error"));
    EXPECT_TRUE(p.Shows(1, "Company"));
    std::string data = testkit::ReadFile(p.dir / "INVTERM.DB");
    EXPECT_EQ(data.substr(0, 3 * 37), Terms(3));
    EXPECT_EQ(data.size(), 3u * 37) << "no fourth record, not even part of one";
    EXPECT_EQ(testkit::ReadFile(p.dir / "ERCODE.DB"), "03-15-2024  10:00:00   61");
}

TEST(ErrorHandler, ADiskThatFillsDuringTheWriteLeavesWholeRecordsAndNoEmptyLog) {
    struct Case {
        const char* fail;
        const char* log;  // ERCODE.DB afterwards; nullptr: no such file
    } cases[] = {
        // Half of the new record written, then the disk full: the record is
        // cut off again, and the room it held takes the log entry.
        {"write:1:SHORT", "03-15-2024  10:00:00   61"},
        // The disk stays full: the log this failure would start is not left
        // behind empty.
        {"write:1+", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fail);
        Program p;
        testkit::WriteFile(p.dir / "INVTERM.DB", Terms(3));
        setenv("VOSK_FAIL", c.fail, 1);
        p.Run(std::string(kInvoiceTerms) + "ZOn account{F3}{Snap}{Enter}");
        unsetenv("VOSK_FAIL");
        ASSERT_GE(p.snaps.size(), 1u);
        EXPECT_TRUE(p.Shows(0, "Unexpected error"));
        EXPECT_EQ(testkit::ReadFile(p.dir / "INVTERM.DB"), Terms(3));
        if (c.log != nullptr) {
            EXPECT_EQ(testkit::ReadFile(p.dir / "ERCODE.DB"), c.log);
        } else {
            EXPECT_FALSE(std::filesystem::exists(p.dir / "ERCODE.DB"));
        }
    }
}

// "File cannot be used" names the file, whether it may not be written or is
// a link that is never followed; the file a link leads to stays as it was.
TEST(ErrorHandler, AFileThatCannotBeUsedIsNamed) {
    for (bool link : {false, true}) {
        SCOPED_TRACE(link ? "a link" : "read-only");
        Program p;
        if (link) {
            p.Write("ELSEWHERE", Terms(3));
            ASSERT_EQ(::symlink("ELSEWHERE", (p.dir / "INVTERM.DB").c_str()), 0);
        } else {
            p.Write("INVTERM.DB", Terms(3));
            ::chmod((p.dir / "INVTERM.DB").c_str(), 0444);
        }
        p.Run(std::string(kInvoiceTerms) + "{Snap}{Enter}");
        ASSERT_GE(p.snaps.size(), 1u);
        EXPECT_TRUE(p.Shows(0, "File cannot be used"));
        EXPECT_EQ(p.snaps[0].Text(11, 13, 56), "║" + std::string(22, ' ') + "INVTERM.DB" + std::string(22, ' ') + "║");
        EXPECT_EQ(p.Read(link ? "ELSEWHERE" : "INVTERM.DB"), Terms(3));
    }
}

// An unusable line of VOSK15.INI is said once at start, over the opening
// picture, and the next key goes on to the main screen.
TEST(ErrorHandler, AnUnusableSettingsLineIsShownAtStart) {
    Program p;
    p.Write("VOSK15.INI", "# the office printer\nLPT1=comand:lp\n");
    p.Run("{Snap}{Enter}{Snap}");
    ASSERT_GE(p.snaps.size(), 2u);
    std::string shown;
    for (int r = 1; r <= p.snaps[0].rows; ++r) shown += testkit::RTrim(p.snaps[0].Row(r)) + "\n";
    EXPECT_NE(shown.find("VOSK15.INI line 2"), std::string::npos) << shown;
    EXPECT_NE(shown.find("LPT1"), std::string::npos) << shown;
    EXPECT_TRUE(p.Shows(1, "Company")) << "the main screen follows";
    EXPECT_FALSE(p.Shows(1, "VOSK15.INI line 2"));
}

TEST(ErrorHandler, AFlushThatFailsWhenTheCommandEndsIsShownAndLogged) {
    Program p;
    testkit::WriteFile(p.dir / "INVTERM.DB", Terms(3));
    // The record is written, but flushing it to the disk at Esc fails.
    setenv("VOSK_FAIL", "flush:1", 1);
    p.Run(std::string(kInvoiceTerms) + "ZOn account{F3}{Esc}{Snap}{Enter}");
    unsetenv("VOSK_FAIL");
    ASSERT_GE(p.snaps.size(), 2u);
    EXPECT_TRUE(p.Shows(0, "Unexpected error"));
    EXPECT_TRUE(p.Shows(1, "Company"));
    EXPECT_EQ(testkit::ReadFile(p.dir / "INVTERM.DB").size(), 4u * 37);
    EXPECT_EQ(testkit::ReadFile(p.dir / "ERCODE.DB"), "03-15-2024  10:00:00   57");
}

TEST(ErrorHandler, ANoteOutsideTheNotesFileIsADamagedFileNotACrash) {
    Program p;
    std::string client(215, ' ');
    client.replace(195, 4, Le32(999));  // CLIENT.NOT is much shorter
    p.Write("CLIENT.DB", client);
    p.Write("CLIENT.NOT", Le16(3) + "abc");
    p.Run(std::string(kClientsItem) + "{F4}1{Enter}{Snap}O");
    ASSERT_GE(p.snaps.size(), 2u);
    EXPECT_TRUE(p.Shows(0, "File damaged"));
    EXPECT_TRUE(p.Shows(p.snaps.size() - 1, "Company"));
    EXPECT_EQ(p.Read("ERCODE.DB"), "03-15-2024  10:00:00   62");
    EXPECT_EQ(p.Read("CLIENT.DB"), client);
}

}  // namespace
