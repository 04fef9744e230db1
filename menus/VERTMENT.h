// The lookup pick list, and the list box it is made of.
//
// LookupList shows a framed, scrollable list of 26-character names under the
// title " LOOKUP " at the cursor (the cursor cell is the top left corner of
// the frame) and lets the user pick one with the keyboard or the mouse.  The
// vertical menus (VERTMENU) are the same list box with other parameters; the
// machinery both use is ListBox below.
//
// Calling protocol (Action, ActionCode in SHARED.h):
//   Modal   open, poll until Enter or Esc, close, return
//   Open    open (closing first what is still open) and poll once; Finished
//           is taken as Open
//   Redraw  draw the list lines and the selection again and poll once
//   Poll    poll once
//   Close   close (put the screen back) when open
// On return Action is Poll while the box is open and Finished after Enter or
// Esc (the box is then still shown until the caller sends Close).
//
// KeyText is the key read by the call (one character, or NUL + scan code),
// character 13 when an entry was chosen (also by a double click) and 27 when
// the list was cancelled (also by the right mouse button).  An empty list
// (every entry blank) shows an empty box and returns 27 with Choice 0.
#pragma once
#include <string>
#include <vector>

#include "SCREEN.h"
#include "SHARED.h"

// Everything in which the users of the list box differ.
struct ListBoxStyle {
    int Width = 26;              // text columns of an entry
    std::string Title;           // framed in the top border when not empty
    bool Separators = false;     // entries beginning with 196 are not selectable
    bool BracketHotKeys = false; // the hot key of "[x..." is its third character
    bool ChoiceOnBottomRow = false;  // a start entry below the window shows on
                                     // the bottom row (else on the top row)
    bool TallRowsFromVersion1000 = false;  // 7-unit mouse rows also above 1000
    int ThumbChar = 4;
    bool ThumbInBoxColor = false;  // else in the scroll bar colour
    bool RightPressCancels = false;  // one right press cancels (else two within
                                     // the double-click time)
    bool CursorToSelection = false;  // park the hidden cursor on the selection
    // Mouse timing: the clock counts timer ticks (else seconds); an auto-repeat
    // step is made when more than RepeatEvery has passed since the previous
    // one, the first after a new press when more than FirstStepAfter has
    // passed; two releases less than DoubleClick apart are a double click.
    bool TickTiming = false;
    double RepeatEvery = 0.05;
    double FirstStepAfter = 0.2;
    double DoubleClick = 0.5;
};

// The working state of one list box between polls.  Each component keeps its
// own instance.
struct ListBoxState {
    bool Open = false;
    // Geometry, fixed at opening.
    int Rows = 25;  // screen rows
    int CallRow = 1, CallCol = 1;
    int Top = 0, Left = 0, Right = 0, Bottom = 0, Visible = 0;
    int Count = 0;  // N, the entries in use
    bool Scrolling = false;
    int RowUnits = 8;
    int ScrollColor = 0;
    int Offset = 0;
    int SelectedRow = 0;  // row painted with the highlight, 0 none
    int ThumbRow = 0;     // row of the thumb cell, 0 none
    CellBuffer Saved;
    int SavedR1 = 0, SavedC1 = 0, SavedR2 = 0, SavedC2 = 0;
    // Mouse bookkeeping.
    int MouseRow = 0, MouseCol = 0;  // last cell seen with a button down
    bool WasDown = false;
    bool StartedInside = false;
    bool BarPress = false;
    int BarPressRow = 0;
    bool ThumbDrag = false;
    int ThumbDragRow = 0;
    bool PutBack = false;
    double LastClickTime = -1e9;
    int LastClickEntry = 0;
    double LastRightTime = -1e9;
    int RepeatKind = 0;  // 0 none, else the scan code of the step
    bool FirstStepPending = false;
    double LastStepTime = 0;
    std::string DriverState;
};

// One call of a list box over entries[1..count] (element 0 unused): the
// protocol described at the top.  count is N, worked out by the caller.
void ListBox(const ListBoxStyle& style, ListBoxState& state,
             const std::vector<std::string>& entries, int count, int& Choice, int& MaxRow,
             std::string& KeyText, ActionCode& Action, const DisplayConfig& config);

// The scroll bar colour: the box colour with foreground and background
// exchanged; a bright foreground loses its bright bit as background.
int ScrollBarColor(int boxColor);

// The pick list over list[1..U] (element 0 unused).  Each entry shows as its
// first 26 characters; the entries in use end at the last one that is not
// blank.  MaxRow is the last row the bottom border may use (0: the
// second-last screen row; lowered to it when larger).
void LookupList(const std::vector<std::string>& list, int& Choice, int& MaxRow,
                std::string& KeyText, ActionCode& Action, const DisplayConfig& config);
