// vosk-design try end to end: the test form in tryform/ (a date, a money
// field, a calculated field following it and a note) is compiled with
// vosk-design build, tried in a tmux pane with keys sent by send-keys and
// the screen read back with capture-pane, and tried on a pseudo-terminal to
// count the bytes each typed key sends to the terminal.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../support/TESTKIT.h"
#include "TEXTLIB.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
using testkit::BinDir;
using testkit::Hex;
using testkit::Lines;
using testkit::Quote;
using testkit::RTrim;
using testkit::Shell;

// The record the keys below make: DUE 04-15-1996, FEE 1234.50, TOTAL twice
// the fee, NOTE "Paid".
std::string ExpectedRecord() {
    int16_t days = static_cast<int16_t>(DateToDays("04-15-1996"));
    double fee = 1234.5, total = 2469.0;
    std::string note = "Paid";
    note.resize(20, ' ');
    return Hex(&days, 2) + Hex(&fee, 8) + Hex(&total, 8) + Hex(note.data(), note.size());
}

// The test form compiled into a temporary folder.
struct Library {
    testkit::TempDir tmp;
    fs::path dir = tmp.path;
    Library() {
        std::string cmd = Quote(BinDir() + "/vosk-design") + " build " +
                          Quote(VOSK_SOURCE_DIR "/tests/formedit/tryform") + " " + Quote(dir.string()) +
                          " 2>&1";
        build = Shell(cmd);
    }
    std::string Path() const { return (dir / "VOSK15").string(); }
    bool Built() const { return fs::exists(dir / "VOSK15.QFL") && fs::exists(dir / "VOSK15.QSL"); }
    std::string build;
};

// ---- tmux ----------------------------------------------------------------------------

using testkit::HaveTmux;

// The pane's screen with long lines joined, and with the lines scrolled off
// above it.
std::vector<std::string> Screen(const testkit::Tmux& tmux) { return tmux.Screen("-J"); }
std::vector<std::string> WithHistory(const testkit::Tmux& tmux) { return tmux.Screen("-J -S -100"); }

// Waits until the test holds for the screen.
template <typename Test>
bool WaitFor(const testkit::Tmux& tmux, Test test, int timeoutMs = 8000) {
    return testkit::WaitUntil([&] { return test(Screen(tmux)); }, timeoutMs, 50);
}

bool RowHas(const std::vector<std::string>& screen, int row, const std::string& text) {
    return static_cast<int>(screen.size()) >= row && screen[row - 1].find(text) != std::string::npos;
}

TEST(FormEditTry, TmuxKeysShowAndRecordIsPrinted) {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    Library lib;
    ASSERT_TRUE(lib.Built()) << lib.build;
    testkit::Tmux tmux("vosk-formedit");
    tmux.Start(Quote(BinDir() + "/vosk-design") + " try " + Quote(lib.Path()) + " TRYFORM");
    ASSERT_TRUE(WaitFor(tmux, [](const auto& s) { return RowHas(s, 3, "Fee calculation"); }));

    // The date: the cursor steps over the dashes and the century.
    tmux.Literal("041596");
    ASSERT_TRUE(WaitFor(tmux, [](const auto& s) { return RowHas(s, 5, "Date due .........04-15-1996"); }));

    // The fee, committed by Tab: the calculated field follows it.
    tmux.Literal("1234.50");
    ASSERT_TRUE(WaitFor(tmux, [](const auto& s) { return RowHas(s, 7, "1234.50"); }));
    tmux.Send("Tab");
    ASSERT_TRUE(WaitFor(tmux, [](const auto& s) {
        return RowHas(s, 7, "$1,234.50") && RowHas(s, 9, "$2,469.00");
    })) << [&] {
        std::string all;
        for (const std::string& l : Screen(tmux)) all += l + "\n";
        return all;
    }();

    // The calculated field is protected: the cursor went on to the note.
    tmux.Literal("Paid");
    ASSERT_TRUE(WaitFor(tmux, [](const auto& s) { return RowHas(s, 11, "Note .............Paid"); }));
    tmux.Send("Escape");
    ASSERT_TRUE(WaitFor(tmux, [&](const auto&) { return tmux.Dead(); }));

    std::vector<std::string> screen = WithHistory(tmux);
    std::vector<std::string> printed;
    for (const std::string& l : screen)
        if (!RTrim(l).empty() && RTrim(l).find("Pane is dead") == std::string::npos) printed.push_back(RTrim(l));
    std::string all;
    for (const std::string& l : screen) all += "[" + l + "]\n";
    ASSERT_GE(printed.size(), 5u) << all;
    size_t at = 0;
    while (at < printed.size() && printed[at] != ExpectedRecord()) ++at;
    ASSERT_LT(at + 4, printed.size() + 0) << "record line missing; expected " << ExpectedRecord();
    EXPECT_EQ(printed[at + 1], "1: 04-15-1996");
    EXPECT_EQ(printed[at + 2], "2:    $1,234.50");
    EXPECT_EQ(printed[at + 3], "3:    $2,469.00");
    EXPECT_EQ(printed[at + 4], "4: Paid");
}

TEST(FormEditTry, HeadlessRunPrintsTheRecord) {
    Library lib;
    ASSERT_TRUE(lib.Built()) << lib.build;
    std::ofstream(lib.dir / "keys.txt") << "0415961234.50{Tab}Paid{Esc}";
    std::string out = Shell("cd " + Quote(lib.dir.string()) +
                          " && VOSK_CONSOLE=headless VOSK_KEYS=keys.txt VOSK_SCREEN=snaps.txt " +
                          Quote(BinDir() + "/vosk-design") + " try VOSK15 TRYFORM; echo status $?");
    std::vector<std::string> lines = Lines(out);
    ASSERT_EQ(lines.size(), 6u) << out;
    EXPECT_EQ(lines[0], ExpectedRecord());
    EXPECT_EQ(lines[2], "2:    $1,234.50");
    EXPECT_EQ(lines[3], "3:    $2,469.00");
    EXPECT_EQ(lines[5], "status 0");
}

// ---- Pseudo-terminal: bytes per key ----------------------------------------------------

TEST(FormEditTry, TypingSendsOnlyTheFieldsCells) {
    Library lib;
    ASSERT_TRUE(lib.Built()) << lib.build;
    testkit::Pty pty;
    ASSERT_TRUE(pty.Start({BinDir() + "/vosk-design", "try", lib.Path(), "TRYFORM"}));
    auto until = Clock::now() + std::chrono::seconds(8);
    while (pty.output.find("Fee calculation") == std::string::npos && Clock::now() < until)
        pty.ReadSome(50);
    ASSERT_NE(pty.output.find("Fee calculation"), std::string::npos);
    pty.ReadUntilQuiet(300);

    auto typeEach = [&](const std::string& keys) {
        for (char k : keys) {
            size_t before = pty.output.size();
            pty.Type(std::string(1, k));
            pty.ReadAnswer();
            size_t sent = pty.output.size() - before;
            EXPECT_GT(sent, 0u) << "key " << k;
            EXPECT_LT(sent, 100u) << "key " << k;
        }
    };
    typeEach("041596");   // the date, moving on to the fee at its end
    typeEach("1234.50");  // the first digit clears the fee
    pty.Type("\t");
    pty.ReadAnswer();
    typeEach("Paid");
    pty.Type("\x1b");
    ASSERT_TRUE(pty.Wait());
    ASSERT_TRUE(WIFEXITED(pty.status));
    EXPECT_EQ(WEXITSTATUS(pty.status), 0);
    EXPECT_NE(pty.output.find(ExpectedRecord()), std::string::npos);
}

}  // namespace
