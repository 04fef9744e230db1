// Runs the pick list or a vertical menu modally on the headless console.
//
//   list_hold_driver KIND ENTRIES-FILE CHOICE OUT-FILE
//
// KIND is lookup, menu (the main program's vertical menu, width 25) or rmenu
// (the report program's).  The box's top border is on row 12 from column 20
// and MaxRow is 18, as the main program places its lists.  The keys come from
// the key script (VOSK_KEYS).  OUT-FILE gets choice=, key= (decimal character
// codes) and restored= (1 when the screen after closing is the one before).
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "../support/TESTKIT.h"
#include "MOUSE.h"
#include "SCREEN.h"
#include "SHARED.h"
#include "VERTMENT.h"
#include "VERTMENU.h"

int main(int argc, char** argv) {
    if (argc != 5) return 2;
    const std::string kind = argv[1];
    std::vector<std::string> entries(1);
    {
        std::ifstream in(argv[2], std::ios::binary);
        std::string line;
        while (std::getline(in, line)) entries.push_back(line);
    }
    int choice = std::atoi(argv[3]);

    ConsoleOpen();
    int present = 0;
    MouseReset(present);
    DisplayConfig cfg;
    cfg.MousePresent = static_cast<int16_t>(present);
    MouseShow();
    // A pattern under the box, so that anything left behind shows.
    for (int r = 1; r <= ScreenRows(); ++r)
        for (int c = 1; c <= kScreenCols; ++c)
            PrintAt(std::string(1, static_cast<char>('a' + (r + c) % 26)), r, c, 0x17);
    const CellBuffer before = SaveScreen();
    Locate(12, 20);

    int maxRow = 18;
    ActionCode action = ActionCode::Modal;
    std::string key;
    if (kind == "lookup") {
        for (size_t i = 1; i < entries.size(); ++i) entries[i].resize(26, ' ');
        LookupList(entries, choice, maxRow, key, action, cfg);
    } else if (kind == "menu" || kind == "rmenu") {
        VertMenu(entries, choice, 25, maxRow, key, action, cfg,
                 kind == "menu" ? VertMenuForm::Main : VertMenuForm::Report);
    } else {
        return 2;
    }
    std::ofstream out(argv[4]);
    out << "choice=" << choice << "\n"
        << "key=" << testkit::Codes(key) << "\n"
        << "restored=" << (SaveScreen() == before ? 1 : 0) << "\n";
    return 0;
}
