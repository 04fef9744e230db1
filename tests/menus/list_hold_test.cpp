// Holding the left button on the frame just above or below a scrolling list
// steps the selection, at the auto-repeat pace, whether the press began on a
// list row or on the frame itself.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "../support/TESTKIT.h"

namespace {

struct Result {
    int status = -1;
    std::map<std::string, std::string> values;
};

Result RunList(const std::string& kind, int choice, const std::string& script) {
    testkit::TempDir dir;
    Result r;
    if (dir.path.empty()) {
        ADD_FAILURE() << "no temporary folder";
        return r;
    }
    std::string names;
    for (const char* n : {"Adams", "Baker", "Brown", "Carter", "Davis", "Evans", "Foster", "Green",
                          "Harris", "Irwin"})
        names += std::string(n) + "\n";
    testkit::WriteFile(dir.path + "/entries.txt", names);
    testkit::WriteFile(dir.path + "/keys.txt", script);
    const std::string command =
        "VOSK_CONSOLE=headless VOSK_KEYS=" + testkit::Quote(dir.path + "/keys.txt") +
        " VOSK_SCREEN=" + testkit::Quote(dir.path + "/screen.txt") +
        " VOSK_NOW=2024-01-15T10:00:00 " + testkit::Quote(testkit::Bin("list_hold_driver")) + " " +
        kind + " " + testkit::Quote(dir.path + "/entries.txt") + " " + std::to_string(choice) +
        " " + testkit::Quote(dir.path + "/result.txt");
    testkit::Shell(command, &r.status);
    for (const std::string& line : testkit::Lines(testkit::ReadFile(dir.path + "/result.txt"))) {
        size_t eq = line.find('=');
        if (eq != std::string::npos) r.values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return r;
}

// Ten entries from row 13, five visible rows: the top border is row 12, the
// bottom border row 18.  The pick list's steps come every 0.05 s after
// 0.2 s; the main program's menu counts ticks (first step after more than
// five, then one after more than one).
TEST(ListBoxFrameHold, StepsTheSelection) {
    struct Case {
        const char* name;
        const char* kind;
        int choice;
        const char* script;
        const char* expected;
    } cases[] = {
        {"pick list, held on the bottom border", "lookup", 1,
         "{Press 18 30}{Wait 250}{F9}{Wait 60}{F9}{Release 18 30}{Enter}", "3"},
        {"pick list, held on the top border", "lookup", 10,
         "{Press 12 30}{Wait 250}{F9}{Wait 60}{F9}{Release 12 30}{Enter}", "8"},
        {"pick list, a short click on the border", "lookup", 1, "{Click 18 30}{Wait 300}{Enter}",
         "1"},
        {"menu, held on the bottom border", "menu", 1,
         "{Press 18 30}{Wait 400}{F9}{Wait 150}{F9}{Release 18 30}{Enter}", "3"},
        {"report menu, held on the top border", "rmenu", 10,
         "{Press 12 30}{Wait 250}{F9}{Wait 60}{F9}{Release 12 30}{Enter}", "8"},
    };
    for (const Case& c : cases) {
        Result r = RunList(c.kind, c.choice, c.script);
        EXPECT_EQ(r.status, 0) << c.name;
        EXPECT_EQ(r.values["key"], "13") << c.name;
        EXPECT_EQ(r.values["choice"], c.expected) << c.name;
        EXPECT_EQ(r.values["restored"], "1") << c.name;
    }
}

}  // namespace
