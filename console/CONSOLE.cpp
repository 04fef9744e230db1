// Console start and end, the one screen model, and the poll that every key
// read goes through.
//
// The poll decides when the program may sleep and when the terminal is
// updated.  A poll that finds no key returns at once, unless nothing was drawn
// since the previous empty poll: then the program is idle and the poll waits
// for input, so an idle program sleeps while a loop that polls between units
// of work runs at full speed.  The wait starts at kIdleWaitFirstMs and
// doubles with every idle poll up to kIdleWaitLongestMs, so a program left
// alone wakes a few times a second; input ends it at once.  It starts short
// again after input or file work, stays short while timing matters (a mouse
// button held, Alt held), and never runs past the next second of the clock,
// so a clock on the screen changes with the second.  (Drawing alone, such as
// that clock, does not shorten it.)  The terminal is updated at most every
// kPresentIntervalMs while drawing goes on, and at once when an idle poll
// finds something not yet shown.
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "BACKEND.h"
#include "CONSOLE.h"
#include "KEYBOARD.h"
#include "SCREEN.h"

namespace {

constexpr int kIdleWaitFirstMs = 15;
constexpr int kIdleWaitLongestMs = 250;
// Past the second, so that the clock already shows the new one.
constexpr int kPastTheSecondMs = 2;
constexpr int64_t kPresentIntervalMs = 16;

Backend* gBackend = nullptr;
bool gOpened = false;
bool gHeadless = false;
std::atomic<bool> gClosed{false};

uint64_t gPresentedGeneration = ~uint64_t{0};
int64_t gLastPresentMs = -1000;
uint64_t gGenerationAtEmptyPoll = ~uint64_t{0};
std::vector<InputEvent> gEvents;
int gIdleWaitMs = kIdleWaitFirstMs;  // the next idle wait
uint64_t gFileWork = 0, gFileWorkAtPoll = 0;

ScreenModel MakeInitialModel() {
    ScreenModel m;
    std::memset(m.ch, ' ', sizeof m.ch);
    std::memset(m.attr, 7, sizeof m.attr);
    return m;
}

void CloseAtExit() { ConsoleClose(); }

// How long an idle poll waits for input.
int IdleWait() {
    if (MouseButtonHeld() || AltKeyDown()) {
        gIdleWaitMs = kIdleWaitFirstMs;
        return kIdleWaitFirstMs;
    }
    const int wait = gIdleWaitMs;
    gIdleWaitMs = std::min(2 * gIdleWaitMs, kIdleWaitLongestMs);
    // The headless backend keeps its own time and takes no wait.
    if (gHeadless) return wait;
    return std::min(wait, MsToNextSecond() + kPastTheSecondMs);
}

void Dispatch(const InputEvent& e) {
    switch (e.type) {
        case InputEvent::Key:
            if (!e.key.empty()) KeyboardPush(e.key, e.alt);
            break;
        case InputEvent::Resize:
            // The backend repaints; a new generation makes the next update go out.
            ++Model().generation;
            break;
        default:
            MouseApplyEvent(e);
            break;
    }
}

}  // namespace

ScreenModel& Model() {
    static ScreenModel model = MakeInitialModel();
    return model;
}

void ConsoleOpen() {
    if (gOpened) return;
    gOpened = true;
    const char* kind = std::getenv("VOSK_CONSOLE");
    gHeadless = kind != nullptr && std::strcmp(kind, "headless") == 0;
    gBackend = gHeadless ? NewHeadlessBackend() : NewTerminalBackend();
    std::string error;
    if (!gBackend->Open(error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::fflush(stderr);
        // A bad key script (or hand-over state) stops the program with
        // status 2; a terminal that cannot be used with status 1.
        std::exit(gHeadless ? 2 : 1);
    }
    std::atexit(CloseAtExit);
}

void ConsoleClose() {
    // Safe to call again, also from a signal handler after a normal close.
    if (!gOpened || gBackend == nullptr) return;
    if (gClosed.exchange(true)) return;
    gBackend->Close();
}

bool ConsoleIsOpen() { return gOpened; }

bool HeadlessRequested() {
    if (gOpened) return gHeadless;
    const char* kind = std::getenv("VOSK_CONSOLE");
    return kind != nullptr && std::string(kind) == "headless";
}

bool ConsoleHeadless() {
    if (!gOpened) ConsoleOpen();
    return gHeadless;
}

Backend& ActiveBackend() {
    if (!gOpened) ConsoleOpen();
    return *gBackend;
}

int64_t CoarseMonotonicMs() {
    timespec ts;
    if (clock_gettime(CLOCK_MONOTONIC_COARSE, &ts) != 0) clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void ConsoleFlush(bool force) {
    Backend& backend = ActiveBackend();
    const ScreenModel& model = Model();
    if (model.generation == gPresentedGeneration) return;
    // The coarse clock is enough to space the updates: a long job's
    // progress line asks for it at every poll.
    int64_t now = CoarseMonotonicMs();
    if (!force && now - gLastPresentMs < kPresentIntervalMs) return;
    backend.Present(model);
    gPresentedGeneration = model.generation;
    gLastPresentMs = now;
}

void NoteFileWork() { ++gFileWork; }

void ConsolePoll() {
    Backend& backend = ActiveBackend();
    ScreenModel& model = Model();
    bool bufferEmpty = KeyboardEmpty();
    // Idle: no key waiting and nothing drawn since the previous empty poll.
    bool idle = bufferEmpty && model.generation == gGenerationAtEmptyPoll && !KeyboardBusyPoll();
    if (gFileWork != gFileWorkAtPoll) gIdleWaitMs = kIdleWaitFirstMs;
    gFileWorkAtPoll = gFileWork;
    // Nothing drawn since the last update: nothing to show (the common case
    // of a poll between records).
    if (model.generation != gPresentedGeneration) ConsoleFlush(idle);
    gEvents.clear();
    backend.PollInput(idle ? IdleWait() : 0, bufferEmpty, gEvents);
    if (!gEvents.empty()) gIdleWaitMs = kIdleWaitFirstMs;
    for (const InputEvent& e : gEvents) Dispatch(e);
    KeyboardAfterPoll();
    if (KeyboardEmpty()) gGenerationAtEmptyPoll = model.generation;
}
