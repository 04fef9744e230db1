// Default information: the company information (and the company panel of
// the main screen, CompanyBox in VOSKS152.h), and the code tables of
// invoice terms, status codes, return types and work codes.
#pragma once
#include "VOSKS152.h"

void CompanyInformation(MainMenuState& m);
void InvoiceTermsCodes(MainMenuState& m);
void StatusCodes(MainMenuState& m);
void ReturnTypes(MainMenuState& m);
void WorkCodes(MainMenuState& m);
