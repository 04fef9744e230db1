// The one-line field editor (see EDITLINE.h).
#include "EDITLINE.h"

#include <algorithm>

#include "KEYBOARD.h"
#include "SCREEN.h"
#include "SHARED.h"
#include "TEXTLIB.h"

namespace {

constexpr int kBackspace = 8;
constexpr int kAltC = 46;  // blanks the field

// Row of the field being edited. EditLine sets it from the cursor on each call, and the helpers
// below read it instead of taking a row, so none of them may run before that.
int gRow = 1;

int CharAt(int col) { return ScreenChar(gRow, col); }

void PutChar(int col, int ch) { PrintAt(std::string(1, static_cast<char>(ch)), gRow, col, 255); }

// Moves the cells from col .. last one place left, blanking the last.
void PullLeft(int col, int last) {
    // Runs left to right so that each cell is read before it is overwritten.
    for (int c = col; c < last; ++c) PutChar(c, CharAt(c + 1));
    PutChar(last, ' ');
}

void PushRight(int col, int last) {
    // Runs right to left for the same reason. The character in column last is lost, and the cell
    // at col keeps its old character until the caller writes the new one there.
    for (int c = last; c > col; --c) PutChar(c, CharAt(c - 1));
}

int EndOfText(int first, int last) {
    // Blank and code 0 both count as empty. With columns 10 .. 20 and text ending at 14 the result
    // is 15; an empty field gives first and a full one last, so the cursor stays inside the field.
    int end = last;
    while (end >= first && (CharAt(end) == ' ' || CharAt(end) == 0)) --end;
    return std::min(end + 1, last);
}

bool IsWordChar(int col) { return CharAt(col) != ' ' && CharAt(col) != 0; }

void ShowCursor(int col, bool insert) {
    if (insert)
        Locate(gRow, col, 1, 0, 7);
    else
        Locate(gRow, col, 1, 6, 7);
}

}  // namespace

std::string FieldText(int row, int first, int last) {
    std::string text;
    for (int c = first; c <= last; ++c) {
        int ch = ScreenChar(row, c);
        text += static_cast<char>(ch == 0 ? ' ' : ch);
    }
    return text;
}

void EditLine(int first, int last, const EditLineKeys& keys, std::string& keyText, int& keyCode,
              bool& changed) {
    gRow = CursorRow();
    // A cursor left outside the field starts at the nearer end.
    int col = std::clamp(CursorCol(), first, last);
    // Insert mode lasts for one call only; when InputLine calls again, the edit is back in
    // overwrite mode.
    bool insert = false;
    bool typedYet = false;
    changed = false;
    while (true) {
        ShowCursor(col, insert);
        keyText = WaitKey();
        keyCode = KeyCode(keyText);
        // Exit keys are tested before any editing, so a key listed in exits ends the edit even if
        // it would otherwise move the cursor or be typed.
        if (std::find(keys.exits.begin(), keys.exits.end(), keyCode) != keys.exits.end()) break;
        if (keyCode > 0) {
            int ch = keyCode;
            if (ch == kBackspace) {
                if (col > first) {
                    // Backspace steps back first, then closes the gap in insert mode or only
                    // blanks the cell in overwrite mode. Like Del and kAltC, it does not set
                    // changed.
                    --col;
                    if (insert)
                        PullLeft(col, last);
                    else
                        PutChar(col, ' ');
                }
                continue;
            }
            if (!((ch >= keys.lo && ch <= keys.hi) || ch == ' ' || ch == '-')) continue;
            // Numeric fields start afresh with the first character typed.
            if (keys.hi < 65 && !typedYet)
                for (int c = first; c <= last; ++c) PutChar(c, ' ');
            // Set by accepted characters only, so moving the cursor first does not stop a numeric
            // field from being blanked at the first digit.
            typedYet = true;
            if (insert) PushRight(col, last);
            PutChar(col, ch);
            changed = true;
            // The edit ends with keyCode still holding the typed character, so a caller can get
            // back a code that is not among its exits.
            if (col == last) break;
            ++col;
            continue;
        }
        // Every positive code has been dealt with above by continue or break; what remains is a
        // negated scan code.
        int scan = -keyCode;
        if (scan == Scan::Ins) {
            insert = !insert;
        } else if (scan == Scan::Del) {
            PullLeft(col, last);
        } else if (scan == Scan::Home) {
            col = first;
        } else if (scan == Scan::End) {
            col = EndOfText(first, last);
        } else if (scan == Scan::CtrlLeft) {
            while (col > first && !IsWordChar(col - 1)) --col;
            while (col > first && IsWordChar(col - 1)) --col;
        } else if (scan == Scan::CtrlRight) {
            while (col < last && IsWordChar(col)) ++col;
            while (col < last && !IsWordChar(col)) ++col;
        } else if (scan == kAltC) {
            for (int c = first; c <= last; ++c) PutChar(c, ' ');
            col = first;
        } else if (scan == Scan::Left) {
            // At the edge the key is left in keyCode, so the caller can tell in which direction
            // the user left the field.
            if (col == first) break;
            --col;
        } else if (scan == Scan::Right) {
            if (col == last) break;
            ++col;
        } else if (scan == Scan::Up) {
            if (gRow != 1) break;
        } else if (scan == Scan::Down) {
            if (gRow != 24) break;
        }
    }
    // Leaves the cursor where editing stopped; the loop in InputLine depends on this to resume at
    // the same column.
    Locate(gRow, col);
}

void InputLine(const std::string& prompt, std::string& value, int width) {
    Print(prompt + " ");
    int row = CursorRow(), first = CursorCol();
    int last = std::min(first + std::max(1, width) - 1, kScreenCols);
    std::string shown = value.substr(0, static_cast<size_t>(last - first + 1));
    shown.resize(static_cast<size_t>(last - first + 1), ' ');
    PrintAt(shown, row, first, 255);
    Locate(row, first);
    EditLineKeys keys{32, 254, {13, 27}};
    std::string keyText;
    int keyCode = 0;
    bool changed = false;
    // The prompt stays until it is answered: the moves that leave a field
    // elsewhere only end this edit.
    do {
        EditLine(first, last, keys, keyText, keyCode, changed);
    } while (keyCode != Keys::Enter && keyCode != Keys::Esc);
    value = keyCode == Keys::Esc ? std::string() : TrimText(FieldText(row, first, last));
}
