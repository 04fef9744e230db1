// Time sheets: the command "Time Sheet........".  The billing rate a work
// code selects is the record layer's look-up (RateSlotForWorkCode,
// LOOKUPS.h).
#pragma once

struct MainMenuState;

// "Time Sheet........", run inside the command frame.
void RunTimeSheets(MainMenuState&);
