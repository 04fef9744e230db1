// The terminal is put back however the programs end or stop: SIGTERM,
// SIGHUP and SIGSEGV sent to VOSK15 or VOSK-1, and a stop (SIGTSTP) then
// fg, each while the main menu, a dialog, a look-up pick list, a report on
// the screen or the clients' browse table is open.  The programs run from
// an interactive shell in a tmux pane; afterwards the pane's modes are
// checked: the line settings as stty -g gave them before, the cursor shown,
// the main screen (not the alternate one) and every mouse reporting mode off.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>

#include "../support/TESTKIT.h"

namespace {

using testkit::Quote;

// The state the program is in when the signal comes, and how it got there.
struct Place {
    const char* what;
    const char* report;     // VOSK-1 on this report definition, else VOSK15
    const char* keys;       // send-keys words after the start
    const char* shows;      // text on the screen once there
};

const Place kPlaces[] = {
    {"main menu", nullptr, "Enter Right", "Backup Data Files..."},
    {"dialog", nullptr, "Enter Right Right Right Right Down Enter F4", "Retrieve a record"},
    {"look-up pick list", nullptr, "Enter Right Right Right Right Down Enter F5", "Abbott, Ann"},
    {"report on the screen", "NAMES", "", "Abbott, Ann"},
    // The clients' browse table, as "VOSK-1 CLIBROWS" opens it.
    {"browse table", "CLIBROWS", "", "Esc to quit"},
};

struct RestoreTest : ::testing::Test {
    testkit::TempDir dir;
    void SetUp() override {
        if (!testkit::HaveTmux()) GTEST_SKIP() << "tmux is not installed";
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(testkit::LibDir(), ec))
            std::filesystem::copy_file(entry.path(), dir / entry.path().filename().string(), ec);
        // Ten clients for the look-up and the report.
        testkit::WriteFile(dir / ".keys", testkit::Capture({testkit::Bin("monkey-keys"), "fill"}));
        testkit::Run({testkit::Bin("VOSK15")}, dir.path,
                     {"VOSK_CONSOLE=headless", "VOSK_KEYS=" + dir / ".keys", "VOSK_SCREEN=/dev/null"});
        ASSERT_EQ(testkit::ReadFile(dir / "CLIENT.DB").size(), 10u * 215);
        testkit::WriteFile(dir / "NAMES.RPT",
                           "File: CLIENT\r\nType: Scrn:\r\nFields: NAME\r\n.Enddef\r\n.Data\r\n" +
                               std::string(26, '\xF0') + "\r\n");
    }

    // The program's process: the child of the pane's shell.
    static int ProgramPid(const testkit::Tmux& t) {
        std::string shell = t.Pane("#{pane_pid}");
        std::string children = testkit::ReadFile("/proc/" + shell + "/task/" + shell + "/children");
        return std::atoi(children.c_str());
    }

    // Starts an interactive shell in the pane, runs the program from it
    // with the line settings noted before and after, and goes to place.
    void StartAt(testkit::Tmux& t, const Place& p) {
        // Under the address sanitizer the program's own fault handler comes
        // first (it hands the fault on).
        t.Start("env PS1='$ ' ASAN_OPTIONS=allow_user_segv_handler=1:detect_leaks=0 bash --norc --noprofile -i");
        ASSERT_TRUE(t.WaitForText("$")) << t.Capture();
        std::string program =
            p.report ? Quote(testkit::Bin("VOSK-1")) + " " + p.report : Quote(testkit::Bin("VOSK15"));
        t.Literal("cd " + Quote(dir.path) + " && stty -g > before.txt; " + program +
                  "; stty -g > after.txt; echo MARK-\"AFTER\"");
        t.Send("Enter");
        if (!p.report) {
            ASSERT_TRUE(t.WaitForText("Release 1.5")) << t.Capture();
        }
        for (std::string keys = p.keys; !keys.empty();) {
            size_t blank = keys.find(' ');
            t.Send(keys.substr(0, blank));
            keys = blank == std::string::npos ? "" : keys.substr(blank + 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        }
        ASSERT_TRUE(t.WaitForText(p.shows)) << p.what << "\n" << t.Capture();
    }

    // The pane's modes as the shell has them back.
    void ExpectRestored(const testkit::Tmux& t, const std::string& what, const std::string& saved) {
        EXPECT_EQ(testkit::ReadFile(dir / saved), testkit::ReadFile(dir / "before.txt")) << what;
        EXPECT_FALSE(testkit::ReadFile(dir / "before.txt").empty()) << what;
        EXPECT_EQ(t.Pane("#{alternate_on}"), "0") << what;
        EXPECT_EQ(t.Pane("#{cursor_flag}"), "1") << what;
        EXPECT_EQ(t.Pane("#{mouse_any_flag}#{mouse_standard_flag}#{mouse_button_flag}#{mouse_all_flag}"
                         "#{mouse_sgr_flag}#{mouse_utf8_flag}"),
                  "000000")
            << what;
        EXPECT_EQ(t.Pane("#{keypad_flag}"), "0") << what;
    }
};

TEST_F(RestoreTest, EndingSignalsPutTheTerminalBack) {
    for (int signal : {SIGTERM, SIGHUP, SIGSEGV}) {
        for (const Place& p : kPlaces) {
            std::string what = std::string(strsignal(signal)) + " at the " + p.what;
            testkit::Tmux t;
            StartAt(t, p);
            if (HasFatalFailure()) return;
            // The pick list and the dialog are up: mouse reporting is on.
            EXPECT_EQ(t.Pane("#{alternate_on}#{mouse_sgr_flag}"), "11") << what;
            int pid = ProgramPid(t);
            ASSERT_GT(pid, 0) << what;
            ::kill(pid, signal);
            ASSERT_TRUE(t.WaitForText("MARK-AFTER")) << what << "\n" << t.Capture();
            ExpectRestored(t, what, "after.txt");
        }
    }
}

TEST_F(RestoreTest, StopGivesTheShellItsTerminalAndFgTheScreenBack) {
    for (const Place& p : kPlaces) {
        testkit::Tmux t;
        StartAt(t, p);
        if (HasFatalFailure()) return;
        // The raw terminal takes a typed Ctrl+Z as a key of its own; the stop
        // comes as the signal a job control shell's terminal would send.
        ::kill(-ProgramPid(t), SIGTSTP);
        ASSERT_TRUE(t.WaitForText("Stopped")) << p.what << "\n" << t.Capture();
        t.Literal("stty -g > stopped.txt; echo MARK-\"STOPPED\"");
        t.Send("Enter");
        ASSERT_TRUE(t.WaitForText("MARK-STOPPED")) << p.what;
        ASSERT_TRUE(testkit::WaitUntil([&] { return !testkit::ReadFile(dir / "stopped.txt").empty(); }));
        ExpectRestored(t, std::string("stopped at the ") + p.what, "stopped.txt");
        // fg: the program has its screen back as it was, and its keys.
        t.Literal("fg");
        t.Send("Enter");
        ASSERT_TRUE(t.WaitForText(p.shows)) << p.what << "\n" << t.Capture();
        EXPECT_EQ(t.Pane("#{alternate_on}"), "1") << p.what;
        EXPECT_EQ(t.Capture().find("MARK-STOPPED"), std::string::npos) << p.what;
        ::kill(ProgramPid(t), SIGTERM);
        ASSERT_TRUE(t.WaitForText("MARK-AFTER")) << p.what << "\n" << t.Capture();
        ExpectRestored(t, std::string("fg, then SIGTERM at the ") + p.what, "after.txt");
    }
}

}  // namespace
