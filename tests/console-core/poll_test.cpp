// The poll on a real (pseudo-)terminal: an idle program sleeps in it, a
// program that draws between polls is not held up by it.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

std::string BinDir() {
    const char* bin = std::getenv("VOSK_BIN");
    return bin != nullptr ? bin : VOSK_BINARY_DIR "/bin";
}

// Runs the probe on an 80 x 25 pseudo-terminal with the terminal backend,
// reading (and dropping) what it sends; the number the probe wrote, or -1.
long RunOnTerminal(const std::string& mode) {
    char dirTemplate[] = "/tmp/vosk-poll-test-XXXXXX";
    std::string dir = mkdtemp(dirTemplate);
    std::string result = dir + "/result.txt";
    std::string probe = BinDir() + "/console_core_probe";
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid < 0) return -1;
    if (pid == 0) {
        setenv("TERM", "xterm-256color", 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        unsetenv("VOSK_CONSOLE");
        execl(probe.c_str(), probe.c_str(), mode.c_str(), result.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    char buf[4096];
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 50) > 0 && ::read(master, buf, sizeof buf) <= 0) {
            // The terminal closed: the program has ended.
        }
        if (::waitpid(pid, &status, WNOHANG) == pid) break;
    }
    if (::waitpid(pid, &status, WNOHANG) == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    ::close(master);
    long value = -1;
    std::ifstream(result) >> value;
    std::system(("rm -rf " + dir).c_str());
    return value;
}

TEST(Poll, AnIdleProgramSleeps) {
    long cpuMs = RunOnTerminal("idlecpu");
    ASSERT_GE(cpuMs, 0) << "the probe did not run on the terminal";
    // Two seconds of polling for keys that do not come: well under 5% of a core.
    EXPECT_LT(cpuMs, 100);
}

TEST(Poll, DrawingBetweenPollsIsNotHeldUp) {
    long ms = RunOnTerminal("busy");
    ASSERT_GE(ms, 0) << "the probe did not run on the terminal";
    // 2000 polls that each wait 15 ms would take 30 s.
    EXPECT_LT(ms, 3000);
}

}  // namespace
