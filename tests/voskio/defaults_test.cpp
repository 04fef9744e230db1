// Company information with the company panel, and the work-code limit,
// run headless with the data files checked byte for byte.
#include <gtest/gtest.h>

#include "../support/RECORDLAYOUT.h"
#include "PROGRAM.h"

namespace {

// Both names have an odd length so that the centre falls on a half, once rounded up and once down:
// 5 letters give 37.5, hence 38, and 7 give 36.5, hence 36.
TEST(CompanyInformation, IsSavedAsRecordOneAndThePanelCentresTheName) {
    struct Case {
        const char* name;
        int column;  // the nearest integer to 40 - n / 2, halves to even
    } cases[] = {{"ABCDE", 38}, {"ABCDEFG", 36}};
    for (const Case& c : cases) {
        Program p;
        // A field typed full passes on by itself, so NY and 12207 need no {Tab}; the shorter
        // entries do.
        p.Run(std::string(kCompanyItem) + c.name + "{Tab}Second line{Tab}Albany{Tab}NY12207" +
              "5185550100{Tab}5185550199{F3}{Esc}");
        std::string expected = Pad(c.name, 30) + Pad("Second line", 30) + Pad("Albany", 20) + "NY" + "12207" +
                               Pad("5185550100", 14) + Pad("5185550199", 14);
        EXPECT_EQ(p.Read("COMPINF.DB"), expected) << c.name;
        ASSERT_FALSE(p.snaps.empty());
        const testkit::Snap& s = p.snaps.back();
        // Reads one cell more on each side: ABCDE at 38 is checked from 37 to 43, and the two
        // blanks catch a name that is shifted or cut.
        EXPECT_EQ(s.Text(10, c.column - 1, static_cast<int>(std::string(c.name).size()) + 2),
                  std::string(" ") + c.name + " ")
            << c.name;
        // The other lines follow the same rounding: 11 characters give 34.5, hence 34; 17 give
        // 31.5, hence 32; 37 give 21.5, hence 22.
        EXPECT_EQ(s.Text(12, 34, 11), "Second line");
        EXPECT_EQ(s.Text(14, 32, 17), "Albany  NY  12207");
        EXPECT_EQ(s.Text(16, 22, 37), "Phone (518)555-0100 Fax (518)555-0199");
        EXPECT_EQ(s.Attr(10, 22), 0x1F);
    }
}

TEST(CompanyInformation, TheCommandShowsTheSavedRecordAndRewritesIt) {
    Program p;
    std::string record = Pad("Old Name", 30) + std::string(85, ' ');
    p.Write("COMPINF.DB", record);
    // "New" overtypes the first three letters and the rest of the field stays, hence "New Name".
    // {F2} and {F4} after the save must leave the file alone.
    p.Run(std::string(kCompanyItem) + "{Snap}New{F3}{F2}{F4}{Esc}");
    ASSERT_GE(p.snaps.size(), 1u);
    EXPECT_TRUE(p.Shows(0, "Old Name"));
    EXPECT_EQ(p.Read("COMPINF.DB"), Pad("New Name", 30) + std::string(85, ' '));
}

// Each record is 26 bytes: a blank, two digits, 23 for the text. The fixed "0" keeps that length
// only up to n = 9.
std::string WorkCodes(int n) {
    std::string file;
    for (int i = 1; i <= n; ++i) file += " 0" + std::to_string(i) + Pad("Work " + std::to_string(i), 23);
    return file;
}

TEST(WorkCodes, TheEighthIsTakenTheNinthRefusedAndOtherTablesGoOn) {
    // The ninth code is refused as it is typed: a work code is 01 to 08.
    Program p;
    p.Write("WORKCO.DB", WorkCodes(7));
    // Esc then ends the command without a question: the refused code was
    // emptied, and the new record holds nothing to save.
    p.Run(std::string(kWorkCodesItem) + "08Work 8{F3}09{Snap}O{Snap}{Esc}{Snap}" +
          // The menu is open again on its last item: up to the invoice terms.
          "{Up}{Up}{Up}{Enter}NNet 30{F3}{Esc}");
    ASSERT_GE(p.snaps.size(), 3u);
    EXPECT_FALSE(p.Shows(2, "Save the changes?"));
    EXPECT_TRUE(p.Shows(0, "Work code 01 to 08"));
    EXPECT_EQ(p.snaps[1].Text(11, 25, 2), "  ");
    EXPECT_EQ(p.Read("WORKCO.DB"), WorkCodes(8));
    EXPECT_EQ(p.Read("INVTERM.DB"), " NNet 30" + std::string(29, ' '));
}

TEST(WorkCodes, ACodeOutsideOneToEightIsRefusedAsItIsTyped) {
    for (const char* code : {"00", "09", "AB", "1 "}) {
        Program p;
        p.Run(std::string(kWorkCodesItem) + code + "{Tab}{Snap}O{Snap}{F3}{Esc}");
        ASSERT_GE(p.snaps.size(), 2u) << code;
        EXPECT_TRUE(p.Shows(0, "Work code 01 to 08")) << code;
        EXPECT_EQ(p.snaps[1].cursorRow, 11) << code;
        EXPECT_EQ(p.Read("WORKCO.DB"), "") << code;
    }
    Program p;
    p.Run(std::string(kWorkCodesItem) + "05Research{F3}{Esc}");
    EXPECT_EQ(p.Read("WORKCO.DB").substr(0, 11), " 05Research");
}

TEST(WorkCodes, WithEightCodesTheCommandIsRefusedAtOnce) {
    Program p;
    p.Write("WORKCO.DB", WorkCodes(8));
    p.Run(std::string(kWorkCodesItem) + "{Snap}O{Snap}");
    ASSERT_GE(p.snaps.size(), 1u);
    EXPECT_TRUE(p.Shows(0, "Work codes full"));
    // Shows is false for a snapshot that does not exist, so this check means something only after
    // the size check above.
    EXPECT_FALSE(p.Shows(p.snaps.size() - 1, "Work code ......"));
    EXPECT_EQ(p.Read("WORKCO.DB"), WorkCodes(8));
}

TEST(CodeTables, EachSavesANewRecordAtTheEndAndABroughtBackOneInItsPlace) {
    struct Case {
        const char* item;
        const char* file;
        const char* typed;    // a code and its meaning
        const char* meaning;  // the meaning typed over when the record is brought back
        const char* second;   // another code and its meaning
        std::string changed, secondRecord;
    } cases[] = {
        {kTermsItem, "INVTERM.DB", "NNet 30", "Net 30 days", "CCash", " NNet 30 days" + std::string(24, ' '),
         " CCash" + std::string(31, ' ')},
        {"{Right}{Right}{Down}{Down}{Enter}", "STATUS.DB", "FFiled", "Filed today", "RReceived",
         " FFiled today" + std::string(19, ' '), " RReceived" + std::string(22, ' ')},
        {"{Right}{Right}{Down}{Down}{Down}{Enter}", "RETTYPE.DB", "1040{Tab}Individual income tax",
         "Individual income tax return", "941{Tab}Payroll", " 1040  Individual income tax return" + std::string(7, ' '),
         " 941   Payroll" + std::string(28, ' ')},
        {kWorkCodesItem, "WORKCO.DB", "01Tax preparation", "Tax preparation days", "02Review",
         " 01Tax preparation days" + std::string(3, ' '), " 02Review" + std::string(17, ' ')},
    };
    for (const Case& c : cases) {
        Program p;
        // Saved; brought back as record 1, its meaning typed over and saved
        // again: still one record, changed in its place.  Then F2 and a
        // second code: appended.
        p.Run(std::string(c.item) + c.typed + "{F3}{F4}1{Enter}{Snap}{Tab}" + c.meaning + "{F3}{Snap}{F2}" +
              c.second + "{F3}{Esc}");
        EXPECT_EQ(p.Read(c.file), c.changed + c.secondRecord) << c.file;
        ASSERT_GE(p.snaps.size(), 2u);
        EXPECT_TRUE(p.Shows(0, "Record 1 of 1")) << c.file;
        EXPECT_TRUE(p.Shows(1, "New record")) << c.file;
    }
}

TEST(CodeTables, ACodeOnFileIsNotTakenBySecondRecord) {
    Program p;
    const std::string net = " NNet 30" + std::string(29, ' '), cash = " CCash" + std::string(31, ' ');
    p.Write("INVTERM.DB", net + cash);
    // A new record with N: refused when the field is left, and at F3 when
    // typed and saved at once; the cash terms brought back and given the
    // code N: refused, nothing written; given back its own C: saved.  F2
    // after the refusal asks nothing: the new record left is empty.
    p.Run(std::string(kTermsItem) + "N{Tab}{Snap}O{Snap}N{F3}{Snap}O{F2}" + "{F4}2{Enter}{Snap}N{Tab}{Snap}O" +
          "{F4}N2{Enter}C{Tab}Cash now{F3}{Esc}");
    ASSERT_GE(p.snaps.size(), 6u);
    EXPECT_TRUE(p.Shows(0, "Code in use"));
    EXPECT_EQ(p.snaps[1].Text(11, 25, 1), " ") << "the code field is emptied";
    EXPECT_TRUE(p.Shows(2, "Code in use"));
    EXPECT_TRUE(p.Shows(3, "Record 2 of 2"));
    EXPECT_TRUE(p.Shows(4, "Code in use"));
    EXPECT_EQ(p.Read("INVTERM.DB"), net + " CCash now" + std::string(27, ' '));
}

}  // namespace
