// "Print Invoices." run in VOSK15 on the headless console: the invoices of
// a date range printed in two copies each and marked, the reprint, the
// client's address, a printer that fails half way, and a PDF printer.
#include <gtest/gtest.h>

#include <chrono>

#include <algorithm>
#include <filesystem>

#include "INVFIX.h"
#include "VOSKPRN.h"

namespace {

using invfix::Hex;
using invfix::Invoice;
using invfix::PrintRange;
using practice::Shows;
namespace I = InvoiceRecord;

// Baker's invoice 0015 of the day, whose client is on file; Smith's 0017 of
// the day as the printed-invoice fixture shows it (its client is not on
// file, so its address is empty); 0014 of the day, printed already; 0018
// the day after and 0013 the day before.
const Invoice kBaker{"12-20-2026", "0015", "BAK1", "Baker Ann", "1040EZ", 120, 129.6, "Due on receipt"};
const Invoice kSmith{"12-20-2026", "0017", "SMI1", "Smith, John and Mary", "1040 with Schedule C",
                     30.30000114440918, 32.72, "Net 30 days"};
const Invoice kPrinted{"12-20-2026", "0014", "BAK1", "Baker Ann", "W-2 review", 50, 50, "", 'P'};
const Invoice kLater{"12-21-2026", "0018", "BAK1", "Baker Ann", "Amended return", 80, 80, ""};
const Invoice kEarlier{"12-19-2026", "0013", "BAK1", "Baker Ann", "Estimate", 40, 40, ""};

void WriteOffice(const invfix::Office& f, const std::vector<Invoice>& invoices) {
    f.Write("COMPINF.DB", invfix::Company());
    f.Write("CLIENT.DB", invfix::Client("BAK1", "Baker Ann", "9 Oak Lane", "Riverton", "IL", "62561"));
    std::string file;
    for (const Invoice& in : invoices) file += invfix::InvoiceRecord(in);
    f.Write("INVINP.DB", file);
}

const std::vector<Invoice> kDay = {kBaker, kSmith, kPrinted, kLater, kEarlier};

// Baker's two copies, as the print helper lays them out, with the
// client's address.
std::string BakersCopies() {
    InvoicePrint p;
    p.companyName = "Harbor Tax & Books";
    p.companySecondLine = "Bookkeeping and Returns";
    p.companyCity = "Springfield";
    p.companyState = "IL";
    p.companyZip = "62704";
    FillFromInvoiceRecord(invfix::InvoiceRecord(kBaker), InvoiceFields::Load(testkit::LibDir() + "/VOSK15.QSL"), p);
    p.clientStreet = "9 Oak Lane";
    p.clientCity = "Riverton";
    p.clientState = "IL";
    p.clientZip = "62561";
    return InvoiceCopies(p, 2);
}

std::string Marks(const std::string& file) {
    std::string marks;
    for (size_t at = 0; at + I::kLength <= file.size(); at += I::kLength) marks += file[at + I::kPrinted.offset];
    return marks;
}

TEST(PrintInvoices, PrintsTheDaysUnprintedInvoicesTwiceEachAndOnlyOnce) {
    invfix::Office f;
    WriteOffice(f, kDay);
    f.Run(PrintRange('P', "12-20-2026", "12-20-2026") + "{Snap}");
    ASSERT_EQ(f.snaps.size(), 1u) << f.out;
    EXPECT_FALSE(Shows(f.snaps[0], "No Invoices Printed"));
    const std::string smith = invfix::PrintFixture("invoice-batch.txt");
    EXPECT_EQ(Hex(f.Printed()), Hex(BakersCopies() + smith + smith));
    // Only the marks of the two printed invoices changed.
    std::string expected;
    for (Invoice in : kDay) {
        if (in.number == "0015" || in.number == "0017") in.printed = 'P';
        expected += invfix::InvoiceRecord(in);
    }
    EXPECT_EQ(Hex(f.Read("INVINP.DB")), Hex(expected));

    // Again: nothing is left to print.
    f.Run(PrintRange('P', "12-20-2026", "12-20-2026") + "{Snap}O");
    ASSERT_EQ(f.snaps.size(), 1u) << f.out;
    EXPECT_TRUE(Shows(f.snaps[0], "No Invoices Printed"));
    EXPECT_EQ(Hex(f.Printed()), Hex(BakersCopies() + smith + smith));
    EXPECT_EQ(Hex(f.Read("INVINP.DB")), Hex(expected));

    // The reprint takes the printed invoices of the range and changes no
    // mark.
    std::filesystem::remove(f.dir / "PRINTED.PRN");
    f.Run(PrintRange('R', "12-20-2026", "12-20-2026") + "{Snap}");
    ASSERT_EQ(f.snaps.size(), 1u) << f.out;
    EXPECT_FALSE(Shows(f.snaps[0], "No Invoices Printed"));
    const std::string printed = f.Printed();
    EXPECT_EQ(printed.substr(0, BakersCopies().size() + 2 * smith.size()), BakersCopies() + smith + smith);
    EXPECT_NE(printed.find("W-2 review"), std::string::npos);
    EXPECT_EQ(printed.find("Amended return"), std::string::npos);
    EXPECT_EQ(Hex(f.Read("INVINP.DB")), Hex(expected));
}

TEST(PrintInvoices, RangesAndAnswers) {
    Invoice free = kLater;
    free.amount = free.total = 0;
    const std::vector<Invoice> lastIsFree = {kBaker, free};
    struct Case {
        const char* what;
        std::vector<Invoice> invoices;
        std::string keys;
        std::string marks;  // after the run
        bool noInvoices;
    } cases[] = {
        {"three days", kDay, PrintRange('P', "12-19-2026", "12-21-2026"), "PPPPP", false},
        {"a day without invoices", kDay, PrintRange('P', "12-22-2026", "12-31-2026"), "  P  ", true},
        {"the range the wrong way round", kDay, PrintRange('P', "12-21-2026", "12-19-2026"), "  P  ", true},
        {"Esc in the date dialog", kDay, invfix::InvoicesMenuItem(2) + "P{Esc}", "  P  ", false},
        {"Esc at the question", kDay, invfix::InvoicesMenuItem(2) + "{Esc}", "  P  ", false},
        // An invoice of nothing owed printed last is still a job done.
        {"the last invoice printed is of no amount", lastIsFree, PrintRange('P', "12-20-2026", "12-21-2026"),
         "PP", false},
    };
    for (const Case& c : cases) {
        invfix::Office f;
        WriteOffice(f, c.invoices);
        f.Run(c.keys + "{Snap}");
        ASSERT_EQ(f.snaps.size(), 1u) << c.what << f.out;
        EXPECT_EQ(Shows(f.snaps[0], "No Invoices Printed"), c.noInvoices) << c.what;
        EXPECT_EQ(Marks(f.Read("INVINP.DB")), c.marks) << c.what;
        const std::string printed = f.Printed();
        const size_t pages = static_cast<size_t>(std::count(printed.begin(), printed.end(), '\f'));
        const auto before = std::count_if(c.invoices.begin(), c.invoices.end(),
                                          [](const Invoice& in) { return in.printed == 'P'; });
        EXPECT_EQ(pages, 2 * static_cast<size_t>(std::count(c.marks.begin(), c.marks.end(), 'P') - before)) << c.what;
    }
}

TEST(PrintInvoices, APrinterFailingHalfWayEndsThroughTheErrorHandler) {
    invfix::Office f;
    WriteOffice(f, kDay);
    // The printer takes the first job and fails on the second.
    f.Write("VOSK15.INI", "LPT1=command:/bin/sh printer.sh\n");
    f.Write("printer.sh", "if [ -e taken ]; then exit 1; fi\ncat > JOB1.PRN\n: > taken\n");
    f.Run(PrintRange('P', "12-20-2026", "12-20-2026") + "{Snap}O{Wait 1000}{Snap}");
    ASSERT_EQ(f.snaps.size(), 2u) << f.out;
    EXPECT_TRUE(Shows(f.snaps[0], "Printer not ready"));
    EXPECT_TRUE(Shows(f.snaps[1], "Practice Management for Tax"));
    EXPECT_EQ(Hex(f.Read("JOB1.PRN")), Hex(BakersCopies()));
    // Baker's invoice went out and keeps its mark; Smith's did not and
    // comes again with the next batch.
    EXPECT_EQ(Marks(f.Read("INVINP.DB")), "P P  ");
    const std::string log = f.Read("ERCODE.DB");
    ASSERT_EQ(log.size(), 25u);
    EXPECT_EQ(log.substr(0, 10), "12-20-2026");
}

// A printer command that never ends is stopped when PRINTTIMEOUT is up and
// counts as a printer that failed: the invoice is not marked printed.
TEST(PrintInvoices, APrinterCommandThatHangsIsStoppedAndNothingIsMarked) {
    invfix::Office f;
    WriteOffice(f, {kSmith});
    f.Write("VOSK15.INI", "LPT1=command:/bin/sh printer.sh\nPRINTTIMEOUT=1\n");
    f.Write("printer.sh", "cat > JOB.PRN\nexec sleep 30\n");
    const auto start = std::chrono::steady_clock::now();
    f.Run(PrintRange('P', "12-20-2026", "12-20-2026") + "{Snap}O");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    ASSERT_GE(f.snaps.size(), 1u) << f.out;
    EXPECT_TRUE(Shows(f.snaps[0], "Printer not ready"));
    EXPECT_EQ(Marks(f.Read("INVINP.DB")), " ");
    EXPECT_FALSE(f.Read("JOB.PRN").empty()) << "the command had the invoice";
}

TEST(PrintInvoices, APdfPrinterMakesOneFileAnInvoiceWithAPageACopy) {
    invfix::Office f;
    WriteOffice(f, {kSmith});
    f.Write("VOSK15.INI", "LPT1=pdf:PDF\n");
    f.Run(PrintRange('P', "12-20-2026", "12-20-2026"));
    const std::string pdf = f.dir / "PDF/INV-2026-12-20-0900-0001.pdf";
    ASSERT_TRUE(testkit::Exists(pdf)) << f.out;
    std::string pages;
    for (const std::string& line : testkit::Lines(testkit::Capture({"pdfinfo", pdf})))
        if (line.rfind("Pages:", 0) == 0) pages = testkit::Trim(line.substr(6));
    EXPECT_EQ(pages, "2");
    const std::string text = testkit::Capture({"pdftotext", "-layout", pdf, "-"});
    EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), 2);
    for (const char* expected : {"Harbor Tax & Books", "Invoice #: 0017", "Date: 12-20-2026", "Cust Id:SMI1",
                                 "Smith, John and Mary", "1040 with Schedule C", "$30.30", "Total:", "$32.72",
                                 "Terms:   Net 30 days"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    EXPECT_EQ(Marks(f.Read("INVINP.DB")), "P");
}

// An invoice with a discount, other charges and sales tax shows each in the
// PDF, the tax with its rate, between the amount and the total.
TEST(PrintInvoices, APdfInvoiceShowsItsDiscountChargesAndTax) {
    namespace I = InvoiceRecord;
    invfix::Office f;
    std::string record = invfix::InvoiceRecord({"12-20-2026", "0015", "BAK1", "Baker Ann", "1040EZ", 120, 122.72, ""});
    fixtures::PutBytes(record, I::kAmount.offset, fixtures::Double(115.5));
    fixtures::PutBytes(record, I::kDiscount.offset, fixtures::Double(10));
    fixtures::PutBytes(record, I::kCharges.offset, fixtures::Double(5.5));
    fixtures::PutBytes(record, I::kTaxRate.offset, fixtures::Single(6.25f));
    fixtures::PutBytes(record, I::kTax.offset, fixtures::Double(7.22));
    f.Write("COMPINF.DB", invfix::Company());
    f.Write("INVINP.DB", record);
    f.Write("VOSK15.INI", "LPT1=pdf:PDF\n");
    f.Run(PrintRange('P', "12-20-2026", "12-20-2026"));
    const std::string pdf = f.dir / "PDF/INV-2026-12-20-0900-0001.pdf";
    ASSERT_TRUE(testkit::Exists(pdf)) << f.out;
    const std::string text = testkit::Capture({"pdftotext", "-layout", pdf, "-"});
    std::vector<std::string> order = {"1040EZ", "$120.00", "Less discount", "$10.00", "Other charges", "$5.50",
                                      "Net amount", "$115.50", "Sales tax at 6.25%", "$7.22", "Total:", "$122.72"};
    size_t at = 0;
    for (const std::string& expected : order) {
        size_t found = text.find(expected, at);
        ASSERT_NE(found, std::string::npos) << expected << "\n" << text;
        at = found + expected.size();
    }
}

// Two screens are the same but for the time on row 24, which runs on.
bool SameButClock(const testkit::Snap& a, const testkit::Snap& b) {
    for (int r = 1; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c) {
            if (r == 24 && c >= 69 && c <= 76) continue;
            if (a.Text(r, c, 1) != b.Text(r, c, 1) || a.Attr(r, c) != b.Attr(r, c)) return false;
        }
    return true;
}

TEST(PrintInvoices, EveryWayBackToTheMenuPutsTheScreenBack) {
    // From the Invoices menu with "Print Invoices." highlighted, each way
    // through the command and back; then Esc closes the menu.  The menu comes
    // back as it was left, and once closed leaves the main screen as at
    // start-up (no box of it stays painted).
    const std::string printItem = "{Right}{Right}{Right}{Down}";
    struct Case {
        const char* what;
        std::string keys;
        std::string open = "{Right}{Right}{Right}{Down}";  // the item highlighted
    } cases[] = {
        {"nothing to print, OK", "{Enter}P" + invfix::TypeDate("12-22-2026") + "{Tab}" +
                                     invfix::TypeDate("12-31-2026") + "{F10}{Wait 100}O"},
        {"invoices printed", "{Enter}P" + invfix::TypeDate("12-20-2026") + "{Tab}" +
                                 invfix::TypeDate("12-20-2026") + "{F10}"},
        {"Esc in the date dialog", "{Enter}P{Esc}"},
        {"Esc at the question", "{Enter}{Esc}"},
        // No returns on file: the warning, and back to a main screen built
        // afresh with the menu open where it was.
        {"Enter Invoices without returns, OK", "{Enter}{Wait 100}O", "{Right}{Right}{Right}"},
    };
    for (const Case& c : cases) {
        invfix::Office f;
        WriteOffice(f, kDay);
        f.Run("{Enter}{Snap}" + c.open + "{Snap}" + c.keys + "{Wait 200}{Snap}{Esc}{Wait 100}{Snap}" +
              printItem + "{Left}{Snap}");
        ASSERT_EQ(f.snaps.size(), 5u) << c.what << f.out;
        EXPECT_TRUE(SameButClock(f.snaps[1], f.snaps[2])) << c.what;
        EXPECT_TRUE(SameButClock(f.snaps[0], f.snaps[3])) << c.what;
        // The menu to the left opens over the main screen alone.
        EXPECT_FALSE(Shows(f.snaps[4], "Invoices.")) << c.what;
    }
}

}  // namespace
