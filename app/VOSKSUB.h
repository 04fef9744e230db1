// Sub-commands of the main program's menus.
//
// Report menus (the four items of "Reports"): each opens a small vertical
// menu of report titles under the bar.  Enter on a title shows the library
// screens "OPENING" and "GENREP" and runs the report program VOSK-1 (found
// beside VOSK15, then on PATH, and started from an argument list) with the
// report's name as its only argument, then closes the sub-menu.  Esc (or the
// right button) closes the sub-menu without running anything.  Each sub-menu
// opens on the report chosen from it last in this run.  The rows the menu
// covers are put back when it closes.
#pragma once
#include <string>

struct MainMenuState;

// ---- Report menus -------------------------------------------------------------

// "Employee.......", "Client.........", "Return.........", "Invoice........"
// of the Reports menu, run inside the command frame.
void EmployeeReports(MainMenuState& m);
void ClientReports(MainMenuState& m);
void ReturnReports(MainMenuState& m);
void InvoiceReports(MainMenuState& m);
