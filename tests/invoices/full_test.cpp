// A full invoice file: "Enter Invoices." refuses a 51st invoice with
// "INV50"; the shipped purge of printed invoices over a date range and
// `vosk-practice compact` make room, and the command saves again.
#include <gtest/gtest.h>

#include "INVFIX.h"

namespace {

using invfix::Hex;
using invfix::Invoice;
using invfix::InvoicesMenuItem;
using practice::Shows;
namespace I = InvoiceRecord;

TEST(FullInvoiceFile, PurgeAndCompactLetEnterInvoicesSaveAgain) {
    invfix::Office f;
    f.Write("COMPINF.DB", invfix::Company());
    f.Write("INVTERM.DB", invfix::Terms("1", "Due on receipt"));
    f.Write("CLIENT.DB", invfix::Client("SMI1", "Smith, John and Mary", "1200 Elm Street", "Chatham", "IL", "62629"));
    f.Write("RETINP.DB", invfix::Return("0017", "SMI1", "Smith, John and Mary", "1040 with Schedule C"));
    f.Write("TIMESH.DB", invfix::Sheet("0017", "01", 10.10));
    // 50 invoices, one a day from 01-01-2026; every third one not printed.
    std::string all;
    std::vector<std::string> records;
    for (int i = 0; i < 50; ++i) {
        Invoice in;
        in.date = DaysToDate(static_cast<int16_t>(DateToDays("01-01-2026") + i));
        in.number = std::to_string(1000 + i);
        in.account = "SMI1";
        in.client = "Smith, John and Mary";
        in.service = "Invoice " + std::to_string(i);
        in.amount = in.total = 10 + i;
        in.terms = "Due on receipt";
        in.printed = i % 3 == 0 ? ' ' : 'P';
        records.push_back(invfix::InvoiceRecord(in));
        all += records.back();
    }
    f.Write("INVINP.DB", all);

    // The file is full: a save is refused with "INV50" and nothing is
    // written, the time sheet not billed either.
    const std::string sheet = f.Read("TIMESH.DB");
    f.Run(InvoicesMenuItem(1) + "{Tab}0017{Tab}1{Tab}{F3}{Snap}x");
    ASSERT_GE(f.snaps.size(), 1u) << f.out;
    EXPECT_TRUE(Shows(f.snaps[0], "Invoice file full"));
    EXPECT_EQ(Hex(f.Read("INVINP.DB")), Hex(all));
    EXPECT_EQ(Hex(f.Read("TIMESH.DB")), Hex(sheet));

    // The printed invoices of 01-10-2026 .. 01-20-2026 (i = 9 .. 19) are
    // purged, and compact removes them.
    testkit::WriteFile(f.dir / ".keys", "0110202601202026{F2}{Snap}{Enter}");
    testkit::RunResult purge = testkit::Run({testkit::Bin("VOSK-1"), "INVPURGE"}, f.dir.path,
                                            {"VOSK_CONSOLE=headless", "VOSK_SCREEN=" + f.dir / ".snaps",
                                             "VOSK_NOW=2026-12-20T09:00:00", "VOSK_HANDOVER=",
                                             "VOSK_KEYS=" + f.dir / ".keys"});
    ASSERT_EQ(purge.status, 0) << purge.out << testkit::ReadFile(f.dir / ".snaps");
    int status = -1;
    testkit::Shell(testkit::Quote(testkit::Bin("vosk-practice")) + " compact " + testkit::Quote(f.dir.path) +
                       " >/dev/null 2>&1",
                   &status);
    ASSERT_EQ(status, 0);
    std::string kept;
    for (int i = 0; i < 50; ++i)
        if (!(i >= 9 && i <= 19 && i % 3 != 0)) kept += records[static_cast<size_t>(i)];
    ASSERT_EQ(Hex(f.Read("INVINP.DB")), Hex(kept)) << "the invoices outside the range, unchanged";

    // Now an invoice for return 0017 is saved with F3 at the end of the file.
    f.Run(InvoicesMenuItem(1) + "{Tab}0017{Tab}1{Tab}{F3}{Snap}{Esc}");
    const std::string after = f.Read("INVINP.DB");
    ASSERT_EQ(after.size(), kept.size() + I::kLength) << f.out;
    EXPECT_EQ(Hex(after.substr(0, kept.size())), Hex(kept));
    EXPECT_EQ(after.substr(kept.size() + I::kNumber.offset, I::kNumber.width), "0017");
}

}  // namespace
