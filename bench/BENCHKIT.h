// What the whole-process benchmarks share: running a program as a process
// and timing it from its start to its end (with a time limit and its peak
// resident memory), medians over rounds run in turn, and putting a file out
// of the system's page cache and telling how much of it is still there.
//
// File states, as the tables name them:
//   "written"  the files as the program that wrote them left them (their
//              pages in the page cache, many of them not yet on the disk);
//   "settled"  each file written out (fsync) and dropped from the page cache
//              with posix_fadvise(POSIX_FADV_DONTNEED), checked with mincore
//              to be out of memory, then read once by the untimed check run
//              before the timed rounds: the state of files that have been
//              read since the machine last wrote them.
// The drop touches only the benchmark's own files; the whole cache of the
// machine (`sync; echo 3 > /proc/sys/vm/drop_caches`, as root) is left alone,
// since other programs share the machine.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "PROCESS.h"

extern char** environ;

namespace benchkit {

// One run of a program: wall seconds from its start to its end, its peak
// resident memory and how it ended.
struct Run {
    double seconds = 0;
    long peakKb = 0;
    int status = 0;          // the exit status; -1 when it did not end by itself
    bool timedOut = false;   // stopped at the time limit
};

// Runs argv (stdin from /dev/null, stdout to /dev/null) with extra
// environment entries and waits for it; a run that has not ended after
// limitSeconds is killed.  The peak memory is the child's own only when this
// process is small: a child started from a process takes that process's
// resident size as its first peak (see TimeRun).
inline Run RunDirect(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                     double limitSeconds = 600) {
    std::vector<std::string> envStrings;
    for (char** e = environ; *e != nullptr; ++e) envStrings.push_back(*e);
    for (const std::string& e : env) envStrings.push_back(e);
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : envStrings) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    Run run;
    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) {
        std::fprintf(stderr, "could not start %s\n", args[0]);
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    // Waits on a descriptor of the process (no polling of its state).
    int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0) {
        pollfd p{pidfd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(limitSeconds * 1000)) == 0) {
            kill(pid, SIGKILL);
            run.timedOut = true;
        }
        close(pidfd);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakKb = usage.ru_maxrss;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The same, run and timed by the small helper bench_peak beside this
// program, so that the peak memory is the program's own and not this
// benchmark's (which holds the generated rows).
inline Run TimeRun(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                   double limitSeconds = 600) {
    static const std::string helper = ExecutableDir() + "/bench_peak";
    const std::string result = "/tmp/vosk-bench-run-" + std::to_string(getpid());
    std::vector<std::string> call = {helper, std::to_string(limitSeconds), result};
    call.insert(call.end(), argv.begin(), argv.end());
    Run run;
    Run outer = RunDirect(call, env, limitSeconds + 60);
    FILE* f = std::fopen(result.c_str(), "r");
    int timedOut = 0;
    if (outer.status != 0 || f == nullptr ||
        std::fscanf(f, "%lf %ld %d %d", &run.seconds, &run.peakKb, &run.status, &timedOut) != 4) {
        std::fprintf(stderr, "%s did not run %s\n", helper.c_str(), argv[0].c_str());
        std::exit(1);
    }
    std::fclose(f);
    std::remove(result.c_str());
    run.timedOut = timedOut != 0;
    return run;
}

inline double MedianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n == 0 ? 0 : n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// One command of a comparison and its runs, one a round.
struct Contender {
    std::vector<std::string> argv, env;
    std::vector<Run> runs;
    std::function<void()> before = nullptr;  // called before each of its runs, untimed
    double Median() const {
        std::vector<double> s;
        for (const Run& r : runs) s.push_back(r.seconds);
        return MedianOf(s);
    }
    long PeakKb() const {
        long most = 0;
        for (const Run& r : runs) most = std::max(most, r.peakKb);
        return most;
    }
    bool TimedOut() const {
        for (const Run& r : runs)
            if (r.timedOut) return true;
        return false;
    }
};

// The contenders run in turn, round after round (each round starting with
// the next one), so that the machine's speed drifting during the run
// touches them all alike.
inline void RunRounds(std::vector<Contender>& contenders, int rounds, double limitSeconds = 600) {
    for (Contender& c : contenders) c.runs.clear();
    for (int round = 0; round < rounds; ++round)
        for (size_t i = 0; i < contenders.size(); ++i) {
            Contender& c = contenders[(static_cast<size_t>(round) + i) % contenders.size()];
            if (c.before) c.before();
            c.runs.push_back(TimeRun(c.argv, c.env, limitSeconds));
        }
}

// The median of the ratios of c's time to base's within the rounds.
inline double RatioTo(const Contender& c, const Contender& base) {
    std::vector<double> ratios;
    for (size_t r = 0; r < c.runs.size() && r < base.runs.size(); ++r)
        if (base.runs[r].seconds > 0) ratios.push_back(c.runs[r].seconds / base.runs[r].seconds);
    return MedianOf(ratios);
}

// The share (0..1) of the file's pages in the page cache; -1 when it cannot
// be told.
inline double ResidentShare(const char* name) {
    int fd = open(name, O_RDONLY);
    if (fd < 0) return -1;
    struct stat st {};
    double share = -1;
    if (fstat(fd, &st) == 0 && st.st_size > 0) {
        size_t length = static_cast<size_t>(st.st_size);
        void* at = mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, 0);
        if (at != MAP_FAILED) {
            size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE)), pages = (length + page - 1) / page, in = 0;
            std::vector<unsigned char> v(pages);
            if (mincore(at, length, v.data()) == 0) {
                for (unsigned char b : v) in += b & 1;
                share = static_cast<double>(in) / static_cast<double>(pages);
            }
            munmap(at, length);
        }
    } else if (fstat(fd, &st) == 0) {
        share = 0;
    }
    close(fd);
    return share;
}

// Writes the file out and drops it from the page cache (see the file states
// above); true when afterwards at most 1% of its pages are still in memory.
inline bool DropFromCache(const char* name) {
    int fd = open(name, O_RDONLY);
    if (fd < 0) return false;
    bool ok = fsync(fd) == 0 && posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
    close(fd);
    double left = ResidentShare(name);
    return ok && left >= 0 && left <= 0.01;
}

// The numbers of a comma-separated list ("1000,10000").
inline std::vector<int> NumbersOf(const std::string& list) {
    std::vector<int> numbers;
    std::stringstream in(list);
    for (std::string n; std::getline(in, n, ',');) numbers.push_back(std::atoi(n.c_str()));
    return numbers;
}

// A made-up client name, "Last, First M.", from three draws of next().
template <class Next>
std::string ClientName(Next& next) {
    static const char* const kLast[] = {"Smith", "Johnson", "Williams", "Brown", "Jones", "Garcia", "Miller",
                                        "Davis", "Rodriguez", "Martinez", "Hernandez", "Lopez", "Gonzalez",
                                        "Wilson", "Anderson", "Thomas", "Taylor", "Moore", "Jackson", "Martin",
                                        "Lee", "Perez", "Thompson", "White"};
    static const char* const kFirst[] = {"James", "Mary", "Robert", "Patricia", "John", "Jennifer",
                                         "Michael", "Linda", "David", "Elizabeth", "William", "Barbara",
                                         "Richard", "Susan", "Joseph", "Jessica"};
    std::string last = kLast[next() % 24], first = kFirst[next() % 16];
    return last + ", " + first + " " + static_cast<char>('A' + next() % 26) + ".";
}

// Goes into the scratch folder: given (argv[at]) or a new one under /tmp
// named after the benchmark (own is then true: remove it afterwards).  False
// when it cannot be entered.
inline bool EnterScratchFolder(int argc, char** argv, int at, const char* name, std::string& folder, bool& own) {
    own = argc <= at;
    if (own) {
        std::string templ = std::string("/tmp/vosk-") + name + "-XXXXXX";
        const char* made = mkdtemp(templ.data());
        folder = made != nullptr ? made : "";
    } else {
        folder = argv[at];
    }
    if (!folder.empty() && chdir(folder.c_str()) == 0) return true;
    std::perror(folder.c_str());
    return false;
}

}  // namespace benchkit
