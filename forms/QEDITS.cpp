// The memo editor.  The text is a table of display lines (slots 1..size);
// typing and deleting keep paragraphs filled to the wrap width by two
// passes: the wrap pass moves what is too long for a line to the start of
// the next, and the rejoin pass pulls words up into a line that has room.
#include "QEDITS.h"

#include <algorithm>
#include <cstdlib>

#include "KEYBOARD.h"
#include "MOUSE.h"
#include "SCREEN.h"
#include "SETTINGS.h"
#include "SHARED.h"
#include "TEXTLIB.h"
#include "TIMING.h"

namespace {

using Lines = std::vector<std::string>;

// Word delimiters for Ctrl+Left and Ctrl+Right.
constexpr std::string_view kDelimiters = " ^*()[]-=+,.<>/\\";
// Upper limit for a line's length and for the wrap width. The cursor may stand one column further,
// at 256, after a character was typed in column 255; typing is refused there.
constexpr int kMaxLine = 255;
// Measured in characters: once the remaining text space drops below this, a character key still
// takes effect but rings the bell and sets Result 1.
constexpr long kLowTextSpace = 1280;

// The editor's working state, gMemo: one memo is open at a time.
struct OpenMemo {
    bool insert = true;     // insert, else overwrite
    int formatWidth = 0;    // wrap width at which the text was last formatted
    CellBuffer saved;       // the screen at open
    // True from Open until the editor closes, so that closing without an open memo does not
    // restore an empty screen buffer.
    bool haveSaved = false;
    int cursorHeight = 12;  // scan lines of the cursor cell
    int rows = 25;
    // Divisor that turns the mouse's vertical position into a screen row; set in Open.
    int mouseRowHeight = 8;
    bool literal = false;   // the next key is a character whatever its code
    bool trim = false;      // the line loses trailing blanks when left
    // Set by whatever changes more than one row. While it is set, DrawLine and the scroll
    // functions draw nothing, and EndOfKey paints the whole box once and clears it.
    bool redraw = false;
    bool tableFull = false; // a wrap pass ran out of slots
};
// Position, box and counters live in the caller's MemoState; what is kept here has to survive from
// one MemoEdit call to the next as well, such as the saved screen and the pending literal key.
OpenMemo gMemo;

// Slot 0 exists in the vector but holds no line, hence the minus one. MemoEdit makes sure that the
// vector has at least two entries, so the size is at least 1 while editing.
int TableSize(const Lines& lines) { return static_cast<int>(lines.size()) - 1; }
int Len(const std::string& s) { return static_cast<int>(s.size()); }

// Empty lines between paragraphs count as used because the search runs from the end. A slot that
// holds nothing but blanks is not empty and counts too. The result is 0 for a table without text.
int LastUsedSlot(const Lines& lines) {
    for (int i = TableSize(lines); i >= 1; --i)
        if (!lines[i].empty()) return i;
    return 0;
}

// Slot i receives text; later lines move down one slot and the last slot's
// text drops out (callers make sure it is empty).
void InsertSlot(Lines& lines, int i, const std::string& text) {
    // Inserting and then dropping the last entry keeps the table size constant. The insertion can
    // reallocate the vector, so a reference to a line taken before this call must not be used
    // after it.
    lines.insert(lines.begin() + i, text);
    lines.pop_back();
}
// Slot i is removed; later lines move up and the last slot becomes empty.
void DeleteSlot(Lines& lines, int i) {
    lines.erase(lines.begin() + i);
    lines.emplace_back();
}

// Columns outside the text count as delimiters, so the word movements treat the line's ends like
// blanks and never index past the string.
bool IsDelimiterAt(const std::string& line, int col) {
    if (col < 1 || col > Len(line)) return true;
    return kDelimiters.find(line[col - 1]) != std::string_view::npos;
}

// Characters start..start+width-1 of text, blank-filled.
std::string Segment(const std::string& text, int start, int width) {
    std::string out;
    if (width <= 0) return out;
    // A start beyond the end of the text is legal and gives a blank segment, which is how a short
    // line looks when the box is scrolled far to the right.
    if (start >= 1 && start <= Len(text)) out = text.substr(static_cast<size_t>(start - 1), static_cast<size_t>(width));
    out.resize(static_cast<size_t>(width), ' ');
    return out;
}

// ---- Drawing ------------------------------------------------------------

void DrawRow(const Lines& lines, const MemoState& st, int r, int attr) {
    // r counts from 0 at the top of the box. Rows below the end of the table are painted blank, so
    // a box taller than the table leaves no old screen content behind.
    int slot = st.FirstLine + r;
    std::string text = slot >= 1 && slot <= TableSize(lines) ? Segment(lines[slot], st.HScroll, st.Width)
                                                             : std::string(static_cast<size_t>(st.Width), ' ');
    PrintAt(text, st.Top + r, st.Left, attr);
}

// Redraws the row of slot when it is on show (and no full redraw is due).
void DrawLine(const Lines& lines, const MemoState& st, int slot, int attr) {
    if (gMemo.redraw) return;
    int r = slot - st.FirstLine;
    if (r < 0 || r >= st.Height) return;
    MouseHide();
    DrawRow(lines, st, r, attr);
    MouseShow();
}

void DrawWholeBox(const Lines& lines, const MemoState& st) {
    // The cursor is switched off while the rows are painted; EndOfKey switches it on again when it
    // places it.
    Locate(-1, -1, 0);
    MouseHide();
    for (int r = 0; r < st.Height; ++r) DrawRow(lines, st, r, st.TextAttr);
    MouseShow();
}

// Scrolls the box so that newFirst is its first row, drawing only the rows
// that come into view.
void ScrollRowsTo(const Lines& lines, MemoState& st, int newFirst) {
    int d = newFirst - st.FirstLine;
    if (d == 0) return;
    // The new position is stored before anything is drawn because DrawRow works out its slots from
    // FirstLine.
    st.FirstLine = static_cast<int16_t>(newFirst);
    // When the box moves by its full height or more, no row on the screen can be reused, so the
    // work is left to the full redraw.
    if (gMemo.redraw || std::abs(d) >= st.Height) {
        gMemo.redraw = true;
        return;
    }
    const int r1 = st.Top, c1 = st.Left, r2 = st.Top + st.Height - 1, c2 = st.Left + st.Width - 1;
    MouseHide();
    if (d > 0) {
        ScrollUp(r1, c1, r2, c2, d);
        // With Height 10 and d = 2 the old rows 2 to 9 have moved up to 0 to 7, and rows 8 and 9
        // are drawn new.
        for (int r = st.Height - d; r < st.Height; ++r) DrawRow(lines, st, r, st.TextAttr);
    } else {
        ScrollDown(r1, c1, r2, c2, -d);
        for (int r = 0; r < -d; ++r) DrawRow(lines, st, r, st.TextAttr);
    }
    MouseShow();
}

// Scrolls the box sideways so that newScroll is shown in its first column,
// drawing only the columns that come into view.
void ScrollColsTo(const Lines& lines, MemoState& st, int newScroll) {
    int d = newScroll - st.HScroll;
    if (d == 0) return;
    st.HScroll = static_cast<int16_t>(newScroll);
    if (gMemo.redraw || std::abs(d) >= st.Width) {
        gMemo.redraw = true;
        return;
    }
    const int r1 = st.Top, c1 = st.Left, r2 = st.Top + st.Height - 1, c2 = st.Left + st.Width - 1;
    const int n = std::abs(d);
    // First box column to be filled. With Width 40 and a move of 2 to the right it is 38, and the
    // two characters drawn there come from text columns HScroll + 38 and HScroll + 39.
    const int offset = d > 0 ? st.Width - n : 0;
    MouseHide();
    if (d > 0) ScrollLeft(r1, c1, r2, c2, n);
    else ScrollRight(r1, c1, r2, c2, n);
    for (int r = 0; r < st.Height; ++r) {
        int slot = st.FirstLine + r;
        std::string text = slot <= TableSize(lines) ? Segment(lines[slot], st.HScroll + offset, n)
                                                    : std::string(static_cast<size_t>(n), ' ');
        PrintAt(text, st.Top + r, st.Left + offset, st.TextAttr);
    }
    MouseShow();
}

void SetCursorShape() {
    const int h = gMemo.cursorHeight;
    if (gMemo.insert) Locate(-1, -1, 1, h / 2, h);
    else Locate(-1, -1, 1, h - 1, h);
}

// Final correction after a key, since many key handlers move Line and Col without looking at the
// box. Past the right or bottom edge the box moves just far enough: Width 40, HScroll 1 and Col 41
// give HScroll 2.
void KeepOnShow(MemoState& st) {
    if (st.Col >= st.HScroll + st.Width) {
        st.HScroll = static_cast<int16_t>(st.Col - st.Width + 1);
        gMemo.redraw = true;
    } else if (st.Col < st.HScroll) {
        // Leaving on the left scrolls back by more than one column, so the cursor lands at the
        // right edge with the text before it on show. Width 40, HScroll 50 and Col 45 give HScroll
        // 6.
        st.HScroll = static_cast<int16_t>(std::max(1, st.Col - st.Width + 1));
        gMemo.redraw = true;
    }
    if (st.Line >= st.FirstLine + st.Height) {
        st.FirstLine = static_cast<int16_t>(st.Line - st.Height + 1);
        gMemo.redraw = true;
    } else if (st.Line < st.FirstLine) {
        st.FirstLine = st.Line;
        gMemo.redraw = true;
    }
}

// ---- The wrap and rejoin passes -------------------------------------------

void WrapPass(Lines& lines, MemoState& st, int i) {
    // Starts at slot i and follows the overflow downwards until a line fits and holds no break.
    // The cursor travels with its text. When the table has no room for the overflow, the pass
    // stops with Result 2 and tableFull, and HandleKeySafely uses that flag to undo the key.
    const int size = TableSize(lines);
    const int w = st.WrapWidth;
    while (i >= 1 && i <= size) {
        std::string line = lines[i];
        const size_t brk = line.find(kMemoBreak);
        if (Len(line) <= w && brk == std::string::npos) return;
        int b;
        // b is the 1-based column where the next line's text begins. A break within the width, or
        // directly after it, decides the split; one further right is left in the overflow and is
        // met again in a later slot.
        if (brk != std::string::npos && static_cast<int>(brk) + 1 <= w + 1) {
            b = static_cast<int>(brk) + 1;
            line.erase(brk, 1);
        } else {
            int q = 0;
            // The search starts at w + 1 because a word may fill the line exactly, with its blank
            // just outside. With w = 10, "hello wide world" has a blank in column 11, so b becomes
            // 12: "hello wide" stays and "world" moves on.
            for (int k = std::min(w + 1, Len(line)); k >= 1; --k)
                if (line[k - 1] == ' ') {
                    q = k;
                    break;
                }
            if (q == 0) q = w + 1;  // a word longer than the line is cut
            int run = 0;
            while (q + run <= Len(line) && line[q + run - 1] == ' ') ++run;
            b = q + run;
        }
        // Nothing follows the split point: the line ended in its break, now removed, or in blanks
        // that may hang over the width. The line stays where it is and the pass looks at the next
        // one.
        if (b > Len(line)) {
            lines[i] = line;
            if (i == size) {
                st.Result = 2;
                gMemo.tableFull = true;
                return;
            }
            ++i;
            continue;
        }
        if (i == size) {
            st.Result = 2;
            gMemo.tableFull = true;
            return;
        }
        const std::string overflow = line.substr(static_cast<size_t>(b - 1));
        std::string& next = lines[i + 1];
        // A following line that is empty, indented or starts with a break belongs to another
        // paragraph. The overflow must not be merged into it and gets a slot of its own.
        const bool continues = !next.empty() && next[0] != ' ' && next[0] != kMemoBreak;
        if (continues) {
            // The last character of line is also the last one of overflow, so SpacesAfter(line)
            // gives the right gap between the moved words and the text already there.
            next = overflow + std::string(static_cast<size_t>(SpacesAfter(line)), ' ') + next;
            st.LineCount = static_cast<int16_t>(std::max<int>(st.LineCount, i + 1));
        } else {
            // A new line would push the last slot's text out of the table.
            if (!lines[size].empty()) {
                st.Result = 2;
                gMemo.tableFull = true;
                return;
            }
            InsertSlot(lines, i + 1, overflow);
            // Inside the text the new slot adds one to the count; behind it, the new slot becomes
            // the last line in use.
            st.LineCount = static_cast<int16_t>(i + 1 <= st.LineCount ? st.LineCount + 1 : i + 1);
        }
        // The cursor stood in the part that moves, so it goes along: with b = 12, column 14
        // becomes column 3 of the next line. If that line overflows in turn, the same test carries
        // the cursor further.
        if (i == st.Line && st.Col >= b) {
            st.Col = static_cast<int16_t>(st.Col - b + 1);
            st.HScroll = static_cast<int16_t>((st.Col / st.Width) * st.Width + 1);
            st.Line = static_cast<int16_t>(std::min(st.Line + 1, size));
            if (st.Line >= st.FirstLine + st.Height) st.FirstLine = static_cast<int16_t>(st.Line - st.Height + 1);
        }
        // Stored through the index, not through a reference, because InsertSlot may have moved the
        // strings. The blanks at the split point are trimmed off here.
        lines[i] = RTrimText(line.substr(0, static_cast<size_t>(b - 1)));
        gMemo.redraw = true;
        ++i;
    }
}

// Number of characters at the start of next that fit after line within
// width w, ending with a whole word.
int FittingPart(const std::string& line, const std::string& next, int g, int w) {
    // r is the first column of next that would lie outside the width, so r - 1 characters have
    // room. With w = 20, a line of 12 and a gap of 1, r is 8: from "one two three" the part "one
    // two" fits because column 8 is blank.
    int r = w - Len(line) - g + 1;
    if (r <= 0) return 0;
    // All of it fits when the joined line stays within the width.
    if (Len(next) < r) return Len(next);
    if (next[r - 1] != ' ') {
        int k = r;
        while (k >= 1 && next[k - 1] != ' ') --k;
        r = k;
    }
    // Leaves out the blanks behind the last fitting word. With r = 8, "one twelve" is cut inside
    // its second word, the search falls back to the blank in column 4, and 3 is returned for
    // "one". No blank at all gives 0.
    int e = r - 1;
    while (e >= 1 && next[e - 1] == ' ') --e;
    return e > 0 ? e : 0;
}

// A blank among the first n characters means that they hold more than one word, which is
// RejoinPass's sign that a line was ended on purpose.
bool HoldsBlank(const std::string& next, int n) {
    return next.substr(0, static_cast<size_t>(n)).find(' ') != std::string::npos;
}

// Returns the slot at which the pass stopped.
int RejoinPass(Lines& lines, MemoState& st, int s) {
    const int size = TableSize(lines);
    int i = s;
    for (;;) {
        // End of the text, end of the table or a blank line: nothing below can belong to this
        // paragraph.
        if (i < 1 || i >= st.LineCount || i >= size || IsBlank(lines[i])) return i;
        std::string& next = lines[i + 1];
        size_t brk = next.find(kMemoBreak);
        if (brk != std::string::npos) next.erase(brk, 1);
        // An indented line opens a new paragraph and is not pulled up.
        if (!next.empty() && next[0] == ' ') return i;
        const int g = SpacesAfter(lines[i]);
        int n;
        // The test is made for the starting line alone; lines further down may be short merely
        // because this pass has just taken words from them. After widening, the old width decides:
        // a 38-character line formatted at 40 had room for one more character, so it continues its
        // paragraph although a width of 60 now offers much more.
        if (i == s) {
            // A short line with room for two or more words of the next one
            // ends its paragraph.
            if (st.WrapWidth > gMemo.formatWidth &&
                HoldsBlank(next, FittingPart(lines[i], next, g, gMemo.formatWidth)))
                return i;
            n = FittingPart(lines[i], next, g, st.WrapWidth);
            if (st.WrapWidth <= gMemo.formatWidth && HoldsBlank(next, n)) return i;
        } else {
            n = FittingPart(lines[i], next, g, st.WrapWidth);
        }
        if (n > 0) {
            lines[i] += std::string(static_cast<size_t>(g), ' ') + next.substr(0, static_cast<size_t>(n));
            std::string rest = next.substr(static_cast<size_t>(n));
            size_t lead = rest.find_first_not_of(' ');
            // The blanks that separated the moved words from the rest are dropped; left in place
            // they would make the next line look like an indented paragraph start.
            lines[i + 1] = lead == std::string::npos ? std::string() : rest.substr(lead);
            gMemo.redraw = true;
            if (lines[i + 1].empty()) {
                // The next line was used up. i stays the same, so the current line can take words
                // from the line that has moved up.
                DeleteSlot(lines, i + 1);
                st.LineCount = static_cast<int16_t>(st.LineCount - 1);
                continue;
            }
        }
        ++i;
    }
}

void FormatText(Lines& lines, MemoState& st, bool whole) {
    // Counted anew because the caller may have replaced the text since the last call.
    st.LineCount = static_cast<int16_t>(LastUsedSlot(lines));
    if (st.WrapWidth != 0) {
        st.WrapWidth = static_cast<int16_t>(std::clamp<int>(st.WrapWidth, 10, kMaxLine));
        if (whole) {
            int s = 1;
            // LineCount is read again on each turn, as both passes change it. RejoinPass returns a
            // slot not before s, so adding 1 always moves on and the loop ends.
            while (s <= st.LineCount) {
                if (!lines[s].empty()) {
                    // Wrapping comes first: it brings the line within the width and takes out its
                    // breaks, and then the rejoin pass can fill up what has become short.
                    WrapPass(lines, st, s);
                    s = RejoinPass(lines, st, s) + 1;
                } else {
                    ++s;
                }
            }
        } else {
            WrapPass(lines, st, st.Line);
            RejoinPass(lines, st, st.Line);
        }
    }
    // Set after the passes because RejoinPass compares the new width with the one the text was
    // formatted at before.
    gMemo.formatWidth = st.WrapWidth;
    // Show.
    st.Line = static_cast<int16_t>(std::min<int>(st.Line, st.FirstLine + st.Height - 1));
    st.Col = static_cast<int16_t>(std::min<int>(st.Col, st.HScroll + st.Width - 1));
    SetCursorShape();
    gMemo.redraw = true;
}

// ---- Keys -----------------------------------------------------------------

long FreeTextSpace(const Lines& lines) {
    long used = 0;
    // The lines' own lengths are subtracted here from the figure FreeStringSpace gives.
    for (const std::string& s : lines) used += static_cast<long>(s.size());
    return FreeStringSpace() - used;
}

// A second identical arrow waiting in the keyboard buffer is taken with the
// first, so that a held key moves two steps per handled key.
int Repeat(int scan) {
    // PeekKey reports a key without a character as its negative scan code. InKey then takes the
    // key out of the buffer so that it is not handled a second time.
    if (PeekKey() == -scan) {
        InKey();
        return 2;
    }
    return 1;
}

// Puts one character at the cursor, by insertion, replacement or appending, and wraps if needed.
// The refused cases return before the text, the cursor or the Edited mark has been touched.
void TypeCharacter(Lines& lines, MemoState& st, char ch) {
    const int size = TableSize(lines);
    const bool insert = gMemo.insert;
    const bool wrapOn = st.WrapWidth != 0;
    const int line = st.Line;
    const int len = Len(lines[line]);
    if (len >= kMaxLine + 1 || st.Col >= kMaxLine + 1) return;  // refused
    // An insertion into a full-length line would make it too long.
    if (insert && st.Col <= len && len >= kMaxLine) return;  // refused
    // A full line in the last slot has nowhere to send its overflow.
    if (line == size && insert && wrapOn && len >= st.WrapWidth) return;  // refused
    // The cursor may stand to the right of the text, as after End or an arrow key. With 3
    // characters and Col 6 the line is padded to 5, and the new character becomes the sixth.
    if (len < st.Col - 1) lines[line].resize(static_cast<size_t>(st.Col - 1), ' ');
    st.LineCount = static_cast<int16_t>(std::max<int>(st.LineCount, line));
    if (insert && st.Col <= Len(lines[line])) {
        lines[line].insert(static_cast<size_t>(st.Col - 1), 1, ch);
        // Drawn before the wrap pass, so that a character that causes no wrapping costs a single
        // row. If the pass does move text, it asks for the full redraw itself.
        DrawLine(lines, st, line, st.TextAttr);
        if (wrapOn) WrapPass(lines, st, line);
    } else {
        if (st.Col <= Len(lines[line])) lines[line][st.Col - 1] = ch;
        else lines[line].push_back(ch);
        DrawLine(lines, st, line, st.TextAttr);
        // Overwriting inside the width cannot make the line too long, so the pass is needed only
        // beyond it.
        if (wrapOn && st.Col > st.WrapWidth) WrapPass(lines, st, line);
    }
    // Advanced after wrapping, so that WrapPass sees the column of the new character itself. With
    // width 10, a letter typed in column 12 after a blank in 11 moves to column 1 of the next
    // line, and the cursor ends in column 2.
    st.Col = static_cast<int16_t>(st.Col + 1);
    st.Edited = -1;
    gMemo.trim = true;
    gMemo.literal = false;
}

// Handles one key; returns true when it closed a stand-alone editor.
bool HandleKey(Lines& lines, const std::string& key, ActionCode action, MemoState& st) {
    const int size = TableSize(lines);
    const bool insert = gMemo.insert;
    const bool wrapOn = st.WrapWidth != 0;
    // Evaluated anew at each use, because the passes change st.Line and inserting a slot can move
    // the strings in memory.
    auto line = [&]() -> std::string& { return lines[st.Line]; };
    auto set16 = [](int16_t& field, int v) { field = static_cast<int16_t>(v); };

    // A key of one character is a character or control code; longer ones carry a scan code in
    // their second character and go to the second switch. After Ctrl+P a control code is typed
    // instead of obeyed.
    if (key.size() == 1 || (gMemo.literal && !key.empty() && key[0] != '\0')) {
        const int code = static_cast<unsigned char>(key[0]);
        if (code >= 32 || gMemo.literal) {
            TypeCharacter(lines, st, key[0]);
            return false;
        }
        switch (code) {
            case 8:  // Backspace
                if (st.Col > 1) {
                    // The column goes back first, so the lines below deal with the character at
                    // the new position. To the right of the text nothing is deleted and the cursor
                    // merely moves.
                    set16(st.Col, st.Col - 1);
                    if (insert) {
                        if (st.Col <= Len(line())) line().erase(static_cast<size_t>(st.Col - 1), 1);
                        if (wrapOn) RejoinPass(lines, st, st.Line);
                    } else {
                        // Overwrite mode does not pull the rest of the line to the left: a
                        // character inside the text becomes a blank, and only the last one is
                        // really removed.
                        if (Len(line()) == st.Col) line().pop_back();
                        else if (Len(line()) > st.Col) line()[st.Col - 1] = ' ';
                        gMemo.trim = true;
                    }
                    if (st.Col < st.HScroll) {
                        set16(st.HScroll, st.HScroll - 1);
                        gMemo.redraw = true;
                    } else {
                        DrawLine(lines, st, st.Line, st.TextAttr);
                    }
                } else if (st.Line > 1) {
                    std::string& prev = lines[st.Line - 1];
                    const int g = SpacesAfter(prev);
                    // The cursor goes to the seam, where the lower line's first character will
                    // stand. After "done." the gap is 2, so the column is 5 + 2 + 1 = 8.
                    set16(st.Col, Len(prev) + g + 1);
                    prev += std::string(static_cast<size_t>(g), ' ') + line();
                    set16(st.HScroll, std::max<int>(st.Col - st.Width + 1, st.HScroll));
                    DeleteSlot(lines, st.Line);
                    if (st.Line <= st.LineCount) set16(st.LineCount, st.LineCount - 1);
                    set16(st.Line, st.Line - 1);
                    gMemo.redraw = true;
                    // The joined line may exceed the width; the pass splits it again and takes the
                    // cursor along if its part moves.
                    if (wrapOn) WrapPass(lines, st, st.Line);
                }
                st.Edited = -1;
                return false;
            case 9: {  // Tab
                const int tw = st.TabWidth;
                // Next stop after the cursor. With a tab width of 8, columns 1 to 8 lead to 9 and
                // column 9 leads to 17. TabWidth is at least 1 here because MemoEdit corrects it
                // before any key.
                int target = ((st.Col + tw - 1) / tw) * tw + 1;
                target = std::min(target, kMaxLine - tw);
                if (wrapOn && target > st.WrapWidth) return false;
                if (insert && st.Col <= Len(line()) && target > st.Col) {
                    line().insert(static_cast<size_t>(st.Col - 1), static_cast<size_t>(target - st.Col), ' ');
                    st.Edited = -1;
                    if (wrapOn) WrapPass(lines, st, st.Line);
                }
                set16(st.Col, target);
                if (st.Col >= st.HScroll + st.Width) {
                    set16(st.HScroll, st.HScroll + tw);
                    gMemo.redraw = true;
                } else {
                    DrawLine(lines, st, st.Line, st.TextAttr);
                }
                return false;
            }
            case 13:  // Enter
                if (st.Line < size) {
                    const int k = LeadingBlanks(line());
                    // A new line is opened in insert mode if a slot is free; otherwise Enter just
                    // moves to the line below.
                    if (insert && st.LineCount < size && lines[size].empty()) {
                        const std::string old = line();
                        // The new line takes over the indentation, but no more blanks than stood
                        // before the cursor. With 4 leading blanks, Col 10 gives 4. Col 3 gives 2,
                        // since the other 2 are still at the front of the tail.
                        const int keep = std::min<int>(k + 1, st.Col) - 1;
                        std::string tail = st.Col - 1 < Len(old) ? RTrimText(old.substr(static_cast<size_t>(st.Col - 1))) : std::string();
                        line() = RTrimText(old.substr(0, static_cast<size_t>(std::min<int>(st.Col - 1, Len(old)))));
                        InsertSlot(lines, st.Line + 1, std::string(static_cast<size_t>(keep), ' ') + tail);
                        set16(st.LineCount, std::min<int>(st.LineCount + 1, size));
                        st.Edited = -1;
                    }
                    if (!(k == 0 && line().empty())) set16(st.Col, k + 1);
                    set16(st.Line, std::min<int>(st.Line + 1, size));
                    gMemo.redraw = true;
                }
                return false;
            case 14:  // Ctrl+N: a new empty line at the cursor
                if (!lines[size].empty()) {
                    st.Result = 2;  // the last line would be pushed out
                    return false;
                }
                InsertSlot(lines, st.Line, std::string());
                if (st.Line <= st.LineCount) set16(st.LineCount, st.LineCount + 1);
                st.Edited = -1;
                gMemo.redraw = true;
                return false;
            case 16:  // Ctrl+P: the next key is taken literally
                gMemo.literal = true;
                return false;
            case 25:  // Ctrl+Y: delete the line
                if (st.Line <= st.LineCount) {
                    // The row is marked for one clock tick before it disappears, provided it is
                    // inside the box.
                    const int row = st.Top + st.Line - st.FirstLine;
                    if (row >= st.Top && row < st.Top + st.Height)
                        PaintBlock(row, st.Left, row, st.Left + st.Width - 1, 112);
                    WaitTicks(1);
                    DeleteSlot(lines, st.Line);
                    set16(st.LineCount, st.LineCount - 1);
                    st.Edited = -1;
                    gMemo.redraw = true;
                }
                return false;
            case 27:
                // Esc closes the editor only when it runs its own key loop; in the polled mode the
                // key is reported as unhandled and the decision is the caller's.
                if (action == ActionCode::Modal) return true;
                st.Unhandled = -1;
                return false;
            default:
                st.Unhandled = -1;
                return false;
        }
    }

    gMemo.literal = false;
    // Keys of one character have all returned above, so a second character exists here.
    const int scan = static_cast<unsigned char>(key[1]);
    switch (scan) {
        case Scan::Up:
        case Scan::Down: {
            const int step = Repeat(scan);
            // The limit is the table's size, not LineCount, so the cursor can move into the empty
            // lines below the text.
            const int to = std::clamp(st.Line + (scan == Scan::Up ? -step : step), 1, std::max(size, 1));
            set16(st.Line, to);
            if (st.Line < st.FirstLine) ScrollRowsTo(lines, st, st.Line);
            else if (st.Line >= st.FirstLine + st.Height) ScrollRowsTo(lines, st, st.Line - st.Height + 1);
            return false;
        }
        case Scan::Left:
            if (st.Col > 1) {
                set16(st.Col, std::max(1, st.Col - Repeat(scan)));
                if (st.Col < st.HScroll) ScrollColsTo(lines, st, st.Col);
            } else if (st.Line > 1 && wrapOn) {
                // Goes to the wrap column of the line above, not to the end of its text. Without
                // wrapping, the cursor stays in column 1.
                set16(st.Col, st.WrapWidth);
                set16(st.HScroll, std::max(st.WrapWidth - st.Width + 1, 1));
                set16(st.Line, st.Line - 1);
                gMemo.redraw = true;
            }
            return false;
        case Scan::Right:
            if (st.Col >= kMaxLine + 1) return false;
            set16(st.Col, std::min(kMaxLine, st.Col + Repeat(scan)));
            if (wrapOn && st.Col > st.WrapWidth) {
                set16(st.Col, 1);
                set16(st.HScroll, 1);
                set16(st.Line, std::min<int>(st.Line + 1, size));
                gMemo.redraw = true;
            } else if (st.Col >= st.HScroll + st.Width) {
                ScrollColsTo(lines, st, st.Col - st.Width + 1);
            }
            return false;
        case Scan::CtrlLeft:
            do {
                if (st.Col == 1 && st.Line > 1) {
                    set16(st.Line, st.Line - 1);
                    set16(st.Col, std::max(Len(line()), 1));
                } else if (st.Col > 1) {
                    set16(st.Col, st.Col - 1);
                }
                while (st.Col > 1 && IsDelimiterAt(line(), st.Col)) set16(st.Col, st.Col - 1);
                while (st.Col > 1 && !IsDelimiterAt(line(), st.Col - 1)) set16(st.Col, st.Col - 1);
            } while (st.Line >= 2 && IsDelimiterAt(line(), st.Col));
            return false;
        case Scan::CtrlRight: {
            // Passes the rest of the current word and the delimiters behind it; in "ab, cd" column
            // 1 leads to column 5. Past the end of the line, the loop below continues on the next
            // one.
            auto stepOver = [&]() {
                while (st.Col <= Len(line()) && !IsDelimiterAt(line(), st.Col)) set16(st.Col, st.Col + 1);
                while (st.Col <= Len(line()) && IsDelimiterAt(line(), st.Col)) set16(st.Col, st.Col + 1);
            };
            stepOver();
            // Staying below LineCount keeps the search inside the used text. An empty line leaves
            // Col beyond its length, so it is skipped.
            while (st.Col > Len(line()) && st.Line < st.LineCount) {
                set16(st.Col, 1);
                set16(st.Line, st.Line + 1);
                if (!IsDelimiterAt(line(), st.Col)) break;
                stepOver();
            }
            set16(st.Col, std::min<int>(st.Col, kMaxLine));
            return false;
        }
        case Scan::Home: {
            const int k = LeadingBlanks(line()) + 1;
            // Home alternates between the first character after the indentation and column 1.
            set16(st.Col, st.Col == k ? 1 : k);
            return false;
        }
        case Scan::End:
            // Leaves the gap the next word needs: after "word" the cursor goes to column 6, after
            // "done." to column 8. The blanks enter the text only when something is typed there.
            set16(st.Col, std::min(kMaxLine, Len(line()) + SpacesAfter(line()) + 1));
            return false;
        case Scan::CtrlHome:
            set16(st.Line, std::min<int>(st.FirstLine, size));
            return false;
        case Scan::CtrlEnd:
            set16(st.Line, std::min(st.FirstLine + st.Height - 1, size));
            return false;
        case Scan::PgUp:
            if (st.FirstLine > 1) {
                const int first = std::max(1, st.FirstLine - st.Height);
                set16(st.Line, std::max(1, st.Line - (st.FirstLine - first)));
                set16(st.FirstLine, first);
                gMemo.redraw = true;
            }
            return false;
        case Scan::PgDn:
            // A full page further would run past the table, so the box stops at the last full
            // page. With 200 slots and Height 20, FirstLine 170 becomes 181 and the cursor moves
            // by the same 11 lines.
            if (st.FirstLine > size - 2 * st.Height) {
                const int first = std::max(1, size - st.Height + 1);
                set16(st.Line, st.Line + (first - st.FirstLine));
                set16(st.FirstLine, first);
            } else {
                set16(st.FirstLine, st.FirstLine + st.Height);
                set16(st.Line, st.Line + st.Height);
            }
            set16(st.Line, std::clamp<int>(st.Line, 1, std::max(size, 1)));
            gMemo.redraw = true;
            return false;
        case Scan::CtrlPgUp:
            st.Line = st.Col = st.FirstLine = st.HScroll = 1;
            gMemo.redraw = true;
            return false;
        case Scan::CtrlPgDn:
            // Without text LineCount is 0, and slot 0 is not a line the cursor may stand on.
            if (st.FirstLine <= size - st.Height && st.LineCount > 0) {
                st.Line = st.LineCount;
                if (st.Line < st.FirstLine || st.Line >= st.FirstLine + st.Height)
                    set16(st.FirstLine, std::max(st.LineCount - st.Height + 1, 1));
                set16(st.Col, std::min(kMaxLine, Len(line()) + 1));
                if (st.Col < st.HScroll) set16(st.HScroll, std::max(1, st.Col - st.Width + 1));
                else if (st.Col >= st.HScroll + st.Width) set16(st.HScroll, st.Col - st.Width + 1);
                gMemo.redraw = true;
            }
            return false;
        case Scan::Ins:
            gMemo.insert = !gMemo.insert;
            SetCursorShape();
            return false;
        case Scan::Del:
            if (st.Col <= Len(line())) {
                line().erase(static_cast<size_t>(st.Col - 1), 1);
                DrawLine(lines, st, st.Line, 255);
                if (wrapOn) RejoinPass(lines, st, st.Line);
            } else if (st.Line < size) {
                // At or behind the end of the text, Del joins the next line on. Padding up to the
                // cursor first makes the joined text begin exactly at the cursor's column.
                line().resize(static_cast<size_t>(st.Col - 1), ' ');
                const std::string& next = lines[st.Line + 1];
                size_t lead = next.find_first_not_of(' ');
                line() += lead == std::string::npos ? std::string() : next.substr(lead);
                DeleteSlot(lines, st.Line + 1);
                if (st.Line + 1 <= st.LineCount) set16(st.LineCount, st.LineCount - 1);
                gMemo.redraw = true;
                if (wrapOn) {
                    // The joined line may be too long or still have room, so both passes follow,
                    // wrapping first.
                    WrapPass(lines, st, st.Line);
                    RejoinPass(lines, st, st.Line);
                }
            }
            st.Edited = -1;
            gMemo.trim = true;
            return false;
        case Scan::ShiftTab: {
            const int tw = st.TabWidth;
            // Previous tab stop: with a width of 8, column 10 goes to 9 and column 9 to 1. In
            // insert mode the characters from there to the cursor are removed, so the text behind
            // the cursor moves to the stop.
            const int target = st.Col >= 2 ? ((st.Col - 2) / tw) * tw + 1 : 1;
            if (insert && st.Col <= Len(line())) {
                line().erase(static_cast<size_t>(target - 1), static_cast<size_t>(st.Col - target));
                st.Edited = -1;
                if (wrapOn) RejoinPass(lines, st, st.Line);
            }
            set16(st.Col, target);
            if (st.Col < st.HScroll) {
                set16(st.HScroll, target);
                gMemo.redraw = true;
            } else {
                DrawLine(lines, st, st.Line, st.TextAttr);
            }
            return false;
        }
        default:
            st.Unhandled = -1;
            return false;
    }
}

// A key with the refusal of keys that would push text out of a full table:
// such a key leaves the text as it was and reports Result 2.
bool HandleKeySafely(Lines& lines, const std::string& key, ActionCode action, MemoState& st) {
    const int size = TableSize(lines);
    // The table is copied only when a key might fill it, that is, near its end, so that ordinary
    // keys do not pay for a copy of the whole text.
    const bool nearFull = !lines[size].empty() || st.LineCount >= size - 1 || st.Line >= size - 1;
    Lines before;
    MemoState stateBefore = st;
    if (nearFull) before = lines;
    // FormatText can leave the flag set from its own wrap pass; it must not be taken for a result
    // of this key.
    gMemo.tableFull = false;
    bool closed = HandleKey(lines, key, action, st);
    // Enter counts the empty line it opens, so the count can run ahead of
    // the text; it never runs past the table, or Ctrl+Right and Ctrl+PgDn
    // would walk off its end.
    st.LineCount = static_cast<int16_t>(std::min<int>(st.LineCount, size));
    if (gMemo.tableFull && nearFull) {
        lines = std::move(before);
        // Restores the cursor, box and count together with the text, as they describe positions in
        // it.
        st = stateBefore;
        st.Result = 2;
        gMemo.redraw = true;
    }
    gMemo.tableFull = false;
    if (key.size() == 1 && FreeTextSpace(lines) < kLowTextSpace) {
        Bell();
        st.Result = 1;
    }
    return closed;
}

void PollInput(std::string& keyText, MemoState& st) {
    keyText = InKey();
    int status = 0, count = 0, x = 0, y = 0;
    // Presses counted since the last poll come first, with their position. If there are none, the
    // current state is read, so a button that is held down still updates ClickRow and ClickCol.
    MousePresses(1, status, count, x, y);
    st.Clicks = static_cast<int16_t>(count);
    if (count == 0) MouseState(x, y, status);
    if (count > 0 || status != 0) {
        // Converts to cells counted from 1: with a row height of 8, y = 16 is row 3, and x = 80 is
        // column 11.
        st.ClickRow = static_cast<int16_t>(y / gMemo.mouseRowHeight + 1);
        st.ClickCol = static_cast<int16_t>(x / 8 + 1);
    }
}

// The steps that end every call that handled a key (or none).
void EndOfKey(Lines& lines, MemoState& st, int keyLine) {
    // Scrolling is settled first, because the click below is converted with FirstLine and HScroll.
    // A click inside the box then lands on a visible place and needs no further scrolling.
    KeepOnShow(st);
    if (st.Clicks > 0 && st.ClickRow >= st.Top && st.ClickRow < st.Top + st.Height &&
        st.ClickCol >= st.Left && st.ClickCol < st.Left + st.Width) {
        st.Line = static_cast<int16_t>(std::min(st.ClickRow - st.Top + st.FirstLine, TableSize(lines)));
        st.Col = static_cast<int16_t>(std::min(st.ClickCol - st.Left + st.HScroll, kMaxLine));
        st.Clicks = 0;
    }
    // Trailing blanks are kept while the cursor remains in the line, or a blank typed between two
    // words would vanish before the second one. They go once another line is current.
    if (gMemo.trim && st.Line != keyLine && keyLine >= 1 && keyLine <= TableSize(lines)) {
        lines[keyLine] = RTrimText(lines[keyLine]);
        gMemo.trim = false;
    }
    if (gMemo.redraw) {
        DrawWholeBox(lines, st);
        gMemo.redraw = false;
    }
    Locate(st.Top + st.Line - st.FirstLine, st.Left + st.Col - st.HScroll, 1);
}

void Open(MemoState& st) {
    st.Result = 0;
    // The text counts as already formatted at this width, which RejoinPass relies on when it
    // judges short lines.
    gMemo.formatWidth = st.WrapWidth;
    st.TabWidth = static_cast<int16_t>(std::max<int>(st.TabWidth, 1));
    gMemo.insert = st.InsertFlag <= 0;
    const int monitor = DetectMonitor();
    gMemo.cursorHeight = monitor == 3 || monitor == 5 || monitor == 10 ? 7 : 12;
    Locate(-1, -1, 0, gMemo.cursorHeight - 1, gMemo.cursorHeight);
    int mode = 0, page = 0, pageBytes = 0, rows = 25, cols = 80;
    GetVideoState(mode, page, pageBytes, rows, cols);
    gMemo.rows = rows;
    gMemo.mouseRowHeight = rows == 50 && DosVersion() >= 1000 ? 7 : 8;
    // The box is placed at the cursor, whatever Top and Left the caller's record holds, so the
    // cursor has to be at the box's upper left corner when the editor is opened.
    st.Top = static_cast<int16_t>(CursorRow());
    st.Left = static_cast<int16_t>(CursorCol());
    // Cuts the box to the screen: with 25 rows and Top 20 at most 6 rows remain, and with Left 61
    // at most 20 columns.
    st.Height = static_cast<int16_t>(std::clamp<int>(st.Height, 1, std::max(1, rows - st.Top + 1)));
    st.Width = static_cast<int16_t>(std::clamp<int>(st.Width, 1, std::max(1, 81 - st.Left)));
    // Taken before the first drawing, so that closing brings back what the box covered.
    gMemo.saved = SaveScreen();
    gMemo.haveSaved = true;
    st.HScroll = static_cast<int16_t>(std::max<int>(st.HScroll, 1));
    st.Col = static_cast<int16_t>(std::max<int>(st.Col, 1));
    st.FirstLine = static_cast<int16_t>(std::max<int>(st.FirstLine, 1));
    st.Line = static_cast<int16_t>(std::max<int>(st.Line, 1));
    gMemo.literal = gMemo.trim = gMemo.redraw = false;
}

}  // namespace

// Gap wanted between a text and the word joined to it: 2 after a sentence end, 1 after other
// characters, none after a blank or an empty text. Wrapping, rejoining, Backspace and End share
// it, so a join and the End position agree.
int SpacesAfter(std::string_view text) {
    if (text.empty()) return 0;
    char last = text.back();
    if (last == '.' || last == '!' || last == '?') return 2;
    return last == ' ' ? 0 : 1;
}

// Counts the breaks, plus a last line without one, and leaves at least 100 slots to grow: 150
// lines give 250, while 50 lines give the minimum of 200.
int MemoTableSize(std::string_view storedText) {
    int lines = 0;
    for (char c : storedText) lines += c == kMemoBreak;
    if (!storedText.empty() && storedText.back() != kMemoBreak) ++lines;
    return std::max(200, lines + 100);
}

// Ends every line up to the last used one with a break. Empty lines within the text survive as a
// lone break, those behind it are dropped, and a table without text gives an empty string.
std::string MemoStoredText(const std::vector<std::string>& lines) {
    std::string out;
    for (int i = 1, last = LastUsedSlot(lines); i <= last; ++i) {
        out += lines[i];
        out += kMemoBreak;
    }
    return out;
}

// Both corners belong to the box: top 5 and bottom 14 give 10 rows. The text wraps at the box's
// width.
MemoState MemoBoxState(int top, int left, int bottom, int right, int attr, int insertFlag) {
    MemoState st;
    st.Top = static_cast<int16_t>(top);
    st.Left = static_cast<int16_t>(left);
    st.Height = static_cast<int16_t>(std::max(1, bottom - top + 1));
    st.Width = static_cast<int16_t>(std::max(1, right - left + 1));
    st.WrapWidth = st.Width;
    st.TextAttr = static_cast<int16_t>(attr);
    st.InsertFlag = static_cast<int16_t>(insertFlag);
    return st;
}

void MemoEdit(std::vector<std::string>& lines, std::string& keyText, ActionCode& action, MemoState& state) {
    // Slot 0 is not a line, so two entries are the least that leave one to edit; the clamp of
    // st.Line below needs a size of at least 1.
    if (lines.size() < 2) lines.resize(2);
    MemoState& st = state;
    if (action == ActionCode::Close) {
        if (gMemo.haveSaved) RestoreScreen(gMemo.saved);
        gMemo.saved.clear();
        gMemo.haveSaved = false;
        // A further call with the same variable opens the editor afresh.
        action = ActionCode::Open;
        return;
    }
    if (action < ActionCode::Modal || action > ActionCode::Close) return;
    if (action == ActionCode::Modal || action == ActionCode::Open) Open(st);
    // A caller may change the record between calls: keep it usable.
    if (st.WrapWidth != 0) st.WrapWidth = static_cast<int16_t>(std::clamp<int>(st.WrapWidth, 10, kMaxLine));
    if (st.TabWidth < 1) st.TabWidth = 1;
    if (st.Height < 1) st.Height = 1;
    if (st.Width < 1) st.Width = 1;
    const int size = TableSize(lines);
    st.Line = static_cast<int16_t>(std::clamp<int>(st.Line, 1, size));
    st.LineCount = static_cast<int16_t>(std::clamp<int>(st.LineCount, 0, size));
    // Opening and redrawing format the whole text, Finished only from the cursor's line on, and a
    // poll leaves the text as it is.
    if (action == ActionCode::Modal || action == ActionCode::Open || action == ActionCode::Redraw) FormatText(lines, st, true);
    else if (action == ActionCode::Finished) FormatText(lines, st, false);

    // In modal use the loop runs until Esc. A poll handles the key it was given, fetches the next
    // one and returns it in keyText, so the caller can look at a key or replace it before the
    // following call acts on it.
    for (;;) {
        st.Unhandled = 0;
        // Noted before the key is handled, so that EndOfKey can tell whether the cursor has left
        // the line.
        const int keyLine = st.Line;
        if (!keyText.empty()) {
            if (HandleKeySafely(lines, keyText, action, st)) {
                // Esc closes the stand-alone editor.
                if (gMemo.haveSaved) RestoreScreen(gMemo.saved);
                gMemo.saved.clear();
                gMemo.haveSaved = false;
                Locate(-1, -1, -1, gMemo.cursorHeight - 1, gMemo.cursorHeight);
                keyText.clear();
                action = ActionCode::Modal;
                st.InsertFlag = static_cast<int16_t>(gMemo.insert ? -1 : 1);
                return;
            }
        }
        EndOfKey(lines, st, keyLine);
        if (action == ActionCode::Open || action == ActionCode::Redraw || action == ActionCode::Finished) {
            // Cleared so that the first poll does not handle a key that has already been dealt
            // with here.
            keyText.clear();
            action = ActionCode::Poll;
            break;
        }
        PollInput(keyText, st);
        if (action == ActionCode::Poll) break;
        while (keyText.empty() && st.Clicks == 0) PollInput(keyText, st);
    }
    // Hands the typing mode back in the form Open reads, -1 for insert and 1 for overwrite, so it
    // carries over to the next memo.
    st.InsertFlag = static_cast<int16_t>(gMemo.insert ? -1 : 1);
}
