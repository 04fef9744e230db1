// The main program's spine: start-up, the main screen, the menu loop with its
// clock, the dispatch of menu commands inside a command frame, and the places
// where the program's other modules plug in.
#pragma once
#include <string>

#include "PULLDOWN.h"
#include "SHARED.h"

// The main menu's state: the display configuration that every menu, box and
// the form editor are given, the menu tables, and the state the pull-down
// menu and the command handlers share.  One instance for the whole run.
struct MainMenuState {
    DisplayConfig Display;
    MenuTextTable MenuText;      // entries 0..7 of menus 0..5
    MenuStatusTable MenuStatus;  // entries 0..6 of menus 0..5, all enabled
    MenuTextTable MenuHelp;      // one help text per entry, shown by F1
    int MenuNo = 0;              // chosen menu
    int Choice = 0;              // chosen entry
    std::string KeyText;         // the key last read
    int Action = 1;              // drives the pull-down menu; handed to the form editor
    double LastClockUpdate = 0;  // the whole second since midnight the clock last showed
};

MainMenuState& MainMenu();

// Thrown by a command that cannot go on (a full table, a missing file) and by
// the error handler: the main loop catches it, rebuilds the main screen and
// restarts the menu.  The command's saved screen is not put back.
struct ReturnToMainMenu {};

// The places where other modules plug in: StartupChecks, MainScreenPictures,
// ShowMenuHelp and FillMenuHelp are in VOSKPIC, CompanyBox in VOSKDEF.
void StartupChecks();       // error handler, library check, opening picture
void MainScreenPictures();  // the pictures of the main screen
void CompanyBox();          // the company panel, at the top of every outer loop pass
void ShowMenuHelp();        // F1, and the commands of menu 0
void FillMenuHelp(MenuTextTable& help);  // the help text of every menu item

// Writes the time at row 24, column 69 once the second after the one it
// last showed has begun.  For loops that wait while the main screen shows.
void UpdateClock();

// Writes why an outside program did not run or did not finish from row 2,
// column 3 (the caller clears the screen first), and waits for a key.
void ReportProgramProblem(const std::string& what);

// The program: start-up, then the menu loop until Quit.  argv as given to
// main(); "/B" anywhere after the program name chooses the monochrome
// colours.  Returns the exit status.
int Vosk15Main(int argc, char** argv);
