// The fault switch: the counts of every read, write, open, flush and rename
// made through the file modules (and through the Counted calls on the
// caller's own descriptors), and the failure the switch asks for at a given
// count.  Inert, and costing one test per operation, when neither VOSK_FAIL,
// VOSK_FAIL_WRITE nor VOSK_FAIL_COUNTS is set.  The syntax is in FAULTSW.h.
#include "CONSOLE.h"
#include "FAULTSW.h"
#include "FILEBASE.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

using namespace filebase;

namespace {

// VOSK_FAIL (and VOSK_FAIL_WRITE, the shorthand for write:N), read at the
// first operation that can fail by it; the syntax is at the top of FAULTSW.h.
constexpr const char* kFaultOpNames[] = {"read", "write", "open", "flush", "rename"};
constexpr int kFaultDefaultErrno[] = {EIO, ENOSPC, EACCES, EIO, EACCES};

// The "error" KILL: the process ends itself with SIGKILL at that operation
// (a value apart from every errno and from kShortWriteFault).
constexpr int kKillProcess = -2;

struct NamedErrno {
    const char* name;
    int value;
};
constexpr NamedErrno kFaultErrnos[] = {
    {"ENOSPC", ENOSPC}, {"EIO", EIO},       {"EACCES", EACCES}, {"EROFS", EROFS},
    {"EDQUOT", EDQUOT}, {"EMFILE", EMFILE}, {"ENOENT", ENOENT}, {"EBUSY", EBUSY},
    {"EXDEV", EXDEV},   {"EPERM", EPERM},   {"EINTR", EINTR},   {"EFBIG", EFBIG},
    {"KILL", kKillProcess},
};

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
        if (name == "SHORT") {
            if (rule.op != FaultOp::Write) BadFaultSwitch(text, "only a write can be cut SHORT");
            rule.err = kShortWriteFault;
        }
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

}  // namespace

namespace filebase {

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

}  // namespace filebase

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
    // A write cut short writes half its bytes and says so by its count; the
    // next write to the same descriptor then finds the disk full.
    static int shortFd = -1;
    NoteFileWork();
    int fault = InjectedFault(FaultOp::Write);
    if (fault == 0 && fd == shortFd) fault = ENOSPC;
    shortFd = -1;
    if (fault != 0 && fault != kShortWriteFault) {
        errno = fault;
        return -1;
    }
    if (fault == kShortWriteFault) {
        count /= 2;
        shortFd = fd;
    }
    long result;
    do {
        result = write(fd, data, count);
    } while (result < 0 && errno == EINTR);
    return result;
}

int CountedFsync(int fd) {
    if (Injected(FaultOp::Flush)) return -1;
    return fsync(fd);
}

int CountedRename(const char* from, const char* to) {
    if (Injected(FaultOp::Rename)) return -1;
    return rename(from, to);
}

void ReloadFaultSwitch() { LoadFaultSwitch(); }
