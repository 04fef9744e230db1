// Report definitions (see RPTDEF.h).
#include "RPTDEF.h"

#include <cmath>

#include "TEXTLIB.h"

namespace {

// Turns the lines of a report definition into a ReportDefinition. SplitDefinitionLines cuts the
// text into lines, ReadDefinition takes the header and hands over bodyStart, and ReadBody
// continues from there to fill the page sections. ReadDefinition puts LineEnd back to its default
// and ReadBody copies it after each body line, so a job's line end has to be stored between those
// two calls. CheckDefinition looks at header values only, so it needs ReadDefinition but not
// ReadBody.
constexpr const char* kIgnoredFirstWords = "~Total Today Now Page Number Form; Chain:";
constexpr const char* kKeywordLines = "~.Group .Data .Enddata .Endgroup .Endpage";
constexpr const char* kCarriageReturnTypes = "~ Add Delete Modify Browse Lpt1: Lpt2: Lpt3: Scrn:";
constexpr char kPlaceholder = static_cast<char>(240);

// Appends one character per comma-separated code: the leading number of
// each item, rounded, in 0 .. 255 (an empty item gives 0).
void AppendCodes(std::string_view value, std::string& codes) {
    size_t at = 0;
    while (true) {
        size_t comma = value.find(',', at);
        std::string_view item = value.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at);
        double code = std::nearbyint(TextValue(item));
        // Written as a negated test so that a NaN also becomes 0. Both limits must be applied
        // before the cast: "27,300,-4" gives the codes 27, 255 and 0.
        if (!(code >= 0)) code = 0;
        if (code > 255) code = 255;
        codes += static_cast<char>(static_cast<unsigned char>(code));
        if (comma == std::string_view::npos) break;
        at = comma + 1;
    }
}

void AddFieldEntry(const std::string& entry, ReportDefinition& def) {
    // The first word with the blank after it; a one-word entry counts as
    // followed by a blank, so "Page" alone is the page special.
    size_t blank = entry.find(' ');
    // Kept apart from the added blank because a lone "Total" is a field of that name, while "Total
    // Amount" asks for a total.
    bool oneWord = blank == std::string::npos;
    std::string first = oneWord ? entry + " " : entry.substr(0, blank + 1);
    std::string rest = oneWord ? std::string() : entry.substr(blank + 1);
    std::string nextWord = rest.substr(0, rest.find(' '));
    if (first == "Today " || first == "Now " || first == "Page ") {
        def.HeaderSpecials.push_back(first);
    } else if (first == "Form; ") {
        def.HeaderSpecials.push_back(first);
        // Stored even when no word follows, so FormRefs keeps one item per "Form; " special and
        // the two stay in step.
        def.FormRefs.push_back(nextWord);
    } else if (oneWord) {
        def.FieldEntries.push_back(entry);  // any other single word is a field
    } else if (first == "Total ") {
        // The field goes in first, so the list's size is then its number from 1. As the first
        // entry, "Total Amount due" stores the field "Amount due" and the total {1, "Amount"}.
        def.FieldEntries.push_back(rest);
        def.TotalEntries.push_back({static_cast<int>(def.FieldEntries.size()), nextWord});
    } else if (!FoundInList(first, kIgnoredFirstWords)) {
        def.FieldEntries.push_back(entry);
    }
}

}  // namespace

bool FoundInList(std::string_view text, std::string_view within) {
    if (text.empty()) return false;
    size_t at = within.find(text);
    return at != std::string_view::npos && at >= 1;
}

std::vector<std::string> SplitDefinitionLines(std::string_view bytes) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < bytes.size()) {
        size_t lf = bytes.find('\n', at);
        size_t end = lf == std::string_view::npos ? bytes.size() : lf;
        std::string line(bytes.substr(at, end - at));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        if (lf == std::string_view::npos) break;
        at = lf + 1;
    }
    return lines;
}

void ReadDefinition(const std::vector<std::string>& lines, ReportDefinition& def, size_t& bodyStart) {
    // What a chained definition keeps: its data file and page size.
    ReportDefinition fresh;
    fresh.DataFileName = def.DataFileName;
    fresh.PageSize = def.PageSize;
    def = std::move(fresh);

    // Lives across lines: a line without a colon continues the key above it, so "City" below
    // "Fields: Name" is a second field.
    std::string key;
    bodyStart = lines.size();
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string line = lines[i];
        if (line.find(".Enddef") != std::string::npos) {
            bodyStart = i + 1;
            break;
        }
        // Only the first colon splits, so "Type: Com1: 9600" keeps "Com1: 9600" as its value. The
        // key is not trimmed and must match exactly, including case.
        size_t colon = line.find(':');
        if (colon != std::string::npos) {
            key = line.substr(0, colon + 1);
            line.erase(0, colon + 1);
        }
        std::string value = TrimText(line);
        // Only the first type line sets the type; later ones, and the lines
        // continuing them, are extra lines.
        if (key == "Type:" && !def.ReportType.empty()) key.clear();

        if (key == "File:") {
            def.DataFileName = value;
        } else if (key == "Type:") {
            def.ReportType = value;
        } else if (key == "Formname:") {
            def.FormName = value;
        } else if (key == "Format:" || key == "Misc:") {
            // accepted, no effect
        } else if (key == "Init:") {
            AppendCodes(value, def.InitCodes);
        } else if (key == "Uninit:") {
            AppendCodes(value, def.UninitCodes);
        } else if (key == "Pagesize:") {
            // Limited to the signed 16-bit range before the cast, so 40000 becomes 32767.
            def.PageSize = static_cast<int>(std::nearbyint(std::fmax(-32768.0, std::fmin(32767.0, TextValue(value)))));
        } else if (key == "Criteria:") {
            def.CriteriaText += " " + value + " ";
        } else if (key == "Fields:") {
            if (!value.empty()) AddFieldEntry(value, def);
        } else if (key == "Chain:") {
            // The last line under this key decides, and an empty one turns chaining off again.
            def.ChainName = value;
            def.Chain = !value.empty();
        } else if (!value.empty()) {
            def.ExtraLines.push_back(value);
        }
    }
}

bool IsKeywordLine(std::string_view line) { return FoundInList(line, kKeywordLines); }

void ReadBody(const std::vector<std::string>& lines, size_t bodyStart, ReportDefinition& def) {
    def.PageHeader.clear();
    def.GroupHeader.clear();
    def.DataSection.clear();
    def.GroupTotals.clear();
    def.GroupTrailer.clear();
    def.ReportTotals.clear();
    def.PageFooter.clear();
    const std::string& end = def.LineEnd;
    size_t i = bodyStart;
    // Stops at the keyword line without consuming it, so the code after each call can test which
    // section comes next. A section whose keyword is absent stays empty.
    auto takeUntilKeyword = [&](std::string& section) {
        for (; i < lines.size() && !IsKeywordLine(lines[i]); ++i) section += lines[i] + end;
    };
    takeUntilKeyword(def.PageHeader);
    if (i < lines.size() && lines[i] == ".Group") {
        ++i;
        takeUntilKeyword(def.GroupHeader);
    }
    if (i < lines.size() && lines[i] == ".Data") {
        ++i;
        takeUntilKeyword(def.DataSection);
    }
    if (i < lines.size() && lines[i] == ".Enddata") {
        // Lines wait in pending until one holds a placeholder, which moves them all to totals;
        // what is left over is the trailer or footer. With the lines "Sum" plus placeholder,
        // "Thanks", ".Endgroup", the first becomes GroupTotals and the second GroupTrailer.
        std::string pending, totals;
        for (++i; i < lines.size(); ++i) {
            if (!IsKeywordLine(lines[i])) {
                pending += lines[i] + end;
                if (pending.find(kPlaceholder) != std::string::npos) {
                    totals += pending;
                    pending.clear();
                }
            } else if (lines[i] == ".Endgroup") {
                def.GroupTrailer = pending;
                def.GroupTotals = totals;
                pending.clear();
                totals.clear();
            }
        }
        // Whatever follows the last ".Endgroup" belongs to the report; without one, everything
        // after ".Enddata" does.
        def.ReportTotals = totals;
        def.PageFooter = pending;
    }
}

std::string LineEndFor(std::string_view reportType) {
    // Com types are matched by their start because line settings may follow the port name, as in
    // "Com1: 9600,N,8,1", which the word list cannot hold.
    bool device = FoundInList(reportType, kCarriageReturnTypes) || reportType.substr(0, 3) == "Com";
    return device ? "\r" : "\r\n";
}

std::vector<std::string> CheckDefinition(const ReportDefinition& def) {
    std::string missing;
    if (def.DataFileName.empty()) missing += "Data File Name!  ";
    if (def.ReportType.empty()) missing += "Report Type!  ";
    // A type containing "Delete" needs no fields, and extra lines count as content too.
    if (def.FieldEntries.empty() && def.ExtraLines.empty() &&
        def.ReportType.find("Delete") == std::string::npos)
        missing += "Report Fields!  ";
    if (missing.empty()) return {};
    return {"Incomplete or damaged report file.  ", "Missing - " + missing};
}
