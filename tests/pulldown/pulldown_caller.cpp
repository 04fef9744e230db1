// Drives PullDown on the headless console the way a caller of the polled
// menu does, with a few caller moves bound to keys so that a key script can
// ask for them between polls.
//
//   pulldown_caller TABLE MENU LOG [--choice N] [--menu N]
//
// TABLE is "single" (a bar with one menu: Only = One, Two, Three) or "mixed"
// (0 "Files" = Open, -, Print (disabled), Save; 1 "Help" = About).  The
// screen is covered with a pattern first.  The loop calls PullDown, and on
// Action 4 logs "end menu=M choice=C key=K" and goes on with Action 2.  The
// caller's moves:
//   F9   set Choice to the --choice value (the next call has Action 3)
//   F8   set MenuNo to the --menu value
//   F10  close with Action 5 and log "closed same=1" when the screen is the
//        pattern again (same=0 otherwise), then end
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

MenuTextTable SingleTable(MenuStatusTable& status) {
    MenuTextTable t = {{"Only"}, {"One"}, {"Two"}, {"Three"}, {""}};
    status.assign(t.size(), std::vector<int16_t>(1, 0));
    return t;
}

MenuTextTable MixedTable(MenuStatusTable& status) {
    MenuTextTable t = {{"Files", "Help"}, {"Open", "About"}, {"-", ""}, {"Print", ""},
                       {"Save", ""},      {"", ""}};
    status.assign(t.size(), std::vector<int16_t>(2, 0));
    status[3][0] = -1;
    return t;
}

void FillPattern() {
    for (int r = 1; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c)
            PrintAt(std::string(1, static_cast<char>('a' + (r * 5 + c) % 26)), r, c,
                    (r * 7 + c) % 128 == 8 ? 9 : (r * 7 + c) % 128);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: pulldown_caller TABLE MENU LOG [--choice N] [--menu N]\n");
        return 2;
    }
    int setChoice = 0, setMenu = 0;
    for (int i = 4; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--choice") == 0) setChoice = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--menu") == 0) setMenu = std::atoi(argv[i + 1]);
    }
    FILE* log = std::fopen(argv[3], "w");
    if (log == nullptr) return 2;
    ConsoleOpen();
    FillPattern();
    CellBuffer pattern = SaveScreen();

    MenuStatusTable status;
    MenuTextTable text =
        std::strcmp(argv[1], "single") == 0 ? SingleTable(status) : MixedTable(status);
    DisplayConfig cfg;
    cfg.MonitorType = static_cast<int16_t>(DetectMonitor());
    cfg.BarColor = 0x30;
    cfg.BoxColor = 0x31;
    cfg.ItemColor = 0x30;
    cfg.DisabledColor = 0x34;
    cfg.HighlightColor = 0x1F;
    int present = 0;
    MouseReset(present);
    cfg.MousePresent = static_cast<int16_t>(present != 0 ? -1 : 0);

    int menu = std::atoi(argv[2]), choice = 0;
    ActionCode action = ActionCode::Open;
    std::string key;
    for (;;) {
        PullDown(text, status, menu, choice, key, action, cfg);
        if (key == ExtendedKey(68)) {
            action = ActionCode::Close;
            PullDown(text, status, menu, choice, key, action, cfg);
            std::fprintf(log, "closed same=%d\n", SaveScreen() == pattern ? 1 : 0);
            return 0;
        }
        if (key == ExtendedKey(67)) choice = setChoice;
        if (key == ExtendedKey(66)) menu = setMenu;
        if (action == ActionCode::Finished) {
            std::fprintf(log, "end menu=%d choice=%d key=%s\n", menu, choice,
                         testkit::Codes(key).c_str());
            std::fflush(log);
            action = ActionCode::Redraw;
        }
    }
}
