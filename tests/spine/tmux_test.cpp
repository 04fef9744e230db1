// The main program in a real terminal: tmux panes of 80 x 25 on a private
// server, keys sent with send-keys, the screen read with capture-pane.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "../support/TESTKIT.h"

namespace {

using testkit::ReadFile;
using testkit::WriteFile;

using testkit::Capture;
using testkit::HaveTmux;

// One tmux server of its own with one 80 x 25 pane.
struct Pane {
    // The name passed to tmux with -L in this pane's commands, so they reach its own server and
    // not one the user is running.
    std::string socket;
    // Starts a detached session in dir and runs command there through env, which sets the locale
    // and the start time. An empty command would leave env to print the environment and end.
    explicit Pane(const std::string& dir, const std::vector<std::string>& command) {
        static int counter = 0;
        // The process id keeps test programs that run side by side apart, and the counter keeps
        // the panes of one process apart: the second pane of process 4711 is "vosk-spine-4711-2".
        socket = "vosk-spine-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
        // "-f /dev/null" keeps the user's own tmux settings out. A detached session has no client
        // to take its size from, so -x and -y set it.
        std::vector<std::string> argv = {"tmux", "-L", socket, "-f", "/dev/null", "new-session",
                                         "-d", "-x", "80", "-y", "25", "-c", dir,
                                         "env", "LANG=C.UTF-8", "LC_ALL=C.UTF-8",
                                         "VOSK_NOW=2024-03-15T10:00:00"};
        argv.insert(argv.end(), command.begin(), command.end());
        Tmux(argv);
        // Keeps the pane and its last screen after the command ends, so it can still be captured.
        // The option needs a running server, so it follows new-session.
        Tmux({"tmux", "-L", socket, "set-option", "-g", "remain-on-exit", "on"});
    }
    // A failed ASSERT returns from the test, so this also runs then and ends the program in the
    // pane.
    ~Pane() {
        Tmux({"tmux", "-L", socket, "kill-server"});
        // The server leaves its socket file behind.
        ::unlink(testkit::TmuxSocketPath(socket).c_str());
    }

    static std::string Tmux(const std::vector<std::string>& argv) { return Capture(argv); }
    // Runs one tmux command on this pane's server and returns its standard output. args starts
    // with the tmux subcommand, and the program name and socket go in front.
    std::string Do(std::vector<std::string> args) const {
        args.insert(args.begin(), {"tmux", "-L", socket});
        return Capture(args);
    }
    // Elements that are tmux key names, such as "Right" or "Enter", are sent as those keys. Text
    // that has to arrive as typed goes through Literal.
    void Keys(const std::vector<std::string>& keys) const {
        std::vector<std::string> args = {"send-keys", "-t", "0"};
        args.insert(args.end(), keys.begin(), keys.end());
        Do(args);
    }
    void Literal(const std::string& text) const { Do({"send-keys", "-t", "0", "-l", text}); }
    // The plain text, with element 0 for row 1. Blanks at the end of a row are dropped, so a line
    // may be shorter than 80 columns.
    std::vector<std::string> Screen() const {
        return testkit::Lines(Do({"capture-pane", "-p", "-t", "0"}));
    }
    // Rows count from 1. A row below the captured lines gives an empty string, but row 0 must not
    // be asked for.
    std::string Row(int row) const {
        std::vector<std::string> s = Screen();
        return row <= static_cast<int>(s.size()) ? s[static_cast<size_t>(row - 1)] : "";
    }
    // With the colour sequences kept, two captures also differ when only a colour has changed, as
    // when the highlight moves.
    std::string Colours() const { return Do({"capture-pane", "-p", "-e", "-t", "0"}); }
    // With the blanks at the ends of the rows kept.
    std::string FullColours() const { return Do({"capture-pane", "-p", "-e", "-N", "-t", "0"}); }
    // env replaces itself with the command, so for a program started directly this is the
    // program's own process. Without an answer from tmux the result is 0.
    int Pid() const { return std::atoi(Do({"display-message", "-p", "-t", "0", "#{pane_pid}"}).c_str()); }
    // Tests just the first character, because the answer ends in a newline. An empty answer counts
    // as not dead.
    bool Dead() const { return Do({"display-message", "-p", "-t", "0", "#{pane_dead}"}).rfind("1", 0) == 0; }

    // Waits until the screen shows text (on row, or anywhere when row is 0).
    bool WaitFor(const std::string& text, int row = 0, int timeoutMs = 5000) const {
        return testkit::WaitUntil(
            [&] {
                // Takes a new capture on each try. The rows are searched one by one, so text must
                // lie within a single row.
                std::vector<std::string> s = Screen();
                for (size_t r = 0; r < s.size(); ++r)
                    if ((row == 0 || static_cast<int>(r) + 1 == row) && s[r].find(text) != std::string::npos)
                        return true;
                return false;
            },
            timeoutMs, 50);
    }
    // Waits until the screen stops changing; returns it.
    std::string Settled() const {
        // Two equal captures 100 ms apart count as settled. The clock changes once a second, so
        // such a pair can fall between two ticks. The time in the result still varies, so
        // comparisons go through WithoutClock.
        std::string last = Colours();
        for (int i = 0; i < 40; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            std::string now = Colours();
            if (now == last) return now;
            last = now;
        }
        // After 40 rounds, some four seconds, the last capture is returned even if the screen is
        // still changing.
        return last;
    }
};

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The cells of one row of a capture-pane -e screen: the background colour
// of each column (-1 default), after the colour sequences before it.
std::vector<int> Backgrounds(const std::string& colours, int row) {
    std::vector<std::string> lines = testkit::Lines(colours);
    std::vector<int> bg;
    // A missing row gives an empty list, so callers check the size before they index it.
    if (row > static_cast<int>(lines.size())) return bg;
    const std::string& line = lines[static_cast<size_t>(row - 1)];
    int current = -1;
    for (size_t i = 0; i < line.size();) {
        // A colour sequence runs from ESC [ to the next "m" and takes up no column, so it changes
        // current without adding an entry.
        if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
            size_t end = line.find('m', i);
            if (end == std::string::npos) break;
            std::vector<int> codes;
            // The two bytes skipped are ESC and "[". For ESC[1;46m the body is "1;46", the codes
            // are 1 and 46, and current becomes 6.
            std::string body = line.substr(i + 2, end - i - 2);
            size_t at = 0;
            // With "<=" the loop also runs once for an empty body: ESC[m is a reset and gives the
            // code 0. After the last number, at is one past the size and the loop ends.
            while (at <= body.size()) {
                size_t semi = body.find(';', at);
                if (semi == std::string::npos) semi = body.size();
                codes.push_back(body.empty() ? 0 : std::atoi(body.substr(at, semi - at).c_str()));
                at = semi + 1;
            }
            for (size_t k = 0; k < codes.size(); ++k) {
                int c = codes[k];
                // 0 resets everything and 49 the background alone. The ranges below map 40..47 to
                // 0..7 and the bright 100..107 to 8..15, so 46 gives 6 and 103 gives 11.
                if (c == 0 || c == 49) current = -1;
                else if (c >= 40 && c <= 47) current = c - 40;
                else if (c >= 100 && c <= 107) current = c - 100 + 8;
                else if ((c == 48 || c == 38) && k + 2 < codes.size() && codes[k + 1] == 5) {
                    // 48;5;n sets the background from the 256-colour table, while 38;5;n sets the
                    // text colour and leaves current alone.
                    if (c == 48) current = codes[k + 2];
                    // Steps over the 5 and the colour number. Otherwise the 44 in 38;5;44 would be
                    // read as a background code.
                    k += 2;
                }
            }
            i = end + 1;
            continue;
        }
        unsigned char ch = static_cast<unsigned char>(line[i]);
        // The first byte of a UTF-8 character tells its length. Each character counts as one
        // column, so the three bytes of U+2261 add one entry.
        size_t n = ch < 0x80 ? 1 : ch < 0xE0 ? 2 : ch < 0xF0 ? 3 : 4;
        bg.push_back(current);
        i += n;
    }
    return bg;
}

// The screen without the time on row 24, which runs on.
std::string WithoutClock(const std::string& colours) {
    std::vector<std::string> lines = testkit::Lines(colours);
    std::string out;
    for (size_t r = 0; r < lines.size(); ++r) {
        std::string line = lines[r];
        // r counts from 0, so 23 is row 24.
        if (r == 23) {
            // The first colon is taken as the one after the hours, since the date is written with
            // dashes. The time starts two characters before it and is eight long, so "10:00:05"
            // becomes "hh:mm:ss".
            size_t at = line.find(':');
            if (at != std::string::npos && at >= 2) line.replace(at - 2, 8, "hh:mm:ss");
        }
        out += line + "\n";
    }
    return out;
}

// The opening picture waits for a key; then the main menu is up.
bool PastOpening(const Pane& pane) {
    // Enter is sent only after the picture is up. Both waits return false on a timeout, which the
    // callers assert on.
    if (!pane.WaitFor("Release 1.5")) return false;
    pane.Keys({"Enter"});
    return pane.WaitFor("Reports", 1);
}

// Each test gets a new folder. A Pane is local to the test body, so its server is ended before the
// folder is removed.
struct TmuxTest : ::testing::Test {
    testkit::TempDir dir;
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running.
        if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
        WriteFile(dir / "CLIENT.DB", "the original client records");
        testkit::CopyLibrary(dir.path);
    }
};

// The U+2261 sign takes three bytes, so kBar.size() is a byte count. That suits substr, which cuts
// the captured row by bytes too.
const std::string kBar = " \u2261  File Maintance  Default Information  Invoices  Enter  Reports";

TEST_F(TmuxTest, MenuBarBoxClockAndQuit) {
    // A shell script around the program notes the terminal modes before and after.
    WriteFile(dir / "run.sh", "stty -g > before.txt\necho MARKER-BEFORE\n'" + testkit::Bin("VOSK15") +
                                  "'\nstty -g > after.txt\necho MARKER-AFTER\nsleep 60\n");
    // The script's relative file names land in the practice folder, because the pane starts there.
    Pane pane(dir.path, {"sh", "run.sh"});
    ASSERT_TRUE(PastOpening(pane)) << pane.Colours();
    EXPECT_EQ(pane.Row(1).substr(0, kBar.size()), kBar);
    // The date and the time on row 24.
    // Row 24 is read cell by cell: the opening picture has glyphs of more
    // than one byte on it.
    auto clockRow = [&] { return testkit::SplitGlyphs(pane.Row(24)); };
    std::vector<std::string> row24 = clockRow();
    // The highest index read below is 75, the last column of the time.
    ASSERT_GE(row24.size(), 76u);
    std::string date;
    // Indexes 4 to 13 are columns 5 to 14.
    for (int c = 4; c < 14; ++c) date += row24[static_cast<size_t>(c)];
    EXPECT_EQ(date, "03-15-2024") << pane.Row(24);
    EXPECT_EQ(row24[70], ":");
    EXPECT_EQ(row24[73], ":");

    // The time advances while the menu waits.
    auto time = [&] {
        std::vector<std::string> g = clockRow();
        std::string t;
        // The size check keeps a short row, caught while the screen is being drawn, from being
        // read past its end.
        for (size_t c = 68; c < 76 && c < g.size(); ++c) t += g[c];
        return t;
    };
    std::string t1 = time();
    Sleep(2500);
    std::string t2 = time();
    EXPECT_NE(t1, t2);

    // Right twice opens "Default Information" with its five items in a frame.
    pane.Keys({"Right", "Right"});
    ASSERT_TRUE(pane.WaitFor("Company Information.....", 3));
    std::vector<std::string> s = pane.Screen();
    // s[1] is row 2, the top of the frame. The five items follow in s[2] to s[6], and s[7] is the
    // bottom.
    EXPECT_NE(s[1].find("\u2552\u2550\u2550"), std::string::npos) << s[1];
    const char* items[] = {"Company Information.....", "Invoice Terms Codes.....",
                           "Status Codes............", "Return Type File........",
                           "Work Codes File........."};
    for (int i = 0; i < 5; ++i)
        EXPECT_NE(s[static_cast<size_t>(2 + i)].find(std::string("\u2502 ") + items[i] + " \u2502"),
                  std::string::npos)
            << s[static_cast<size_t>(2 + i)];
    EXPECT_NE(s[7].find("\u2514\u2500"), std::string::npos) << s[7];

    // Esc in a report sub-menu leaves it without a run: the Reports box is
    // back as it was.
    pane.Keys({"Right", "Right", "Right"});
    ASSERT_TRUE(pane.WaitFor("Employee.......", 3));
    std::string before = WithoutClock(pane.Settled());
    pane.Keys({"Enter"});
    ASSERT_TRUE(pane.WaitFor("Employee Billing Rates...")) << pane.Colours();
    pane.Keys({"Escape"});
    EXPECT_EQ(WithoutClock(pane.Settled()), before);

    // Quit ends the program and leaves the terminal as it was.
    pane.Keys({"Left", "Left", "Left", "Left", "End", "Enter"});
    ASSERT_TRUE(pane.WaitFor("MARKER-AFTER")) << pane.Colours();
    std::vector<std::string> after = pane.Screen();
    // The two markers on adjoining rows show that the program left nothing of its own screen
    // between them.
    EXPECT_EQ(after[0], "MARKER-BEFORE");
    EXPECT_EQ(after[1], "MARKER-AFTER");
    EXPECT_EQ(ReadFile(dir / "before.txt"), ReadFile(dir / "after.txt"));
    // Two empty files would also be equal, so this makes sure that stty wrote something.
    EXPECT_FALSE(ReadFile(dir / "before.txt").empty());
}

TEST_F(TmuxTest, SlashBGivesTheMonochromeBar) {
    // The colour bar has attribute 0x30, whose background 3 is cyan in PC order, and terminals
    // number cyan 6. The background of 0x70 is 7 in both orders.
    struct Case {
        std::vector<std::string> args;
        int background;  // of the bar
    } cases[] = {{{}, 6}, {{"/B"}, 7}};
    for (const Case& c : cases) {
        std::vector<std::string> command = {testkit::Bin("VOSK15")};
        command.insert(command.end(), c.args.begin(), c.args.end());
        Pane pane(dir.path, command);
        ASSERT_TRUE(PastOpening(pane));
        pane.Settled();
        // The bar ends in blanks that a plain capture would drop, and columns 70 and 80 are
        // checked below.
        std::vector<int> bg = Backgrounds(pane.FullColours(), 1);
        ASSERT_GE(bg.size(), 80u);
        for (int col : {10, 30, 70, 80}) EXPECT_EQ(bg[static_cast<size_t>(col - 1)], c.background) << col;
    }
}

TEST_F(TmuxTest, BackupAndRestoreGiveTheMenuScreenBack) {
    Pane pane(dir.path, {testkit::Bin("VOSK15")});
    ASSERT_TRUE(PastOpening(pane));
    pane.Keys({"Right"});
    ASSERT_TRUE(pane.WaitFor("Backup Data Files...", 3));
    std::string before = WithoutClock(pane.Settled());

    pane.Keys({"Enter"});
    ASSERT_TRUE(pane.WaitFor("Press Enter to return to the program.")) << pane.Colours();
    EXPECT_TRUE(pane.WaitFor("The backup is BACKUP/VOSK-"));
    std::vector<std::string> archives;
    DIR* d = ::opendir((dir / "BACKUP").c_str());
    ASSERT_NE(d, nullptr);
    while (dirent* e = ::readdir(d))
        if (e->d_name[0] != '.') archives.push_back(e->d_name);
    ::closedir(d);
    ASSERT_EQ(archives.size(), 1u);
    EXPECT_EQ(archives[0].substr(0, 5), "VOSK-");
    pane.Keys({"Enter"});
    ASSERT_TRUE(pane.WaitFor("Backup Data Files...", 3));
    EXPECT_EQ(WithoutClock(pane.Settled()), before);

    // A data file changed after the backup comes back with the restore.
    WriteFile(dir / "CLIENT.DB", "changed later");
    pane.Keys({"Down"});
    // Down has moved the highlight, so the earlier capture no longer fits and a new one is taken
    // for the comparison.
    std::string beforeRestore = WithoutClock(pane.Settled());
    pane.Keys({"Enter"});
    ASSERT_TRUE(pane.WaitFor("Number of the backup to restore")) << pane.Colours();
    pane.Literal("1");
    pane.Keys({"Enter"});
    ASSERT_TRUE(pane.WaitFor("(Y/N)"));
    pane.Literal("y");
    pane.Keys({"Enter"});
    ASSERT_TRUE(pane.WaitFor("Restored 1 data file from")) << pane.Colours();
    EXPECT_EQ(ReadFile(dir / "CLIENT.DB"), "the original client records");
    pane.Keys({"Enter"});
    ASSERT_TRUE(pane.WaitFor("Restore Data Files..", 4));
    EXPECT_EQ(WithoutClock(pane.Settled()), beforeRestore);
}

TEST_F(TmuxTest, IdleAtTheMainMenuUsesUnderOnePercentOfACore) {
    if (testkit::Sanitized()) GTEST_SKIP() << "CPU budgets are measured on the plain build";
    Pane pane(dir.path, {testkit::Bin("VOSK15")});
    ASSERT_TRUE(PastOpening(pane));
    pane.Keys({"Right"});
    ASSERT_TRUE(pane.WaitFor("Backup Data Files...", 3));
    int pid = pane.Pid();
    ASSERT_GT(pid, 0);
    // Lets the work of opening the menu finish before the count starts.
    Sleep(500);
    long start = testkit::CpuTicks(std::to_string(pid));
    auto t0 = std::chrono::steady_clock::now();
    Sleep(10000);
    long used = testkit::CpuTicks(std::to_string(pid)) - start;
    // The real time is measured, as a sleep may last longer than asked.
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ASSERT_GE(start, 0);
    // Ticks divided by ticks per second give CPU seconds, and those divided by elapsed seconds
    // give the share. At 100 ticks a second, 5 ticks in 10 seconds are 0.005.
    double share = static_cast<double>(used) / static_cast<double>(::sysconf(_SC_CLK_TCK)) / seconds;
    EXPECT_LT(share, 0.01) << used << " ticks in " << seconds << " s";
}

TEST_F(TmuxTest, OneDownKeySendsUnder300Bytes) {
    Pane pane(dir.path, {testkit::Bin("VOSK15")});
    ASSERT_TRUE(PastOpening(pane));
    pane.Keys({"Right", "Right"});
    ASSERT_TRUE(pane.WaitFor("Company Information.....", 3));
    pane.Settled();
    // The clock adds its own output once a second; the least of a few tries
    // is the key's.
    size_t least = SIZE_MAX;
    for (int attempt = 0; attempt < 4; ++attempt) {
        std::string file = dir / ("bytes" + std::to_string(attempt));
        // Copies the pane's output from here on into a file of this try. The later pipe-pane
        // without a command stops the copying.
        pane.Do({"pipe-pane", "-O", "-t", "0", "cat > '" + file + "'"});
        Sleep(150);
        // Down and Up alternate, so each try moves the highlight between the same two entries.
        pane.Keys({attempt % 2 == 0 ? "Down" : "Up"});
        Sleep(300);
        pane.Do({"pipe-pane", "-t", "0"});
        // Gives cat time to write its last bytes before the file is read.
        Sleep(100);
        least = std::min(least, ReadFile(file).size());
    }
    // Zero would mean that some try recorded nothing, and the upper limit would then prove
    // nothing.
    EXPECT_GT(least, 0u);
    EXPECT_LT(least, 300u);
}

}  // namespace
