// Private to console/: the screen model as the backends see it, and the
// interface a backend (terminal or headless) provides.  Nothing outside
// console/ includes this file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "SCREEN.h"

struct ScreenModel {
    int rows = 25;
    uint8_t ch[kMaxRows][kScreenCols];
    uint8_t attr[kMaxRows][kScreenCols];
    int cursorRow = 1, cursorCol = 1;  // 1-based
    bool cursorVisible = false;
    int cursorFirst = 6, cursorLast = 7;  // scan lines (block when first <= 1)
    // Mouse pointer as drawn by the backend (not part of the cells).
    bool pointerShown = false;
    int pointerRow = 1, pointerCol = 1;
    int pointerFg = -2, pointerBg = 4;  // MouseTextCursor
    // Bumped by every write; a backend compares it to what it last showed.
    uint64_t generation = 0;
};

// The one model of the program.
ScreenModel& Model();

struct InputEvent {
    enum Type { Key, MousePress, MouseRelease, MouseDrag, MouseMove, MouseRightPress,
                MouseRightRelease, Resize } type = Key;
    std::string key;   // Key: the key string (one character, or NUL + scan)
    bool alt = false;  // Key: Alt was held with it
    int row = 0, col = 0;  // mouse events: 1-based cell
};

struct Backend {
    virtual ~Backend() = default;
    // False with a message on failure.
    virtual bool Open(std::string& error) = 0;
    virtual void Close() = 0;
    // Shows the model (only what changed since the last call).
    virtual void Present(const ScreenModel& model) = 0;
    // Gathers input, waiting at most timeoutMs (0: do not wait).  Headless:
    // takes the next script item(s) according to its rules.
    virtual void PollInput(int timeoutMs, bool keyBufferEmpty, std::vector<InputEvent>& out) = 0;
    // Hands the terminal to a child program and takes it back.
    virtual void Suspend() = 0;
    virtual void Resume() = 0;
    // Milliseconds since the epoch (real or virtual), local-time offset
    // applied by the caller.
    virtual int64_t NowMs() = 0;
    // Lets ms pass (sleep, or advance the virtual clock).
    virtual void Sleep(int ms) = 0;
    virtual void Bell() = 0;
    // 7 colour, or 1 monochrome when the terminal has no colours.
    virtual int MonitorType() = 0;
    // True when a mouse can be reported.
    virtual bool HasMouse() = 0;
};

Backend* NewTerminalBackend();
Backend* NewHeadlessBackend();
Backend& ActiveBackend();
