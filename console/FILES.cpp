// File access by handle, record files and the system error state.
//
// Every operation clears the error state when it starts and leaves a
// non-zero code in it when it fails.  Failures of the operating system keep
// their errno value as the code; the failures this module detects itself
// use the codes of ErrorCodes below (all above the errno range).  Nothing
// here throws, prompts or stops the program.
//
// Handles are small numbers from 5 up, given out lowest first and reused
// after close; each maps to a file descriptor.  Writes go straight to the
// descriptor with write(2) and are flushed to disk with fsync when a file is
// flushed or closed, so that a crash loses nothing that was written; a file
// marked as scratch (temporary files, report output) is never flushed.
// Read-only mappings of a whole file are plain mmap(2) of its descriptor.
#include "CONSOLE.h"
#include "FILES.h"
#include "SETTINGS.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Codes of the failures found by this module rather than by the system.
enum ErrorCodes : int {
    BadName = 1001,        // empty name, too long, or holding a NUL byte
    BadHandle = 1002,      // not a handle of an open file (0..4 included)
    ShortRead = 1003,      // fewer bytes left than asked, or end of file
    LineTooLong = 1004,    // no line end within the buffer
    EmptyBuffer = 1005,    // nothing to read into
    NoMatch = 1006,        // no file matches the name
    ReadOnlyFile = 1007,   // the file may not be written
    FileVanished = 1008,   // the open file no longer exists in any folder
    BadRecord = 1009,      // record number or record length out of range
    BadArgument = 1010,    // a negative position or count
    TooLarge = 1011,       // a size that does not fit in 32 bits
};

// The reading operations (FileExists, FileSize, FileOpen, LoadImage) take
// names of at most 64 characters; the writing and record operations, which
// tools also use with longer paths, only refuse names that cannot be paths.
constexpr size_t kMaxShortName = 64;
constexpr int kFirstHandle = 5;
constexpr int kMaxHandle = 32767;

int gError = 0;

// Handle table: gFiles[h - kFirstHandle] is the file of handle h (fd -1
// when free).  dirty: written since the last fsync, so that closing a file
// that was only read costs no disk flush; written: written at all.
struct OpenFile {
    int fd = -1;
    bool dirty = false;
    bool written = false;
    bool scratch = false;  // never flushed to disk
    std::string path;      // the path it was opened under
};
std::vector<OpenFile> gFiles;

// Read-only mappings of whole files.  One that nobody uses any more is kept
// (the last one given up) so that the next stage reading the same unchanged
// file (same device, inode, size and time of change) maps nothing again.
struct Mapping {
    const char* address = nullptr;
    int32_t length = 0;
    dev_t device = 0;
    ino_t inode = 0;
    struct timespec changed = {};
    int users = 0;
};
std::vector<Mapping> gMappings;

void Fail(int code) { gError = code ? code : BadArgument; }
void FailErrno() { Fail(errno ? errno : EIO); }

bool NameUsable(std::string_view name, size_t limit) {
    return !name.empty() && name.size() <= limit &&
           name.find('\0') == std::string_view::npos;
}

OpenFile* EntryOf(int handle) {
    if (handle < kFirstHandle) return nullptr;
    size_t i = static_cast<size_t>(handle - kFirstHandle);
    return i < gFiles.size() && gFiles[i].fd >= 0 ? &gFiles[i] : nullptr;
}

int FdOf(int handle) {
    OpenFile* f = EntryOf(handle);
    return f ? f->fd : -1;
}

// Marks a handle as written to, before the write is tried (a failed write
// may still have changed the file).
void MarkWritten(int handle) {
    if (OpenFile* f = EntryOf(handle)) f->dirty = f->written = true;
}

int AddHandle(int fd, const std::string& path) {
    OpenFile entry;
    entry.fd = fd;
    entry.path = path;
    for (size_t i = 0; i < gFiles.size(); ++i) {
        if (gFiles[i].fd < 0) {
            gFiles[i] = entry;
            return static_cast<int>(i) + kFirstHandle;
        }
    }
    if (gFiles.size() >= static_cast<size_t>(kMaxHandle - kFirstHandle + 1)) return -1;
    gFiles.push_back(entry);
    return static_cast<int>(gFiles.size()) - 1 + kFirstHandle;
}

void RemoveHandle(int handle) {
    if (OpenFile* f = EntryOf(handle)) *f = OpenFile{};
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// Names in a directory ("" = the current one), sorted; false when it cannot
// be read (errno set).
bool ReadDirectory(const std::string& dir, std::vector<std::string>& names) {
    names.clear();
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return false;
    // A folder removed while it is the current one can still be opened, but
    // it is gone: searching it is a failure, not an empty result.
    struct stat st;
    if (fstat(dirfd(d), &st) == 0 && st.st_nlink == 0) {
        closedir(d);
        errno = ENOENT;
        return false;
    }
    errno = 0;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(std::move(n));
        errno = 0;
    }
    int readErr = errno;
    closedir(d);
    std::sort(names.begin(), names.end());
    errno = readErr;
    return readErr == 0;
}

std::string JoinPath(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

// Splits a resolved path into its directory ("" for the current one) and
// last component.
void SplitPath(const std::string& path, std::string& dir, std::string& last) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        dir.clear();
        last = path;
    } else {
        dir = path.substr(0, slash == 0 ? 1 : slash);
        last = path.substr(slash + 1);
    }
}

// "*" any run of characters, "?" one character, without regard to case.
// "NAME.*" also matches "NAME" without extension (so "*.*" is every file).
bool WildMatch(std::string_view pattern, std::string_view name) {
    size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' ||
                    std::tolower(static_cast<unsigned char>(pattern[p])) ==
                        std::tolower(static_cast<unsigned char>(name[n])))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    if (p == pattern.size()) return true;
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
        name.find('.') == std::string_view::npos)
        return WildMatch(pattern.substr(0, pattern.size() - 2), name);
    return false;
}

bool HasWildcards(std::string_view s) {
    return s.find_first_of("*?") != std::string_view::npos;
}

// The files (not directories) matching a name that may hold wildcards in
// its last component, as full paths, sorted.  False when the directory
// cannot be searched (errno set).
bool MatchingFiles(std::string_view name, std::vector<std::string>& out,
                   std::vector<std::string>* bareNames = nullptr) {
    out.clear();
    std::string norm(name);
    std::replace(norm.begin(), norm.end(), '\\', '/');
    if (norm.size() >= 2 && std::isalpha(static_cast<unsigned char>(norm[0])) && norm[1] == ':')
        norm.erase(0, 2);
    std::string dirPart, pattern;
    SplitPath(norm, dirPart, pattern);
    if (!HasWildcards(pattern)) {
        std::string path = ResolveName(name);
        struct stat st;
        if (stat(path.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) {
                out.push_back(path);
                if (bareNames) {
                    std::string d, l;
                    SplitPath(path, d, l);
                    bareNames->push_back(l);
                }
            }
            return true;
        }
        if (errno == ENOENT) {
            // A missing file is no failure; a missing folder is.
            std::string d, l;
            SplitPath(path, d, l);
            struct stat ds;
            if (stat(d.empty() ? "." : d.c_str(), &ds) == 0 && S_ISDIR(ds.st_mode) &&
                ds.st_nlink > 0)
                return true;
            errno = ENOENT;
        }
        return false;
    }
    std::string dir = dirPart.empty() ? std::string() : ResolveName(dirPart);
    std::vector<std::string> names;
    if (!ReadDirectory(dir, names)) return false;
    for (const std::string& n : names) {
        if (!WildMatch(pattern, n)) continue;
        std::string path = JoinPath(dir, n);
        struct stat st;
        if (stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
        out.push_back(path);
        if (bareNames) bareNames->push_back(n);
    }
    return true;
}

// ---- The fault switch (tests) ------------------------------------------------
// VOSK_FAIL (and VOSK_FAIL_WRITE, the shorthand for write:N), read at the
// first operation that can fail by it; the syntax is at the top of FILES.h.

enum class FaultOp { Read, Write, Open, Flush, Rename, Count };
constexpr const char* kFaultOpNames[] = {"read", "write", "open", "flush", "rename"};
constexpr int kFaultDefaultErrno[] = {EIO, ENOSPC, EACCES, EIO, EACCES};

struct NamedErrno {
    const char* name;
    int value;
};
constexpr NamedErrno kFaultErrnos[] = {
    {"ENOSPC", ENOSPC}, {"EIO", EIO},       {"EACCES", EACCES}, {"EROFS", EROFS},
    {"EDQUOT", EDQUOT}, {"EMFILE", EMFILE}, {"ENOENT", ENOENT}, {"EBUSY", EBUSY},
    {"EXDEV", EXDEV},   {"EPERM", EPERM},   {"EINTR", EINTR},   {"EFBIG", EFBIG},
    {"KILL", -1},
};
// The "error" KILL: the process ends itself with SIGKILL at that operation.
constexpr int kKillProcess = -1;

struct FaultRule {
    FaultOp op;
    long at = 0;         // the Nth operation of its kind, from 1
    bool onward = false; // "N+": the Nth and every later one
    int err = 0;
};

struct FaultSwitch {
    bool loaded = false;
    std::vector<FaultRule> rules;
    std::string countsFile;  // VOSK_FAIL_COUNTS
    long counts[static_cast<int>(FaultOp::Count)] = {};
};
FaultSwitch gFaults;

// Writes the counts for VOSK_FAIL_COUNTS at the end of the process (not
// through this module, so that the writing counts nothing).
void WriteFaultCounts() {
    if (gFaults.countsFile.empty()) return;
    std::FILE* f = std::fopen(gFaults.countsFile.c_str(), "w");
    if (f == nullptr) return;
    for (int k = 0; k < static_cast<int>(FaultOp::Count); ++k)
        std::fprintf(f, "%s %ld\n", kFaultOpNames[k], gFaults.counts[k]);
    std::fclose(f);
}

[[noreturn]] void BadFaultSwitch(const std::string& text, const std::string& why) {
    std::fprintf(stderr, "VOSK_FAIL: \"%s\": %s\n", text.c_str(), why.c_str());
    std::fflush(stderr);
    std::_Exit(2);
}

bool ParseCount(std::string_view t, long& n) {
    if (t.empty() || t.size() > 9) return false;
    n = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    return n > 0;
}

// One item OP:N, OP:N+ or either followed by :ERRNO.
FaultRule ParseFaultItem(const std::string& text, std::string_view item) {
    size_t colon = item.find(':');
    if (colon == std::string_view::npos)
        BadFaultSwitch(text, "each item is OP:N (OP read, write, open, flush or rename)");
    std::string_view opName = item.substr(0, colon), rest = item.substr(colon + 1);
    FaultRule rule{FaultOp::Count};
    for (int k = 0; k < static_cast<int>(FaultOp::Count); ++k)
        if (opName == kFaultOpNames[k]) rule.op = static_cast<FaultOp>(k);
    if (rule.op == FaultOp::Count)
        BadFaultSwitch(text, "unknown operation \"" + std::string(opName) +
                                 "\" (read, write, open, flush or rename)");
    rule.err = kFaultDefaultErrno[static_cast<int>(rule.op)];
    size_t second = rest.find(':');
    std::string_view count = rest.substr(0, second);
    if (!count.empty() && count.back() == '+') {
        rule.onward = true;
        count.remove_suffix(1);
    }
    if (!ParseCount(count, rule.at))
        BadFaultSwitch(text, "\"" + std::string(count) + "\" is not a count from 1");
    if (second != std::string_view::npos) {
        std::string_view name = rest.substr(second + 1);
        rule.err = 0;
        for (const NamedErrno& e : kFaultErrnos)
            if (name == e.name) rule.err = e.value;
        if (rule.err == 0) BadFaultSwitch(text, "unknown error name \"" + std::string(name) + "\"");
    }
    return rule;
}

void LoadFaultSwitch() {
    gFaults = FaultSwitch{};
    gFaults.loaded = true;
    const char* all = std::getenv("VOSK_FAIL");
    if (all != nullptr && *all != '\0') {
        std::string text = all;
        size_t from = 0;
        while (from <= text.size()) {
            size_t comma = text.find(',', from);
            if (comma == std::string::npos) comma = text.size();
            std::string_view item = std::string_view(text).substr(from, comma - from);
            if (!item.empty()) gFaults.rules.push_back(ParseFaultItem(text, item));
            from = comma + 1;
        }
    }
    const char* writes = std::getenv("VOSK_FAIL_WRITE");
    if (writes != nullptr && *writes != '\0')
        gFaults.rules.push_back(ParseFaultItem(writes, "write:" + std::string(writes)));
    const char* counts = std::getenv("VOSK_FAIL_COUNTS");
    if (counts != nullptr && *counts != '\0') {
        static bool registered = false;
        gFaults.countsFile = counts;
        if (!registered) std::atexit(WriteFaultCounts);
        registered = true;
    }
}

// Counts one operation of its kind; the errno to fail it with, or 0.
int InjectedFault(FaultOp op) {
    if (!gFaults.loaded) LoadFaultSwitch();
    if (gFaults.rules.empty() && gFaults.countsFile.empty()) return 0;
    long n = ++gFaults.counts[static_cast<int>(op)];
    for (const FaultRule& r : gFaults.rules) {
        if (r.op != op || (n != r.at && !(r.onward && n > r.at))) continue;
        if (r.err == kKillProcess) {
            // Killed as a power cut would find it: nothing after this runs.
            ::kill(::getpid(), SIGKILL);
            std::_Exit(137);
        }
        return r.err;
    }
    return 0;
}

// Opens path (retrying an interrupted open; never the controlling terminal,
// never inherited by a program started later): the descriptor, or -1 with
// the error state set.
int OpenPath(const std::string& path, int flags, mode_t mode) {
    int fd;
    do {
        fd = open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) FailErrno();
    return fd;
}

// The handle of an open descriptor: -1 (the descriptor closed, the error
// state set) when no handle is free.
int HandleOf(int fd, const std::string& path) {
    int handle = AddHandle(fd, path);
    if (handle < 0) {
        Fail(EMFILE);
        close(fd);
    }
    return handle;
}

// Whether a name may be opened at all: false (the error state set) for an
// unusable name, or when the fault switch fails this open.
bool MayOpen(std::string_view name, size_t nameLimit) {
    if (!NameUsable(name, nameLimit)) {
        Fail(BadName);
        return false;
    }
    if (int err = InjectedFault(FaultOp::Open)) {
        Fail(err);
        return false;
    }
    return true;
}

// Opens a path and enters it in the handle table.  Directories are refused,
// and so is writing to a regular file that carries no write permission for
// anyone (the read-only attribute), even for a user whom the system would
// let write it.
int OpenChecked(const std::string& path, int flags) {
    // A read-only file is refused before it is opened: opening it to be cut
    // would cut it first for a user the system lets write anything.
    struct stat before;
    if ((flags & O_TRUNC) != 0 && stat(path.c_str(), &before) == 0 && S_ISREG(before.st_mode) &&
        (before.st_mode & 0222) == 0) {
        Fail(ReadOnlyFile);
        return -1;
    }
    int fd = OpenPath(path, flags, 0666);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        FailErrno();
        close(fd);
        return -1;
    }
    if (S_ISDIR(st.st_mode)) {
        Fail(EISDIR);
        close(fd);
        return -1;
    }
    if ((flags & O_ACCMODE) != O_RDONLY && S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0) {
        Fail(ReadOnlyFile);
        close(fd);
        return -1;
    }
    return HandleOf(fd, path);
}

// OpenChecked for a name.  exact: the name is used as spelled, with no look
// for another spelling of it in the folder.
int OpenHandle(std::string_view name, int flags, size_t nameLimit, bool exact = false) {
    if (!MayOpen(name, nameLimit)) return -1;
    return OpenChecked(exact ? std::string(name) : ResolveName(name), flags);
}

// Reads up to count bytes, at offset at (or at the current position when at
// is negative), retrying interrupted and short reads until end of file.
// Returns the number read, or -1 on a read error (the bytes read before it
// are in buf; *got tells how many).
ssize_t ReadLoop(int fd, char* buf, size_t count, off_t at, size_t* got) {
    NoteFileWork();
    if (int err = InjectedFault(FaultOp::Read)) {
        errno = err;
        *got = 0;
        return -1;
    }
    size_t done = 0;
    while (done < count) {
        ssize_t r = at < 0 ? read(fd, buf + done, count - done)
                           : pread(fd, buf + done, count - done, at + static_cast<off_t>(done));
        if (r < 0) {
            if (errno == EINTR) continue;
            *got = done;
            return -1;
        }
        if (r == 0) break;
        done += static_cast<size_t>(r);
    }
    *got = done;
    return static_cast<ssize_t>(done);
}

ssize_t ReadFully(int fd, char* buf, size_t count, size_t* got) { return ReadLoop(fd, buf, count, -1, got); }

ssize_t PreadFully(int fd, char* buf, size_t count, off_t at) {
    size_t got = 0;
    return ReadLoop(fd, buf, count, at, &got);
}

// True when an open regular file has lost its last name (its folder was
// removed, or it was deleted): what is written there can never be read back.
bool Vanished(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 0;
}

bool WriteFully(int fd, const char* data, size_t count, const off_t* at) {
    NoteFileWork();
    if (int err = InjectedFault(FaultOp::Write)) {
        Fail(err);
        return false;
    }
    if (Vanished(fd)) {
        Fail(FileVanished);
        return false;
    }
    size_t done = 0;
    while (done < count) {
        ssize_t w = at ? pwrite(fd, data + done, count - done, *at + static_cast<off_t>(done))
                       : write(fd, data + done, count - done);
        if (w < 0) {
            if (errno == EINTR) continue;
            FailErrno();
            return false;
        }
        if (w == 0) {
            Fail(EIO);
            return false;
        }
        done += static_cast<size_t>(w);
    }
    return true;
}

// fsync, where the descriptor supports it (pipes and character devices do
// not, which is no failure).
bool SyncFd(int fd) {
    if (int err = InjectedFault(FaultOp::Flush)) {
        Fail(err);
        return false;
    }
    if (fsync(fd) == 0) return true;
    if (errno == EINVAL || errno == EROFS || errno == ENOTSUP) return true;
    FailErrno();
    return false;
}

bool LengthOf(int fd, off_t& length) {
    struct stat st;
    if (fstat(fd, &st) != 0) {
        FailErrno();
        return false;
    }
    length = st.st_size;
    return true;
}

// The descriptor behind a handle, or -1 with the error state set.
int CheckedFd(int handle) {
    int fd = FdOf(handle);
    if (fd < 0) Fail(BadHandle);
    return fd;
}

// The descriptor of a handle about to be written at (or cut to) a position,
// marked as written; -1 with the error state set for a handle that is not
// open or a negative position.
int FdToWriteAt(int handle, int32_t position) {
    int fd = CheckedFd(handle);
    if (fd < 0) return -1;
    if (position < 0) {
        Fail(BadArgument);
        return -1;
    }
    MarkWritten(handle);
    return fd;
}

// Reads exactly count bytes into address, at a position (or the current one
// when at is negative); fewer bytes left set the error state.
void ReadExactly(int handle, void* address, int32_t count, off_t at) {
    int fd = CheckedFd(handle);
    if (fd < 0) return;
    if (count <= 0 || address == nullptr) {
        Fail(EmptyBuffer);
        return;
    }
    size_t got = 0;
    if (ReadLoop(fd, static_cast<char*>(address), static_cast<size_t>(count), at, &got) < 0) {
        FailErrno();
        return;
    }
    if (got < static_cast<size_t>(count)) Fail(ShortRead);
}

}  // namespace

// ---- The error state ------------------------------------------------------

int DosError() { return gError != 0 ? -1 : 0; }
void SetDosError(int code) { gError = static_cast<int16_t>(code); }
int DosErrorCode() { return gError; }

// ---- Names -----------------------------------------------------------------

std::string ResolveName(std::string_view name) {
    std::string s(name);
    std::replace(s.begin(), s.end(), '\\', '/');
    if (s.size() >= 2 && std::isalpha(static_cast<unsigned char>(s[0])) && s[1] == ':')
        s.erase(0, 2);
    if (s.empty()) return s;
    bool absolute = s[0] == '/';
    bool trailingSlash = s.size() > 1 && s.back() == '/';
    std::string out = absolute ? "/" : "";
    bool searching = true;  // false once a component is missing altogether
    size_t pos = 0;
    while (pos <= s.size()) {
        size_t next = s.find('/', pos);
        if (next == std::string::npos) next = s.size();
        std::string comp = s.substr(pos, next - pos);
        pos = next + 1;
        if (comp.empty()) continue;
        std::string candidate = JoinPath(out, comp);
        if (searching && comp != "." && comp != "..") {
            struct stat st;
            if (lstat(candidate.c_str(), &st) != 0) {
                std::vector<std::string> names;
                bool found = false;
                if (ReadDirectory(out, names)) {
                    for (const std::string& n : names) {
                        if (EqualNoCase(n, comp)) {
                            candidate = JoinPath(out, n);
                            found = true;
                            break;
                        }
                    }
                }
                if (!found) searching = false;
            }
        }
        out = candidate;
    }
    if (out.empty()) out = absolute ? "/" : ".";
    if (trailingSlash && out.back() != '/') out += '/';
    return out;
}

// ---- The file operations ----------------------------------------------------

int FileExists(std::string_view name) {
    gError = 0;
    if (!NameUsable(name, kMaxShortName)) {
        Fail(BadName);
        return 0;
    }
    std::vector<std::string> files;
    if (!MatchingFiles(name, files)) {
        FailErrno();
        return 0;
    }
    return files.empty() ? 0 : -1;
}

int32_t FileSize(std::string_view name) {
    gError = 0;
    if (!NameUsable(name, kMaxShortName)) {
        Fail(BadName);
        return -1;
    }
    std::vector<std::string> files;
    if (!MatchingFiles(name, files)) {
        FailErrno();
        return -1;
    }
    if (files.empty()) {
        Fail(NoMatch);
        return -1;
    }
    struct stat st;
    if (stat(files.front().c_str(), &st) != 0) {
        FailErrno();
        return -1;
    }
    if (st.st_size > INT32_MAX) {
        Fail(TooLarge);
        return -1;
    }
    return static_cast<int32_t>(st.st_size);
}

void FileOpen(std::string_view name, int& handle) {
    gError = 0;
    handle = OpenHandle(name, O_RDWR, kMaxShortName);
}

void FileClose(int handle) {
    gError = 0;
    int fd = CheckedFd(handle);
    if (fd < 0) return;
    OpenFile file = *EntryOf(handle);
    RemoveHandle(handle);
    // Data written to a file that has since lost its folder are lost.
    bool vanished = file.written && Vanished(fd);
    if (file.dirty && !file.scratch) SyncFd(fd);
    if (close(fd) != 0 && errno != EINTR && gError == 0) FailErrno();
    if (vanished && gError == 0) Fail(FileVanished);
}

void FileSeek(int handle, int32_t position) {
    gError = 0;
    int fd = CheckedFd(handle);
    if (fd < 0) return;
    if (position < 0) {
        Fail(BadArgument);
        return;
    }
    if (lseek(fd, position, SEEK_SET) < 0) FailErrno();
}

void FileRead(int handle, std::string& buffer) {
    gError = 0;
    int fd = CheckedFd(handle);
    if (fd < 0) return;
    if (buffer.empty()) {
        Fail(EmptyBuffer);
        return;
    }
    size_t got = 0;
    if (ReadFully(fd, buffer.data(), buffer.size(), &got) < 0) {
        FailErrno();
        return;
    }
    if (got < buffer.size()) Fail(ShortRead);
}

void FileReadFar(int handle, void* address, int32_t count) {
    gError = 0;
    ReadExactly(handle, address, count, -1);
}

int32_t FileLength(int handle) {
    gError = 0;
    int fd = CheckedFd(handle);
    if (fd < 0) return -1;
    off_t length;
    if (!LengthOf(fd, length)) return -1;
    if (length > INT32_MAX) {
        Fail(TooLarge);
        return -1;
    }
    return static_cast<int32_t>(length);
}

std::string FileLineInput(int handle, std::string& buffer) {
    gError = 0;
    int fd = CheckedFd(handle);
    if (fd < 0) return std::string();
    if (buffer.empty()) {
        Fail(EmptyBuffer);
        return std::string();
    }
    off_t start = lseek(fd, 0, SEEK_CUR);
    if (start < 0) {
        FailErrno();
        return std::string();
    }
    size_t got = 0;
    if (ReadFully(fd, buffer.data(), buffer.size(), &got) < 0) {
        FailErrno();
        return std::string();
    }
    if (got == 0) {
        Fail(ShortRead);
        return std::string();
    }
    std::string line;
    size_t cr = std::string_view(buffer.data(), got).find('\r');
    if (cr != std::string_view::npos) {
        line.assign(buffer.data(), cr);
        // A CR LF pair ends every line: the next read starts after both.
        if (lseek(fd, start + static_cast<off_t>(cr) + 2, SEEK_SET) < 0) FailErrno();
    } else {
        line.assign(buffer.data(), got);
        if (got == buffer.size()) Fail(LineTooLong);
    }
    if (!line.empty() && line.back() == 26) line.pop_back();
    return line;
}

void LoadImage(std::string_view name, std::vector<uint8_t>& memory) {
    gError = 0;
    memory.clear();
    int handle = OpenHandle(name, O_RDONLY, kMaxShortName);
    if (handle < 0) return;
    int fd = FdOf(handle);
    char header[7];
    size_t got = 0;
    if (ReadFully(fd, header, sizeof header, &got) < 0) {
        FailErrno();
    } else if (got < sizeof header) {
        Fail(ShortRead);
    } else {
        memory.resize(65535);
        size_t n = 0;
        if (ReadFully(fd, reinterpret_cast<char*>(memory.data()), memory.size(), &n) < 0)
            FailErrno();
        memory.resize(n);
    }
    RemoveHandle(handle);
    close(fd);
}

int PrinterReady(int port) {
    // Answers from the destination; the error state is left alone.
    if (port < 1 || port > 3) return 0;
    Destination d = PortDestination("Lpt" + std::to_string(port) + ":");
    return DestinationReady(d) ? -1 : 0;
}

// ---- Writing ---------------------------------------------------------------

void FileCreateOrOpen(std::string_view name, int& handle) {
    gError = 0;
    handle = OpenHandle(name, O_RDWR | O_CREAT, PATH_MAX);
}

void FileCreate(std::string_view name, int& handle) {
    gError = 0;
    handle = OpenHandle(name, O_RDWR | O_CREAT | O_TRUNC, PATH_MAX);
}

void FileCreateFresh(std::string_view name, int& handle) {
    gError = 0;
    handle = -1;
    if (!NameUsable(name, PATH_MAX)) {
        Fail(BadName);
        return;
    }
    std::string path = ResolveName(name);
    struct stat st;
    // Only a plain file of this program's own user, under this name alone,
    // that it may write: anything else is opened and cut as FileCreate does.
    bool fresh = lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 &&
                 st.st_uid == geteuid() && (st.st_mode & 0200) != 0 && access(path.c_str(), W_OK) == 0;
    if (fresh) {
        if (int err = InjectedFault(FaultOp::Open)) {
            Fail(err);
            return;
        }
        if (unlink(path.c_str()) == 0) {
            // Made anew with the old file's permissions.  O_EXCL: a name that
            // something else put there in the meantime is not followed.
            const mode_t mode = st.st_mode & 0777;
            int fd = OpenPath(path, O_RDWR | O_CREAT | O_EXCL, mode);
            if (fd >= 0) {
                if (fchmod(fd, mode) != 0) {
                    FailErrno();
                    close(fd);
                    return;
                }
                handle = HandleOf(fd, path);
                return;
            }
            if (errno != EEXIST) return;  // the error state is set
            gError = 0;  // a name put there meanwhile: opened and cut below
        }
    }
    handle = OpenHandle(name, O_RDWR | O_CREAT | O_TRUNC, PATH_MAX);
}

void FileCreateExact(std::string_view name, int& handle) {
    gError = 0;
    handle = -1;
    if (name.find_first_of("/\\") != std::string_view::npos) {
        Fail(BadName);
        return;
    }
    if (!MayOpen(name, PATH_MAX)) return;
    // Mostly the file is not there (scratch files are removed after each
    // run): one made here is a new plain file of this program's, with
    // nothing to cut and nothing to look at first.
    std::string path(name);
    int fd = OpenPath(path, O_RDWR | O_CREAT | O_EXCL, 0666);
    if (fd >= 0) {
        handle = HandleOf(fd, path);
        return;
    }
    if (gError != EEXIST) return;
    gError = 0;
    handle = OpenChecked(path, O_RDWR | O_CREAT | O_TRUNC);
}

void FileOpenRead(std::string_view name, int& handle) {
    gError = 0;
    handle = OpenHandle(name, O_RDONLY, PATH_MAX);
}

void FileWrite(int handle, std::string_view data) {
    gError = 0;
    int fd = CheckedFd(handle);
    if (fd < 0) return;
    MarkWritten(handle);
    WriteFully(fd, data.data(), data.size(), nullptr);
}

int32_t FilePosition(int handle) {
    gError = 0;
    int fd = CheckedFd(handle);
    if (fd < 0) return -1;
    off_t at = lseek(fd, 0, SEEK_CUR);
    if (at < 0) {
        FailErrno();
        return -1;
    }
    if (at > INT32_MAX) {
        Fail(TooLarge);
        return -1;
    }
    return static_cast<int32_t>(at);
}

void FileTruncate(int handle, int32_t length) {
    gError = 0;
    int fd = FdToWriteAt(handle, length);
    if (fd < 0) return;
    int r;
    do {
        r = ftruncate(fd, length);
    } while (r != 0 && errno == EINTR);
    if (r != 0) FailErrno();
}

void FileDelete(std::string_view name) {
    gError = 0;
    if (!NameUsable(name, 4096)) {
        Fail(BadName);
        return;
    }
    std::string path = ResolveName(name);
    if (unlink(path.c_str()) == 0) return;
    // A folder is not deleted: the system refuses it with one of two errors.
    const int err = errno;
    struct stat st;
    if ((err == EISDIR || err == EPERM) && lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        Fail(EISDIR);
        return;
    }
    Fail(err);
}

void FileRename(std::string_view from, std::string_view to) {
    gError = 0;
    if (!NameUsable(from, PATH_MAX) || !NameUsable(to, PATH_MAX)) {
        Fail(BadName);
        return;
    }
    std::string src = ResolveName(from);
    std::string dst = ResolveName(to);
    if (int err = InjectedFault(FaultOp::Rename)) {
        Fail(err);
        return;
    }
    if (rename(src.c_str(), dst.c_str()) != 0) FailErrno();
}

// ---- Descriptors of the caller's own ------------------------------------------

namespace {

// Whether the fault switch fails this operation; errno is then set.
bool Injected(FaultOp op) {
    int err = InjectedFault(op);
    if (err != 0) errno = err;
    return err != 0;
}

// The system call, again while a signal interrupts it; -1 with errno set
// when the fault switch fails it instead.  Reads and writes are file work.
template <class Call>
auto Counted(FaultOp op, Call call) -> decltype(call()) {
    if (op == FaultOp::Read || op == FaultOp::Write) NoteFileWork();
    if (Injected(op)) return -1;
    decltype(call()) result;
    do {
        result = call();
    } while (result < 0 && errno == EINTR);
    return result;
}

}  // namespace

int CountedOpen(const char* path, int flags, unsigned mode) {
    return Counted(FaultOp::Open, [&] { return open(path, flags, static_cast<mode_t>(mode)); });
}

long CountedRead(int fd, void* buffer, size_t count) {
    return Counted(FaultOp::Read, [&] { return read(fd, buffer, count); });
}

long CountedPread(int fd, void* buffer, size_t count, int64_t at) {
    return Counted(FaultOp::Read, [&] { return pread(fd, buffer, count, static_cast<off_t>(at)); });
}

long CountedWrite(int fd, const void* data, size_t count) {
    return Counted(FaultOp::Write, [&] { return write(fd, data, count); });
}

int CountedFsync(int fd) {
    if (Injected(FaultOp::Flush)) return -1;
    return fsync(fd);
}

int CountedRename(const char* from, const char* to) {
    if (Injected(FaultOp::Rename)) return -1;
    return rename(from, to);
}

void FileFlush(int handle) {
    gError = 0;
    int fd = CheckedFd(handle);
    if (fd < 0) return;
    OpenFile* file = EntryOf(handle);
    if (file->written && Vanished(fd)) {
        Fail(FileVanished);
        return;
    }
    if (file->dirty && !file->scratch && SyncFd(fd)) file->dirty = false;
}

std::string FileNameOf(int handle) {
    OpenFile* f = EntryOf(handle);
    return f ? f->path : std::string();
}

void FileReadAt(int handle, int32_t position, void* address, int32_t count) {
    gError = 0;
    if (position < 0) {
        Fail(BadArgument);
        return;
    }
    ReadExactly(handle, address, count, position);
}

void FileWriteAt(int handle, int32_t position, std::string_view data) {
    gError = 0;
    int fd = FdToWriteAt(handle, position);
    if (fd < 0) return;
    const off_t at = position;
    WriteFully(fd, data.data(), data.size(), &at);
}

void FileFlushFolder(std::string_view folder) {
    gError = 0;
    const std::string path = folder.empty() ? std::string(".") : std::string(folder);
    int fd = OpenPath(path, O_RDONLY | O_DIRECTORY, 0);
    if (fd < 0) return;
    SyncFd(fd);
    close(fd);
}

void FileMarkScratch(int handle) {
    gError = 0;
    if (CheckedFd(handle) < 0) return;
    EntryOf(handle)->scratch = true;
}

const char* FileMapRead(int handle, int32_t& length) {
    gError = 0;
    length = 0;
    int fd = CheckedFd(handle);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        FailErrno();
        return nullptr;
    }
    if (st.st_size <= 0 || st.st_size > INT32_MAX) {
        Fail(st.st_size <= 0 ? ShortRead : TooLarge);
        return nullptr;
    }
    for (Mapping& m : gMappings)
        if (m.device == st.st_dev && m.inode == st.st_ino && m.length == st.st_size &&
            m.changed.tv_sec == st.st_mtim.tv_sec && m.changed.tv_nsec == st.st_mtim.tv_nsec) {
            ++m.users;
            length = m.length;
            return m.address;
        }
    // Marked for large pages: what the system reads from the disk for this
    // mapping comes in pieces of a large page each, which later mappings of
    // the file (every report run) map and unmap at a small part of the cost
    // of small pages.  Populated at once: the callers read the file through
    // from end to end.
    const size_t bytes = static_cast<size_t>(st.st_size);
    void* at = mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE, fd, 0);
    if (at == MAP_FAILED) {
        FailErrno();
        return nullptr;
    }
    madvise(at, bytes, MADV_HUGEPAGE);  // a hint: without it the mapping works the same
    if (madvise(at, bytes, MADV_POPULATE_READ) != 0) {
        // A system without the populating advice: mapped again, populated.
        munmap(at, bytes);
        at = mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (at == MAP_FAILED) {
            FailErrno();
            return nullptr;
        }
    }
    Mapping m;
    m.address = static_cast<const char*>(at);
    m.length = static_cast<int32_t>(st.st_size);
    m.device = st.st_dev;
    m.inode = st.st_ino;
    m.changed = st.st_mtim;
    m.users = 1;
    gMappings.push_back(m);
    length = m.length;
    return m.address;
}

void FileUnmap(const char* address, int32_t length) {
    if (address == nullptr || length <= 0) return;
    for (Mapping& m : gMappings)
        if (m.address == address && m.users > 0) --m.users;
    // The mapping last given up stays for the next stage of the same run;
    // older unused ones go.
    for (size_t i = 0; i < gMappings.size();) {
        Mapping& m = gMappings[i];
        if (m.users == 0 && m.address != address) {
            munmap(const_cast<char*>(m.address), static_cast<size_t>(m.length));
            gMappings.erase(gMappings.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

namespace {

// flock(LOCK_EX), waiting or not: -1 when taken, 0 with the error state set
// (kFileInUse when another open holds it and wait is false).
int LockHandle(int handle, bool wait) {
    gError = 0;
    int fd = CheckedFd(handle);
    if (fd < 0) return 0;
    int r;
    do {
        r = flock(fd, wait ? LOCK_EX : LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    if (r == 0) return -1;
    if (errno == EWOULDBLOCK)
        Fail(kFileInUse);
    else
        FailErrno();
    return 0;
}

}  // namespace

int FileLock(int handle) { return LockHandle(handle, false); }

int FileLockWait(int handle) { return LockHandle(handle, true); }

int FileLockFree(std::string_view name) {
    gError = 0;
    if (!NameUsable(name, 4096)) {
        Fail(BadName);
        return 0;
    }
    std::string path = ResolveName(name);
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return errno == ENOENT ? -1 : (FailErrno(), 0);
    int r;
    do {
        r = flock(fd, LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    bool inUse = r != 0 && errno == EWOULDBLOCK;
    close(fd);
    if (inUse) Fail(kFileInUse);
    return inUse ? 0 : -1;
}

void CloseAllFiles() {
    gError = 0;
    int firstError = 0;
    for (size_t i = 0; i < gFiles.size(); ++i) {
        if (gFiles[i].fd < 0) continue;
        FileClose(static_cast<int>(i) + kFirstHandle);
        if (gError != 0 && firstError == 0) firstError = gError;
    }
    gFiles.clear();
    gError = firstError;
}

std::vector<std::string> ListFiles(std::string_view pattern) {
    gError = 0;
    std::vector<std::string> paths, names;
    if (!NameUsable(pattern, PATH_MAX)) {
        Fail(BadName);
        return names;
    }
    if (!MatchingFiles(pattern, paths, &names)) {
        FailErrno();
        names.clear();
    }
    std::sort(names.begin(), names.end());
    return names;
}

// ---- Record files ------------------------------------------------------------

bool OpenRecordFile(RecordFile& file, std::string_view name, int recordLength, bool create) {
    gError = 0;
    file = RecordFile{};
    if (recordLength <= 0) {
        Fail(BadRecord);
        return false;
    }
    int handle = OpenHandle(name, create ? (O_RDWR | O_CREAT) : O_RDWR, PATH_MAX);
    if (handle < 0) return false;
    file.handle = handle;
    file.recordLength = recordLength;
    return true;
}

int32_t RecordCount(const RecordFile& file) {
    gError = 0;
    int fd = CheckedFd(file.handle);
    if (fd < 0) return 0;
    if (file.recordLength <= 0) {
        Fail(BadRecord);
        return 0;
    }
    off_t length;
    if (!LengthOf(fd, length)) return 0;
    off_t count = length / file.recordLength;
    if (count > INT32_MAX) {
        Fail(TooLarge);
        return 0;
    }
    return static_cast<int32_t>(count);
}

bool ReadRecord(const RecordFile& file, int32_t k, std::string& record) {
    gError = 0;
    int fd = CheckedFd(file.handle);
    if (fd < 0) return false;
    if (file.recordLength <= 0 || k < 1) {
        Fail(BadRecord);
        return false;
    }
    record.assign(static_cast<size_t>(file.recordLength), ' ');
    off_t at = static_cast<off_t>(k - 1) * file.recordLength;
    ssize_t got = PreadFully(fd, record.data(), record.size(), at);
    if (got < 0) {
        FailErrno();
        return false;
    }
    // Only whole records exist: a partial record at the end reads as none.
    if (static_cast<size_t>(got) < record.size()) {
        Fail(ShortRead);
        return false;
    }
    return true;
}

bool WriteRecord(const RecordFile& file, int32_t k, std::string_view record) {
    gError = 0;
    int fd = CheckedFd(file.handle);
    if (fd < 0) return false;
    if (file.recordLength <= 0 || k < 1) {
        Fail(BadRecord);
        return false;
    }
    std::string bytes(record.substr(0, static_cast<size_t>(file.recordLength)));
    bytes.resize(static_cast<size_t>(file.recordLength), ' ');
    off_t at = static_cast<off_t>(k - 1) * file.recordLength;
    MarkWritten(file.handle);
    return WriteFully(fd, bytes.data(), bytes.size(), &at);
}

int32_t AppendRecord(const RecordFile& file, std::string_view record) {
    int32_t count = RecordCount(file);
    if (gError != 0) return 0;
    if (count == INT32_MAX) {
        Fail(TooLarge);
        return 0;
    }
    // The new record goes at the next whole-record position, over any
    // partial record left at the end.
    return WriteRecord(file, count + 1, record) ? count + 1 : 0;
}

void CloseRecordFile(RecordFile& file) {
    if (file.handle >= 0) {
        FileClose(file.handle);
    } else {
        gError = 0;
    }
    file = RecordFile{};
}

void ReloadFaultSwitch() { LoadFaultSwitch(); }
