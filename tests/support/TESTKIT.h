// Helpers the test programs share: finding the built programs, running
// commands and programs, scratch folders, headless snapshots, a private tmux
// server and a program on a pseudo-terminal.  Header only; a test includes it
// by its path.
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

// The folder of the built programs: VOSK_BIN as the test runner sets it,
// else bin/ of the build the test was compiled in.
inline std::string BinDir() {
    const char* dir = std::getenv("VOSK_BIN");
    if (dir != nullptr) return dir;
#ifdef VOSK_BINARY_DIR
    return VOSK_BINARY_DIR "/bin";
#else
    return "bin";
#endif
}

inline std::string Bin(const std::string& name) { return BinDir() + "/" + name; }

// The folder of the compiled application library: VOSK_LIB as the test
// runner sets it, else lib/ of the build the test was compiled in.
inline std::string LibDir() {
    const char* dir = std::getenv("VOSK_LIB");
    if (dir != nullptr) return dir;
#ifdef VOSK_BINARY_DIR
    return VOSK_BINARY_DIR "/lib";
#else
    return "lib";
#endif
}

// s as one word of a shell command line.
inline std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs a shell command line and returns its standard output; status (when
// given) gets its exit status, or -1 when it did not exit.
inline std::string Shell(const std::string& command, int* status = nullptr) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (p == nullptr) {
        if (status != nullptr) *status = -1;
        return out;
    }
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    int st = ::pclose(p);
    if (status != nullptr) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return out;
}

// Runs a program (looked up on PATH) without a shell, standard input and
// error on /dev/null, and returns its standard output; status as for Shell.
inline std::string Capture(const std::vector<std::string>& argv, int* status = nullptr) {
    int fds[2];
    if (::pipe(fds) != 0) return "";
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 1);
        int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 2);
        ::close(fds[0]);
        ::close(fds[1]);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    ::close(fds[0]);
    int st = 0;
    ::waitpid(pid, &st, 0);
    if (status != nullptr) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return out;
}

// Upper-case hexadecimal of bytes, two digits a byte, separator between.
inline std::string Hex(const void* bytes, size_t n, const std::string& separator = "") {
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    const unsigned char* b = static_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < n; ++i) {
        if (i > 0) s += separator;
        s += digits[b[i] >> 4];
        s += digits[b[i] & 15];
    }
    return s;
}

inline std::string Hex(const std::string& bytes, const std::string& separator = "") {
    return Hex(bytes.data(), bytes.size(), separator);
}

// The byte values of a key in decimal, separated by commas ("0,59" for F1).
inline std::string Codes(const std::string& key) {
    std::string s;
    for (unsigned char c : key) {
        if (!s.empty()) s += ',';
        s += std::to_string(c);
    }
    return s;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Sets the environment for a test program that opens the console in
// process: the headless backend with a mouse, no key script, snapshots
// thrown away, and (when now is given) the virtual clock at that moment.
inline void UseHeadlessConsole(const char* now = nullptr) {
    ::setenv("VOSK_CONSOLE", "headless", 1);
    ::setenv("VOSK_SCREEN", "/dev/null", 1);
    ::unsetenv("VOSK_KEYS");
    ::unsetenv("VOSK_HANDOVER");
    ::unsetenv("VOSK_MOUSE");
    if (now != nullptr) ::setenv("VOSK_NOW", now, 1);
}

// A fresh scratch folder, removed at the end of the test.
struct TempDir {
    std::string path;
    TempDir() {
        const char* tmp = std::getenv("TMPDIR");
        std::string templ = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/vosk-test-XXXXXX";
        char* made = ::mkdtemp(templ.data());
        path = made != nullptr ? made : "";
    }
    ~TempDir() {
        if (path.empty()) return;
        pid_t pid = ::fork();
        if (pid == 0) {
            ::execlp("rm", "rm", "-rf", path.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status;
        if (pid > 0) ::waitpid(pid, &status, 0);
    }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
};

// Copies the compiled screen and form library (VOSK15.QSL, VOSK15.QFL)
// into a practice folder.
inline void CopyLibrary(const std::string& dir) {
    for (const char* name : {"VOSK15.QSL", "VOSK15.QFL"})
        WriteFile(dir + "/" + name, ReadFile(LibDir() + "/" + name));
}

struct RunResult {
    int status = -1;  // exit status, or 128 + signal
    std::string out;  // standard output and standard error
};

// Runs argv in dir with extra environment entries ("NAME=value"; "NAME="
// alone removes the variable), standard input from input, and waits.  A
// fileSizeLimit (bytes) makes every write past it fail as on a full disk.
inline RunResult Run(const std::vector<std::string>& argv, const std::string& dir,
                     const std::vector<std::string>& env, const std::string& input = "",
                     long fileSizeLimit = -1) {
    RunResult result;
    std::string inPath = dir + "/.stdin", outPath = dir + "/.stdout";
    WriteFile(inPath, input);
    pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(dir.c_str()) != 0) ::_exit(126);
        for (const std::string& e : env) {
            size_t eq = e.find('=');
            std::string name = e.substr(0, eq), value = e.substr(eq + 1);
            if (value.empty())
                ::unsetenv(name.c_str());
            else
                ::setenv(name.c_str(), value.c_str(), 1);
        }
        if (fileSizeLimit >= 0) {
            // Writes past the limit then fail instead of killing the program.
            ::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        int in = ::open(inPath.c_str(), O_RDONLY);
        int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(out, 2);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = ReadFile(outPath);
    ::unlink(inPath.c_str());
    ::unlink(outPath.c_str());
    return result;
}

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

    std::string Text(int row, int col, int length) const {
        std::string s;
        for (int c = col; c < col + length && c <= 80; ++c) s += glyphs[row - 1][c - 1];
        return s;
    }
    std::string Row(int row) const { return Text(row, 1, 80); }
    int Attr(int row, int col) const { return attrs[row - 1][col - 1]; }
    bool SameCells(const Snap& o) const { return glyphs == o.glyphs && attrs == o.attrs; }
};

inline std::vector<std::string> SplitGlyphs(const std::string& line) {
    std::vector<std::string> out;
    for (size_t i = 0; i < line.size();) {
        unsigned char c = static_cast<unsigned char>(line[i]);
        size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        out.push_back(line.substr(i, n));
        i += n;
    }
    return out;
}

// The snapshots in the text of a snapshot file.
inline std::vector<Snap> ParseSnaps(const std::string& text) {
    std::vector<Snap> snaps;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("--- snap ", 0) != 0) continue;
        Snap s;
        s.header = line;
        size_t at = line.find(" rows ");
        s.rows = at == std::string::npos ? 25 : std::atoi(line.c_str() + at + 6);
        at = line.find(" cursor ");
        if (at != std::string::npos) {
            std::sscanf(line.c_str() + at, " cursor %d,%d", &s.cursorRow, &s.cursorCol);
            s.cursorVisible = line.find(" visible", at) != std::string::npos;
        }
        for (int r = 0; r < s.rows && std::getline(in, line); ++r) {
            s.text.push_back(line);
            s.glyphs.push_back(SplitGlyphs(line));
        }
        for (int r = 0; r < s.rows && std::getline(in, line); ++r) {
            s.attrText.push_back(line);
            std::vector<int> a;
            for (size_t i = 0; i + 1 < line.size(); i += 2)
                a.push_back(std::stoi(line.substr(i, 2), nullptr, 16));
            s.attrs.push_back(a);
        }
        snaps.push_back(s);
    }
    return snaps;
}

inline std::vector<Snap> ReadSnaps(const std::string& path) { return ParseSnaps(ReadFile(path)); }

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
}

inline std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

inline std::string RTrim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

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
inline long CpuTicks(const std::string& pid) {
    std::ifstream in("/proc/" + pid + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(stat.substr(close + 2));
    std::string f;
    long utime = 0, stime = 0;
    // Fields after the name start at 3 (state); utime is 14, stime 15.
    for (int i = 3; i <= 15 && fields >> f; ++i) {
        if (i == 14) utime = std::stol(f);
        if (i == 15) stime = std::stol(f);
    }
    return utime + stime;
}

inline bool HaveTmux() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

// The socket file a tmux server of that name leaves behind.
inline std::string TmuxSocketPath(const std::string& socket) {
    const char* tmp = std::getenv("TMUX_TMPDIR");
    return std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/tmux-" + std::to_string(::getuid()) +
           "/" + socket;
}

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
