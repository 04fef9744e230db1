// The invoice's pieces on their own: the unbilled time of a return added
// up in single precision, the client's address (never another client's),
// and a printer that fails.
#include <gtest/gtest.h>

#include "INVFIX.h"
#include "SETTINGS.h"
#include "VOSKDLG.h"
#include "LOOKUPS.h"
#include "VOSKBILL.h"

namespace {

using invfix::Sheet;

// The time-sheet layout of the compiled library.
const TimeSheetFields& Sheets() {
    static const TimeSheetFields fields = TimeSheetFields::Load(testkit::LibDir() + "/VOSK15.QSL");
    return fields;
}

TEST(UnbilledTime, OnlyTheReturnsUnbilledTimeOfWorkCodes01To08Counts) {
    struct Case {
        const char* what;
        const char* number;
        std::vector<std::string> sheets;
        double expected;
    } cases[] = {
        {"two codes, added in single precision", "0017",
         {Sheet("0017", "01", 10.10), Sheet("0017", "02", 20.20)}, 30.30000114440918},
        {"one code twice, its total in single precision", "0017",
         {Sheet("0017", "01", 10.10), Sheet("0017", "01", 20.20)}, 30.30000114440918},
        {"billed time and codes outside 01-08 do not count", "0017",
         {Sheet("0017", "01", 10.10), Sheet("0017", "02", 5, 'B'), Sheet("0017", "09", 7), Sheet("0017", "AD", 3),
          Sheet("0017", "00", 2), Sheet("0017", "1 ", 4), Sheet("0017", "08", 1)},
         static_cast<float>(static_cast<float>(10.10) + 1.0f)},
        {"other returns do not count; numbers compare without outer blanks", "17",
         {Sheet("0018", "01", 50), Sheet(" 17 ", "01", 1), Sheet("17", "03", 2)}, 3},
        {"all billed", "17", {Sheet("17", "01", 10, 'B'), Sheet("17", "02", 20, 'B')}, 0},
        {"no time sheets", "0017", {}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(static_cast<double>(UnbilledTime(c.sheets, Sheets(), c.number)), c.expected) << c.what;
    }
    // A time sheet whose amount was left empty (the blank marker) bills
    // nothing rather than a huge negative sum.
    std::string empty = Sheet("0017", "01", 0);
    fixtures::PutBytes(empty, TimeSheetRec::kAmount, std::string("\xE2\xFF\xFF\xFF\xFF\xFF\xEF\xFF", 8));
    EXPECT_EQ(UnbilledTime({empty, Sheet("0017", "02", 4)}, Sheets(), "0017"), 4.0f);
}

TEST(InvoiceAddress, AClientNotOnFileGetsAnEmptyAddress) {
    fixtures::ScratchFolder folder;
    testkit::CopyLibrary(folder.dir.path);
    folder.Write("CLIENT.DB", invfix::Client("BAK1", "Baker Ann", "9 Oak Lane", "Riverton", "IL", "62561") +
                                  invfix::Client("SMI1", "Smith", "1200 Elm Street", "Chatham", "IL", "62629"));
    InvoicePrint p;
    FillClientAddressForPrint(" SMI1", p);
    EXPECT_EQ(testkit::RTrim(p.clientStreet), "1200 Elm Street");
    EXPECT_EQ(testkit::RTrim(p.clientCity), "Chatham");
    EXPECT_EQ(p.clientState, "IL");
    EXPECT_EQ(p.clientZip, "62629");
    // The next invoice's client is not on file: nothing of Smith's stays,
    // and neither the last client read (Smith) nor the previous address is
    // printed.
    FillClientAddressForPrint("JON9", p);
    EXPECT_EQ(p.clientStreet + p.clientCity + p.clientState + p.clientZip, "");
    // Without a client file at all, the same, and no file is made.
    fixtures::ScratchFolder bare;
    testkit::CopyLibrary(bare.dir.path);
    FillClientAddressForPrint("SMI1", p);
    EXPECT_EQ(p.clientStreet, "");
    EXPECT_FALSE(testkit::Exists(bare.dir / "CLIENT.DB"));
}

TEST(InvoicePrinter, APrinterThatCannotTakeTheJobIsAPrinterFault) {
    fixtures::ScratchFolder folder;
    folder.Write("VOSK15.INI", "LPT1=file:missing-folder/PRINTED.PRN\n");
    ReloadSettings();
    InvoicePrint p;
    int number = 0;
    try {
        PrintTwoCopies(p);
    } catch (const VoskError& e) {
        number = e.number;
    }
    EXPECT_EQ(ErrorScreenFor(number), "EC27");
    folder.Write("VOSK15.INI", "");
    ReloadSettings();
}

}  // namespace
