// The eleven reports of the report menus, run by VOSK-1 on the headless
// console over a small practice: the definitions and layouts are the
// library's as built, the records are written through those layouts.  Each
// report is sent to a file; the test checks which records it lists, in what
// order, its group and report totals, and that every page has 66 lines.
#include <gtest/gtest.h>

#include <cstdlib>

#include "REPORTDATA.h"

using reportdata::CheckOrder;
using reportdata::LibraryDir;

namespace {

struct Practice : reportdata::Practice {
    // Runs the report with its output sent to OUT.TXT; returns the file.
    // formKeys: what is typed on the report's criteria form, if it has one.
    std::string Run(const std::string& report, std::string* screen = nullptr, const std::string& formKeys = "") {
        ::unlink((dir / "OUT.TXT").c_str());
        testkit::WriteFile(dir / ".keys", "{Enter}OUT.TXT{Enter}" + formKeys + "{Wait 100}{Snap}");
        testkit::RunResult r = testkit::Run(
            {testkit::Bin("VOSK-1"), report}, dir.path,
            {"VOSK_CONSOLE=headless", "VOSK_SCREEN=" + dir / ".snaps", "VOSK_KEYS=" + dir / ".keys",
             "VOSK_NOW=2026-03-15T10:00:00", "VOSK_HANDOVER="});
        if (screen != nullptr) {
            std::vector<testkit::Snap> snaps = testkit::ReadSnaps(dir / ".snaps");
            screen->clear();
            if (!snaps.empty())
                for (int row = 1; row <= snaps[0].rows; ++row) *screen += snaps[0].Row(row) + "\n";
        }
        return testkit::ReadFile(dir / "OUT.TXT");
    }
};

struct Expected {
    const char* report;
    std::vector<std::string> inOrder;  // texts that appear, in this order
    std::vector<std::string> absent;   // texts that do not appear
    std::string formKeys = "";         // typed on the criteria form
};

const Expected kExpected[] = {
    {"EMPLOY1",
     {"03-15-2026", "Employee Information List", "Page  1", "Baker, Tom", "0001", "987-65-4321", "06-01-2015",
      "Garcia, Luis", "Miller, Ann", "12 Elm Street", "Austin", "TX", "78701-0203"},
     {}},
    {"EMPLOY2", {"0001 Baker, Tom", "01", "120.00", "0003 Garcia, Luis", "65.50", "30.00", "0002 Miller, Ann", "85.00",
                 "40.00"},
     {"%"}},
    {"EMPLOY3",
     {"Employee 0001  Baker, Tom", "03-02-2026", "03-04-2026", "Total for the employee", "1.75", "210.00",
      "Employee 0002  Miller, Ann", "03-01-2026", "03-03-2026", "03-05-2026", "Total for the employee", "8.00",
      "500.00", "All employees", "9.75", "710.00"},
     {}},
    {"CLIENT1", {"C101", "Adams, Mary", "111-22-3333", "05-06-1970", "C102", "Lopez, Ana", "C100", "Young, Paul",
                 "Spouse: Young, Rita"},
     {}},
    {"CLIENT2", {"Adams, Mary", "(512) 555-0101", "4 Main St", "Austin", "TX 78702", "Lopez, Ana", "Tulsa",
                 "Young, Paul", "Dallas"},
     {}},
    // Not finished, by due date; no due date first.
    {"RET1", {"1006", "03-01-2026  1003", "03-20-2026  1002", "03-25-2026  1005", "04-15-2026  1001"}, {"1004"}},
    {"RET2", {"03-01-2026  1003", "03-20-2026  1002", "03-25-2026  1005"}, {"1001", "1004", "1006"}},
    // Each status code with its meaning from the status table.
    {"RET3", {"Status code F  Filed, waiting for acceptance", "1004", "Status code M  Needs more information", "1002",
              "1005", "1006", "Status code R  Papers received", "1003", "Status code W  Work in progress", "1001"},
     {}},
    // By client, then by return number.
    {"RET4", {"Adams, Mary", "1002", "Adams, Mary", "1006", "Lopez, Ana", "1005", "Income tax return 2025"},
     {"1001", "1003", "1004"}},
    {"INV1", {"03-11-2026  1002", "1,212.50", "1,288.28", "03-12-2026  1001", "247.50", "Total pending", "1,460.00",
              "1,535.78"},
     {"1003", "1004"}},
    // Printed invoices dated within the range typed on the form, both ends
    // included; an empty end leaves that side open.
    {"INV2", {"Invoices of 03-10-2026", "1003", "90.00", "1004", "300.00",
              "318.75", "Total of the day", "390.00", "408.75", "All printed invoices", "390.00", "408.75"},
     {"1001", "1002", "1005", "1006"},
     "0303202603102026{F2}"},
    {"INV2", {"Invoices of 03-02-2026", "1005", "150.00", "Invoices of 03-10-2026", "1003", "1004",
              "All printed invoices", "540.00", "558.75"},
     {"1001", "1002", "1006"},
     "{Tab}03102026{F2}"},
};

TEST(ShippedReports, EachReportListsWhatItsTitlePromises) {
    Practice p;
    if (!p.complete) GTEST_SKIP() << "the library in " << LibraryDir() << " has not got the data forms' layouts";
    for (const Expected& x : kExpected) {
        std::string screen;
        std::string out = p.Run(x.report, &screen, x.formKeys);
        // VOSK_REPORTS_OUT=FOLDER keeps the files, to look at them.
        if (const char* keep = std::getenv("VOSK_REPORTS_OUT"))
            testkit::WriteFile(std::string(keep) + "/" + x.report + ".TXT", out);
        ASSERT_FALSE(out.empty()) << x.report << " wrote nothing; the screen was:\n" << screen;
        EXPECT_EQ(CheckOrder(out, x.inOrder), "") << x.report << ":\n" << out;
        for (const std::string& t : x.absent)
            EXPECT_EQ(out.find(t), std::string::npos) << x.report << " lists " << t << ":\n" << out;
        // Whole pages of 66 lines, each line ended by CR LF, none wider than 80.
        size_t lines = 0, start = 0;
        for (size_t at; (at = out.find("\r\n", start)) != std::string::npos; start = at + 2, ++lines)
            EXPECT_LE(at - start, 80u) << x.report << " line " << lines + 1;
        EXPECT_EQ(start, out.size()) << x.report << ": text after the last line end";
        EXPECT_EQ(lines % 66, 0u) << x.report << ": " << lines << " lines";
        EXPECT_GT(lines, 0u);
    }
}

}  // namespace
