// VOSK-1 run on the headless console from a definition to the report file:
// selection, a sort in passes, groups with totals, page-header specials and
// pages of a fixed size, checked byte for byte.
#include <gtest/gtest.h>

#include "FILES.h"
#include "OUTKIT.h"

using outkit::FieldSpec;
using reportkit::RecordBuilder;

namespace {

// Text that is too long loses its end, also when right is set; right only moves the blanks to the
// front.
std::string Pad(const std::string& text, size_t width, bool right = false) {
    if (text.size() >= width) return text.substr(0, width);
    return right ? std::string(width - text.size(), ' ') + text : text + std::string(width - text.size(), ' ');
}

// Runs the whole program as a process of its own: layout, data and definition go in as files, and
// the report file is compared in full. The records are written out of order, so both the groups
// and the names in them depend on the sort.
TEST(Vosk1Report, ADefinitionBecomesItsReportFile) {
    testkit::TempDir dir;
    std::string bytes = outkit::LayoutBytes({FieldSpec("NAME", FieldKind::Text, 6), FieldSpec("DEPT", FieldKind::Text, 2),
                                             FieldSpec("HOURS", FieldKind::Double, 8)});
    testkit::WriteFile(dir / "EMP.AFF", bytes);
    Layout layout;
    DecodeLayout(bytes, layout);
    std::string data;
    for (auto [name, dept, hours] : std::vector<std::tuple<const char*, const char*, double>>{
             {"Evans", "B", 3}, {"Adams", "A", 2}, {"Gray", "C", 7}, {"Dunn", "B", 4}, {"Clark", "A", 5}, {"Baker", "A", 1}})
        data += RecordBuilder(layout).Put("NAME", name).Put("DEPT", dept).PutDouble("HOURS", hours).bytes;
    testkit::WriteFile(dir / "EMP.DB", data);
    auto run = [](int n) { return std::string(static_cast<size_t>(n), '\xF0'); };
    // The fields go to the placeholders in their order: Today and Page to the page header, DEPT to
    // the group header, NAME and HOURS to the data line. The criterion HOURS<5 keeps Clark with
    // exactly 5 hours and drops only Gray with 7, which leaves five records to sort.
    std::vector<std::string> lines = {
        "File: EMP",        "Type: HOURS.TXT",  "Pagesize: 12",      "Init: 27,64",
        "Criteria: HOURS<5", "Fields: Today",   "Fields: Page",      "Fields: DEPT Grouped",
        "Fields: NAME Sorted", "Fields: Total HOURS", ".Enddef",
        "Date " + run(10) + " Page " + run(3), ".Group", "Dept " + run(2), ".Data",
        " " + run(6) + " " + run(3), ".Enddata", " Sum " + run(3), ".Endgroup", "Total " + run(3), "-- end --"};
    std::string def;
    for (const std::string& l : lines) def += l + "\r\n";
    testkit::WriteFile(dir / "HOURS.RPT", def);
    testkit::WriteFile(dir / ".keys", "");
    // A pass file from before must neither get into the sort nor survive it; the last check looks
    // for it again.
    testkit::WriteFile(dir / "$QPass4.Tmp", "from an earlier run");
    // Chunks of two records: (5040 - 5000) / (2 + 6 + 12).
    testkit::RunResult r = testkit::Run({testkit::Bin("VOSK-1"), "HOURS"}, dir.path,
                                        {"VOSK_CONSOLE=headless", "VOSK_SCREEN=" + dir / ".snaps", "VOSK_KEYS=" + dir / ".keys",
                                         "VOSK_NOW=2026-03-15T10:00:00", "VOSK_HANDOVER=", "VOSK_STRING_SPACE=5040"});
    EXPECT_EQ(r.status, 3) << r.out;  // the closing line waited for a key
    // Builds a data line as the definition lays it out: a blank, the name in 6 places, a blank,
    // the hours at the right of 3.
    auto line = [&](const std::string& name, int hours) {
        return " " + Pad(name, 6) + " " + Pad(std::to_string(hours), 3, true) + "\r\n";
    };
    // Both pages come to 12 lines with the same filling. Page 1 prints the date line, Dept A,
    // three records and the sum, page 2 the date line, Dept B, two records, the sum and the total:
    // 6 lines each, then 5 empty ones and the footer.
    std::string blank5 = "\r\n\r\n\r\n\r\n\r\n";
    // The two codes of the Init line, 27 and 64, are Esc and @. They stand once at the head of the
    // file, before the first page.
    std::string expected = "\x1B@";
    expected += "Date 03-15-2026 Page  1 \r\nDept A \r\n" + line("Adams", 2) + line("Baker", 1) + line("Clark", 5) +
                " Sum   8\r\n" + blank5 + "-- end --\r\n";
    expected += "Date 03-15-2026 Page  2 \r\nDept B \r\n" + line("Dunn", 4) + line("Evans", 3) + " Sum   7\r\n" +
                "Total  15\r\n" + blank5 + "-- end --\r\n";
    EXPECT_EQ(testkit::ReadFile(dir / "HOURS.TXT"), expected);
    EXPECT_FALSE(testkit::Exists(dir / "$QPass1.Tmp"));
    EXPECT_FALSE(testkit::Exists(dir / "$QPass4.Tmp"));
}

}  // namespace

namespace {

// A list of plain columns without groups is made straight from the scan's
// copies of the matched records, which hold only the parts the report reads
// (here two, apart in the record): each column's bytes must come from their
// own place, cut to the placeholder's width, in sorted order.
TEST(Vosk1Report, PlainColumnsComeFromTheirPlacesInTheRecord) {
    testkit::TempDir dir;
    // NOTE is not in the report and lies between NAME and CITY, while CITY and STATE are
    // neighbours. That makes the two separate parts, so a column read at its place in the full
    // record instead of in the copy would show wrong bytes.
    std::string bytes = outkit::LayoutBytes({FieldSpec("CODE", FieldKind::Text, 4), FieldSpec("NAME", FieldKind::Text, 10),
                                             FieldSpec("NOTE", FieldKind::Text, 30), FieldSpec("CITY", FieldKind::Text, 8),
                                             FieldSpec("STATE", FieldKind::Text, 2)});
    testkit::WriteFile(dir / "CLI.AFF", bytes);
    Layout layout;
    DecodeLayout(bytes, layout);
    struct Row {
        const char *code, *name, *note, *city, *state;
    } rows[] = {{"C1", "Miller", "first note", "Phoenix", "AZ"},  {"C2", "Adams", "second", "Houston", "TX"},
                {"C3", "Young", "third", "Tulsa", "OK"},          {"C4", "Baker", "fourth", "Amarillo", "TX"},
                {"C5", "Adams", "fifth", "El Paso", "TX"}};
    std::string data;
    for (const Row& row : rows)
        data += RecordBuilder(layout)
                    .Put("CODE", row.code)
                    .Put("NAME", row.name)
                    .Put("NOTE", row.note)
                    .Put("CITY", row.city)
                    .Put("STATE", row.state)
                    .bytes;
    testkit::WriteFile(dir / "CLI.DB", data);
    auto run = [](int n) { return std::string(static_cast<size_t>(n), '\xF0'); };
    // STATE=TX keeps records 2, 4 and 5, named Adams, Baker, Adams. The first swap of the sort
    // turns 2, 4, 5 into 2, 5, 4 and the second into 5, 2, 4. CITY is 8 wide but its run only 5,
    // so El Paso prints as El Pa.
    testkit::WriteFile(dir / "LIST.RPT", "File: CLI\r\nType: LIST.TXT\r\nCriteria: STATE=TX\r\nFields: NAME Sorted\r\n"
                                          "Fields: CITY\r\nFields: STATE\r\n.Enddef\r\n.Data\r\n<" +
                                              run(10) + "|" + run(5) + "|" + run(2) + ">\r\n.Enddata\r\n");
    testkit::WriteFile(dir / ".keys", "");
    testkit::RunResult r = testkit::Run({testkit::Bin("VOSK-1"), "LIST"}, dir.path,
                                        {"VOSK_CONSOLE=headless", "VOSK_SCREEN=" + dir / ".snaps", "VOSK_KEYS=" + dir / ".keys",
                                         "VOSK_HANDOVER="});
    EXPECT_EQ(r.status, 3) << r.out;
    // The equal names in the order the quick sort leaves them: its two
    // swaps put record 5 before record 2.
    EXPECT_EQ(testkit::ReadFile(dir / "LIST.TXT"),
              "<Adams     |El Pa|TX>\r\n<Adams     |Houst|TX>\r\n<Baker     |Amari|TX>\r\n");
}

// Both runs end with a message on the screen and wait for a key, so the exit status is 3 as after
// a good report. The last screen is what tells them apart.
TEST(Vosk1Report, AColumnOrDestinationItCannotUseEndsTheRun) {
    struct Case {
        const char* what;
        const char* type;
        const char* fields;
        std::vector<std::string> rows;  // from row 1, right-trimmed
    } cases[] = {
        {"a field the layout does not have", "OUT.TXT", "NAMES",
         {"Bad Field Name!  -->NAMES"}},
        {"a file outside the practice", "../OUT.TXT", "NAME",
         {"The report file ../OUT.TXT must be in the practice folder.",
          "Check the file name and the disk space, then run the report again."}},
    };
    for (const Case& c : cases) {
        // Each case gets a folder of its own, so no file or screen of the first can answer for the
        // second.
        testkit::TempDir dir;
        std::string bytes = outkit::LayoutBytes({FieldSpec("NAME", FieldKind::Text, 6)});
        testkit::WriteFile(dir / "EMP.AFF", bytes);
        testkit::WriteFile(dir / "EMP.DB", " SMITH ");
        testkit::WriteFile(dir / "BAD.RPT", std::string("File: EMP\r\nType: ") + c.type + "\r\nFields: " + c.fields +
                                                "\r\n.Enddef\r\n.Data\r\n\xF0\xF0\r\n");
        testkit::WriteFile(dir / ".keys", "");
        testkit::RunResult r = testkit::Run({testkit::Bin("VOSK-1"), "BAD"}, dir.path,
                                            {"VOSK_CONSOLE=headless", "VOSK_SCREEN=" + dir / ".snaps",
                                             "VOSK_KEYS=" + dir / ".keys", "VOSK_HANDOVER="});
        EXPECT_EQ(r.status, 3) << c.what << r.out;
        std::vector<testkit::Snap> snaps = testkit::ReadSnaps(dir / ".snaps");
        // Stops here when no screen was saved, because back() of an empty vector is undefined.
        ASSERT_FALSE(snaps.empty()) << c.what;
        const testkit::Snap& s = snaps.back();
        // The row of the message is not fixed: the loop finds the first row containing the first
        // expected text, and the rows from there must then match in full. If none contains it, the
        // loop stops at 25 and the comparison fails.
        int first = 1;
        while (first < 25 && testkit::RTrim(s.Row(first)).find(c.rows[0]) == std::string::npos) ++first;
        for (size_t i = 0; i < c.rows.size(); ++i)
            EXPECT_EQ(testkit::RTrim(s.Row(first + static_cast<int>(i))), c.rows[i]) << c.what;
        EXPECT_EQ(s.Row(25).substr(0, 10), "..........") << c.what;
        // The folder above the test's own is where ../OUT.TXT would have gone.
        EXPECT_FALSE(testkit::Exists(dir.path + "/../OUT.TXT")) << c.what;
    }
}

}  // namespace

namespace {

// A report sent to a printer port whose destination is pdf:FOLDER becomes one
// PDF file of its pages, with the report's text in it.
TEST(Vosk1Report, APrinterPortSetToPdfGetsTheReportAsAPdfFile) {
    // The text can only be read back with pdftotext, so without that tool the test is skipped, not
    // failed.
    if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) GTEST_SKIP() << "no pdftotext";
    testkit::TempDir dir;
    std::string bytes = outkit::LayoutBytes({FieldSpec("NAME", FieldKind::Text, 8)});
    testkit::WriteFile(dir / "EMP.AFF", bytes);
    Layout layout;
    DecodeLayout(bytes, layout);
    std::string data;
    for (const char* name : {"Adams", "Baker"}) data += RecordBuilder(layout).Put("NAME", name).bytes;
    testkit::WriteFile(dir / "EMP.DB", data);
    std::string run(8, '\xF0');
    // Staff list stands before .Data and is thus the page header; finding it in the PDF as well as
    // the names shows that more than the data lines arrived.
    testkit::WriteFile(dir / "NAMES.RPT", "File: EMP\r\nType: Lpt2:\r\nFields: NAME\r\n.Enddef\r\nStaff list\r\n.Data\r\n" +
                                               run + "\r\n.Enddata\r\n");
    // Nothing here creates the folder Reports, so the run has to make it.
    testkit::WriteFile(dir / "VOSK15.INI", "LPT2=pdf:Reports\n");
    testkit::WriteFile(dir / ".keys", "");
    testkit::RunResult r = testkit::Run({testkit::Bin("VOSK-1"), "NAMES"}, dir.path,
                                        {"VOSK_CONSOLE=headless", "VOSK_SCREEN=" + dir / ".snaps", "VOSK_KEYS=" + dir / ".keys",
                                         "VOSK_NOW=2026-03-15T10:00:00", "VOSK_HANDOVER="});
    EXPECT_EQ(r.status, 3) << r.out;
    // The name carries the date and time that VOSK_NOW sets, 10:00 as 1000, and ends in 0001.
    // Without the fixed clock the file could not be looked up by name.
    const std::string pdf = dir / "Reports/REPORT-2026-03-15-1000-0001.pdf";
    ASSERT_TRUE(testkit::Exists(pdf)) << testkit::Shell("ls -R " + testkit::Quote(dir.path));
    // The dash sends the text to standard output, and errors are joined to it so that a failed
    // check prints them. The checks ask only whether the words are there, not where on the page.
    std::string text = testkit::Shell("pdftotext " + testkit::Quote(pdf) + " - 2>&1");
    EXPECT_NE(text.find("Staff list"), std::string::npos) << text;
    EXPECT_NE(text.find("Adams"), std::string::npos) << text;
    EXPECT_NE(text.find("Baker"), std::string::npos) << text;
}

}  // namespace

namespace {

// One definition of 66-line pages (a heading exactly 80 columns wide, a
// column line, 70 names, a footer) run on the screen and to a file.
struct PagedList {
    testkit::TempDir dir;
    std::string heading;
    PagedList() {
        std::string bytes = outkit::LayoutBytes({FieldSpec("NAME", FieldKind::Text, 8)});
        testkit::WriteFile(dir / "EMP.AFF", bytes);
        Layout layout;
        DecodeLayout(bytes, layout);
        std::string data;
        for (int i = 1; i <= 70; ++i) data += RecordBuilder(layout).Put("NAME", "N" + std::to_string(i)).bytes;
        testkit::WriteFile(dir / "EMP.DB", data);
        heading = "Staff list" + std::string(62, ' ') + "Page " + std::string(3, '\xF0');
    }
    testkit::RunResult Run(const std::string& type, const std::string& keys) {
        testkit::WriteFile(dir / "NAMES.RPT", "File: EMP\r\nType: " + type + "\r\nPagesize: 66\r\nFields: Page\r\n"
                                              "Fields: NAME\r\n.Enddef\r\n" + heading + "\r\nName\r\n.Data\r\n" +
                                              std::string(8, '\xF0') + "\r\n.Enddata\r\n-- end of page --\r\n");
        testkit::WriteFile(dir / ".keys", keys);
        return testkit::Run({testkit::Bin("VOSK-1"), "NAMES"}, dir.path,
                            {"VOSK_CONSOLE=headless", "VOSK_SCREEN=" + dir / ".snaps", "VOSK_KEYS=" + dir / ".keys",
                             "VOSK_NOW=2026-03-15T10:00:00", "VOSK_HANDOVER="});
    }
};

// On the screen every stop shows report text and the prompt on the bottom
// row, never a screen of blanks (the blank lines that fill a printed page
// are left out), the 80-column heading takes one row, and each page starts
// with its heading on top.
TEST(Vosk1Report, AReportOnTheScreenStopsAtEveryScreenfulWithAPrompt) {
    PagedList list;
    std::string keys;
    for (int i = 0; i < 6; ++i) keys += "{Snap}x";
    list.Run("Scrn:", keys);
    std::vector<testkit::Snap> snaps = testkit::ReadSnaps(list.dir / ".snaps");
    // Page 1 (63 names) stops twice on its way and once at its end, before
    // page 2 starts.
    ASSERT_GE(snaps.size(), 4u);
    for (size_t k = 0; k < 3; ++k) {
        const testkit::Snap& s = snaps[k];
        EXPECT_EQ(testkit::Trim(s.Row(25)), "More: any key, Esc stops") << k;
        bool blank = true;
        for (int r = 1; r <= 24; ++r) blank = blank && testkit::Trim(s.Row(r)).empty();
        EXPECT_FALSE(blank) << k;
    }
    EXPECT_EQ(snaps[0].Row(1), "Staff list" + std::string(62, ' ') + "Page  1 ");
    EXPECT_EQ(testkit::Trim(snaps[0].Row(2)), "Name");
    EXPECT_EQ(testkit::Trim(snaps[0].Row(3)), "N1");
    EXPECT_EQ(testkit::Trim(snaps[0].Row(24)), "N22");
    EXPECT_EQ(testkit::Trim(snaps[1].Row(24)), "N46");
    // The footer follows the last name of the page directly; the next page
    // starts on a cleared screen.
    const testkit::Snap& endOfPage = snaps[2];
    EXPECT_EQ(testkit::Trim(endOfPage.Row(24)), "-- end of page --");
    EXPECT_EQ(testkit::Trim(endOfPage.Row(23)), "N63");
    EXPECT_EQ(snaps[3].Row(1), "Staff list" + std::string(62, ' ') + "Page  2 ");
    EXPECT_EQ(testkit::Trim(snaps[3].Row(3)), "N64");
    EXPECT_EQ(testkit::Trim(snaps[3].Row(10)), "-- end of page --");
}

// The same report to a file keeps every byte: pages of exactly 66 lines.
TEST(Vosk1Report, AReportToAFileKeepsItsPagesOfBlankLines) {
    PagedList list;
    list.Run("NAMES.TXT", "");
    const std::string text = testkit::ReadFile(list.dir / "NAMES.TXT");
    std::string expected;
    // A page: the heading, the column line, at most 63 names, blank lines
    // and the footer.
    for (int page = 1; page <= 2; ++page) {
        expected += "Staff list" + std::string(62, ' ') + "Page  " + std::to_string(page) + " \r\nName\r\n";
        const int first = 1 + 63 * (page - 1), last = std::min(70, 63 * page);
        for (int i = first; i <= last; ++i) expected += Pad("N" + std::to_string(i), 8) + "\r\n";
        for (int i = last - first + 1; i < 63; ++i) expected += "\r\n";
        expected += "-- end of page --\r\n";
    }
    EXPECT_EQ(text, expected);
}

}  // namespace
