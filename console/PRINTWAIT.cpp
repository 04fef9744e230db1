// PRINTWAIT (see PRINTWAIT.h).  Nothing here spins: the command's end is
// waited for through a process descriptor (or, where the system has none,
// in naps of a twentieth of a second).
#include "PRINTWAIT.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "CONSOLE.h"
#include "SCREEN.h"
#include "SETTINGS.h"

namespace {

constexpr int64_t kBoxAfterMs = 1000;
constexpr int64_t kDefaultTimeoutMs = 60 * 1000;
constexpr int64_t kKillGraceMs = 2000;
constexpr int kNapMs = 50;
constexpr int kBoxAttr = 0x1F;

// The box, centred on rows 11..13, and what it covers.
constexpr int kTop = 11, kBottom = 13, kLeft = 21, kRight = 60;
struct Box {
    bool shown = false;
    CellBuffer under;
    int cursorRow = 1, cursorCol = 1, cursorVisible = 0;
};
Box gBox;

void ShowBox(const std::string& name) {
    if (gBox.shown || !ConsoleIsOpen()) return;
    gBox.cursorRow = CursorRow();
    gBox.cursorCol = CursorCol();
    gBox.cursorVisible = CursorVisible() ? 1 : 0;
    SaveBlock(kTop, kLeft, kBottom, kRight, gBox.under);
    PaintBlock(kTop, kLeft, kBottom, kRight, kBoxAttr);
    DrawBox(kTop, kLeft, kBottom, kRight, 2, kBoxAttr);
    const int width = kRight - kLeft - 3;
    std::string text = "Printing...  (" + name + ")";
    if (static_cast<int>(text.size()) > width) text = text.substr(0, static_cast<size_t>(width));
    PrintAt(text, kTop + 1, kLeft + 2 + (width - static_cast<int>(text.size())) / 2, kBoxAttr);
    Locate(-1, -1, 0);
    gBox.shown = true;
    ConsoleFlush(true);
}

void HideBox() {
    if (!gBox.shown) return;
    RestoreBlock(kTop, kLeft, kBottom, kRight, gBox.under);
    Locate(gBox.cursorRow, gBox.cursorCol, gBox.cursorVisible);
    gBox.shown = false;
    ConsoleFlush(true);
}

// Waits up to ms for pid to end; true when it has (status set).
bool Reaped(pid_t pid, int ms, int& status) {
    auto ended = [&] {
        pid_t r;
        do {
            r = waitpid(pid, &status, WNOHANG);
        } while (r < 0 && errno == EINTR);
        return r == pid || (r < 0 && errno == ECHILD);
    };
    if (ended() || ms <= 0) return ended();
    int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0) {
        pollfd p{pidfd, POLLIN, 0};
        while (poll(&p, 1, ms) < 0 && errno == EINTR) {
        }
        close(pidfd);
    } else {
        usleep(static_cast<useconds_t>(std::min(ms, kNapMs)) * 1000);
    }
    return ended();
}

}  // namespace

int64_t PrintTimeoutMs() {
    const std::string value = Setting("PRINTTIMEOUT", "");
    char* end = nullptr;
    const long seconds = std::strtol(value.c_str(), &end, 10);
    if (value.empty() || end == nullptr || *end != '\0' || seconds <= 0) return kDefaultTimeoutMs;
    return static_cast<int64_t>(seconds) * 1000;
}

int64_t PrintClockMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int PrintWaitMs(int64_t startedMs, const std::string& name) {
    const int64_t now = PrintClockMs();
    const int64_t deadline = startedMs + PrintTimeoutMs();
    if (now >= deadline) return -1;
    if (now - startedMs >= kBoxAfterMs) ShowBox(name);
    const int64_t until = gBox.shown ? deadline : std::min(deadline, startedMs + kBoxAfterMs);
    return static_cast<int>(std::clamp<int64_t>(until - now, 1, 1000));
}

bool WaitForCommand(pid_t pid, int64_t startedMs, const std::string& name, int& status, std::string& why) {
    status = 0;
    bool ended = Reaped(pid, 0, status);
    for (int wait; !ended && (wait = PrintWaitMs(startedMs, name)) >= 0;) ended = Reaped(pid, wait, status);
    if (!ended) {
        kill(pid, SIGTERM);
        const int64_t stopped = PrintClockMs();
        bool gone = false;
        for (int64_t left; !gone && (left = stopped + kKillGraceMs - PrintClockMs()) > 0;)
            gone = Reaped(pid, static_cast<int>(std::min<int64_t>(left, 1000)), status);
        if (!gone) {
            kill(pid, SIGKILL);
            while (!Reaped(pid, 1000, status)) {
            }
        }
        const int64_t seconds = PrintTimeoutMs() / 1000;
        why = name + " did not finish within " + std::to_string(seconds) + (seconds == 1 ? " second" : " seconds") +
              " (PRINTTIMEOUT in VOSK15.INI) and was stopped";
    }
    HideBox();
    return ended;
}
