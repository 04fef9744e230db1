// Running other programs.  A program is started from its argument list with
// posix_spawn, never through a shell, so nothing in a name or an argument can
// change what runs.  While the child runs the parent ignores the keyboard
// interrupt and quit signals (the child gets them), as a shell does.
//
// Terminal backend: the terminal is handed to the child (Suspend) and taken
// back and repainted afterwards (Resume).  Headless backend: the state of the
// key script, snapshots, clock and screen goes to the child through a state
// file named by VOSK_HANDOVER, and what the child leaves there is taken back.
#include <sched.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BACKEND.h"
#include "CONSOLE.h"
#include "PROCESS.h"
#include "SCREEN.h"

extern char** environ;

namespace {

bool IsExecutableFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

std::string OnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        if (dir.empty()) dir = ".";
        std::string candidate = dir + "/" + name;
        if (IsExecutableFile(candidate)) return candidate;
        start = end + 1;
    }
    return std::string();
}

// Spawns the program and waits; the exit status, 128 + the signal for a
// child killed by a signal, or -1 with errorText.
int SpawnAndWait(const std::string& path, const std::vector<std::string>& argv,
                 const std::vector<std::string>& extraEnv, std::string* errorText) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    std::vector<std::string> envStrings;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        bool replaced = false;
        for (const std::string& x : extraEnv) {
            size_t eq = x.find('=');
            if (std::strncmp(*e, x.c_str(), eq + 1) == 0) replaced = true;
        }
        if (!replaced) envStrings.emplace_back(*e);
    }
    for (const std::string& x : extraEnv) envStrings.push_back(x);
    std::vector<char*> envp;
    for (std::string& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);

    struct sigaction ignore {}, oldInt {}, oldQuit {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &oldInt);
    sigaction(SIGQUIT, &ignore, &oldQuit);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults, none;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGQUIT);
    sigaddset(&defaults, SIGPIPE);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    pid_t pid = -1;
    int rc = posix_spawn(&pid, path.c_str(), nullptr, &attr, args.data(), envp.data());
    posix_spawnattr_destroy(&attr);
    int result = -1;
    if (rc != 0) {
        if (errorText != nullptr) *errorText = path + ": " + std::strerror(rc);
    } else {
        int status = 0;
        pid_t w;
        do {
            w = ::waitpid(pid, &status, 0);
        } while (w < 0 && errno == EINTR);
        if (w < 0) {
            if (errorText != nullptr) *errorText = path + ": " + std::strerror(errno);
        } else if (WIFEXITED(status)) {
            result = WEXITSTATUS(status);
        } else if (WIFSIGNALED(status)) {
            result = 128 + WTERMSIG(status);
        }
    }
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
    return result;
}

}  // namespace

std::string ExecutableDir() {
    std::string buf(4096, '\0');
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return ".";
    buf.resize(static_cast<size_t>(n));
    size_t slash = buf.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return buf.substr(0, slash);
}

std::string FindProgram(const std::string& name) {
    if (name.empty()) return std::string();
    if (name.find('/') != std::string::npos) return IsExecutableFile(name) ? name : std::string();
    std::string beside = ExecutableDir() + "/" + name;
    if (IsExecutableFile(beside)) return beside;
    return OnPath(name);
}

std::string UserShell() {
    const char* shell = std::getenv("SHELL");
    return (shell != nullptr && *shell != '\0') ? shell : "/bin/sh";
}

int RunProgram(const std::vector<std::string>& argv, std::string* errorText) {
    if (argv.empty() || argv[0].empty()) {
        if (errorText != nullptr) *errorText = "no program named";
        return -1;
    }
    std::string path =
        argv[0].find('/') != std::string::npos
            ? (IsExecutableFile(argv[0]) ? argv[0] : std::string())
            : OnPath(argv[0]);
    if (path.empty()) {
        if (errorText != nullptr) *errorText = argv[0] + ": program not found";
        return -1;
    }

    Backend& backend = ActiveBackend();
    if (!ConsoleHeadless()) {
        ConsoleFlush(true);
        backend.Suspend();
        int status = SpawnAndWait(path, argv, {}, errorText);
        backend.Resume();
        return status;
    }

    // Headless: the child continues this program's script, clock and screen.
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                        "/vosk-handover-XXXXXX";
    int fd = ::mkstemp(templ.data());
    if (fd < 0) {
        if (errorText != nullptr) *errorText = templ + ": " + std::strerror(errno);
        return -1;
    }
    ::close(fd);
    std::string error;
    if (!HeadlessWriteHandover(templ, error)) {
        ::unlink(templ.c_str());
        if (errorText != nullptr) *errorText = error;
        return -1;
    }
    backend.Suspend();
    int status = SpawnAndWait(path, argv, {std::string(kHandoverVariable) + "=" + templ},
                              errorText);
    backend.Resume();
    HeadlessReadHandover(templ);
    ::unlink(templ.c_str());
    return status;
}

int UsableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    const int n = CPU_COUNT(&set);
    return n > 0 ? n : 1;
}
