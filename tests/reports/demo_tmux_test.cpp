// The eleven reports of the report menus, each chosen from the main
// program's menu in tmux on a demo practice (vosk-practice new --demo) and
// sent to a file from the report program's destination dialog.  One session
// runs them all: every file must hold its heading and lines of the demo
// data, placed as the demo's day (VOSK_NOW) puts them.
#include <gtest/gtest.h>

#include "REPORTDATA.h"

namespace {

constexpr const char* kNow = "2026-03-02T10:00:00";  // the demo's day

struct MenuReport {
    int menu, item;        // Reports menu item (1 .. 4), then its sub-menu item
    const char* file;      // the report's file in the practice
    const char* from;      // the dates typed on the criteria form, if any
    const char* to;
    std::vector<std::string> inOrder;  // texts in this order
    std::vector<std::string> absent;   // texts that must not appear
};

// Demo dates from 03-02-2026: returns 0004 (due 02-20, filed), 0005 (due
// 02-25, status M), 0009 (due 03-04, status M), 0015 (due 03-15, the last
// within 14 days), 0016 (due 03-20); invoices of 0001 (01-12, printed),
// 0002 (01-30, printed), 0003 (02-09) and 0004 (02-20) pending.
const std::vector<MenuReport> kReports = {
    {1, 1, "EMPLOY1.TXT", nullptr, nullptr,
     {"Employee Information List", "Okafor, Grace", "2210 NE Brazee St", "Pham, Daniel", "Rossi, Claire"}, {}},
    {1, 2, "EMPLOY2.TXT", nullptr, nullptr, {"Employee Billing Rates", "E01  Okafor, Grace", "E02  Pham, Daniel"}, {}},
    {1, 3, "EMPLOY3.TXT", nullptr, nullptr,
     {"Employee Production", "Employee E01   Okafor, Grace", "Total for the employee", "Employee E02   Pham, Daniel",
      "Employee E03   Rossi, Claire", "All employees"},
     {}},
    {2, 1, "CLIENT1.TXT", nullptr, nullptr,
     {"Client List for IRS Purposes", "1001  Alvarez, Maria", "Spouse: Alvarez, Jorge", "1827 SE Larch Ave"}, {}},
    {2, 2, "CLIENT2.TXT", nullptr, nullptr, {"Client Address List", "Alvarez, Maria", "(503) 555-0112", "Lindqvist, Oskar"}, {}},
    {3, 1, "RET1.TXT", nullptr, nullptr, {"Active Returns", "02-20-2026  0004", "02-25-2026  0005", "05-16-2026  0020"},
     {"0001", "0002", "0003"}},
    {3, 2, "RET2.TXT", nullptr, nullptr, {"Urgent Returns", "02-20-2026  0004", "03-04-2026  0009", "03-15-2026  0015"},
     {"0001", "0016", "0020"}},
    {3, 3, "RET3.TXT", nullptr, nullptr, {"Returns By Status", "Status code C", "0001", "Status code M", "0005", "0009"}, {}},
    {3, 4, "RET4.TXT", nullptr, nullptr, {"Need More Information", "Dawson, Priya", "0005", "Huang, Wei", "0009"},
     {"0004", "0006", "0016"}},
    {4, 1, "INV1.TXT", nullptr, nullptr, {"Invoices Pending", "02-09-2026  0003", "02-20-2026  0004", "Total pending"},
     {"0001", "0002"}},
    {4, 2, "INV2.TXT", "01012026", "01202026",
     {"Invoices of 01-12-2026", "0001", "All printed invoices"},
     {"0002", "0003", "0004"}},
};

TEST(DemoReportsFromTheMenu, EachWritesItsReportToAFile) {
    testkit::TempDir tmp;
    const std::string dir = tmp / "demo";
    testkit::RunResult made = testkit::Run({testkit::Bin("vosk-practice"), "new", dir, "--demo"}, tmp.path,
                                           {"VOSK_NOW=" + std::string(kNow), "VOSK_CONSOLE="});
    ASSERT_EQ(made.status, 0) << made.out;
    if (!testkit::Exists(dir + "/RETINP.DB")) GTEST_SKIP() << "no demo data: " << made.out;

    testkit::Tmux tmux;
    tmux.Start("sh -c " + testkit::Quote("cd " + testkit::Quote(dir) + " && VOSK_NOW=" + kNow + " exec " +
                                         testkit::Quote(testkit::Bin("VOSK15"))));
    // The Reports menu and its sub-menus keep their last choice: after a
    // report the Reports menu is open again on the same item.
    ASSERT_TRUE(reportdata::OpenReportsMenu(tmux)) << tmux.Capture();
    int menu = 1, item = 0;
    for (const MenuReport& r : kReports) {
        ASSERT_TRUE(tmux.WaitForText("Invoice........")) << r.file << "\n" << tmux.Capture();
        for (; menu < r.menu; ++menu, item = 0) tmux.Send("Down");
        tmux.Send("Enter");
        for (item = item == 0 ? 1 : item; item < r.item; ++item) tmux.Send("Down");
        tmux.Send("Enter");
        ASSERT_TRUE(tmux.WaitForText("Send To File")) << r.file << "\n" << tmux.Capture();
        tmux.Send("Enter");
        ASSERT_TRUE(tmux.WaitForText("Send Report to File:")) << r.file << "\n" << tmux.Capture();
        tmux.Literal(r.file);
        tmux.Send("Enter");
        if (r.from != nullptr) {
            ASSERT_TRUE(tmux.WaitForText("F2 Read the form")) << r.file << "\n" << tmux.Capture();
            // A whole date moves on to the next field by itself.
            tmux.Literal(r.from);
            tmux.Literal(r.to);
            tmux.Send("F2");
        }
        ASSERT_TRUE(tmux.WaitForText("Press any Key To Return")) << r.file << "\n" << tmux.Capture();
        tmux.Send("Space");
    }
    ASSERT_TRUE(tmux.WaitForText("Invoice........")) << tmux.Capture();
    EXPECT_FALSE(tmux.Dead());

    for (const MenuReport& r : kReports) {
        std::string out = testkit::ReadFile(dir + "/" + r.file);
        ASSERT_FALSE(out.empty()) << r.file;
        EXPECT_EQ(reportdata::CheckOrder(out, r.inOrder), "") << r.file << ":\n" << out;
        for (const std::string& t : r.absent)
            EXPECT_EQ(out.find(t), std::string::npos) << r.file << " lists " << t << ":\n" << out;
    }
}

}  // namespace
