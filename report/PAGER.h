// "Scrn:" output of a report: its text goes onto the screen row by row, and
// the screen stops when it is full.
//
// Rows 1 to 24 take the report; row 25 is kept for the pause prompt "More:
// any key, Esc stops", shown whenever 24 new rows have been filled and more
// is to come.  A line exactly as wide as the screen fills one row (it does
// not wrap into a blank one).  A screenful of nothing but blank rows is not
// stopped at, so a page's blank tail never shows as a screen of its own.  A
// new page after the first starts on a cleared screen, its heading on row 1,
// once what the screen holds has been seen.
//
// The pager never reads a key itself: the caller hands it the function that
// waits for one, so it stays a plain state machine over the screen model.
#pragma once
#include <string>
#include <string_view>

struct ScreenPager {
    int column = 0;          // characters on the current row (0 .. 79)
    int rows = 0;            // rows filled since the screen was last seen
    bool seenNothing = true; // nothing but blanks since the screen was last seen
    bool wrapped = false;    // the last character filled its row: the cursor is on the next
    bool afterCR = false;    // the last character was a CR (a LF after it belongs to it)
};

using WaitForKey = std::string (*)();

// Shows text (lines ended by CR, or CR LF) on the screen.  False when Esc was
// pressed at a pause: the prompt row is then blank with the cursor at its
// start, and nothing more of the text is shown.
bool ShowPaged(ScreenPager& pager, std::string_view text, WaitForKey waitForKey);

// Before a new page: a pause when the screen holds something not yet seen,
// then a cleared screen.  False when Esc was pressed at that pause.
bool StartScreenPage(ScreenPager& pager, WaitForKey waitForKey);

// The prompt of a pause, on row 25.
constexpr const char* kMorePrompt = "More: any key, Esc stops";
