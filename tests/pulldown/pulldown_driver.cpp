// Drives PullDown under the headless console for the tests.
//
//   pulldown_driver TABLE MENU MODE LOG
//
// TABLE is "main" (the main program's menus) or "fixture" (separators,
// disabled entries, wide boxes far right); MENU the menu shown first; MODE
// "poll" (Action 1, then polls, 2 after each ending) or "modal" (one call
// with Action 0).  The screen is first filled with a pattern so that every
// cell the menu covers can be checked when it is put back.
//
// LOG gets a line "state menu=M choice=C action=A key=K" whenever one of
// them changes, "end ..." for each call that returns Action 4, and, after F10
// (poll mode: one call with Action 5) or the modal call, "closed same=1" when
// the screen is exactly the pattern again (same=0 otherwise).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../support/TESTKIT.h"
#include "KEYBOARD.h"
#include "MOUSE.h"
#include "PULLDOWN.h"
#include "SCREEN.h"

namespace {

MenuTextTable MainTable() {
    MenuTextTable t(8, std::vector<std::string>(6));
    const char* items[7][5] = {
        {"File Maintance", "Default Information", "Invoices", "Enter", "Reports"},
        {"Backup Data Files...", "Company Information.....", "Enter Invoices.",
         "Employees.........", "Employee......."},
        {"Restore Data Files..", "Invoice Terms Codes.....", "Print Invoices.",
         "Clients...........", "Client........."},
        {"Shell To Dos........", "Status Codes............", "", "Returns...........",
         "Return........."},
        {"Quit Program........", "Return Type File........", "", "Time Sheet........",
         "Invoice........"},
        {"", "Work Codes File.........", "", "Change Status.....", ""},
        {"", "", "", "Next Return Number", ""},
    };
    t[0][0] = "\xF0";
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 5; ++c) t[r][c + 1] = items[r][c];
    return t;
}

// Menus: 0 "≡" without entries; 1 "Alpha" with a separator and disabled
// entries; 2 "Beta" whose first entry is disabled; 3 "Gamma" with a box too
// wide for its place (moved left to end in column 80); 4 "Delta" whose box
// ends in column 79.
MenuTextTable FixtureTable(MenuStatusTable& status) {
    MenuTextTable t(8, std::vector<std::string>(5));
    status.assign(8, std::vector<int16_t>(5, 0));
    t[0][0] = "\xF0";
    t[0][1] = "Alpha";
    t[1][1] = "Apple";
    t[2][1] = "-";
    t[3][1] = "Banana";
    status[3][1] = -1;
    t[4][1] = "Cherry";
    t[5][1] = "Avocado";
    t[6][1] = "Date";
    status[6][1] = -1;
    t[0][2] = "Beta";
    t[1][2] = "Berry";
    status[1][2] = -1;
    t[2][2] = "Bean";
    t[3][2] = "Basil";
    t[0][3] = "Gamma";
    t[1][3] = "G" + std::string(69, 'g');
    t[2][3] = "Gum";
    t[0][4] = "Delta";
    t[1][4] = "D" + std::string(51, 'd');
    return t;
}

using testkit::Codes;

void FillPattern() {
    for (int r = 1; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c)
            PrintAt(std::string(1, static_cast<char>('a' + (r * 7 + c) % 26)), r, c,
                    (r * 3 + c) % 128);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: pulldown_driver TABLE MENU MODE LOG\n");
        return 2;
    }
    FILE* log = std::fopen(argv[4], "w");
    if (log == nullptr) return 2;
    ConsoleOpen();
    FillPattern();
    CellBuffer pattern = SaveScreen();

    MenuStatusTable status(8, std::vector<int16_t>(6, 0));
    MenuTextTable text = std::strcmp(argv[1], "main") == 0 ? MainTable() : FixtureTable(status);
    DisplayConfig cfg;
    cfg.MonitorType = static_cast<int16_t>(DetectMonitor());
    int present = 0;
    MouseReset(present);
    cfg.MousePresent = static_cast<int16_t>(present);

    int menu = std::atoi(argv[2]), choice = 0;
    ActionCode action = ActionCode::Open;
    std::string key;
    bool modal = std::strcmp(argv[3], "modal") == 0;
    auto report = [&](const char* what) {
        std::fprintf(log, "%s menu=%d choice=%d action=%d key=%s\n", what, menu, choice,
                     static_cast<int>(action),
                     Codes(key).c_str());
        std::fflush(log);
    };
    auto closed = [&] {
        std::fprintf(log, "closed same=%d\n", SaveScreen() == pattern ? 1 : 0);
        std::fflush(log);
    };

    if (modal) {
        action = ActionCode::Modal;
        PullDown(text, status, menu, choice, key, action, cfg);
        report("end");
        closed();
        return 0;
    }
    int lastMenu = -1, lastChoice = -1;
    ActionCode lastAction{-1};
    std::string lastKey = "-";
    for (;;) {
        PullDown(text, status, menu, choice, key, action, cfg);
        if (menu != lastMenu || choice != lastChoice || action != lastAction || key != lastKey) {
            report("state");
            lastMenu = menu;
            lastChoice = choice;
            lastAction = action;
            lastKey = key;
        }
        if (key == ExtendedKey(68)) {
            action = ActionCode::Close;
            PullDown(text, status, menu, choice, key, action, cfg);
            closed();
            return 0;
        }
        if (action == ActionCode::Finished) {
            report("end");
            action = ActionCode::Redraw;
        }
    }
}
