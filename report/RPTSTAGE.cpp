// The sort, column and report stages of a job pass (STAGES.h): the run loop's
// state handed to QSORT, COLVALS and RPTOUT, and their failures told to the
// user before the run ends.
#include <utility>

#include "COLVALS.h"
#include "QSORT.h"
#include "RPTOUT.h"
#include "RPTRUN.h"
#include "SCREEN.h"
#include "STAGES.h"

void PlanCopies(JobPass& pass) {
    const ReportDefinition& def = *pass.def;
    const Layout& layout = pass.layout;
    std::vector<CopyPart>& wanted = pass.copies.wanted;
    wanted.clear();
    std::vector<std::pair<int, std::string>> totals;
    for (const TotalEntry& t : def.TotalEntries) totals.emplace_back(t.entry, t.name);
    ReportColumns columns;
    std::string bad;
    if (!SetUpColumns(def.FieldEntries, totals, layout, columns, bad)) return;
    // A related group field reads its key field (a related column reads
    // whole records: no copies are made then).
    std::vector<int> fields = RelatedKeyFields(columns, layout);
    for (const ReportColumn& g : columns.groups) fields.push_back(g.field);
    for (const ReportColumn& c : columns.columns) {
        if (c.field == 0 || !c.expression.empty()) return;
        fields.push_back(c.field);
    }
    for (const SortKey& k : SortKeysOf(def.FieldEntries, layout)) fields.push_back(k.field);
    std::vector<CopyPart> parts{CopyPart{0, 1, 0}};  // the status byte (field 0)
    for (int f : fields) {
        if (f == 0) continue;
        if (f < 0 || f > layout.FieldCount) return;
        const LayoutField& field = layout.fields[static_cast<size_t>(f)];
        if (field.Position < 1 || field.StoreLength < 0) return;
        parts.push_back(CopyPart{static_cast<size_t>(field.Position - 1), static_cast<size_t>(field.StoreLength), 0});
    }
    wanted = std::move(parts);
}

void SortStage(JobPass& pass) {
    const ReportDefinition& def = *pass.def;
    std::vector<SortKey> keys = SortKeysOf(def.FieldEntries, pass.layout);
    int32_t n = pass.matches.empty() ? 0 : pass.matches[0];
    // Element 0 of the list holds the match count. Without a usable key or a match, the list keeps
    // its scan order and copies.order is left as it was.
    if (keys.empty() || keys[0].field == 0 || n < 1) return;
    MatchList sorted = pass.matches;
    std::vector<int32_t> from;
    SortResult r = SortMatches(def.DataFileName, keys, pass.matches, sorted, n, StatusBox, &pass.copies, &from);
    // The list came in the order of the scan, as the copies did: where each
    // entry came from is the number of its copy.
    pass.copies.order = std::move(from);
    // Tested before r.ok, so a missing file gets its own message; the call does not return.
    if (!r.missing.empty()) ShowFileNotFound(r.missing);
    if (!r.ok) {
        Locate(7, 1);
        Print(r.error + "\r\n");
        Print("Check the folder can be written and has space, then run the report again.");
        EndRun();
    }
    pass.matches = std::move(sorted);
}

void ColumnSetupStage(JobPass& pass) {
    const ReportDefinition& def = *pass.def;
    std::vector<std::pair<int, std::string>> totals;
    for (const TotalEntry& t : def.TotalEntries) totals.emplace_back(t.entry, t.name);
    std::string bad;
    if (!SetUpColumns(def.FieldEntries, totals, pass.layout, pass.columns, bad)) {
        Print("Bad Field Name!  -->" + bad);
        EndRun();
    }
}

void PrintReportStage(RunState&, JobPass& pass) {
    const ReportDefinition& def = *pass.def;
    ReportJob job;
    job.reportType = pass.jobType;
    job.appendOutput = def.AppendOutput;
    job.lineEnd = def.LineEnd;
    job.initCodes = def.InitCodes;
    job.uninitCodes = def.UninitCodes;
    job.pageSize = def.PageSize;
    job.dataFileName = def.DataFileName;
    job.pageHeader = def.PageHeader;
    job.groupHeader = def.GroupHeader;
    job.dataSection = def.DataSection;
    job.groupTotals = def.GroupTotals;
    job.groupTrailer = def.GroupTrailer;
    job.reportTotals = def.ReportTotals;
    job.pageFooter = def.PageFooter;
    job.headerSpecials = def.HeaderSpecials;
    job.formRefTexts = pass.formRefTexts;
    job.columns = pass.columns;
    job.matches = pass.matches;
    // Only a pointer is handed over, so the pass must outlive the PrintReport call.
    job.copies = &pass.copies;
    ReportOutcome o = PrintReport(job, StatusBox);
    switch (o.end) {
        case ReportEnd::Done:
            return;
        case ReportEnd::Missing:
            // No break is needed: ShowFileNotFound never returns, so control cannot fall into the
            // cases below.
            ShowFileNotFound(o.text);
        case ReportEnd::Abandoned:
        case ReportEnd::Cancelled:
        case ReportEnd::Failed:
            EndRun();
    }
}
