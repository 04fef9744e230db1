// The report program run inside the test's own process: a run that ends
// early (an error shown, the closing line, a key) returns to its caller as
// a run that goes to its end does, leaving no files open and no sort files
// behind, so that run after run can be made in one process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "../report-kit/REPORTKIT.h"
#include "FILES.h"
#include "KEYBOARD.h"
#include "RPTRUN.h"
#include "SCREEN.h"

using namespace testkit;
using namespace reportkit;

namespace {

const char* kForms = R"(
form CLIENT
  data
  field STATUS Text      3 2     store 1 protect -1
  field NAME   Text      4 20-39
end
)";

struct InProcessRun : ::testing::Test {
    TempDir dir;
    std::string old;
    void SetUp() override {
        UseHeadlessConsole("2026-03-15T10:00:00");
        ASSERT_EQ(BuildLayouts(dir.path, kForms, {"CLIENT"}), "");
        char buf[4096];
        old = getcwd(buf, sizeof buf);
        ASSERT_EQ(chdir(dir.path.c_str()), 0);
    }
    void TearDown() override {
        ::unsetenv("VOSK_STRING_SPACE");
        EXPECT_EQ(chdir(old.c_str()), 0);
    }
    // One run of VOSK-1 with keys waiting: the report takes one between
    // records (12 here), the closing line the next.
    static int Run(const std::string& tail) {
        ConsoleOpen();
        StuffKeys(std::string(15, 'x'));
        return RunReportProgram(tail);
    }
};

void Definition(const std::string& name, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    WriteFile(name, text);
}

TEST_F(InProcessRun, RunsEndedEarlyAndRunsToTheEndFollowOneAnother) {
    Layout client = LoadFixtureLayout("CLIENT.AFF");
    std::vector<std::string> names = {"WEST", "ADAMS", "MILLER", "BAKER", "YOUNG", "CLARK",
                                      "EVANS", "HILL", "DAVIS", "FOXX", "GRANT", "IRWIN"};
    std::string data;
    for (const std::string& n : names) data += RecordBuilder(client).Put("NAME", n).bytes;
    WriteFile("CLIENT.DB", data);
    // Sorted in several passes through sort files; the second definition
    // ends the run after its sort, at a field name the layout lacks.
    ::setenv("VOSK_STRING_SPACE", "5100", 1);
    Definition("SORTED.RPT", {"File: CLIENT", "Type: Lpt2:", "Fields: NAME Sorted", ".Enddef", ".Data",
                              "\xF0\xF0\xF0\xF0"});
    Definition("BADCOL.RPT", {"File: CLIENT", "Type: Lpt2:", "Fields: NAME Sorted", "Fields: TOWN", ".Enddef",
                              ".Data", "\xF0\xF0\xF0\xF0"});
    std::sort(names.begin(), names.end());
    std::string expected;
    // A printer port gets CR LF line ends.
    for (const std::string& n : names) expected += n.substr(0, 4) + "\r\n";
    for (int round = 1; round <= 2; ++round) {
        for (const char* tail : {"NOSUCH", "BADCOL"}) {
            EXPECT_EQ(Run(tail), 0) << tail << " round " << round;
            EXPECT_TRUE(ListFiles("$QPass*.Tmp").empty()) << tail << " round " << round;
        }
        std::remove("LPT2.PRN");
        EXPECT_EQ(Run("SORTED"), 0) << "round " << round;
        EXPECT_EQ(ReadFile("LPT2.PRN"), expected) << "round " << round;
        EXPECT_TRUE(ListFiles("$QPass*.Tmp").empty()) << "round " << round;
    }
}

}  // namespace
