// F1 on the menu bar: every item of every menu shows a help text that is its
// own (a word of the item's title appears in it), and so does every title.
// The items and titles are read off the screen, the help off its box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "../support/TESTKIT.h"
#include "VOSKPIC.h"

namespace {

using testkit::Snap;

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The words of four letters or more in a title ("Time Sheet........").
std::vector<std::string> Words(const std::string& title) {
    std::vector<std::string> words;
    std::string w;
    for (char c : title + " ") {
        if (std::isalpha(static_cast<unsigned char>(c))) {
            w += c;
            continue;
        }
        if (w.size() >= 4) words.push_back(Lower(w));
        w.clear();
    }
    return words;
}

bool MentionsTitle(const std::string& help, const std::string& title) {
    const std::vector<std::string> words = Words(title);
    const std::string text = Lower(help);
    return std::any_of(words.begin(), words.end(),
                       [&](const std::string& w) { return text.find(w) != std::string::npos; });
}

// The text inside the double-framed help box (rows 14 on), its lines joined.
// The main screen's own frame has its sides in columns 1 and 80, so a row of
// the box has four sides and the help is between the inner two.
std::string HelpBoxText(const Snap& s) {
    const std::string side = "\u2551";
    std::string text;
    for (int r = 14; r <= 25; ++r) {
        std::vector<std::string> parts;
        const std::string row = s.Row(r);
        for (size_t at = 0;;) {
            size_t next = row.find(side, at);
            parts.push_back(row.substr(at, next - at));
            if (next == std::string::npos) break;
            at = next + side.size();
        }
        if (parts.size() == 5) text += testkit::Trim(parts[2]) + " ";
    }
    return testkit::Trim(text);
}

// The highlighted entry of the open menu box (rows 3 on): the selection
// bar starts just right of the box's left side.
std::string HighlightedItem(const Snap& s, int highlight) {
    for (int r = 3; r <= 10; ++r)
        for (int c = 2; c <= 80; ++c)
            if (s.Attr(r, c) == highlight && s.Text(r, c - 1, 1) == "\u2502") {
                int end = c;
                while (end <= 80 && s.Attr(r, end) == highlight) ++end;
                return testkit::Trim(s.Text(r, c, end - c));
            }
    return "";
}

TEST(MenuHelp, EveryItemOfEveryMenuShowsItsOwnHelp) {
    // Menu 1 .. 5 and the number of items of each.
    const int items[] = {4, 5, 2, 6, 4};
    testkit::TempDir dir;
    testkit::CopyLibrary(dir.path);
    std::string script = "{Enter}{F1}{Snap}{Esc}";  // at rest: the bar's own help
    for (int menu = 1; menu <= 5; ++menu) {
        script += "{Right}";
        for (int i = 1; i <= items[menu - 1]; ++i)
            script += std::string(i > 1 ? "{Down}" : "") + "{F1}{Snap}{Esc}";
    }
    testkit::WriteFile(dir / ".keys", script);
    testkit::Run({testkit::Bin("VOSK15")}, dir.path,
                 {"VOSK_CONSOLE=headless", "VOSK_KEYS=" + dir / ".keys",
                  "VOSK_SCREEN=" + dir / ".snaps", "VOSK_NOW=2024-03-15T10:00:00"});
    const std::vector<Snap> snaps = testkit::ReadSnaps(dir / ".snaps");
    ASSERT_GE(snaps.size(), 22u);
    EXPECT_NE(HelpBoxText(snaps[0]), "");
    size_t k = 1;
    for (int menu = 1; menu <= 5; ++menu)
        for (int i = 1; i <= items[menu - 1]; ++i, ++k) {
            const std::string item = HighlightedItem(snaps[k], 0x1F);
            const std::string help = HelpBoxText(snaps[k]);
            ASSERT_NE(item, "") << "menu " << menu << " item " << i;
            EXPECT_TRUE(MentionsTitle(help, item)) << item << ": \"" << help << "\"";
        }
}

TEST(MenuHelp, EveryTitleHasItsOwnHelp) {
    // The titles as the bar shows them.
    testkit::TempDir dir;
    testkit::CopyLibrary(dir.path);
    testkit::WriteFile(dir / ".keys", "{Enter}{Snap}");
    testkit::Run({testkit::Bin("VOSK15")}, dir.path,
                 {"VOSK_CONSOLE=headless", "VOSK_KEYS=" + dir / ".keys",
                  "VOSK_SCREEN=" + dir / ".snaps", "VOSK_NOW=2024-03-15T10:00:00"});
    const std::vector<Snap> snaps = testkit::ReadSnaps(dir / ".snaps");
    ASSERT_GE(snaps.size(), 1u);
    std::vector<std::string> titles;
    std::string bar = snaps[0].Row(1).substr(5);  // after " ≡  "
    for (size_t at = 0; at < bar.size();) {
        size_t gap = bar.find("  ", at);
        std::string t = testkit::Trim(bar.substr(at, gap - at));
        if (!t.empty()) titles.push_back(t);
        if (gap == std::string::npos) break;
        at = gap + 2;
    }
    ASSERT_EQ(titles.size(), 5u) << snaps[0].Row(1);
    MenuTextTable help(8, std::vector<std::string>(6));
    FillMenuHelp(help);
    EXPECT_NE(help[0][0], "");
    for (size_t m = 1; m <= titles.size(); ++m)
        EXPECT_TRUE(MentionsTitle(help[0][m], titles[m - 1]))
            << titles[m - 1] << ": \"" << help[0][m] << "\"";
}

}  // namespace
