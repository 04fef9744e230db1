// Helpers the test programs share: finding the built programs, running
// commands and programs, scratch folders, headless snapshots, a private tmux
// server and a program on a pseudo-terminal.  A test includes it by its
// path; the helpers that are not templates or classes are compiled once in
// TESTKIT.cpp (the vosk_testkit library every test program links).
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace testkit {

// The tests' own code is compiled once and linked into the test programs of
// both builds (the test kit is compiled in each): what depends on the build
// is asked of these.

// The folder of the build the test program was linked in.
std::string BuildDir();

// True in the sanitizer build: CPU budgets and timings are measured on the
// optimised build, and the slow walks are cut short.
bool Sanitized();

// The folder of the built programs: VOSK_BIN as the test runner sets it,
// else bin/ of the build the test program was linked in.
std::string BinDir();

std::string Bin(const std::string& name);

// The folder of the compiled application library: VOSK_LIB as the test
// runner sets it, else lib/ of the build the test program was linked in.
std::string LibDir();

// s as one word of a shell command line.
std::string Quote(const std::string& s);

// Runs a shell command line and returns its standard output; status (when
// given) gets its exit status, or -1 when it did not exit.
std::string Shell(const std::string& command, int* status = nullptr);

// Runs a program (looked up on PATH) without a shell, standard input and
// error on /dev/null, and returns its standard output; status as for Shell.
std::string Capture(const std::vector<std::string>& argv, int* status = nullptr);

// Upper-case hexadecimal of bytes, two digits a byte, separator between.
std::string Hex(const void* bytes, size_t n, const std::string& separator = "");

std::string Hex(const std::string& bytes, const std::string& separator = "");

// The byte values of a key in decimal, separated by commas ("0,59" for F1).
std::string Codes(const std::string& key);

std::string ReadFile(const std::string& path);

void WriteFile(const std::string& path, const std::string& bytes);

bool Exists(const std::string& path);

// The names in a folder ("." and ".." left out), sorted; none when it
// cannot be read.
std::vector<std::string> Names(const std::string& dir);

// Sets the environment for a test program that opens the console in
// process: the headless backend with a mouse, no key script, snapshots
// thrown away, and (when now is given) the virtual clock at that moment.
void UseHeadlessConsole(const char* now = nullptr);

// A fresh scratch folder, removed at the end of the test.
struct TempDir {
    std::string path;
    TempDir() {
        const char* tmp = std::getenv("TMPDIR");
        std::string templ = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/vosk-test-XXXXXX";
        char* made = ::mkdtemp(templ.data());
        path = made != nullptr ? made : "";
    }
    ~TempDir();
    std::string operator/(const std::string& name) const { return path + "/" + name; }
};

// Copies the compiled screen and form library (VOSK15.QSL, VOSK15.QFL)
// into a practice folder.
void CopyLibrary(const std::string& dir);

struct RunResult {
    int status = -1;  // exit status, or 128 + signal
    std::string out;  // standard output and standard error
};

// Runs argv in dir with extra environment entries ("NAME=value"; "NAME="
// alone removes the variable), standard input from input, and waits.  A
// fileSizeLimit (bytes) makes every write past it fail as on a full disk.
RunResult Run(const std::vector<std::string>& argv, const std::string& dir,
                     const std::vector<std::string>& env, const std::string& input = "",
                     long fileSizeLimit = -1);

// One snapshot of the headless console, as the backend writes it: a line
// "--- snap N rows R cursor ROW,COL visible|hidden", R lines of text (UTF-8)
// and R lines of attributes (two hex digits a cell).
struct Snap {
    int rows = 0;
    int cursorRow = 0, cursorCol = 0;
    bool cursorVisible = false;
    std::string header;
    std::vector<std::string> text;                 // [row - 1], as written
    std::vector<std::string> attrText;             // [row - 1], as written
    std::vector<std::vector<std::string>> glyphs;  // [row - 1][col - 1]
    std::vector<std::vector<int>> attrs;           // [row - 1][col - 1]

    std::string Text(int row, int col, int length) const;
    std::string Row(int row) const { return Text(row, 1, 80); }
    int Attr(int row, int col) const { return attrs[row - 1][col - 1]; }
    bool SameCells(const Snap& o) const { return glyphs == o.glyphs && attrs == o.attrs; }
};

std::vector<std::string> SplitGlyphs(const std::string& line);

// The snapshots in the text of a snapshot file.
std::vector<Snap> ParseSnaps(const std::string& text);

std::vector<Snap> ReadSnaps(const std::string& path);

std::vector<std::string> Lines(const std::string& text);

std::string Trim(const std::string& s);

std::string RTrim(std::string s);

// Polls test() every pollMs until it holds; false when timeoutMs ran out first.
template <typename Test>
bool WaitUntil(Test test, int timeoutMs = 8000, int pollMs = 20) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (test()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
    }
    return false;
}

// ---- tmux --------------------------------------------------------------------------

// User and system time of a process so far, in clock ticks; -1 when it is
// gone.
long CpuTicks(const std::string& pid);

bool HaveTmux();

// The socket file a tmux server of that name leaves behind.
std::string TmuxSocketPath(const std::string& socket);

// One private tmux server (no configuration file) with one session "t"
// running a program in a real terminal: the headless console is switched
// off and the locale is UTF-8.  The pane stays after the program ends, so
// that its last screen can still be read.
struct Tmux {
    std::string socket;

    explicit Tmux(const std::string& prefix = "vosk-test") {
        static int serial = 0;
        socket = prefix + "-" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
    }
    ~Tmux() {
        Shell(Cmd("kill-server") + " 2>/dev/null");
        ::unlink(TmuxSocketPath(socket).c_str());
    }
    Tmux(const Tmux&) = delete;
    Tmux& operator=(const Tmux&) = delete;

    // The tmux command line for args (a shell command line).
    std::string Cmd(const std::string& args) const { return "tmux -L " + socket + " -f /dev/null " + args; }

    // Starts program (a shell command line) in a pane of width x height.
    void Start(const std::string& program, int width = 80, int height = 25) {
        std::string inner = "exec env -u VOSK_CONSOLE TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 " + program;
        Shell("unset TMUX; " + Cmd("new-session -d -s t -x " + std::to_string(width) + " -y " +
                                 std::to_string(height) + " " + Quote(inner)));
        Shell(Cmd("set-option -t t remain-on-exit on"));
    }
    // The screen as capture-pane prints it, with further capture-pane
    // options ("-e" for the colours, "-J" to join wrapped lines, ...).
    std::string Capture(const std::string& options = "") const {
        return Shell(Cmd("capture-pane -p -t t" + (options.empty() ? "" : " " + options)));
    }
    std::vector<std::string> Screen(const std::string& options = "") const { return Lines(Capture(options)); }
    // Keys in send-keys words ("Tab", "C-c", "q").
    void Send(const std::string& keys) const { Shell(Cmd("send-keys -t t " + keys)); }
    // Text typed as it is.
    void Literal(const std::string& text) const { Shell(Cmd("send-keys -t t -l " + Quote(text))); }
    // A pane format ("#{pane_pid}"), expanded.
    std::string Pane(const std::string& format) const {
        std::vector<std::string> out = Lines(Shell(Cmd("display-message -p -t t " + Quote(format))));
        return out.empty() ? "" : Trim(out[0]);
    }
    bool Dead() const { return Pane("#{pane_dead}") == "1"; }
    // Polls the screen (captured with options) until pred holds; false
    // after the timeout.
    bool WaitFor(const std::function<bool(const std::string&)>& pred, int timeoutMs = 8000,
                 const std::string& options = "", int pollMs = 20) const {
        return WaitUntil([&] { return pred(Capture(options)); }, timeoutMs, pollMs);
    }
    bool WaitForText(const std::string& text, int timeoutMs = 8000) const {
        return WaitFor([&](const std::string& s) { return s.find(text) != std::string::npos; }, timeoutMs);
    }
};

// ---- pseudo-terminal ---------------------------------------------------------------

// A program on a pseudo-terminal with TERM=xterm-256color, a UTF-8 locale
// and the headless console switched off; what it sends collects in output.
struct Pty {
    using Clock = std::chrono::steady_clock;

    pid_t leader = -1;  // the process forkpty made
    int master = -1;
    std::string output;
    int status = 0;
    bool ended = false;

    // Starts argv (argv[0] a path) on a terminal of rows x cols.  With
    // jobControl the program runs in its own foreground process group below
    // a session leader, as a job control shell would start it (so that
    // Ctrl+Z really stops it); the leader ends as the program did, with
    // 128 + signal for a signal.
    bool Start(const std::vector<std::string>& argv, int rows = 25, int cols = 80, bool jobControl = false) {
        winsize ws{};
        ws.ws_row = static_cast<unsigned short>(rows);
        ws.ws_col = static_cast<unsigned short>(cols);
        leader = ::forkpty(&master, nullptr, nullptr, &ws);
        if (leader < 0) return false;
        if (leader == 0) {
            ::setenv("TERM", "xterm-256color", 1);
            ::setenv("LC_ALL", "C.UTF-8", 1);
            ::unsetenv("VOSK_CONSOLE");
            // Under the address sanitizer, let the program's own fault
            // handler in (it hands the fault on to the sanitizer's).
            const char* asan = std::getenv("ASAN_OPTIONS");
            std::string options = asan != nullptr ? std::string(asan) + ":" : std::string();
            ::setenv("ASAN_OPTIONS", (options + "allow_user_segv_handler=1").c_str(), 1);
            std::vector<char*> args;
            for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            if (!jobControl) {
                ::execv(args[0], args.data());
                ::_exit(127);
            }
            pid_t job = ::fork();
            if (job == 0) {
                ::setpgid(0, 0);
                ::signal(SIGTTOU, SIG_IGN);
                ::tcsetpgrp(0, ::getpid());
                ::signal(SIGTTOU, SIG_DFL);
                ::execv(args[0], args.data());
                ::_exit(127);
            }
            ::setpgid(job, job);
            int st = 0;
            while (::waitpid(job, &st, 0) < 0 && errno == EINTR) {
            }
            ::_exit(WIFSIGNALED(st) ? 128 + WTERMSIG(st) : WEXITSTATUS(st));
        }
        return true;
    }
    ~Pty() {
        if (leader > 0 && !ended) {
            pid_t job = Job();
            if (job > 0) ::kill(-job, SIGKILL);
            ::kill(leader, SIGKILL);
            ::waitpid(leader, nullptr, 0);
        }
        if (master >= 0) ::close(master);
    }
    Pty() = default;
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    // The terminal's foreground process group.
    pid_t Job() const { return ::tcgetpgrp(master); }

    // Reads what arrives within waitMs; false when nothing did.
    bool ReadSome(int waitMs) {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, waitMs) <= 0) return false;
        char buf[4096];
        ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0) return false;
        output.append(buf, static_cast<size_t>(n));
        return true;
    }
    // Reads what arrives within ms.
    void ReadFor(int ms) {
        auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end) ReadSome(10);
    }
    // Reads until text has appeared after position from.
    bool ReadUntil(const std::string& text, size_t from = 0, int timeoutMs = 8000) {
        auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (output.find(text, from) == std::string::npos) {
            if (Clock::now() > end) return false;
            ReadSome(20);
        }
        return true;
    }
    // Reads until nothing came for quietMs.
    void ReadUntilQuiet(int quietMs = 150, int timeoutMs = 5000) {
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
        ssize_t n = ::write(master, bytes.data(), bytes.size());
        (void)n;
    }
    // Waits for the program to end, reading what it sends, and what it sent
    // last; its status as waitpid gave it.
    bool Wait(int timeoutMs = 8000) {
        auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (Clock::now() < end) {
            ReadSome(10);
            if (::waitpid(leader, &status, WNOHANG) == leader) {
                ended = true;
                ReadFor(50);
                return true;
            }
        }
        return false;
    }
    int ExitCode() const { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
    termios Modes() const {
        termios t{};
        ::tcgetattr(master, &t);
        return t;
    }
};

}  // namespace testkit
