// The poll on a real (pseudo-)terminal: an idle program sleeps in it, a
// program that draws between polls is not held up by it.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "../support/TESTKIT.h"

namespace {

using testkit::BinDir;

// Runs the probe on an 80 x 25 pseudo-terminal with the terminal backend,
// reading what it sends; the number the probe wrote, or -1.
long RunOnTerminal(const std::string& mode) {
    testkit::TempDir dir;
    std::string result = dir / "result.txt";
    {
        testkit::Pty pty;
        if (!pty.Start({BinDir() + "/console_core_probe", mode, result})) return -1;
        // Killed on leaving the block when it has not ended within a minute.
        pty.Wait(60000);
    }
    long value = -1;
    std::ifstream(result) >> value;
    return value;
}

TEST(Poll, AnIdleProgramSleeps) {
    long cpuMs = RunOnTerminal("idlecpu");
    ASSERT_GE(cpuMs, 0) << "the probe did not run on the terminal";
    // Two seconds of polling for keys that do not come: well under 5% of a core.
    EXPECT_LT(cpuMs, 100);
}

TEST(Poll, DrawingBetweenPollsIsNotHeldUp) {
    long ms = RunOnTerminal("busy");
    ASSERT_GE(ms, 0) << "the probe did not run on the terminal";
    // 2000 polls that each wait 15 ms would take 30 s.
    EXPECT_LT(ms, 3000);
}

}  // namespace
