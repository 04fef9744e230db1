// The clients command: CLIENT.DB through the form CLIENT, with its name
// index CLIENT.NDX, the unique account number, the look-up by name (F5) and
// the installation defaults for city, state and ZIP code (CITY, STATE, ZIP in
// VOSK15.INI).
#pragma once
#include "VOSKMAIN.h"

void Clients(MainMenuState& m);
