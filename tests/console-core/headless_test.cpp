// The headless backend seen from outside: the probe program run under it
// with a key script, its log, snapshots and exit status checked.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../support/TESTKIT.h"

namespace {

using testkit::BinDir;
using testkit::Lines;
using testkit::ReadFile;

struct ProbeRun {
    int status = -1;
    std::string log, errors, snaps, keysPath;
    double seconds = 0;
};

// Runs the probe in mode with the script; env holds extra NAME=VALUE words.
ProbeRun RunProbe(const std::string& mode, const std::string& script, const std::string& env = "") {
    testkit::TempDir tmp;
    const std::string& dir = tmp.path;
    ProbeRun run;
    run.keysPath = dir + "/keys.txt";
    std::ofstream(run.keysPath, std::ios::binary) << script;
    std::string command = "cd " + dir + " && env -u VOSK_HANDOVER VOSK_CONSOLE=headless VOSK_KEYS=" +
                          run.keysPath + " VOSK_SCREEN=" + dir + "/screen.txt " + env + " " +
                          BinDir() + "/console_core_probe " + mode + " >" + dir + "/log.txt 2>" +
                          dir + "/err.txt";
    auto t0 = std::chrono::steady_clock::now();
    int raw = std::system(command.c_str());
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.log = ReadFile(dir + "/log.txt");
    run.errors = ReadFile(dir + "/err.txt");
    run.snaps = ReadFile(dir + "/screen.txt");
    return run;
}

// The snapshots of a snapshot file: header line and rows.
struct Snap {
    std::string header;
    std::vector<std::string> text, attrs;
};

std::vector<Snap> Snaps(const std::string& file) {
    std::vector<Snap> out;
    std::vector<std::string> lines = Lines(file);
    for (size_t i = 0; i < lines.size();) {
        Snap s;
        s.header = lines[i++];
        int rows = 0;
        if (std::sscanf(s.header.c_str(), "--- snap %*d rows %d", &rows) != 1) break;
        for (int r = 0; r < rows && i < lines.size(); ++r) s.text.push_back(lines[i++]);
        for (int r = 0; r < rows && i < lines.size(); ++r) s.attrs.push_back(lines[i++]);
        out.push_back(s);
    }
    return out;
}

bool Contains(const std::vector<std::string>& rows, const std::string& text) {
    for (const std::string& r : rows)
        if (r.find(text) != std::string::npos) return true;
    return false;
}

TEST(Headless, EveryScriptNotationItem) {
    struct Case {
        const char* item;
        const char* logged;  // the probe's line for it
    };
    const Case cases[] = {
        {"a", "97"}, {"Z", "90"}, {" ", "32"}, {"\xC3\xA9", "130"} /* é */,
        {"\xE2\x95\x94", "201"} /* ╔ */, {"{{", "123"}, {"}}", "125"},
        {"{Enter}", "13"}, {"{Esc}", "27"}, {"{Tab}", "9"}, {"{ShiftTab}", "0,15"},
        {"{Bksp}", "8"}, {"{Up}", "0,72"}, {"{Down}", "0,80"}, {"{Left}", "0,75"},
        {"{Right}", "0,77"}, {"{Home}", "0,71"}, {"{End}", "0,79"}, {"{PgUp}", "0,73"},
        {"{PgDn}", "0,81"}, {"{Ins}", "0,82"}, {"{Del}", "0,83"}, {"{F1}", "0,59"},
        {"{F2}", "0,60"}, {"{F3}", "0,61"}, {"{F4}", "0,62"}, {"{F5}", "0,63"},
        {"{F6}", "0,64"}, {"{F7}", "0,65"}, {"{F8}", "0,66"}, {"{F9}", "0,67"},
        {"{F10}", "0,68"}, {"{CtrlLeft}", "0,115"}, {"{CtrlRight}", "0,116"},
        {"{CtrlHome}", "0,119"}, {"{CtrlEnd}", "0,117"}, {"{CtrlPgUp}", "0,132"},
        {"{CtrlPgDn}", "0,118"}, {"{Alt+X}", "0,45 alt"}, {"{alt+c}", "0,46 alt"},
        {"{Alt+1}", "0,120 alt"}, {"{Alt+5}", "0,124 alt"}, {"{Alt+0}", "0,129 alt"},
        {"{Ctrl+A}", "1"}, {"{Ctrl+z}", "26"}, {"{Scan 59}", "0,59"}, {"{Char 200}", "200"},
        {"{Click 5 10}", "mouse press 5 10\nmouse release 5 10"},
        {"{RClick 6 11}", "mouse right 6 11\nmouse right-release 6 11"},
        {"{Press 7 12}", "mouse press 7 12"}, {"{Drag 8 13}", "mouse drag 8 13"},
        {"{Release 9 14}", "mouse release 9 14"}, {"{Wait 10}", ""}, {"\r\n", ""},
    };
    std::string script, expected;
    for (const Case& k : cases) {
        script += k.item;
        if (*k.logged != '\0') expected += std::string(k.logged) + "\n";
    }
    ProbeRun run = RunProbe("keys", script + "q");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.log, expected + "113\n");
}

TEST(Headless, ScriptErrorsStopTheProgramWithTheirPlace) {
    struct Case {
        std::string script;
        const char* place;  // LINE:COL
        const char* message;
    };
    const Case cases[] = {
        {"ab{Foo}", "1:3", "unknown name {Foo}"},
        {"a\nbc{Enter", "2:3", "unclosed brace"},
        {"{Enter\n}", "1:1", "unclosed brace"},
        {"{Click 5 x}", "1:10", "bad number \"x\""},
        {"{Wait -5}", "1:7", "bad number \"-5\""},
        {"{Click 5}", "1:1", "needs a row and a column"},
        {"{Click 0 5}", "1:8", "row 0 is outside 1..50"},
        {"{Click 5 81}", "1:10", "column 81 is outside 1..80"},
        {"{Scan 300}", "1:7", "outside 1..255"},
        {"{Enter 3}", "1:8", "takes no number"},
        {"{Alt+%}", "1:1", "letter or a digit"},
        {"{Ctrl+1}", "1:1", "Ctrl goes with a letter"},
        {"{}", "1:1", "empty braces"},
        {"x}", "1:2", "a lone }"},
        {"\xC3\xA9\xC3\xA9{Bad}", "1:3", "unknown name"},  // columns count characters
        {"ok\n\n  \xE2\x82\xAC", "3:3", "no code page 437 form"},  // the euro sign
    };
    for (const Case& k : cases) {
        ProbeRun run = RunProbe("clock", k.script);
        EXPECT_EQ(run.status, 2) << k.script;
        EXPECT_EQ(run.log, "") << "the program must not start: " << k.script;
        std::string prefix = run.keysPath + ":" + k.place + ": ";
        EXPECT_EQ(run.errors.compare(0, prefix.size(), prefix), 0) << run.errors;
        EXPECT_NE(run.errors.find(k.message), std::string::npos) << run.errors;
    }
}

TEST(Headless, UnusableEnvironmentStopsTheProgram) {
    ProbeRun missing = RunProbe("clock", "", "VOSK_KEYS=/nonexistent/keys.txt");
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.errors.find("/nonexistent/keys.txt"), std::string::npos);
    ProbeRun badNow = RunProbe("clock", "", "VOSK_NOW=2024-02-30T10:00:00");
    EXPECT_EQ(badNow.status, 2);
    EXPECT_NE(badNow.errors.find("VOSK_NOW"), std::string::npos);
}

TEST(Headless, SnapshotFormat) {
    ProbeRun run = RunProbe("screen", "{Snap}q");
    ASSERT_EQ(run.status, 0) << run.errors;
    std::string blank(80, ' ');
    std::string want = "--- snap 1 rows 25 cursor 3,7 visible\n";
    want += "A B" + std::string(77, ' ') + "\n";                      // code 0 shows as a blank
    want += std::string(77, ' ') + "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97\n";  // ╔═╗
    for (int r = 3; r <= 24; ++r) want += blank + "\n";
    want += "\xC3\xA9t\xC3\xA9" + std::string(77, ' ') + "\n";          // été
    std::string fill;
    for (int c = 0; c < 80; ++c) fill += "1F";
    want += fill + "\n";
    want += fill.substr(0, 154) + "4E4E4E\n";
    for (int r = 3; r <= 24; ++r) want += fill + "\n";
    want += "070707" + fill.substr(6) + "\n";
    EXPECT_EQ(run.snaps, want);
}

TEST(Headless, EndsWithStatusThreeAfterAnIdleSecond) {
    ProbeRun run = RunProbe("keys", "ab{Snap}");
    EXPECT_EQ(run.status, 3) << run.errors;
    EXPECT_EQ(run.log, "97\n98\n");
    std::vector<Snap> snaps = Snaps(run.snaps);
    ASSERT_EQ(snaps.size(), 2u);
    EXPECT_EQ(snaps[0].header.rfind("--- snap 1 ", 0), 0u);
    EXPECT_EQ(snaps[1].header.rfind("--- snap 2 ", 0), 0u);  // the last one, at the end
    EXPECT_EQ(snaps[1].text[0].substr(0, 2), "97");
    EXPECT_EQ(snaps[1].text[1].substr(0, 2), "98");
    // The idle second is virtual time: no real waiting.
    EXPECT_LT(run.seconds, 10);

    ProbeRun own = RunProbe("keys", "aq");  // a program that ends by itself
    EXPECT_EQ(own.status, 0);
    EXPECT_EQ(own.snaps, "");

    // Idle for 30 virtual seconds: ended with an empty script, left alone
    // without one.
    ProbeRun empty = RunProbe("idle", "");
    EXPECT_EQ(empty.status, 3);
    EXPECT_EQ(empty.log, "");
    ProbeRun none = RunProbe("idle", "", "VOSK_KEYS=");
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.log, "done\n");
}

TEST(Headless, VirtualClockStartsAtVoskNowAndAdvancesAtOnce) {
    ProbeRun run = RunProbe("clock", "{Wait 60000}t", "VOSK_NOW=2024-03-05T10:20:30");
    ASSERT_EQ(run.status, 3) << run.errors;
    std::vector<std::string> log = Lines(run.log);
    ASSERT_GE(log.size(), 6u) << run.log;
    EXPECT_EQ(log[0], "start 03-05-2024 10:20:30");
    EXPECT_EQ(log[1], "slept 10:20:31 1500");
    int ticksMs = std::atoi(log[2].substr(6).c_str());
    EXPECT_GE(ticksMs, 9945);  // 182 ticks at 18.2 a second
    EXPECT_LE(ticksMs, 10000);
    int delayMs = std::atoi(log[3].substr(6).c_str());
    EXPECT_GE(delayMs, 990);  // 800 units of about 1.25 ms
    EXPECT_LE(delayMs, 1010);
    EXPECT_EQ(log[4], "116");
    // 30 s + 1.5 + 10 + up to two ticks of calibration + 1 + the 60 s wait.
    EXPECT_EQ(log[5].rfind("time 03-05-2024 10:21:4", 0), 0u) << log[5];
    EXPECT_LT(run.seconds, 10);
}

TEST(Headless, ScriptKeysWaitForAnEmptyBuffer) {
    // "s" makes the probe stuff "x", which discards waiting keys: the "b"
    // after it is typed only once "x" has been taken, so nothing is lost.
    ProbeRun run = RunProbe("keys", "asbq");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.log, "97\n115\n120\n98\n113\n");
}

TEST(Headless, MouseItemsArePacedByThePolls) {
    // A press and its release never come in one pass of the polling loop, so
    // a loop that reads the buttons once a pass sees both.
    ProbeRun run = RunProbe("watch", "{Click 5 10}{Press 2 3}{Drag 2 4}{Release 2 5}q");
    EXPECT_EQ(run.status, 0) << run.errors;
    std::vector<std::string> buttons;
    for (const std::string& line : Lines(run.log))
        if (line.rfind("buttons", 0) == 0) buttons.push_back(line);
    std::vector<std::string> want = {"buttons 1 at 72,32", "buttons 0 at 72,32", "buttons 1 at 16,8",
                                     "buttons 0 at 32,8"};
    EXPECT_EQ(buttons, want) << run.log;
}

TEST(Headless, AButtonIsLetGoWhileKeysWait) {
    // A program that waits for the right button to be let go while a key
    // waits unread gets the release all the same (the timeout stops a hang).
    ProbeRun run = RunProbe("hold", "{RClick 4 4}q", "timeout -s KILL 10");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.log, "mouse right 4 4\nlet go\n120\nmouse right-release 4 4\n113\n");
}

TEST(Headless, MousePressesCountsSinceThePreviousCall) {
    ProbeRun run = RunProbe("presses", "{Click 2 3}{Click 4 5}{RClick 6 7}");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.log,
              "button 1 count 2 at 32,24 status 0\n"
              "button 2 count 1 at 48,40 status 0\n"
              "button 3 count 0 at 0,0 status 0\n"
              "again 0\n");
}

TEST(Headless, WithoutAMouseEverythingIsZero) {
    ProbeRun run = RunProbe("nomouse", "{Press 3 3}", "VOSK_MOUSE=none");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.log, "reset 0 state 0,0,0\npresses 0,0,0,0\nsavesize 0\n");
}

TEST(Headless, ChildProgramContinuesTheScriptScreenAndClock) {
    ProbeRun run = RunProbe("parent", "acb{Snap}{Wait 5000}x{Snap}yq", "VOSK_NOW=2024-03-05T10:20:30");
    ASSERT_EQ(run.status, 0) << run.errors;
    std::vector<std::string> log = Lines(run.log);
    ASSERT_EQ(log.size(), 7u) << run.log;
    EXPECT_EQ(log[0], "97");
    EXPECT_EQ(log[1], "99");
    EXPECT_EQ(log[2], "98");   // read by the child
    EXPECT_EQ(log[3], "120");  // the child's last key
    EXPECT_EQ(log[4].rfind("child returned 7 at 10:20:3", 0), 0u) << log[4];  // 5 s later
    EXPECT_EQ(log[5], "121");
    EXPECT_EQ(log[6], "113");

    std::vector<Snap> snaps = Snaps(run.snaps);
    ASSERT_EQ(snaps.size(), 2u) << run.snaps;
    // The child's snapshot: the parent's screen and cursor, then its own drawing.
    EXPECT_EQ(snaps[0].header.rfind("--- snap 1 ", 0), 0u);
    EXPECT_TRUE(Contains(snaps[0].text, "parent screen"));
    EXPECT_TRUE(Contains(snaps[0].text, "child started"));
    EXPECT_EQ(snaps[0].text[0].substr(0, 2), "97");
    EXPECT_EQ(snaps[0].text[2].substr(0, 2), "98");  // printed at the cursor it was handed
    // The parent's own screen afterwards, numbering continued.
    EXPECT_EQ(snaps[1].header.rfind("--- snap 2 ", 0), 0u);
    EXPECT_TRUE(Contains(snaps[1].text, "parent screen"));
    EXPECT_TRUE(Contains(snaps[1].text, "child returned 7"));
    EXPECT_FALSE(Contains(snaps[1].text, "child started"));
}

TEST(Headless, ScriptUsedUpInTheChildEndsBoth) {
    ProbeRun run = RunProbe("parent", "acb");
    EXPECT_EQ(run.status, 3) << run.errors;
    std::vector<std::string> log = Lines(run.log);
    ASSERT_EQ(log.size(), 4u) << run.log;
    EXPECT_EQ(log[3].rfind("child returned 3", 0), 0u);
    std::vector<Snap> snaps = Snaps(run.snaps);
    ASSERT_EQ(snaps.size(), 2u);  // the child's last snapshot, then the parent's
    EXPECT_TRUE(Contains(snaps[0].text, "child started"));
    EXPECT_TRUE(Contains(snaps[1].text, "child returned 3"));
}

}  // namespace

// A program without a screen of its own (the backup commands) reads the clock
// with no terminal at all, VOSK_NOW included.
TEST(Clock, TellsTheTimeWithoutATerminal) {
    const char* bin = std::getenv("VOSK_BIN");
    ASSERT_NE(bin, nullptr);
    std::string command = "env -u VOSK_CONSOLE -u VOSK_HANDOVER VOSK_NOW=2026-12-25T10:30:00 " +
                          std::string(bin) + "/console_core_probe date </dev/null 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[128] = {0};
    std::string out = std::fgets(line, sizeof line, pipe) ? line : "";
    int status = pclose(pipe);
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    EXPECT_EQ(out.substr(0, 16), "12-25-2026 10:30") << out;
}
