// The main program's spine.
//
// Start-up chooses the colour set and builds the menu tables; the main screen
// (also the re-entry point after ReturnToMainMenu) fills the menu titles and
// items, sets up the mouse pointer and writes the date and time on row 24.
// The menu loop then polls the pull-down menu once per pass, keeps the clock
// on row 24 current between polls, and runs the chosen command inside a
// command frame that saves the whole screen and puts it back afterwards.  A
// cancel (Esc, the right button, a release outside the menu) closes the open
// box and leaves the bar at rest as at start-up.
//
// Commands are found in one table indexed by (menu, item).  A cell without a
// command does nothing and the menu stays open; the modules that supply the
// commands fill in their cells there.
#include "VOSKS152.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "FILES.h"
#include "JOURNAL.h"
#include "KEYBOARD.h"
#include "MOUSE.h"
#include "PROCESS.h"
#include "SCREEN.h"
#include "TIMING.h"
#include "VOSKCLI.h"
#include "VOSKDEF.h"
#include "VOSKEMP.h"
#include "VOSKDLG.h"
#include "VOSKINV.h"
#include "VOSKPIC.h"
#include "VOSKRET.h"
#include "VOSKSUB.h"
#include "VOSKTIM.h"

namespace {

constexpr int kMenus = 6;        // menu 0 ("≡") and menus 1..5
constexpr int kTextEntries = 8;  // entries 0..7 of MenuText and MenuHelp
constexpr int kStatusEntries = 7;
constexpr int kClockRow = 24, kDateCol = 5, kTimeCol = 69, kClockAttr = 78;
constexpr int kFrameRows = 25;
constexpr char kEnter = 13;

// The titles (entry 0) and items of menus 1..5.
constexpr std::array<std::array<const char*, 5>, 7> kMenuItems = {{
    {"File Maintance", "Default Information", "Invoices", "Enter", "Reports"},
    {"Backup Data Files...", "Company Information.....", "Enter Invoices.", "Employees.........",
     "Employee......."},
    {"Restore Data Files..", "Invoice Terms Codes.....", "Print Invoices.", "Clients...........",
     "Client........."},
    {"Shell To Dos........", "Status Codes............", "", "Returns...........",
     "Return........."},
    {"Quit Program........", "Return Type File........", "", "Time Sheet........",
     "Invoice........"},
    {"", "Work Codes File.........", "", "Change Status.....", ""},
    {"", "", "", "Next Return Number", ""},
}};

// What the loop does once a command has run.
enum class After {
    Inner,       // poll the menu again
    Outer,       // back to the outer loop, so the company panel is redrawn
    ReportMenu,  // close the menu (it puts back what it covered) and redraw the bar
    Quit,        // end the program
};

using CommandFn = void (*)(MainMenuState&);

struct Command {
    CommandFn run = nullptr;  // none yet: the item does nothing, the menu stays open
    bool framed = true;       // run inside the command frame
    After after = After::Inner;
    // The data file of a data-entry command (its command opens it with the
    // data-entry driver of VOSK15IO, inside the frame).
    const char* dataFile = nullptr;
};

void RunBackup(MainMenuState&);
void RunRestore(MainMenuState&);
void RunShell(MainMenuState&);
void Quit(MainMenuState&);
void MenuZero(MainMenuState&) { ShowMenuHelp(); }

// The dispatch table: kCommands[menu][item].
const std::array<std::array<Command, kTextEntries>, kMenus> kCommands = [] {
    std::array<std::array<Command, kTextEntries>, kMenus> t{};
    for (Command& c : t[0]) c = Command{MenuZero, false, After::Inner, nullptr};
    t[1][1] = Command{RunBackup, true, After::Inner, nullptr};
    t[1][2] = Command{RunRestore, true, After::Inner, nullptr};
    t[1][3] = Command{RunShell, true, After::Inner, nullptr};
    t[1][4] = Command{Quit, false, After::Quit, nullptr};
    // Default information: company information returns to the outer loop so
    // that the company panel shows the new data.
    t[2][1] = Command{CompanyInformation, true, After::Outer, "COMPINF"};
    t[2][2] = Command{InvoiceTermsCodes, true, After::Inner, "INVTERM"};
    t[2][3] = Command{StatusCodes, true, After::Inner, "STATUS"};
    t[2][4] = Command{ReturnTypes, true, After::Inner, "RETTYPE"};
    t[2][5] = Command{WorkCodes, true, After::Inner, "WORKCO"};
    // Invoices: entry, then printing.
    t[3][1] = Command{EnterInvoices, true, After::Inner, "INVINP"};
    t[3][2] = Command{PrintInvoices, true, After::Inner, nullptr};
    // Enter.
    t[4][1] = Command{Employees, true, After::Inner, "EMPLOY"};
    t[4][2] = Command{Clients, true, After::Inner, "CLIENT"};
    t[4][3] = Command{RunReturns, true, After::Inner, "RETINP"};
    t[4][4] = Command{RunTimeSheets, true, After::Inner, "TIMESH"};
    t[4][5] = Command{RunStatusChange, true, After::Inner, "STATUSCH"};
    t[4][6] = Command{RunReturnCounter, true, After::Inner, "RETNUM"};
    // Reports: the employee, client, return and invoice report menus.
    t[5][1] = Command{EmployeeReports, true, After::ReportMenu, nullptr};
    t[5][2] = Command{ClientReports, true, After::ReportMenu, nullptr};
    t[5][3] = Command{ReturnReports, true, After::ReportMenu, nullptr};
    t[5][4] = Command{InvoiceReports, true, After::ReportMenu, nullptr};
    return t;
}();

const Command& CommandFor(int menu, int item) {
    static const Command kNone{};
    if (menu < 0 || menu >= kMenus || item < 0 || item >= kTextEntries) return kNone;
    return kCommands[static_cast<size_t>(menu)][static_cast<size_t>(item)];
}

// ---- Start-up ---------------------------------------------------------------

bool MonochromeSwitch(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    // The command line is read in capitals, so "/b" counts as well.
    for (char& ch : line) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return line.find("/B") != std::string::npos;
}

void ChooseColours(DisplayConfig& d, bool colour) {
    if (colour) {
        d.BarColor = 0x30;
        d.BoxColor = 0x31;
        d.ItemColor = 0x30;
        d.DisabledColor = 0x34;
        d.HighlightColor = 0x1F;
        d.SpareColor1 = 0x40;
        d.SpareColor2 = 0x1E;
        d.CursorLine = 7;
    } else {
        d.BarColor = 0x70;
        d.BoxColor = 0x70;
        d.ItemColor = 0x70;
        d.DisabledColor = 0x70;
        d.HighlightColor = 0x0F;
        d.SpareColor1 = 0x50;
        d.SpareColor2 = 7;
        d.CursorLine = 0x0C;
    }
}

void StartUp(MainMenuState& m, int argc, char** argv) {
    // Saves left half made by a program that stopped are undone before
    // anything is read; one that cannot be is reported when a command is
    // chosen.
    RecoverWriteGroups(true);
    int present = 0;
    MouseReset(present);
    m.Display.MousePresent = present != 0 ? -1 : 0;
    int code = DetectMonitor();
    m.Display.MonitorType = static_cast<int16_t>(code);
    bool colour = code == 3 || (code >= 5 && code <= 11);
    if (MonochromeSwitch(argc, argv)) colour = false;
    ChooseColours(m.Display, colour);

    StartupChecks();

    m.MenuText.assign(kTextEntries, std::vector<std::string>(kMenus));
    m.MenuStatus.assign(kStatusEntries, std::vector<int16_t>(kMenus, 0));
    m.MenuHelp.assign(kTextEntries, std::vector<std::string>(kMenus));
    FillMenuHelp(m.MenuHelp);
    m.MenuText[0][0] = "\xF0";
}

// ---- The main screen ----------------------------------------------------------

void MainScreen(MainMenuState& m) {
    for (size_t row = 0; row < kMenuItems.size(); ++row)
        for (size_t col = 0; col < kMenuItems[row].size(); ++col)
            m.MenuText[row][col + 1] = kMenuItems[row][col];

    // The pointer keeps the character under it visible, on a red background.
    MouseTextCursor(-2, 4);
    MouseMoveTo(1, 1);
    MouseShow();

    MainScreenPictures();

    PrintAt(DateText(), kClockRow, kDateCol, kClockAttr);
    PrintAt(TimeText(), kClockRow, kTimeCol, kClockAttr);
    m.Action = ActionCode::Open;
    m.LastClockUpdate = std::floor(TimerSeconds());
}

// ---- Commands -------------------------------------------------------------------

void ClearScreen() {
    Color(7, 0);
    Cls();
}


// Runs BUA or REA with the terminal handed over.  Both say themselves what
// they did and wait for Enter before they end (--wait).
void RunSystemProgram(const std::string& name) {
    ClearScreen();
    std::string path = FindProgram(name);
    if (path.empty()) {
        ReportProgramProblem("The program " + name +
                             " was not found beside VOSK15 or on the PATH; nothing was done.");
        return;
    }
    std::string error;
    int status = RunProgram({path, "--wait"}, &error);
    if (status < 0)
        ReportProgramProblem("The program " + name + " could not be started: " + error);
    else if (status != 0)
        ReportProgramProblem(name + " did not finish its work (exit status " +
                             std::to_string(status) + ").");
}

void RunBackup(MainMenuState&) { RunSystemProgram("BUA"); }
void RunRestore(MainMenuState&) { RunSystemProgram("REA"); }

void RunShell(MainMenuState&) {
    ClearScreen();
    PrintAt("Type EXIT to Return to Program.", 25, 1, 2);
    std::string error;
    // The shell's exit status is that of the last command typed; only a
    // shell that could not be started is reported.
    if (RunProgram({UserShell()}, &error) < 0) {
        ClearScreen();
        ReportProgramProblem("The shell could not be started: " + error);
    }
}

void Quit(MainMenuState&) {
    ClearScreen();
    CloseAllFiles();
}

// A save that a program which stopped part way through left half made
// (or this one, when putting it back failed at the time) is undone before a
// command reads the files; one that cannot be undone stops the command.
void UndoLeftSaves() {
    const GroupRecovery left = RecoverWriteGroups(true);
    if (!left.problem.empty()) throw VoskError(99, left.problem);
}

// Runs a command under the error handler: a failure anywhere in it is
// logged and shown, every file is closed and the main screen is rebuilt.
void RunGuarded(const Command& command, MainMenuState& m) {
    int number = 0;
    std::string screen;
    try {
        try {
            if (command.framed) UndoLeftSaves();
            command.run(m);
            return;
        } catch (const FileInUse& e) {
            // Another session holds a file this command writes: say which.
            LeaveInUse(e.file);
        }
    } catch (const VoskError& e) {
        number = e.number;
        screen = e.screen;
    } catch (const std::bad_alloc&) {
        number = ErrorNumbers::OutOfMemory;
    } catch (const std::length_error&) {
        number = ErrorNumbers::OutOfStringSpace;
    } catch (const std::exception&) {
        number = 99;
    }
    HandleError(number, screen);
    throw ReturnToMainMenu{};
}

// Runs the command of (MenuNo, Choice) and says how the loop goes on.
After Dispatch(MainMenuState& m) {
    const Command& command = CommandFor(m.MenuNo, m.Choice);
    if (command.run == nullptr) return After::Inner;
    if (!command.framed) {
        RunGuarded(command, m);
        return command.after;
    }
    {
        CellBuffer saved;
        SaveBlock(1, 1, kFrameRows, kScreenCols, saved);
        RunGuarded(command, m);
        RestoreBlock(1, 1, kFrameRows, kScreenCols, saved);
    }
    // The screen is back as it was with the menu open, so the menu goes on
    // over its own box, whatever the command's forms left in the shared
    // Action (a form restarted after a warning leaves 1, which would draw
    // the menu afresh and take its own box for the screen under it).
    m.Action = ActionCode::Redraw;
    if (command.after == After::ReportMenu) {
        m.Action = ActionCode::Close;
        PullDown(m.MenuText, m.MenuStatus, m.MenuNo, m.Choice, m.KeyText, m.Action, m.Display);
        m.Action = ActionCode::Open;
    }
    return command.after;
}

// A cancel closes the open box: the bar goes back to its state at start-up,
// its first title selected and no box, and nothing runs.  The pull-down
// menu puts back what the box covered when it follows the change of MenuNo.
void Rest(MainMenuState& m) {
    m.MenuNo = 0;
    m.Choice = 0;
    m.Action = ActionCode::Poll;
}

// The outer and inner loops.  Returns when the user quits.
void MenuLoop(MainMenuState& m) {
    for (;;) {
        CompanyBox();
        for (;;) {
            PullDown(m.MenuText, m.MenuStatus, m.MenuNo, m.Choice, m.KeyText, m.Action, m.Display);
            UpdateClock();
            if (m.KeyText == ExtendedKey(Scan::F1)) ShowMenuHelp();
            if (m.Action != ActionCode::Finished) continue;
            // The menu also ends with Esc, the right button and a release
            // outside it; only Enter (or a mouse choice) runs the command.
            if (m.KeyText != std::string(1, kEnter)) {
                Rest(m);
                continue;
            }
            m.Action = ActionCode::Redraw;
            After after = Dispatch(m);
            if (after == After::Quit) return;
            if (after == After::Outer) break;
        }
    }
}

}  // namespace

// ---- The places other modules fill in ------------------------------------------

// StartupChecks, MainScreenPictures, ShowMenuHelp and FillMenuHelp: VOSKPIC.
// CompanyBox: VOSKDEF.

// ---- Public -------------------------------------------------------------------------

int Vosk15Main(int argc, char** argv) {
    ConsoleOpen();
    MainMenuState& m = MainMenu();
    StartUp(m, argc, argv);
    for (;;) {
        try {
            MainScreen(m);
            MenuLoop(m);
            break;
        } catch (const ReturnToMainMenu&) {
            // The main screen is rebuilt and the menu starts again; no file
            // (and no lock) of the command that ended stays open.
            CloseAllFiles();
        }
    }
    ConsoleClose();
    return 0;
}
