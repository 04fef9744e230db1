// The terminal backend on a pseudo-terminal: how many bytes a small change
// sends, and that the terminal is put back on every way out (signals,
// crashes, Ctrl+Z and continuing, handing it to a child program).
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "../support/TESTKIT.h"

namespace {

using testkit::BinDir;
using Clock = std::chrono::steady_clock;

// term_paint on a pseudo-terminal in its own foreground process group, so
// that Ctrl+Z really stops it and signals reach it as from a shell.
struct PtyProgram : testkit::Pty {
    bool Start(const std::string& path) { return testkit::Pty::Start({path}, 25, 80, true); }
};

bool Cooked(const termios& t) { return (t.c_lflag & ICANON) && (t.c_lflag & ECHO); }

const char kLeaveScreen[] = "\x1b[?1049l";
const char kEnterScreen[] = "\x1b[?1049h";
const char kMouseOff[] = "\x1b[?1000l";

// A terminal type that cannot show a screen is refused before the terminal
// is touched, with the TERM value and what to set.
TEST(TerminalPty, ATerminalTypeThatCannotPlaceTheCursorIsRefused) {
    struct Case {
        std::vector<std::string> env;
        const char* says;
    } cases[] = {
        {{"TERM=dumb"}, "the terminal type TERM=dumb cannot move the cursor"},
        {{"TERM=lpr"}, "cannot move the cursor to a place on the screen"},
        {{"TERM=no-such-terminal"}, "the terminal type TERM=no-such-terminal is not known here"},
        {{"TERM="}, "TERM is not set: set it to the type of this terminal"},
        {{"-u", "TERM"}, "TERM is not set: set it to the type of this terminal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        PtyProgram p;
        std::vector<std::string> argv = {"/usr/bin/env"};
        argv.insert(argv.end(), c.env.begin(), c.env.end());
        argv.push_back(BinDir() + "/term_paint");
        ASSERT_TRUE(p.testkit::Pty::Start(argv));
        ASSERT_TRUE(p.Wait());
        EXPECT_EQ(p.ExitCode(), 1);
        EXPECT_NE(p.output.find(c.says), std::string::npos) << p.output;
        EXPECT_NE(p.output.find("TERM=xterm-256color"), std::string::npos) << "what to set";
        if (c.env[0] != "-u" && c.env[0] != "TERM=") {
            EXPECT_NE(p.output.find(c.env[0]), std::string::npos) << "the value";
        }
        EXPECT_EQ(p.output.find("\x1b["), std::string::npos) << "the terminal was not touched";
    }
}

TEST(TerminalPty, SmallChangesSendFewBytes) {
    PtyProgram p;
    ASSERT_TRUE(p.Start(BinDir() + "/term_paint"));
    ASSERT_TRUE(p.ReadUntil("Bright white on blue")) << p.output;
    p.ReadUntilQuiet();
    EXPECT_FALSE(Cooked(p.Modes()));
    // The field's cursor (scan lines 6..7) is an underline.
    EXPECT_NE(p.output.find("\x1b[4 q"), std::string::npos);

    // Typing one character into a field: one cell and the cursor.
    size_t before = p.output.size();
    p.Type("x");
    ASSERT_TRUE(p.ReadUntil("A", before));
    p.ReadUntilQuiet();
    EXPECT_LT(p.output.size() - before, 100u) << p.output.substr(before);

    // Moving a menu selection: two items of 20 cells change colours.
    before = p.output.size();
    p.Type("m");
    ASSERT_TRUE(p.ReadUntil("Employees", before));
    p.ReadUntilQuiet();
    EXPECT_LT(p.output.size() - before, 300u) << p.output.substr(before);

    // A cursor from scan line 0 is a block.
    before = p.output.size();
    p.Type("b");
    ASSERT_TRUE(p.ReadUntil("\x1b[2 q", before));

    // Nothing changes, nothing is sent.
    before = p.output.size();
    p.ReadFor(300);
    EXPECT_EQ(p.output.size(), before);

    p.Type("q");
    ASSERT_TRUE(p.Wait());
    EXPECT_EQ(p.ExitCode(), 0);
    EXPECT_NE(p.output.find(kLeaveScreen, before), std::string::npos);
    EXPECT_NE(p.output.find(kMouseOff, before), std::string::npos);
    EXPECT_TRUE(Cooked(p.Modes()));
}

// A program at work looks at the keyboard many thousand times a second:
// every key typed meanwhile reaches it, in order, and at once for a person.
TEST(TerminalPty, KeysTypedDuringBusyWorkAllArrive) {
    PtyProgram p;
    ASSERT_TRUE(p.Start(BinDir() + "/term_paint"));
    ASSERT_TRUE(p.ReadUntil("Bright white on blue")) << p.output;
    p.ReadUntilQuiet();
    size_t before = p.output.size();
    p.Type("w");
    ASSERT_TRUE(p.ReadUntil("K LOOKS", before)) << p.output.substr(before);
    for (const char* k : {"a", "b", "c", "d"}) {
        p.Type(k);
        p.ReadFor(20);
    }
    p.Type("xyz");  // three at once
    before = p.output.size();
    auto typed = Clock::now();
    p.Type("e");
    ASSERT_TRUE(p.ReadUntil("GOT abcdxyz.", before)) << p.output.substr(before);
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - typed).count(), 500);
    p.Type("q");
    ASSERT_TRUE(p.Wait());
    EXPECT_EQ(p.ExitCode(), 0);
}

TEST(TerminalPty, EveryEndingSignalRestoresTheTerminal) {
    struct Way {
        const char* what;
        int signal;     // sent from outside, or 0
        const char* key;  // typed, or nullptr
        bool exact;     // the job must end by exactly that signal
    };
    const Way ways[] = {
        {"SIGTERM", SIGTERM, nullptr, true},
        {"SIGINT", SIGINT, nullptr, true},
        {"SIGHUP", SIGHUP, nullptr, true},
        // A sanitizer may report a fault itself and exit with an error.
        {"crash", 0, "c", false},
        {"abort", 0, "a", false},
    };
    for (const Way& w : ways) {
        PtyProgram p;
        ASSERT_TRUE(p.Start(BinDir() + "/term_paint")) << w.what;
        ASSERT_TRUE(p.ReadUntil("Bright white on blue")) << w.what;
        p.ReadUntilQuiet();
        size_t before = p.output.size();
        if (w.signal != 0) kill(-p.Job(), w.signal);
        if (w.key != nullptr) p.Type(w.key);
        ASSERT_TRUE(p.Wait()) << w.what;
        int code = p.ExitCode();
        if (w.exact) EXPECT_EQ(code, 128 + w.signal) << w.what;
        else EXPECT_NE(code, 0) << w.what;
        std::string after = p.output.substr(before);
        EXPECT_NE(after.find(kLeaveScreen), std::string::npos) << w.what;
        EXPECT_NE(after.find(kMouseOff), std::string::npos) << w.what;
        EXPECT_TRUE(Cooked(p.Modes())) << w.what;
    }
}

bool Stopped(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'T';
}

TEST(TerminalPty, CtrlZStopsWithTheTerminalRestoredAndContinueRepaints) {
    PtyProgram p;
    ASSERT_TRUE(p.Start(BinDir() + "/term_paint"));
    ASSERT_TRUE(p.ReadUntil("Bright white on blue"));
    p.ReadUntilQuiet();
    pid_t job = p.Job();
    size_t before = p.output.size();
    kill(-job, SIGTSTP);
    auto end = Clock::now() + std::chrono::seconds(5);
    while (!Stopped(job) && Clock::now() < end) p.ReadSome(10);
    ASSERT_TRUE(Stopped(job));
    p.ReadFor(50);
    EXPECT_NE(p.output.find(kLeaveScreen, before), std::string::npos);
    EXPECT_TRUE(Cooked(p.Modes()));

    before = p.output.size();
    kill(-job, SIGCONT);
    ASSERT_TRUE(p.ReadUntil("Bright white on blue", before)) << p.output.substr(before);
    EXPECT_NE(p.output.find(kEnterScreen, before), std::string::npos);
    p.ReadUntilQuiet();
    EXPECT_FALSE(Cooked(p.Modes()));
    // Keys work again.
    p.Type("q");
    ASSERT_TRUE(p.Wait());
    EXPECT_EQ(p.ExitCode(), 0);
}

TEST(TerminalPty, ChildProgramGetsTheTerminalAndTheScreenComesBack) {
    PtyProgram p;
    ASSERT_TRUE(p.Start(BinDir() + "/term_paint"));
    ASSERT_TRUE(p.ReadUntil("Bright white on blue"));
    p.ReadUntilQuiet();
    size_t before = p.output.size();
    p.Type("r");
    ASSERT_TRUE(p.ReadUntil("CHILD RAN", before)) << p.output.substr(before);
    size_t child = p.output.find("CHILD RAN", before);
    // The terminal was handed over before the child wrote...
    size_t left = p.output.find(kLeaveScreen, before);
    EXPECT_LT(left, child);
    // ... and the whole screen is drawn again afterwards.
    ASSERT_TRUE(p.ReadUntil("Bright white on blue", child)) << p.output.substr(child);
    p.ReadUntilQuiet();
    EXPECT_FALSE(Cooked(p.Modes()));
    p.Type("q");
    ASSERT_TRUE(p.Wait());
    EXPECT_EQ(p.ExitCode(), 0);
}

}  // namespace
