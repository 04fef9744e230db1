// The main program under the headless console: the menu bar and its colours,
// which endings of the menu run a command, the external commands and what
// the user sees when one is missing or fails, the clock and Quit.
#include <dirent.h>
#include <gtest/gtest.h>

#include "../support/TESTKIT.h"

namespace {

using testkit::Snap;

struct Session {
    testkit::TempDir dir;  // the practice folder
    int status = -1;
    std::vector<Snap> snaps;
    std::string out;

    Session() {
        testkit::WriteFile(dir / "CLIENT.DB", "client records");
        testkit::CopyLibrary(dir.path);
    }

    void Run(const std::string& script, std::vector<std::string> args = {},
             std::vector<std::string> env = {}, const std::string& program = "") {
        // The first key takes the opening picture away.
        testkit::WriteFile(dir / ".keys", "{Enter}" + script);
        std::vector<std::string> argv = {program.empty() ? testkit::Bin("VOSK15") : program};
        argv.insert(argv.end(), args.begin(), args.end());
        env.push_back("VOSK_CONSOLE=headless");
        env.push_back("VOSK_KEYS=" + dir / ".keys");
        env.push_back("VOSK_SCREEN=" + dir / ".snaps");
        env.push_back("VOSK_NOW=2024-03-15T10:00:00");
        testkit::RunResult r = testkit::Run(argv, dir.path, env);
        status = r.status;
        out = r.out;
        snaps = testkit::ReadSnaps(dir / ".snaps");
        // Leave out the snapshot written when the script ran out.
        if (status == 3 && !snaps.empty()) snaps.pop_back();
    }

    int Archives() const {
        int n = 0;
        DIR* d = ::opendir((dir / "BACKUP").c_str());
        if (d == nullptr) return 0;
        while (dirent* e = ::readdir(d)) {
            std::string name = e->d_name;
            if (name.size() > 7 && name.substr(name.size() - 7) == ".tar.gz") ++n;
        }
        ::closedir(d);
        return n;
    }
};

// Two screens are the same except for the time on row 24, which runs on.
bool SameButClock(const Snap& a, const Snap& b) {
    for (int r = 1; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c) {
            if (r == 24 && c >= 69 && c <= 76) continue;
            if (a.Text(r, c, 1) != b.Text(r, c, 1) || a.Attr(r, c) != b.Attr(r, c)) return false;
        }
    return true;
}

bool ScreenShows(const Snap& s, const std::string& text) {
    for (int r = 1; r <= s.rows; ++r)
        if (s.Row(r).find(text) != std::string::npos) return true;
    return false;
}

const std::string kBar = " \u2261  File Maintance  Default Information  Invoices  Enter  Reports";

TEST(MainProgram, StartsWithTheBarTheDateAndTheTime) {
    Session s;
    s.Run("{Snap}");
    ASSERT_GE(s.snaps.size(), 1u) << s.out;
    const Snap& first = s.snaps[0];
    EXPECT_EQ(first.Row(1), kBar + std::string(15, ' '));
    EXPECT_EQ(first.Text(24, 5, 10), "03-15-2024");
    EXPECT_EQ(first.Text(24, 69, 8), "10:00:00");
    // Row 24 is the clock line of the opening picture, yellow on red.
    for (int c : {4, 5, 14, 69, 76, 77}) EXPECT_EQ(first.Attr(24, c), 78) << c;
    // Under the bar: the opening picture, with the company panel and the
    // copyright notice over it.
    EXPECT_EQ(first.Text(2, 1, 2), "\u2554\u2550");
    EXPECT_TRUE(ScreenShows(first, "Company"));
    EXPECT_TRUE(ScreenShows(first, "Copyright"));
}

TEST(MainProgram, ColourAndMonochromeSets) {
    struct Case {
        std::vector<std::string> args;
        int bar, title, highlight, frame;
    } cases[] = {
        {{}, 0x30, 0x0B, 0x1F, 0x31},
        {{"/B"}, 0x70, 0x0F, 0x0F, 0x70},
        {{"/b"}, 0x70, 0x0F, 0x0F, 0x70},
        {{"X/BY"}, 0x70, 0x0F, 0x0F, 0x70},
        {{"/C", "/B"}, 0x70, 0x0F, 0x0F, 0x70},
        {{"/A"}, 0x30, 0x0B, 0x1F, 0x31},
    };
    for (const Case& c : cases) {
        Session s;
        s.Run("{Right}{Snap}", c.args);
        ASSERT_GE(s.snaps.size(), 1u) << s.out;
        const Snap& snap = s.snaps[0];
        std::string name = c.args.empty() ? "(none)" : c.args.back();
        EXPECT_EQ(snap.Attr(1, 30), c.bar) << name;
        EXPECT_EQ(snap.Attr(1, 5), c.title) << name;
        EXPECT_EQ(snap.Attr(3, 10), c.highlight) << name;
        EXPECT_EQ(snap.Attr(2, 4), c.frame) << name;
    }
}

TEST(MainProgram, OnlyEnterOrAMouseChoiceRunsTheCommand) {
    // "Backup Data Files..." is entry 1 of menu 1 (row 3, columns 5..26).
    struct Case {
        const char* how;
        const char* script;
        int archives;
    } cases[] = {
        {"Esc", "{Right}{Esc}", 0},
        {"right button", "{Right}{RClick 12 50}", 0},
        {"release outside the menu", "{Right}{Press 3 8}{Drag 15 50}{Release 15 50}", 0},
        {"Enter", "{Right}{Enter}", 1},
        {"mouse choice", "{Right}{Click 3 8}", 1},
    };
    for (const Case& c : cases) {
        Session s;
        s.Run(std::string(c.script) + "{Wait 200}{Snap}");
        EXPECT_EQ(s.Archives(), c.archives) << c.how << "\n" << s.out;
        ASSERT_GE(s.snaps.size(), 1u) << c.how;
        EXPECT_EQ(s.snaps[0].Row(1).substr(0, kBar.size()), kBar) << c.how;
    }
    // Cancelling on "Restore Data Files.." must not start the restore.
    for (const char* cancel : {"{Esc}", "{RClick 12 50}"}) {
        Session s;
        s.Run(std::string("{Right}{Down}") + cancel + "{Wait 200}{Snap}");
        ASSERT_GE(s.snaps.size(), 1u);
        EXPECT_FALSE(ScreenShows(s.snaps[0], "REA")) << cancel;
        EXPECT_FALSE(ScreenShows(s.snaps[0], "Backups in")) << cancel;
    }
}

TEST(MainProgram, ACancelClosesTheOpenMenuAndLeavesTheBarAsAtStartUp) {
    // Each of the five menus, opened with Right, with its first entry
    // selected (menu 1: the backup) and with the one below it.
    struct Cancel {
        const char* how;
        const char* keys;
    } cancels[] = {
        {"Esc", "{Esc}"},
        {"right button", "{RClick 12 50}"},
        {"release outside the bar and the box", "{Press 20 40}{Drag 21 45}{Release 21 45}"},
    };
    for (const Cancel& c : cancels) {
        std::string script = "{Snap}";
        for (int menu = 1; menu <= 5; ++menu)
            for (const char* move : {"", "{Down}"}) {
                for (int i = 0; i < menu; ++i) script += "{Right}";
                script += std::string(move) + "{Snap}" + c.keys + "{Wait 100}{Snap}";
            }
        Session s;
        s.Run(script);
        ASSERT_EQ(s.snaps.size(), 21u) << c.how << "\n" << s.out;
        const Snap& startUp = s.snaps[0];
        for (size_t i = 1; i < s.snaps.size(); i += 2) {
            const int menu = static_cast<int>(i / 4) + 1;
            // The box was open before the cancel, and is gone after it.
            EXPECT_FALSE(SameButClock(startUp, s.snaps[i])) << c.how << ", menu " << menu;
            EXPECT_TRUE(SameButClock(startUp, s.snaps[i + 1])) << c.how << ", menu " << menu;
        }
        EXPECT_EQ(s.Archives(), 0) << c.how;
        EXPECT_EQ(s.status, 3) << c.how;  // nothing ended the program
    }
}

TEST(MainProgram, AfterACancelTheMenuWorksAsAtStartUp) {
    Session s;
    // Esc at rest changes nothing; after a cancel the clock goes on, and
    // Right then Enter run the backup as they do at start-up.
    s.Run("{Snap}{Esc}{Wait 100}{Snap}{Right}{Esc}{Wait 2500}{F9}{Snap}{Right}{Snap}{Enter}"
          "{Wait 200}{Snap}");
    ASSERT_EQ(s.snaps.size(), 5u) << s.out;
    EXPECT_TRUE(SameButClock(s.snaps[0], s.snaps[1]));
    EXPECT_TRUE(SameButClock(s.snaps[0], s.snaps[2]));
    EXPECT_NE(s.snaps[2].Text(24, 69, 8), s.snaps[0].Text(24, 69, 8));
    EXPECT_EQ(s.snaps[3].Text(3, 4, 24), "\u2502 Backup Data Files... \u2502");
    EXPECT_EQ(s.snaps[3].Attr(3, 5), 0x1F);
    EXPECT_EQ(s.Archives(), 1) << s.out;
    EXPECT_TRUE(SameButClock(s.snaps[3], s.snaps[4]));
}

// Alt and a title's first letter at the bar open that menu with its first
// entry selected, and letting go of Alt runs nothing.
TEST(MainProgram, AltAndALetterAtTheBarOpenThatMenu) {
    struct Case {
        const char* keys;
        const char* title;  // highlighted on the bar
        const char* item;   // selected in the box
    } cases[] = {
        {"{Alt+E}", "Enter", "Employees........."},
        {"{Alt+r}", "Reports", "Employee......."},
        {"{Alt+D}", "Default Information", "Company Information....."},
    };
    // The screen column where text starts in a row (the rows are UTF-8).
    auto column = [](const std::string& row, const std::string& text) {
        const size_t at = row.find(text);
        if (at == std::string::npos) return 0;
        int col = 1;
        for (size_t i = 0; i < at; ++i) col += (static_cast<unsigned char>(row[i]) & 0xC0) != 0x80;
        return col;
    };
    for (const Case& c : cases) {
        Session s;
        s.Run(std::string(c.keys) + "{Wait 200}{Snap}");
        ASSERT_GE(s.snaps.size(), 1u) << c.keys << s.out;
        const Snap& snap = s.snaps[0];
        const int title = column(snap.Row(1), c.title);
        ASSERT_GT(title, 1) << c.keys;
        EXPECT_EQ(snap.Attr(1, title - 1), 0x0B) << c.keys;  // the title highlighted, one blank before it
        bool selected = false;
        for (int r = 3; r <= 9; ++r)
            if (const int col = column(snap.Row(r), c.item); col > 0) selected = snap.Attr(r, col) == 0x1F;
        EXPECT_TRUE(selected) << c.keys;
        EXPECT_EQ(s.status, 3) << c.keys;  // nothing ran or ended the program
    }
}

TEST(MainProgram, BackupPutsTheScreenBackExactly) {
    Session s;
    s.Run("{Right}{Snap}{Enter}{Wait 100}{Snap}");
    ASSERT_EQ(s.snaps.size(), 2u) << s.out;
    EXPECT_EQ(s.Archives(), 1);
    EXPECT_TRUE(SameButClock(s.snaps[0], s.snaps[1]));
}

TEST(MainProgram, AClickWhereNoItemIsClosesTheMenu) {
    // The place of a third Invoices item (row 5 under "Invoices") holds no
    // entry: the click cancels, closes the box and leaves the bar at rest.
    Session s;
    s.Run("{Snap}{Right}{Right}{Right}{Snap}{Click 5 45}{Snap}");
    ASSERT_EQ(s.snaps.size(), 3u) << s.out;
    const Snap& open = s.snaps[1];
    EXPECT_EQ(open.Text(3, 43, 15), "Enter Invoices.");
    EXPECT_EQ(open.Attr(3, 43), 0x1F);
    EXPECT_TRUE(SameButClock(s.snaps[0], s.snaps[2]));
    EXPECT_EQ(s.status, 3);  // still running when the script ran out
}

TEST(MainProgram, ClockAdvancesWhileTheMenuWaits) {
    Session s;
    // A key that changes nothing lets the loop run once after each wait.
    s.Run("{Snap}{Wait 2500}{F9}{Snap}{Wait 61000}{F9}{Snap}");
    ASSERT_EQ(s.snaps.size(), 3u);
    EXPECT_EQ(s.snaps[0].Text(24, 69, 8), "10:00:00");
    EXPECT_EQ(s.snaps[1].Text(24, 69, 6), "10:00:");
    EXPECT_GE(std::stoi(s.snaps[1].Text(24, 75, 2)), 2);
    EXPECT_EQ(s.snaps[2].Text(24, 69, 5), "10:01");
    EXPECT_EQ(s.snaps[2].Attr(24, 69), 78);
}

TEST(MainProgram, QuitEndsTheProgram) {
    Session s;
    s.Run("{Right}{End}{Enter}{Snap}");
    EXPECT_EQ(s.status, 0) << s.out;
    // It ended before the snapshot after Enter could be taken.
    EXPECT_TRUE(s.snaps.empty());
}

TEST(MainProgram, ShellGetsAClearedScreenWithTheReturnHint) {
    Session s;
    s.Run("{Right}{Down}{Down}{Snap}{Enter}{Snap}x{Snap}", {},
          {"SHELL=" + testkit::Bin("spine_child")});
    ASSERT_EQ(s.snaps.size(), 3u) << s.out;
    const Snap& shell = s.snaps[1];
    EXPECT_EQ(shell.Row(25), "Type EXIT to Return to Program." + std::string(49, ' '));
    EXPECT_EQ(shell.Attr(25, 1), 2);
    EXPECT_EQ(shell.Attr(25, 31), 2);
    for (int r = 1; r <= 24; ++r) EXPECT_EQ(shell.Row(r), std::string(80, ' ')) << r;
    EXPECT_TRUE(SameButClock(s.snaps[0], s.snaps[2]));
}

TEST(MainProgram, MissingOrFailingProgramIsReportedAndTheMenuGoesOn) {
    // VOSK15 alone in a folder, with no BUA beside it or on the PATH.
    Session missing;
    testkit::TempDir bin;
    testkit::WriteFile(bin / "VOSK15", testkit::ReadFile(testkit::Bin("VOSK15")));
    ::chmod((bin / "VOSK15").c_str(), 0755);
    missing.Run("{Right}{Snap}{Enter}{Snap}{Enter}{Snap}", {}, {"PATH=/nonexistent"},
                bin / "VOSK15");
    ASSERT_EQ(missing.snaps.size(), 3u) << missing.out;
    EXPECT_TRUE(ScreenShows(missing.snaps[1], "The program BUA was not found"));
    EXPECT_TRUE(ScreenShows(missing.snaps[1], "Press any key to return to the menu."));
    EXPECT_EQ(missing.snaps[1].Row(1), std::string(80, ' '));
    EXPECT_TRUE(SameButClock(missing.snaps[0], missing.snaps[2]));

    // BUA fails when the practice has no data files.
    Session failing;
    ::unlink((failing.dir / "CLIENT.DB").c_str());
    failing.Run("{Right}{Snap}{Enter}{Snap}{Enter}{Snap}");
    ASSERT_EQ(failing.snaps.size(), 3u) << failing.out;
    EXPECT_TRUE(ScreenShows(failing.snaps[1], "BUA did not finish its work (exit status 1)."));
    EXPECT_TRUE(SameButClock(failing.snaps[0], failing.snaps[2]));
    EXPECT_EQ(failing.Archives(), 0);
}

}  // namespace
