// Screen tests of the pull-down menu bar, run through pulldown_driver under
// the headless console.  Every scenario ends by closing the menu and checks
// that the screen is exactly as it was before the menu was drawn.
#include <gtest/gtest.h>

#include <utility>

#include "../support/TESTKIT.h"

namespace {

using testkit::Lines;
using testkit::Snap;

struct Outcome {
    int status = -1;
    std::vector<std::string> log;
    std::vector<Snap> snaps;
    std::string out;

    // The (menu, choice) pairs of the state lines, repeats left out.
    std::vector<std::pair<int, int>> Path() const {
        std::vector<std::pair<int, int>> path;
        for (const std::string& line : log) {
            int m, c;
            if (std::sscanf(line.c_str(), "state menu=%d choice=%d", &m, &c) == 2 &&
                (path.empty() || path.back() != std::make_pair(m, c)))
                path.emplace_back(m, c);
        }
        return path;
    }
    // The path after the state the menu opened in, whether or not a call
    // returned before the first key was taken.
    std::vector<std::pair<int, int>> PathFrom(std::pair<int, int> start) const {
        std::vector<std::pair<int, int>> path = Path();
        if (!path.empty() && path.front() == start) path.erase(path.begin());
        return path;
    }
    std::vector<std::string> Ends() const {
        std::vector<std::string> ends;
        for (const std::string& line : log)
            if (line.rfind("end ", 0) == 0) ends.push_back(line);
        return ends;
    }
    bool Restored() const {
        return !log.empty() && log.back() == "closed same=1";
    }
};

Outcome Drive(const std::string& table, int menu, const std::string& script,
              const std::string& mode = "poll") {
    testkit::TempDir dir;
    testkit::WriteFile(dir / "keys", script);
    Outcome o;
    testkit::RunResult r =
        testkit::Run({testkit::Bin("pulldown_driver"), table, std::to_string(menu), mode,
                      dir / "log"},
                     dir.path,
                     {"VOSK_CONSOLE=headless", "VOSK_KEYS=" + dir / "keys",
                      "VOSK_SCREEN=" + dir / "snaps", "VOSK_NOW=2024-03-15T10:00:00"});
    o.status = r.status;
    o.out = r.out;
    o.log = Lines(testkit::ReadFile(dir / "log"));
    o.snaps = testkit::ReadSnaps(dir / "snaps");
    return o;
}

// The pattern the driver fills the screen with.
std::string PatternChar(int r, int c) { return std::string(1, static_cast<char>('a' + (r * 7 + c) % 26)); }
int PatternAttr(int r, int c) { return (r * 3 + c) % 128; }

const std::string kF10 = "{F10}";

TEST(PullDown, FirstMenuHasNoBoxAndItsTitleIsTheCommand) {
    Outcome o = Drive("main", 0, "{Snap}{Down}{Up}{Home}{End}b{Snap}{Enter}{Click 1 2}" + kF10);
    ASSERT_EQ(o.status, 0) << o.out;
    ASSERT_EQ(o.snaps.size(), 2u);
    for (const Snap& s : o.snaps) {
        EXPECT_EQ(s.Text(1, 1, 18), " \u2261  File Maintance");
        // Nothing below the bar: no box, no shadow.
        for (int r = 2; r <= 25; ++r)
            for (int c = 1; c <= 80; ++c) {
                ASSERT_EQ(s.Text(r, c, 1), PatternChar(r, c)) << r << "," << c;
                ASSERT_EQ(s.Attr(r, c), PatternAttr(r, c)) << r << "," << c;
            }
        // The title of menu 0 is highlighted with a blank on each side.
        EXPECT_EQ(s.Attr(1, 1), 0x0B);
        EXPECT_EQ(s.Attr(1, 3), 0x0B);
        EXPECT_EQ(s.Attr(1, 4), 0x30);
    }
    // Enter, and a press and release on the title, both choose menu 0 with no entry.
    std::vector<std::string> ends = o.Ends();
    ASSERT_EQ(ends.size(), 2u);
    for (const std::string& e : ends) EXPECT_EQ(e, "end menu=0 choice=0 action=4 key=13");
    for (const auto& [m, c] : o.Path()) EXPECT_EQ(c, 0);
    EXPECT_TRUE(o.Restored());
}

TEST(PullDown, BarAndBoxLayout) {
    Outcome o = Drive("main", 1, "{Snap}" + kF10);
    ASSERT_EQ(o.snaps.size(), 1u);
    const Snap& s = o.snaps[0];
    EXPECT_EQ(s.Row(1),
              " \u2261  File Maintance  Default Information  Invoices  Enter  Reports" +
                  std::string(15, ' '));
    // Bar in BarColor, the title of menu 1 (columns 4..19) in BarColor \ 16 + 8.
    EXPECT_EQ(s.Attr(1, 3), 0x30);
    EXPECT_EQ(s.Attr(1, 4), 0x0B);
    EXPECT_EQ(s.Attr(1, 19), 0x0B);
    EXPECT_EQ(s.Attr(1, 20), 0x30);
    // The box: rows 2..7, columns 4..27, entries padded to the widest.
    EXPECT_EQ(s.Text(2, 4, 24), "\u2552" + [] {
        std::string d;
        for (int i = 0; i < 22; ++i) d += "\u2550";
        return d;
    }() + "\u2555");
    EXPECT_EQ(s.Text(3, 4, 24), "\u2502 Backup Data Files... \u2502");
    EXPECT_EQ(s.Text(6, 4, 24), "\u2502 Quit Program........ \u2502");
    EXPECT_EQ(s.Text(7, 4, 1), "\u2514");
    EXPECT_EQ(s.Text(7, 27, 1), "\u2518");
    EXPECT_EQ(s.Attr(2, 4), 0x31);
    EXPECT_EQ(s.Attr(4, 6), 0x30);
    // The first entry is selected: columns Left + 1 .. Right in HighlightColor.
    for (int c = 5; c <= 26; ++c) EXPECT_EQ(s.Attr(3, c), 0x1F) << c;
    EXPECT_EQ(s.Attr(3, 4), 0x31);
    EXPECT_EQ(s.Attr(3, 27), 0x31);
    // Shadow: columns 28..29 of rows 3..8 and row 8 from column 6, characters kept.
    for (int r = 3; r <= 8; ++r) {
        EXPECT_EQ(s.Attr(r, 28), 8) << r;
        EXPECT_EQ(s.Attr(r, 29), 8) << r;
        EXPECT_EQ(s.Text(r, 28, 1), PatternChar(r, 28));
    }
    EXPECT_EQ(s.Attr(2, 28), PatternAttr(2, 28));
    EXPECT_EQ(s.Attr(8, 5), PatternAttr(8, 5));
    EXPECT_EQ(s.Attr(8, 6), 8);
    EXPECT_EQ(s.Attr(8, 30), PatternAttr(8, 30));
    EXPECT_EQ(s.header.find("hidden") != std::string::npos, true);
    EXPECT_TRUE(o.Restored());
}

TEST(PullDown, UpDownHomeEndWrapAndStepOverSeparatorsAndDisabledEntries) {
    // Alpha: 1 Apple, 2 -, 3 Banana (disabled), 4 Cherry, 5 Avocado, 6 Date (disabled).
    Outcome o = Drive("fixture", 1, "{Up}{Down}{Down}{Down}{Down}{Up}{End}{Home}" + kF10);
    // Up from Apple wraps to Avocado (Date is disabled), Down from Avocado
    // wraps to Apple, Down from Apple skips the separator and Banana; End on
    // Avocado stays there (repeats are left out of the path).
    std::vector<std::pair<int, int>> want = {{1, 5}, {1, 1}, {1, 4}, {1, 5},
                                             {1, 1}, {1, 5}, {1, 1}};
    EXPECT_EQ(o.PathFrom({1, 1}), want);
    EXPECT_TRUE(o.Restored());
}

TEST(PullDown, LeftAndRightWrapAcrossMenusAndSelectTheFirstEnabledEntry) {
    Outcome o = Drive("fixture", 0, "{Snap}{Left}{Snap}{Right}{Right}{Right}{Snap}" + kF10);
    // Left on menu 0 goes to the last menu, Right on the last to menu 0; Beta
    // opens on Bean because Berry is disabled.
    std::vector<std::pair<int, int>> want = {{4, 1}, {0, 0}, {1, 1}, {2, 2}};
    EXPECT_EQ(o.PathFrom({0, 0}), want);
    ASSERT_EQ(o.snaps.size(), 3u);
    // Beta's box (columns 11..19): the disabled entry in DisabledColor, the
    // selection on Bean; nothing of the boxes shown before is left.
    const Snap& s = o.snaps[2];
    EXPECT_EQ(s.Text(3, 11, 9), "\u2502 Berry \u2502");
    EXPECT_EQ(s.Attr(3, 13), 0x34);
    EXPECT_EQ(s.Attr(4, 13), 0x1F);
    for (int c = 1; c <= 80; ++c) {
        if (c >= 11 && c <= 22) continue;
        for (int r = 2; r <= 10; ++r) ASSERT_EQ(s.Attr(r, c), PatternAttr(r, c)) << r << "," << c;
    }
    EXPECT_TRUE(o.Restored());
}

TEST(PullDown, BoxNearTheRightEdgeIsMovedLeftAndLosesItsRightShadow) {
    Outcome o = Drive("fixture", 3, "{Snap}{Right}{Snap}" + kF10);
    ASSERT_EQ(o.snaps.size(), 2u);
    const Snap& gamma = o.snaps[0];
    // Gamma's title stays highlighted where it is (columns 17..23), its box of
    // width 70 moves to columns 7..80.
    EXPECT_EQ(gamma.Attr(1, 17), 0x0B);
    EXPECT_EQ(gamma.Attr(1, 23), 0x0B);
    EXPECT_EQ(gamma.Attr(1, 24), 0x30);
    EXPECT_EQ(gamma.Text(2, 7, 1), "\u2552");
    EXPECT_EQ(gamma.Text(2, 80, 1), "\u2555");
    EXPECT_EQ(gamma.Text(3, 80, 1), "\u2502");
    EXPECT_EQ(gamma.Text(2, 6, 1), PatternChar(2, 6));
    // Bottom shadow on row 6 from column 9 to 80.
    EXPECT_EQ(gamma.Attr(6, 8), PatternAttr(6, 8));
    for (int c = 9; c <= 80; ++c) EXPECT_EQ(gamma.Attr(6, c), 8) << c;

    // Delta's box ends in column 79: column 80 keeps its cells, the bottom
    // shadow is still painted.
    const Snap& delta = o.snaps[1];
    EXPECT_EQ(delta.Text(2, 24, 1), "\u2552");
    EXPECT_EQ(delta.Text(2, 79, 1), "\u2555");
    for (int r = 2; r <= 5; ++r) EXPECT_EQ(delta.Attr(r, 80), PatternAttr(r, 80)) << r;
    EXPECT_EQ(delta.Attr(5, 26), 8);
    EXPECT_EQ(delta.Attr(5, 79), 8);
    EXPECT_TRUE(o.Restored());
}

TEST(PullDown, LetterSearch) {
    // From Apple: "a" finds Avocado (the entries after the current one come
    // first), "a" again Apple; "c" Cherry, and "c" again keeps it as the only
    // match; no entry begins with "z"; Banana and Date are disabled; "-" is
    // never searched for.
    struct Case {
        const char* key;
        int choice;
    } cases[] = {{"a", 5}, {"a", 1}, {"c", 4}, {"c", 4}, {"z", 4}, {"b", 4}, {"d", 4}, {"-", 4}};
    std::string script;
    for (const Case& c : cases) script += std::string(c.key) + "{Snap}";
    Outcome o = Drive("fixture", 1, script + kF10);
    ASSERT_EQ(o.snaps.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        int row = cases[i].choice + 2;
        EXPECT_EQ(o.snaps[i].Attr(row, 6), 0x1F) << "after key " << i << " " << cases[i].key;
        for (int r = 3; r <= 8; ++r)
            if (r != row && r != 4) {
                EXPECT_NE(o.snaps[i].Attr(r, 6), 0x1F) << i << " row " << r;
            }
    }
    EXPECT_TRUE(o.Ends().empty());
    EXPECT_TRUE(o.Restored());
}

TEST(PullDown, AltLetterSelectsAndReleasingAltChooses) {
    Outcome o = Drive("fixture", 1, "{Alt+C}" + kF10);
    std::vector<std::string> ends = o.Ends();
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0], "end menu=1 choice=4 action=4 key=13");
    EXPECT_TRUE(o.Restored());
}

TEST(PullDown, AltLetterThatMatchesNothingChoosesNothing) {
    Outcome o = Drive("fixture", 1, "{Alt+Q}{Wait 100}" + kF10);
    EXPECT_TRUE(o.Ends().empty());
    EXPECT_TRUE(o.PathFrom({1, 1}).empty());
    EXPECT_TRUE(o.Restored());
}

TEST(PullDown, MouseEndings) {
    // Alpha's entries are in columns 5..12 of rows 3..8 (entry K on row K + 2).
    struct Case {
        const char* name;
        const char* script;
        const char* end;  // nullptr: the menu stays open, nothing chosen
    } cases[] = {
        {"click on an entry chooses it", "{Click 6 8}", "end menu=1 choice=4 action=4 key=13"},
        {"release outside cancels", "{Press 6 8}{Drag 15 40}{Release 15 40}",
         "end menu=1 choice=0 action=4 key=27"},
        {"right button cancels", "{RClick 12 50}", "end menu=1 choice=1 action=4 key=27"},
        {"click on a separator chooses nothing", "{Click 4 8}", nullptr},
        {"click on a disabled entry chooses nothing", "{Click 5 8}", nullptr},
        {"click on the frame cancels", "{Click 6 4}", "end menu=1 choice=0 action=4 key=27"},
    };
    for (const Case& c : cases) {
        Outcome o = Drive("fixture", 1, std::string(c.script) + kF10);
        std::vector<std::string> ends = o.Ends();
        if (c.end == nullptr) {
            EXPECT_TRUE(ends.empty()) << c.name << ": " << (ends.empty() ? "" : ends[0]);
        } else {
            ASSERT_EQ(ends.size(), 1u) << c.name;
            EXPECT_EQ(ends[0], c.end) << c.name;
        }
        EXPECT_TRUE(o.Restored()) << c.name;
    }
}

TEST(PullDown, DraggingAlongTheBarOpensEachMenuAndReleaseOnATitleChoosesNothing) {
    Outcome o = Drive("fixture", 0,
                      "{Press 1 2}{Drag 1 6}{Snap}{Drag 1 13}{Snap}{Release 1 13}{Snap}" + kF10);
    ASSERT_EQ(o.snaps.size(), 3u);
    // While dragging: Alpha's box, then Beta's, with no entry selected.
    EXPECT_EQ(o.snaps[0].Text(2, 4, 1), "\u2552");
    EXPECT_NE(o.snaps[0].Attr(3, 6), 0x1F);
    EXPECT_EQ(o.snaps[1].Text(2, 11, 1), "\u2552");
    EXPECT_EQ(o.snaps[1].Text(2, 4, 1), PatternChar(2, 4));
    EXPECT_NE(o.snaps[1].Attr(4, 13), 0x1F);
    // After the release Beta stays open on its first enabled entry.
    EXPECT_EQ(o.snaps[2].Attr(4, 13), 0x1F);
    EXPECT_TRUE(o.Ends().empty());
    EXPECT_EQ(o.Path().back(), std::make_pair(2, 2));
    EXPECT_TRUE(o.Restored());
}

TEST(PullDown, ModalCallEndsWithEnterOrEscAndPutsTheScreenBack) {
    Outcome enter = Drive("main", 1, "{Down}{Enter}", "modal");
    ASSERT_EQ(enter.status, 0) << enter.out;
    ASSERT_EQ(enter.log.size(), 2u);
    EXPECT_EQ(enter.log[0], "end menu=1 choice=2 action=0 key=13");
    EXPECT_TRUE(enter.Restored());

    Outcome esc = Drive("main", 2, "{Right}{Esc}", "modal");
    ASSERT_EQ(esc.log.size(), 2u);
    EXPECT_EQ(esc.log[0], "end menu=3 choice=1 action=0 key=27");
    EXPECT_TRUE(esc.Restored());
}

}  // namespace
