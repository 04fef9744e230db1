// A return (with its note) and two time sheets for it typed into VOSK15 in a real terminal
// (a tmux pane of 80 x 25), as a user would: each key sent once the screen
// shows what it answers.  The data files are checked byte for byte.
#include <gtest/gtest.h>

#include "PRACTICE.h"
#include "RECORDS.h"

namespace {

struct Typist {
    testkit::Tmux& tmux;
    bool ok = true;
    // Waits for the screen to show text; a test step that never comes
    // fails the test once, and the rest is skipped.
    void Expect(const std::string& text) {
        if (ok && !tmux.WaitForText(text)) {
            ADD_FAILURE() << "the screen never showed \"" << text << "\":\n" << tmux.Capture();
            ok = false;
        }
    }
    void Keys(const std::string& keys) const {
        if (ok) tmux.Send(keys);
    }
    void Type(const std::string& text) const {
        if (ok) tmux.Literal(text);
    }
};

TEST(ReturnsInATerminal, AReturnAndTwoTimeSheetsForIt) {
    if (!testkit::HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    practice::Folder f;
    f.Write("CLIENT.DB", fixtures::Client("SMIT", "Smith John"));
    f.Write("CLIENT.NDX", fixtures::IndexEntry(1, "SMIT", "Smith John"));
    f.Write("EMPLOY.DB", fixtures::Employee("E1", "Doe Jane", {50, 60, 85.5}, {"01", "02", "03"}));
    f.Write("WORKCO.DB", fixtures::WorkCode("01", "Bookkeeping") + fixtures::WorkCode("03", "Tax preparation"));
    f.Write("RETNUM.DB", "0009");

    testkit::Tmux tmux("vosk-returns");
    tmux.Start("sh -c " + testkit::Quote("cd " + testkit::Quote(f.dir.path) + " && exec " +
                                         testkit::Quote(testkit::Bin("VOSK15"))));
    Typist t{tmux};
    t.Expect("Release 1.5");
    t.Keys("Enter");
    t.Expect("File Maintance");
    t.Keys("Right Right Right Right");
    t.Expect("Returns...........");
    t.Keys("Down Down Enter");
    t.Expect("Tax Returns");

    // The return: the client account, the tax year, the service for the
    // invoice and a note.
    t.Keys("Tab");
    t.Type("SMIT");
    t.Expect("Smith John");
    t.Expect("0010");
    t.Type("2025");
    t.Keys("Tab Tab Tab");
    t.Type("Form 1040 for 2025");
    t.Keys("Tab Tab Tab Tab Tab Tab");
    t.Type("Papers complete.");
    t.Expect("Papers complete.");
    t.Keys("F3");
    t.Expect("Tax year .........       ");
    t.Keys("Escape");
    t.Expect("Time Sheet........");

    // Two time sheets on it, from the Enter menu that is still open.
    t.Keys("Down Enter");
    t.Expect("Time Sheet ");
    t.Type("E1");
    t.Keys("Tab");
    t.Expect("Doe Jane");
    t.Type("0302");
    t.Keys("Left Left");
    t.Type("20260010");
    t.Expect("Smith John");
    t.Type("03");
    t.Expect("85.50");
    t.Type("2.5");
    t.Keys("Tab Tab");
    t.Expect("$213.75");
    t.Type("Prepared return");
    t.Keys("F3");
    t.Expect("Employee number ..       ");

    t.Type("E1");
    t.Keys("Tab");
    t.Expect("Doe Jane");
    t.Keys("Tab");
    t.Type("001001");
    t.Expect("Bookkeeping");
    t.Type("1");
    t.Keys("Tab");
    t.Expect("$50.00");
    t.Keys("F3");
    t.Expect("Employee number ..       ");
    t.Keys("Escape");
    t.Expect("Next Return Number");
    ASSERT_TRUE(t.ok);

    std::string saved = fixtures::SavedReturn("0010", "SMIT", "Smith John", 2025);
    fixtures::Put(saved, ReturnRec::kService, ReturnRec::kServiceWidth, "Form 1040 for 2025");
    fixtures::PutBytes(saved, fixtures::kNotes, fixtures::Long(1));
    EXPECT_EQ(testkit::Hex(f.Read("RETINP.DB"), " "), testkit::Hex(saved, " "));
    // The note: its length, then its text with the memo's paragraph mark.
    EXPECT_EQ(testkit::Hex(f.Read("RETINP.NOT"), " "),
              testkit::Hex(fixtures::Word(17) + "Papers complete.\x14", " "));
    EXPECT_EQ(f.Read("RETNUM.DB"), "0010");
    const std::string sheets =
        fixtures::SavedSheet({"E1", "Doe Jane", "03-02-2026", "0010", "SMIT", "Smith John", "03",
                              "Tax preparation", ' ', 2.5f, 85.5, 213.75, "Prepared return"}) +
        fixtures::SavedSheet({"E1", "Doe Jane", "", "0010", "SMIT", "Smith John", "01", "Bookkeeping",
                              ' ', 1.0f, 50, 50, ""});
    EXPECT_EQ(testkit::Hex(f.Read("TIMESH.DB"), " "), testkit::Hex(sheets, " "));
}

}  // namespace
