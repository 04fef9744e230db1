// The run of the report program VOSK-1: the command line, the loop over
// chained definitions and batch-value passes, the destination dialog of a
// deferred report, and the one way every run ends (EndRun).
//
// A run: the definition named on the command line is read and checked, its
// body split into sections, and its job run once per line of its "Batch:"
// file (once without one): load the layout, criteria form, criteria,
// selection, sort, columns, then the job (STAGES.h).  A chained definition
// ("Chain:") runs next.  Every error shows its message and ends the whole
// run through EndRun, which unwinds to RunReportProgram: the run's files are
// closed there, the closing line is shown and the run returns, so that the
// program ends in main alone and a run can be made again in the same process.
#pragma once
#include <string>

#include "RPTDEF.h"
#include "SHARED.h"

// The definition name of a command tail: leading blanks removed, a..z in
// capitals, everything else as typed.
std::string DefinitionName(const std::string& commandTail);

// The whole run for a command tail: every definition run, or the run ended
// early through EndRun; then the closing line (row 25 blanked, the line in
// white on blue, one key, the screen cleared) and the console closed.
// Returns the program's exit status.
int RunReportProgram(const std::string& commandTail);

// A run that ends before its last definition is done.  Thrown by EndRun
// and the other ways below, caught in RunReportProgram alone; the files in
// use are closed on the way (scratch files by the guards that own them).
struct RunEnded {
    bool closingLine = true;  // false: the console is closed as it is, no closing line
};
// Ends the run: RunReportProgram shows the closing line.
[[noreturn]] void EndRun();
// Ends the run without the closing line (the message shown asked for the key).
[[noreturn]] void EndRunWithoutClosingLine();
// "File: NAME not found!  Cannot continue." (moved up from row 25), EndRun;
// "cannot be read" for a file that is there, and the size limit for a data
// file too large to read.
[[noreturn]] void ShowFileNotFound(const std::string& name);

// The destination menu of a deferred report: sets def.ReportType ("Lpt1:",
// "Scrn:" or the file name typed) and def.AppendOutput; Esc or an empty
// name ends the run.
void AskDestination(ReportDefinition& def, const DisplayConfig& config);

// The colours of the report program's menus.
DisplayConfig ReportDisplayConfig();
