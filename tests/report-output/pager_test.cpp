// The screen pager of "Scrn:" reports: where it stops, what the stop shows,
// lines as wide as the screen, blank screenfuls passed by, and new pages.
#include <gtest/gtest.h>

#include "../support/TESTKIT.h"
#include "PAGER.h"
#include "SCREEN.h"
#include "TEXTLIB.h"

namespace {

// The screens seen at the pauses, and the keys answered there.
std::vector<std::vector<std::string>> gSeen;
std::vector<std::string> gAnswers;

std::string Answer() {
    std::vector<std::string> rows;
    for (int r = 1; r <= 25; ++r) rows.push_back(TrimText(ScreenRowText(r)));
    gSeen.push_back(rows);
    if (gAnswers.empty()) return "x";
    std::string key = gAnswers.front();
    gAnswers.erase(gAnswers.begin());
    return key;
}

std::string Lines(int from, int to, const char* end = "\r") {
    std::string text;
    for (int i = from; i <= to; ++i) text += "line " + std::to_string(i) + end;
    return text;
}

struct Pager : ::testing::Test {
    ScreenPager pager;
    void SetUp() override {
        testkit::UseHeadlessConsole();
        ConsoleOpen();
        Color(7, 0);
        Cls();
        gSeen.clear();
        gAnswers.clear();
    }
    std::string Row(int r) { return TrimText(ScreenRowText(r)); }
};

TEST_F(Pager, StopsAtEveryScreenfulWithThePromptOnTheBottomRow) {
    struct Case {
        const char* what;
        std::vector<std::string> pieces;
        size_t pauses;
    } cases[] = {
        {"24 lines fill the screen without a stop", {Lines(1, 24)}, 0},
        {"the 25th line stops first", {Lines(1, 25)}, 1},
        {"CR LF line ends", {Lines(1, 25, "\r\n")}, 1},
        {"a CR LF split between pieces", {"line 1\r", "\nline 2\r", "\n" + Lines(3, 25)}, 1},
        {"60 lines", {Lines(1, 60)}, 2},
    };
    for (const Case& c : cases) {
        SetUp();
        pager = ScreenPager{};
        for (const std::string& piece : c.pieces) ASSERT_TRUE(ShowPaged(pager, piece, Answer)) << c.what;
        ASSERT_EQ(gSeen.size(), c.pauses) << c.what;
        for (size_t k = 0; k < gSeen.size(); ++k) {
            // Each stop shows 24 new lines in rows 1 .. 24 and the prompt.
            EXPECT_EQ(gSeen[k][0], "line " + std::to_string(1 + 24 * k)) << c.what;
            EXPECT_EQ(gSeen[k][23], "line " + std::to_string(24 + 24 * k)) << c.what;
            EXPECT_EQ(gSeen[k][24], kMorePrompt) << c.what;
        }
        EXPECT_EQ(Row(25), "") << c.what;
    }
}

TEST_F(Pager, ALineAsWideAsTheScreenTakesOneRow) {
    const std::string wide(80, 'w');
    ASSERT_TRUE(ShowPaged(pager, wide + "\r" + "next\r" + wide + "\r\n" + "last\r", Answer));
    EXPECT_EQ(Row(1), wide);
    EXPECT_EQ(Row(2), "next");
    EXPECT_EQ(Row(3), wide);
    EXPECT_EQ(Row(4), "last");
    // 12 such pairs of lines are a screenful: the 25th row stops.
    Cls();
    pager = ScreenPager{};
    for (int i = 0; i < 12; ++i) ASSERT_TRUE(ShowPaged(pager, wide + "\rnext\r", Answer));
    EXPECT_TRUE(gSeen.empty());
    ASSERT_TRUE(ShowPaged(pager, "more\r", Answer));
    ASSERT_EQ(gSeen.size(), 1u);
    EXPECT_EQ(gSeen[0][0], wide);
    EXPECT_EQ(gSeen[0][23], "next");
}

TEST_F(Pager, AScreenfulOfBlankLinesIsNotStoppedAt) {
    // A page's blank tail: the text before it stops once, the blanks after it
    // scroll by without a stop of their own, and the next text is seen.
    std::string text = Lines(1, 30) + std::string(60, '\r') + "footer\r";
    ASSERT_TRUE(ShowPaged(pager, text, Answer));
    ASSERT_TRUE(ShowPaged(pager, Lines(31, 60), Answer));
    for (const std::vector<std::string>& seen : gSeen) {
        bool blank = true;
        for (int r = 0; r < 24; ++r) blank = blank && seen[static_cast<size_t>(r)].empty();
        EXPECT_FALSE(blank);
        EXPECT_EQ(seen[24], kMorePrompt);
    }
    EXPECT_GE(gSeen.size(), 2u);
}

TEST_F(Pager, EscAtAStopShowsNothingMore) {
    gAnswers = {"\x1B"};
    EXPECT_FALSE(ShowPaged(pager, Lines(1, 30), Answer));
    ASSERT_EQ(gSeen.size(), 1u);
    EXPECT_EQ(Row(24), "line 24");
    EXPECT_EQ(Row(25), "");
    EXPECT_EQ(CursorRow(), 25);
    EXPECT_EQ(CursorCol(), 1);
}

TEST_F(Pager, ANewPageStartsOnAClearedScreenOnceTheOldOneWasSeen) {
    ASSERT_TRUE(ShowPaged(pager, "page 1\r", Answer));
    ASSERT_TRUE(StartScreenPage(pager, Answer));
    ASSERT_EQ(gSeen.size(), 1u);
    EXPECT_EQ(gSeen[0][0], "page 1");
    EXPECT_EQ(gSeen[0][24], kMorePrompt);
    ASSERT_TRUE(ShowPaged(pager, "page 2\r", Answer));
    EXPECT_EQ(Row(1), "page 2");
    EXPECT_EQ(Row(2), "");
    // A screen of blanks alone is cleared without a stop.
    ASSERT_TRUE(StartScreenPage(pager, Answer));
    ASSERT_TRUE(ShowPaged(pager, "\r\r\r", Answer));
    ASSERT_TRUE(StartScreenPage(pager, Answer));
    EXPECT_EQ(gSeen.size(), 2u);
    gAnswers = {"\x1B"};
    ASSERT_TRUE(ShowPaged(pager, "page 4\r", Answer));
    EXPECT_FALSE(StartScreenPage(pager, Answer));
}

}  // namespace
