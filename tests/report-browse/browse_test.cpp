// The browse table of VOSK-1 on the headless console: the frame and rows of
// a narrow table, the keys of both modes (the window mode forced by a small
// string space gives the same screens as the all-rows mode), choice columns
// counting live records, the blank date and the missing choices file.
#include <gtest/gtest.h>

#include "../report-kit/REPORTKIT.h"

using namespace testkit;
using namespace reportkit;

namespace {

const char* kForms = R"(
form CLIENT
  data
  field STATUS Text         3 2     store 1 protect -1
  field NAME   Text         4 20-27
  field AMOUNT Money        5 20-27
  field KIND   ChoiceNumber 6 20-22 link KINDS LABEL
  field SINCE  Date         7 20-29
end
form KINDS
  data
  field STATUS Text 3 2 store 1 protect -1
  field LABEL  Text 4 20-39
end
)";

const std::string kHelp = "  Use:   Home  End  PgUp  PgDn  Arrows  Ctrl-Arrows  Shift-Arrows  Esc to quit  ";

struct BrowseTest : ::testing::Test {
    TempDir dir;
    Layout client, kinds;
    void SetUp() override {
        ASSERT_EQ(BuildLayouts(dir.path, kForms, {"CLIENT", "KINDS"}), "");
        client = LoadFixtureLayout(dir / "CLIENT.AFF");
        kinds = LoadFixtureLayout(dir / "KINDS.AFF");
        // The first kind is deleted: choice 1 is the second record.
        WriteFile(dir / "KINDS.DB", RecordBuilder(kinds).Put("LABEL", "OLD").Deleted().bytes +
                                        RecordBuilder(kinds).Put("LABEL", "PERSONAL").bytes +
                                        RecordBuilder(kinds).Put("LABEL", "BUSINESS").bytes);
        WriteFile(dir / "CLIBROWS.RPT", "File: CLIENT\r\nType: Browse\r\nFields: NAME\r\nFields: AMOUNT\r\n"
                                        "Fields: KIND\r\nFields: SINCE\r\n.Enddef\r\n");
    }
    void WriteClients(int n) {
        std::string data;
        for (int i = 1; i <= n; ++i)
            data += RecordBuilder(client)
                        .Put("NAME", "C" + std::to_string(i))
                        .PutDouble("AMOUNT", i * 1.5)
                        .PutInt("KIND", static_cast<int16_t>(i % 3))
                        .PutInt("SINCE", static_cast<int16_t>(i == 2 ? -32764 : DateToDays("03-01-2026") + i))
                        .bytes;
        WriteFile(dir / "CLIENT.DB", data);
    }
    std::vector<Snap> Browse(const std::string& keys, const std::vector<std::string>& extraEnv = {}) {
        WriteFile(dir / ".keys", keys);
        std::vector<std::string> env = {"VOSK_CONSOLE=headless", "VOSK_SCREEN=" + dir / ".snaps",
                                        "VOSK_NOW=2026-03-15T10:00:00", "VOSK_HANDOVER=", "VOSK_KEYS=" + dir / ".keys"};
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        RunResult r = testkit::Run({Bin("VOSK-1"), "CLIBROWS"}, dir.path, env);
        EXPECT_EQ(r.status, 0) << r.out;
        return ReadSnaps(dir / ".snaps");
    }
};

TEST_F(BrowseTest, ThreeMatchesInANarrowTable) {
    WriteClients(3);
    // Right walks to the start of the last column and stops there; Home on
    // the first page brings the offset back.
    std::vector<Snap> s = Browse("{Wait 200}{Snap}{Right}{Right}{Right}{CtrlRight}{CtrlRight}{CtrlRight}{CtrlRight}"
                                 "{Right}{Snap}{CtrlLeft}{Snap}{Home}{Snap}{Esc}{Enter}");
    ASSERT_GE(s.size(), 4u);
    const Snap& a = s[0];
    // Columns: NAME 8, AMOUNT 8, KIND 3, SINCE 10 wide; the table is 42 wide.
    std::vector<std::string> want = {
        "    NAME      AMOUNT   KIND     SINCE",
        "╓──────────┬──────────┬─────┬────────────╖",
        "║ C1       │     1.50 │ PER │ 03-02-2026 ║",
        "║ C2       │     3.00 │ BUS │   -  -19   ║",
        "║ C3       │     4.50 │     │ 03-04-2026 ║",
    };
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(RTrim(a.Row(static_cast<int>(i) + 1)), want[i]) << i + 1;
    for (int r = 6; r <= 23; ++r)
        EXPECT_EQ(RTrim(a.Row(r)), "║          │          │     │            ║") << r;
    EXPECT_EQ(RTrim(a.Row(24)), "╙──────────┴──────────┴─────┴────────────╜");
    EXPECT_EQ(a.Row(25), kHelp);
    EXPECT_EQ(a.Text(3, 43, 38), std::string(38, ' ')) << "right of the table is blank";
    EXPECT_EQ(a.Attr(1, 1), 75);
    EXPECT_EQ(a.Attr(3, 2), 30);
    // At the start of the last column (character 30).
    EXPECT_EQ(RTrim(s[1].Row(3)), "│ 03-02-2026 ║");
    EXPECT_EQ(RTrim(s[2].Row(3)), "│ PER │ 03-02-2026 ║");
    EXPECT_EQ(s[3].Row(3), a.Row(3));
}

TEST_F(BrowseTest, TheWindowModeShowsWhatTheAllRowsModeShows) {
    WriteClients(30);
    // Each pause of the virtual clock before a key is one idle moment: two
    // rows formatted (F9 does nothing in the table).
    std::string idle;
    for (int i = 0; i < 20; ++i) idle += "{Wait 60}{F9}";
    const std::string keys = idle + "{Snap}{PgDn}" + idle + "{Snap}{Down}" + idle + "{Snap}{Up}" + idle + "{Snap}{End}" +
                             idle + "{Snap}{Home}" + idle + "{Snap}{PgDn}" + idle + "{PgUp}" + idle + "{Snap}{Esc}{Enter}";
    std::vector<Snap> all = Browse(keys);
    std::vector<Snap> window = Browse(keys, {"VOSK_STRING_SPACE=2500"});
    ASSERT_EQ(all.size(), 7u);
    ASSERT_EQ(window.size(), 7u);
    // First shown after PgDn: 30 - 21 + 1 = 10; Down at the end stays; Up 9.
    const char* top[] = {"C1", "C10", "C10", "C9", "C10", "C1", "C1"};
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(all[i].Text(3, 3, 3), std::string(top[i]) + (std::string(top[i]).size() == 2 ? " " : ""))
            << "snap " << i;
        for (int r = 1; r <= 25; ++r) EXPECT_EQ(window[i].Row(r), all[i].Row(r)) << "snap " << i << " row " << r;
    }
    EXPECT_EQ(RTrim(all[1].Row(23)), "║ C30      │    45.00 │     │ 03-31-2026 ║");
}

TEST_F(BrowseTest, AMissingChoicesFileEndsTheProgramAfterItsMessage) {
    WriteClients(3);
    ::unlink((dir / "KINDS.DB").c_str());
    std::vector<Snap> s = Browse("{Snap}{Enter}");
    ASSERT_EQ(s.size(), 1u);
    bool found = false;
    for (int r = 1; r <= 24; ++r) {
        if (RTrim(s[0].Row(r)) != "I can't find the choices file: KINDS.DB") continue;
        found = true;
        EXPECT_EQ(RTrim(s[0].Row(r + 1)), "Press any key to bail out and try again");
    }
    EXPECT_TRUE(found);
}

}  // namespace
