// The run of the report program VOSK-1: the command line, the loop over
// chained definitions and batch-value passes, the destination dialog of a
// deferred report, and the one way every run ends (EndRun).
//
// A run: the definition named on the command line is read and checked, its
// body split into sections, and its job run once per line of its "Batch:"
// file (once without one): load the layout, criteria form, criteria,
// selection, sort, columns, then the job (STAGES.h).  A chained definition
// ("Chain:") runs next.  Every error shows its message and ends the whole
// run through EndRun.
#pragma once
#include <string>

#include "RPTDEF.h"
#include "SHARED.h"

// The definition name of a command tail: leading blanks removed, a..z in
// capitals, everything else as typed.
std::string DefinitionName(const std::string& commandTail);

// The whole run for a command tail; returns the program's exit status
// (the run ends through EndRun, which does not return).
int RunReportProgram(const std::string& commandTail);

// Row 25 blanked, the closing line in white on blue, one key, the screen
// cleared; then the program ends.
[[noreturn]] void EndRun();
// "File: NAME not found!  Cannot continue." (moved up from row 25), EndRun.
[[noreturn]] void ShowFileNotFound(const std::string& name);

// The destination menu of a deferred report: sets def.ReportType ("Lpt1:",
// "Scrn:" or the file name typed) and def.AppendOutput; Esc or an empty
// name ends the run.
void AskDestination(ReportDefinition& def, const DisplayConfig& config);

// The colours of the report program's menus.
DisplayConfig ReportDisplayConfig();
