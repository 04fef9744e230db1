// The main program in real terminals (tmux): the opening picture and the
// main screen, the F1 help box, a missing library, two sessions on one
// practice folder, and the clients command typed as a user would.
#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "../support/TESTKIT.h"

namespace {

using testkit::Tmux;

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A new practice folder made by vosk-practice, as an office would make one.
struct Practice {
    testkit::TempDir dir;
    std::string path;
    Practice() {
        path = dir / "office";
        testkit::Run({testkit::Bin("vosk-practice"), "new", path}, dir.path, {});
    }
    std::string Read(const std::string& name) const { return testkit::ReadFile(path + "/" + name); }
};

// VOSK15 started in a folder, on the virtual clock's date.
void StartIn(Tmux& t, const std::string& folder) {
    t.Start("sh -c " + testkit::Quote("cd " + testkit::Quote(folder) + " && exec " +
                                      testkit::Quote(testkit::Bin("VOSK15"))));
}

bool Shows(const Tmux& t, const std::string& text, int timeoutMs = 8000) { return t.WaitForText(text, timeoutMs); }

// The screen with its colours, once it has stopped changing, without the
// seconds of the clock.
std::string Settled(const Tmux& t) {
    std::string last = t.Capture("-e");
    for (int i = 0; i < 40; ++i) {
        Sleep(100);
        std::string now = t.Capture("-e");
        if (now == last) break;
        last = now;
    }
    std::vector<std::string> lines = testkit::Lines(last);
    std::string out;
    for (size_t r = 0; r < lines.size(); ++r) {
        std::string line = lines[r];
        if (r == 23) {
            size_t at = line.rfind(':');
            if (at != std::string::npos && at >= 5) line.replace(at - 5, 8, "hh:mm:ss");
        }
        out += line + "\n";
    }
    return out;
}

bool PastOpening(const Tmux& t) {
    if (!Shows(t, "Release 1.5")) return false;
    t.Send("Enter");
    return t.WaitFor([](const std::string& s) { return s.find("Copyright") != std::string::npos &&
                                                      s.rfind(" \u2261  File Maintance", 0) == 0; });
}

struct VoskTmux : ::testing::Test {
    void SetUp() override {
        if (!testkit::HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    }
};

TEST_F(VoskTmux, OpeningPictureMainScreenAndMenuHelp) {
    Practice office;
    Tmux t;
    StartIn(t, office.path);
    ASSERT_TRUE(Shows(t, "Release 1.5")) << t.Capture();
    // The opening picture waits for a key: no menu bar yet.
    Sleep(300);
    EXPECT_EQ(t.Capture().find("File Maintance"), std::string::npos) << t.Capture();
    ASSERT_TRUE(PastOpening(t)) << t.Capture();
    EXPECT_TRUE(Shows(t, "Company"));

    // F1 on "Backup Data Files...": its help box; a key takes it away and
    // leaves the screen exactly as it was.
    t.Send("Right");
    ASSERT_TRUE(Shows(t, "Backup Data Files..."));
    std::string before = Settled(t);
    t.Send("F1");
    ASSERT_TRUE(Shows(t, "Copies every data file")) << t.Capture();
    t.Send("Space");
    ASSERT_TRUE(t.WaitFor([](const std::string& s) { return s.find("Copies every data file") == std::string::npos; }));
    EXPECT_EQ(Settled(t), before);
    // The menu goes on: Quit.
    t.Send("End");
    t.Send("Enter");
    EXPECT_TRUE(testkit::WaitUntil([&] { return t.Dead(); }));
}

TEST_F(VoskTmux, AMissingLibraryGivesOneLineAndEnds) {
    testkit::TempDir empty;
    Tmux t;
    // A shell around the program shows how it ended and keeps the pane.
    t.Start("sh -c " + testkit::Quote("cd " + testkit::Quote(empty.path) + "; " +
                                      testkit::Quote(testkit::Bin("VOSK15")) + "; echo EXIT=$?; sleep 30"));
    ASSERT_TRUE(Shows(t, "EXIT=1")) << t.Capture();
    int lines = 0;
    for (const std::string& line : t.Screen())
        if (!testkit::Trim(line).empty() && line.find("EXIT=") == std::string::npos) ++lines;
    EXPECT_EQ(lines, 1) << t.Capture();
    EXPECT_NE(t.Capture().find(" There Was a Problem With The Application Library"), std::string::npos);
}

TEST_F(VoskTmux, TwoSessionsOnOnePracticeFolder) {
    Practice office;
    testkit::WriteFile(office.path + "/INVTERM.DB", " NNet 30" + std::string(29, ' '));
    // A backup for the restore below.
    testkit::Run({testkit::Bin("BUA")}, office.path, {});

    Tmux first("vosk-one"), second("vosk-two");
    StartIn(first, office.path);
    StartIn(second, office.path);
    ASSERT_TRUE(PastOpening(first));
    ASSERT_TRUE(PastOpening(second));
    // The first session is in "Invoice Terms Codes.....".
    first.Send("Right Right Down Enter");
    ASSERT_TRUE(Shows(first, "Terms text")) << first.Capture();
    // The second one's same command meets the first's lock.
    second.Send("Right Right Down Enter");
    ASSERT_TRUE(Shows(second, "File in use")) << second.Capture();
    EXPECT_TRUE(Shows(second, "INVTERM.DB"));
    second.Send("Enter");
    ASSERT_TRUE(second.WaitFor([](const std::string& s) { return s.find("File in use") == std::string::npos; }));
    EXPECT_EQ(second.Capture().find("Terms text"), std::string::npos);

    // The restore refuses while the command is open elsewhere.
    second.Send("Left Down Enter");
    ASSERT_TRUE(Shows(second, "Number of the backup to restore")) << second.Capture();
    second.Literal("1");
    second.Send("Enter");
    ASSERT_TRUE(Shows(second, "(Y/N)"));
    second.Literal("y");
    second.Send("Enter");
    ASSERT_TRUE(Shows(second, "Nothing was restored.")) << second.Capture();
    EXPECT_TRUE(Shows(second, "INVTERM.DB is in use"));
    second.Send("Enter");
    // The main program says that REA did not finish, and waits for a key.
    ASSERT_TRUE(Shows(second, "REA did not finish its work")) << second.Capture();
    second.Send("Enter");
    ASSERT_TRUE(Shows(second, "Restore Data Files.."));

    // Once the first has left the command, the second runs it normally.
    first.Send("Escape");
    ASSERT_TRUE(first.WaitFor([](const std::string& s) { return s.find("Terms text") == std::string::npos; }));
    second.Send("Right Home Down Enter");
    ASSERT_TRUE(Shows(second, "Terms text")) << second.Capture();
    second.Literal("DDue on receipt");
    second.Send("F3");
    Sleep(300);
    second.Send("Escape");
    ASSERT_TRUE(testkit::WaitUntil([&] { return office.Read("INVTERM.DB").size() == 2u * 37; }));
    EXPECT_EQ(office.Read("INVTERM.DB"), " NNet 30" + std::string(29, ' ') + " DDue on receipt" + std::string(21, ' '));
}

TEST_F(VoskTmux, AClientTypedWithNotes) {
    Practice office;
    Tmux t;
    StartIn(t, office.path);
    ASSERT_TRUE(PastOpening(t));
    t.Send("Right Right Right Right Down Enter");
    ASSERT_TRUE(Shows(t, "Client since")) << t.Capture();
    // Client since 03-01-1998, account, type I from its list, the name.
    t.Literal("030198");
    t.Literal("KL01");
    t.Literal("i");
    ASSERT_TRUE(Shows(t, "Individual")) << t.Capture();
    t.Send("Enter");
    Sleep(200);
    t.Literal("kline, karen");
    // Down to the notes: Tab through the fields between.
    for (int i = 0; i < 17; ++i) t.Send("Tab");
    ASSERT_TRUE(t.WaitFor([](const std::string&) { return true; }));
    Sleep(300);
    t.Literal("Brings her papers in March.");
    t.Send("Enter");
    t.Literal("Prefers phone calls.");
    Sleep(300);
    t.Send("F3");
    ASSERT_TRUE(testkit::WaitUntil([&] { return office.Read("CLIENT.DB").size() == 215u; })) << t.Capture();
    t.Send("Escape");
    std::string record = office.Read("CLIENT.DB");
    EXPECT_EQ(record.substr(3, 4), "KL01");
    EXPECT_EQ(record.substr(7, 1), "I");
    EXPECT_EQ(record.substr(8, 12), "Kline, Karen");
    // The note is the first in CLIENT.NOT: its position is 1.
    EXPECT_EQ(testkit::Hex(record.substr(195, 4)), "01000000");
    std::string notes = office.Read("CLIENT.NOT");
    ASSERT_GE(notes.size(), 2u);
    size_t length = static_cast<unsigned char>(notes[0]) | (static_cast<unsigned char>(notes[1]) << 8);
    EXPECT_EQ(notes.size(), length + 2);
    EXPECT_NE(notes.find("Brings her papers in March."), std::string::npos) << notes;
    EXPECT_NE(notes.find("Prefers phone calls."), std::string::npos) << notes;
    EXPECT_EQ(office.Read("CLIENT.NDX"), std::string("\x01\0\0\0KL01", 8) + "Kline, Karen" + std::string(14, ' '));
}

}  // namespace
