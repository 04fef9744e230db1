// Small helpers for the menu and main-program tests: running a program with
// a headless key script, reading its snapshots, and scratch folders.
#pragma once
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Runs a program as a child process with its input and output tied to files, and turns what it
// leaves behind into values a test can compare. A test usually makes a TempDir, names the program
// with Bin, and passes both to Run, which hands back the exit status and the captured text. Screen
// contents take a separate path: ReadSnaps parses a snapshot file into Snap grids, addressed by
// row and column from 1. The TempDir has to outlive every run and read that uses its folder.
extern char** environ;

namespace testkit {

// VOSK_BIN, when set, takes precedence over the build folder. VOSK_BINARY_DIR has to be a string
// literal, since it is joined to "/bin" at compile time.
inline std::string Bin(const std::string& name) {
    const char* dir = std::getenv("VOSK_BIN");
    return std::string(dir != nullptr ? dir : VOSK_BINARY_DIR "/bin") + "/" + name;
}

// A file that cannot be opened reads as an empty string; use Exists to tell the two apart. Binary
// mode keeps CR LF pairs as they are.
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

// A fresh scratch folder, removed at the end of the test.
struct TempDir {
    // Empty when the folder could not be made; the destructor then removes nothing. Pass a TempDir
    // by reference, because a copy would delete the same folder when it goes out of scope.
    std::string path;
    TempDir() {
        const char* tmp = std::getenv("TMPDIR");
        // mkdtemp replaces the six X's in place, so the template must be a writable buffer.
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
    // Both files sit in dir while the program runs and are deleted afterwards, so a later listing
    // shows only the program's own files. Pass dir as an absolute path: the child opens these
    // names after changing into it.
    std::string inPath = dir + "/.stdin", outPath = dir + "/.stdout";
    WriteFile(inPath, input);
    pid_t pid = ::fork();
    if (pid == 0) {
        // Status 126 means the folder could not be entered, 127 that the program could not be
        // started.
        if (::chdir(dir.c_str()) != 0) ::_exit(126);
        for (const std::string& e : env) {
            // Splits at the first "=", so "A=b=c" sets A to "b=c".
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
            // Set in the child only, leaving the test process unlimited. It covers the captured
            // output as well as the program's own files.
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
        // execv needs the closing null and does not search PATH, so argv[0] must be a path such as
        // Bin returns.
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // An exit with 3 gives 3; a death by signal 11 gives 139.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = ReadFile(outPath);
    ::unlink(inPath.c_str());
    ::unlink(outPath.c_str());
    return result;
}

// One snapshot of the headless console: 80 glyphs (UTF-8) and attributes per row.
struct Snap {
    int rows = 0;
    std::string header;
    std::vector<std::vector<std::string>> glyphs;  // [row - 1][col - 1]
    std::vector<std::vector<int>> attrs;           // [row - 1][col - 1]

    // Stops at column 80, so Text(1, 78, 5) returns three glyphs. The result can have more bytes
    // than columns, since a glyph may take up to four.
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
        // The lead byte gives the length of the UTF-8 sequence: 0xE2 starts three bytes, which
        // stay together as one column.
        size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        out.push_back(line.substr(i, n));
        i += n;
    }
    return out;
}

// Each snapshot is a header line, then one line of glyphs per row, then one line of attributes per
// row. Lines outside a snapshot are skipped.
inline std::vector<Snap> ReadSnaps(const std::string& path) {
    std::vector<Snap> snaps;
    std::istringstream in(ReadFile(path));
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("--- snap ", 0) != 0) continue;
        Snap s;
        s.header = line;
        size_t at = line.find(" rows ");
        // The 6 steps over " rows " to the number; a header without it means 25 rows.
        s.rows = at == std::string::npos ? 25 : std::atoi(line.c_str() + at + 6);
        for (int r = 0; r < s.rows && std::getline(in, line); ++r) s.glyphs.push_back(SplitGlyphs(line));
        for (int r = 0; r < s.rows && std::getline(in, line); ++r) {
            std::vector<int> a;
            // Two hex digits per cell: "1F07" gives 31 and 7.
            for (size_t i = 0; i + 1 < line.size(); i += 2)
                a.push_back(std::stoi(line.substr(i, 2), nullptr, 16));
            s.attrs.push_back(a);
        }
        snaps.push_back(s);
    }
    return snaps;
}

// A final newline adds no empty line, but blank lines inside the text are kept: "a\n\nb\n" gives
// three entries.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
}

}  // namespace testkit
