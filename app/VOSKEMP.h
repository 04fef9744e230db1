// The employees command: EMPLOY.DB through the form EMPLOY, with its name
// index EMPLOY.NDX, the unique employee number, the eight billing-rate
// slots whose work codes are checked against WORKCO.DB, and the look-up by
// name (F5).
#pragma once
#include "VOSKMAIN.h"

void Employees(MainMenuState& m);
