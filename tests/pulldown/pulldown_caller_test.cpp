// Screen tests of the pull-down menu bar for the cases where the caller or a
// one-menu bar leads the menu off its common paths: a selection the caller
// put on an entry that cannot be chosen, and Left/Right on a bar with a
// single menu.  Each run ends by closing the menu and checks that the screen
// is exactly what it was before the menu was drawn.
#include <gtest/gtest.h>

#include "../support/TESTKIT.h"

namespace {

struct Outcome {
    int status = -1;
    std::string out;
    std::vector<std::string> log;
    std::vector<testkit::Snap> snaps;
    bool Restored() const { return !log.empty() && log.back() == "closed same=1"; }
};

Outcome Drive(const std::string& table, int menu, const std::string& script,
              const std::vector<std::string>& options = {}) {
    testkit::TempDir dir;
    testkit::WriteFile(dir / "keys", script);
    std::vector<std::string> argv = {testkit::Bin("pulldown_caller"), table, std::to_string(menu),
                                     dir / "log"};
    argv.insert(argv.end(), options.begin(), options.end());
    testkit::RunResult r = testkit::Run(
        argv, dir.path,
        {"VOSK_CONSOLE=headless", "VOSK_KEYS=" + dir / "keys", "VOSK_SCREEN=" + dir / "snaps",
         "VOSK_NOW=2024-03-15T10:00:00"});
    Outcome o;
    o.status = r.status;
    o.out = r.out;
    o.log = testkit::Lines(testkit::ReadFile(dir / "log"));
    o.snaps = testkit::ReadSnaps(dir / "snaps");
    return o;
}

constexpr int kBox = 0x31, kItem = 0x30, kDisabled = 0x34, kHighlight = 0x1F;

// "Files" (box columns 1..9): 1 Open on row 3, 2 "-" on row 4, 3 Print
// (disabled) on row 5, 4 Save on row 6.  The caller puts the selection on
// the separator or on the disabled entry; the menu shows it there, and once
// Down moves it on to Save the row it left has the colours it is drawn in
// again, so only one row shows the selection bar.
TEST(PullDownCaller, SelectionLeavingARowThatCannotBeChosenRestoresItsColours) {
    struct Case {
        const char* name;
        int choice;
        int middle;  // colour of columns 3..7 of the row once left
    } cases[] = {{"separator", 2, kBox}, {"disabled entry", 3, kDisabled}};
    for (const Case& c : cases) {
        Outcome o = Drive("mixed", 0, "{F9}{Snap}{Down}{Snap}{F10}",
                          {"--choice", std::to_string(c.choice)});
        ASSERT_EQ(o.status, 0) << c.name << ": " << o.out;
        ASSERT_EQ(o.snaps.size(), 2u) << c.name;
        const int row = c.choice + 2;
        EXPECT_EQ(o.snaps[0].Attr(row, 4), kHighlight) << c.name;
        EXPECT_EQ(o.snaps[0].Attr(3, 4), kItem) << c.name;

        const testkit::Snap& s = o.snaps[1];
        for (int col = 2; col <= 8; ++col) EXPECT_EQ(s.Attr(6, col), kHighlight) << c.name << col;
        EXPECT_EQ(s.Attr(row, 2), kBox) << c.name;
        for (int col = 3; col <= 7; ++col) EXPECT_EQ(s.Attr(row, col), c.middle) << c.name << col;
        EXPECT_EQ(s.Attr(row, 8), kBox) << c.name;
        EXPECT_TRUE(o.Restored()) << c.name;
    }
}

// A bar with one menu: Left and Right come back to the same menu, which
// opens again on its first entry; the area under the box must still be the
// one from before the box was drawn, so closing puts the screen back.
TEST(PullDownCaller, LeftAndRightOnABarWithOneMenuKeepTheScreenUnderTheBox) {
    Outcome o = Drive("single", 0, "{Down}{Down}{Left}{Snap}{Right}{Down}{Right}{F10}");
    ASSERT_EQ(o.status, 0) << o.out;
    ASSERT_EQ(o.snaps.size(), 1u);
    const testkit::Snap& s = o.snaps[0];
    // Box columns 1..9, entries One, Two, Three on rows 3..5: One selected.
    EXPECT_EQ(s.Text(3, 1, 9), "\u2502 One   \u2502");
    EXPECT_EQ(s.Attr(3, 4), kHighlight);
    EXPECT_EQ(s.Attr(5, 4), kItem);
    EXPECT_TRUE(o.Restored());
}

}  // namespace
