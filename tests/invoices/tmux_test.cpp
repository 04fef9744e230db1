// End to end in a real terminal: VOSK15 in tmux, an invoice entered for a
// return with time sheets and printed with F10 to a file destination.
#include <gtest/gtest.h>

#include <algorithm>

#include "INVFIX.h"

namespace {

namespace I = InvoiceRecord;
namespace T = TimeSheetRec;

// Each key is sent after the text of the screen that takes it has shown up, because the program
// runs in its own process and draws at its own pace. Without tmux the test is skipped, not failed.
TEST(InvoicesInTmux, AnInvoiceEnteredAndPrintedWithF10) {
    if (!testkit::HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    invfix::Office f;
    f.Write("COMPINF.DB", invfix::Company());
    f.Write("INVTERM.DB", invfix::Terms("3", "Net 30 days"));
    f.Write("CLIENT.DB",
            invfix::Client("SMI1", "Smith, John and Mary", "1200 Elm Street", "Chatham", "IL", "62629"));
    f.Write("RETINP.DB", invfix::Return("0017", "SMI1", "Smith, John and Mary", "1040 with Schedule C"));
    // Two sheets with different work codes, so that the "$30.30" awaited below appears only if
    // both were added up: 10.10 + 20.20.
    f.Write("TIMESH.DB", invfix::Sheet("0017", "01", 10.10) + invfix::Sheet("0017", "02", 20.20));

    testkit::Tmux tmux("vosk-invoices");
    const std::string program =
        "cd " + testkit::Quote(f.dir.path) + " && exec " + testkit::Quote(testkit::Bin("VOSK15"));
    // VOSK_NOW fixes the program's clock, so the invoice date awaited below does not depend on the
    // day of the run.
    tmux.Start("VOSK_NOW=" + f.now + " sh -c " + testkit::Quote(program));
    ASSERT_TRUE(tmux.WaitForText("Release")) << tmux.Capture();
    tmux.Send("Enter");
    ASSERT_TRUE(tmux.WaitForText("Invoices")) << tmux.Capture();
    tmux.Send("Right Right Right Enter");
    ASSERT_TRUE(tmux.WaitForText("Invoice date:")) << tmux.Capture();
    ASSERT_TRUE(tmux.WaitForText("12-20-2026")) << tmux.Capture();
    tmux.Send("Tab");
    tmux.Literal("0017");
    ASSERT_TRUE(tmux.WaitForText("$30.30")) << tmux.Capture();
    tmux.Send("Tab");
    tmux.Literal("3");
    ASSERT_TRUE(tmux.WaitForText("Net 30 days")) << tmux.Capture();
    tmux.Send("F10");
    // F10 saves in the other process, so the file is polled until it holds exactly one record;
    // reading it at once could find it still empty.
    ASSERT_TRUE(testkit::WaitUntil([&] { return f.Read("INVINP.DB").size() == I::kLength; })) << tmux.Capture();
    // The form stands ready for the next invoice.
    ASSERT_TRUE(tmux.WaitFor([](const std::string& s) { return s.find("$30.30") == std::string::npos; }))
        << tmux.Capture();
    tmux.Send("Escape");
    ASSERT_TRUE(tmux.WaitForText("Practice Management for Tax")) << tmux.Capture();

    const std::string printed = f.Printed();
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\f'), 2);
    EXPECT_NE(printed.find("Invoice #: 0017"), std::string::npos);
    EXPECT_NE(printed.find("1200 Elm Street"), std::string::npos);
    EXPECT_NE(printed.find(" Terms:   Net 30 days"), std::string::npos);
    const std::string saved = f.Read("INVINP.DB");
    EXPECT_EQ(saved[I::kPrinted.offset], 'P');
    // The sum is made in single precision and stored as an 8-byte double, so the bytes are those
    // of 30.30000114440918; a plain 30.30 would differ.
    EXPECT_EQ(invfix::Hex(saved.substr(I::kAddedUp.offset, 8)), invfix::Hex(fixtures::Double(30.30000114440918)));
    const std::string sheets = f.Read("TIMESH.DB");
    EXPECT_EQ(sheets[T::kBilled], 'B');
    // The second sheet starts kLength bytes in; its mark shows that both sheets were billed.
    EXPECT_EQ(sheets[T::kLength + T::kBilled], 'B');
}

}  // namespace
