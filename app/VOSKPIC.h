// The pictures of the main program and the menu help: the start-up checks
// with the opening picture, the pictures of the main screen, the help text
// of every menu item and the F1 help box that shows it.  Called by the
// spine (VOSKS152) at its fixed places.
#pragma once
#include "PULLDOWN.h"

void StartupChecks();       // error handler, library check, opening picture
void MainScreenPictures();  // the pictures of the main screen
void ShowMenuHelp();        // F1, and the commands of menu 0
void FillMenuHelp(MenuTextTable& help);  // the help text of every menu item
