// The vertical menu: a framed, scrollable menu of text entries at the cursor
// (the cursor cell is the top left corner of the frame), picked with the
// keyboard or the mouse.  It is the list box of the pick list (VERTMENT.h,
// which also describes the Action protocol and KeyText) with a caller-given
// width, no title, separator lines and hot keys.
//
// Entries are entries[1..U] (element 0 unused); the menu ends at the last
// entry that is not empty.  An entry that is exactly "-" is replaced, in the
// caller's table, by a line of Width x 196 when the menu opens; such lines are
// never selected by the arrow keys or the mouse.  The hot key of an entry is
// its first character, or in the main program's form its third character when
// it begins with "[".  A press of the right mouse button cancels.
//
// Both programs use it; their forms differ in the mouse timing (timer ticks
// in the main program, seconds in the report program) and in the "[" hot
// keys, which only the main program has.
#pragma once
#include <string>
#include <vector>

#include "SHARED.h"

enum class VertMenuForm { Main, Report };

void VertMenu(std::vector<std::string>& entries, int& Choice, int Width, int& MaxRow,
              std::string& KeyText, ActionCode& Action, const DisplayConfig& config,
              VertMenuForm form = VertMenuForm::Main);
