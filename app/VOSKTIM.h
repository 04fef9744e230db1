// Time sheets: the command "Time Sheet........" and the choice of the
// billing rate by work code.  The record layout is in TIMEREC.h.
#pragma once
#include <string_view>

struct MainMenuState;

// "Time Sheet........", run inside the command frame.
void RunTimeSheets(MainMenuState&);

// The employee's rate slot that a work code selects: "01" ... "08" (without
// outer blanks) give 1 ... 8; any other code gives 0 (no rate).
int RateSlotForWorkCode(std::string_view workCode);
