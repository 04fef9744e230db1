// The headless backend (VOSK_CONSOLE=headless): no terminal.  Keys and mouse
// events come from a key script, time from a virtual clock, and the screen is
// written as snapshots.  Tests and unattended runs use it.
//
// Environment
//   VOSK_KEYS=FILE    the key script; without one the program gets no keys
//                     but those it stuffs itself, and is never ended for
//                     being idle (library tests drive components that way)
//   VOSK_SCREEN=FILE  where snapshots go (none: standard output); the file is
//                     emptied when the program starts
//   VOSK_NOW=YYYY-MM-DDTHH:MM:SS  where the virtual clock starts (local time;
//                     none: the real time)
//   VOSK_MOUSE=none   no mouse: MouseReset then reports none (default: a mouse)
//
// Key script notation
//   Ordinary characters type themselves.  The script is UTF-8 and each
//   character becomes its code page 437 code; a character that code page 437
//   lacks is an error.  Line breaks are ignored, so a script can be spread
//   over lines.
//   {{ and }} are a literal { and }.
//   Keys:   {Enter} {Esc} {Tab} {ShiftTab} {Bksp}
//           {Up} {Down} {Left} {Right} {Home} {End} {PgUp} {PgDn} {Ins} {Del}
//           {F1} ... {F10}
//           {CtrlLeft} {CtrlRight} {CtrlHome} {CtrlEnd} {CtrlPgUp} {CtrlPgDn}
//           {Alt+X}   X a letter or digit: NUL + its scan code, with Alt held
//           {Ctrl+X}  X a letter: the character code 1..26
//           {Scan N}  the extended key NUL + N (N 1..255)
//           {Char N}  the character with code N (N 1..255)
//   Mouse (row R 1..50, column C 1..80):
//           {Click R C}   left press and release at (R, C)
//           {RClick R C}  right press and release
//           {Press R C} {Drag R C} {Release R C}   left button alone
//   Other:  {Wait MS}  lets MS milliseconds of virtual time pass at once
//           {Snap}     writes a snapshot
//   Names are not case sensitive; numbers are decimal and separated by blanks.
//   The whole script is read at ConsoleOpen: an unknown name, a bad or
//   missing number or an unclosed brace stops the program before it starts
//   with "FILE:LINE:COL: message" on standard error and exit status 2.
//
// Pace
//   Each item is taken only once the key buffer is empty, as by a typist who
//   waits for each key to be taken: a key goes into the buffer, and the items
//   after it wait until the program has read it.  A button release is the
//   exception: it does not wait for the key buffer, as a hand lets go of the
//   button whatever keys are typed ahead.  A mouse item is applied one
//   per poll, and the item after it waits until the program has read the
//   mouse (MouseState or MousePresses) or two more polls have passed, so a
//   press and its release are never seen in the same pass of a polling loop.
//   {Snap} waits until the screen has settled: a poll with nothing drawn
//   since the previous poll (or, for a program that never stops drawing, 100
//   polls).
//
// Virtual clock
//   Sleeps, tick waits and delays advance it at once; every poll that finds
//   no key advances it 1 ms.  When the script is used up and the program has
//   then polled for one virtual second without a key to take, a last
//   snapshot is written and the process ends with exit status 3.  A program
//   that ends by itself keeps its own status.  Polls of a program at work
//   (InKeyBusy) never count toward that second.
//
// Snapshot format (the terminal bell, when it rings, writes the line
// "--- bell" between two snapshots)
//   --- snap N rows R cursor ROW,COL visible|hidden
//   then R lines of 80 characters: the UTF-8 glyphs of the cells (code 0
//   shows as a blank), then R lines of 160 uppercase hexadecimal digits: the
//   attribute bytes of the cells, two digits each.  N counts from 1.  The
//   mouse pointer is not drawn.
//
// Programs started from a headless program (RunProgram) continue the same
// script, snapshot numbering and clock and start from the parent's screen;
// the parent goes on with what the child left unread.  The state passes
// through a file named by VOSK_HANDOVER.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "BACKEND.h"
#include "CONSOLE.h"
#include "CP437.h"
#include "SHARED.h"

namespace {

struct Item {
    enum Kind { Key, Mouse, Wait, Snap } kind = Key;
    std::string key;  // Key
    bool alt = false;
    InputEvent::Type mouse = InputEvent::MousePress;
    int row = 0, col = 0;
    int64_t ms = 0;  // Wait
};

constexpr int64_t kIdleExitMs = 1000;
// Without a script, idle polls sleep in real time after this much virtual time.
constexpr int64_t kUnscriptedSleepAfterMs = 60000;
constexpr int kSnapPatience = 100;
constexpr int kMouseWaitPolls = 2;
constexpr int64_t kMaxWaitMs = 24LL * 3600 * 1000;

// ---- Script parsing --------------------------------------------------------

struct ParseFailure {
    int line = 0, col = 0;
    std::string message;
};

struct NamedKey {
    const char* name;
    int code;  // character code, or minus a scan code
};

constexpr NamedKey kNamedKeys[] = {
    {"enter", 13},         {"esc", 27},           {"tab", 9},
    {"bksp", 8},           {"shifttab", -15},     {"up", -72},
    {"down", -80},         {"left", -75},         {"right", -77},
    {"home", -71},         {"end", -79},          {"pgup", -73},
    {"pgdn", -81},         {"ins", -82},          {"del", -83},
    {"f1", -59},           {"f2", -60},           {"f3", -61},
    {"f4", -62},           {"f5", -63},           {"f6", -64},
    {"f7", -65},           {"f8", -66},           {"f9", -67},
    {"f10", -68},          {"ctrlleft", -115},    {"ctrlright", -116},
    {"ctrlend", -117},     {"ctrlpgdn", -118},    {"ctrlhome", -119},
    {"ctrlpgup", -132},
};

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

Item KeyItem(int code, bool alt = false) {
    Item it;
    it.kind = Item::Key;
    it.alt = alt;
    if (code < 0) {
        it.key = std::string(1, '\0');
        it.key += static_cast<char>(-code);
    } else {
        it.key = std::string(1, static_cast<char>(code));
    }
    return it;
}

Item MouseItem(InputEvent::Type type, int row, int col) {
    Item it;
    it.kind = Item::Mouse;
    it.mouse = type;
    it.row = row;
    it.col = col;
    return it;
}

struct Token {
    std::string text;
    int col;  // column of its first character
};

// Parses one {...} item whose text (between the braces) starts at column
// col + 1; appends its items or fills failure.
bool ParseBraceItem(std::string_view body, int line, int col, std::vector<Item>& items,
                    ParseFailure& failure) {
    std::vector<Token> tokens;
    for (size_t i = 0; i < body.size();) {
        if (body[i] == ' ' || body[i] == '\t') {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < body.size() && body[j] != ' ' && body[j] != '\t') ++j;
        tokens.push_back(Token{std::string(body.substr(i, j - i)), col + 1 + static_cast<int>(i)});
        i = j;
    }
    auto fail = [&](int atCol, std::string message) {
        failure = ParseFailure{line, atCol, std::move(message)};
        return false;
    };
    std::string shown = "{" + std::string(body) + "}";
    if (tokens.empty()) return fail(col, "empty braces {} (write {{ and }} for literal braces)");
    std::string name = Lower(tokens[0].text);
    size_t argCount = tokens.size() - 1;

    // The numbers after the name, each within lo..hi.
    std::vector<int64_t> numbers;
    auto numbersFor = [&](size_t wanted, const char* what) {
        if (argCount != wanted)
            return fail(argCount < wanted ? col : tokens[wanted + 1].col,
                        shown + (argCount < wanted ? " needs " : " takes only ") + what);
        for (size_t k = 1; k < tokens.size(); ++k) {
            const std::string& t = tokens[k].text;
            int64_t v = 0;
            auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
            bool digits = !t.empty() && std::all_of(t.begin(), t.end(), [](char c) {
                return c >= '0' && c <= '9';
            });
            if (!digits || ec != std::errc() || end != t.data() + t.size())
                return fail(tokens[k].col, "bad number \"" + t + "\" in " + shown);
            numbers.push_back(v);
        }
        return true;
    };
    auto inRange = [&](size_t k, int64_t lo, int64_t hi, const char* what) {
        if (numbers[k] < lo || numbers[k] > hi)
            return fail(tokens[k + 1].col, std::string(what) + " " + tokens[k + 1].text +
                                               " is outside " + std::to_string(lo) + ".." +
                                               std::to_string(hi) + " in " + shown);
        return true;
    };

    for (const NamedKey& k : kNamedKeys) {
        if (name == k.name) {
            if (argCount != 0) return fail(tokens[1].col, shown + " takes no number");
            items.push_back(KeyItem(k.code));
            return true;
        }
    }
    if (name.size() == 5 && name.compare(0, 4, "alt+") == 0 && argCount == 0) {
        char x = tokens[0].text[4];
        if (x >= '1' && x <= '9') {
            items.push_back(KeyItem(-(Scan::AltDigit1 + (x - '1')), true));
            return true;
        }
        if (x == '0') {
            items.push_back(KeyItem(-(Scan::AltDigit1 + 9), true));
            return true;
        }
        int scan = AltLetterScan(x);
        if (scan == 0) return fail(col, shown + ": Alt goes with a letter or a digit");
        items.push_back(KeyItem(-scan, true));
        return true;
    }
    if (name.size() == 6 && name.compare(0, 5, "ctrl+") == 0 && argCount == 0) {
        char x = name[5];
        if (x < 'a' || x > 'z') return fail(col, shown + ": Ctrl goes with a letter");
        items.push_back(KeyItem(x - 'a' + 1));
        return true;
    }
    if (name == "scan" || name == "char") {
        if (!numbersFor(1, "one number") || !inRange(0, 1, 255, "code")) return false;
        int v = static_cast<int>(numbers[0]);
        items.push_back(KeyItem(name == "scan" ? -v : v));
        return true;
    }
    if (name == "click" || name == "rclick" || name == "press" || name == "drag" ||
        name == "release") {
        if (!numbersFor(2, "a row and a column") || !inRange(0, 1, 50, "row") ||
            !inRange(1, 1, 80, "column"))
            return false;
        int r = static_cast<int>(numbers[0]), c = static_cast<int>(numbers[1]);
        if (name == "click") {
            items.push_back(MouseItem(InputEvent::MousePress, r, c));
            items.push_back(MouseItem(InputEvent::MouseRelease, r, c));
        } else if (name == "rclick") {
            items.push_back(MouseItem(InputEvent::MouseRightPress, r, c));
            items.push_back(MouseItem(InputEvent::MouseRightRelease, r, c));
        } else {
            items.push_back(MouseItem(name == "press"  ? InputEvent::MousePress
                                      : name == "drag" ? InputEvent::MouseDrag
                                                       : InputEvent::MouseRelease,
                                      r, c));
        }
        return true;
    }
    if (name == "wait") {
        if (!numbersFor(1, "a number of milliseconds") ||
            !inRange(0, 0, kMaxWaitMs, "wait"))
            return false;
        Item it;
        it.kind = Item::Wait;
        it.ms = numbers[0];
        items.push_back(it);
        return true;
    }
    if (name == "snap") {
        if (argCount != 0) return fail(tokens[1].col, shown + " takes no number");
        Item it;
        it.kind = Item::Snap;
        items.push_back(it);
        return true;
    }
    return fail(col, "unknown name " + shown);
}

bool ParseScript(std::string_view text, std::vector<Item>& items, ParseFailure& failure) {
    int line = 1, col = 1;
    size_t pos = 0;
    while (pos < text.size()) {
        unsigned char b = static_cast<unsigned char>(text[pos]);
        if (b == '\n') {
            ++line;
            col = 1;
            ++pos;
            continue;
        }
        if (b == '\r') {
            ++pos;
            continue;
        }
        if (b == '{') {
            if (pos + 1 < text.size() && text[pos + 1] == '{') {
                items.push_back(KeyItem('{'));
                pos += 2;
                col += 2;
                continue;
            }
            size_t close = pos + 1;
            while (close < text.size() && text[close] != '}' && text[close] != '\n') ++close;
            if (close >= text.size() || text[close] != '}') {
                failure = ParseFailure{line, col, "unclosed brace (write {{ for a literal {)"};
                return false;
            }
            std::string_view body = text.substr(pos + 1, close - pos - 1);
            if (!ParseBraceItem(body, line, col, items, failure)) return false;
            // Columns count characters, not bytes.
            for (size_t p = pos; p <= close; ++p)
                if ((static_cast<unsigned char>(text[p]) & 0xC0) != 0x80) ++col;
            pos = close + 1;
            continue;
        }
        if (b == '}') {
            if (pos + 1 < text.size() && text[pos + 1] == '}') {
                items.push_back(KeyItem('}'));
                pos += 2;
                col += 2;
                continue;
            }
            failure = ParseFailure{line, col, "a lone } (write }} for a literal })"};
            return false;
        }
        if (b == 0) {
            failure = ParseFailure{line, col, "a NUL byte (write {Scan N} for an extended key)"};
            return false;
        }
        if (b < 0x80) {
            items.push_back(KeyItem(b));
            ++pos;
            ++col;
            continue;
        }
        char32_t cp = 0;
        if (DecodeUtf8(text, pos, cp) < 0) {
            failure = ParseFailure{line, col, "malformed UTF-8"};
            return false;
        }
        int code = UnicodeToCp437(cp);
        if (code < 0) {
            char buf[96];
            std::snprintf(buf, sizeof buf, "character U+%04X has no code page 437 form",
                          static_cast<unsigned>(cp));
            failure = ParseFailure{line, col, buf};
            return false;
        }
        items.push_back(KeyItem(code));
        ++col;
    }
    return true;
}

std::string FailureText(const ParseFailure& failure) {
    return std::to_string(failure.line) + ":" + std::to_string(failure.col) + ": " +
           failure.message;
}

// ---- Running state ---------------------------------------------------------

struct State {
    std::vector<Item> items;
    size_t next = 0;
    int64_t clockMs = 0;
    int snaps = 0;  // snapshots written so far (by this program and its relatives)
    std::FILE* out = nullptr;
    bool outIsStdout = false;
    bool haveScript = false;   // VOSK_KEYS named a script (or a parent handed one over)
    std::string handoverPath;  // set in a child: where the state goes back
    bool closed = false;
    // Mouse pacing.
    bool mouseBlocked = false;
    int mouseBlockPolls = 0;
    uint64_t mouseReadMark = 0;
    // Snapshot pacing.
    uint64_t lastGeneration = 0;
    int unsettledPolls = 0;
    // Idle end.
    int64_t idleStartMs = -1;
    int64_t unscriptedIdleMs = -1;  // without a script: when the idle polls began
};

State gState;

void WriteSnapshot() {
    const ScreenModel& m = Model();
    std::string text;
    text.reserve(static_cast<size_t>(m.rows) * 400 + 80);
    char header[96];
    std::snprintf(header, sizeof header, "--- snap %d rows %d cursor %d,%d %s\n", ++gState.snaps,
                  m.rows, m.cursorRow, m.cursorCol, m.cursorVisible ? "visible" : "hidden");
    text += header;
    for (int r = 0; r < m.rows; ++r) {
        for (int c = 0; c < kScreenCols; ++c) AppendUtf8(text, Cp437ToUnicode(m.ch[r][c]));
        text += '\n';
    }
    static const char kHex[] = "0123456789ABCDEF";
    for (int r = 0; r < m.rows; ++r) {
        for (int c = 0; c < kScreenCols; ++c) {
            text += kHex[m.attr[r][c] >> 4];
            text += kHex[m.attr[r][c] & 15];
        }
        text += '\n';
    }
    if (gState.out != nullptr) {
        std::fwrite(text.data(), 1, text.size(), gState.out);
        std::fflush(gState.out);
    }
}

// ---- Hand-over state file --------------------------------------------------
//
// A line-oriented text file:
//   VOSK-HANDOVER 1
//   clock MS
//   snaps N
//   script 0|1
//   screen ROWS CURSORROW CURSORCOL VISIBLE FIRST LAST
//   ROWS lines of 320 hex digits (character, attribute per cell)
//   items COUNT
//   COUNT lines: "K ALT HEX" | "M TYPE ROW COL" | "W MS" | "S"
//   end

std::string HexBytes(std::string_view s) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : s) {
        out += kHex[static_cast<unsigned char>(ch) >> 4];
        out += kHex[static_cast<unsigned char>(ch) & 15];
    }
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool UnHex(std::string_view hex, std::string& out) {
    if (hex.size() % 2 != 0) return false;
    out.clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out += static_cast<char>(hi * 16 + lo);
    }
    return true;
}

bool WriteStateFile(const std::string& path, std::string& error) {
    const ScreenModel& m = Model();
    std::ostringstream s;
    s << "VOSK-HANDOVER 1\n";
    s << "clock " << gState.clockMs << "\n";
    s << "snaps " << gState.snaps << "\n";
    s << "script " << (gState.haveScript ? 1 : 0) << "\n";
    s << "screen " << m.rows << ' ' << m.cursorRow << ' ' << m.cursorCol << ' '
      << (m.cursorVisible ? 1 : 0) << ' ' << m.cursorFirst << ' ' << m.cursorLast << "\n";
    for (int r = 0; r < m.rows; ++r) {
        std::string row;
        for (int c = 0; c < kScreenCols; ++c) {
            row += static_cast<char>(m.ch[r][c]);
            row += static_cast<char>(m.attr[r][c]);
        }
        s << HexBytes(row) << "\n";
    }
    size_t left = gState.items.size() - std::min(gState.next, gState.items.size());
    s << "items " << left << "\n";
    for (size_t i = gState.next; i < gState.items.size(); ++i) {
        const Item& it = gState.items[i];
        switch (it.kind) {
            case Item::Key: s << "K " << (it.alt ? 1 : 0) << ' ' << HexBytes(it.key) << "\n"; break;
            case Item::Mouse:
                s << "M " << static_cast<int>(it.mouse) << ' ' << it.row << ' ' << it.col << "\n";
                break;
            case Item::Wait: s << "W " << it.ms << "\n"; break;
            case Item::Snap: s << "S\n"; break;
        }
    }
    s << "end\n";
    std::string data = s.str();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) error = path + ": could not be written";
    return ok;
}

struct LoadedState {
    int64_t clockMs = 0;
    int snaps = 0;
    bool haveScript = false;
    int rows = 25, cursorRow = 1, cursorCol = 1, visible = 0, first = 6, last = 7;
    std::vector<std::string> cells;  // rows strings of 160 bytes
    std::vector<Item> items;
};

bool ReadStateFile(const std::string& path, LoadedState& st) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string line;
    auto next = [&]() -> bool { return static_cast<bool>(std::getline(in, line)); };
    if (!next() || line != "VOSK-HANDOVER 1") return false;
    {
        if (!next()) return false;
        std::istringstream l(line);
        std::string key;
        if (!(l >> key >> st.clockMs) || key != "clock") return false;
    }
    {
        if (!next()) return false;
        std::istringstream l(line);
        std::string key;
        if (!(l >> key >> st.snaps) || key != "snaps" || st.snaps < 0) return false;
    }
    {
        if (!next()) return false;
        std::istringstream l(line);
        std::string key;
        int flag = 0;
        if (!(l >> key >> flag) || key != "script") return false;
        st.haveScript = flag != 0;
    }
    {
        if (!next()) return false;
        std::istringstream l(line);
        std::string key;
        if (!(l >> key >> st.rows >> st.cursorRow >> st.cursorCol >> st.visible >> st.first >>
              st.last) ||
            key != "screen")
            return false;
        if (st.rows != 25 && st.rows != 43 && st.rows != 50) return false;
        if (st.cursorRow < 1 || st.cursorRow > st.rows || st.cursorCol < 1 ||
            st.cursorCol > kScreenCols || st.first < 0 || st.first > 31 || st.last < 0 ||
            st.last > 31)
            return false;
    }
    for (int r = 0; r < st.rows; ++r) {
        std::string bytes;
        if (!next() || line.size() != 4 * kScreenCols || !UnHex(line, bytes)) return false;
        st.cells.push_back(bytes);
    }
    size_t count = 0;
    {
        if (!next()) return false;
        std::istringstream l(line);
        std::string key;
        if (!(l >> key >> count) || key != "items") return false;
    }
    for (size_t i = 0; i < count; ++i) {
        if (!next() || line.empty()) return false;
        std::istringstream l(line);
        std::string kind;
        l >> kind;
        Item it;
        if (kind == "K") {
            int alt = 0;
            std::string hex;
            if (!(l >> alt >> hex) || !UnHex(hex, it.key) || it.key.empty() || it.key.size() > 2)
                return false;
            it.kind = Item::Key;
            it.alt = alt != 0;
        } else if (kind == "M") {
            int type = 0;
            if (!(l >> type >> it.row >> it.col)) return false;
            if (type < InputEvent::MousePress || type > InputEvent::MouseRightRelease ||
                it.row < 1 || it.row > kMaxRows || it.col < 1 || it.col > kScreenCols)
                return false;
            it.kind = Item::Mouse;
            it.mouse = static_cast<InputEvent::Type>(type);
        } else if (kind == "W") {
            if (!(l >> it.ms) || it.ms < 0 || it.ms > kMaxWaitMs) return false;
            it.kind = Item::Wait;
        } else if (kind == "S") {
            it.kind = Item::Snap;
        } else {
            return false;
        }
        st.items.push_back(std::move(it));
    }
    return next() && line == "end";
}

int64_t RealNowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

bool ReadWholeFile(const char* path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return !in.bad();
}

// ---- The backend -----------------------------------------------------------

bool OpenHeadless(std::string& error) {
    State& st = gState;
    const char* handover = std::getenv(kHandoverVariable);
    bool child = handover != nullptr && *handover != '\0';
    if (child) {
        LoadedState loaded;
        if (!ReadStateFile(handover, loaded)) {
            error = std::string(handover) + ": the state handed over by the parent program is damaged";
            return false;
        }
        st.handoverPath = handover;
        st.haveScript = loaded.haveScript;
        ::unsetenv(kHandoverVariable);
        st.clockMs = loaded.clockMs;
        st.snaps = loaded.snaps;
        st.items = std::move(loaded.items);
        ScreenModel& m = Model();
        m.rows = loaded.rows;
        m.cursorRow = loaded.cursorRow;
        m.cursorCol = loaded.cursorCol;
        m.cursorVisible = loaded.visible != 0;
        m.cursorFirst = loaded.first;
        m.cursorLast = loaded.last;
        for (int r = 0; r < loaded.rows; ++r)
            for (int c = 0; c < kScreenCols; ++c) {
                m.ch[r][c] = static_cast<uint8_t>(loaded.cells[r][2 * c]);
                m.attr[r][c] = static_cast<uint8_t>(loaded.cells[r][2 * c + 1]);
            }
        ++m.generation;
    } else {
        const char* keys = std::getenv("VOSK_KEYS");
        if (keys != nullptr && *keys != '\0') {
            st.haveScript = true;
            std::string text;
            if (!ReadWholeFile(keys, text)) {
                error = std::string(keys) + ": cannot read the key script: " + std::strerror(errno);
                return false;
            }
            ParseFailure failure;
            if (!ParseScript(text, st.items, failure)) {
                error = std::string(keys) + ":" + FailureText(failure);
                return false;
            }
        }
        const char* now = std::getenv("VOSK_NOW");
        if (now != nullptr && *now != '\0') {
            if (!ParseVoskNow(now, st.clockMs)) {
                error = std::string("VOSK_NOW: \"") + now +
                        "\" is not a time written YYYY-MM-DDTHH:MM:SS";
                return false;
            }
        } else {
            st.clockMs = RealNowMs();
        }
    }
    const char* screen = std::getenv("VOSK_SCREEN");
    if (screen != nullptr && *screen != '\0') {
        if (!child) {
            // Start the file empty; every write then appends, so that a child
            // program's snapshots land after the parent's and the parent's
            // after the child's.
            std::FILE* f = std::fopen(screen, "wb");
            if (f == nullptr) {
                error = std::string(screen) + ": cannot write snapshots: " + std::strerror(errno);
                return false;
            }
            std::fclose(f);
        }
        st.out = std::fopen(screen, "ab");
        if (st.out == nullptr) {
            error = std::string(screen) + ": cannot write snapshots: " + std::strerror(errno);
            return false;
        }
    } else {
        st.out = stdout;
        st.outIsStdout = true;
    }
    st.lastGeneration = Model().generation;
    return true;
}

void CloseHeadless() {
    State& st = gState;
    if (st.closed) return;
    st.closed = true;
    if (!st.handoverPath.empty()) {
        std::string error;
        WriteStateFile(st.handoverPath, error);
    }
    if (st.out != nullptr) {
        std::fflush(st.out);
        if (!st.outIsStdout) std::fclose(st.out);
        st.out = nullptr;
    }
}

void PollHeadless(bool keyBufferEmpty, std::vector<InputEvent>& out) {
    State& st = gState;
    const ScreenModel& m = Model();
    bool settled = m.generation == st.lastGeneration;
    st.lastGeneration = m.generation;

    if (st.mouseBlocked) {
        if (MouseReadCount() != st.mouseReadMark || st.mouseBlockPolls == 0)
            st.mouseBlocked = false;
        else
            --st.mouseBlockPolls;
    }

    bool delivered = false;
    while (!st.mouseBlocked && !delivered && st.next < st.items.size()) {
        const Item& it = st.items[st.next];
        // A button is let go whatever keys wait: a program that waits for
        // the release without reading keys would otherwise wait for ever.
        const bool release = it.kind == Item::Mouse && (it.mouse == InputEvent::MouseRelease ||
                                                        it.mouse == InputEvent::MouseRightRelease);
        if (!keyBufferEmpty && !release) break;
        if (it.kind == Item::Key) {
            InputEvent e;
            e.type = InputEvent::Key;
            e.key = it.key;
            e.alt = it.alt;
            out.push_back(std::move(e));
            delivered = true;
        } else if (it.kind == Item::Mouse) {
            InputEvent e;
            e.type = it.mouse;
            e.row = it.row;
            e.col = it.col;
            out.push_back(e);
            delivered = true;
            st.mouseBlocked = true;
            st.mouseBlockPolls = kMouseWaitPolls;
            st.mouseReadMark = MouseReadCount();
        } else if (it.kind == Item::Wait) {
            st.clockMs += it.ms;
        } else {
            if (!settled && st.unsettledPolls < kSnapPatience) {
                ++st.unsettledPolls;
                break;
            }
            st.unsettledPolls = 0;
            WriteSnapshot();
        }
        ++st.next;
    }

    bool empty = keyBufferEmpty && !delivered;
    if (empty) st.clockMs += 1;
    bool scriptDone = st.haveScript && st.next >= st.items.size() && !st.mouseBlocked;
    // A program at work between records (InKeyBusy) is not idle, however
    // long it goes on.
    if (scriptDone && empty && !KeyboardBusyPoll()) {
        if (st.idleStartMs < 0) {
            st.idleStartMs = st.clockMs;
        } else if (st.clockMs - st.idleStartMs >= kIdleExitMs) {
            WriteSnapshot();
            std::exit(3);
        }
    } else {
        st.idleStartMs = -1;
    }
}

struct HeadlessBackend final : Backend {
    bool Open(std::string& error) override { return OpenHeadless(error); }
    void Close() override { CloseHeadless(); }
    void Present(const ScreenModel&) override {}
    void PollInput(int waitMs, bool keyBufferEmpty, std::vector<InputEvent>& out) override {
        PollHeadless(keyBufferEmpty, out);
        SleepWhenLeftWaiting(waitMs, keyBufferEmpty && out.empty());
    }
    // A program run without a key script that waits for a key gets none,
    // ever: once it has polled idle for a long stretch of virtual time it
    // sleeps its idle wait in real time too, so that it does not burn a core.
    // (The stretch is long enough that components driven in-process, which
    // poll a few times between the keys they are given, never sleep.)
    static void SleepWhenLeftWaiting(int waitMs, bool idle) {
        State& st = gState;
        if (st.haveScript || !idle || waitMs <= 0) {
            st.unscriptedIdleMs = -1;
            return;
        }
        if (st.unscriptedIdleMs < 0) st.unscriptedIdleMs = st.clockMs;
        if (st.clockMs - st.unscriptedIdleMs >= kUnscriptedSleepAfterMs) {
            std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
            st.clockMs += waitMs;  // the virtual clock keeps pace with the sleep
        }
    }
    void Suspend() override { HeadlessFlushOutput(); }
    void Resume() override {}
    int64_t NowMs() override { return gState.clockMs; }
    void Sleep(int ms) override {
        if (ms > 0) gState.clockMs += ms;
    }
    // The bell is recorded in the snapshot output as a line of its own,
    // between snapshots, so that a test can see that it rang.
    void Bell() override {
        if (gState.out != nullptr) {
            std::fputs("--- bell\n", gState.out);
            std::fflush(gState.out);
        }
    }
    int MonitorType() override { return 7; }
    bool HasMouse() override {
        const char* mouse = std::getenv("VOSK_MOUSE");
        return mouse == nullptr || std::strcmp(mouse, "none") != 0;
    }
};

}  // namespace

Backend* NewHeadlessBackend() { return new HeadlessBackend(); }

void HeadlessFlushOutput() {
    std::fflush(stdout);
    if (gState.out != nullptr) std::fflush(gState.out);
}

bool HeadlessWriteHandover(const std::string& path, std::string& error) {
    HeadlessFlushOutput();
    return WriteStateFile(path, error);
}

bool HeadlessReadHandover(const std::string& path) {
    LoadedState loaded;
    if (!ReadStateFile(path, loaded)) return false;
    State& st = gState;
    // The child's time has passed for this program too; its screen does not
    // replace this one.
    st.clockMs = std::max(st.clockMs, loaded.clockMs);
    st.snaps = std::max(st.snaps, loaded.snaps);
    st.items = std::move(loaded.items);
    st.next = 0;
    st.mouseBlocked = false;
    st.unsettledPolls = 0;
    st.idleStartMs = -1;
    st.lastGeneration = Model().generation;
    return true;
}

bool HeadlessCheckScript(std::string_view text, size_t& items, std::string& error) {
    std::vector<Item> parsed;
    ParseFailure failure;
    bool ok = ParseScript(text, parsed, failure);
    items = parsed.size();
    if (!ok) error = FailureText(failure);
    return ok;
}
