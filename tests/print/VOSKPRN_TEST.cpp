// The printed invoice: the bytes of a whole print job from invoice entry and
// of one copy from the batch print against fixtures written from the
// invoice's layout, then the cases where the layout could break (long
// texts, control characters, numbers wider than their images).
//
// Fixture notation: one printed line per text line (the CR LF is implied),
// {ESC} and {FF} for the two control characters, everything else UTF-8 for
// its code page 437 character.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <unistd.h>

#include "../support/TESTKIT.h"
#include "CP437.h"
#include "SETTINGS.h"
#include "VOSKPRN.h"

namespace {

std::string Fixture(const std::string& name) {
    const std::string text = testkit::ReadFile(std::string(VOSK_SOURCE_DIR) + "/tests/print/fixtures/" + name);
    std::string bytes;
    size_t from = 0;
    while (from < text.size()) {
        size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(from, end - from);
        for (auto [mark, code] : {std::pair{"{ESC}", "\x1b"}, std::pair{"{FF}", "\f"}}) {
            for (size_t at; (at = line.find(mark)) != std::string::npos;) line.replace(at, std::strlen(mark), code);
        }
        bytes += Utf8ToCp437(line) + "\r\n";
        from = end + 1;
    }
    return bytes;
}

InvoicePrint Practice() {
    InvoicePrint p;
    p.companyName = "Harbor Tax & Books";
    p.companySecondLine = "Bookkeeping and Returns";
    p.companyCity = "Springfield";
    p.companyState = "IL";
    p.companyZip = "62704";
    return p;
}

InvoicePrint EnteredInvoice() {
    InvoicePrint p = Practice();
    p.invoiceNumber = "0017";
    p.dateText = "12-20-2026";
    p.clientAccount = "SMI1";
    p.clientName = "Smith, John and Mary";
    p.description = "1040 with Schedule C";
    p.termsText = "Net 30 days";
    p.clientStreet = "1200 Elm Street";
    p.clientCity = "Chatham";
    p.clientState = "IL";
    p.clientZip = "62629";
    p.source = InvoiceSource::Entry;
    p.amountText = "      $30.30";
    p.totalText = "       $32.72";
    return p;
}

void Put(std::string& record, size_t offset, const std::string& text) { record.replace(offset, text.size(), text); }

void PutDouble(std::string& record, size_t offset, double value) {
    std::memcpy(record.data() + offset, &value, sizeof value);
}

// The printed lines of a stream (split at CR LF) with the ESC codes taken
// out: what stands on the paper, column for column.
std::vector<std::string> Paper(const std::string& bytes) {
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\x1b') {
            // The codes of the invoice are letters; "C" has its count after it.
            if (i + 1 < bytes.size() && std::isalpha(static_cast<unsigned char>(bytes[i + 1]))) {
                if (bytes[i + 1] == 'C') ++i;
                ++i;
            }
        } else if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            lines.push_back(line);
            line.clear();
            ++i;
        } else {
            line += c;
        }
    }
    return lines;
}

class PrintedInvoice : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.path);
        ReloadSettings();
    }
    void TearDown() override {
        std::filesystem::current_path(previous_);
        ReloadSettings();
    }
    testkit::TempDir dir_;
    std::filesystem::path previous_;
};

TEST_F(PrintedInvoice, EntryJobIsTwoCopiesAsLaidOut) {
    testkit::WriteFile("VOSK15.INI", "LPT1=file:PRINTED.PRN\n");
    ReloadSettings();
    std::string error;
    ASSERT_TRUE(SendInvoice(EnteredInvoice(), &error)) << error;
    const std::string printed = testkit::ReadFile("PRINTED.PRN");
    const std::string expected = Fixture("invoice-entry.txt");
    EXPECT_EQ(testkit::Hex(printed, " "), testkit::Hex(expected, " "));
    EXPECT_EQ(printed.find('\t'), std::string::npos);
}

TEST_F(PrintedInvoice, BatchCopyFromTheStoredRecord) {
    // An invoice record as stored, its client not on file: the address
    // lines stay empty.
    std::string record(262, ' ');
    record[1] = static_cast<char>(0x04);  // 12-20-2026 is day 17156 = 0x4304
    record[2] = static_cast<char>(0x43);
    Put(record, 3, "17  ");
    Put(record, 7, "SMI1");
    Put(record, 11, "Smith, John and Mary");
    Put(record, 38, "1040 with Schedule C");
    PutDouble(record, 62, 30.30000114440918);
    PutDouble(record, 70, 30.30000114440918);
    Put(record, 78, "3");
    Put(record, 79, "Net 30 days");
    PutDouble(record, 114, 32.72);
    InvoicePrint p = Practice();
    const InvoiceFields fields = InvoiceFields::Load(testkit::LibDir() + "/VOSK15.QSL");
    FillFromInvoiceRecord(record, fields, p);
    EXPECT_EQ(p.dateText, "12-20-2026");
    p.invoiceNumber = "0017";  // a stored number is printed without its outer blanks
    const std::string printed = InvoiceCopy(p);
    EXPECT_EQ(testkit::Hex(printed, " "), testkit::Hex(Fixture("invoice-batch.txt"), " "));

    FillFromInvoiceRecord(record, fields, p);
    EXPECT_EQ(Paper(InvoiceCopy(p))[1].substr(59), "Invoice #: 17");
}

// A stored invoice with a discount, other charges or sales tax: lines 19 on
// lead from the time billed on the service line to the total, labels at
// column 40 and amounts at column 65; the copy keeps its 59 lines.
TEST_F(PrintedInvoice, DiscountChargesAndSalesTaxPrintBetweenTheAmountAndTheTotal) {
    const std::string at40(39, ' ');
    auto amountLine = [&](const std::string& label, const std::string& image) {
        return at40 + label + std::string(64 - 39 - label.size(), ' ') + image;
    };
    struct Case {
        const char* what;
        double billed, discount, charges, net;
        float rate;
        double tax, total;
        std::string service;  // the amount on line 17
        std::vector<std::string> lines;  // 19 on
    } cases[] = {
        {"all three", 120, 10, 5.5, 115.5, 6.25f, 7.22, 122.72, "     $120.00",
         {amountLine("Less discount", "      $10.00"), amountLine("Other charges", "       $5.50"),
          amountLine("Net amount", "     $115.50"), amountLine("Sales tax at 6.25%", "       $7.22")}},
        {"sales tax alone", 80, 0, 0, 80, 8, 6.4, 86.4, "      $80.00", {amountLine("Sales tax at 8%", "       $6.40")}},
        {"a discount alone", 80, 20, 0, 60, 0, 0, 60, "      $80.00",
         {amountLine("Less discount", "      $20.00"), amountLine("Net amount", "      $60.00")}},
    };
    const InvoiceFields fields = InvoiceFields::Load(testkit::LibDir() + "/VOSK15.QSL");
    for (const Case& c : cases) {
        std::string record(262, ' ');
        Put(record, 38, "Bookkeeping, quarter");
        PutDouble(record, 62, c.billed);
        PutDouble(record, 70, c.net);
        PutDouble(record, 114, c.total);
        PutDouble(record, 213, c.discount);
        PutDouble(record, 221, c.charges);
        uint32_t bits = std::bit_cast<uint32_t>(c.rate);
        for (int i = 0; i < 4; ++i) record[static_cast<size_t>(229 + i)] = static_cast<char>(bits >> (8 * i));
        PutDouble(record, 233, c.tax);
        InvoicePrint p = Practice();
        FillFromInvoiceRecord(record, fields, p);
        const std::vector<std::string> paper = Paper(InvoiceCopy(p));
        ASSERT_EQ(paper.size(), 59u) << c.what;
        EXPECT_EQ(paper[16].substr(64), c.service) << c.what;
        EXPECT_EQ(paper[17], "") << c.what;
        for (size_t i = 0; i < 6; ++i)
            EXPECT_EQ(paper[18 + i], i < c.lines.size() ? c.lines[i] : "") << c.what << " line " << 19 + i;
        EXPECT_EQ(paper[24].substr(56), "Total: " + TotalImage(c.total)) << c.what;
    }
}

TEST(NumberImages, RightAlignedWithTheDollarBeforeTheFirstDigit) {
    struct Case {
        double value;
        const char* amount;  // $$#######.##
        const char* total;   // $$########.##
    } cases[] = {
        {0, "       $0.00", "        $0.00"},
        {30.30000114440918, "      $30.30", "       $30.30"},
        {0.125, "       $0.13", "        $0.13"},
        {-5, "      -$5.00", "       -$5.00"},
        {12345678.9, "$12345678.90", " $12345678.90"},
        {123456789.5, "%$123456789.50", "$123456789.50"},
        {-98765432109.0, "%-$98765432109.00", "%-$98765432109.00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AmountImage(c.value), c.amount) << c.value;
        EXPECT_EQ(TotalImage(c.value), c.total) << c.value;
    }
}

// Texts longer than their fields are cut where the field ends, so every
// column stays where the layout puts it; control characters print as
// blanks and cannot reach the printer.
TEST(InvoiceLayout, TextsNeverMoveAColumn) {
    struct Case {
        const char* what;
        void (*change)(InvoicePrint&);
        int line;              // 1-based printed line
        const char* expected;  // that line on the paper
    } cases[] = {
        {"company name", [](InvoicePrint& p) { p.companyName = "Harbor Tax, Books and Payroll Services"; },
         2, " Harbor Tax, Books and Payroll                             Invoice #: 0017"},
        {"company city", [](InvoicePrint& p) { p.companyCity = "Springfield Township North"; },
         4, " Springfield TownshipIL   62704                            Cust Id:SMI1"},
        {"client city", [](InvoicePrint& p) { p.clientCity = "Chatham Crossroads"; },
         13, "    Chatham Cross      IL  62629"},
        {"client name", [](InvoicePrint& p) { p.clientName = "Smith, John Jacob and Mary Ellen"; },
         11, "    Smith, John Jacob and Mary"},
        {"description", [](InvoicePrint& p) { p.description = "1040 with Schedules C, D and E"; },
         17, "1040 with Schedules C, D                                                $30.30"},
        {"control codes", [](InvoicePrint& p) { p.clientName = "Smith\x0c\x1b" "E John"; },
         11, "    Smith  E John"},
        {"invoice number blanks", [](InvoicePrint& p) { p.invoiceNumber = " 17 "; },
         2, " Harbor Tax & Books                                        Invoice #: 17"},
        {"empty address", [](InvoicePrint& p) { p.clientStreet = p.clientCity = p.clientState = p.clientZip = ""; },
         13, "                           "},
    };
    for (const Case& c : cases) {
        InvoicePrint p = EnteredInvoice();
        c.change(p);
        const std::string bytes = InvoiceCopy(p);
        const std::vector<std::string> paper = Paper(bytes);
        ASSERT_EQ(paper.size(), 59u) << c.what;
        EXPECT_EQ(paper[static_cast<size_t>(c.line - 1)], c.expected) << c.what;
        EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\f'), 1) << c.what;
    }
}

// A stored amount too wide for its image is printed in full after the "%",
// on its own line: the lines after it are untouched.
TEST(InvoiceLayout, AWideAmountKeepsEveryDigit) {
    InvoicePrint p = EnteredInvoice();
    p.source = InvoiceSource::Batch;
    p.amount = 123456789.25;
    p.total = 1234567890.5;
    const std::vector<std::string> paper = Paper(InvoiceCopy(p));
    EXPECT_EQ(paper[16].substr(64), "%$123456789.25");
    EXPECT_EQ(paper[24].substr(56), "Total: %$1234567890.50");
    EXPECT_EQ(paper[56], " Terms:   Net 30 days");
}

}  // namespace
