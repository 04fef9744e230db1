// A saved invoice brought back (F4) is changed where it is: it keeps its
// amounts and its printed mark and bills no time again; only a new return,
// with the user's agreement, adds it up afresh.  The invoice limit is the
// setting INVOICELIMIT.  A client's corrected address reaches the next
// invoice.  Run in VOSK15 on the headless console.
#include <gtest/gtest.h>

#include "INVFIX.h"

namespace {

using invfix::Hex;
using invfix::InvoicesMenuItem;
using practice::Shows;
namespace I = InvoiceRecord;
namespace T = TimeSheetRec;

std::string Client(const std::string& account, const std::string& name, const std::string& street) {
    std::string c = invfix::Client(account, name, street, "Chatham", "IL", "62629");
    fixtures::PutBytes(c, ClientRec::kNotes, fixtures::Long(0));  // no note
    return c;
}

// Company, terms, Baker (return 0016, 7.00 of time) and Smith (0017, 10.10
// and 20.20).
void WriteOffice(const invfix::Office& f) {
    f.Write("COMPINF.DB", invfix::Company());
    f.Write("INVTERM.DB", invfix::Terms("1", "Due on receipt"));
    f.Write("CLIENT.DB", Client("BAK1", "Baker Ann", "9 Oak Lane") + Client("SMI1", "Smith, John and Mary",
                                                                            "1200 Elm Street"));
    f.Write("RETINP.DB", invfix::Return("0016", "BAK1", "Baker Ann", "1040EZ") +
                             invfix::Return("0017", "SMI1", "Smith, John and Mary", "1040 with Schedule C"));
    f.Write("TIMESH.DB", invfix::Sheet("0016", "01", 7) + invfix::Sheet("0017", "01", 10.10) +
                             invfix::Sheet("0017", "02", 20.20));
}

// From the invoice date to the reference: the return, the service, the terms.
const std::string kToReference = "{Tab}{Tab}{Tab}{Tab}";

std::string Marks(const std::string& sheets) {
    std::string marks;
    for (size_t at = 0; at + T::kLength <= sheets.size(); at += T::kLength) marks += sheets[at + T::kBilled];
    return marks;
}

TEST(SavedInvoices, ABroughtBackInvoiceIsChangedInItsPlaceAndBillsNothingAgain) {
    invfix::Office f;
    WriteOffice(f);
    // The invoice of 0017 printed with F10: Smith's time is billed.
    f.Run(InvoicesMenuItem(1) + "{Tab}0017{Tab}1{Tab}{F10}{Esc}");
    const std::string printed = f.Read("INVINP.DB");
    ASSERT_EQ(printed.size(), static_cast<size_t>(I::kLength)) << f.out;
    ASSERT_EQ(printed[I::kPrinted.offset], 'P');
    const std::string copies = f.Printed();
    // New time of Smith's comes in; then the invoice is brought back, given
    // a reference and saved with F3: in its place, still printed, the new
    // time not billed by it.
    f.Write("TIMESH.DB", f.Read("TIMESH.DB") + invfix::Sheet("0017", "01", 4));
    f.Run(InvoicesMenuItem(1) + "{F4}1{Enter}{Snap}" + kToReference + "PO 4411{F3}{Esc}");
    ASSERT_GE(f.snaps.size(), 1u) << f.out;
    EXPECT_TRUE(Shows(f.snaps[0], "Record 1 of 1"));
    std::string want = printed;
    want.replace(I::kReference.offset, I::kReference.width, std::string("PO 4411").append(35, ' '));
    EXPECT_EQ(Hex(f.Read("INVINP.DB")), Hex(want));
    EXPECT_EQ(Marks(f.Read("TIMESH.DB")), " BB ");
    // F10 on it prints it again and saves it in its place once more: one
    // invoice, its amount as it was, nothing billed.
    f.Run(InvoicesMenuItem(1) + "{F4}1{Enter}{F10}{Esc}");
    EXPECT_EQ(Hex(f.Read("INVINP.DB")), Hex(want));
    EXPECT_EQ(Marks(f.Read("TIMESH.DB")), " BB ");
    EXPECT_EQ(f.Printed().size(), 2 * copies.size());
}

TEST(SavedInvoices, AnotherReturnIsAddedUpAfreshOnlyWhenTheUserAgrees) {
    invfix::Office f;
    WriteOffice(f);
    f.Run(InvoicesMenuItem(1) + "{Tab}0016{Tab}1{Tab}{F3}{Esc}");
    const std::string baker = f.Read("INVINP.DB");
    ASSERT_EQ(baker.size(), static_cast<size_t>(I::kLength)) << f.out;
    EXPECT_EQ(Marks(f.Read("TIMESH.DB")), "B  ");
    // Given 0017 and answered N: Baker's return comes back, nothing changes.
    f.Run(InvoicesMenuItem(1) + "{F4}1{Enter}{Tab}0017{Tab}{Snap}N{Snap}{F3}{Esc}");
    ASSERT_GE(f.snaps.size(), 2u) << f.out;
    EXPECT_TRUE(Shows(f.snaps[0], "Add up again?"));
    EXPECT_EQ(f.snaps[1].Text(4, 60, 4), "0016");
    EXPECT_EQ(Hex(f.Read("INVINP.DB")), Hex(baker));
    EXPECT_EQ(Marks(f.Read("TIMESH.DB")), "B  ");
    // Answered Y: the invoice is Smith's, added up from his unbilled time,
    // still one record, and his time is billed by it.
    f.Run(InvoicesMenuItem(1) + "{F4}1{Enter}{Tab}0017{Tab}Y{F3}{Esc}");
    const std::string smith = f.Read("INVINP.DB");
    ASSERT_EQ(smith.size(), static_cast<size_t>(I::kLength));
    EXPECT_EQ(smith.substr(I::kNumber.offset, 4), "0017");
    EXPECT_EQ(smith.substr(I::kAccount.offset, 4), "SMI1");
    double added = 0;
    std::memcpy(&added, smith.data() + I::kAddedUp.offset, 8);
    EXPECT_EQ(added, static_cast<double>(10.10f + 20.20f));
    EXPECT_EQ(Marks(f.Read("TIMESH.DB")), "BBB");
}

TEST(SavedInvoices, TheInvoiceLimitIsTheSettingInvoiceLimit) {
    struct Case {
        const char* setting;
        size_t invoices;  // on file afterwards
    } cases[] = {{"", 50}, {"INVOICELIMIT=50\n", 50}, {"INVOICELIMIT=0\n", 51}, {"INVOICELIMIT=51\n", 51}};
    for (const Case& c : cases) {
        invfix::Office f;
        WriteOffice(f);
        f.Write("VOSK15.INI", std::string("LPT1=file:PRINTED.PRN\n") + c.setting);
        std::string all;
        for (int i = 0; i < 50; ++i) {
            invfix::Invoice in;
            in.date = "12-01-2026";
            in.number = std::to_string(1000 + i);
            in.printed = 'P';
            all += invfix::InvoiceRecord(in);
        }
        f.Write("INVINP.DB", all);
        f.Run(InvoicesMenuItem(1) + "{Tab}0017{Tab}1{Tab}{F3}{Snap}x{Esc}");
        EXPECT_EQ(f.Read("INVINP.DB").size(), c.invoices * I::kLength) << c.setting;
        ASSERT_GE(f.snaps.size(), 1u) << c.setting;
        EXPECT_EQ(Shows(f.snaps[0], "Invoice file full"), c.invoices == 50) << c.setting;
    }
}

TEST(SavedInvoices, ACorrectedClientAddressIsPrintedOnTheNextInvoice) {
    for (const char* port : {"file:PRINTED.PRN", "pdf:PDF"}) {
        invfix::Office f;
        WriteOffice(f);
        f.Write("VOSK15.INI", std::string("LPT1=") + port + "\n");
        // Smith (second by name) brought back with F5, his street typed
        // over and saved; then his invoice printed.
        f.Run("{Enter}{Right}{Right}{Right}{Right}{Down}{Enter}{F5}{Down}{Enter}" +
              std::string("{Tab}{Tab}{Tab}{Tab}{Tab}{Tab}{Tab}{Tab}{Tab}") + "77 Lakeshore Drive{F3}{Esc}");
        EXPECT_EQ(f.Read("CLIENT.DB").size(), 2u * ClientRec::kLength) << port;
        f.Run(InvoicesMenuItem(1) + "{Tab}0017{Tab}1{Tab}{F10}{Esc}");
        std::string text;
        if (std::string(port).rfind("pdf:", 0) == 0) {
            const std::string pdf = f.dir / "PDF/INV-2026-12-20-0900-0001.pdf";
            ASSERT_TRUE(testkit::Exists(pdf)) << f.out;
            text = testkit::Capture({"pdftotext", "-layout", pdf, "-"});
        } else {
            text = f.Printed();
        }
        EXPECT_NE(text.find("77 Lakeshore Drive"), std::string::npos) << port;
        EXPECT_EQ(text.find("1200 Elm Street"), std::string::npos) << port;
    }
}

}  // namespace
