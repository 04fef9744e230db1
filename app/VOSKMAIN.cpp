// The main menu's state and the clock.  See VOSKMAIN.h for the contract.
#include "VOSKMAIN.h"

#include <cmath>

#include "SCREEN.h"
#include "TIMING.h"

namespace {
constexpr int kClockRow = 24, kTimeCol = 69, kClockAttr = 78;
}

MainMenuState& MainMenu() {
    static MainMenuState state;
    return state;
}

ActionCode& Action() { return MainMenu().Action; }

void UpdateClock() {
    MainMenuState& m = MainMenu();
    double now = TimerSeconds();
    // The counter starts again at midnight; the clock must not stop there.
    // The second shown is remembered, not the moment it was written, so the
    // time changes as soon as the next second has begun.
    if (now > m.LastClockUpdate + 1 || now < m.LastClockUpdate) {
        m.LastClockUpdate = std::floor(now);
        PrintAt(TimeText(), kClockRow, kTimeCol, kClockAttr);
    }
}
