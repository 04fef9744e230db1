// The terminal backend end to end: the programs run in a tmux pane of
// 80 x 25, keys go in with send-keys and the screen comes back with
// capture-pane.  Skipped when tmux is not installed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../support/TESTKIT.h"

namespace {

using testkit::BinDir;
using testkit::HaveTmux;
using testkit::Lines;
using testkit::Quote;
using testkit::Shell;
using testkit::Trim;
using Tmux = testkit::Tmux;

// The colours and attributes in force at position at of a row captured
// with escapes, following its SGR sequences from the start of the row.
struct Rendition {
    int fg = 39, bg = 49;
    bool bold = false, blink = false;
};
Rendition RenditionAt(const std::string& row, size_t at) {
    Rendition r;
    for (size_t esc = row.find("\x1b["); esc < at; esc = row.find("\x1b[", esc + 1)) {
        size_t end = row.find('m', esc);
        if (end == std::string::npos || end > at) break;
        std::istringstream params(row.substr(esc + 2, end - esc - 2));
        std::string p;
        while (std::getline(params, p, ';')) {
            int v = p.empty() ? 0 : std::stoi(p);
            if (v == 0) r = Rendition{};
            else if (v == 1) r.bold = true;
            else if (v == 5) r.blink = true;
            else if ((v >= 30 && v <= 39) || (v >= 90 && v <= 97)) r.fg = v;
            else if ((v >= 40 && v <= 49) || (v >= 100 && v <= 107)) r.bg = v;
        }
    }
    return r;
}

// The newest line vosk-keys listed (rows 3 and below).
std::string LastListed(const std::string& screen) {
    std::vector<std::string> lines = Lines(screen);
    std::string last;
    for (size_t i = 2; i < lines.size(); ++i)
        if (!Trim(lines[i]).empty()) last = Trim(lines[i]);
    return last;
}

TEST(TerminalTmux, VoskKeysListsTheCodesOfEveryKey) {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    Tmux tmux;
    // The exit status is written by a shell around the program: the pane's
    // own record of it is not always kept when the pane ends.
    char statusTemplate[] = "/tmp/vosk-keys-status-XXXXXX";
    int statusFd = mkstemp(statusTemplate);
    ASSERT_GE(statusFd, 0);
    close(statusFd);
    const std::string statusFile = statusTemplate;
    tmux.Start("sh -c " + Quote(Quote(BinDir() + "/vosk-keys") + "; echo $? > " + Quote(statusFile)));
    ASSERT_TRUE(tmux.WaitForText("Ctrl+C ends it")) << tmux.Capture();
    struct Key {
        const char* send;
        const char* expected;
    };
    // No two neighbours expect the same line, so each key shows its own.
    const Key keys[] = {
        {"F1", "0,59"},       {"F2", "0,60"},        {"F3", "0,61"},
        {"F4", "0,62"},       {"F5", "0,63"},        {"F6", "0,64"},
        {"F7", "0,65"},       {"F8", "0,66"},        {"F9", "0,67"},
        {"F10", "0,68"},      {"Up", "0,72"},        {"Down", "0,80"},
        {"Left", "0,75"},     {"Right", "0,77"},     {"Home", "0,71"},
        {"End", "0,79"},      {"PPage", "0,73"},     {"NPage", "0,81"},
        {"IC", "0,82"},       {"DC", "0,83"},        {"C-Left", "0,115"},
        {"C-Right", "0,116"}, {"C-Home", "0,119"},   {"C-End", "0,117"},
        {"C-PPage", "0,132"}, {"C-NPage", "0,118"},  {"BTab", "0,15"},
        {"M-c", "0,46 alt"},  {"M-5", "0,124 alt"},  {"Escape", "27"},
        {"Enter", "13"},      {"BSpace", "8"},       {"Tab", "9"},
        {"C-a", "1"},         {"S-Left", "52"},      {"S-Right", "54"},
        {"S-Up", "56"},       {"S-Down", "50"},      {"-l A", "65"},
        {"-l \xc3\xa9", "130"},
        // SGR mouse reports as the terminal sends them: press at row 5,
        // column 10, then release, and the right button at row 4, column 3.
        {"-H 1b 5b 3c 30 3b 31 30 3b 35 4d", "mouse press 5 10"},
        {"-H 1b 5b 3c 30 3b 31 30 3b 35 6d", "mouse release 5 10"},
        {"-H 1b 5b 3c 32 3b 33 3b 34 4d", "mouse right 4 3"},
    };
    for (const Key& k : keys) {
        tmux.Send(k.send);
        bool shown = tmux.WaitFor(
            [&](const std::string& s) { return LastListed(s) == k.expected; }, 5000);
        EXPECT_TRUE(shown) << "key " << k.send << " expected " << k.expected << ", screen:\n"
                           << tmux.Capture();
    }
    tmux.Send("C-c");
    std::string status;
    for (int i = 0; i < 400 && status.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::ifstream in(statusFile);
        std::getline(in, status);
    }
    std::remove(statusFile.c_str());
    EXPECT_EQ(status, "0");
}

TEST(TerminalTmux, BoxLinesAsGlyphsAndColours) {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    Tmux tmux;
    tmux.Start(BinDir() + "/term_paint");
    ASSERT_TRUE(tmux.WaitForText("Bright white on blue")) << tmux.Capture();
    std::vector<std::string> rows = Lines(tmux.Capture());
    ASSERT_GE(rows.size(), 10u);
    std::string single = "\u250C";
    for (int i = 0; i < 34; ++i) single += "\u2500";
    single += "\u2510";
    std::string dbl = "\u2554";
    for (int i = 0; i < 29; ++i) dbl += "\u2550";
    dbl += "\u2557";
    EXPECT_EQ(rows[2], "    " + single + "    " + dbl) << tmux.Capture();
    EXPECT_EQ(rows[7].substr(0, 7), "    \u2514");
    EXPECT_NE(rows[3].find("\u2502"), std::string::npos);
    EXPECT_NE(rows[3].find("\u2551"), std::string::npos);
    const std::string glyphs = "\u00E9 \u2591\u2592\u2593\u2588 \u263A \u03C0";
    EXPECT_EQ(Trim(rows[9]).substr(0, glyphs.size()), glyphs);

    // Bright white (15) on blue (1).
    std::vector<std::string> crow = Lines(tmux.Capture("-e"));
    ASSERT_GE(crow.size(), 15u);
    size_t text = crow[4].find("Bright white on blue");
    ASSERT_NE(text, std::string::npos) << crow[4];
    Rendition r = RenditionAt(crow[4], text);
    EXPECT_TRUE(r.fg == 97 || (r.fg == 37 && r.bold)) << "foreground " << r.fg << " in " << crow[4];
    EXPECT_EQ(r.bg, 44) << crow[4];
    EXPECT_FALSE(r.blink);
    // 0x8E: bright yellow on black, blinking.
    size_t blinking = crow[9].find("Blinking");
    ASSERT_NE(blinking, std::string::npos) << crow[9];
    r = RenditionAt(crow[9], blinking);
    EXPECT_TRUE(r.fg == 93 || (r.fg == 33 && r.bold)) << crow[9];
    EXPECT_TRUE(r.blink) << crow[9];

    // The mouse pointer keeps the character, inverts its foreground (white
    // becomes black) and puts it on red.
    tmux.Send("p");
    ASSERT_TRUE(tmux.WaitFor([](const std::string& s) {
        std::vector<std::string> rows = Lines(s);
        return rows.size() > 14 && rows[14].find("\x1b[41m") != std::string::npos;
    }, 8000, "-e")) << tmux.Capture("-e");
    crow = Lines(tmux.Capture("-e"));
    size_t pointer = crow[14].find("P");
    ASSERT_NE(pointer, std::string::npos) << crow[14];
    r = RenditionAt(crow[14], pointer);
    EXPECT_EQ(r.fg, 30) << crow[14];
    EXPECT_EQ(r.bg, 41) << crow[14];
    EXPECT_EQ(Lines(tmux.Capture())[14].find('P'), 39u);  // the character stays
}

TEST(TerminalTmux, VoskKeysIdlesWithoutCpu) {
    if (testkit::Sanitized()) GTEST_SKIP() << "CPU budgets are measured on the plain build";
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    Tmux tmux;
    tmux.Start(BinDir() + "/vosk-keys");
    ASSERT_TRUE(tmux.WaitForText("Ctrl+C ends it")) << tmux.Capture();
    std::string pid = tmux.Pane("#{pane_pid}");
    ASSERT_FALSE(pid.empty());
    auto cpuTicks = [&] { return testkit::CpuTicks(pid); };
    long before = cpuTicks();
    ASSERT_GE(before, 0);
    std::this_thread::sleep_for(std::chrono::seconds(10));
    long after = cpuTicks();
    ASSERT_GE(after, 0);
    double seconds = static_cast<double>(after - before) / static_cast<double>(sysconf(_SC_CLK_TCK));
    EXPECT_LT(seconds, 0.1) << "CPU seconds used in 10 idle seconds";
}

TEST(TerminalTmux, TooSmallAsksToEnlargeAndResizeRepaints) {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    Tmux tmux;
    tmux.Start(BinDir() + "/term_paint", 60, 20);
    ASSERT_TRUE(tmux.WaitForText("80 columns by 25 rows")) << tmux.Capture();
    EXPECT_EQ(tmux.Capture().find("PAINT READY"), std::string::npos);
    Shell(tmux.Cmd("resize-window -t t -x 80 -y 25"));
    ASSERT_TRUE(tmux.WaitForText("Bright white on blue")) << tmux.Capture();
    std::string screen = tmux.Capture();
    EXPECT_NE(screen.find("PAINT READY"), std::string::npos);
    EXPECT_EQ(screen.find("too small"), std::string::npos) << screen;
    // Narrower again: the request comes back.
    Shell(tmux.Cmd("resize-window -t t -x 79 -y 25"));
    EXPECT_TRUE(tmux.WaitForText("too small")) << tmux.Capture();
}

// What is typed while the request to enlarge is shown never reaches the
// hidden form: after the resize only the keys typed then are there.
TEST(TerminalTmux, KeysTypedWhileTheWindowIsTooSmallAreDropped) {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    Tmux tmux;
    tmux.Start(BinDir() + "/term_paint", 60, 20);
    ASSERT_TRUE(tmux.WaitForText("80 columns by 25 rows")) << tmux.Capture();
    tmux.Literal("xxx");
    testkit::Shell("sleep 0.3");
    Shell(tmux.Cmd("resize-window -t t -x 80 -y 25"));
    ASSERT_TRUE(tmux.WaitForText("Bright white on blue")) << tmux.Capture();
    tmux.Literal("x");
    ASSERT_TRUE(tmux.WaitFor([](const std::string& s) { return Lines(s).size() >= 20 && Lines(s)[19].find('A') != std::string::npos; }))
        << tmux.Capture();
    testkit::Shell("sleep 0.3");
    const std::string row = Lines(tmux.Capture())[19];
    EXPECT_EQ(row.find("AB"), std::string::npos) << "keys typed while it was too small arrived: " << row;
}

}  // namespace
