// vosk-keys on the headless backend: keys and clicks from a key script, the
// listing read from the snapshot.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../support/TESTKIT.h"

namespace {

using testkit::BinDir;

struct Outcome {
    int status = -1;
    std::vector<std::string> snapRows;  // text rows of the first snapshot
};

// Runs vosk-keys on script; the exit status and the first snapshot's rows.
Outcome RunVoskKeys(const std::string& script) {
    std::string dir = ::testing::TempDir() + "vosk-keys-" + std::to_string(getpid());
    std::system(("mkdir -p " + dir).c_str());
    std::ofstream(dir + "/keys") << script;
    std::string screen = dir + "/screen";
    std::remove(screen.c_str());
    std::string command = "cd " + dir + " && VOSK_CONSOLE=headless VOSK_KEYS=keys VOSK_SCREEN=screen " +
                          BinDir() + "/vosk-keys >/dev/null 2>&1";
    Outcome run;
    int rc = std::system(command.c_str());
    run.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    std::ifstream in(screen);
    std::string line;
    int rows = 0;
    while (std::getline(in, line)) {
        if (line.rfind("--- snap", 0) == 0) {
            if (rows > 0) break;
            std::istringstream header(line);
            std::string word;
            while (header >> word)
                if (word == "rows") header >> rows;
            continue;
        }
        if (static_cast<int>(run.snapRows.size()) < rows) {
            size_t end = line.find_last_not_of(' ');
            run.snapRows.push_back(end == std::string::npos ? "" : line.substr(0, end + 1));
        }
    }
    return run;
}

TEST(VoskKeysHeadless, ListsKeysAltAndClicks) {
    Outcome run = RunVoskKeys("ab{F3}{Alt+X}{Click 5 10}{Snap}");
    EXPECT_EQ(run.status, 3);  // the script ran out
    ASSERT_EQ(run.snapRows.size(), 25u);
    EXPECT_NE(run.snapRows[0].find("Ctrl+C ends it"), std::string::npos);
    const std::vector<std::string> listed(run.snapRows.begin() + 2, run.snapRows.begin() + 8);
    const std::vector<std::string> expected = {"97", "98", "0,61", "0,45 alt",
                                               "mouse press 5 10", "mouse release 5 10"};
    EXPECT_EQ(listed, expected);
}

TEST(VoskKeysHeadless, CtrlCEnds) {
    Outcome run = RunVoskKeys("a{Ctrl+C}b");
    EXPECT_EQ(run.status, 0);
}

TEST(VoskKeysHeadless, ListScrollsAtTheBottom) {
    // 30 keys, 23 rows of list: the first seven have scrolled away.
    std::string script;
    for (char c = 'A'; c < 'A' + 26; ++c) script += c;
    script += "1234{Snap}";
    Outcome run = RunVoskKeys(script);
    ASSERT_EQ(run.snapRows.size(), 25u);
    EXPECT_NE(run.snapRows[0].find("vosk-keys"), std::string::npos);  // the title stays
    EXPECT_EQ(run.snapRows[2], std::to_string('H'));
    EXPECT_EQ(run.snapRows[23], std::to_string('3'));
    EXPECT_EQ(run.snapRows[24], std::to_string('4'));
}

}  // namespace
