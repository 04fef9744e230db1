// The main menu's state, shared by the spine, the dialogs and the commands:
// the display configuration, the menu tables, the Action word that drives
// both the pull-down menu and the form editor, and the clock on row 24.
// ReturnToMainMenu is how a command that cannot go on (and the error
// handler) gets back to the menu; the ways out of a command that show a
// screen first are in VOSKDLG (LeaveCommand, Refuse).
#pragma once
#include <string>

#include "PULLDOWN.h"
#include "SHARED.h"

// One instance for the whole run.
struct MainMenuState {
    DisplayConfig Display;
    MenuTextTable MenuText;      // entries 0..7 of menus 0..5
    MenuStatusTable MenuStatus;  // entries 0..6 of menus 0..5, all enabled
    MenuTextTable MenuHelp;      // one help text per entry, shown by F1
    int MenuNo = 0;              // chosen menu
    int Choice = 0;              // chosen entry
    std::string KeyText;         // the key last read
    ActionCode Action = ActionCode::Open;  // drives the pull-down menu; handed to the form editor
    double LastClockUpdate = 0;  // the whole second since midnight the clock last showed
};

MainMenuState& MainMenu();

// The shared Action word of the menu and the form editor (Open restarts the
// form on the next EditForm call: every field text is drawn again).
ActionCode& Action();

// Thrown by a command that cannot go on (a full table, a missing file) and by
// the error handler: the main loop catches it, closes every file, rebuilds
// the main screen and restarts the menu.  The command's saved screen is not
// put back.
struct ReturnToMainMenu {};

// Writes the time at row 24, column 69 once the second after the one it
// last showed has begun.  For loops that wait while the main screen shows.
void UpdateClock();
