// The pictures of the main program and the menu help: the start-up checks
// with the opening picture, the pictures of the main screen, the help text
// of every menu item and the F1 help box that shows it.
#include "VOSKPIC.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "FILES.h"
#include "KEYBOARD.h"
#include "MSGBOX.h"
#include "SCREEN.h"
#include "SCRNLIB.h"
#include "SETTINGS.h"
#include "VOSKDLG.h"
#include "VOSKMAIN.h"

namespace {

constexpr const char* kNoLibrary = " There Was a Problem With The Application Library";
// Shared by both MessageBox calls in ShowMenuHelp, so the call with a text and the one without
// always name the same width.
constexpr int kHelpWidth = 62;

// The mode and code that the library call takes by reference are dropped here, so a caller learns
// nothing from them.
void ShowScreen(const char* name) {
    int mode = 0, code = 0;
    ShowLibraryScreen(kAppScreens, name, 0, mode, code);
}

// Returns at the first key, which is consumed and not passed on to the caller. With clock set,
// UpdateClock runs after each empty poll, so the time keeps moving while a help box waits.
void WaitForKey(bool clock) {
    for (;;) {
        if (!InKey().empty()) return;
        if (clock) UpdateClock();
    }
}

// The help of item `item` of menu `menu` (item 0: the menu's title), kept
// in MenuHelp[item][menu] like the menu texts.
struct HelpText {
    int menu, item;
    const char* text;
};
constexpr HelpText kHelp[] = {
    {0, 0, "VOSK practice management. Choose a menu with Left and Right or Alt and its first "
           "letter, an item with Up and Down or its first letter, and Enter runs it. F1 "
           "explains the highlighted item."},
    {1, 0, "File maintenance: backups, restores, a command shell and leaving the program."},
    {2, 0, "Default information: the practice's own data and the code tables that the other "
           "commands use. Fill these in first."},
    {3, 0, "Invoices for the unbilled time of a return, and their printing."},
    {4, 0, "Enter the day-to-day records: employees, clients, returns and time sheets."},
    {5, 0, "Reports: printed lists of employees, clients, returns and invoices."},
    {1, 1, "Copies every data file of the practice into a dated backup archive. Run it at the "
           "end of each working day."},
    {1, 2, "Puts the data files back as they were in a backup you choose. The files as they "
           "are now are saved in a backup of their own first. Nobody else may be working in "
           "the practice meanwhile."},
    {1, 3, "Opens a command shell without leaving VOSK. Type EXIT to come back."},
    {1, 4, "Ends the program. Everything saved stays on file."},
    {2, 1, "Your company's name, address, phone and fax, shown on the main screen and "
           "printed on every invoice."},
    {2, 2, "The payment terms printed on invoices, each with a one-letter code. Enter them "
           "before the first invoice."},
    {2, 3, "The one-letter codes that tell where a return stands (received, in work, "
           "filed ...). Returns need them."},
    {2, 4, "The kinds of return the office prepares, such as 1040, 1120 or 941."},
    {2, 5, "Up to eight kinds of work, coded 01 to 08. Each employee has a billing rate for "
           "each code. Enter them before the employees."},
    {3, 1, "Enters an invoice made from the unbilled time sheets of a return. Returns and "
           "time sheets must exist first."},
    {3, 2, "Prints the invoices that have not been printed yet, or prints earlier ones again "
           "for a range of dates."},
    {4, 1, "Adds employees with their billing rates for each work code. Enter the work codes "
           "first."},
    {4, 2, "Adds clients with their addresses, phone numbers and notes. F5 looks a client up "
           "by name."},
    {4, 3, "Adds the returns of clients; each gets the next return number. Clients must "
           "exist first."},
    {4, 4, "Records the hours an employee worked on a return. Time sheets can be entered "
           "once returns exist."},
    {4, 5, "Changes the status code of a return. Returns and status codes must exist first."},
    {4, 6, "Sets the number the next new return will get."},
    {5, 1, "Lists and reports of employees: rates, hours and billed time."},
    {5, 2, "Lists of clients: addresses, phone numbers and labels."},
    {5, 3, "Reports of returns by status, type and preparer."},
    {5, 4, "Reports of invoices: open, paid and billed per period."},
};

// A line of VOSK15.INI that cannot be used is said once, at start, so that
// output meant for a printer never goes elsewhere unnoticed; any key goes on.
void ReportSettingsWarnings() {
    const std::vector<std::string>& warnings = SettingsWarnings();
    if (warnings.empty()) return;
    std::string text;
    for (const std::string& w : warnings) text += w + ".  ";
    text += "The built-in setting is used instead: correct the line in VOSK15.INI and start "
            "VOSK15 again.  Press any key.";
    Locate(9, 1);
    MessageBox(text, kHelpWidth, MainMenu().Display);
    WaitForKey(false);
    MessageBox("", kHelpWidth, MainMenu().Display);
}

}  // namespace

void StartupChecks() {
    // The error handler is the spine's catch around every command; from
    // here on every failure reaches it.
    if (FileExists(kAppLibrary) == 0) {
        Color(7, 0);
        Cls();
        PrintAt(kNoLibrary, 2, 3, 7);
        ConsoleClose();
        // Also on the terminal itself, which the console has just given back.
        std::printf("%s\n", kNoLibrary);
        std::fflush(stdout);
        std::exit(1);
    }
    Color(7, 0);
    Cls();
    ShowScreen("OPENING");
    WaitForKey(false);
    ReportSettingsWarnings();
}

// Draws the three pictures one after another without waiting for a key, so COMP is the last one
// drawn.
void MainScreenPictures() {
    ShowScreen("OPENING");
    ShowScreen("COPYRIGH");
    ShowScreen("COMP");
}

void FillMenuHelp(MenuTextTable& help) {
    for (const HelpText& h : kHelp) {
        if (static_cast<size_t>(h.item) >= help.size()) continue;
        std::vector<std::string>& row = help[static_cast<size_t>(h.item)];
        if (static_cast<size_t>(h.menu) < row.size()) row[static_cast<size_t>(h.menu)] = h.text;
    }
}

// Choice selects the row and MenuNo the cell in it, the same order FillMenuHelp writes: Choice 3
// with MenuNo 2 finds the text about printing invoices.
void ShowMenuHelp() {
    MainMenuState& m = MainMenu();
    std::string text;
    // The signs are tested before the casts, since a negative number cast to size_t becomes a huge
    // index. The row is checked before its own size is read; a selection outside the table leaves
    // text empty.
    if (m.Choice >= 0 && static_cast<size_t>(m.Choice) < m.MenuHelp.size() && m.MenuNo >= 0 &&
        static_cast<size_t>(m.MenuNo) < m.MenuHelp[static_cast<size_t>(m.Choice)].size())
        text = m.MenuHelp[static_cast<size_t>(m.Choice)][static_cast<size_t>(m.MenuNo)];
    Locate(14, 1);
    if (!text.empty()) MessageBox(text, kHelpWidth, m.Display);
    // The wait happens even when there is no text, so F1 on an item without help still takes one
    // more key.
    WaitForKey(true);
    // Runs under the same condition as the first call, so it is made only after a box with text
    // was shown.
    if (!text.empty()) MessageBox("", kHelpWidth, m.Display);
}
