// What the benchmarks that time whole programs share: their scratch folder,
// a run timed from its start to its end, and the median of a list of times.
#pragma once
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

// Runs argv (found on PATH) with extra environment entries, its input and
// output on /dev/null; the wall seconds from its start to its end.
inline double TimeRun(const std::vector<std::string>& argv, const std::vector<std::string>& env = {}) {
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
    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) {
        std::fprintf(stderr, "could not start %s\n", args[0]);
        std::exit(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double MedianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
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
