// The report menus of the main program under the headless console, with a
// stand-in report program beside VOSK15: which report each title starts,
// the screen the report program is handed and the one left afterwards, the
// remembered choice, and Esc.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "../support/TESTKIT.h"

namespace {

using testkit::Snap;

struct Session {
    testkit::TempDir bin;  // VOSK15 with the stand-in VOSK-1 beside it
    testkit::TempDir dir;  // the practice folder
    int status = -1;
    std::vector<Snap> snaps;
    std::string out;

    Session() {
        for (const auto& [from, to] : {std::pair<std::string, std::string>{"VOSK15", "VOSK15"},
                                      {"report_child", "VOSK-1"}}) {
            testkit::WriteFile(bin / to, testkit::ReadFile(testkit::Bin(from)));
            ::chmod((bin / to).c_str(), 0755);
        }
        testkit::Capture({testkit::Bin("vosk-practice"), "new", dir.path});
    }

    void Run(const std::string& script) {
        testkit::WriteFile(dir / ".keys", script);
        std::vector<std::string> env = {"VOSK_CONSOLE=headless", "VOSK_KEYS=" + dir / ".keys",
                                        "VOSK_SCREEN=" + dir / ".snaps",
                                        "VOSK_NOW=2024-03-15T10:00:00", "PATH=/nonexistent"};
        testkit::RunResult r = testkit::Run({bin / "VOSK15"}, dir.path, env);
        status = r.status;
        out = r.out;
        snaps = testkit::ReadSnaps(dir / ".snaps");
        if (status == 3 && !snaps.empty()) snaps.pop_back();
    }

    std::string Reports() const { return testkit::ReadFile(dir / "REPORTS.RUN"); }
};

bool SameButClock(const Snap& a, const Snap& b) {
    for (int r = 1; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c) {
            if (r == 24 && c >= 69 && c <= 76) continue;
            if (a.Text(r, c, 1) != b.Text(r, c, 1) || a.Attr(r, c) != b.Attr(r, c)) return false;
        }
    return true;
}

std::string Repeat(const std::string& key, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += key;
    return s;
}

// Opens the Reports menu and item `menu` of it (1 .. 4): its sub-menu.
std::string OpenSubMenu(int menu) {
    return Repeat("{Right}", 5) + Repeat("{Down}", menu - 1) + "{Enter}";
}

struct Report {
    int menu, item;
    const char* title;  // as the sub-menu shows it
    const char* name;   // what the report program is given
};

const Report kReports[] = {
    {1, 1, "Employee Information List", "EMPLOY1"},
    {1, 2, "Employee Billing Rates...", "EMPLOY2"},
    {1, 3, "Employee Production......", "EMPLOY3"},
    {2, 1, "Client List IRS Purposes.", "CLIENT1"},
    {2, 2, "Client Address List......", "CLIENT2"},
    {3, 1, "Active Return List.........", "RET1"},
    {3, 2, "Urgent Returns.............", "RET2"},
    {3, 3, "Returns By Status..........", "RET3"},
    {3, 4, "Returns That need more Info", "RET4"},
    {4, 1, "List of Invoices Pending...........", "INV1"},
    {4, 2, "List of Invoices Printed from Dates", "INV2"},
};

// The sub-menu's frame starts at row 9 and the column of its geometry; the
// first title is on row 10.
int MenuColumn(int menu) { return menu == 4 ? 35 : 42; }

TEST(ReportMenus, EachTitleRunsItsReportAndPutsTheScreenBack) {
    for (const Report& r : kReports) {
        Session s;
        // Before: the Reports menu open on the item; then the sub-menu with
        // the title chosen; the report program's screen; after it ended.
        s.Run(Repeat("{Right}", 5) + Repeat("{Down}", r.menu - 1) + "{Snap}{Enter}" +
              Repeat("{Down}", r.item - 1) + "{Snap}{Enter}{Snap}x{Wait 100}{Snap}");
        ASSERT_EQ(s.snaps.size(), 4u) << r.name << "\n" << s.out;
        const Snap& menu = s.snaps[1];
        const int row = 9 + r.item, col = MenuColumn(r.menu) + 2;
        EXPECT_EQ(menu.Text(row, col, static_cast<int>(std::string(r.title).size())), r.title)
            << r.name;
        EXPECT_EQ(menu.Attr(row, col), 0x1F) << r.name;  // highlighted

        EXPECT_EQ(s.Reports(), std::string(r.name) + "\n");
        // The report program starts over the opening picture and GENREP.
        const Snap& child = s.snaps[2];
        EXPECT_EQ(child.Text(2, 3, 16 + static_cast<int>(std::string(r.name).size())),
                  std::string("report program: ") + r.name);
        EXPECT_NE(child.Row(10).find("Preparing Report"), std::string::npos) << r.name;
        EXPECT_NE(child.Row(20).find("Release 1.5"), std::string::npos) << r.name;

        // Afterwards the screen is as it was before the sub-menu opened:
        // the bar with the Reports box open on the same item.
        EXPECT_TRUE(SameButClock(s.snaps[3], s.snaps[0])) << r.name;
        EXPECT_EQ(s.status, 3) << r.name;  // VOSK15 goes on
    }
}

TEST(ReportMenus, TheSubMenuReopensOnTheReportRunLast) {
    Session s;
    // Returns By Status; after the run the Reports box is open again on
    // "Return.........", so Enter reopens its sub-menu.  Then the employee
    // menu, two items up.
    s.Run(OpenSubMenu(3) + "{Down}{Down}{Enter}x{Wait 100}{Enter}{Snap}{Enter}x{Wait 100}"
          "{Up}{Up}{Enter}{Snap}");
    ASSERT_EQ(s.snaps.size(), 2u) << s.out;
    EXPECT_EQ(s.snaps[0].Attr(12, 44), 0x1F);  // "Returns By Status" highlighted
    EXPECT_NE(s.snaps[0].Attr(10, 44), 0x1F);
    EXPECT_EQ(s.Reports(), "RET3\nRET3\n");
    // Every sub-menu keeps its own choice: the employee menu is on item 1.
    EXPECT_EQ(s.snaps[1].Attr(10, 44), 0x1F);
}

TEST(ReportMenus, EscLeavesTheSubMenuWithoutARun) {
    for (int menu = 1; menu <= 4; ++menu) {
        Session s;
        s.Run("{Snap}" + Repeat("{Right}", 5) + Repeat("{Down}", menu - 1) +
              "{Snap}{Enter}{Down}{Snap}{Esc}{Wait 100}{Snap}{Esc}{Wait 100}{Snap}");
        ASSERT_EQ(s.snaps.size(), 5u) << s.out;
        EXPECT_FALSE(testkit::Exists(s.dir / "REPORTS.RUN")) << menu;
        EXPECT_FALSE(SameButClock(s.snaps[1], s.snaps[2])) << menu;  // the sub-menu was open
        // Esc closed it: the Reports box as before; a second Esc closes
        // that, and the main screen is as at start-up.
        EXPECT_TRUE(SameButClock(s.snaps[1], s.snaps[3])) << menu;
        EXPECT_TRUE(SameButClock(s.snaps[0], s.snaps[4])) << menu;
    }
}

TEST(ReportMenus, AMissingReportProgramIsReportedAndTheMenuGoesOn) {
    Session s;
    ::unlink((s.bin / "VOSK-1").c_str());
    s.Run("{Snap}" + OpenSubMenu(2) + "{Enter}{Snap}{Enter}{Wait 100}{Snap}");
    ASSERT_EQ(s.snaps.size(), 3u) << s.out;
    EXPECT_NE(s.snaps[1].Row(2).find("The report program VOSK-1 was not found"), std::string::npos)
        << s.snaps[1].Row(2);
    EXPECT_EQ(s.snaps[2].Row(1), s.snaps[0].Row(1));
    EXPECT_EQ(s.status, 3);
}

}  // namespace
