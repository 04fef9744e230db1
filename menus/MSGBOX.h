// The message box: a text word-wrapped to a given width in a double frame,
// centred across the screen, its top border on the cursor row, with a shadow
// (attribute 8) two columns to the right and one row below.  The call
// returns at once and leaves the box on the screen; a call with an empty text
// takes it away again and puts back the rows it covered (and does nothing
// when no box is shown).  Showing a new text while a box is up replaces it.
//
// With Width w the box is w + 4 columns wide and starts at column
// 40 - (w + 4) \ 2 (w is at most 75); the frame uses BoxColor, the text
// ItemColor.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "SHARED.h"

// At most this many lines are shown; the rest of a longer text is dropped.
constexpr int kMessageLines = 23;

void MessageBox(const std::string& text, int Width, const DisplayConfig& config);

// The lines of the box: as many whole words as fit into width columns per
// line; blanks at the start of a line and the blank at which a line is
// broken are dropped; a word longer than the width is cut at the width.
std::vector<std::string> WrapMessage(std::string_view text, int width);
