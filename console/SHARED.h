// Types shared by both programs and every component: the display
// configuration record and the key codes.
#pragma once
#include <cstdint>

// Ten signed 16-bit words handed by reference to every menu, box and the
// form editor.  Field order is the word order.
struct DisplayConfig {
    int16_t MonitorType = 7;
    int16_t BarColor = 48;
    int16_t BoxColor = 49;
    int16_t ItemColor = 48;
    int16_t DisabledColor = 52;
    int16_t HighlightColor = 31;
    int16_t SpareColor1 = 64;
    int16_t SpareColor2 = 30;
    int16_t CursorLine = 7;
    int16_t MousePresent = 0;
};

// Scan codes of the extended keys.  A key read is the character code, or
// minus the scan code for an extended key; as a key string an extended key is
// NUL followed by the scan code character.
namespace Scan {
constexpr int F1 = 59, F2 = 60, F3 = 61, F4 = 62, F5 = 63, F6 = 64, F7 = 65,
              F8 = 66, F9 = 67, F10 = 68;
constexpr int Home = 71, Up = 72, PgUp = 73, Left = 75, Right = 77, End = 79,
              Down = 80, PgDn = 81, Ins = 82, Del = 83;
constexpr int ShiftTab = 15;
constexpr int CtrlLeft = 115, CtrlRight = 116, CtrlEnd = 117, CtrlPgDn = 118,
              CtrlHome = 119, CtrlPgUp = 132;
constexpr int AltDigit1 = 120;  // Alt+1 .. Alt+9 are 120..128, Alt+0 is 129
}  // namespace Scan

// Key codes: the character code, or minus the scan code of an extended key,
// as KeyCode() gives them and the form editor hands them back.
namespace Keys {
enum Code : int {
    Backspace = 8, Tab = 9, Enter = 13, Esc = 27,
    F1 = -Scan::F1, F2 = -Scan::F2, F3 = -Scan::F3, F4 = -Scan::F4, F5 = -Scan::F5,
    F6 = -Scan::F6, F7 = -Scan::F7, F8 = -Scan::F8, F9 = -Scan::F9, F10 = -Scan::F10,
    Home = -Scan::Home, Up = -Scan::Up, PgUp = -Scan::PgUp, Left = -Scan::Left,
    Right = -Scan::Right, End = -Scan::End, Down = -Scan::Down, PgDn = -Scan::PgDn,
    Ins = -Scan::Ins, Del = -Scan::Del, ShiftTab = -Scan::ShiftTab,
    CtrlLeft = -Scan::CtrlLeft, CtrlRight = -Scan::CtrlRight, CtrlEnd = -Scan::CtrlEnd,
    CtrlPgDn = -Scan::CtrlPgDn, CtrlHome = -Scan::CtrlHome, CtrlPgUp = -Scan::CtrlPgUp,
};
}  // namespace Keys

// The Action word by which a caller drives the polled components (the
// pull-down menu, the list boxes, the form editor and the memo editor) and
// which they hand back.  Each component's header says what the values mean
// to it; the names give the common sense.
enum class ActionCode : int {
    Modal = 0,     // menus: run until Enter or Esc; memo: stand alone
    Open = 1,      // open, or start again (the form editor: start the page)
    Redraw = 2,    // draw again (the form editor: re-enter the current field;
                   // the memo editor: reformat all)
    Poll = 3,      // go on: handle a key and poll; handed back while open
    Finished = 4,  // menus: handed back after Enter or Esc, taken as Open;
                   // the memo editor: reformat from the current line
    Close = 5,     // put the screen back
};

// Scan code of Alt+letter ('A'..'Z', either case), 0 for any other character.
int AltLetterScan(char letter);
// The letter of an Alt+letter scan code (16..50), 0 when it is none.
char AltScanLetter(int scan);
