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

#include "TEXTLIB.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

std::string BinDir() {
    const char* bin = std::getenv("VOSK_BIN");
    return bin != nullptr ? bin : VOSK_BINARY_DIR "/bin";
}

std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string Shell(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

std::string RTrim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string Hex(const void* bytes, size_t n) {
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    const unsigned char* b = static_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < n; ++i) {
        s += digits[b[i] >> 4];
        s += digits[b[i] & 15];
    }
    return s;
}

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
    fs::path dir;
    Library() {
        char tmpl[] = "/tmp/vosk-try-XXXXXX";
        dir = mkdtemp(tmpl);
        std::string cmd = Quote(BinDir() + "/vosk-design") + " build " +
                          Quote(VOSK_SOURCE_DIR "/tests/formedit/tryform") + " " + Quote(dir.string()) +
                          " 2>&1";
        build = Shell(cmd);
    }
    ~Library() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string Path() const { return (dir / "VOSK15").string(); }
    bool Built() const { return fs::exists(dir / "VOSK15.QFL") && fs::exists(dir / "VOSK15.QSL"); }
    std::string build;
};

// ---- tmux ----------------------------------------------------------------------------

bool HaveTmux() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

struct Tmux {
    std::string socket;
    Tmux() { socket = "vosk-formedit-" + std::to_string(getpid()); }
    ~Tmux() { Shell(Cmd("kill-server") + " 2>/dev/null"); }
    std::string Cmd(const std::string& args) const {
        return "tmux -L " + socket + " -f /dev/null " + args;
    }
    void Start(const std::string& program) {
        std::string inner = "exec env TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 " + program;
        Shell("unset TMUX; " + Cmd("new-session -d -s t -x 80 -y 25 " + Quote(inner)));
        Shell(Cmd("set-option -t t remain-on-exit on"));
    }
    std::vector<std::string> Screen() const {
        return Lines(Shell(Cmd("capture-pane -p -J -t t")));
    }
    // The screen with the lines scrolled off above it.
    std::vector<std::string> WithHistory() const {
        return Lines(Shell(Cmd("capture-pane -p -J -S -100 -t t")));
    }
    void Keys(const std::string& keys) const { Shell(Cmd("send-keys -t t " + keys)); }
    void Literal(const std::string& text) const { Shell(Cmd("send-keys -t t -l " + Quote(text))); }
    bool Dead() const { return RTrim(Shell(Cmd("display-message -p -t t '#{pane_dead}'"))) .find('1') == 0; }
    // Waits until the test holds for the screen.
    template <typename Test>
    bool WaitFor(Test test, int timeoutMs = 8000) const {
        auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (Clock::now() < end) {
            if (test(Screen())) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
};

bool RowHas(const std::vector<std::string>& screen, int row, const std::string& text) {
    return static_cast<int>(screen.size()) >= row && screen[row - 1].find(text) != std::string::npos;
}

TEST(FormEditTry, TmuxKeysShowAndRecordIsPrinted) {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    Library lib;
    ASSERT_TRUE(lib.Built()) << lib.build;
    Tmux tmux;
    tmux.Start(Quote(BinDir() + "/vosk-design") + " try " + Quote(lib.Path()) + " TRYFORM");
    ASSERT_TRUE(tmux.WaitFor([](const auto& s) { return RowHas(s, 3, "Fee calculation"); }));

    // The date: the cursor steps over the dashes and the century.
    tmux.Literal("041596");
    ASSERT_TRUE(tmux.WaitFor([](const auto& s) { return RowHas(s, 5, "Date due .........04-15-1996"); }));

    // The fee, committed by Tab: the calculated field follows it.
    tmux.Literal("1234.50");
    ASSERT_TRUE(tmux.WaitFor([](const auto& s) { return RowHas(s, 7, "1234.50"); }));
    tmux.Keys("Tab");
    ASSERT_TRUE(tmux.WaitFor([](const auto& s) {
        return RowHas(s, 7, "$1,234.50") && RowHas(s, 9, "$2,469.00");
    })) << [&] {
        std::string all;
        for (const std::string& l : tmux.Screen()) all += l + "\n";
        return all;
    }();

    // The calculated field is protected: the cursor went on to the note.
    tmux.Literal("Paid");
    ASSERT_TRUE(tmux.WaitFor([](const auto& s) { return RowHas(s, 11, "Note .............Paid"); }));
    tmux.Keys("Escape");
    ASSERT_TRUE(tmux.WaitFor([&](const auto&) { return tmux.Dead(); }));

    std::vector<std::string> screen = tmux.WithHistory();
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

struct Pty {
    pid_t pid = -1;
    int master = -1;
    std::string output;
    int status = 0;
    bool ended = false;

    bool Start(const std::vector<std::string>& argv) {
        winsize ws{};
        ws.ws_row = 25;
        ws.ws_col = 80;
        pid = forkpty(&master, nullptr, nullptr, &ws);
        if (pid < 0) return false;
        if (pid == 0) {
            setenv("TERM", "xterm-256color", 1);
            setenv("LC_ALL", "C.UTF-8", 1);
            unsetenv("VOSK_CONSOLE");
            std::vector<char*> args;
            for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
        return true;
    }
    ~Pty() {
        if (pid > 0 && !ended) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (master >= 0) close(master);
    }
    bool ReadSome(int waitMs) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, waitMs) <= 0) return false;
        char buf[4096];
        ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) return false;
        output.append(buf, static_cast<size_t>(n));
        return true;
    }
    // Reads until nothing came for quietMs.
    void ReadUntilQuiet(int quietMs = 200, int timeoutMs = 5000) {
        auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (Clock::now() < end && ReadSome(quietMs)) {
        }
    }
    // Reads the answer to a key: waits for its first byte, then reads
    // until nothing more comes.
    void ReadAnswer() {
        if (ReadSome(3000)) ReadUntilQuiet(150);
    }
    void Type(const std::string& bytes) {
        ssize_t n = write(master, bytes.data(), bytes.size());
        (void)n;
    }
    bool Wait(int timeoutMs = 8000) {
        auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (Clock::now() < end) {
            ReadSome(10);
            if (waitpid(pid, &status, WNOHANG) == pid) {
                ended = true;
                return true;
            }
        }
        return false;
    }
};

TEST(FormEditTry, TypingSendsOnlyTheFieldsCells) {
    Library lib;
    ASSERT_TRUE(lib.Built()) << lib.build;
    Pty pty;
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
