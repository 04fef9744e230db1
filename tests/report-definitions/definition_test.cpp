// The definition reader and the body splitter over the rules of the format:
// keys in column 1, continuation lines, the first type line, field entries
// with totals and specials, Init codes, the sections and their keyword lines.
#include <gtest/gtest.h>

#include "RPTDEF.h"

namespace {

// Each call fills a fresh definition, so no case inherits state from an earlier one. When asked
// for, bodyStart receives the index of the line at which the body begins.
ReportDefinition Read(const std::vector<std::string>& lines, size_t* bodyStart = nullptr) {
    ReportDefinition def;
    size_t start = 0;
    ReadDefinition(lines, def, start);
    if (bodyStart != nullptr) *bodyStart = start;
    return def;
}

// Brackets around every element keep boundaries and blank elements visible: "a" and "b" give
// [a][b], not ab, and an empty list gives nothing at all.
std::string Join(const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& e : v) s += "[" + e + "]";
    return s;
}

// Only the first case has an .Enddef line; the others are read as header to their last line. The
// seven expected strings stand in the order type, file, fields, extras, totals, specials, form
// references.
TEST(ReadDefinition, HeaderLines) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::string type, file, fields, extras, totals, specials, formRefs;
    } cases[] = {
        {"keys and values trimmed", {"File: CLIENT ", "Type:  Lpt1: ", "Fields: NAME", ".Enddef"},
         "Lpt1:", "CLIENT", "[NAME]", "", "", "", ""},
        {"a blank before the key makes no type line",
         {"File: CLIENT", " Type: Lpt1:", "Fields: NAME"}, "", "CLIENT", "[NAME]", "[Lpt1:]", "", "", ""},
        {"a second type line is an extra line",
         {"Type: Lpt2:", "Type: Scrn:", "more", "File: C", "Fields: A"}, "Lpt2:", "C", "[A]", "[Scrn:][more]", "",
         "", ""},
        {"continuation lines keep their key",
         {"File: C", "Type: Lpt1:", "Fields: NAME", "ADDRESS", "Total AMOUNT"}, "Lpt1:", "C",
         "[NAME][ADDRESS][AMOUNT]", "", "3:AMOUNT", "", ""},
        {"specials, alone or with more words",
         {"Fields: Today", "Page", "Now please", "Form; CITY here", "Number of things", "Chain: X"}, "", "", "", "",
         "", "[Today ][Page ][Now ][Form; ]", "[CITY]"},
        {"a total keeps the rest of its entry",
         {"Fields: Total AMOUNT * 2", "NAME Sorted"}, "", "", "[AMOUNT * 2][NAME Sorted]", "", "1:AMOUNT", "", ""},
        {"the last File: wins; unknown keys are extra lines",
         {"File: A", "File: B", "Do: this", "Misc: nothing", "Format: none"}, "", "B", "", "[this]", "", "", ""},
        {"lines before any key are extra lines", {"hello", "File: A"}, "", "A", "", "[hello]", "", "", ""},
        {"keys are matched exactly", {"file: A", "FILE: B"}, "", "", "", "[A][B]", "", "", ""},
    };
    for (const Case& c : cases) {
        ReportDefinition def = Read(c.lines);
        EXPECT_EQ(def.ReportType, c.type) << c.what;
        EXPECT_EQ(def.DataFileName, c.file) << c.what;
        EXPECT_EQ(Join(def.FieldEntries), c.fields) << c.what;
        EXPECT_EQ(Join(def.ExtraLines), c.extras) << c.what;
        // A total is recorded as the one-based place of its field entry and its name. After NAME
        // and ADDRESS, "Total AMOUNT" is the third entry, hence 3:AMOUNT, while the entry itself
        // loses the word Total. With "AMOUNT * 2" the entry keeps the arithmetic but the total
        // holds just the name. No case has two totals, so no separator is needed here.
        std::string totals;
        for (const TotalEntry& t : def.TotalEntries) totals += std::to_string(t.entry) + ":" + t.name;
        EXPECT_EQ(totals, c.totals) << c.what;
        EXPECT_EQ(Join(def.HeaderSpecials), c.specials) << c.what;
        EXPECT_EQ(Join(def.FormRefs), c.formRefs) << c.what;
    }
}

// The line "300" has no key of its own and so continues Uninit, just as "And CITY=B" continues
// Criteria.
TEST(ReadDefinition, CodesCriteriaPageSizeAndChain) {
    ReportDefinition def = Read({"Init: 27,64, 27 ,15", "Uninit: 12", "300", "Criteria: NAME=A", "And CITY=B",
                                 "Pagesize: 65.6", "Chain: NEXT", "Formname: CRIT"});
    // These are the bytes 27, 64, 27 and 15; blanks around a number in the list do not matter.
    EXPECT_EQ(def.InitCodes, std::string("\x1B\x40\x1B\x0F"));
    EXPECT_EQ(def.UninitCodes, std::string("\x0C\xFF"));  // 300 is held at 255
    // Each criteria line is added with a blank on either side, which is why two blanks stand
    // between the joined lines.
    EXPECT_EQ(def.CriteriaText, " NAME=A  And CITY=B ");
    // A fractional page size is rounded to the nearest whole number, not cut off: 65.6 becomes 66.
    EXPECT_EQ(def.PageSize, 66);
    EXPECT_TRUE(def.Chain);
    EXPECT_EQ(def.ChainName, "NEXT");
    EXPECT_EQ(def.FormName, "CRIT");
    EXPECT_EQ(Read({"Pagesize: 0"}).PageSize, 0);
    // An empty item and one that is no number each still yield a code, zero. The expected string
    // is built by count because a literal would end at its first zero byte.
    EXPECT_EQ(Read({"Init: ,x"}).InitCodes, std::string(2, '\0'));
}

// The second read goes into the same definition, as in a chain. File and page size survive because
// the second header does not name them, whereas type, field entries and the chain flag start over;
// a chain flag left set would make the last definition look chained too.
TEST(ReadDefinition, AChainedDefinitionKeepsFileAndPageSize) {
    ReportDefinition def;
    size_t start = 0;
    ReadDefinition({"File: CLIENT", "Pagesize: 60", "Type: Lpt1:", "Fields: A", "Chain: B"}, def, start);
    ReadDefinition({"Type: Scrn:", "Fields: C"}, def, start);
    EXPECT_EQ(def.DataFileName, "CLIENT");
    EXPECT_EQ(def.PageSize, 60);
    EXPECT_EQ(def.ReportType, "Scrn:");
    EXPECT_EQ(Join(def.FieldEntries), "[C]");
    EXPECT_FALSE(def.Chain);
}

TEST(ReadDefinition, HeaderEndsAtTheFirstEnddefLine) {
    size_t start = 0;
    Read({"File: A", "x .Enddef x", "Fields: B"}, &start);
    // The marker is found inside the line at index 1, so the body starts at index 2 and "Fields:
    // B" belongs to it.
    EXPECT_EQ(start, 2u);
    ReportDefinition def = Read({"File: A", "Fields: B"}, &start);
    EXPECT_EQ(start, 2u);  // no .Enddef: the whole file is header
}

// A line end closes a line and does not open another, so a final one adds no empty element, but an
// empty line in the middle is kept.
TEST(Definition, LinesOfAFile) {
    EXPECT_EQ(Join(SplitDefinitionLines("a\r\nb\r\n\r\nc")), "[a][b][][c]");
    EXPECT_EQ(Join(SplitDefinitionLines("a\r\n")), "[a]");
    EXPECT_EQ(Join(SplitDefinitionLines("")), "");
}

// The test runs from line to keyword: a line counts when its text occurs within a keyword, as "a"
// does in ".Data". "~.Group" is longer than the keyword it contains and fails, and case matters.
// The empty line has to be ruled out separately, since an empty string occurs in every string.
TEST(ReadBody, KeywordLinesBySubstring) {
    struct {
        const char* line;
        bool keyword;
    } cases[] = {{".Group", true}, {".Data", true}, {".Enddata", true}, {".Endgroup", true}, {".Endpage", true},
                 {"Data", true}, {"a", true}, {"", false}, {"~.Group", false}, {".data", false}, {"Total", false}};
    for (const auto& c : cases) EXPECT_EQ(IsKeywordLine(c.line), c.keyword) << c.line;
}

// Lines after .Enddata are split at the last placeholder: in a1, b, c1, d, e1 the last one is in
// d, so four lines are totals and e1 is the trailer. Without .Endgroup the same split gives report
// totals and footer.
TEST(ReadBody, Sections) {
    const std::string P = "\xF0\xF0";  // a placeholder
    struct Case {
        const char* what;
        std::vector<std::string> body;
        std::string header, group, data, groupTotals, trailer, totals, footer;
    } cases[] = {
        {"every section",
         {"Title " + P, ".Group", "G " + P, ".Data", "D " + P, ".Enddata", "Sum " + P, "---", ".Endgroup",
          "Total " + P, "foot"},
         "Title " + P + "|", "G " + P + "|", "D " + P + "|", "Sum " + P + "|", "---|", "Total " + P + "|", "foot|"},
        {"no .Group: the header runs to .Data", {"H1", "H2", ".Data", "D1"}, "H1|H2|", "", "D1|", "", "", "", ""},
        {"no .Endgroup: totals and footer", {".Data", "D1", ".Enddata", "x1", "T " + P, "y1", "F1"}, "", "", "D1|",
         "", "", "x1|T " + P + "|", "y1|F1|"},
        {"no keyword line at all", {"A1", "B1"}, "A1|B1|", "", "", "", "", "", ""},
        {"totals take lines up to the last placeholder",
         {".Data", "D1", ".Enddata", "a1", "b " + P, "c1", "d " + P, "e1", ".Endgroup", "f1"}, "", "", "D1|",
         "a1|b " + P + "|c1|d " + P + "|", "e1|", "", "f1|"},
        {"a one-letter line divides the body", {"H1", "a", "D1"}, "H1|", "", "", "", "", "", ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = {"File: X", ".Enddef"};
        lines.insert(lines.end(), c.body.begin(), c.body.end());
        ReportDefinition def;
        size_t start = 0;
        ReadDefinition(lines, def, start);
        // Set before ReadBody, which ends every stored line with it; the bar makes line boundaries
        // readable in the expected strings.
        def.LineEnd = "|";
        ReadBody(lines, start, def);
        EXPECT_EQ(def.PageHeader, c.header) << c.what;
        EXPECT_EQ(def.GroupHeader, c.group) << c.what;
        EXPECT_EQ(def.DataSection, c.data) << c.what;
        EXPECT_EQ(def.GroupTotals, c.groupTotals) << c.what;
        EXPECT_EQ(def.GroupTrailer, c.trailer) << c.what;
        EXPECT_EQ(def.ReportTotals, c.totals) << c.what;
        EXPECT_EQ(def.PageFooter, c.footer) << c.what;
    }
}

TEST(Definition, LineEndsAndChecks) {
    EXPECT_EQ(LineEndFor("REPORT.TXT"), "\r\n");
    // Device names and job types get a bare carriage return; the plain file name above gets the
    // pair.
    for (const char* device : {"Lpt2:", "Scrn:", "Delete", "Browse", "Com1:", "Modify"})
        EXPECT_EQ(LineEndFor(device), "\r") << device;

    ReportDefinition def;
    // The result is a heading plus one line naming whatever is missing.
    EXPECT_EQ(Join(CheckDefinition(def)),
              "[Incomplete or damaged report file.  ][Missing - Data File Name!  Report Type!  Report Fields!  ]");
    def.DataFileName = "C";
    def.ReportType = "Delete";
    EXPECT_TRUE(CheckDefinition(def).empty());  // a Delete job needs no fields
    def.ReportType = "Lpt1:";
    EXPECT_EQ(Join(CheckDefinition(def)), "[Incomplete or damaged report file.  ][Missing - Report Fields!  ]");
    // One extra line is enough to pass, even though the field list is still empty.
    def.ExtraLines.push_back("x");
    EXPECT_TRUE(CheckDefinition(def).empty());
}

}  // namespace
