// The stages this version of VOSK-1 does not have yet.  Each says so on the
// screen and ends the run: nothing is pretended to have been done.  A module
// that builds a stage takes its function out of this file.
#include "STAGES.h"

#include "RPTRUN.h"
#include "SCREEN.h"

namespace {

[[noreturn]] void NotAvailable(const std::string& what) {
    Locate(7, 1);
    Print(" " + what + " cannot be run by this version of VOSK-1.\r\n");
    Print(" Nothing was changed.");
    EndRun();
}

}  // namespace

bool CriteriaFormStage(RunState&, JobPass&) { NotAvailable("A criteria form (Formname:)"); }

void BrowseStage(RunState&, JobPass&) { NotAvailable("The browse table"); }
void AddStage(RunState&, JobPass&) { NotAvailable("The Add job"); }
void DeleteStage(RunState&, JobPass&) { NotAvailable("The Delete job"); }
void ModifyStage(RunState&, JobPass&) { NotAvailable("The Modify job"); }
