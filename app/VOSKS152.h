// The main program's spine: start-up, the main screen, the menu loop with its
// clock, the dispatch of menu commands inside a command frame, and the places
// where the program's other modules plug in (StartupChecks, MainScreenPictures,
// ShowMenuHelp and FillMenuHelp from VOSKPIC, CompanyBox from VOSKDEF).  The
// spine includes the command modules; no module includes the spine.
#pragma once

#include "VOSKMAIN.h"

// The program: start-up, then the menu loop until Quit.  argv as given to
// main(); "/B" anywhere after the program name chooses the monochrome
// colours.  Returns the exit status.
int Vosk15Main(int argc, char** argv);
