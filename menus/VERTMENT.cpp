// The list box behind the pick list and the vertical menus, and the pick
// list itself.
//
// Geometry (rows and columns from 1): the top border is on the cursor row,
// the list rows Top..Bottom below it, the left edge on the cursor column and
// the right edge on Right = Left + Width + 3; the right edge becomes a scroll
// bar (arrows, track and thumb) when the entries do not fit above MaxRow.
// A shadow of attribute 8 lies two columns right of the box and one row
// under it.  The screen under box and shadow is saved at opening and put back
// at closing.
#include "VERTMENT.h"

#include <algorithm>
#include <span>

#include "KEYBOARD.h"
#include "MOUSE.h"
#include "TEXTLIB.h"
#include "TIMING.h"

namespace {

constexpr char kEnter[] = "\r";
constexpr char kEsc[] = "\x1b";
constexpr int kShadowAttr = 8;
constexpr double kTicksPerDay = 1573040.0;
constexpr double kSecondsPerDay = 86400.0;

// One call's view of the box: the style, the state and the caller's values.
struct Box {
    const ListBoxStyle& style;
    ListBoxState& st;
    const std::vector<std::string>& entries;
    int& choice;
    std::string& key;
    const DisplayConfig& cfg;

    // A box wider than the screen would wrap its rows into the next ones.
    int Width() const { return std::clamp(style.Width, 1, kScreenCols - 4); }
    bool Mouse() const { return cfg.MousePresent != 0; }
    bool Separator(int i) const {
        return style.Separators && i >= 1 && i < static_cast<int>(entries.size()) &&
               !entries[i].empty() && static_cast<unsigned char>(entries[i][0]) == 196;
    }
};

double Now(const ListBoxStyle& style) {
    return style.TickTiming ? static_cast<double>(TickCount()) : TimerSeconds();
}

// Time since `since`, across midnight when the clock went round.
double Elapsed(const ListBoxStyle& style, double now, double since) {
    double d = now - since;
    if (d < 0) d += style.TickTiming ? kTicksPerDay : kSecondsPerDay;
    return d;
}

// Where the (hidden) cursor rests between polls: on the selection for the
// menus, where the caller put it for the pick list.
void ParkCursor(Box& b) {
    if (b.style.CursorToSelection && b.st.SelectedRow > 0)
        Locate(b.st.SelectedRow, b.st.Left + 2);
    else
        Locate(b.st.CallRow, b.st.CallCol);
}

// Writes the entries of the window, first moving the window so that the
// selection is inside it.
void ShowList(Box& b) {
    ListBoxState& st = b.st;
    if (st.Count == 0) return;
    if (b.choice <= st.Offset)
        st.Offset = b.choice - 1;
    else if (b.choice > st.Offset + st.Visible)
        st.Offset = b.choice - st.Visible;
    st.Offset = std::clamp(st.Offset, 0, std::max(0, st.Count - st.Visible));
    Locate(st.Top, st.Left + 2);
    std::span<const std::string> window(b.entries);
    PrintLinesOnPage(window.subspan(st.Offset + 1, st.Visible), st.Visible, 1, b.Width(), 255,
                     -1);
    ParkCursor(b);
}

// Moves the highlight to the selected row and the thumb to its place; force
// paints both even where they already are.
void ShowSelection(Box& b, bool force) {
    ListBoxState& st = b.st;
    if (st.Count == 0) return;
    int row = st.Top + b.choice - st.Offset - 1;
    int c1 = st.Left + 1, c2 = st.Left + b.Width() + 2;
    if (st.SelectedRow != 0 && st.SelectedRow != row)
        PaintBlock(st.SelectedRow, c1, st.SelectedRow, c2, b.cfg.ItemColor);
    PaintBlock(row, c1, row, c2, b.cfg.HighlightColor);
    st.SelectedRow = row;
    // The thumb needs a track of at least one cell between the arrows.
    if (st.Scrolling && st.Visible >= 3) {
        int t = st.Top + 1 + ((st.Visible - 3) * b.choice) / (st.Count - 1);
        t = std::clamp(t, st.Top + 1, st.Bottom - 1);
        if (t != st.ThumbRow || force) {
            if (st.ThumbRow != 0 && st.ThumbRow != t)
                PrintAt("\xB2", st.ThumbRow, st.Right, st.ScrollColor);
            int attr = b.style.ThumbInBoxColor ? b.cfg.BoxColor : st.ScrollColor;
            PrintAt(std::string(1, static_cast<char>(b.style.ThumbChar)), t, st.Right, attr);
            st.ThumbRow = t;
        }
    }
    ParkCursor(b);
}

void DrawFrame(Box& b) {
    ListBoxState& st = b.st;
    const int w = b.Width();
    const int box = b.cfg.BoxColor;
    std::string top(1, '\xC9');
    const std::string& title = b.style.Title;
    if (title.empty()) {
        top.append(w + 2, '\xCD');
    } else {
        int inner = w + 2;
        std::string t = title.substr(0, std::max(0, inner - 2));
        int fill = inner - static_cast<int>(t.size()) - 2;
        top.append(fill / 2, '\xCD');
        top += '\xB5';
        top += t;
        top += '\xC6';
        top.append(fill - fill / 2, '\xCD');
    }
    top += '\xBB';
    PrintAt(top, st.Top - 1, st.Left, box);
    const std::string blanks(w + 1, ' ');
    for (int r = st.Top; r <= st.Bottom; ++r) {
        PrintAt("\xBA ", r, st.Left, box);
        PrintAt(blanks, r, st.Left + 2, b.cfg.ItemColor);
        if (!st.Scrolling)
            PrintAt("\xBA", r, st.Right, box);
        else
            PrintAt(r == st.Top ? "\x18" : r == st.Bottom ? "\x19" : "\xB2", r, st.Right,
                    st.ScrollColor);
    }
    std::string bottom(1, '\xC8');
    bottom.append(w + 2, '\xCD');
    bottom += '\xBC';
    PrintAt(bottom, st.Bottom + 1, st.Left, box);
    int c2 = std::min(st.Right + 2, kScreenCols);
    if (st.Right + 1 <= kScreenCols) PaintBlock(st.Top, st.Right + 1, st.Bottom + 1, c2, kShadowAttr);
    if (st.Bottom + 2 <= st.Rows) PaintBlock(st.Bottom + 2, st.Left + 2, st.Bottom + 2, c2, kShadowAttr);
}

void ResetMouse(ListBoxState& st) {
    st.MouseRow = st.MouseCol = 0;
    st.WasDown = st.StartedInside = false;
    st.BarPress = st.ThumbDrag = st.PutBack = false;
    st.BarPressRow = st.ThumbDragRow = 0;
    st.LastClickTime = st.LastRightTime = -1e9;
    st.LastClickEntry = 0;
    st.RepeatKind = 0;
    st.FirstStepPending = false;
}

void Close(Box& b) {
    ListBoxState& st = b.st;
    if (!st.Open) return;
    RestoreBlock(st.SavedR1, st.SavedC1, st.SavedR2, st.SavedC2, st.Saved);
    CellBuffer().swap(st.Saved);
    if (b.Mouse()) MouseRange(1, 1, st.Rows, kScreenCols);
    ResetMouse(st);
    st.Open = false;
}

void Open(Box& b, int count, int& maxRow) {
    ListBoxState& st = b.st;
    const int w = b.Width();
    int mode = 0, page = 0, pageBytes = 0, rows = 25, cols = 80;
    GetVideoState(mode, page, pageBytes, rows, cols);
    st.Rows = std::clamp(rows, 1, kMaxRows);
    if (b.Mouse()) MouseRange(1, 1, st.Rows, kScreenCols);
    st.RowUnits = 8;
    if (st.Rows > 43) {
        int version = DosVersion();
        if (version == 1000 || (b.style.TallRowsFromVersion1000 && version > 1000))
            st.RowUnits = 7;
    }
    if (maxRow <= 0 || maxRow > st.Rows - 1) maxRow = st.Rows - 1;
    st.ScrollColor = ScrollBarColor(b.cfg.BoxColor);
    st.Count = std::clamp(count, 0, std::max(0, static_cast<int>(b.entries.size()) - 1));

    st.CallRow = CursorRow();
    st.CallCol = CursorCol();
    // A box placed too far right or too low is moved just enough to fit.
    st.Left = std::clamp(st.CallCol, 1, std::max(1, kScreenCols - w - 3));
    st.Top = st.CallRow + 1;
    if (st.Top > maxRow - 1) st.Top = std::max(2, maxRow - 1);
    st.Right = st.Left + w + 3;
    st.Bottom = st.Top + std::max(st.Count, 1) - 1;
    st.Scrolling = false;
    if (st.Bottom >= maxRow) {
        st.Scrolling = true;
        st.Bottom = std::max(st.Top, maxRow - 1);
    }
    st.Visible = st.Bottom - st.Top + 1;

    st.SavedR1 = st.Top - 1;
    st.SavedC1 = st.Left;
    st.SavedR2 = std::min(st.Bottom + 2, st.Rows);
    st.SavedC2 = std::min(st.Right + 2, kScreenCols);
    SaveBlock(st.SavedR1, st.SavedC1, st.SavedR2, st.SavedC2, st.Saved);
    st.Open = true;

    st.Offset = 0;
    if (st.Count == 0) {
        b.choice = 0;
    } else {
        if (b.choice < 1 || b.choice > st.Count) b.choice = 1;
        if (b.choice > st.Visible)
            st.Offset = b.style.ChoiceOnBottomRow ? b.choice - st.Visible
                                                  : std::min(b.choice - 1, st.Count - st.Visible);
    }
    st.SelectedRow = 0;
    st.ThumbRow = 0;
    ResetMouse(st);

    if (b.Mouse()) MouseHide();
    Locate(-1, -1, 0);
    DrawFrame(b);
    ShowList(b);
    ShowSelection(b, true);
    ParkCursor(b);
    if (b.Mouse()) MouseShow();
}

int HotKey(const Box& b, int i) {
    const std::string& e = b.entries[i];
    if (e.empty()) return -1;
    if (b.style.BracketHotKeys && e[0] == '[')
        return e.size() >= 3 ? static_cast<unsigned char>(e[2]) : -1;
    return static_cast<unsigned char>(e[0]);
}

void LetterSearch(Box& b, unsigned char c) {
    const int n = b.st.Count;
    int up = (c >= 'a' && c <= 'z') ? c - 32 : c;
    int low = (c >= 'A' && c <= 'Z') ? c + 32 : c;
    auto matches = [&](int i) {
        int h = HotKey(b, i);
        return h >= 0 && (h == up || h == low);
    };
    int found = 0;
    for (int i = b.choice >= n ? 1 : b.choice + 1; i <= n && !found; ++i)
        if (matches(i)) found = i;
    if (!found && b.choice > 1)
        for (int i = 1; i <= n && !found; ++i)
            if (matches(i)) found = i;
    if (found) b.choice = found;
}

enum class KeyResult { None, Finish, Done };

// Acts on the key of this poll.  Finish: Enter or Esc.
KeyResult HandleKey(Box& b) {
    ListBoxState& st = b.st;
    const std::string& k = b.key;
    const int n = st.Count;
    if (k.empty()) return KeyResult::None;
    if (k == kEnter || k == kEsc) return KeyResult::Finish;
    if (k.size() == 1) {
        unsigned char c = static_cast<unsigned char>(k[0]);
        if (c < 33 || c > 122) return KeyResult::Done;
        LetterSearch(b, c);
    } else if (k.size() == 2 && k[0] == 0) {
        switch (static_cast<unsigned char>(k[1])) {
            case Scan::Up: {
                int c = b.choice - 1;
                while (c >= 1 && b.Separator(c)) --c;
                if (c < 1) c = st.Scrolling ? b.choice : n;
                b.choice = c;
                break;
            }
            case Scan::Down: {
                int c = b.choice + 1;
                while (c <= n && b.Separator(c)) ++c;
                if (c > n) c = st.Scrolling ? b.choice : 1;
                b.choice = c;
                break;
            }
            case Scan::PgUp:
                if (st.Offset > 0) {
                    int onRow = b.choice - st.Offset;
                    st.Offset = std::max(st.Offset - st.Visible, 0);
                    b.choice = st.Offset + onRow;
                }
                break;
            case Scan::PgDn: {
                int onRow = b.choice - st.Offset;
                st.Offset = st.Offset + 2 * st.Visible < n ? st.Offset + st.Visible
                                                           : std::max(0, n - st.Visible);
                b.choice = st.Offset + onRow;
                break;
            }
            case Scan::Home:
                b.choice = 1;
                st.Offset = 0;
                break;
            case Scan::End:
                b.choice = n;
                st.Offset = std::max(0, n - st.Visible);
                break;
            default:
                return KeyResult::Done;
        }
    } else {
        return KeyResult::Done;
    }
    ShowList(b);
    ShowSelection(b, false);
    return KeyResult::Done;
}

// The thumb dragged to row t: the entry at that share of the list.
void DragThumb(Box& b, int t) {
    ListBoxState& st = b.st;
    const int n = st.Count;
    if (st.Visible - 3 <= 0) return;
    int c = std::clamp((n - 1) * (t - st.Top - 1) / (st.Visible - 3) + 1, 1, n);
    if (b.Separator(c)) {
        int d = c;
        while (d <= n && b.Separator(d)) ++d;
        if (d > n) {
            d = c;
            while (d >= 1 && b.Separator(d)) --d;
        }
        if (d >= 1 && d <= n) c = d;
    }
    b.choice = c;
    st.Offset = std::min(c - 1, n - st.Visible);
    ShowList(b);
    ShowSelection(b, false);
}

bool InBox(const ListBoxState& st, int row, int col) {
    return row >= st.Top - 1 && row <= st.Bottom + 1 && col >= st.Left + 1 &&
           col <= (st.Scrolling ? st.Right : st.Right - 1);
}

// Reads the mouse once and turns what it did into a selection or a key.
void PollMouse(Box& b) {
    ListBoxState& st = b.st;
    const ListBoxStyle& style = b.style;
    const int n = st.Count;
    if (!b.Mouse()) return;

    int size = MouseSaveSize();
    if (static_cast<int>(st.DriverState.size()) < size) st.DriverState.assign(size, ' ');
    MouseSaveState(st.DriverState);
    int status = 0, count = 0, mx = 0, my = 0;
    MousePresses(1, status, count, mx, my);
    if (count == 0) MouseState(mx, my, status);
    int rStatus = 0, rCount = 0, rx = 0, ry = 0;
    MousePresses(2, rStatus, rCount, rx, ry);
    // A press outside the box put back on the previous poll comes round again
    // once; it is not ours, so it is let go this time.
    bool replay = st.PutBack;
    st.PutBack = false;

    const int row = my / st.RowUnits + 1;
    const int col = mx / 8 + 1;
    const bool down = (status & 1) != 0;
    const bool newPress = count > 0;
    const double now = Now(style);

    if (rCount > 0 && !replay) {
        if (style.RightPressCancels ||
            Elapsed(style, now, st.LastRightTime) < style.DoubleClick)
            b.key = kEsc;
        st.LastRightTime = now;
    }

    if (newPress) {
        if (replay) {
            st.WasDown = down;
            return;
        }
        if (InBox(st, row, col)) {
            st.StartedInside = true;
            st.BarPress = st.ThumbDrag = false;
            st.MouseRow = st.MouseCol = 0;
            MouseRange(st.Top - 1, st.Left + 1, st.Bottom + 1,
                       st.Scrolling ? st.Right : st.Right - 1);
            if (st.Scrolling && col == st.Right && row > st.Top && row < st.Bottom) {
                if (row == st.ThumbRow) {
                    st.ThumbDrag = true;
                    st.ThumbDragRow = row;
                    MouseRange(st.Top + 1, st.Right, st.Bottom - 1, st.Right);
                } else {
                    st.BarPress = true;
                    st.BarPressRow = row;
                }
            }
        } else {
            // Not ours: leave the press in the driver for whoever polls next.
            st.StartedInside = false;
            MouseHide();
            MouseRestoreState(st.DriverState);
            st.PutBack = true;
            st.WasDown = down;
            st.MouseRow = st.MouseCol = 0;
            return;
        }
    }
    if (!st.StartedInside) {
        st.WasDown = down;
        st.MouseRow = st.MouseCol = 0;
        return;
    }

    const bool moved = row != st.MouseRow || col != st.MouseCol;
    const bool listRow =
        row >= st.Top && row <= st.Bottom && col >= st.Left + 1 && col <= st.Right - 1;
    auto entryAt = [&](int r) { return st.Offset + r - st.Top + 1; };

    if (st.ThumbDrag && down) {
        int t = std::clamp(row, st.Top + 1, st.Bottom - 1);
        if (t != st.ThumbDragRow) {
            st.ThumbDragRow = t;
            DragThumb(b, t);
        }
    }

    if (!st.ThumbDrag && !st.BarPress && listRow && (newPress || (down && moved))) {
        int e = entryAt(row);
        if (e >= 1 && e <= n && !b.Separator(e) && e != b.choice) {
            b.choice = e;
            ShowSelection(b, false);
        }
    }

    // Auto-repeat: holding on an arrow of the scroll bar, or on the frame
    // above or below the list (whether the press began there or on a list
    // row).
    int kind = 0;
    bool arrow = false;
    if (down && st.Scrolling && !st.ThumbDrag && !st.BarPress) {
        if (col == st.Right && row == st.Top) {
            kind = Scan::Up;
            arrow = true;
        } else if (col == st.Right && row == st.Bottom) {
            kind = Scan::Down;
            arrow = true;
        } else if (row < st.Top) {
            kind = Scan::Up;
        } else if (row > st.Bottom) {
            kind = Scan::Down;
        }
    }
    if (kind != st.RepeatKind || newPress) {
        st.RepeatKind = kind;
        st.FirstStepPending = true;
        st.LastStepTime = now;
    } else if (kind != 0) {
        double wait = st.FirstStepPending ? style.FirstStepAfter : style.RepeatEvery;
        if (Elapsed(style, now, st.LastStepTime) > wait) {
            if (st.FirstStepPending && arrow) {
                // Bring the selection to the edge first, so that the steps
                // scroll the list.
                if (kind == Scan::Up && b.choice > st.Offset + 2)
                    b.choice = std::min(st.Offset + 2, n);
                if (kind == Scan::Down && b.choice < st.Offset + st.Visible - 1)
                    b.choice = std::max(st.Offset + st.Visible - 1, st.Offset + 1);
            }
            st.FirstStepPending = false;
            st.LastStepTime = now;
            b.key = ExtendedKey(kind);
        }
    }

    const bool released = !down && (st.WasDown || newPress);
    if (released) {
        if (st.BarPress) {
            b.key = ExtendedKey(st.BarPressRow > st.ThumbRow ? Scan::PgDn : Scan::PgUp);
        } else if (!st.ThumbDrag && listRow) {
            int e = entryAt(row);
            if (e >= 1 && e <= n && !b.Separator(e)) {
                if (Elapsed(style, now, st.LastClickTime) < style.DoubleClick &&
                    st.LastClickEntry >= 1 && st.LastClickEntry <= n) {
                    b.key = kEnter;
                    b.choice = st.LastClickEntry;
                    st.LastClickTime = -1e9;
                    ShowList(b);
                    ShowSelection(b, false);
                } else {
                    st.LastClickTime = now;
                    st.LastClickEntry = e;
                }
            }
        }
        MouseRange(1, 1, st.Rows, kScreenCols);
        st.StartedInside = st.BarPress = st.ThumbDrag = false;
        st.RepeatKind = 0;
    }
    st.WasDown = down;
    if (down) {
        st.MouseRow = row;
        st.MouseCol = col;
    } else {
        st.MouseRow = st.MouseCol = 0;
    }
}

// Enter or Esc: a polled box stays on the screen for the caller to close, a
// modal one is taken away at once.
void Finish(Box& b, ActionCode& action, bool modal) {
    if (modal)
        Close(b);
    else
        action = ActionCode::Finished;
    Locate(-1, -1, 1);
}

}  // namespace

int ScrollBarColor(int boxColor) {
    int b = boxColor & 255;
    return (b % 16) * 16 + b / 16 - ((b % 16) / 8) * 128;
}

void ListBox(const ListBoxStyle& style, ListBoxState& state,
             const std::vector<std::string>& entries, int count, int& Choice, int& MaxRow,
             std::string& KeyText, ActionCode& Action, const DisplayConfig& config) {
    Box b{style, state, entries, Choice, KeyText, config};
    if (Action == ActionCode::Close) {
        Close(b);
        return;
    }
    const bool modal = Action == ActionCode::Modal;
    if (modal || Action == ActionCode::Open || Action == ActionCode::Finished || !state.Open) {
        Close(b);  // a box still open from before is put away first
        Open(b, count, MaxRow);
    } else if (Action == ActionCode::Redraw) {
        ShowList(b);
        ShowSelection(b, true);
    }
    if (!modal) Action = ActionCode::Poll;
    KeyText.clear();

    if (state.Count == 0) {
        KeyText = kEsc;
        Finish(b, Action, modal);
        return;
    }
    for (;;) {
        KeyText = InKey();
        PollMouse(b);
        if (HandleKey(b) == KeyResult::Finish) {
            Finish(b, Action, modal);
            break;
        }
        if (!modal) break;
    }
    // The driver state is taken afresh on every poll.
    if (!modal) state.DriverState.clear();
}

namespace {
ListBoxState lookupState;

ListBoxStyle LookupStyle() {
    ListBoxStyle s;
    s.Width = 26;
    s.Title = " LOOKUP ";
    return s;
}
}  // namespace

void LookupList(const std::vector<std::string>& list, int& Choice, int& MaxRow,
                std::string& KeyText, ActionCode& Action, const DisplayConfig& config) {
    static const ListBoxStyle style = LookupStyle();
    int n = 0;
    for (int i = static_cast<int>(list.size()) - 1; i >= 1 && n == 0; --i)
        if (!IsBlank(std::string_view(list[i]).substr(0, 26))) n = i;
    ListBox(style, lookupState, list, n, Choice, MaxRow, KeyText, Action, config);
}
