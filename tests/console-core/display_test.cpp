// The text modes a display offers, on the terminal backend: a terminal
// without colours is a plain monochrome display, which has only 25 rows;
// a colour terminal offers 43 and 50 rows as well.
#include <gtest/gtest.h>

#include <string>

#include "../support/TESTKIT.h"

namespace {

// Runs display_probe on a pseudo-terminal of 50 rows with the given TERM and
// returns the line it wrote.
std::string ProbeDisplay(const std::string& term) {
    testkit::TempDir dir;
    const std::string out = dir / "display.txt";
    testkit::Pty pty;
    // env sets TERM after the pseudo-terminal's own choice.
    if (!pty.Start({"/usr/bin/env", "TERM=" + term, testkit::Bin("display_probe"), out}, 50, 80))
        return "not started";
    if (!pty.Wait()) return "did not end: " + pty.output;
    if (pty.ExitCode() != 0) return "exit " + std::to_string(pty.ExitCode()) + ": " + pty.output;
    std::string line = testkit::ReadFile(out);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    return line;
}

TEST(DisplayModes, MonochromeTerminalStaysAtTwentyFiveRows) {
    if (!testkit::Exists("/usr/bin/env")) GTEST_SKIP() << "no /usr/bin/env";
    if (testkit::Shell("infocmp vt100 >/dev/null 2>&1 && echo yes") != "yes\n")
        GTEST_SKIP() << "no terminal description for vt100";
    // Asking for 43 or 50 rows on a display without them changes nothing.
    EXPECT_EQ(ProbeDisplay("vt100"), "monitor 1 byte 180 rows 25/25 25/25 25/25");
}

TEST(DisplayModes, ColourTerminalOffersTheTallModes) {
    if (!testkit::Exists("/usr/bin/env")) GTEST_SKIP() << "no /usr/bin/env";
    EXPECT_EQ(ProbeDisplay("xterm-256color"), "monitor 7 byte 212 rows 43/43 50/50 25/25");
}

}  // namespace
