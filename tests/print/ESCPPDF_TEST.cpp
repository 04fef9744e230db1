// Printed pages as PDF files: an invoice sent to a pdf: printer port is one
// file named by date, time and job, its text readable, one page a copy, in
// the DejaVu Sans Mono faces; hostile streams never crash the renderer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <unistd.h>

#include "../support/TESTKIT.h"
#include "ESCPPDF.h"
#include "SETTINGS.h"
#include "VOSKPRN.h"

namespace {

// The program's clock, read for the file names, stands at this moment.
const bool kClockSet = (::setenv("VOSK_NOW", "2026-12-20T09:00:30", 1), true);

std::string PdfInfo(const std::string& path, const std::string& key) {
    for (const std::string& line : testkit::Lines(testkit::Capture({"pdfinfo", path}))) {
        if (line.rfind(key + ":", 0) == 0) return testkit::Trim(line.substr(key.size() + 1));
    }
    return "";
}

std::string PdfText(const std::string& path) { return testkit::Capture({"pdftotext", "-layout", path, "-"}); }

class PdfPrinting : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(kClockSet);
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.path);
        RegisterPdfPrinting("INV");
        testkit::WriteFile("VOSK15.INI", "LPT1=pdf:Invoices\n");
        ReloadSettings();
    }
    void TearDown() override {
        SetPdfRenderer(nullptr);
        std::filesystem::current_path(previous_);
        ReloadSettings();
    }
    testkit::TempDir dir_;
    std::filesystem::path previous_;
};

InvoicePrint Invoice() {
    InvoicePrint p;
    p.companyName = "Harbor Tax & Books";
    p.companySecondLine = "Bookkeeping and Returns";
    p.companyCity = "Springfield";
    p.companyState = "IL";
    p.companyZip = "62704";
    p.invoiceNumber = "0017";
    p.dateText = "12-20-2026";
    p.clientAccount = "SMI1";
    p.clientName = "Smith, John and Mary";
    p.clientStreet = "1200 Elm Street";
    p.clientCity = "Chatham";
    p.clientState = "IL";
    p.clientZip = "62629";
    p.description = "1040 with Schedule C";
    p.termsText = "Net 30 days";
    p.amount = 30.30000114440918;
    p.total = 32.72;
    return p;
}

TEST_F(PdfPrinting, AnInvoiceJobIsOneFileWithAPageACopy) {
    std::string error;
    ASSERT_TRUE(SendInvoice(Invoice(), &error)) << error;
    const std::string pdf = "Invoices/INV-2026-12-20-0900-0001.pdf";
    ASSERT_TRUE(testkit::Exists(pdf));
    EXPECT_EQ(PdfInfo(pdf, "Pages"), "2");
    // 8.5 inches across, 64 lines of 1/6 inch down.
    EXPECT_EQ(PdfInfo(pdf, "Page size").substr(0, 13), "612 x 768 pts");

    const std::string text = PdfText(pdf);
    for (const char* expected :
         {"Harbor Tax & Books", "Invoice #: 0017", "Date: 12-20-2026", "Cust Id:SMI1", "Smith, John and Mary",
          "1200 Elm Street", "Chatham", "Description Of Service", "Amount", "1040 with Schedule C", "$30.30",
          "Total:", "$32.72", "Terms:", "Net 30 days", "────────"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    }
    // Each copy on a page of its own: the form feed separates them.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), 2);

    // The company block and the heading are bold: both faces are used.
    const std::string fonts = testkit::Capture({"pdffonts", pdf});
    EXPECT_NE(fonts.find("DejaVuSansMono-Bold"), std::string::npos) << fonts;
    EXPECT_NE(fonts.find("DejaVuSansMono "), std::string::npos) << fonts;

    // The next job gets the next number; nothing is overwritten.
    ASSERT_TRUE(SendInvoice(Invoice(), &error)) << error;
    EXPECT_TRUE(testkit::Exists("Invoices/INV-2026-12-20-0900-0002.pdf"));
    EXPECT_EQ(NextPdfJobName("Invoices", "INV"), "INV-2026-12-20-0900-0003.pdf");
}

TEST_F(PdfPrinting, JobNumbersFollowTheHighestOfThePrefix) {
    std::filesystem::create_directory("Invoices");
    testkit::WriteFile("Invoices/INV-2026-11-02-1400-0041.pdf", "");
    testkit::WriteFile("Invoices/RPT-2026-11-02-1400-0090.pdf", "");
    testkit::WriteFile("Invoices/INV-notes-x.pdf", "");
    EXPECT_EQ(NextPdfJobName("Invoices", "INV"), "INV-2026-12-20-0900-0042.pdf");
    EXPECT_EQ(NextPdfJobName("Invoices", "../R/PT"), "RPT-2026-12-20-0900-0091.pdf");
    EXPECT_EQ(NextPdfJobName("Invoices", ""), "PRINT-2026-12-20-0900-0001.pdf");
}

TEST_F(PdfPrinting, NothingPrintedMakesNoFile) {
    EXPECT_TRUE(RenderEscpToPdf("\x1b@\r\n", "empty.pdf", nullptr));
    EXPECT_FALSE(testkit::Exists("empty.pdf"));
}

TEST_F(PdfPrinting, HostileStreamsNeverCrash) {
    std::mt19937 random(20261220);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int k = 0; k < 12; ++k) {
        std::string stream(4096, '\0');
        for (char& c : stream) c = static_cast<char>(byte(random));
        const std::string path = "random" + std::to_string(k) + ".pdf";
        std::string error;
        EXPECT_TRUE(RenderEscpToPdf(stream, path, &error)) << k << ": " << error;
        if (testkit::Exists(path)) {
            EXPECT_NE(PdfInfo(path, "Pages"), "") << k;
        }
    }
    std::string error;
    const std::string hugeLengths = "\x1b" "C\xff" "a\x1b" "C\x00\xff" "b\x1b" "K\xff\xff" "c";
    EXPECT_TRUE(RenderEscpToPdf(hugeLengths, "lengths.pdf", &error)) << error;
    EXPECT_EQ(PdfInfo("lengths.pdf", "Pages"), "1");

    // A job asking for more pages than a job may have is refused whole.
    EXPECT_FALSE(RenderEscpToPdf(std::string(kMaxPdfPages + 1, '\f'), "long.pdf", &error));
    EXPECT_NE(error.find("pages"), std::string::npos);
    EXPECT_FALSE(testkit::Exists("long.pdf"));
    // An existing file is never overwritten.
    testkit::WriteFile("taken.pdf", "mine");
    EXPECT_FALSE(RenderEscpToPdf("a", "taken.pdf", &error));
    EXPECT_EQ(testkit::ReadFile("taken.pdf"), "mine");
}

}  // namespace
