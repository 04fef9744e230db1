// Report output: the selected and sorted records printed through the body
// sections of a definition to a printer port, the screen, a serial port or a
// file, with pages filled to a fixed number of lines, group headers and
// totals, report totals and the page-header specials (date, time, page
// number, criteria-form texts).
//
// Pages: a page is its header, at most the body limit of lines, blank lines
// and its footer, so it holds exactly the page size when the body kept within
// its limit; a page size of 0 turns paging off.  Group totals print the
// change of the running totals since the last group, report totals the
// running totals; a total too wide for its placeholder grows to the left.
//
// The output is collected in one buffer and written in large pieces (screen
// output goes to the screen through the pager of PAGER.h).  This module
// never ends the run itself: PrintReport returns how the report ended and the
// caller shows what follows (the closing line).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "COLVALS.h"
#include "SELECT.h"
#include "SETTINGS.h"

// What a report needs from its definition and the job pass.
struct ReportJob {
    std::string reportType;    // "Lpt1:", "Scrn:", "Com1:", or a file name
    bool appendOutput = false;
    std::string lineEnd = "\r";
    std::string initCodes, uninitCodes;
    int pageSize = 0;
    std::string dataFileName;
    std::string pageHeader, groupHeader, dataSection, groupTotals, groupTrailer, reportTotals, pageFooter;
    std::vector<std::string> headerSpecials;  // "Today ", "Now ", "Page ", "Form; "
    std::vector<std::string> formRefTexts;    // the "Form; " specials' texts, in order
    ReportColumns columns;
    std::vector<int32_t> matches;             // [0] count, [1..] record numbers
    const MatchCopies* copies = nullptr;      // the scan's copies of the records, if any
};

enum class ReportEnd {
    Done,
    Abandoned,   // Esc between records or at a screen pause ("Report Abandoned!" shown)
    Cancelled,   // Esc at the printer prompt
    Missing,     // a layout or data file is missing: text = its name
    Failed,      // the output could not be opened or written: text = the message (shown)
};
struct ReportOutcome {
    ReportEnd end = ReportEnd::Done;
    std::string text;
};

// The whole report of one job pass.
ReportOutcome PrintReport(ReportJob& job, void (*statusBox)() = nullptr);

// The lines of a section: its CR characters.
int SectionLines(const std::string& section);
// The lines the body may use on a page (without the page header).
int BodyLimit(int pageSize, int headerLines, int footerLines, int dataLines);

// The printer test of port n: true when ready; otherwise the prompt on row
// 25, a key, and a new test; false when the user pressed Esc.
bool TestPrinter(int port);

// A report file name stays inside the practice folder: no absolute path, no
// ".." component, and no symbolic link on the way (NameInsideFolder).
bool ReportFileNameAllowed(const std::string& name);
