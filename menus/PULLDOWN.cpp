// The pull-down menu bar.
//
// Layout: the bar is row 1 in BarColor with the titles two blanks apart from
// column 2.  The current title is highlighted with one blank on each side in
// TitleColor (BarColor \ 16 + 8).  Its box hangs below it: a frame in
// BoxColor with the entries in ItemColor (DisabledColor when disabled), a
// shadow of attribute 8 to the right and below, and the selection bar in
// HighlightColor.  A box that would pass column 80 is moved left so that its
// frame ends in column 80.
//
// Alt + a letter at the bar (no box open) opens the menu whose title begins
// with it; with a box open it picks the box's entry of that letter.
//
// Everything the bar and the box cover is saved first (row 1, and the box
// rectangle with its shadow), so closing the menu or switching to another
// menu puts back every covered cell exactly.
#include "PULLDOWN.h"

#include <algorithm>

#include "KEYBOARD.h"
#include "MOUSE.h"
#include "SCREEN.h"
#include "TIMING.h"

namespace {

constexpr char kEnter = 13;
constexpr char kEsc = 27;
constexpr int kShadowAttr = 8;
// The widest box that still fits on the screen with its frame.
constexpr int kMaxWidth = kScreenCols - 4;
// Alt+key: the scan code (Alt+digits 120..129 lowered by 119) is a position in
// this text; a blank or a position past its end is no key.
constexpr std::string_view kAltKeys =
    "1234567890     QWERTYUIOP    ASDFGHJKL     ZXCVBNM";

struct State {
    bool open = false;            // the save buffers exist
    CellBuffer bar;               // row 1 as it was before the bar was drawn
    CellBuffer box;               // the cells under the box and its shadow
    bool boxSaved = false;        // box holds the rectangle below
    int boxR2 = 0, boxC1 = 0, boxC2 = 0;  // saved rectangle: rows 2..boxR2
    int LastChoice = 0, LastMenu = 0;
    int Width = 0;                // 0: no box on the screen
    int Count = 0;
    int Left = 0, Right = 0, TitleEnd = 0;
    bool AnyEnabled = false;
    int TitleColor = 0;
    int RowUnits = 8;
    int mouseRow = 0, mouseCol = 0;
    bool MouseInUse = false;
    bool AltSeen = false, AltPick = false;
};

State gState;

// The arguments of one call, so the steps below need not pass them around.
struct Call {
    const MenuTextTable& text;
    const MenuStatusTable& status;
    int& MenuNo;
    int& Choice;
    std::string& KeyText;
    ActionCode& Action;
    const DisplayConfig& cfg;
};

const std::string& Entry(const Call& c, int entry, int menu) {
    static const std::string kNone;
    if (entry < 0 || menu < 0 || entry >= static_cast<int>(c.text.size())) return kNone;
    const auto& row = c.text[static_cast<size_t>(entry)];
    if (menu >= static_cast<int>(row.size())) return kNone;
    return row[static_cast<size_t>(menu)];
}

int LastEntryIndex(const Call& c) { return static_cast<int>(c.text.size()) - 1; }

int LastMenuIndex(const Call& c) {
    return c.text.empty() ? 0 : std::max(0, static_cast<int>(c.text[0].size()) - 1);
}

bool Disabled(const Call& c, int entry, int menu) {
    if (entry < 0 || menu < 0 || entry >= static_cast<int>(c.status.size())) return false;
    const auto& row = c.status[static_cast<size_t>(entry)];
    if (menu >= static_cast<int>(row.size())) return false;
    return row[static_cast<size_t>(menu)] != 0;
}

// An entry of the menu on show that the selection may rest on.
bool Selectable(const Call& c, int entry) {
    const std::string& e = Entry(c, entry, c.MenuNo);
    return !e.empty() && e != "-" && !Disabled(c, entry, c.MenuNo);
}

int TitleLength(const Call& c, int menu) { return static_cast<int>(Entry(c, 0, menu).size()); }

// First column of the highlight of title k (one blank before the title).
int TitleStart(const Call& c, int menu) {
    int col = 1;
    for (int j = 0; j < menu; ++j) col += TitleLength(c, j) + 2;
    return col;
}

void HideCursor() {
    if (CursorVisible()) Locate(-1, -1, 0);
}

void DrawBar(const Call& c) {
    PrintAt(std::string(kScreenCols, ' '), 1, 1, c.cfg.BarColor);
    int col = 2;
    for (int k = 0; k <= LastMenuIndex(c); ++k) {
        const std::string& title = Entry(c, 0, k);
        if (col <= kScreenCols && !title.empty())
            PrintAt(std::string_view(title).substr(0, static_cast<size_t>(kScreenCols - col + 1)), 1,
                    col, c.cfg.BarColor);
        col += static_cast<int>(title.size()) + 2;
    }
}

void RestoreBox() {
    if (gState.boxSaved) RestoreBlock(2, gState.boxC1, gState.boxR2, gState.boxC2, gState.box);
}

void Close() {
    RestoreBlock(1, 1, 1, kScreenCols, gState.bar);
    if (gState.Width > 0) RestoreBox();
    gState.bar.clear();
    gState.bar.shrink_to_fit();
    gState.box.clear();
    gState.box.shrink_to_fit();
    gState.boxSaved = false;
    gState.open = false;
    gState.Width = 0;
    gState.Left = 0;
}

void DrawFrame(const Call& c) {
    State& s = gState;
    const int monitor = -c.cfg.MonitorType;
    const int inner = s.Width + 2;
    PrintAtMonitor("\xD5" + std::string(static_cast<size_t>(inner), '\xCD') + "\xB8",
                   c.cfg.BoxColor, monitor, 2, s.Left);
    for (int k = 1; k <= s.Count; ++k) {
        const std::string& e = Entry(c, k, c.MenuNo);
        int row = k + 2;
        if (e == "-") {
            PrintAtMonitor("\xC3" + std::string(static_cast<size_t>(inner), '\xC4') + "\xB4",
                           c.cfg.BoxColor, monitor, row, s.Left);
            continue;
        }
        std::string shown = e.substr(0, static_cast<size_t>(s.Width));
        shown.resize(static_cast<size_t>(s.Width), ' ');
        PrintAtMonitor("\xB3 ", c.cfg.BoxColor, monitor, row, s.Left);
        PrintAtMonitor(shown, Disabled(c, k, c.MenuNo) ? c.cfg.DisabledColor : c.cfg.ItemColor,
                       monitor, row, s.Left + 2);
        PrintAtMonitor(" \xB3", c.cfg.BoxColor, monitor, row, s.Right);
    }
    PrintAtMonitor("\xC0" + std::string(static_cast<size_t>(inner), '\xC4') + "\xD9",
                   c.cfg.BoxColor, monitor, s.Count + 3, s.Left);
}

// Shows the box of MenuNo (and moves the title highlight to its title).
void DrawMenu(const Call& c) {
    State& s = gState;
    if (!s.open) return;
    // A new menu, or a fresh start: the old box is put away first.  Otherwise
    // the box of this menu is still on the screen (a redraw after the caller
    // put the screen back, or Left/Right on a bar with one menu).
    const bool replaced = c.MenuNo != s.LastMenu || c.Action < ActionCode::Redraw;
    if (replaced) {
        if (s.Width > 0) RestoreBox();
        if (s.Left != 0) PaintBlock(1, s.Left, 1, s.TitleEnd, c.cfg.BarColor);
    }
    s.LastMenu = c.MenuNo;
    s.Left = TitleStart(c, c.MenuNo);
    s.TitleEnd = s.Left + TitleLength(c, c.MenuNo) + 1;
    PaintBlock(1, s.Left, 1, s.TitleEnd, s.TitleColor);

    s.Width = 0;
    s.AnyEnabled = false;
    if (c.Choice != 0 && !Selectable(c, c.Choice)) c.Choice = 0;
    int k = 1;
    for (; k <= LastEntryIndex(c); ++k) {
        const std::string& e = Entry(c, k, c.MenuNo);
        if (e.empty()) break;
        s.Width = std::max(s.Width, static_cast<int>(e.size()));
        if (Selectable(c, k)) {
            s.AnyEnabled = true;
            if (c.Choice == 0) {
                c.Choice = k;
                s.LastChoice = k;
            }
        }
    }
    s.Count = k - 1;
    s.Width = std::min(s.Width, kMaxWidth);
    if (s.Width + s.Left + 3 >= kScreenCols) s.Left = kScreenCols - 3 - s.Width;
    s.Right = s.Width + s.Left + 2;
    if (s.Width == 0) return;

    int r2 = s.Count + 4, c1 = s.Left, c2 = std::min(s.Right + 3, kScreenCols);
    // Over a box still on the screen the buffer already holds what lies under
    // it; saving again would take the box itself.
    bool sameArea = s.boxSaved && s.boxR2 == r2 && s.boxC1 == c1 && s.boxC2 == c2;
    if (replaced || !sameArea) {
        SaveBlock(2, c1, r2, c2, s.box);
        s.boxSaved = true;
        s.boxR2 = r2;
        s.boxC1 = c1;
        s.boxC2 = c2;
    }
    MouseHide();
    DrawFrame(c);
    MouseShow();
    if (s.Right + 2 < kScreenCols) PaintBlock(3, s.Right + 2, s.Count + 4, s.Right + 3, kShadowAttr);
    PaintBlock(s.Count + 4, s.Left + 2, s.Count + 4, s.Right + 1, kShadowAttr);
}

// Moves the selection bar from LastChoice to Choice.
void Highlight(const Call& c) {
    State& s = gState;
    if (!s.open) return;
    if (s.AnyEnabled && s.Width > 0) {
        if (s.LastChoice > 0 && s.LastChoice <= s.Count) {
            // Back to the colours the box is drawn in: the blanks beside the
            // entry belong to the frame, and so does a separator line (the
            // caller may have put the selection on one, or on a disabled entry).
            int row = s.LastChoice + 2;
            int middle = Entry(c, s.LastChoice, c.MenuNo) == "-" ? c.cfg.BoxColor
                         : Disabled(c, s.LastChoice, c.MenuNo) ? c.cfg.DisabledColor
                                                                : c.cfg.ItemColor;
            PaintBlock(row, s.Left + 1, row, s.Left + 1, c.cfg.BoxColor);
            PaintBlock(row, s.Left + 2, row, s.Right - 1, middle);
            PaintBlock(row, s.Right, row, s.Right, c.cfg.BoxColor);
        }
        if (c.Choice > 0 && c.Choice <= s.Count)
            PaintBlock(c.Choice + 2, s.Left + 1, c.Choice + 2, s.Right, c.cfg.HighlightColor);
    }
    int row = c.Choice + 2, col = s.Left + 1;
    if (CursorRow() != row || CursorCol() != col || CursorVisible()) Locate(row, col, 0);
}

void Initialise(const Call& c) {
    State& s = gState;
    s.open = true;
    SaveBlock(1, 1, 1, kScreenCols, s.bar);
    DrawBar(c);
    int mode, page, pageBytes, rows, cols;
    GetVideoState(mode, page, pageBytes, rows, cols);
    MouseRange(1, 1, rows, kScreenCols);
    s.RowUnits = (rows > 43 && DosVersion() == 1000) ? 7 : 8;
    s.Width = 0;
    s.boxSaved = false;
}

bool OverEntry(int row, int col) {
    const State& s = gState;
    return row >= 3 && row - 2 <= s.Count && s.Left < col && col < s.Right;
}

int FirstSelectable(const Call& c) {
    for (int k = 1; k <= gState.Count; ++k)
        if (Selectable(c, k)) return k;
    return 0;
}

int LastSelectable(const Call& c) {
    for (int k = gState.Count; k >= 1; --k)
        if (Selectable(c, k)) return k;
    return 0;
}

// The next (step 1) or previous (step -1) selectable entry, wrapping.
int StepSelectable(const Call& c, int from, int step) {
    const int n = gState.Count;
    if (n <= 0) return from;
    int k = std::clamp(from, 0, n + 1);
    for (int i = 0; i < n + 1; ++i) {
        k += step;
        if (k > n) k = 1;
        if (k < 1) k = n;
        if (Selectable(c, k)) return k;
    }
    return from;
}

// The left button is down (or was pressed since the previous poll) at
// (row, col): move the selection, or switch menus along the bar.
void PressAt(const Call& c, int row, int col) {
    State& s = gState;
    if (OverEntry(row, col)) {
        c.Choice = row - 2;
        if (!Selectable(c, c.Choice))
            c.Choice = s.LastChoice;
        else
            s.MouseInUse = true;
    } else if (row == 1) {
        int start = 1;
        for (int k = 0; k <= LastMenuIndex(c); ++k) {
            int len = TitleLength(c, k);
            if (col >= start && col <= start + len + 1) {
                c.MenuNo = k;
                break;
            }
            start += len + 2;
        }
        c.Choice = 0;
        if (c.MenuNo != s.LastMenu) {
            DrawMenu(c);
            c.Choice = 0;
            s.LastChoice = 0;
        }
        s.MouseInUse = true;
    } else {
        c.Choice = 0;
        s.MouseInUse = true;
    }
    Highlight(c);
}

// The left button was let go at (row, col) after a press the menu took.
// Returns false when the poll goes straight on with the Alt+key step.
bool ReleaseAt(const Call& c, int row, int col) {
    State& s = gState;
    s.MouseInUse = false;
    if (OverEntry(row, col)) {
        if (c.Choice != 0) c.KeyText = std::string(1, kEnter);
    } else if (row == 1) {
        if (s.Width > 0 && s.AnyEnabled) {
            c.Choice = FirstSelectable(c);
            Highlight(c);
            s.mouseRow = row;
            s.mouseCol = col;
            return false;
        }
        c.KeyText = std::string(1, kEnter);
    } else {
        c.KeyText = std::string(1, kEsc);
    }
    return true;
}

void PollMouse(const Call& c) {
    State& s = gState;
    int status = 0, count = 0, x = 0, y = 0;
    MousePresses(1, status, count, x, y);
    if (count == 0) MouseState(x, y, status);
    int row = y / s.RowUnits + 1, col = x / 8 + 1;
    // A press and its release both between two polls still make a click.
    bool quickClick = count > 0 && status == 0;

    if ((status == 1 || quickClick) &&
        (count > 0 || row != s.mouseRow || col != s.mouseCol)) {
        PressAt(c, row, col);
    } else if (status & 2) {
        c.KeyText = std::string(1, kEsc);
        // The menu is cancelled once the right button has been let go.
        for (;;) {
            int bx, by, buttons;
            MouseState(bx, by, buttons);
            if (!(buttons & 2)) break;
            PeekKey();  // a poll: lets the release arrive, sleeping while idle
        }
    }

    if (status == 0 && s.MouseInUse) {
        if (quickClick) {
            int bx, by, buttons;
            MouseState(bx, by, buttons);
            row = by / s.RowUnits + 1;
            col = bx / 8 + 1;
        }
        if (!ReleaseAt(c, row, col)) return;
    }
    s.mouseRow = row;
    s.mouseCol = col;
}

void LetterSearch(const Call& c, bool alt) {
    const State& s = gState;
    unsigned char key = static_cast<unsigned char>(c.KeyText[0]);
    if (key >= 'a' && key <= 'z') key = static_cast<unsigned char>(key - 'a' + 'A');
    const int n = s.Count;
    const int from = std::clamp(c.Choice, 0, n);
    // The entries after the current one, then all of them again from the
    // first, so the current entry itself matches last.
    for (int i = 1; i <= 2 * n - from; ++i) {
        int k = from + i <= n ? from + i : from + i - n;
        const std::string& e = Entry(c, k, c.MenuNo);
        if (Selectable(c, k) && static_cast<unsigned char>(e[0]) == key) {
            c.Choice = k;
            if (alt) gState.AltPick = true;
            break;
        }
    }
    Highlight(c);
}

// Alt + a letter while no box is open (at the bar): the menu whose title
// begins with that letter opens, its first entry selected; nothing is chosen.
// True when one did.
bool OpenMenuOfLetter(const Call& c) {
    unsigned char key = static_cast<unsigned char>(c.KeyText[0]);
    if (key >= 'a' && key <= 'z') key = static_cast<unsigned char>(key - 'a' + 'A');
    if (key < 'A' || key > 'Z') return false;
    for (int k = 0; k <= LastMenuIndex(c); ++k) {
        const std::string& title = Entry(c, 0, k);
        if (title.empty() || static_cast<unsigned char>(title[0]) != key) continue;
        c.MenuNo = k;
        c.Choice = 0;
        gState.LastChoice = 0;
        DrawMenu(c);
        Highlight(c);
        return true;
    }
    return false;
}

// One pass over keyboard and mouse.  Returns true when the call must return
// at once (Enter or Esc).
bool Poll(const Call& c) {
    State& s = gState;
    // Alt is reported held while the waiting key carries it; looking at the
    // key first lets its release be seen without taking a key typed after it.
    // (One poll per call when no key is waiting: a key that comes meanwhile
    // is read by the next call.)
    bool waiting = PeekKey() != 0;
    bool alt = AltKeyDown();
    if (alt) s.AltSeen = true;
    if (!alt && s.AltSeen && s.AltPick) {
        // Letting go of Alt chooses the entry picked with Alt + letter.
        c.KeyText = std::string(1, kEnter);
        s.AltSeen = false;
        s.AltPick = false;
    } else if (waiting) {
        c.KeyText = InKey();
    }

    if (c.cfg.MousePresent != 0 && s.open) PollMouse(c);

    if (c.KeyText.size() == 2 && c.KeyText[0] == '\0' && alt) {
        int scan = static_cast<unsigned char>(c.KeyText[1]);
        if (scan > 119) scan -= 119;
        char key = (scan >= 1 && scan <= static_cast<int>(kAltKeys.size()))
                       ? kAltKeys[static_cast<size_t>(scan - 1)]
                       : ' ';
        c.KeyText = key == ' ' ? std::string() : std::string(1, key);
    }

    if (c.KeyText.size() == 1) {
        char k = c.KeyText[0];
        if (k == kEnter || k == kEsc) {
            if (c.Action == ActionCode::Modal) {
                Close();
            } else {
                c.Action = ActionCode::Finished;
            }
            return true;
        }
        if (alt && s.Width == 0 && OpenMenuOfLetter(c)) return false;
        if (c.KeyText != "-" && s.Width > 0 && s.AnyEnabled) LetterSearch(c, alt);
    } else if (c.KeyText.size() == 2 && c.KeyText[0] == '\0') {
        int scan = static_cast<unsigned char>(c.KeyText[1]);
        bool box = s.Width > 0 && s.AnyEnabled;
        if (scan == Scan::Up && box) {
            c.Choice = StepSelectable(c, c.Choice, -1);
        } else if (scan == Scan::Down && box) {
            c.Choice = StepSelectable(c, c.Choice, 1);
        } else if (scan == Scan::Home && box) {
            c.Choice = FirstSelectable(c);
        } else if (scan == Scan::End && box) {
            c.Choice = LastSelectable(c);
        } else if (scan == Scan::Left || scan == Scan::Right) {
            int last = LastMenuIndex(c);
            if (scan == Scan::Left)
                c.MenuNo = c.MenuNo <= 0 ? last : c.MenuNo - 1;
            else
                c.MenuNo = c.MenuNo >= last ? 0 : c.MenuNo + 1;
            c.Choice = 0;
            s.LastChoice = 0;
            DrawMenu(c);
        }
        Highlight(c);
    }
    return false;
}

}  // namespace

bool PullDownOpen() { return gState.open; }

void PullDown(const MenuTextTable& MenuText, const MenuStatusTable& MenuStatus, int& MenuNo,
              int& Choice, std::string& KeyText, ActionCode& Action, const DisplayConfig& Config) {
    Call c{MenuText, MenuStatus, MenuNo, Choice, KeyText, Action, Config};
    State& s = gState;
    KeyText.clear();
    MenuNo = std::clamp(MenuNo, 0, LastMenuIndex(c));

    HideCursor();
    if (Action == ActionCode::Finished) Action = ActionCode::Open;
    if (Action == ActionCode::Modal || Action == ActionCode::Open) Initialise(c);
    if (Action == ActionCode::Modal || Action == ActionCode::Open || Action == ActionCode::Redraw) {
        s.TitleColor = Config.BarColor / 16 + 8;
        DrawMenu(c);
        if (Action != ActionCode::Modal) Action = ActionCode::Poll;
        s.LastChoice = Choice;
        s.LastMenu = MenuNo;
        Highlight(c);
    }
    if (Choice != s.LastChoice) Highlight(c);
    if (MenuNo != s.LastMenu) {
        s.LastChoice = 0;
        DrawMenu(c);
        Highlight(c);
    }
    if (Action == ActionCode::Close && s.open) {
        Close();
        return;
    }
    for (;;) {
        bool done = Poll(c);
        s.LastChoice = Choice;
        s.LastMenu = MenuNo;
        if (done || Action != ActionCode::Modal) return;
    }
}
