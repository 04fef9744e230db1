// Programs left alone use no measurable CPU, and what must be prompt stays
// prompt: a key typed into an idle program, the clock on the main screen,
// the auto-repeat of a scroll arrow held down.  Timing and CPU are measured
// on the plain build only.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../support/TESTKIT.h"

namespace {

using testkit::Bin;
using testkit::CpuTicks;
using testkit::Quote;

using Clock = std::chrono::steady_clock;

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

int64_t WallMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// The test form of the form editor's tests, compiled into dir.
std::string BuildTryForm(const testkit::TempDir& dir) {
    return testkit::Shell(Quote(Bin("vosk-design")) + " build " +
                          Quote(VOSK_SOURCE_DIR "/tests/formedit/tryform") + " " + Quote(dir.path) +
                          " 2>&1");
}

TEST(Idle, ProgramsLeftAloneUseUnderAFifthOfAPercentOfACore) {
    if (testkit::Sanitized()) GTEST_SKIP() << "CPU budgets are measured on the plain build";
    if (!testkit::HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    testkit::TempDir practice, library;
    testkit::WriteFile(practice / "CLIENT.DB", "client records");
    testkit::CopyLibrary(practice.path);
    BuildTryForm(library);
    ASSERT_TRUE(testkit::Exists(library / "VOSK15.QFL"));

    struct Program {
        const char* what;
        std::string command;
        const char* shows;     // on the screen once it is up
        const char* keys;      // sent then (tmux send-keys words, blank-separated), or ""
        const char* thenShows;
        std::unique_ptr<testkit::Tmux> tmux;
        std::string pid;
        long before = 0;
    } programs[] = {
        {"VOSK15 at the main menu", "sh -c " + Quote("cd " + Quote(practice.path) + " && exec " +
                                                     Quote(Bin("VOSK15"))),
         "Release 1.5", "Enter", "Reports", nullptr, "", 0},
        {"VOSK15 with a menu box open", "sh -c " + Quote("cd " + Quote(practice.path) + " && exec " +
                                                         Quote(Bin("VOSK15"))),
         "Release 1.5", "Enter Right", "Backup Data Files...", nullptr, "", 0},
        {"vosk-design try in a form",
         Quote(Bin("vosk-design")) + " try " + Quote(library / "VOSK15") + " TRYFORM",
         "Fee calculation", "", "", nullptr, "", 0},
        {"vosk-keys", Quote(Bin("vosk-keys")), "Ctrl+C ends it", "", "", nullptr, "", 0},
    };
    for (Program& p : programs) {
        p.tmux = std::make_unique<testkit::Tmux>("vosk-idle");
        p.tmux->Start(p.command);
    }
    for (Program& p : programs) {
        ASSERT_TRUE(p.tmux->WaitForText(p.shows)) << p.what << "\n" << p.tmux->Capture();
        if (*p.keys != '\0') {
            p.tmux->Send(p.keys);
            ASSERT_TRUE(p.tmux->WaitForText(p.thenShows)) << p.what << "\n" << p.tmux->Capture();
        }
        p.pid = p.tmux->Pane("#{pane_pid}");
        ASSERT_FALSE(p.pid.empty()) << p.what;
    }
    Sleep(1000);  // start-up settles
    for (Program& p : programs) p.before = CpuTicks(p.pid);
    const auto t0 = Clock::now();
    Sleep(30000);
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    const double tick = 1.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
    for (Program& p : programs) {
        const long after = CpuTicks(p.pid);
        ASSERT_GE(p.before, 0) << p.what;
        ASSERT_GE(after, 0) << p.what << " ended";
        const double share = static_cast<double>(after - p.before) * tick / seconds;
        std::printf("%s: %ld ticks in %.1f s, %.3f%% of a core\n", p.what, after - p.before,
                    seconds, share * 100);
        EXPECT_LT(share, 0.002) << p.what << ": " << after - p.before << " ticks in " << seconds
                                << " s";
    }
}

// VOSK15 on a pseudo-terminal in a practice folder, on the real clock.
struct MainProgram {
    testkit::TempDir practice;
    testkit::Pty pty;
    bool Start() {
        testkit::WriteFile(practice / "CLIENT.DB", "client records");
        testkit::CopyLibrary(practice.path);
        // The opening picture waits for a key; then the main menu is up.
        if (!pty.Start({"/bin/sh", "-c", "cd " + Quote(practice.path) + " && exec " +
                                             Quote(Bin("VOSK15"))}))
            return false;
        pty.ReadUntilQuiet(300);
        const size_t opening = pty.output.size();
        pty.Type("\r");
        return pty.ReadUntil("Reports", opening);
    }
    // Waits for the next output (on the idle main screen: the clock) and
    // returns the wall-clock milliseconds when its first bytes came.
    int64_t NextOutput(int timeoutMs = 3000) {
        const size_t had = pty.output.size();
        auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (Clock::now() < end) {
            if (pty.ReadSome(5) && pty.output.size() > had) return WallMs();
        }
        return -1;
    }
};

TEST(IdleTiming, TheClockChangesWithinATenthOfASecondOfEachSecond) {
    if (testkit::Sanitized()) GTEST_SKIP() << "timing is measured on the plain build";
    MainProgram vosk;
    ASSERT_TRUE(vosk.Start());
    vosk.pty.ReadUntilQuiet(200);
    // Each second the clock on row 24 is written, and nothing else.
    int64_t previous = -1;
    for (int second = 0; second < 4; ++second) {
        int64_t at = vosk.NextOutput();
        ASSERT_GE(at, 0) << "the clock stopped";
        vosk.pty.ReadUntilQuiet(50);
        std::printf("the time written %d ms into the second\n", static_cast<int>(at % 1000));
        EXPECT_LT(at % 1000, 100) << "the time was written " << at % 1000 << " ms into the second";
        if (previous >= 0) {
            EXPECT_EQ(at / 1000, previous / 1000 + 1);
        }
        previous = at;
    }
}

TEST(IdleTiming, AKeyTypedAfterTenIdleSecondsIsShownAtOnce) {
    if (testkit::Sanitized()) GTEST_SKIP() << "timing is measured on the plain build";
    MainProgram vosk;
    ASSERT_TRUE(vosk.Start());
    vosk.pty.ReadFor(10000);
    // Just after the clock has been written the program waits longest.
    ASSERT_GE(vosk.NextOutput(), 0);
    vosk.pty.ReadFor(400);
    const size_t from = vosk.pty.output.size();
    const auto typed = Clock::now();
    vosk.pty.Type("\x1b[C");  // Right opens "File Maintance"
    ASSERT_TRUE(vosk.pty.ReadUntil("Backup Data Files...", from, 2000));
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - typed).count();
    std::printf("the menu came %d ms after the key\n", static_cast<int>(ms));
    EXPECT_LT(ms, 30) << "the menu came " << ms << " ms after the key";
}

// The pick list of the list tests on the terminal: ten names, five rows on
// show, the scroll bar's down arrow at row 17, column 49.  Held there, the
// selection first steps after 0.2 s, then every 0.05 s.
TEST(IdleTiming, HoldingTheButtonOnAScrollArrowStepsAtItsPace) {
    if (testkit::Sanitized()) GTEST_SKIP() << "timing is measured on the plain build";
    testkit::TempDir dir;
    std::string names;
    for (const char* n : {"Adams", "Baker", "Brown", "Carter", "Davis", "Evans", "Foster", "Green",
                          "Harris", "Irwin"})
        names += std::string(n) + "\n";
    testkit::WriteFile(dir / "entries.txt", names);
    testkit::Pty pty;
    ASSERT_TRUE(pty.Start({Bin("list_hold_driver"), "lookup", dir / "entries.txt", "1",
                           dir / "result.txt"}));
    ASSERT_TRUE(pty.ReadUntil("LOOKUP"));
    pty.ReadUntilQuiet(300);
    pty.Type("\x1b[<0;49;17M");
    Sleep(480);
    pty.Type("\x1b[<0;49;17m");
    Sleep(100);
    pty.Type("\r");
    ASSERT_TRUE(pty.Wait(5000));
    std::string result = testkit::ReadFile(dir / "result.txt");
    // Steps at about 0.2, 0.26, 0.32, 0.38 and 0.44 s: from Davis (the
    // selection is brought to the list's last row first) on to Evans ... Irwin.
    int choice = -1;
    std::sscanf(result.c_str(), "choice=%d", &choice);
    std::printf("held 0.48 s: the selection stepped to entry %d\n", choice);
    EXPECT_GE(choice, 8) << result;
    EXPECT_LE(choice, 10) << result;
}

}  // namespace

namespace {

// A program run on the headless console without a key script, waiting for
// a key it will never get, sleeps instead of spinning.
TEST(Idle, AHeadlessProgramWithoutAScriptSleepsWhileItWaits) {
    if (testkit::Sanitized()) GTEST_SKIP() << "CPU budgets are measured on the plain build";
    testkit::TempDir dir;
    testkit::CopyLibrary(dir.path);
    const std::string times = dir / "times.txt";
    // VOSK15 waits at its opening picture; timeout ends it after 4 s.
    testkit::Shell("cd " + Quote(dir.path) + " && env VOSK_CONSOLE=headless VOSK_SCREEN=/dev/null " +
                   "/usr/bin/time -f '%U %S' -o " + Quote(times) + " timeout 4 " + Quote(Bin("VOSK15")) +
                   " >/dev/null 2>&1");
    std::istringstream in(testkit::ReadFile(times));
    double user = -1, system = -1;
    in >> user >> system;
    ASSERT_GE(user, 0) << testkit::ReadFile(times);
    EXPECT_LT(user + system, 1.0) << "CPU seconds in 4 s of waiting";
}

}  // namespace
