// Report definitions: copied as written (code page 437, CR LF line ends)
// after checking the rules by which the report program reads their lines:
// header keys from column 1, the lines that divide the body, and that the
// fields, totals and header specials find their placeholders.
#include <algorithm>
#include <set>

#include "DESIGN.h"

namespace {

// Unsigned because plain char may be signed: a text byte must be cast before it is compared with
// 240, or the match can fail.
constexpr unsigned char kPlaceholder = 240;
// Spelled with the colon, since the header scan cuts a key up to and including the first colon of
// its line.
const char* const kKeys[] = {"File:", "Type:", "Formname:", "Format:", "Init:", "Uninit:",
                             "Pagesize:", "Criteria:", "Fields:", "Misc:", "Chain:"};
// The leading "~" is never matched, because searches start at position 1. The single spaces
// between the words count as part of the text.
constexpr std::string_view kBodyWords = "~.Group .Data .Enddata .Endgroup .Endpage";
constexpr std::string_view kIgnoredWords = "~Total Today Now Page Number Form; Chain:";

// Strips spaces only, so tabs stay. A string of nothing but spaces comes back empty.
std::string Trim(std::string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && s[a] == ' ') ++a;
    while (b > a && s[b - 1] == ' ') --b;
    return std::string(s.substr(a, b - a));
}

// A line divides the body when it occurs in the keyword text after its "~".
bool IsKeywordLine(const std::string& line) {
    // This is a substring test, not a word test: "Data", "." and a line of one space all divide
    // the body. An empty line would be found anywhere, so it is excluded first.
    if (line.empty()) return false;
    size_t at = kBodyWords.find(line, 1);
    return at != std::string_view::npos;
}

// Exact comparison, unlike IsKeywordLine: ".Data " with a trailing space divides the body but is
// no proper keyword, and CheckReport reports such lines.
bool IsProperKeyword(const std::string& line) {
    return line == ".Group" || line == ".Data" || line == ".Enddata" || line == ".Endgroup" || line == ".Endpage";
}

// Counts runs, not bytes: three placeholder bytes, a space and two more give 2. A run ends with
// its string, so one continued on the next line counts again.
int Placeholders(const std::vector<std::string>& lines) {
    int count = 0;
    for (const std::string& line : lines)
        for (size_t i = 0; i < line.size(); ++i)
            if (static_cast<unsigned char>(line[i]) == kPlaceholder &&
                (i == 0 || static_cast<unsigned char>(line[i - 1]) != kPlaceholder))
                ++count;
    return count;
}

bool HasPlaceholder(const std::string& text) {
    return text.find(static_cast<char>(kPlaceholder)) != std::string::npos;
}

// Without a space, find gives npos and the whole string is returned.
std::string FirstWord(const std::string& s) { return s.substr(0, s.find(' ')); }

// The layout field names of the data file a definition names, when that data
// file's form is part of this build.
bool LayoutNames(const Sources& sources, std::string file, std::set<std::string>& names) {
    // Reduces the data file's name to the form's name: "C:\work\client.db" becomes "client.db",
    // then "client", then "CLIENT". The comparison with form names below is exact.
    size_t cut = file.find_last_of("/\\:");
    if (cut != std::string::npos) file = file.substr(cut + 1);
    file = file.substr(0, file.find('.'));
    for (char& c : file)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    for (const FormSource& form : sources.forms) {
        if (form.Name() != file || !(form.data || form.criteria)) continue;
        for (const FieldSource* f : LayoutFields(form)) names.insert(f->name);
        return true;
    }
    // False means that the layout is unknown here, not that the definition is wrong; the caller
    // then skips the field name check.
    return false;
}

bool HasForm(const Sources& sources, const std::string& name, bool criteria) {
    for (const FormSource& form : sources.forms)
        if (form.Name() == name && form.criteria == criteria) return true;
    return false;
}

}  // namespace

// Expects sources to hold the forms and reports of the whole build already, since criteria forms,
// field names and chained definitions are looked up there. Findings go to the diagnostics and the
// definition itself is left unchanged.
void CheckReport(const ReportSource& report, const Sources& sources, Diagnostics& d) {
    const std::vector<std::string>& lines = report.lines;
    auto error = [&](size_t index, int col, const std::string& message) {
        d.Error(report.file, static_cast<int>(index) + 1, col, message);
    };

    // Header.
    size_t end = lines.size();
    // The first line containing ".Enddef" anywhere ends the header. Without one, the whole
    // definition is header and the body is empty.
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find(".Enddef") != std::string::npos) {
            end = i;
            break;
        }
    // key outlives its line: a line without a colon belongs to the last key seen, which is how
    // several field entries can follow one "Fields:".
    std::string key, type, file, formName, chain;
    int fieldEntries = 0, extraLines = 0, specials = 0, totals = 0, columns = 0, grouped = 0;
    std::set<std::string> layout;
    bool haveLayout = false;
    struct Entry {
        size_t line;
        std::string text;
    };
    // Entries are kept with their line and judged after the scan, because "File:", which decides
    // the layout to check against, may come later in the header.
    std::vector<Entry> entries;
    for (size_t i = 0; i < end; ++i) {
        std::string line = lines[i];
        size_t colon = line.find(':');
        std::string trimmed = Trim(line);
        if (colon != std::string::npos) {
            key = line.substr(0, colon + 1);
            line = line.substr(colon + 1);
            for (const char* k : kKeys)
                if (key != k && Trim(key) == k)
                    error(i, 1, std::string("key '") + k + "' must begin in column 1 (as written it is not that key)");
        } else if (trimmed.empty()) {
            continue;
        }
        std::string value = Trim(line);
        // The first type stands. A further line under this key clears it, so that line and those
        // continuing it are counted as extra lines.
        if (key == "Type:" && !type.empty()) key = "";
        if (key == "File:") file = value;
        else if (key == "Type:") type = value;
        else if (key == "Formname:") formName = value;
        else if (key == "Chain:") chain = value;
        else if (key == "Fields:") entries.push_back({i, value});
        else if (key == "Pagesize:") {
            // The whole value must be numeric: strtod stops at the first character it cannot use,
            // and anything left there is an error.
            char* stop = nullptr;
            double v = std::strtod(value.c_str(), &stop);
            if (value.empty() || (stop && *stop != '\0') || v < 0) error(i, 1, "Pagesize: must be a number of lines");
        } else if (key == "Init:" || key == "Uninit:") {
            // Walks the comma-separated codes: for "27,15" it takes "27", moves to position 3,
            // takes "15" and stops. An empty item, as in "27,,15" or an empty value, is an error.
            size_t at = 0;
            for (;;) {
                std::string item = Trim(value.substr(at, value.find(',', at) - at));
                char* stop = nullptr;
                long code = std::strtol(item.c_str(), &stop, 10);
                if (item.empty() || (stop && *stop != '\0') || code < 0 || code > 255)
                    error(i, 1, key + " codes are numbers 0 to 255 separated by commas");
                size_t comma = value.find(',', at);
                if (comma == std::string::npos) break;
                at = comma + 1;
            }
        } else if (key != "Format:" && key != "Misc:" && key != "Criteria:") {
            ++extraLines;
        }
    }
    if (!file.empty()) haveLayout = LayoutNames(sources, file, layout);
    for (const Entry& e : entries) {
        std::string word = FirstWord(e.text);
        bool blank = e.text.find(' ') != std::string::npos;
        if (e.text.empty()) continue;
        if (word == "Today" || word == "Now" || word == "Page") {
            ++specials;
            continue;
        }
        if (word == "Form;") {
            ++specials;
            continue;
        }
        std::string entry = e.text;
        if (word == "Total") {
            // A total goes on as an ordinary entry once its prefix is cut: "Total AMOUNT" raises
            // totals and is also counted as a column with the field name AMOUNT.
            entry = Trim(e.text.substr(5));
            word = FirstWord(entry);
            ++totals;
        } else if (blank && kIgnoredWords.find(word + " ", 1) != std::string_view::npos) {
            continue;
        }
        ++fieldEntries;
        // Grouped entries need their placeholders in the group header, the others in the .Data
        // section. "CODE", "Total AMOUNT" and "NAME Grouped" give columns 2, grouped 1, totals 1.
        if (entry.find("Grouped") != std::string::npos) ++grouped;
        else ++columns;
        // A related entry has taken its place in the counts above, but its first word is no field
        // name to check.
        if (word == "Related") continue;
        if (word.size() > 8) error(e.line, 1, "field name '" + word + "' is longer than 8 characters");
        else if (haveLayout && !layout.count(word)) error(e.line, 1, "data file " + file + " has no field " + word);
    }
    std::string job = FirstWord(type);
    bool batch = job == "Add" || job == "Delete" || job == "Modify" || job == "Browse";
    // Header specials do not count as report fields: a definition listing only "Today" is
    // incomplete unless it has extra lines or its type contains "Delete".
    if (file.empty() || type.empty() || (fieldEntries == 0 && extraLines == 0 && type.find("Delete") == std::string::npos)) {
        std::string missing;
        if (file.empty()) missing += " the data file name (File:)";
        if (type.empty()) missing += " the report type (Type:)";
        if (fieldEntries == 0 && extraLines == 0 && type.find("Delete") == std::string::npos) missing += " the report fields (Fields:)";
        d.Error(report.file, 1, 1, "incomplete definition: missing" + missing);
    }
    if (!formName.empty() && !HasForm(sources, formName, true))
        d.Error(report.file, 1, 1, "criteria form " + formName + " is not in this library");
    if (!chain.empty()) {
        // Compared without the extension: "NEXT.RPT" looks for the report named "NEXT".
        std::string name = chain.substr(0, chain.find('.'));
        bool found = false;
        for (const ReportSource& r : sources.reports) found |= r.name == name;
        if (!found) d.Error(report.file, 1, 1, "chained definition " + chain + " is not in this library");
    }

    // Body, divided as the report program divides it.
    size_t i = end < lines.size() ? end + 1 : lines.size();
    for (size_t k = i; k < lines.size(); ++k)
        if (IsKeywordLine(lines[k]) && !IsProperKeyword(lines[k]))
            error(k, 1, "line '" + lines[k] + "' divides the body like a keyword line (it occurs in \"" +
                            std::string(kBodyWords.substr(1)) + "\")");
    std::vector<std::string> pageHeader, groupHeader, data, groupTotals, reportTotals;
    // Collects lines up to the next dividing line and leaves i on it, so the caller decides by
    // that keyword which section follows.
    auto run = [&](std::vector<std::string>& into) {
        while (i < lines.size() && !IsKeywordLine(lines[i])) into.push_back(lines[i++]);
    };
    run(pageHeader);
    // .Group may be absent; the group header then stays empty and its check is skipped.
    if (i < lines.size() && lines[i] == ".Group") ++i, run(groupHeader);
    if (i < lines.size() && lines[i] == ".Data") ++i, run(data);
    if (i < lines.size() && lines[i] == ".Enddata") {
        ++i;
        std::string pending;
        std::vector<std::string> pendingTotals;
        for (; i < lines.size(); ++i) {
            if (!IsKeywordLine(lines[i])) {
                // Lines pile up until one brings a placeholder, and together they form one totals
                // block. Text after the last placeholder of a section ends up in no block.
                pending += lines[i] + "\n";
                if (HasPlaceholder(pending)) {
                    pendingTotals.push_back(pending);
                    pending.clear();
                }
            } else if (lines[i] == ".Endgroup") {
                // Blocks gathered so far belong to the group, and what follows to the report.
                // Without .Endgroup all of them are report totals.
                groupTotals = pendingTotals;
                pendingTotals.clear();
                pending.clear();
            }
        }
        reportTotals = pendingTotals;
    } else if (i < lines.size()) {
        error(i, 1, "'" + lines[i] + "' is out of order: the body's sections are .Group, .Data, .Enddata, .Endgroup; "
                    "the lines from here on are not used");
    }
    // Batch jobs have had their header and section order checked, but need no .Data section or
    // matching placeholders.
    if (batch) return;
    if (data.empty()) {
        d.Error(report.file, static_cast<int>(end) + 1, 1, "a report needs a .Data section");
        return;
    }
    int dataHolders = Placeholders(data);
    // Columns must match exactly, whereas the headers and totals sections below may hold more
    // placeholders than needed.
    if (dataHolders != columns)
        d.Error(report.file, static_cast<int>(end) + 1, 1,
                "the .Data section has " + std::to_string(dataHolders) + " placeholder(s) for " +
                    std::to_string(columns) + " column(s)");
    if (Placeholders(pageHeader) < specials)
        d.Error(report.file, static_cast<int>(end) + 1, 1,
                "the page header has fewer placeholders than the " + std::to_string(specials) + " header special(s)");
    if (!groupHeader.empty() && Placeholders(groupHeader) < grouped)
        d.Error(report.file, static_cast<int>(end) + 1, 1,
                "the group header has fewer placeholders than the " + std::to_string(grouped) + " group field(s)");
    for (const auto* section : {&groupTotals, &reportTotals})
        if (!section->empty() && Placeholders(*section) < totals)
            d.Error(report.file, static_cast<int>(end) + 1, 1,
                    "a totals section has fewer placeholders than the " + std::to_string(totals) + " total(s)");
}

std::string EncodeReport(const ReportSource& report) {
    std::string out;
    // The last line gets its CR LF too; a report without lines gives an empty file.
    for (const std::string& line : report.lines) out += line + "\r\n";
    return out;
}
