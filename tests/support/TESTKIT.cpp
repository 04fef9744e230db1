// The compiled part of the test kit (TESTKIT.h): every helper that is not
// a template or a class, compiled once with optimisation for all the test
// programs and their drivers.
#include "TESTKIT.h"

#include <dirent.h>
#include <spawn.h>

#include <algorithm>
#include <filesystem>
#include <iterator>

namespace testkit {

namespace {

// The folder named by the variable, else the build's folder of that name.
std::string BuildFolder(const char* variable, const std::string& name) {
    // The variable's value is used as it stands, without a check that the folder exists.
    const char* dir = std::getenv(variable);
    if (dir != nullptr) return dir;
    return BuildDir() + "/" + name;
}

}  // namespace

// The path is a macro set when the kit is compiled, so it does not depend on the folder the tests
// run from.
std::string BuildDir() { return VOSK_BINARY_DIR; }

bool Sanitized() {
#ifdef VOSK_SANITIZED
    return true;
#else
    return false;
#endif
}

std::string BinDir() { return BuildFolder("VOSK_BIN", "bin"); }

std::string Bin(const std::string& name) { return BinDir() + "/" + name; }

std::string LibDir() { return BuildFolder("VOSK_LIB", "lib"); }

// Makes one shell word of s. A single quote cannot stand inside single quotes, so each one closes
// the quoting, adds an escaped quote and opens it again: a'b becomes 'a'\''b'.
std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The command goes through the shell, so it may hold pipes and redirections, and file names in it
// need Quote. Standard error is not captured unless the command redirects it. The status is -1 if
// the command could not start or was ended by a signal.
std::string Shell(const std::string& command, int* status) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (p == nullptr) {
        if (status != nullptr) *status = -1;
        return out;
    }
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // pclose waits for the command to end, so its status is known only after the output has been
    // read.
    int st = ::pclose(p);
    if (status != nullptr) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return out;
}

// Runs argv without a shell, so its elements need no quoting, and looks the program up on the
// PATH. Standard error is thrown away. A program that cannot be run gives status 127; if no pipe
// can be made, *status is left unchanged.
std::string Capture(const std::vector<std::string>& argv, int* status) {
    int fds[2];
    if (::pipe(fds) != 0) return "";
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 1);
        // The child reads end of file at once instead of taking input meant for the test program.
        int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 2);
        ::close(fds[0]);
        ::close(fds[1]);
        // exec takes pointers to non-const text but does not change it. The null pointer marks the
        // end of the list.
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    // The parent has closed its own write end by now. With it open, the read below would never see
    // end of file.
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    ::close(fds[0]);
    // The wait comes after the reading: a child with more output than the pipe holds would block,
    // and waiting first would then never end.
    int st = 0;
    ::waitpid(pid, &st, 0);
    if (status != nullptr) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return out;
}

// Two capital digits for each byte, with the separator between bytes but not at the ends: the
// bytes 10 and 255 with a blank give "0A FF".
std::string Hex(const void* bytes, size_t n, const std::string& separator) {
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    const unsigned char* b = static_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < n; ++i) {
        if (i > 0) s += separator;
        // The bytes are unsigned, so the shift gives 0 to 15: 0x3C picks digits 3 and 12, "3C".
        s += digits[b[i] >> 4];
        s += digits[b[i] & 15];
    }
    return s;
}

std::string Hex(const std::string& bytes, const std::string& separator) {
    return Hex(bytes.data(), bytes.size(), separator);
}

// Writes the bytes as decimal numbers with commas: ESC followed by "[" gives "27,91". The unsigned
// loop variable keeps bytes above 127 from turning negative.
std::string Codes(const std::string& key) {
    std::string s;
    for (unsigned char c : key) {
        if (!s.empty()) s += ',';
        s += std::to_string(c);
    }
    return s;
}

// A file that cannot be opened gives an empty string, just as an empty file does. Use Exists where
// the difference matters. Binary mode leaves the bytes unchanged.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces earlier content. The folder must already exist, as it is not created here.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Folders count as well. stat follows links, so a link whose target is gone counts as missing.
bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Changes this process's own environment, which programs started later inherit. The variables that
// are unset could otherwise carry over from the caller's shell.
void UseHeadlessConsole(const char* now) {
    ::setenv("VOSK_CONSOLE", "headless", 1);
    ::setenv("VOSK_SCREEN", "/dev/null", 1);
    ::unsetenv("VOSK_KEYS");
    ::unsetenv("VOSK_HANDOVER");
    ::unsetenv("VOSK_MOUSE");
    // A null now leaves VOSK_NOW as it was.
    if (now != nullptr) ::setenv("VOSK_NOW", now, 1);
}

// Includes hidden files but not "." and "..". A folder that cannot be opened gives an empty list.
std::vector<std::string> Names(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return names;
    while (dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
    }
    ::closedir(d);
    // readdir promises no order, so the sort lets tests compare the list directly.
    std::sort(names.begin(), names.end());
    return names;
}

TempDir::~TempDir() {
    // An object without a folder has nothing to remove.
    if (path.empty()) return;
    // This form of remove_all reports errors in the variable instead of throwing, which a
    // destructor must not do.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

void CopyLibrary(const std::string& dir) {
    for (const char* name : {"VOSK15.QSL", "VOSK15.QFL"})
        WriteFile(dir + "/" + name, ReadFile(LibDir() + "/" + name));
}

namespace {

// Starts argv in dir with the environment changes of Run and the standard
// files given; the pid, or -1 with *status 126 (no folder) or 127 (cannot run).
pid_t Spawn(const std::vector<std::string>& argv, const std::string& dir, const std::vector<std::string>& env,
            const std::string& inPath, const std::string& outPath, int* status) {
    // Builds the new environment in two steps: the inherited entries that env does not name, then
    // the entries of env. The test's own environment stays as it is.
    std::vector<std::string> entries;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const std::string& change : env)
            if (change.substr(0, change.find('=')) == name) replaced = true;
        if (!replaced) entries.push_back(entry);
    }
    // An entry with nothing after "=" is left out, so "PATH=" removes PATH: its "=" is at 4, and 5
    // is not below the size 5.
    for (const std::string& change : env)
        if (change.find('=') + 1 < change.size()) entries.push_back(change);
    std::vector<char*> envp;
    // envp points into the strings of entries, so entries must not change from here until the
    // spawn.
    for (std::string& e : entries) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    struct stat st;
    // Checked first so that a missing folder gives 126, as it does in the forked child of Run, and
    // not the 127 of a program that cannot run.
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        *status = 126;
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in the order added, so the paths after this one are resolved inside dir.
    // That is why dir should be absolute: inPath and outPath already begin with it.
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Added after descriptor 1 is opened, so both streams share one file and one position and
    // their output stays in sequence.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    // posix_spawn returns the error number itself. args[0] has to be a path, as the PATH is not
    // searched.
    int failed = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        *status = 127;
        return -1;
    }
    return pid;
}

}  // namespace

// Runs argv in dir, waits for it to end and returns its status with standard output and standard
// error together. A negative fileSizeLimit means no limit.
RunResult Run(const std::vector<std::string>& argv, const std::string& dir,
                     const std::vector<std::string>& env, const std::string& input,
                     long fileSizeLimit) {
    RunResult result;
    // Both files lie in the program's own folder while it runs and are removed afterwards, so
    // tests that list the folder later do not find them.
    std::string inPath = dir + "/.stdin", outPath = dir + "/.stdout";
    WriteFile(inPath, input);
    pid_t pid = -1;
    if (fileSizeLimit < 0) {
        // Without a size limit the program is spawned rather than forked: a
        // fork copies the whole address space of the test, which under the
        // sanitizers is most of the cost of a short run.
        pid = Spawn(argv, dir, env, inPath, outPath, &result.status);
        // Spawn has already set the status to 126 or 127, and there is no child to wait for.
        if (pid < 0) {
            ::unlink(inPath.c_str());
            return result;
        }
    } else {
        // The size limit and the ignored signal have to be set in the child before the program
        // starts, and posix_spawn has no action for a limit.
        pid = ::fork();
    }
    // Spawn returned a positive pid or Run has already returned, so only a forked child enters
    // here.
    if (pid == 0) {
        if (::chdir(dir.c_str()) != 0) ::_exit(126);
        for (const std::string& e : env) {
            size_t eq = e.find('=');
            std::string name = e.substr(0, eq), value = e.substr(eq + 1);
            // An empty value removes the variable, the same rule as in Spawn.
            if (value.empty())
                ::unsetenv(name.c_str());
            else
                ::setenv(name.c_str(), value.c_str(), 1);
        }
        if (fileSizeLimit >= 0) {
            // Writes past the limit then fail instead of killing the program.
            ::signal(SIGXFSZ, SIG_IGN);
            // Set in the child alone, so the test can still write files of any size. The program
            // inherits both the limit and the ignored signal.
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
    // A program ended by a signal gives 128 plus its number, as shells do: signal 11 becomes 139.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = ReadFile(outPath);
    ::unlink(inPath.c_str());
    ::unlink(outPath.c_str());
    return result;
}

// Row and col count from 1, and length counts characters, not bytes. The text stops at column 80,
// so column 78 with length 8 gives three characters.
std::string Snap::Text(int row, int col, int length) const {
    std::string s;
    for (int c = col; c < col + length && c <= 80; ++c) s += glyphs[row - 1][c - 1];
    return s;
}

std::vector<std::string> SplitGlyphs(const std::string& line) {
    std::vector<std::string> out;
    for (size_t i = 0; i < line.size();) {
        unsigned char c = static_cast<unsigned char>(line[i]);
        // The first byte gives the length of a UTF-8 character: the box line U+2502 begins with
        // 0xE2 and takes three bytes. The input must be valid UTF-8 for the pieces to be right.
        size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        out.push_back(line.substr(i, n));
        i += n;
    }
    return out;
}

// A snapshot is a header line, then its rows of text, then as many rows of attributes. The
// header's row count decides how many lines belong to each part.
std::vector<Snap> ParseSnaps(const std::string& text) {
    std::vector<Snap> snaps;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // Lines outside a snapshot are skipped until the next header.
        if (line.rfind("--- snap ", 0) != 0) continue;
        Snap s;
        s.header = line;
        size_t at = line.find(" rows ");
        // The number starts six characters on, after " rows ". A header without it means 25 rows.
        s.rows = at == std::string::npos ? 25 : std::atoi(line.c_str() + at + 6);
        at = line.find(" cursor ");
        if (at != std::string::npos) {
            std::sscanf(line.c_str() + at, " cursor %d,%d", &s.cursorRow, &s.cursorCol);
            s.cursorVisible = line.find(" visible", at) != std::string::npos;
        }
        // If the text ends early the loops stop, and the snapshot is kept with the rows read so
        // far.
        for (int r = 0; r < s.rows && std::getline(in, line); ++r) {
            s.text.push_back(line);
            s.glyphs.push_back(SplitGlyphs(line));
        }
        for (int r = 0; r < s.rows && std::getline(in, line); ++r) {
            s.attrText.push_back(line);
            std::vector<int> a;
            // Two hex digits make one cell: "1F30" gives 31 and 48. A single digit left at the end
            // is passed over.
            for (size_t i = 0; i + 1 < line.size(); i += 2)
                a.push_back(std::stoi(line.substr(i, 2), nullptr, 16));
            s.attrs.push_back(a);
        }
        snaps.push_back(s);
    }
    return snaps;
}

// A missing file gives no snapshots, so tests check the size before they use an element.
std::vector<Snap> ReadSnaps(const std::string& path) { return ParseSnaps(ReadFile(path)); }

// A newline at the end adds no empty line, but blank lines inside are kept: "a\n\nb\n" gives
// three.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
}

// Removes blanks only, not tabs or newlines. Text of nothing but blanks gives an empty string.
std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

std::string RTrim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// User and system time of a process together, in clock ticks, or -1 when its stat file cannot be
// read.
long CpuTicks(const std::string& pid) {
    std::ifstream in("/proc/" + pid + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The program name stands in parentheses and may itself hold blanks or a ")", so the last ")"
    // is the place to count from. The fields start two characters after it.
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

bool HaveTmux() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

// Follows tmux's own rule for the place of its sockets: for user 1000 without TMUX_TMPDIR it is
// /tmp/tmux-1000/ and the name. An empty variable counts as unset.
std::string TmuxSocketPath(const std::string& socket) {
    const char* tmp = std::getenv("TMUX_TMPDIR");
    return std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/tmux-" + std::to_string(::getuid()) +
           "/" + socket;
}

}  // namespace testkit
