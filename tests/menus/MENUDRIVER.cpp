// Runs one menu component on the headless console for the menu tests.
//
//   menus_driver KIND --out FILE [--entries FILE] [--choice N] [--maxrow N]
//                [--at ROW,COL] [--width W] [--polled] [--reopen]
//
// KIND is lookup, menu (the main program's vertical menu), rmenu (the report
// program's) or msgbox.  The screen is first covered with a pattern of
// characters and colours, so that anything the component leaves behind or
// puts back in the wrong place shows.  The keys come from the key script
// (VOSK_KEYS); snapshots are taken where the script says {Snap}.
//
// The result file gets key=, choice=, action=, maxrow= lines (key as decimal
// character codes separated by commas), keys= (every non-empty KeyText of a
// polled run, separated by blanks; --reopen opens the box again with
// Action 1 after the first Enter or Esc), open_after_finish=1 when a polled box
// was still shown after Enter or Esc, entry.I= (the caller's table
// afterwards, in hex) and restored=1 when the screen after closing equals the screen before
// opening.  For msgbox: restored= after the first removing call and
// second_noop=1 when a second removing call changed nothing.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../support/TESTKIT.h"
#include "KEYBOARD.h"
#include "MOUSE.h"
#include "MSGBOX.h"
#include "SCREEN.h"
#include "SHARED.h"
#include "VERTMENT.h"
#include "VERTMENU.h"

namespace {

using testkit::Codes;

using testkit::Hex;

void FillBackground() {
    int rows = ScreenRows();
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= kScreenCols; ++c) {
            char ch = static_cast<char>('a' + (r * 3 + c) % 26);
            int attr = ((r + c) % 8) * 16 + (r * 5 + c) % 16;
            if (attr == 8) attr = 9;  // never the shadow colour
            PrintAt(std::string(1, ch), r, c, attr);
        }
}

int Fail(const char* message) {
    std::fprintf(stderr, "menus_driver: %s\n", message);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Fail("no kind");
    std::string kind = argv[1];
    std::string out, entriesFile;
    int choice = 1, maxRow = 18, row = 12, col = 20, width = 25;
    bool polled = false, reopen = false, callerPresses = false;
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--out") out = next();
        else if (a == "--entries") entriesFile = next();
        else if (a == "--choice") choice = std::atoi(next().c_str());
        else if (a == "--maxrow") maxRow = std::atoi(next().c_str());
        else if (a == "--width") width = std::atoi(next().c_str());
        else if (a == "--polled") polled = true;
        else if (a == "--reopen") reopen = polled = true;
        else if (a == "--callerpresses") callerPresses = polled = true;
        else if (a == "--at") {
            std::string v = next();
            if (std::sscanf(v.c_str(), "%d,%d", &row, &col) != 2) return Fail("bad --at");
        } else {
            return Fail("unknown option");
        }
    }
    if (out.empty()) return Fail("no --out");

    std::vector<std::string> entries(1);
    std::string text;
    if (!entriesFile.empty()) {
        std::ifstream in(entriesFile, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        text = all.str();
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) entries.push_back(line);
    }
    if (kind == "lookup")
        for (size_t i = 1; i < entries.size(); ++i) entries[i].resize(26, ' ');

    ConsoleOpen();
    int present = 0;
    MouseReset(present);
    DisplayConfig cfg;
    cfg.MousePresent = static_cast<int16_t>(present);
    MouseShow();

    FillBackground();
    const CellBuffer before = SaveScreen();
    Locate(row, col);

    std::ofstream res(out);
    if (kind == "msgbox") {
        if (!text.empty() && text.back() == '\n') text.pop_back();
        MessageBox(text, width, cfg);
        while (InKey().empty()) {
        }
        MessageBox("", width, cfg);
        res << "restored=" << (SaveScreen() == before ? 1 : 0) << "\n";
        PrintAt("Z", row + 1, 10, 7);
        const CellBuffer marked = SaveScreen();
        MessageBox("", width, cfg);
        res << "second_noop=" << (SaveScreen() == marked ? 1 : 0) << "\n";
        return 0;
    }

    std::string key;
    ActionCode action = polled ? ActionCode::Open : ActionCode::Modal;
    std::string keys;
    auto call = [&]() {
        if (kind == "lookup")
            LookupList(entries, choice, maxRow, key, action, cfg);
        else
            VertMenu(entries, choice, width, maxRow, key, action, cfg,
                     kind == "rmenu" ? VertMenuForm::Report : VertMenuForm::Main);
    };
    if (kind != "lookup" && kind != "menu" && kind != "rmenu") return Fail("unknown kind");
    // The caller looks at the mouse between polls of the list, as a form
    // does: a press outside the box must still be there for it.
    auto callerPressed = [&]() {
        if (!callerPresses) return false;
        int status = 0, count = 0, x = 0, y = 0;
        MousePresses(1, status, count, x, y);
        if (count == 0) return false;
        res << "caller_press=" << y / 8 + 1 << "," << x / 8 + 1 << "\n";
        return true;
    };
    call();
    if (polled && !callerPressed()) {
        for (;;) {
            if (!key.empty()) keys += (keys.empty() ? "" : " ") + Codes(key);
            if (action == ActionCode::Finished && reopen) {
                // Open again without closing, as a caller looping on Esc does.
                reopen = false;
                action = ActionCode::Open;
            } else if (action == ActionCode::Finished) {
                break;
            }
            call();
            if (callerPressed()) break;
        }
        // Enter or Esc leaves the box up until the caller closes it.
        res << "open_after_finish=" << (SaveScreen() != before ? 1 : 0) << "\n";
    }
    const std::string finalKey = key;
    const ActionCode finalAction = action;
    if (polled) {
        action = ActionCode::Close;
        call();
    }
    key = finalKey;
    action = finalAction;
    res << "key=" << Codes(key) << "\n";
    res << "choice=" << choice << "\n";
    res << "action=" << static_cast<int>(action) << "\n";
    res << "maxrow=" << maxRow << "\n";
    res << "keys=" << keys << "\n";
    res << "cursor=" << CursorRow() << "," << CursorCol() << "," << (CursorVisible() ? 1 : 0)
        << "\n";
    for (size_t i = 1; i < entries.size(); ++i) res << "entry." << i << "=" << Hex(entries[i]) << "\n";
    res << "restored=" << (SaveScreen() == before ? 1 : 0) << "\n";
    return 0;
}
