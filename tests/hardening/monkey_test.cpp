// A short seeded monkey run: random keys and mouse events (monkey-keys)
// over every command of the main menu, on the demo practice, in a scratch
// tree.  No run may crash, hang, print a sanitizer report
// or change anything outside the practice folder.  scripts/monkey.sh does
// the same at length.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>

#include "../support/TESTKIT.h"

namespace {

namespace fs = std::filesystem;

// Every file of the tree outside skip, with its contents.
std::map<std::string, std::string> Tree(const std::string& root, const std::string& skip) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator(); ++it) {
        if (it->path().string() == skip) {
            it.disable_recursion_pending();
            continue;
        }
        files[it->path().string()] = it->is_regular_file() ? testkit::ReadFile(it->path().string()) : "/";
    }
    return files;
}

TEST(MonkeyTest, ShortSeededRunsLeaveOnlyThePracticeChanged) {
    testkit::TempDir scratch;
    const std::string practice = scratch / "practice";
    for (const char* d : {"home", "tmp", "outside"}) fs::create_directories(scratch / d);
    testkit::WriteFile(scratch / "outside/SENTINEL.DB", "must stay");
    std::error_code ec;
    testkit::TempDir work;  // the scripts, outside the watched tree
    const std::string keys = work / "run.keys";
    const std::vector<std::string> env = {"VOSK_CONSOLE=headless", "VOSK_KEYS=" + keys,
                                          "VOSK_SCREEN=/dev/null", "VOSK_NOW=2026-03-02T10:00:00",
                                          "VOSK_HANDOVER=", "HOME=" + scratch / "home",
                                          "TMPDIR=" + scratch / "tmp", "SHELL=/bin/true"};
    // The demo practice; without demo data, a few clients typed in.
    testkit::Capture({testkit::Bin("vosk-practice"), "new", practice, "--demo"});
    if (testkit::ReadFile(practice + "/CLIENT.DB").empty()) {
        testkit::WriteFile(keys, testkit::Capture({testkit::Bin("monkey-keys"), "fill"}));
        testkit::RunResult fill = testkit::Run({testkit::Bin("VOSK15")}, practice, env);
        ASSERT_EQ(testkit::ReadFile(practice + "/CLIENT.DB").size(), 10u * 215) << fill.out;
    }
    const auto before = Tree(scratch.path, practice);
    // One run for each of the twenty commands of the main menu.
    for (int command = 1; command <= 20; ++command) {
        const std::string seed = std::to_string(7000 + command);
        testkit::WriteFile(keys, testkit::Capture({testkit::Bin("monkey-keys"), seed, "150", std::to_string(command)}));
        // The run is timed by a shell's timeout: a hang ends it with SIGKILL.
        testkit::RunResult r = testkit::Run({"/usr/bin/timeout", "-s", "KILL", "60", testkit::Bin("VOSK15")},
                                            practice, env);
        const std::string what = "monkey-keys " + seed + " 150 " + std::to_string(command);
        EXPECT_TRUE(r.status == 3 || r.status == 0) << what << ": status " << r.status << "\n" << r.out;
        for (const char* report : {"AddressSanitizer", "LeakSanitizer", "runtime error:"})
            EXPECT_EQ(r.out.find(report), std::string::npos) << what << "\n" << r.out;
        EXPECT_TRUE(before == Tree(scratch.path, practice)) << what << ": a file outside the practice changed";
        if (HasFailure()) {
            // Kept for the replay.
            fs::copy_file(keys, "/tmp/vosk-monkey-failed-" + seed + ".keys", fs::copy_options::overwrite_existing, ec);
            return;
        }
    }
}

}  // namespace

namespace {

TEST(MonkeyTest, ASeedReplaysToTheSameScreensAndFiles) {
    // The same script on two fresh demo practices: the same snapshots and
    // the same data files, so a failing seed can be replayed.
    testkit::TempDir work;
    const std::string keys = work / "run.keys";
    testkit::WriteFile(keys, testkit::Capture({testkit::Bin("monkey-keys"), "4242", "400", "12", "50"}));
    std::string snaps[2], clients[2];
    for (int k = 0; k < 2; ++k) {
        const std::string practice = work / ("p" + std::to_string(k));
        testkit::Capture({testkit::Bin("vosk-practice"), "new", practice, "--demo"});
        testkit::RunResult r = testkit::Run(
            {testkit::Bin("VOSK15")}, practice,
            {"VOSK_CONSOLE=headless", "VOSK_KEYS=" + keys, "VOSK_SCREEN=" + work / "snaps",
             "VOSK_NOW=2026-03-02T10:00:00", "VOSK_HANDOVER=", "SHELL=/bin/true"});
        snaps[k] = testkit::ReadFile(work / "snaps");
        clients[k] = testkit::ReadFile(practice + "/CLIENT.DB") + testkit::ReadFile(practice + "/CLIENT.NOT");
        EXPECT_TRUE(r.status == 3 || r.status == 0) << r.out;
    }
    EXPECT_GE(testkit::ParseSnaps(snaps[0]).size(), 2u);
    EXPECT_TRUE(snaps[0] == snaps[1]) << "the snapshots differ";
    EXPECT_EQ(clients[0], clients[1]);
}

}  // namespace
