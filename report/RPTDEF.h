// Report definitions: the ".RPT" text files that name a data file, the
// records to select, the fields to show, the page layout and the job.
//
// A definition is a header (keyed lines "Key: value" up to the first line
// holding ".Enddef") and a body (the page layout, divided by keyword lines).
// This module reads both from the definition's lines and checks a
// definition; it touches neither files nor screen, so the run module
// (RPTRUN) decides what the user sees.  Nothing is limited: every list grows
// as the definition needs.
//
// Numbering: FieldEntries, HeaderSpecials, FormRefs and ExtraLines are plain
// 0-based vectors in file order; a total names its field entry by number
// from 1 (entry k is FieldEntries[k - 1]).
#pragma once
#include <string>
#include <string_view>
#include <vector>

struct TotalEntry {
    int entry = 0;      // number (from 1) of the field entry that is totalled
    std::string name;   // the word after "Total "
};

struct ReportDefinition {
    // Header.
    std::string ReportType;
    std::string DataFileName;    // kept from the previous definition of a chain
    std::string FormName;
    std::string InitCodes, UninitCodes;
    int PageSize = 0;            // kept from the previous definition of a chain
    std::string CriteriaText;    // " value " per Criteria: line
    std::vector<std::string> FieldEntries;
    std::vector<TotalEntry> TotalEntries;
    std::vector<std::string> HeaderSpecials;  // "Today ", "Now ", "Page ", "Form; "
    std::vector<std::string> FormRefs;        // field names of the "Form; " specials
    std::vector<std::string> ExtraLines;
    std::string ChainName;
    bool Chain = false;
    // Set by the run.
    bool AppendOutput = false;
    std::string LineEnd = "\r";
    // Body: each section is its lines, each followed by LineEnd.
    std::string PageHeader, GroupHeader, DataSection, GroupTotals, GroupTrailer, ReportTotals,
        PageFooter;
};

// The lines of a definition file: split at LF, a CR before it dropped; a
// last line without its line end counts, an empty piece after the last line
// end does not.
std::vector<std::string> SplitDefinitionLines(std::string_view bytes);

// Reads the header from lines[0..]: resets what a definition sets (the data
// file name and the page size stay as they were) and stores every keyed line.
// bodyStart gets the index of the first body line (lines.size() when the
// header has no ".Enddef" line).
void ReadDefinition(const std::vector<std::string>& lines, ReportDefinition& def, size_t& bodyStart);

// True when the line divides the body: it is not empty and occurs in
// "~.Group .Data .Enddata .Endgroup .Endpage" from its second character on.
bool IsKeywordLine(std::string_view line);
// Splits lines[bodyStart..] into the seven sections, each line followed by
// def.LineEnd.
void ReadBody(const std::vector<std::string>& lines, size_t bodyStart, ReportDefinition& def);

// The line end of a job: CR, or CR LF for a report written to a file.
std::string LineEndFor(std::string_view reportType);

// The checks on a definition just read.  Empty when it passes, else the two
// lines to show: "Incomplete or damaged report file.  " and "Missing - "
// with what is missing.
std::vector<std::string> CheckDefinition(const ReportDefinition& def);

// True when text occurs in within at its second character or later (the
// lists of words the definitions are matched against begin with "~").
bool FoundInList(std::string_view text, std::string_view within);
