// The memo editor: a small word-wrapping text editor inside a rectangular
// box of the screen, polled once per key, with a display-only use for
// drawing a memo field's text.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "SHARED.h"

// Ends every line of a memo's stored text.
constexpr char kMemoBreak = 20;

// The editor's record, kept by the caller between calls.  All words are
// signed 16-bit, in this order.
struct MemoState {
    int16_t Height = 1;      // rows of the box
    int16_t Width = 1;       // columns of the box
    int16_t WrapWidth = 0;   // line length for word wrap; 0 turns wrapping off
    int16_t TabWidth = 0;    // distance between tab stops (at least 1)
    int16_t TextAttr = 7;    // attribute of the box's text
    int16_t Left = 1;        // screen column of the box's left edge
    int16_t HScroll = 1;     // line position shown in the box's first column
    int16_t Col = 1;         // cursor position in the current line
    int16_t Top = 1;         // screen row of the box's top edge
    int16_t FirstLine = 1;   // slot shown in the box's first row
    int16_t Line = 1;        // slot of the current line
    int16_t Clicks = 0;      // out: left presses counted by the last poll
    int16_t ClickRow = 0;    // out: row and column of the last press
    int16_t ClickCol = 0;
    int16_t Unhandled = 0;   // out: -1 when the key was not the editor's
    int16_t InsertFlag = 0;  // -1 insert, 1 overwrite (0 at open: insert)
    int16_t Edited = 0;      // -1 after any editing key
    int16_t LineCount = 0;   // last non-empty slot
    int16_t Result = 0;      // out: 1 text space low, 2 line table too small
};
static_assert(sizeof(MemoState) == 38, "MemoState is nineteen words");

// lines: slots 1..lines.size()-1 (slot 0 unused).  keyText: one character,
// NUL + scan code, or empty.  action (ActionCode in SHARED.h): Modal stand
// alone, Open open, Redraw reformat all, Poll handle the key and poll,
// Finished reformat from the current line, Close close.
void MemoEdit(std::vector<std::string>& lines, std::string& keyText, ActionCode& action,
              MemoState& state);

// Blanks put between a line's last word and a word following it: 2 after
// ".", "!" or "?", 0 after a blank or for an empty text, 1 otherwise.
int SpacesAfter(std::string_view text);

// Helpers for callers that open a memo field.
// Number of slots for a memo's line table: its lines plus 100 empty slots,
// at least 200.
int MemoTableSize(std::string_view storedText);
// The stored text of a line table: its lines up to the last non-empty one,
// each followed by kMemoBreak.
std::string MemoStoredText(const std::vector<std::string>& lines);
// A MemoState for a fresh memo in the box rows top..bottom, columns
// left..right, wrapping at the box width.
MemoState MemoBoxState(int top, int left, int bottom, int right, int attr, int insertFlag);
