// Terminal backend: shows the screen model on a text terminal through
// ncursesw and reads keys and mouse events from it.
//
// Output.  Code page 437 bytes are drawn as their Unicode glyphs when the
// locale's character set is UTF-8, else as 7-bit look-alikes (+ - | # ...).
// Attributes become colour pairs: 16 foregrounds by 8 backgrounds on
// terminals with 16 colours, else 8 by 8 with bold for the bright
// foregrounds; without colours, reverse video, bold and underline stand in.
// Bit 7 blinks, or gives a bright background where the terminal cannot
// blink.  A copy of what is on the terminal is kept, and only cells that
// differ from it are handed to ncurses, which sends only what changed.
//
// Input.  Bytes are read from standard input and decoded by TERMKEYS (the
// escape sequences of the common terminals, UTF-8, SGR mouse reports), so
// that the same keys come out whatever the terminal sends.  The terminal is
// in raw mode: Ctrl+C, Ctrl+Z, Ctrl+S and Ctrl+Q are keys like the other
// Ctrl+letters.  Alt comes as Esc before the key (xterm is asked to send it
// so).  Mouse reporting (press, release, drag, right button) is
// asked for on every terminal except the Linux console and "dumb" ones;
// terminals that do not know the request ignore it.  The monitor type is 7
// (colour), or 1 (monochrome) when the terminal has no colours.
//
// Restoring.  Close (normal exit) and every ending signal put the terminal
// back as it was: SIGINT, SIGTERM, SIGHUP and SIGQUIT restore and end the
// process by that signal; SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT
// restore and re-raise with the handler that was there before.  SIGTSTP
// restores and stops; on SIGCONT the program's terminal modes come back and
// the screen is repainted.  The signal handlers only use write() and
// tcsetattr(); the rest of the repaint happens at the next poll.
#include "BACKEND.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <string>

#include "CONSOLE.h"
#include "CP437.h"
#include "TERMKEYS.h"
#include "TERMTYPE.h"

namespace {

constexpr char kMouseOn[] = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
constexpr char kMouseOff[] = "\x1b[?1006l\x1b[?1002l\x1b[?1000l";
// xterm: Alt sends Esc before the key instead of setting the eighth bit.
constexpr char kAltEscOn[] = "\x1b[?1036h";
constexpr char kAltEscOff[] = "\x1b[?1036l";
constexpr char kShapeBlock[] = "\x1b[2 q";
constexpr char kShapeUnderline[] = "\x1b[4 q";
constexpr char kShapeDefault[] = "\x1b[0 q";

enum class ColorMode { Mono, Eight, Sixteen };
enum CursorMode { CursorUnknown = -1, CursorHidden = 0, CursorUnderline = 1, CursorBlock = 2 };

struct Terminal {
    bool open = false;
    bool suspended = false;
    SCREEN* screen = nullptr;
    int inFd = 0, outFd = 1;
    bool utf8 = true;
    ColorMode colors = ColorMode::Mono;
    bool brightBackgrounds = false;  // pairs exist for backgrounds 8..15
    bool canBlink = false;
    bool cursorShapes = false;  // the terminal takes the shape sequence
    bool mouse = false;
    bool xterm = false;
    int monitor = 7;
    termios saved{};
    bool haveSaved = false;
    termios rawModes{};
    // Written by the signal handlers, so kept in plain arrays.
    char leaveSeq[512] = {0};
    size_t leaveLen = 0;
    char enterSeq[256] = {0};
    size_t enterLen = 0;
    int wakeRead = -1, wakeWrite = -1;

    // What is on the terminal: character | attribute << 8, -1 unknown.
    int shown[kMaxRows][kScreenCols];
    int shownRows = 0;
    bool showingMessage = false;
    int termRows = 0, termCols = 0;
    CursorMode cursor = CursorUnknown;

    // Sequences ncurses does not know (cursor shape), sent after its output.
    std::string afterUpdate;

    KeyDecoder decoder;
    int64_t pendingSince = 0;
    std::deque<InputEvent> queue;
    int64_t lastBusyAsk = -1000;  // when a busy poll last asked the terminal
};

Terminal g;

volatile sig_atomic_t gResized = 0;
volatile sig_atomic_t gRepaint = 0;

int64_t MonotonicNow() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// ---- Signals -----------------------------------------------------------------

void WriteAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
}

// Writes a sequence ncurses knows nothing of straight to the terminal, after
// whatever ncurses has sent.
void WriteNow(const char* text) {
    std::fflush(stdout);
    WriteAll(g.outFd, text, std::strlen(text));
}

void Wake() {
    if (g.wakeWrite >= 0) {
        char c = 1;
        ssize_t r = write(g.wakeWrite, &c, 1);
        (void)r;
    }
}

// Puts the terminal back as the program found it; async-signal-safe.
void LeaveTerminalNow() {
    if (!g.open || g.suspended) return;
    WriteAll(g.outFd, g.leaveSeq, g.leaveLen);
    if (g.haveSaved) tcsetattr(g.inFd, TCSANOW, &g.saved);
}

// Takes the terminal again after a stop; async-signal-safe.  The screen
// itself is repainted at the next poll.
void EnterTerminalNow() {
    if (!g.open || g.suspended) return;
    tcsetattr(g.inFd, TCSANOW, &g.rawModes);
    WriteAll(g.outFd, g.enterSeq, g.enterLen);
    gRepaint = 1;
    Wake();
}

constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kOtherSignals[] = {SIGTSTP, SIGCONT, SIGWINCH};
struct sigaction gOldEnd[4], gOldCrash[5], gOldOther[3];
bool gHandlersInstalled = false;

void OnEndSignal(int sig) {
    // While a child program has the terminal, its Ctrl+C is its own.
    if (g.suspended && (sig == SIGINT || sig == SIGQUIT)) return;
    LeaveTerminalNow();
    g.open = false;
    signal(sig, SIG_DFL);
    raise(sig);
}

void OnCrashSignal(int sig) {
    LeaveTerminalNow();
    g.open = false;
    for (size_t i = 0; i < 5; ++i) {
        if (kCrashSignals[i] != sig) continue;
        struct sigaction old = gOldCrash[i];
        if (old.sa_handler == SIG_IGN) old.sa_handler = SIG_DFL;
        sigaction(sig, &old, nullptr);
    }
    // A fault repeats when the handler returns; an abort or a raised signal
    // is delivered again once this handler ends.
    raise(sig);
}

void OnStop(int) {
    int savedErrno = errno;
    LeaveTerminalNow();
    signal(SIGTSTP, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(SIGTSTP);  // stops here until continued
    struct sigaction sa{};
    sa.sa_handler = OnStop;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTSTP, &sa, nullptr);
    EnterTerminalNow();
    errno = savedErrno;
}

void OnContinue(int) {
    int savedErrno = errno;
    // Stopped by a signal that could not be caught: the shell may have
    // changed the modes and drawn over the screen.
    EnterTerminalNow();
    errno = savedErrno;
}

void OnResize(int) {
    int savedErrno = errno;
    gResized = 1;
    Wake();
    errno = savedErrno;
}

void InstallHandlers() {
    if (gHandlersInstalled) return;
    struct sigaction sa{};
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = OnEndSignal;
    for (size_t i = 0; i < 4; ++i) sigaction(kEndSignals[i], &sa, &gOldEnd[i]);
    sa.sa_handler = OnCrashSignal;
    for (size_t i = 0; i < 5; ++i) sigaction(kCrashSignals[i], &sa, &gOldCrash[i]);
    sa.sa_handler = OnStop;
    sigaction(SIGTSTP, &sa, &gOldOther[0]);
    sa.sa_handler = OnContinue;
    sa.sa_flags = SA_RESTART;
    sigaction(SIGCONT, &sa, &gOldOther[1]);
    sa.sa_handler = OnResize;
    sigaction(SIGWINCH, &sa, &gOldOther[2]);
    gHandlersInstalled = true;
}

void RemoveHandlers() {
    if (!gHandlersInstalled) return;
    for (size_t i = 0; i < 4; ++i) sigaction(kEndSignals[i], &gOldEnd[i], nullptr);
    for (size_t i = 0; i < 5; ++i) sigaction(kCrashSignals[i], &gOldCrash[i], nullptr);
    for (size_t i = 0; i < 3; ++i) sigaction(kOtherSignals[i], &gOldOther[i], nullptr);
    gHandlersInstalled = false;
}

// ---- Terminal capabilities ----------------------------------------------------

// A terminfo string, "" when the terminal has none.
std::string Cap(const char* name) {
    char* s = tigetstr(const_cast<char*>(name));
    if (s == nullptr || s == reinterpret_cast<char*>(-1)) return "";
    // Padding ("$<5>") means nothing to a terminal emulator.
    std::string out;
    for (size_t i = 0; s[i] != 0; ++i) {
        if (s[i] == '$' && s[i + 1] == '<') {
            const char* end = std::strchr(s + i, '>');
            if (end != nullptr) {
                i = static_cast<size_t>(end - s);
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

bool StartsWith(const char* s, const char* prefix) {
    return s != nullptr && std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

bool TerminalTakesCursorShapes() {
    if (!Cap("Ss").empty()) return true;
    const char* term = std::getenv("TERM");
    return StartsWith(term, "xterm") || StartsWith(term, "tmux") ||
           StartsWith(term, "rxvt-unicode") || std::getenv("TMUX") != nullptr;
}

bool TerminalHasMouse() {
    const char* term = std::getenv("TERM");
    if (term == nullptr || *term == 0) return false;
    return !(StartsWith(term, "linux") || StartsWith(term, "dumb") || StartsWith(term, "vt"));
}

void Store(char* buffer, size_t capacity, size_t& length, const std::string& text) {
    length = std::min(text.size(), capacity);
    std::memcpy(buffer, text.data(), length);
}

// Code page 437 colour number to the terminal's (ANSI order).
constexpr short kAnsi[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                            COLOR_RED, COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

void SetUpColors() {
    g.colors = ColorMode::Mono;
    g.brightBackgrounds = false;
    if (!has_colors() || start_color() == ERR) return;
    if (COLORS >= 16 && COLOR_PAIRS >= 129) {
        g.colors = ColorMode::Sixteen;
        g.brightBackgrounds = !g.canBlink && COLOR_PAIRS >= 257;
        int backgrounds = g.brightBackgrounds ? 16 : 8;
        for (int bg = 0; bg < backgrounds; ++bg)
            for (int fg = 0; fg < 16; ++fg)
                init_pair(static_cast<short>(1 + bg * 16 + fg),
                          static_cast<short>(kAnsi[fg & 7] + (fg & 8)),
                          static_cast<short>(kAnsi[bg & 7] + (bg & 8)));
    } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
        g.colors = ColorMode::Eight;
        // Pair 0 cannot be defined, so it is made black on black, which is
        // what background 0 with foreground 0 needs.
        assume_default_colors(COLOR_BLACK, COLOR_BLACK);
        for (int bg = 0; bg < 8; ++bg)
            for (int fg = 0; fg < 8; ++fg)
                if (bg * 8 + fg != 0)
                    init_pair(static_cast<short>(bg * 8 + fg), kAnsi[fg], kAnsi[bg]);
    }
}

// ---- Glyphs ------------------------------------------------------------------

// 7-bit look-alike of a code page 437 character.
char AsciiGlyph(uint8_t code) {
    static constexpr char kLow[33] = " oo****.*o*?\?!!*><|!PS_|^v><L-^v";
    static constexpr char kLatin[] = "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao?--%%!<>";
    static constexpr char kHigh[33] = "aBGpSsutFTOd8fen=+><||/~o..vn2# ";
    if (code < 32) return kLow[code];
    if (code < 127) return static_cast<char>(code);
    if (code == 127) return '^';
    if (code >= 224) return kHigh[code - 224];
    if (code < 176) return kLatin[code - 128];
    char32_t cp = Cp437ToUnicode(code);
    if (cp == 0x2500 || cp == 0x2550) return '-';
    if (cp == 0x2502 || cp == 0x2551) return '|';
    if (cp >= 0x2500 && cp <= 0x257F) return '+';
    return '#';  // shades and blocks
}

// ---- Drawing -----------------------------------------------------------------

void Invalidate() {
    for (auto& row : g.shown)
        for (int& cell : row) cell = -1;
    g.cursor = CursorUnknown;
}

// The colour pair and video attributes of an attribute byte.
void Rendition(int attr, attr_t& video, short& pair, bool& invisible) {
    int fg = attr & 15, bg = (attr >> 4) & 7;
    bool blink = (attr & 0x80) != 0;
    video = A_NORMAL;
    pair = 0;
    invisible = false;
    switch (g.colors) {
        case ColorMode::Sixteen:
            if (blink && g.canBlink) video |= A_BLINK;
            if (blink && !g.canBlink && g.brightBackgrounds) bg += 8;
            pair = static_cast<short>(1 + bg * 16 + fg);
            return;
        case ColorMode::Eight:
            if (fg & 8) video |= A_BOLD;
            if (blink) video |= A_BLINK;
            pair = static_cast<short>(bg * 8 + (fg & 7));
            return;
        case ColorMode::Mono:
            if (bg != 0) video |= A_REVERSE;
            if (fg & 8) video |= A_BOLD;
            if ((fg & 7) == 1 && bg == 0) video |= A_UNDERLINE;
            if (blink) video |= A_BLINK;
            invisible = (fg & 7) == bg && !(fg & 8);
            return;
    }
}

void MakeCell(int ch, int attr, cchar_t& cell) {
    attr_t video;
    short pair;
    bool invisible;
    Rendition(attr, video, pair, invisible);
    wchar_t text[2] = {L' ', 0};
    if (!invisible) {
        if (g.utf8) {
            char32_t cp = Cp437ToUnicode(static_cast<uint8_t>(ch));
            text[0] = cp == 0 ? L' ' : static_cast<wchar_t>(cp);
        } else {
            text[0] = static_cast<wchar_t>(AsciiGlyph(static_cast<uint8_t>(ch)));
        }
    }
    setcchar(&cell, text, video, pair, nullptr);
}

// The attribute the pointer gives the cell under it.
int PointerAttr(const ScreenModel& m, int attr) {
    int fg = attr & 15, bg = (attr >> 4) & 7;
    fg = m.pointerFg == -1 ? fg : m.pointerFg == -2 ? fg ^ 7 : (m.pointerFg & 15);
    bg = m.pointerBg == -1 ? bg : m.pointerBg == -2 ? bg ^ 7 : (m.pointerBg & 7);
    return (attr & 0x80) | (bg << 4) | fg;
}

void SetCursor(CursorMode mode) {
    if (mode == g.cursor) return;
    if (mode == CursorHidden) {
        curs_set(0);
        leaveok(stdscr, TRUE);
    } else {
        leaveok(stdscr, FALSE);
        if (g.cursorShapes) {
            curs_set(1);
            g.afterUpdate += mode == CursorBlock ? kShapeBlock : kShapeUnderline;
        } else if (mode == CursorBlock) {
            if (curs_set(2) == ERR) curs_set(1);
        } else {
            curs_set(1);
        }
    }
    g.cursor = mode;
}

// Sends what changed, then the sequences kept for after it.
void Update() {
    wnoutrefresh(stdscr);
    doupdate();
    if (!g.afterUpdate.empty()) {
        WriteNow(g.afterUpdate.c_str());
        g.afterUpdate.clear();
    }
}

void DrawTooSmall(int rowsNeeded) {
    werase(stdscr);
    SetCursor(CursorHidden);
    // White on black, whatever the colour set.
    if (g.colors == ColorMode::Sixteen) wattrset(stdscr, COLOR_PAIR(1 + 7));
    else if (g.colors == ColorMode::Eight) wattrset(stdscr, COLOR_PAIR(7));
    else wattrset(stdscr, A_NORMAL);
    std::string lines[] = {
        "This window is too small.",
        "Please enlarge it to at least 80 columns by " + std::to_string(rowsNeeded) + " rows.",
        "(It is now " + std::to_string(g.termCols) + " by " + std::to_string(g.termRows) + ".)",
    };
    int row = g.termRows > 5 ? (g.termRows - 3) / 2 : 0;
    for (const std::string& line : lines) {
        // Long lines are folded at the window's width.
        for (size_t at = 0; at < line.size() && row < g.termRows; at += g.termCols, ++row) {
            std::string part = line.substr(at, static_cast<size_t>(g.termCols));
            int col = g.termCols > static_cast<int>(part.size())
                          ? (g.termCols - static_cast<int>(part.size())) / 2 : 0;
            mvwaddnstr(stdscr, row, col, part.c_str(), static_cast<int>(part.size()));
        }
    }
    wattrset(stdscr, A_NORMAL);
}

void ReadSize() {
    winsize ws{};
    if (ioctl(g.outFd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
        resize_term(ws.ws_row, ws.ws_col);
    g.termRows = LINES;
    g.termCols = COLS;
}

void PresentModel(const ScreenModel& m) {
    if (!g.open || g.suspended) return;
    int rows = std::min(std::max(m.rows, 1), kMaxRows);
    if (g.termRows < rows || g.termCols < kScreenCols) {
        if (!g.showingMessage) {
            DrawTooSmall(rows);
            g.showingMessage = true;
            Update();
        }
        return;
    }
    if (g.showingMessage || rows != g.shownRows) {
        werase(stdscr);
        Invalidate();
        g.showingMessage = false;
        g.shownRows = rows;
    }
    cchar_t run[kScreenCols];
    for (int r = 0; r < rows; ++r) {
        int c = 0;
        while (c < kScreenCols) {
            // Collects a run of changed cells and hands it over at once.
            int start = c, n = 0;
            while (c < kScreenCols) {
                int attr = m.attr[r][c];
                if (m.pointerShown && m.pointerRow == r + 1 && m.pointerCol == c + 1)
                    attr = PointerAttr(m, attr);
                int value = m.ch[r][c] | (attr << 8);
                if (value == g.shown[r][c]) break;
                g.shown[r][c] = value;
                MakeCell(m.ch[r][c], attr, run[n++]);
                ++c;
            }
            if (n > 0) mvwadd_wchnstr(stdscr, r, start, run, n);
            else ++c;
        }
    }
    CursorMode mode = CursorHidden;
    if (m.cursorVisible && m.cursorRow >= 1 && m.cursorRow <= rows && m.cursorCol >= 1 &&
        m.cursorCol <= kScreenCols)
        mode = m.cursorFirst <= 1 ? CursorBlock : CursorUnderline;
    SetCursor(mode);
    if (mode != CursorHidden) wmove(stdscr, m.cursorRow - 1, m.cursorCol - 1);
    Update();
}

// Redraws everything: after a resize, a stop or a child program.
void Repaint() {
    ReadSize();
    werase(stdscr);
    clearok(curscr, TRUE);
    Invalidate();
    g.showingMessage = false;
    PresentModel(Model());
}

// ---- Opening and closing ------------------------------------------------------

bool OpenTerminal(std::string& error) {
    if (g.open) return true;
    g.inFd = fileno(stdin);
    g.outFd = fileno(stdout);
    if (!isatty(g.inFd) || !isatty(g.outFd)) {
        error = "standard input and output must be a terminal";
        return false;
    }
    error = TerminalTypeProblem(g.outFd);
    if (!error.empty()) return false;
    // Only the character set follows the environment: number formatting
    // and the like stay as the programs expect them.
    std::setlocale(LC_CTYPE, "");
    g.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    g.haveSaved = tcgetattr(g.inFd, &g.saved) == 0;

    // Installed before ncurses starts, which then leaves them alone.
    InstallHandlers();
    g.screen = newterm(nullptr, stdout, stdin);
    if (g.screen == nullptr) {
        const char* term = std::getenv("TERM");
        error = std::string("the terminal type \"") + (term ? term : "") + "\" is not known";
        RemoveHandlers();
        return false;
    }
    set_term(g.screen);
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, FALSE);
    typeahead(-1);
    scrollok(stdscr, FALSE);
    // Raw bytes in: no translation of CR, no flow control keys.
    termios t{};
    if (tcgetattr(g.inFd, &t) == 0) {
        t.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP);
        t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
        tcsetattr(g.inFd, TCSADRAIN, &t);
        g.rawModes = t;
    }
    def_prog_mode();

    g.canBlink = !Cap("blink").empty();
    SetUpColors();
    g.monitor = has_colors() ? 7 : 1;
    g.cursorShapes = TerminalTakesCursorShapes();
    g.mouse = TerminalHasMouse();
    g.xterm = StartsWith(std::getenv("TERM"), "xterm");

    std::string leave;
    if (g.mouse) leave += kMouseOff;
    if (g.xterm) leave += kAltEscOff;
    if (g.cursorShapes) leave += kShapeDefault;
    leave += Cap("sgr0") + Cap("cnorm") + Cap("rmcup");
    Store(g.leaveSeq, sizeof g.leaveSeq, g.leaveLen, leave);
    std::string enter = Cap("smcup") + Cap("civis");
    if (g.mouse) enter += kMouseOn;
    if (g.xterm) enter += kAltEscOn;
    Store(g.enterSeq, sizeof g.enterSeq, g.enterLen, enter);

    int fds[2];
    if (pipe(fds) == 0) {
        for (int fd : fds) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
            fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
        g.wakeRead = fds[0];
        g.wakeWrite = fds[1];
    }

    g.decoder = KeyDecoder{};
    g.queue.clear();
    g.showingMessage = false;
    g.shownRows = 0;
    Invalidate();
    g.afterUpdate.clear();
    SetCursor(CursorHidden);
    ReadSize();
    gResized = 0;
    gRepaint = 0;
    g.suspended = false;
    g.open = true;
    Update();
    if (g.mouse) WriteNow(kMouseOn);
    if (g.xterm) WriteNow(kAltEscOn);
    return true;
}

void CloseTerminal() {
    if (!g.open) return;
    if (!g.suspended) {
        if (g.mouse) WriteNow(kMouseOff);
        if (g.xterm) WriteNow(kAltEscOff);
        if (g.cursorShapes) WriteNow(kShapeDefault);
        curs_set(1);
        endwin();
    }
    g.open = false;
    g.suspended = false;
    delscreen(g.screen);
    g.screen = nullptr;
    if (g.haveSaved) tcsetattr(g.inFd, TCSADRAIN, &g.saved);
    RemoveHandlers();
    if (g.wakeRead >= 0) close(g.wakeRead);
    if (g.wakeWrite >= 0) close(g.wakeWrite);
    g.wakeRead = g.wakeWrite = -1;
}

void CloseAtExit() { CloseTerminal(); }

// ---- Input -------------------------------------------------------------------

void DrainWake() {
    char buf[64];
    while (g.wakeRead >= 0 && read(g.wakeRead, buf, sizeof buf) > 0) {
    }
}

// Hands queued events over: mouse events at once, keys only to an empty
// key buffer and one at a time, so no key is lost to a full buffer and the
// order of keys and clicks is kept.
bool Deliver(bool keyBufferEmpty, std::vector<InputEvent>& out) {
    bool any = false;
    bool keyGiven = false;
    while (!g.queue.empty()) {
        InputEvent& e = g.queue.front();
        if (e.type == InputEvent::Key) {
            if (!keyBufferEmpty || keyGiven) break;
            keyGiven = true;
        } else if (e.type != InputEvent::Resize) {
            e.row = std::min(std::max(e.row, 1), std::max(Model().rows, 1));
            e.col = std::min(std::max(e.col, 1), kScreenCols);
        }
        out.push_back(std::move(e));
        g.queue.pop_front();
        any = true;
    }
    return any;
}

void HandleSignalFlags() {
    if (gResized) {
        gResized = 0;
        Repaint();
        InputEvent e;
        e.type = InputEvent::Resize;
        g.queue.push_back(e);
    }
    if (gRepaint) {
        gRepaint = 0;
        Repaint();
    }
}

// Keys waiting for the key buffer; a paste larger than this is cut short
// rather than held without limit.
constexpr size_t kMaxQueued = 4096;

void Decoded(std::vector<InputEvent>& events) {
    // While the window is too small the form cannot be seen: what is typed
    // then is dropped, never typed blind into it.
    if (!g.showingMessage)
        for (InputEvent& e : events)
            if (g.queue.size() < kMaxQueued) g.queue.push_back(std::move(e));
    events.clear();
}

// A program at work between records (InKeyBusy) looks at the keyboard
// thousands of times a second; the terminal itself is asked at most every
// few milliseconds then.  What is typed meanwhile waits in the system and
// comes with the next ask: nothing is lost, and Esc still stops the work at
// once for the person at the keyboard.
constexpr int64_t kBusyAskEveryMs = 2;

void PollTerminal(int timeoutMs, bool keyBufferEmpty, std::vector<InputEvent>& out) {
    bool askTerminal = true;
    if (timeoutMs == 0 && KeyboardBusyPoll() && !DecoderWaiting(g.decoder)) {
        int64_t now = CoarseMonotonicMs();
        askTerminal = !(now - g.lastBusyAsk < kBusyAskEveryMs && now >= g.lastBusyAsk);
        if (askTerminal) g.lastBusyAsk = now;
    }
    HandleSignalFlags();
    if (Deliver(keyBufferEmpty, out)) timeoutMs = 0;
    if (!askTerminal) return;  // what was read before is handed out
    int64_t now = MonotonicNow();
    if (DecoderWaiting(g.decoder)) {
        int64_t left = g.pendingSince + kEscapeDelayMs - now;
        if (left < timeoutMs) timeoutMs = static_cast<int>(std::max<int64_t>(left, 0));
    }
    pollfd fds[2] = {{g.inFd, POLLIN, 0}, {g.wakeRead, POLLIN, 0}};
    int n = poll(fds, g.wakeRead >= 0 ? 2 : 1, std::max(timeoutMs, 0));
    std::vector<InputEvent> events;
    if (n > 0) {
        if (g.wakeRead >= 0 && (fds[1].revents & POLLIN)) DrainWake();
        if (fds[0].revents & POLLIN) {
            char buf[4096];
            ssize_t got = read(g.inFd, buf, sizeof buf);
            if (got > 0) {
                bool wasWaiting = DecoderWaiting(g.decoder);
                DecodeTerminalInput(g.decoder, std::string_view(buf, static_cast<size_t>(got)),
                                    events);
                if (!wasWaiting && DecoderWaiting(g.decoder)) g.pendingSince = MonotonicNow();
                Decoded(events);
            } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
                // The terminal is gone: nothing more can be read or shown.
                raise(SIGHUP);
            }
        } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            raise(SIGHUP);
        }
    }
    HandleSignalFlags();
    if (DecoderWaiting(g.decoder) && MonotonicNow() - g.pendingSince >= kEscapeDelayMs) {
        FlushTerminalInput(g.decoder, events);
        Decoded(events);
    }
    Deliver(keyBufferEmpty, out);
}

// ---- The backend -------------------------------------------------------------

// A program started from this one runs on the screen as the model left it
// (a command clears it first and may leave a line for the user): the program
// stays on the terminal's own screen page, the cells are drawn with plain
// colour sequences, and the cursor is left where the model has it, so the
// child's output starts there.
void ShowScreenToChild(const ScreenModel& m) {
    std::string out = Cap("smcup");
    out += "\x1b[0m\x1b[H";
    int last = -1;
    for (int r = 0; r < m.rows && r < g.termRows; ++r) {
        out += "\x1b[" + std::to_string(r + 1) + ";1H";
        for (int c = 0; c < kScreenCols && c < g.termCols; ++c) {
            int attr = m.attr[r][c];
            if (attr != last) {
                int fg = attr & 15, bg = (attr >> 4) & 7;
                if (g.colors == ColorMode::Mono) {
                    out += bg != 0 ? "\x1b[0;7m" : "\x1b[0m";
                } else {
                    out += "\x1b[0;" + std::to_string(fg < 8 ? 30 + fg : 90 + fg - 8) + ";" +
                           std::to_string(40 + bg) + "m";
                }
                last = attr;
            }
            uint8_t ch = m.ch[r][c];
            if (g.utf8) {
                char32_t cp = Cp437ToUnicode(ch);
                AppendUtf8(out, cp == 0 ? U' ' : cp);
            } else {
                out += AsciiGlyph(ch);
            }
        }
    }
    out += "\x1b[0m\x1b[" + std::to_string(m.cursorRow) + ";" + std::to_string(m.cursorCol) + "H";
    out += Cap("cnorm");
    WriteAll(g.outFd, out.data(), out.size());
}

struct TerminalBackend final : Backend {
    bool Open(std::string& error) override {
        bool ok = OpenTerminal(error);
        static bool atExitHooked = false;
        if (ok && !atExitHooked) {
            std::atexit(CloseAtExit);
            atExitHooked = true;
        }
        return ok;
    }
    void Close() override { CloseTerminal(); }
    void Present(const ScreenModel& model) override {
        HandleSignalFlags();
        PresentModel(model);
    }
    void PollInput(int timeoutMs, bool keyBufferEmpty, std::vector<InputEvent>& out) override {
        if (!g.open || g.suspended) {
            if (timeoutMs > 0) Sleep(timeoutMs);
            return;
        }
        PollTerminal(timeoutMs, keyBufferEmpty, out);
    }
    void Suspend() override {
        if (!g.open || g.suspended) return;
        if (g.mouse) WriteNow(kMouseOff);
        if (g.xterm) WriteNow(kAltEscOff);
        if (g.cursorShapes) WriteNow(kShapeDefault);
        curs_set(1);
        endwin();
        g.suspended = true;
        ShowScreenToChild(Model());
    }
    void Resume() override {
        if (!g.open || !g.suspended) return;
        g.suspended = false;
        reset_prog_mode();
        if (g.haveSaved) tcsetattr(g.inFd, TCSADRAIN, &g.rawModes);
        if (g.mouse) WriteNow(kMouseOn);
        if (g.xterm) WriteNow(kAltEscOn);
        Repaint();
    }
    int64_t NowMs() override {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
    }
    void Sleep(int ms) override {
        if (ms <= 0) return;
        timespec req{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
        timespec rem{};
        while (nanosleep(&req, &rem) != 0 && errno == EINTR) req = rem;
    }
    void Bell() override {
        if (g.open && !g.suspended) {
            beep();
        } else {
            WriteAll(fileno(stdout), "\a", 1);
        }
    }
    int MonitorType() override { return g.open ? g.monitor : 7; }
    bool HasMouse() override { return g.open ? g.mouse : TerminalHasMouse(); }
};

}  // namespace

Backend* NewTerminalBackend() { return new TerminalBackend(); }
