// The mouse driver.  Positions are in virtual units: 8 per column and 8 per
// row (column = x \ 8 + 1, row = y \ 8 + 1).  Every operation does nothing, or
// returns zeros, until MouseReset has found a mouse.
#pragma once
#include <string>

void MouseReset(int& present);
void MouseShow();
void MouseHide();
// buttons: bit 0 left, bit 1 right, bit 2 middle.
void MouseState(int& x, int& y, int& buttons);
// button 1 left, 2 right, 3 middle.  count = presses since the previous call
// for that button (then reset); x, y = where the last of them happened.
void MousePresses(int button, int& status, int& count, int& x, int& y);
void MouseRange(int r1, int c1, int r2, int c2);
void MouseMoveTo(int x, int y);
void MouseTextCursor(int fg, int bg);
int MouseSaveSize();
int MouseSaveState(std::string& buffer);           // 0, or -1 when too short
int MouseRestoreState(const std::string& buffer);  // 0, or -1 when too short
// Function numbers as the classic driver interface: 0 reset, 1 show, 2 hide,
// 3 state, 4 move, 5 presses, 6 releases, 7 column range, 8 row range,
// 10 text cursor.  Unknown functions leave the values as they are.
void MouseCall(int& a, int& b, int& c, int& d);

// For diagnostics (vosk-keys): the raw events in the order they came.
struct MouseEventInfo {
    enum Kind { Press, Release, Drag, Right, RightRelease } kind;
    int row, col;
};
// Takes the next raw event; false when none is waiting.  Events are also
// applied to the state above whether or not anyone reads them here.
bool NextMouseEvent(MouseEventInfo& event);
