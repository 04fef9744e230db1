// Installation settings and the printer and serial port destinations.
//
// VOSK15.INI (in the practice folder, its name matched without regard to
// case) holds KEY=VALUE lines; blanks around key and value are dropped, keys
// are matched without regard to case, and lines that are empty or start with
// "#" are comments.  Known keys: CITY, STATE, ZIP, LPT1..LPT3, COM1..COM4,
// BACKUPDIR, PRINTTIMEOUT (seconds), INVOICELIMIT (a whole number).  A line
// without "=", with an unknown key, with a destination that cannot be used
// or with a number out of its range is ignored and reported once in
// SettingsWarnings.
//
// Port destinations are written "file:PATH", "device:PATH", "command:ARGS"
// or "pdf:FOLDER".  Without a setting, "Lpt<n>:" is the file LPT<n>.PRN and
// "Com<n>:" the file COM<n>.TXT, both in the practice folder, so that output
// sent to a port is never lost and can be looked at.
//
// A command destination is started directly from its argument list (blanks
// separate arguments, double quotes group them), never through a shell, so
// nothing in the output or in a name can change what runs.
#include "SETTINGS.h"
#include "FILES.h"
#include "PRINTWAIT.h"
#include "TEXTLIB.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr const char* kSettingsFile = "VOSK15.INI";
constexpr long kDefaultStringSpace = 60000;
// Of what a command writes to its standard error, this much goes into the
// error text when it fails.
constexpr size_t kErrorTextBytes = 300;

struct Settings {
    bool loaded = false;
    std::map<std::string, std::string> values;  // upper-case key -> value
    std::vector<std::string> warnings;
};

Settings gSettings;
PdfRenderer gPdfRenderer = nullptr;

// For each running command destination (by process id): its name for the
// error text and the unnamed file that collects its standard error.
struct RunningCommand {
    std::string name;
    int errFd = -1;
};
std::map<int, RunningCommand> gCommands;

std::string Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return std::string(s.substr(b, e - b));
}

bool IsPortKey(const std::string& key) {
    return key == "LPT1" || key == "LPT2" || key == "LPT3" || key == "COM1" ||
           key == "COM2" || key == "COM3" || key == "COM4";
}

bool IsKnownKey(const std::string& key) {
    return key == "CITY" || key == "STATE" || key == "ZIP" || key == "BACKUPDIR" ||
           key == "PRINTTIMEOUT" || key == "INVOICELIMIT" || IsPortKey(key);
}

// A number of seconds: 1 .. 86400, digits only.
bool IsSeconds(const std::string& value) {
    if (value.empty() || value.size() > 5) return false;
    for (char c : value)
        if (c < '0' || c > '9') return false;
    const long n = std::strtol(value.c_str(), nullptr, 10);
    return n >= 1 && n <= 86400;
}

// Splits command arguments: blanks separate, double quotes group (the quotes
// themselves are dropped; "" is an empty argument).  False for an unclosed
// quote.
bool SplitArguments(std::string_view text, std::vector<std::string>& argv) {
    argv.clear();
    std::string current;
    bool inWord = false, quoted = false;
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inWord) argv.push_back(current);
            current.clear();
            inWord = false;
        } else {
            current += c;
            inWord = true;
        }
    }
    if (quoted) return false;
    if (inWord) argv.push_back(current);
    return true;
}

// Parses a destination value; false (with a reason) when it cannot be used.
bool ParseDestination(std::string_view value, Destination& d, std::string& why) {
    d = Destination{};
    // No file name or command argument can hold a NUL byte; the system
    // would see the text cut short at it.
    if (value.find('\0') != std::string_view::npos) {
        why = "the destination holds a NUL byte";
        return false;
    }
    size_t colon = value.find(':');
    if (colon == std::string_view::npos) {
        why = "a destination is file:PATH, device:PATH, command:ARGS or pdf:FOLDER";
        return false;
    }
    std::string kind = UpperCased(Trim(value.substr(0, colon)));
    std::string rest = Trim(value.substr(colon + 1));
    if (kind == "FILE" || kind == "DEVICE" || kind == "PDF") {
        // A file or folder named by a drive prefix alone ("C:") names none:
        // the prefix is dropped like that of every file name.
        if (rest.empty() || (kind != "DEVICE" && ResolveName(rest).empty())) {
            why = "the destination names no path";
            return false;
        }
        d.kind = kind == "FILE" ? Destination::File
                 : kind == "DEVICE" ? Destination::Device
                                    : Destination::Pdf;
        d.path = rest;
        return true;
    }
    if (kind == "COMMAND") {
        if (!SplitArguments(rest, d.argv)) {
            why = "the command has an unclosed quote";
            return false;
        }
        if (d.argv.empty() || d.argv[0].empty()) {
            why = "the destination names no command";
            return false;
        }
        d.kind = Destination::Command;
        return true;
    }
    why = "unknown destination kind \"" + Trim(value.substr(0, colon)) +
          "\" (use file:, device:, command: or pdf:)";
    return false;
}

void Load() {
    gSettings = Settings{};
    gSettings.loaded = true;
    std::string path = ResolveName(kSettingsFile);
    std::ifstream in(path, std::ios::binary);
    if (!in) return;  // no file: the built-in defaults
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (number == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
        std::string t = Trim(line);
        if (t.empty() || t[0] == '#') continue;
        std::string where = std::string(kSettingsFile) + " line " + std::to_string(number) + ": ";
        size_t eq = t.find('=');
        if (eq == std::string::npos) {
            gSettings.warnings.push_back(where + "no \"=\" in \"" + t + "\"; line ignored");
            continue;
        }
        std::string key = UpperCased(Trim(std::string_view(t).substr(0, eq)));
        std::string value = Trim(std::string_view(t).substr(eq + 1));
        if (!IsKnownKey(key)) {
            gSettings.warnings.push_back(where + "unknown setting \"" + Trim(t.substr(0, eq)) +
                                         "\"; line ignored");
            continue;
        }
        if (IsPortKey(key)) {
            Destination d;
            std::string why;
            if (!ParseDestination(value, d, why)) {
                gSettings.warnings.push_back(where + key + ": " + why + "; line ignored");
                continue;
            }
        }
        if (key == "PRINTTIMEOUT" && !IsSeconds(value)) {
            gSettings.warnings.push_back(where + key + ": \"" + value +
                                         "\" is not a number of seconds from 1 to 86400; line ignored");
            continue;
        }
        if (key == "INVOICELIMIT" &&
            (value.empty() || value.size() > 9 || value.find_first_not_of("0123456789") != std::string::npos)) {
            gSettings.warnings.push_back(where + key + ": \"" + value +
                                         "\" is not a whole number (0 for no limit); line ignored");
            continue;
        }
        gSettings.values[key] = value;
    }
}

const Settings& Current() {
    if (!gSettings.loaded) Load();
    return gSettings;
}

// The port key ("LPT1") for "Lpt1:", "LPT1", "lpt1:", ...; empty when the
// text names no port.
std::string PortKey(std::string_view port) {
    std::string key = UpperCased(Trim(port));
    if (!key.empty() && key.back() == ':') key.pop_back();
    return IsPortKey(key) ? key : std::string();
}

bool IsExecutableFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The program a command destination runs: a name with "/" as it stands,
// any other name looked up on PATH.  Empty when not found.
std::string FindCommand(const std::string& name) {
    if (name.find('/') != std::string::npos) return IsExecutableFile(name) ? name : std::string();
    const char* env = std::getenv("PATH");
    std::string pathList = env ? env : "/usr/local/bin:/usr/bin:/bin";
    size_t pos = 0;
    while (pos <= pathList.size()) {
        size_t next = pathList.find(':', pos);
        if (next == std::string::npos) next = pathList.size();
        std::string dir = pathList.substr(pos, next - pos);
        pos = next + 1;
        if (dir.empty()) dir = ".";
        std::string candidate = dir + "/" + name;
        if (IsExecutableFile(candidate)) return candidate;
    }
    return std::string();
}

bool IsWritableDirectory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           access(path.c_str(), W_OK | X_OK) == 0;
}

std::string ParentOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// An existing file that may be written (and carries write permission, so a
// file marked read-only counts as not writable even for the superuser), or a
// name that can be created in an existing, writable folder.
bool FileWritable(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return false;
        if (S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0) return false;
        return access(path.c_str(), W_OK) == 0;
    }
    return errno == ENOENT && IsWritableDirectory(ParentOf(path));
}

void SetText(std::string* errorText, const std::string& text) {
    if (errorText) *errorText = text;
}

std::string ErrnoText(int err) { return std::strerror(err); }

// Writes everything, without letting a closed pipe raise SIGPIPE: the
// signal is blocked for the write and a pending one taken away afterwards,
// so the write simply fails with EPIPE.
// command: the output of a command destination, whose full pipe is waited
// for within the command's time (ETIMEDOUT once it is up).
bool WriteAll(int fd, std::string_view bytes, const PortOutput* command = nullptr) {
    sigset_t pipeSet, oldSet;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSet, &oldSet);
    bool ok = true;
    size_t done = 0;
    int err = 0;
    while (done < bytes.size()) {
        // Counted by the fault switch, as every write of the file layer is.
        ssize_t w = CountedWrite(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0 && command != nullptr && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The command has not read what it was sent yet.
            auto it = gCommands.find(command->pid);
            const int wait = PrintWaitMs(command->startedMs, it != gCommands.end() ? it->second.name : "command");
            if (wait < 0) {
                err = ETIMEDOUT;
                ok = false;
                break;
            }
            pollfd p{fd, POLLOUT, 0};
            poll(&p, 1, wait);
            continue;
        }
        if (w < 0) {
            err = errno;
            ok = false;
            break;
        }
        if (w == 0) {
            err = EIO;
            ok = false;
            break;
        }
        done += static_cast<size_t>(w);
    }
    if (err == EPIPE) {
        sigset_t pending;
        sigpending(&pending);
        if (sigismember(&pending, SIGPIPE) && !sigismember(&oldSet, SIGPIPE)) {
            timespec zero{0, 0};
            sigtimedwait(&pipeSet, nullptr, &zero);
        }
    }
    pthread_sigmask(SIG_SETMASK, &oldSet, nullptr);
    errno = err;
    return ok;
}

std::string CommandName(const std::vector<std::string>& argv) {
    return argv.empty() ? std::string("command") : argv[0];
}

// Starts the command with its standard input the read end of a pipe, its
// standard output discarded (it must not write over the screen) and its
// standard error kept in an unnamed file for the error text.
bool StartCommand(const Destination& d, PortOutput& out, std::string* errorText) {
    std::string program = FindCommand(d.argv[0]);
    if (program.empty()) {
        SetText(errorText, "command not found: " + d.argv[0]);
        return false;
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        SetText(errorText, "cannot make a pipe: " + ErrnoText(errno));
        return false;
    }
    int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    int errFd = memfd_create("vosk-port-errors", MFD_CLOEXEC);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    if (devNull >= 0) posix_spawn_file_actions_adddup2(&actions, devNull, 1);
    if (errFd >= 0) posix_spawn_file_actions_adddup2(&actions, errFd, 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> args;
    for (const std::string& a : d.argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, program.c_str(), &actions, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    close(fds[0]);
    if (devNull >= 0) close(devNull);
    if (rc != 0) {
        close(fds[1]);
        if (errFd >= 0) close(errFd);
        SetText(errorText, "cannot start " + d.argv[0] + ": " + ErrnoText(rc));
        return false;
    }
    // Written without blocking, so that a command that does not read is
    // waited for only as long as it may take.
    fcntl(fds[1], F_SETFL, fcntl(fds[1], F_GETFL) | O_NONBLOCK);
    out.fd = fds[1];
    out.pid = pid;
    out.startedMs = PrintClockMs();
    gCommands[pid] = RunningCommand{CommandName(d.argv), errFd};
    return true;
}

// What the command wrote to its standard error, shortened, on one line.
std::string CommandErrors(int errFd) {
    if (errFd < 0) return std::string();
    char buf[kErrorTextBytes];
    ssize_t n = pread(errFd, buf, sizeof buf, 0);
    if (n <= 0) return std::string();
    std::string text(buf, static_cast<size_t>(n));
    for (char& c : text) {
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    }
    return Trim(text);
}

}  // namespace

// ---- Settings ----------------------------------------------------------------

std::string Setting(std::string_view key, std::string_view fallback) {
    const Settings& s = Current();
    std::string k = UpperCased(Trim(key));
    auto it = s.values.find(k);
    if (it != s.values.end()) return it->second;
    if (k == "BACKUPDIR") return "BACKUP";
    return std::string(fallback);
}

void ReloadSettings() { Load(); }

const std::vector<std::string>& SettingsWarnings() { return Current().warnings; }

// ---- Destinations --------------------------------------------------------------

Destination PortDestination(std::string_view port) {
    std::string key = PortKey(port);
    Destination d;
    if (key.empty()) return d;
    const Settings& s = Current();
    auto it = s.values.find(key);
    std::string why;
    if (it != s.values.end() && ParseDestination(it->second, d, why)) {
        if (d.kind == Destination::File || d.kind == Destination::Pdf) d.path = ResolveName(d.path);
        return d;
    }
    d = Destination{};
    d.kind = Destination::File;
    d.path = ResolveName(key + (key[0] == 'L' ? ".PRN" : ".TXT"));
    return d;
}

bool DestinationReady(const Destination& destination) {
    switch (destination.kind) {
        case Destination::File:
            return !destination.path.empty() && FileWritable(destination.path);
        case Destination::Device: {
            struct stat st;
            return !destination.path.empty() && stat(destination.path.c_str(), &st) == 0 &&
                   !S_ISDIR(st.st_mode) && access(destination.path.c_str(), W_OK) == 0;
        }
        case Destination::Command:
            return !destination.argv.empty() && !FindCommand(destination.argv[0]).empty();
        case Destination::Pdf: {
            // Pages can be made when there is a renderer and the folder
            // exists and can be written, or can be created.
            if (gPdfRenderer == nullptr || destination.path.empty()) return false;
            struct stat st;
            if (stat(destination.path.c_str(), &st) == 0) return IsWritableDirectory(destination.path);
            return errno == ENOENT && IsWritableDirectory(ParentOf(destination.path));
        }
        case Destination::None:
            break;
    }
    return false;
}

bool OpenPortOutput(std::string_view port, PortOutput& out, std::string* errorText) {
    out = PortOutput{};
    Destination d = PortDestination(port);
    switch (d.kind) {
        case Destination::None:
            SetText(errorText, "unknown port: " + std::string(port));
            return false;
        case Destination::File:
        case Destination::Device: {
            int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY;
            if (d.kind == Destination::File) flags |= O_CREAT | O_APPEND;
            int fd = CountedOpen(d.path.c_str(), flags, 0666);
            if (fd < 0) {
                SetText(errorText, "cannot open " + d.path + ": " + ErrnoText(errno));
                return false;
            }
            struct stat st;
            if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
                close(fd);
                SetText(errorText, "cannot open " + d.path + ": it is a folder");
                return false;
            }
            out.kind = d.kind;
            out.fd = fd;
            return true;
        }
        case Destination::Command:
            if (!StartCommand(d, out, errorText)) {
                out = PortOutput{};
                return false;
            }
            out.kind = Destination::Command;
            return true;
        case Destination::Pdf:
            if (gPdfRenderer == nullptr) {
                SetText(errorText, "no PDF renderer is available for " + d.path);
                return false;
            }
            out.kind = Destination::Pdf;
            out.folder = d.path;
            return true;
    }
    return false;
}

bool PortWrite(PortOutput& out, std::string_view bytes) {
    switch (out.kind) {
        case Destination::Pdf:
            out.pending.append(bytes);
            return true;
        case Destination::File:
        case Destination::Device:
            return out.fd >= 0 && WriteAll(out.fd, bytes);
        case Destination::Command:
            return out.fd >= 0 && WriteAll(out.fd, bytes, &out);
        default:
            return false;
    }
}

bool ClosePortOutput(PortOutput& out, std::string* errorText) {
    bool ok = true;
    switch (out.kind) {
        case Destination::File:
        case Destination::Device:
            if (out.fd >= 0) {
                if (out.kind == Destination::File && CountedFsync(out.fd) != 0 && errno != EINVAL) {
                    SetText(errorText, "cannot write the output: " + ErrnoText(errno));
                    ok = false;
                }
                if (close(out.fd) != 0 && errno != EINTR && ok) {
                    SetText(errorText, "cannot write the output: " + ErrnoText(errno));
                    ok = false;
                }
            }
            break;
        case Destination::Command: {
            if (out.fd >= 0) close(out.fd);
            RunningCommand cmd;
            auto it = gCommands.find(out.pid);
            if (it != gCommands.end()) {
                cmd = it->second;
                gCommands.erase(it);
            }
            int errFd = cmd.errFd;
            int status = 0;
            std::string name = cmd.name.empty() ? std::string("command") : cmd.name;
            std::string late;
            if (out.pid <= 0) {
                SetText(errorText, name + ": " + ErrnoText(ECHILD));
                ok = false;
            } else if (!WaitForCommand(out.pid, out.startedMs, name, status, late)) {
                SetText(errorText, late);
                ok = false;
            } else if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
                std::string text = name + " ended with status " + std::to_string(WEXITSTATUS(status));
                std::string errs = CommandErrors(errFd);
                if (!errs.empty()) text += ": " + errs;
                SetText(errorText, text);
                ok = false;
            } else if (WIFSIGNALED(status)) {
                SetText(errorText, name + " was stopped by signal " + std::to_string(WTERMSIG(status)));
                ok = false;
            }
            if (errFd >= 0) close(errFd);
            break;
        }
        case Destination::Pdf:
            if (gPdfRenderer == nullptr) {
                SetText(errorText, "no PDF renderer is available for " + out.folder);
                ok = false;
            } else {
                ok = gPdfRenderer(out.pending, out.folder, errorText);
            }
            break;
        default:
            SetText(errorText, "the port output is not open");
            ok = false;
            break;
    }
    out = PortOutput{};
    return ok;
}

void SetPdfRenderer(PdfRenderer renderer) { gPdfRenderer = renderer; }

long FreeStringSpace() {
    const char* env = std::getenv("VOSK_STRING_SPACE");
    if (env && *env) {
        char* end = nullptr;
        errno = 0;
        long v = std::strtol(env, &end, 10);
        if (errno == 0 && end && *end == '\0' && v >= 0) return v;
    }
    return kDefaultStringSpace;
}
