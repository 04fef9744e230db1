// Default information: the company information (and the company panel of
// the main screen), and the code tables of
// invoice terms, status codes, return types and work codes.
#pragma once
#include "VOSKMAIN.h"

// The company panel of the main screen, drawn at the top of every pass of
// the main loop's outer loop.
void CompanyBox();

void CompanyInformation(MainMenuState& m);
void InvoiceTermsCodes(MainMenuState& m);
void StatusCodes(MainMenuState& m);
void ReturnTypes(MainMenuState& m);
void WorkCodes(MainMenuState& m);
