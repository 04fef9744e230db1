// "Enter Invoices." run in VOSK15 on the headless console: the time of a
// return added up, the invoice printed with F10 byte for byte as the
// printed-invoice fixture lays it out, and the files checked afterwards.
#include <gtest/gtest.h>

#include "INVFIX.h"

namespace {

using invfix::Hex;
using invfix::InvoicesMenuItem;
using practice::Shows;
namespace I = InvoiceRecord;
namespace T = TimeSheetRec;

// Company, terms, two clients (Smith's address is what the invoice prints),
// returns 0016 (Baker) and 0017 (Smith), and the time sheets of `sheets`.
void WriteOffice(const invfix::Office& f, const std::string& sheets) {
    f.Write("COMPINF.DB", invfix::Company());
    f.Write("INVTERM.DB", invfix::Terms("1", "Due on receipt") + invfix::Terms("3", "Net 30 days"));
    f.Write("CLIENT.DB", invfix::Client("BAK1", "Baker Ann", "9 Oak Lane", "Riverton", "IL", "62561") +
                             invfix::Client("SMI1", "Smith, John and Mary", "1200 Elm Street", "Chatham", "IL",
                                            "62629"));
    f.Write("RETINP.DB", invfix::Return("0016", "BAK1", "Baker Ann", "1040EZ") +
                             invfix::Return("0017", "SMI1", "Smith, John and Mary", "1040 with Schedule C"));
    f.Write("TIMESH.DB", sheets);
}

// Return 0017: 10.10 under 01 and 20.20 under 02 count; 99 under a code
// outside 01-08 and 5 already billed do not; 0016 has time of its own.
std::string SmithsTime() {
    return invfix::Sheet("0017", "01", 10.10) + invfix::Sheet("0016", "01", 7) + invfix::Sheet("0017", "09", 99) +
           invfix::Sheet("0017", "03", 5, 'B') + invfix::Sheet("0017", "02", 20.20);
}

std::string Bytes(const std::string& record, I::Slot slot) { return record.substr(slot.offset, slot.width); }

TEST(EnterInvoices, F10PrintsTwoCopiesAsLaidOutAndSavesThePrintedInvoice) {
    invfix::Office f;
    WriteOffice(f, SmithsTime());
    // The date stands at today's; the return number fills its field and
    // moves on; terms 3; the sales-tax rate is the fourth field after the
    // reference.  Then the batch print of the day finds nothing left.
    f.Run(InvoicesMenuItem(1) + "{Snap}{Tab}0017{Tab}3{Tab}{Tab}{Tab}{Tab}8{Tab}{Snap}{F10}{Snap}{Esc}");
    ASSERT_EQ(f.snaps.size(), 3u) << f.out;
    EXPECT_EQ(f.snaps[0].Text(4, 24, 10), "12-20-2026");
    const testkit::Snap& filled = f.snaps[1];
    EXPECT_EQ(filled.Text(6, 24, 4), "SMI1");
    EXPECT_EQ(filled.Text(6, 38, 20), "Smith, John and Mary");
    EXPECT_EQ(filled.Text(7, 24, 20), "1040 with Schedule C");
    EXPECT_EQ(filled.Text(9, 37, 11), "Net 30 days");
    EXPECT_EQ(filled.Text(13, 24, 12), "      $30.30");
    EXPECT_EQ(filled.Text(16, 24, 12), "      $30.30");
    EXPECT_EQ(filled.Text(18, 24, 12), "       $2.42");
    EXPECT_EQ(filled.Text(19, 23, 13), "       $32.72");
    // After F10 a new invoice stands ready, dated today.
    EXPECT_EQ(f.snaps[2].Text(4, 24, 10), "12-20-2026");
    EXPECT_EQ(f.snaps[2].Text(4, 60, 4), "    ");
    EXPECT_EQ(Hex(f.Printed()), Hex(invfix::PrintFixture("invoice-entry-tax.txt")));

    const std::string saved = f.Read("INVINP.DB");
    ASSERT_EQ(saved.size(), static_cast<size_t>(I::kLength));
    EXPECT_EQ(Hex(Bytes(saved, I::kDate)), Hex(fixtures::Word(static_cast<int16_t>(DateToDays("12-20-2026")))));
    EXPECT_EQ(Bytes(saved, I::kNumber), "0017");
    EXPECT_EQ(Bytes(saved, I::kAccount), "SMI1");
    EXPECT_EQ(testkit::RTrim(Bytes(saved, I::kClientName)), "Smith, John and Mary");
    EXPECT_EQ(testkit::RTrim(Bytes(saved, I::kDescription)), "1040 with Schedule C");
    // The sum of the single-precision totals, as it was added up.
    EXPECT_EQ(Hex(Bytes(saved, I::kAddedUp)), Hex(fixtures::Double(30.30000114440918)));
    EXPECT_EQ(Bytes(saved, I::kTermsCode), "3");
    EXPECT_EQ(testkit::RTrim(Bytes(saved, I::kTermsText)), "Net 30 days");
    EXPECT_EQ(saved[I::kPrinted.offset], 'P');

    // Every time sheet of 0017 is billed now, whatever its work code; 0016
    // keeps its time.
    const std::string sheets = f.Read("TIMESH.DB");
    ASSERT_EQ(sheets.size(), 5u * T::kLength);
    const char billed[] = {'B', ' ', 'B', 'B', 'B'};
    for (size_t j = 0; j < 5; ++j) EXPECT_EQ(sheets[j * T::kLength + T::kBilled], billed[j]) << "sheet " << j + 1;

    // The batch print of the day finds nothing left to print.
    f.Run(invfix::PrintRange('P', "12-20-2026", "12-20-2026") + "{Snap}O");
    ASSERT_EQ(f.snaps.size(), 1u) << f.out;
    EXPECT_TRUE(Shows(f.snaps[0], "No Invoices Printed"));
    EXPECT_EQ(Hex(f.Printed()), Hex(invfix::PrintFixture("invoice-entry-tax.txt")));
    EXPECT_EQ(Hex(f.Read("INVINP.DB")), Hex(saved));
}

TEST(EnterInvoices, F3SavesUnprintedAndTimeIsBilledOnlyOnce) {
    invfix::Office f;
    WriteOffice(f, SmithsTime());
    // Baker's invoice is saved with F3; naming 0016 again finds no time
    // left, and F3 then saves nothing.
    f.Run(InvoicesMenuItem(1) + "{Tab}0016{F3}{Tab}0016{Snap}O{Snap}{F3}{Snap}O{Esc}");
    ASSERT_EQ(f.snaps.size(), 3u) << f.out;
    EXPECT_TRUE(Shows(f.snaps[0], "No Unbilled Time"));
    const testkit::Snap& after = f.snaps[1];
    EXPECT_EQ(after.cursorRow, 4);
    EXPECT_EQ(after.cursorCol, 60);
    EXPECT_EQ(after.Text(4, 60, 4), "    ");
    EXPECT_EQ(after.Text(6, 24, 4), "    ");
    EXPECT_TRUE(Shows(f.snaps[2], "No Unbilled Time"));

    const std::string saved = f.Read("INVINP.DB");
    ASSERT_EQ(saved.size(), static_cast<size_t>(I::kLength));
    EXPECT_EQ(Bytes(saved, I::kNumber), "0016");
    EXPECT_EQ(Hex(Bytes(saved, I::kAddedUp)), Hex(fixtures::Double(7)));
    EXPECT_EQ(saved[I::kPrinted.offset], ' ');
    const std::string sheets = f.Read("TIMESH.DB");
    const char billed[] = {' ', 'B', ' ', 'B', ' '};
    for (size_t j = 0; j < 5; ++j) EXPECT_EQ(sheets[j * T::kLength + T::kBilled], billed[j]) << "sheet " << j + 1;
    EXPECT_EQ(f.Printed(), "");
}

// Each write of a save made to fail in turn (a full disk): the return's
// time is never left billed without its invoice on file.  The walk ends at
// the first failing write that the save no longer meets.
TEST(EnterInvoices, AFailedWriteNeverLeavesTimeBilledWithoutItsInvoice) {
    const std::string before = SmithsTime();
    for (const char* key : {"{F3}", "{F10}"}) {
        const std::string keys = InvoicesMenuItem(1) + "{Tab}0017" + key + "{Esc}{Esc}{Esc}";
        invfix::Office clean;
        WriteOffice(clean, before);
        clean.Run(keys);
        const std::string billedSheets = clean.Read("TIMESH.DB");
        ASSERT_EQ(clean.Read("INVINP.DB").size(), static_cast<size_t>(I::kLength)) << key << clean.out;
        ASSERT_NE(billedSheets, before) << key;
        bool through = false;
        for (int n = 1; n <= 20 && !through; ++n) {
            invfix::Office f;
            WriteOffice(f, before);
            f.Run(keys, {"VOSK_FAIL=write:" + std::to_string(n)});
            const std::string what = std::string(key) + ", write " + std::to_string(n) + " failing";
            const std::string sheets = f.Read("TIMESH.DB");
            ASSERT_EQ(sheets.size(), before.size()) << what;
            bool billed = false;
            for (size_t j = 0; j * T::kLength < sheets.size(); ++j)
                billed = billed || sheets[j * T::kLength + T::kBilled] != before[j * T::kLength + T::kBilled];
            const size_t invoices = f.Read("INVINP.DB").size();
            EXPECT_TRUE(invoices == 0 || invoices == static_cast<size_t>(I::kLength)) << what;
            if (billed) {
                EXPECT_EQ(invoices, static_cast<size_t>(I::kLength)) << what << ": time billed, no invoice";
            }
            through = sheets == billedSheets && invoices == static_cast<size_t>(I::kLength);
        }
        EXPECT_TRUE(through) << key << ": the walk never got past the save";
    }
}

TEST(EnterInvoices, ANewInvoiceKeepsNothingOfTheOneBefore) {
    invfix::Office f;
    WriteOffice(f, SmithsTime());
    // Baker's invoice with a discount of 5, then Smith's without one.
    f.Run(InvoicesMenuItem(1) + "{Tab}0016{Tab}{Tab}{Tab}{Tab}5{Tab}{F3}{Tab}0017{F3}{Esc}");
    const std::string saved = f.Read("INVINP.DB");
    ASSERT_EQ(saved.size(), 2u * I::kLength) << f.out;
    const std::string baker = saved.substr(0, I::kLength), smith = saved.substr(I::kLength);
    EXPECT_EQ(Hex(Bytes(baker, I::kDiscount)), Hex(fixtures::Double(5)));
    EXPECT_EQ(Hex(Bytes(baker, I::kAmount)), Hex(fixtures::Double(2)));
    EXPECT_EQ(Hex(Bytes(smith, I::kDiscount)), "E2 FF FF FF FF FF EF FF");
    EXPECT_EQ(Hex(Bytes(smith, I::kAmount)), Hex(fixtures::Double(30.30000114440918)));
    EXPECT_EQ(Hex(Bytes(smith, I::kDate)), Hex(Bytes(baker, I::kDate)));
}

// The command refuses to start, or to save, and goes back to the menu
// with the files as they were.
TEST(EnterInvoices, RefusalsLeaveTheFilesAsTheyWere) {
    std::string fifty, fiftyOne;
    for (int i = 1; i <= 51; ++i) {
        const std::string r = invfix::InvoiceRecord({"12-01-2026", "0001", "SMI1", "Smith", "1040", 1, 1, "", 'P'});
        if (i <= 50) fifty += r;
        fiftyOne += r;
    }
    struct Case {
        const char* what;
        std::string sheets, invoices, keys, title;
    } cases[] = {
        {"no time sheets", "", "", "", "Nothing to Invoice"},
        {"fifty invoices on file: the next save", SmithsTime(), fifty, "{Tab}0017{F3}", "Invoice file full"},
        {"the next print", SmithsTime(), fifty, "{Tab}0017{F10}", "Invoice file full"},
        {"more than fifty on file", SmithsTime(), fiftyOne, "", "Invoice file full"},
    };
    for (const Case& c : cases) {
        invfix::Office f;
        WriteOffice(f, c.sheets);
        if (!c.invoices.empty()) f.Write("INVINP.DB", c.invoices);
        f.Run(InvoicesMenuItem(1) + c.keys + "{Snap}O{Snap}");
        ASSERT_EQ(f.snaps.size(), 2u) << c.what << f.out;
        EXPECT_TRUE(Shows(f.snaps[0], c.title)) << c.what;
        // Back at the main menu.
        EXPECT_TRUE(Shows(f.snaps[1], "Practice Management for Tax")) << c.what;
        EXPECT_EQ(Hex(f.Read("TIMESH.DB")), Hex(c.sheets)) << c.what;
        EXPECT_EQ(f.Read("INVINP.DB").size(), c.invoices.size()) << c.what;
        EXPECT_EQ(f.Printed(), "") << c.what;
    }
}

TEST(EnterInvoices, TermsAndReturnsNotOnFile) {
    invfix::Office f;
    WriteOffice(f, SmithsTime());
    // A return number not on file: the last return of the file is put in
    // its place.  A terms code not on file is emptied with its text.
    f.Run(InvoicesMenuItem(1) + "{Tab}9999{Snap}O{Snap}{Tab}{Tab}7{Snap}O{Snap}{Esc}");
    ASSERT_EQ(f.snaps.size(), 4u) << f.out;
    EXPECT_TRUE(Shows(f.snaps[0], "Return not found"));
    EXPECT_EQ(f.snaps[1].Text(4, 60, 4), "0017");
    EXPECT_EQ(f.snaps[1].Text(6, 24, 4), "SMI1");
    EXPECT_TRUE(Shows(f.snaps[2], "Terms Code Not on File"));
    EXPECT_EQ(f.snaps[3].cursorRow, 9);
    EXPECT_EQ(f.snaps[3].Text(9, 24, 1), " ");
    EXPECT_EQ(f.snaps[3].Text(9, 37, 11), "           ");
}

TEST(EnterInvoices, PicksTheReturnFromTheListAndAddsUpAtF10) {
    invfix::Office f;
    WriteOffice(f, SmithsTime());
    // The list is by client name: Baker's 0016 first, Smith's 0017 second.
    // F10 straight after the pick adds the time up before it prints.
    f.Run(InvoicesMenuItem(1) + "{Tab}{F5}{Down}{Enter}{Snap}{F10}{Esc}");
    ASSERT_EQ(f.snaps.size(), 1u) << f.out;
    EXPECT_EQ(f.snaps[0].Text(4, 60, 4), "0017");
    EXPECT_EQ(f.snaps[0].Text(7, 24, 20), "1040 with Schedule C");
    const std::string saved = f.Read("INVINP.DB");
    ASSERT_EQ(saved.size(), static_cast<size_t>(I::kLength));
    EXPECT_EQ(Hex(Bytes(saved, I::kAddedUp)), Hex(fixtures::Double(30.30000114440918)));
    EXPECT_NE(f.Printed().find("$30.30"), std::string::npos);
}

}  // namespace
