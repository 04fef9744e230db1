// The mouse driver over the backend's mouse events.
//
// Positions are virtual units, 8 per column and 8 per row, always on a cell's
// top left unit (x = (column - 1) * 8).  Events are applied to the driver
// state as they arrive, whether or not the program has reset the driver; the
// operations report nothing (zeros) until MouseReset has found a mouse.  The
// pointer is drawn by the backend from the model's pointer fields, never into
// the cells.
#include <algorithm>
#include <cstring>
#include <deque>

#include "CONSOLE.h"
#include "MOUSE.h"
#include "SCREEN.h"

namespace {

constexpr int kUnits = 8;
constexpr size_t kRawLimit = 64;

struct ButtonCount {
    int count = 0;
    int x = 0, y = 0;
};

struct Driver {
    bool present = false;
    bool shown = false;
    int x = 0, y = 0;
    int buttons = 0;
    int minX = 0, maxX = (kScreenCols - 1) * kUnits;
    int minY = 0, maxY = 24 * kUnits;
    ButtonCount presses[3], releases[3];
};

Driver gDriver;
std::deque<MouseEventInfo> gRaw;
uint64_t gReadCount = 0;

int Snap(int v) { return v - (((v % kUnits) + kUnits) % kUnits); }

void Clamp() {
    gDriver.x = Snap(std::clamp(gDriver.x, gDriver.minX, std::max(gDriver.minX, gDriver.maxX)));
    gDriver.y = Snap(std::clamp(gDriver.y, gDriver.minY, std::max(gDriver.minY, gDriver.maxY)));
}

// Mirrors the pointer into the model so the backend can draw it.
void ShowPointer() {
    ScreenModel& m = Model();
    bool shown = gDriver.present && gDriver.shown;
    int row = gDriver.y / kUnits + 1, col = gDriver.x / kUnits + 1;
    if (m.pointerShown != shown || m.pointerRow != row || m.pointerCol != col) {
        m.pointerShown = shown;
        m.pointerRow = row;
        m.pointerCol = col;
        ++m.generation;
    }
}

void Press(int index) {
    gDriver.buttons |= 1 << index;
    gDriver.presses[index].count++;
    gDriver.presses[index].x = gDriver.x;
    gDriver.presses[index].y = gDriver.y;
}

void Release(int index) {
    gDriver.buttons &= ~(1 << index);
    gDriver.releases[index].count++;
    gDriver.releases[index].x = gDriver.x;
    gDriver.releases[index].y = gDriver.y;
}

void PushRaw(MouseEventInfo::Kind kind, int row, int col) {
    if (gRaw.size() >= kRawLimit) gRaw.pop_front();
    gRaw.push_back(MouseEventInfo{kind, row, col});
}

// Counts (presses or releases) of one button, then clears the count.
void TakeCount(ButtonCount* table, int index, int& status, int& count, int& x, int& y) {
    ++gReadCount;
    status = count = x = y = 0;
    if (!gDriver.present) return;
    status = gDriver.buttons;
    if (index < 0 || index > 2) return;
    count = table[index].count;
    x = table[index].x;
    y = table[index].y;
    table[index].count = 0;
}

void SetRangeX(int a, int b) {
    gDriver.minX = std::min(a, b);
    gDriver.maxX = std::max(a, b);
    Clamp();
    ShowPointer();
}

void SetRangeY(int a, int b) {
    gDriver.minY = std::min(a, b);
    gDriver.maxY = std::max(a, b);
    Clamp();
    ShowPointer();
}

// The state MouseSaveState keeps, as 32-bit little-endian words: the pointer,
// its range and colours, then the press and release counts of the three
// buttons (count, x, y each), so that restoring the state gives a press back
// to the next reader.
constexpr int kFixedWords = 9;
constexpr int kStateWords = kFixedWords + 2 * 3 * 3;
constexpr int kStateBytes = kStateWords * 4;

}  // namespace

bool MouseButtonHeld() { return gDriver.present && gDriver.buttons != 0; }

void MouseApplyEvent(const InputEvent& e) {
    gDriver.x = (e.col - 1) * kUnits;
    gDriver.y = (e.row - 1) * kUnits;
    Clamp();
    switch (e.type) {
        case InputEvent::MousePress:
            Press(0);
            PushRaw(MouseEventInfo::Press, e.row, e.col);
            break;
        case InputEvent::MouseRelease:
            Release(0);
            PushRaw(MouseEventInfo::Release, e.row, e.col);
            break;
        case InputEvent::MouseDrag:
            gDriver.buttons |= 1;
            PushRaw(MouseEventInfo::Drag, e.row, e.col);
            break;
        case InputEvent::MouseRightPress:
            Press(1);
            PushRaw(MouseEventInfo::Right, e.row, e.col);
            break;
        case InputEvent::MouseRightRelease:
            Release(1);
            PushRaw(MouseEventInfo::RightRelease, e.row, e.col);
            break;
        default:
            break;
    }
    ShowPointer();
}

uint64_t MouseReadCount() { return gReadCount; }

void MouseReset(int& present) {
    bool has = ActiveBackend().HasMouse();
    present = has ? -1 : 0;
    Driver fresh;
    fresh.present = has;
    fresh.maxY = (ScreenRows() - 1) * kUnits;
    // A reset driver puts the hidden pointer in the middle of the screen.
    fresh.x = Snap(kScreenCols / 2 * kUnits);
    fresh.y = Snap(ScreenRows() / 2 * kUnits);
    gDriver = fresh;
    ShowPointer();
}

void MouseShow() {
    if (!gDriver.present) return;
    gDriver.shown = true;
    ShowPointer();
}

void MouseHide() {
    if (!gDriver.present) return;
    gDriver.shown = false;
    ShowPointer();
}

void MouseState(int& x, int& y, int& buttons) {
    ++gReadCount;
    if (!gDriver.present) {
        x = y = buttons = 0;
        return;
    }
    x = gDriver.x;
    y = gDriver.y;
    buttons = gDriver.buttons;
}

void MousePresses(int button, int& status, int& count, int& x, int& y) {
    TakeCount(gDriver.presses, button - 1, status, count, x, y);
}

void MouseRange(int r1, int c1, int r2, int c2) {
    if (!gDriver.present) return;
    SetRangeX((c1 - 1) * kUnits, (c2 - 1) * kUnits);
    SetRangeY((r1 - 1) * kUnits, (r2 - 1) * kUnits);
}

void MouseMoveTo(int x, int y) {
    if (!gDriver.present) return;
    gDriver.x = x;
    gDriver.y = y;
    Clamp();
    ShowPointer();
}

void MouseTextCursor(int fg, int bg) {
    if (!gDriver.present) return;
    ScreenModel& m = Model();
    int newFg = (fg == -1 || fg == -2) ? fg : (fg & 15);
    int newBg = (bg == -1 || bg == -2) ? bg : (bg & 7);
    if (newFg == m.pointerFg && newBg == m.pointerBg) return;
    m.pointerFg = newFg;
    m.pointerBg = newBg;
    ++m.generation;
}

int MouseSaveSize() { return gDriver.present ? kStateBytes : 0; }

int MouseSaveState(std::string& buffer) {
    if (!gDriver.present) return 0;
    if (buffer.size() < static_cast<size_t>(kStateBytes)) return -1;
    const ScreenModel& m = Model();
    const int32_t words[kFixedWords] = {gDriver.shown ? 1 : 0, gDriver.x,    gDriver.y,
                                        gDriver.minX,          gDriver.maxX, gDriver.minY,
                                        gDriver.maxY,          m.pointerFg,  m.pointerBg};
    int32_t all[kStateWords];
    std::copy(words, words + kFixedWords, all);
    for (int b = 0; b < 3; ++b) {
        const ButtonCount* counts[2] = {&gDriver.presses[b], &gDriver.releases[b]};
        for (int k = 0; k < 2; ++k) {
            int at = kFixedWords + (b * 2 + k) * 3;
            all[at] = counts[k]->count;
            all[at + 1] = counts[k]->x;
            all[at + 2] = counts[k]->y;
        }
    }
    for (int i = 0; i < kStateWords; ++i)
        for (int b = 0; b < 4; ++b)
            buffer[static_cast<size_t>(i * 4 + b)] =
                static_cast<char>((static_cast<uint32_t>(all[i]) >> (8 * b)) & 0xFF);
    return 0;
}

int MouseRestoreState(const std::string& buffer) {
    if (!gDriver.present) return 0;
    if (buffer.size() < static_cast<size_t>(kStateBytes)) return -1;
    int32_t words[kStateWords];
    for (int i = 0; i < kStateWords; ++i) {
        uint32_t w = 0;
        for (int b = 0; b < 4; ++b)
            w |= static_cast<uint32_t>(static_cast<unsigned char>(buffer[static_cast<size_t>(i * 4 + b)]))
                 << (8 * b);
        words[i] = static_cast<int32_t>(w);
    }
    // Whatever the string holds, the pointer stays on the screen.
    constexpr int kMaxX = (kScreenCols - 1) * kUnits, kMaxY = (kMaxRows - 1) * kUnits;
    gDriver.shown = words[0] != 0;
    gDriver.minX = std::clamp(words[3], 0, kMaxX);
    gDriver.maxX = std::clamp(words[4], gDriver.minX, kMaxX);
    gDriver.minY = std::clamp(words[5], 0, kMaxY);
    gDriver.maxY = std::clamp(words[6], gDriver.minY, kMaxY);
    gDriver.x = words[1];
    gDriver.y = words[2];
    Clamp();
    for (int b = 0; b < 3; ++b) {
        ButtonCount* counts[2] = {&gDriver.presses[b], &gDriver.releases[b]};
        for (int k = 0; k < 2; ++k) {
            int at = kFixedWords + (b * 2 + k) * 3;
            counts[k]->count = std::max(0, words[at]);
            counts[k]->x = std::clamp(words[at + 1], 0, kMaxX);
            counts[k]->y = std::clamp(words[at + 2], 0, kMaxY);
        }
    }
    MouseTextCursor(words[7] < 0 ? (words[7] == -1 ? -1 : -2) : words[7],
                    words[8] < 0 ? (words[8] == -1 ? -1 : -2) : words[8]);
    ShowPointer();
    return 0;
}

namespace {

// Function 10 describes the text pointer by two masks applied to the cell
// word: the cell is ANDed with the screen mask, then XORed with the cursor
// mask.  Each colour nibble becomes keep (-1), invert (-2) or a colour.
int MaskColour(int screenBits, int cursorBits, int full) {
    if (screenBits == full) return cursorBits == 0 ? -1 : -2;
    if (screenBits == 0) return cursorBits;
    return -2;
}

}  // namespace

void MouseCall(int& a, int& b, int& c, int& d) {
    switch (a) {
        case 0: {
            int present = 0;
            MouseReset(present);
            a = present;
            b = present ? 2 : 0;
            break;
        }
        case 1:
            MouseShow();
            break;
        case 2:
            MouseHide();
            break;
        case 3: {
            int x, y, buttons;
            MouseState(x, y, buttons);
            b = buttons;
            c = x;
            d = y;
            break;
        }
        case 4:
            MouseMoveTo(c, d);
            break;
        case 5:
        case 6: {
            int status, count, x, y;
            TakeCount(a == 5 ? gDriver.presses : gDriver.releases, b, status, count, x, y);
            a = status;
            b = count;
            c = x;
            d = y;
            break;
        }
        case 7:
            if (gDriver.present) SetRangeX(c, d);
            break;
        case 8:
            if (gDriver.present) SetRangeY(c, d);
            break;
        case 10:
            if (gDriver.present && b == 0) {
                int fg = MaskColour((c >> 8) & 0x0F, (d >> 8) & 0x0F, 0x0F);
                int bg = MaskColour((c >> 12) & 0x07, (d >> 12) & 0x07, 0x07);
                MouseTextCursor(fg, bg);
            }
            break;
        default:
            break;
    }
}

bool NextMouseEvent(MouseEventInfo& event) {
    if (gRaw.empty()) return false;
    event = gRaw.front();
    gRaw.pop_front();
    return true;
}
