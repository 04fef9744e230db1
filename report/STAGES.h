// The stages of one job pass of the report program, as the run loop (RPTRUN)
// calls them, and the state they share.  Each stage is one function; the
// modules that build them (criteria form, sorting, report output, batch
// jobs, browse) define them.  A stage that ends the run calls EndRun itself (which unwinds to the run loop).
#pragma once
#include <string>
#include <vector>

#include "COLVALS.h"
#include "LAYOUTS.h"
#include "RPTDEF.h"
#include "SELECT.h"
#include "SHARED.h"

// What lives for the whole run, across chained definitions and batch passes.
struct RunState {
    DisplayConfig config;
    // The criteria form shown last in this run, and whether it was abandoned.
    std::string lastForm;
    bool lastFormAbandoned = false;
    // The texts typed on it: values for the criteria ("Form;" values), screen
    // texts for the page header ("Form; " specials); both 1-based by field.
    CriteriaFormValues form;
    std::vector<std::string> formScreenTexts;
    BatchValues batch;
};

// One job pass: set up by the run loop, filled in stage by stage.
struct JobPass {
    ReportDefinition* def = nullptr;
    Layout layout;             // the data file's layout (Indirect types resolved by ParseCriteria)
    CriteriaTable criteria;    // empty rows at the start of every pass
    bool criteriaMode = false; // the criteria form writes the criteria itself
    std::vector<std::string> formRefTexts;  // per def->FormRefs entry, its screen text
    int groups = 1;
    MatchList matches;         // [0] count, [1..] record numbers
    MatchCopies copies;        // the scan's copies of the matched records
    std::string jobType;       // the report type of this pass, trimmed ("Add" for an Add job)
    std::string addTarget;     // Add: the file the records are appended to
    ReportColumns columns;     // the columns, group fields and totals (ColumnSetupStage)
};

// Runs the criteria form def->FormName (shown only when it differs from the
// form shown last, or that one was abandoned); in criteria mode it writes
// pass.criteria.  Returns false when the user abandoned it.
bool CriteriaFormStage(RunState& run, JobPass& pass);
// Names in pass.copies.wanted the parts of a record the sort and the report
// read (the status byte, the sort keys, the columns and group fields), so that
// the scan copies only those; nothing (whole records) when a column reads
// more than its own field (a related column, an expression) or the field
// entries cannot be set up.
void PlanCopies(JobPass& pass);
// Sorts pass.matches when a field entry names a sort key.
void SortStage(JobPass& pass);
// Builds the columns, group fields and totals from the field entries
// (for every job kind); a first word that names no field ends the run.
void ColumnSetupStage(JobPass& pass);
// The jobs.
void PrintReportStage(RunState& run, JobPass& pass);
void BrowseStage(RunState& run, JobPass& pass);
void AddStage(RunState& run, JobPass& pass);
void DeleteStage(RunState& run, JobPass& pass);
void ModifyStage(RunState& run, JobPass& pass);
