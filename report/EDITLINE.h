// The one-line field editor of the report program and the prompt built on
// it.  EditLine edits the screen cells of one field in place, on the
// cursor's row, and returns after one exit; the field's text is whatever the
// screen then shows.
#pragma once
#include <string>
#include <vector>

// The characters a field accepts (codes lo .. hi; the blank and "-" always)
// and the keys that end it (a character code, or minus a scan code).
struct EditLineKeys {
    int lo = 32, hi = 126;
    std::vector<int> exits;
};

// Edits columns first .. last of the cursor's row.  Returns when an exit key
// is pressed, when a character is typed in the last column, on Left at the
// first column, Right at the last, Up (not on row 1) and Down (not on row
// 24).  keyText/keyCode: the key that ended the edit; changed is set when a
// character was written.  Insert toggles insert mode (overwrite at the start;
// the cursor shape shows the mode).
void EditLine(int first, int last, const EditLineKeys& keys, std::string& keyText, int& keyCode,
              bool& changed);

// The text of columns first .. last of a row as the screen shows it.
std::string FieldText(int row, int first, int last);

// At the cursor: writes the prompt and a blank, then value cut or padded to
// width, and edits that field (characters 32 .. 254) until Enter or Esc.
// value becomes the field's text without leading and trailing blanks, or
// empty after Esc.
void InputLine(const std::string& prompt, std::string& value, int width);
