// Report output: page, group and total arithmetic, header specials, screen
// pausing, printer and file destinations, checked on the bytes written.
#include <gtest/gtest.h>
#include <filesystem>
#include <unistd.h>

#include <cstdlib>

#include "KEYBOARD.h"
#include "OUTKIT.h"
#include "RPTOUT.h"
#include "SETTINGS.h"

using outkit::FieldSpec;
using reportkit::RecordBuilder;

namespace {

// Each 0xF0 byte stands for one character of a placeholder, so the length of a run is the width a
// value gets: DEPT X in P2 prints as X and a blank, a total of 3 in P3 as two blanks and the 3.
const std::string P3 = "\xF0\xF0\xF0", P2 = "\xF0\xF0", P6 = "\xF0\xF0\xF0\xF0\xF0\xF0";

// Write comes first in a test: it makes the layout in which Columns looks up the fields, and it
// starts a new job. Whatever a test sets in the job must therefore follow Write, and the printing
// comes last.
class Output : public ::testing::Test {
protected:
    outkit::InFolder folder;
    Layout layout;
    ReportJob job;

    // EMP: NAME, DEPT, HOURS; one record per (name, dept, hours).
    void Write(const std::vector<std::tuple<std::string, std::string, double>>& rows) {
        layout = outkit::WriteLayout("EMP", {FieldSpec("NAME", FieldKind::Text, 6), FieldSpec("DEPT", FieldKind::Text, 2),
                                             FieldSpec("HOURS", FieldKind::Double, 8)});
        std::vector<std::string> records;
        for (const auto& [name, dept, hours] : rows)
            records.push_back(RecordBuilder(layout).Put("NAME", name).Put("DEPT", dept).PutDouble("HOURS", hours).bytes);
        outkit::WriteRecords("EMP", records);
        job = ReportJob{};
        job.dataFileName = "EMP.DB";
        job.reportType = "OUT.TXT";
        job.lineEnd = "\r\n";
        // Element 0 holds the number of matches; the record numbers follow, counted from 1. Three
        // rows give 3, 1, 2, 3.
        job.matches = {static_cast<int32_t>(rows.size())};
        for (size_t i = 1; i <= rows.size(); ++i) job.matches.push_back(static_cast<int32_t>(i));
    }
    // A total names its column by place, counted from 1 over the entries, and its field: {3,
    // "HOURS"} goes with HOURS as the third entry. A failed assertion leaves only this helper, so
    // the test itself still runs on.
    void Columns(const std::vector<std::string>& entries, const std::vector<std::pair<int, std::string>>& totals = {}) {
        std::string bad;
        ASSERT_TRUE(SetUpColumns(entries, totals, layout, job.columns, bad)) << bad;
    }
    // Reads OUT.TXT whatever destination the job has, so tests that set another reportType call
    // PrintReport themselves.
    std::string Print() {
        ReportOutcome o = PrintReport(job);
        EXPECT_EQ(o.end, ReportEnd::Done) << o.text;
        return testkit::ReadFile("OUT.TXT");
    }
    // Cuts at CR LF alone and drops whatever stands after the last one, so a final line without
    // its end is missing from the result.
    static std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> lines;
        size_t at = 0, e;
        while ((e = text.find("\r\n", at)) != std::string::npos) {
            lines.push_back(text.substr(at, e - at));
            at = e + 2;
        }
        return lines;
    }
};

// The limit is the page size less the header, footer and data lines: 66 - 3 - 2 - 1 = 60. A page
// size of 0 gives 32767 rather than 0 - 6, which is how a report goes without paging.
TEST(PageArithmetic, BodyLimits) {
    struct Case {
        int size, header, footer, data, limit;
    } cases[] = {{66, 3, 2, 1, 60}, {66, 3, 2, 2, 59}, {66, 3, 2, 0, 61}, {0, 3, 2, 1, 32767}};
    for (const Case& c : cases) EXPECT_EQ(BodyLimit(c.size, c.header, c.footer, c.data), c.limit) << c.data;
}

// A page of 66 lines takes 3 of header, 61 records and 2 of footer, so the 130 records fall as 61,
// 61 and 8 on three pages.
TEST_F(Output, EveryPageHasItsSizeAndTheLastIsFilled) {
    std::vector<std::tuple<std::string, std::string, double>> rows;
    for (int i = 0; i < 130; ++i) rows.emplace_back("N" + std::to_string(i), "X", i);
    Write(rows);
    Columns({"NAME"});
    job.pageSize = 66;
    job.pageHeader = "H1\r\nH2\r\nH3\r\n";
    job.dataSection = P6 + "\r\n";
    job.pageFooter = "F1\r\nF2\r\n";
    std::vector<std::string> lines = Lines(Print());
    ASSERT_EQ(lines.size(), 3u * 66u);
    for (int page = 0; page < 3; ++page) {
        const std::string* at = &lines[static_cast<size_t>(page * 66)];
        EXPECT_EQ(at[0], "H1");
        EXPECT_EQ(at[2], "H3");
        EXPECT_EQ(at[64], "F1");
        EXPECT_EQ(at[65], "F2");
    }
    // 61 records a page (the limit 60 is passed by one before the page ends).
    EXPECT_EQ(lines[3], "N0    ");
    EXPECT_EQ(lines[63], "N60   ");
    EXPECT_EQ(lines[66 + 3], "N61   ");
    // Page 3 starts at index 132. The first two pages took N0 to N121, so N122 to N129 stand at
    // 135 to 142, and the 53 empty lines from 143 to 195 keep the footer at the bottom.
    EXPECT_EQ(lines[132 + 3 + 7], "N129  ");
    for (int i = 132 + 3 + 8; i < 132 + 64; ++i) EXPECT_EQ(lines[static_cast<size_t>(i)], "") << i;
}

// Groups by DEPT with hours totals, and no paging.
TEST_F(Output, GroupAndReportTotalsWithoutPaging) {
    Write({{"A", "X", 1}, {"B", "X", 2}, {"C", "Y", 4}});
    // The grouped column fills the placeholder of the group header, which leaves the two in the
    // data line to NAME and HOURS. The group total starts again after each group (3, then 4) while
    // the report total runs on to 7.
    Columns({"DEPT Grouped", "NAME", "HOURS"}, {{3, "HOURS"}});
    job.pageHeader = "HDR\r\n";
    job.groupHeader = "Dept " + P2 + "\r\n";
    job.dataSection = " " + P6 + " " + P3 + "\r\n";
    job.groupTotals = "Sum " + P3 + "\r\n";
    job.groupTrailer = "--\r\n";
    job.reportTotals = "All " + P3 + "\r\n";
    job.pageFooter = "END\r\n";
    EXPECT_EQ(Print(),
              "HDR\r\n"
              "Dept X \r\n"
              " A        1\r\n"
              " B        2\r\n"
              "Sum   3\r\n"
              "--\r\n"
              "Dept Y \r\n"
              " C        4\r\n"
              "Sum   4\r\n"
              "--\r\n"
              "All   7\r\n"
              "END\r\n");
}

// The page break comes before every group, the first one included, so page 1 has only its header,
// 6 empty lines and its footer: 1 + 6 + 1 = 8.
TEST_F(Output, APagePerGroupStartsWithAnEmptyPage) {
    Write({{"A", "X", 1}, {"B", "X", 2}, {"C", "Y", 4}});
    Columns({"DEPT Grouped Page", "NAME"});
    job.pageSize = 8;
    job.pageHeader = "HDR\r\n";
    job.dataSection = P6 + "\r\n";
    job.pageFooter = "END\r\n";
    EXPECT_EQ(Print(),
              "HDR\r\n\r\n\r\n\r\n\r\n\r\n\r\nEND\r\n"
              "HDR\r\nA     \r\nB     \r\n\r\n\r\n\r\n\r\nEND\r\n"
              "HDR\r\nC     \r\n\r\n\r\n\r\n\r\n\r\nEND\r\n");
}

TEST_F(Output, AGroupChangeAtTheBottomMovesTheTotalsToTheNextPage) {
    std::vector<std::tuple<std::string, std::string, double>> rows;
    for (int i = 1; i <= 8; ++i) rows.emplace_back("X" + std::to_string(i), "X", 1);
    rows.emplace_back("Y1", "Y", 5);
    Write(rows);
    Columns({"DEPT Grouped", "NAME", "HOURS"}, {{3, "HOURS"}});
    // Page 1 holds HDR, the group header, 8 records, one empty line and END, 12 in all. The total
    // of X no longer goes there: page 2 repeats the header of group X above its sum, and only then
    // does Y begin.
    job.pageSize = 12;
    job.pageHeader = "HDR\r\n";
    job.groupHeader = "Dept " + P2 + "\r\n";
    job.dataSection = P6 + "\r\n";
    job.groupTotals = "Sum " + P3 + "\r\n";
    job.reportTotals = "All " + P3 + "\r\n";
    job.pageFooter = "END\r\n";
    std::string page1 = "HDR\r\nDept X \r\n";
    for (int i = 1; i <= 8; ++i) page1 += "X" + std::to_string(i) + "    \r\n";
    page1 += "\r\nEND\r\n";
    std::string page2 = "HDR\r\nDept X \r\nSum   8\r\nDept Y \r\nY1    \r\nSum   5\r\nAll  13\r\n\r\n\r\n\r\n\r\nEND\r\n";
    std::string out = Print();
    EXPECT_EQ(out, page1 + page2);
    EXPECT_EQ(Lines(page1).size(), 12u);
    EXPECT_EQ(Lines(page2).size(), 12u);
}

// DEPT is stored as text and names its record in DEPTS by CODE: a related
// group field shows that record's TITLE in the group header, blank for a
// code DEPTS has not got.  The link is followed only for a related entry.
TEST_F(Output, ARelatedGroupFieldShowsTheLinkedRecordInTheGroupHeader) {
    layout = outkit::WriteLayout("EMP", {FieldSpec("NAME", FieldKind::Text, 6),
                                         FieldSpec("DEPT", FieldKind::Text, 2, 0, "DEPTS", 1)});
    Layout depts = outkit::WriteLayout("DEPTS", {FieldSpec("CODE", FieldKind::Text, 2), FieldSpec("TITLE", FieldKind::Text, 8)});
    outkit::WriteRecords("DEPTS", {RecordBuilder(depts).Put("CODE", "Y").Put("TITLE", "Tax").bytes,
                                   RecordBuilder(depts).Put("CODE", "X").Put("TITLE", "Sales").bytes});
    std::vector<std::string> records;
    for (const char* row : {"AZ", "BZ", "CY", "DX", "EX", "FX", "GX", "HX"})
        records.push_back(RecordBuilder(layout).Put("NAME", std::string(1, row[0])).Put("DEPT", std::string(1, row[1])).bytes);
    outkit::WriteRecords("EMP", records);
    job.dataFileName = "EMP.DB";
    job.reportType = "OUT.TXT";
    job.lineEnd = "\r\n";
    job.matches = {8, 1, 2, 3, 4, 5, 6, 7, 8};
    job.dataSection = " " + P2 + "\r\n";
    job.pageSize = 7;
    job.pageHeader = "HDR\r\n";
    job.groupHeader = "Dept " + P2 + " " + P6 + "\r\n";
    Columns({"DEPT Grouped", "Related DEPT Field 2 Grouped", "NAME"});
    // Pages of 7 lines; a page that ends inside group X starts the next one
    // with its header, the linked record looked up again.
    EXPECT_EQ(Print(), "HDR\r\nDept Z        \r\n A \r\n B \r\n\r\n\r\n\r\n"
                       "HDR\r\nDept Y  Tax   \r\n C \r\n\r\n\r\n\r\n\r\n"
                       "HDR\r\nDept X  Sales \r\n D \r\n E \r\n F \r\n G \r\n H \r\n"
                       "HDR\r\nDept X  Sales \r\n\r\n\r\n\r\n\r\n\r\n");
    // Without DEPTS.DB a report without a related entry prints as before;
    // one with it is told the file is missing.
    std::filesystem::remove("DEPTS.DB");
    job.pageSize = 0;
    job.groupHeader = "Dept " + P2 + "\r\n";
    Columns({"DEPT Grouped", "NAME"});
    EXPECT_EQ(Print(), "HDR\r\nDept Z \r\n A \r\n B \r\nDept Y \r\n C \r\nDept X \r\n D \r\n E \r\n F \r\n G \r\n H \r\n");
    Columns({"DEPT Grouped", "Related DEPT Field 2 Grouped", "NAME"});
    ReportOutcome o = PrintReport(job);
    EXPECT_EQ(o.end, ReportEnd::Missing);
    EXPECT_EQ(o.text, "DEPTS.DB");
}

// The total 12,345 needs 6 places and has 2, so it spreads 4 to the left and of "Total:" only "To"
// is left. The bar after the placeholder keeps its place.
TEST_F(Output, ATotalGrowsOverItsLabel) {
    Write({{"A", "X", 12000}, {"B", "X", 345}});
    Columns({"NAME", "HOURS"}, {{2, "HOURS"}});
    job.dataSection = P6 + "\r\n";
    job.reportTotals = "Total:" + P2 + "|\r\n";
    EXPECT_EQ(Print(), "A     \r\nB     \r\nTo12,345|\r\n");
}

TEST_F(Output, HeaderSpecialsFillTheirPlaceholders) {
    Write({{"A", "X", 1}, {"B", "X", 2}});
    Columns({"NAME"});
    job.pageSize = 3;
    job.headerSpecials = {"Today ", "Page ", "Form; "};
    job.formRefTexts = {"TX-only"};
    job.pageHeader = "Date " + std::string(10, '\xF0') + " Page " + std::string(4, '\xF0') + " " + P3 + "\r\n";
    job.dataSection = P6 + "\r\n";
    std::vector<std::string> lines = Lines(Print());
    // With 3 lines to a page, the headers are at index 0 and 3. The specials fill the runs from
    // left to right: the page number comes with a blank in front and is filled up on the right,
    // and TX-only is cut to the 3 places of its run.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "Date 03-14-2026 Page  1   TX-");
    EXPECT_EQ(lines[3], "Date 03-14-2026 Page  2   TX-");
}

// DEPT and HOURS find no placeholder in the data line, yet HOURS is still added up, and its total
// takes the first placeholder of the totals line.
TEST_F(Output, ExtraColumnsPrintNothingAndTheLineStillEnds) {
    Write({{"A", "X", 1}});
    Columns({"NAME", "DEPT", "HOURS"}, {{3, "HOURS"}});
    job.dataSection = "<" + P2 + ">\r\n";
    job.reportTotals = "=" + P3 + "\r\n";
    EXPECT_EQ(Print(), "<A >\r\n=  1\r\n");
}

TEST_F(Output, PrinterPortsAndInitCodes) {
    Write({{"A", "X", 1}});
    Columns({"NAME"});
    testkit::WriteFile("VOSK15.INI", "LPT1=device:/nonexistent/lpt1\nLPT2=file:lpt2.out\nCOM2=file:com2.out\n");
    ReloadSettings();
    job.reportType = "Lpt2:";
    job.lineEnd = "\r";
    job.initCodes = "\x1B@";
    job.uninitCodes = "\x0C";
    job.dataSection = P6 + "\r";
    PrintAt("left on the screen", 3, 3, 7);
    EXPECT_EQ(PrintReport(job).end, ReportEnd::Done);
    EXPECT_EQ(testkit::ReadFile("lpt2.out"), "\x1B@A     \r\n\x0C");
    // No printer test: the screen was cleared and no prompt shown.
    EXPECT_EQ(TrimText(ScreenRowText(3)), "");
    EXPECT_EQ(TrimText(ScreenRowText(25)), "");
    // A serial port: the name up to its colon, whatever settings follow.
    job.reportType = "Com2: 9600,N,8,1";
    EXPECT_EQ(PrintReport(job).end, ReportEnd::Done);
    EXPECT_EQ(testkit::ReadFile("com2.out"), "\x1B@A     \r\n\x0C");

    // Lpt1 is not ready: the prompt, and Esc cancels before anything is sent.
    job.reportType = "Lpt1:";
    StuffKeys("\x1B");
    EXPECT_EQ(PrintReport(job).end, ReportEnd::Cancelled);
    EXPECT_EQ(TrimText(ScreenRowText(25)), "");
    EXPECT_EQ(TrimText(ScreenRowText(3)).rfind("Printing record        of  1 matching records.", 0), 0u);
    EXPECT_FALSE(testkit::Exists("/nonexistent/lpt1"));
    testkit::WriteFile("VOSK15.INI", "");
    ReloadSettings();
}

// A printer port gets every line ended by CR LF, whatever the definition's
// line end (a page of 7 lines: header, two records, three blank lines,
// footer); the set-up codes go out as they are (ESC C 13 sets a page of 13
// lines: its CR is a number).  A report file keeps the definition's bytes.
TEST_F(Output, PrinterPortLinesEndWithCrLfAndFilesKeepTheirBytes) {
    Write({{"A", "X", 1}, {"B", "X", 2}});
    Columns({"NAME"});
    testkit::WriteFile("VOSK15.INI", "LPT2=file:lpt2.out\n");
    ReloadSettings();
    struct Case {
        const char* type;
        const char* lineEnd;
        std::string written;
    } cases[] = {
        {"Lpt2:", "\r", "\x1B" "C\rHDR\r\nA \r\nB \r\n\r\n\r\n\r\nEND\r\n\x0C"},
        {"Lpt2:", "\r\n", "\x1B" "C\rHDR\r\nA \r\nB \r\n\r\n\r\n\r\nEND\r\n\x0C"},
        {"OUT.TXT", "\r", "\x1B" "C\rHDR\rA \rB \r\r\r\rEND\r\x0C"},
        {"OUT.TXT", "\r\n", "\x1B" "C\rHDR\r\nA \r\nB \r\n\r\n\r\n\r\nEND\r\n\x0C"},
    };
    for (const Case& c : cases) {
        const std::string end = c.lineEnd;
        job.reportType = c.type;
        job.lineEnd = end;
        job.pageSize = 7;
        job.initCodes = "\x1B" "C\r";
        job.uninitCodes = "\x0C";
        job.pageHeader = "HDR" + end;
        job.dataSection = P2 + end;
        job.pageFooter = "END" + end;
        ::unlink("lpt2.out");
        EXPECT_EQ(PrintReport(job).end, ReportEnd::Done) << c.type;
        const std::string file = job.reportType == "Lpt2:" ? "lpt2.out" : "OUT.TXT";
        EXPECT_EQ(testkit::Hex(testkit::ReadFile(file)), testkit::Hex(c.written)) << c.type << " " << testkit::Hex(end);
    }
    testkit::WriteFile("VOSK15.INI", "");
    ReloadSettings();
}

// The key is waiting before the report starts. The header is written before the first look for
// Esc, so it stays in the file, and neither record follows.
TEST_F(Output, EscBetweenRecordsKeepsWhatWasWritten) {
    Write({{"A", "X", 1}, {"B", "X", 2}});
    Columns({"NAME"});
    job.pageHeader = "HDR\r\n";
    job.dataSection = P6 + "\r\n";
    StuffKeys("\x1B");
    EXPECT_EQ(PrintReport(job).end, ReportEnd::Abandoned);
    EXPECT_EQ(testkit::ReadFile("OUT.TXT"), "HDR\r\n");
    EXPECT_NE(ScreenRowText(1).find("Report Abandoned!"), std::string::npos);
}

TEST_F(Output, TheScreenPausesAfterAScreenful) {
    Write({{"A", "X", 1}});
    Columns({"NAME"});
    job.reportType = "Scrn:";
    job.lineEnd = "\r";
    for (int i = 1; i <= 30; ++i) job.pageHeader += "line " + std::to_string(i) + "\r";
    job.dataSection = P6 + "\r";
    // The screen stops once 24 lines of the header are on it, with the
    // prompt on row 25; a key goes on: the rest of the header scrolls up and
    // the record follows (the second key is the look for Esc before it).
    StuffKeys("xx");
    EXPECT_EQ(PrintReport(job).end, ReportEnd::Done);
    EXPECT_EQ(TrimText(ScreenRowText(24)), "A");
    EXPECT_EQ(TrimText(ScreenRowText(23)), "line 30");
    EXPECT_EQ(TrimText(ScreenRowText(25)), "");
    EXPECT_EQ(PeekKey(), 0);
    // Esc at the stop abandons the report: its message takes the prompt's row.
    StuffKeys("\x1B");
    EXPECT_EQ(PrintReport(job).end, ReportEnd::Abandoned);
    EXPECT_EQ(TrimText(ScreenRowText(24)), "line 24");
    EXPECT_EQ(TrimText(ScreenRowText(25)), "Report Abandoned!");
}

// The first run replaces the old text; the second, with appendOutput set, adds its line to the
// first run's.
TEST_F(Output, AFileIsReplacedOrAddedTo) {
    Write({{"A", "X", 1}});
    Columns({"NAME"});
    job.dataSection = P2 + "\r\n";
    testkit::WriteFile("OUT.TXT", "old text\r\n");
    EXPECT_EQ(Print(), "A \r\n");
    job.appendOutput = true;
    EXPECT_EQ(Print(), "A \r\nA \r\n");
}

// Both kinds of slash count, and so does the way a path takes: sub/../../z goes one folder down
// and two up, ending outside. A drive letter alone does not refuse a name, as C:REPORT.TXT shows.
TEST_F(Output, AFileNameOutsideThePracticeIsRefused) {
    for (const char* name : {"/tmp/out.txt", "..\\OUT.TXT", "C:\\x\\..\\..\\y", "sub/../../z"})
        EXPECT_FALSE(ReportFileNameAllowed(name)) << name;
    for (const char* name : {"OUT.TXT", "C:REPORT.TXT", "sub/out.txt"}) EXPECT_TRUE(ReportFileNameAllowed(name)) << name;
    Write({{"A", "X", 1}});
    Columns({"NAME"});
    job.reportType = "../OUT.TXT";
    EXPECT_EQ(PrintReport(job).end, ReportEnd::Failed);
}

// A link planted under the report file's name, or a folder on the way that
// is a link, is refused: the file it leads to stays as it was, whether the
// report would overwrite it or add to it.
TEST_F(Output, AReportFileReachedThroughALinkIsRefused) {
    Write({{"A", "X", 1}});
    Columns({"NAME"});
    testkit::WriteFile("PRIVATE", "kept\r\n");
    std::filesystem::create_directory("ELSEWHERE");
    ASSERT_EQ(::symlink("PRIVATE", "OUT.TXT"), 0);
    ASSERT_EQ(::symlink("ELSEWHERE", "LNK"), 0);
    for (bool append : {false, true})
        for (const char* name : {"OUT.TXT", "out.txt", "LNK/new.txt"}) {
            SCOPED_TRACE(name);
            job.appendOutput = append;
            job.reportType = name;
            EXPECT_EQ(PrintReport(job).end, ReportEnd::Failed);
        }
    EXPECT_EQ(testkit::ReadFile("PRIVATE"), "kept\r\n");
    EXPECT_TRUE(std::filesystem::is_empty("ELSEWHERE"));
}

}  // namespace
