// The key buffer, the mouse driver state and starting programs, in process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "../support/TESTKIT.h"
#include "BACKEND.h"
#include "CONSOLE.h"
#include "KEYBOARD.h"
#include "MOUSE.h"
#include "PROCESS.h"
#include "SCREEN.h"
#include "SHARED.h"

namespace {

// Checks keystroke queueing, mouse driver state and program launching against consoles and
// processes the tests set up themselves. The initialiser picks the headless console during static
// initialisation, before a test body touches it. Key buffer and mouse state outlive a single test,
// so the key-reading tests drain first and the mouse tests reset the driver before they set up
// their own input.
const bool kHeadless = [] {
    testkit::UseHeadlessConsole();
    return true;
}();

// Reads until InKey reports an empty buffer, so it returns only once the input source runs dry.
void DrainKeys() {
    while (!InKey().empty()) {
    }
}

// The explicit length of 2 keeps the leading NUL; built from the bare literal, the string would
// end there and be empty.
std::string F1() { return std::string("\0;", 2); }

TEST(Keys, StuffKeysPutsKeystrokesInPlaceOfTheWaitingOnes) {
    ASSERT_TRUE(kHeadless);
    DrainKeys();
    StuffKeys("zz");
    StuffKeys("A" + F1());  // discards "zz"
    EXPECT_EQ(PeekKey(), 'A');
    EXPECT_EQ(PeekKey(), 'A');  // looking does not take
    EXPECT_EQ(InKey(), "A");
    // PeekKey returns a number where InKey returns a string: a plain key is its character code, an
    // extended key its negated scan code, and 0 means nothing is waiting.
    EXPECT_EQ(PeekKey(), -Scan::F1);
    EXPECT_EQ(InKey(), F1());
    EXPECT_EQ(InKey(), "");
    EXPECT_EQ(PeekKey(), 0);
}

TEST(Keys, StuffKeysWithNothingChangesNothing) {
    DrainKeys();
    StuffKeys("xy");
    // The empty string is a special case: treated as a replacement, it would wipe out "xy".
    StuffKeys("");
    EXPECT_EQ(InKey(), "x");
    EXPECT_EQ(InKey(), "y");
    EXPECT_EQ(InKey(), "");
}

TEST(Keys, StuffKeysKeepsAtMostFifteenKeystrokes) {
    struct Case {
        std::string keys;
        std::vector<std::string> reads;
    };
    std::string twenty = "ABCDEFGHIJKLMNOPQRST";
    std::string sixteenF1;
    // Sixteen two-byte keys make 32 bytes, yet fifteen whole keys come back, so the limit counts
    // keystrokes and not bytes.
    for (int i = 0; i < 16; ++i) sixteenF1 += F1();
    std::vector<std::string> firstFifteen;
    for (int i = 0; i < 15; ++i) firstFifteen.push_back(std::string(1, twenty[i]));
    const Case cases[] = {
        {twenty, firstFifteen},
        {sixteenF1, std::vector<std::string>(15, F1())},  // NUL + scan is one keystroke
        {"ab" + std::string(1, '\0'), {"a", "b"}},         // a NUL without its scan code
    };
    for (const Case& k : cases) {
        DrainKeys();
        StuffKeys(k.keys);
        for (const std::string& want : k.reads) EXPECT_EQ(InKey(), want);
        EXPECT_EQ(InKey(), "");
    }
}

TEST(Keys, KeyCodesAndExtendedKeys) {
    EXPECT_EQ(KeyCode(""), 0);
    // The byte must be read as unsigned: 0x82 is 130, where a signed char would give -126 and look
    // like an extended key.
    EXPECT_EQ(KeyCode("\x82"), 130);
    EXPECT_EQ(KeyCode(ExtendedKey(Scan::CtrlPgUp)), -132);
    EXPECT_EQ(ExtendedKey(Scan::F10), std::string("\0D", 2));
    EXPECT_EQ(AltKeyDown(), 0);
}

TEST(Mouse, SaveStateNeedsAStringOfTheDriverSize) {
    int present = 0;
    MouseReset(present);
    ASSERT_EQ(present, -1);  // the headless console has a mouse
    int size = MouseSaveSize();
    ASSERT_GT(size, 0);
    std::string tooShort(static_cast<size_t>(size - 1), '#');
    EXPECT_EQ(MouseSaveState(tooShort), -1);
    EXPECT_EQ(tooShort, std::string(static_cast<size_t>(size - 1), '#'));  // nothing saved
    EXPECT_EQ(MouseRestoreState(tooShort), -1);

    MouseMoveTo(80, 40);
    // Four bytes more than needed: a longer string is accepted, one byte too few is refused.
    std::string saved(static_cast<size_t>(size) + 4, ' ');
    EXPECT_EQ(MouseSaveState(saved), 0);
    MouseMoveTo(0, 0);
    EXPECT_EQ(MouseRestoreState(saved), 0);
    int x, y, buttons;
    MouseState(x, y, buttons);
    EXPECT_EQ(x, 80);
    EXPECT_EQ(y, 40);
    EXPECT_EQ(buttons, 0);
}

// A reader that saved the state, took a press and put the state back leaves
// the press for the next reader.
TEST(Mouse, RestoredStateGivesThePressBack) {
    int present = 0;
    MouseReset(present);
    ASSERT_EQ(present, -1);
    std::string saved(static_cast<size_t>(MouseSaveSize()), ' ');
    InputEvent press;
    press.type = InputEvent::MousePress;
    press.row = 4;
    press.col = 11;
    MouseApplyEvent(press);
    ASSERT_EQ(MouseSaveState(saved), 0);
    int status, count, x, y;
    // Reading the press count also clears it, so the second read gives 0 until the restore brings
    // the press back. The position is in units of 8 per cell: column 11 gives (11-1)*8 = 80, row 4
    // gives 24.
    MousePresses(1, status, count, x, y);
    ASSERT_EQ(count, 1);
    MousePresses(1, status, count, x, y);
    ASSERT_EQ(count, 0);
    ASSERT_EQ(MouseRestoreState(saved), 0);
    MousePresses(1, status, count, x, y);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(x, 80);
    EXPECT_EQ(y, 24);
    // Ends the press, so the button is not left down for whatever runs next.
    InputEvent release = press;
    release.type = InputEvent::MouseRelease;
    MouseApplyEvent(release);
}

TEST(Mouse, RangeConfinesThePointer) {
    int present = 0;
    MouseReset(present);
    MouseRange(2, 2, 10, 20);
    struct Case {
        int x, y, wantX, wantY;
    };
    // Rows 2..10 and columns 2..20 allow y 8..72 and x 8..152. Inside the range a position drops
    // to its cell's corner: 45,30 becomes 40,24.
    const Case cases[] = {{1000, 1000, 152, 72}, {0, 0, 8, 8}, {45, 30, 40, 24}};
    for (const Case& k : cases) {
        MouseMoveTo(k.x, k.y);
        int x, y, buttons;
        MouseState(x, y, buttons);
        EXPECT_EQ(x, k.wantX) << k.x << "," << k.y;
        EXPECT_EQ(y, k.wantY) << k.x << "," << k.y;
    }
}

TEST(Mouse, DriverFunctionNumbers) {
    // The four values go in and come back: a selects the function, the others carry its arguments
    // and results.
    int a = 0, b = 0, c = 0, d = 0;
    MouseCall(a, b, c, d);
    EXPECT_EQ(a, -1);
    EXPECT_EQ(b, 2);
    a = 8, c = 16, d = 40;  // rows 3..6
    MouseCall(a, b, c, d);
    a = 7, c = 8, d = 24;  // columns 2..4
    MouseCall(a, b, c, d);
    // Moving to 300,300 is held to the ranges just set, so function 3 reads back 24,40.
    a = 4, c = 300, d = 300;
    MouseCall(a, b, c, d);
    a = 3;
    MouseCall(a, b, c, d);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(c, 24);
    EXPECT_EQ(d, 40);
    a = 5, b = 0;
    MouseCall(a, b, c, d);
    EXPECT_EQ(b, 0);  // no presses
    a = 99, b = 1, c = 2, d = 3;  // unknown function: values kept
    MouseCall(a, b, c, d);
    EXPECT_EQ(a, 99);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c, 2);
    EXPECT_EQ(d, 3);
}

TEST(Programs, FindingAndStarting) {
    // Holds only when the probe is built into the same directory as this test.
    EXPECT_EQ(FindProgram("console_core_probe"), ExecutableDir() + "/console_core_probe");
    EXPECT_FALSE(FindProgram("sh").empty());
    EXPECT_EQ(FindProgram("no-such-program-here"), "");
    std::string error;
    EXPECT_EQ(RunProgram({"/nonexistent/program"}, &error), -1);
    EXPECT_NE(error.find("/nonexistent/program"), std::string::npos);
    error.clear();
    EXPECT_EQ(RunProgram({}, &error), -1);
    EXPECT_FALSE(error.empty());
    // Arguments reach the program as they are, without a shell in between.
    EXPECT_EQ(RunProgram({"sh", "-c", "exit $0", "5"}), 5);
    EXPECT_EQ(RunProgram({"sh", "-c", "test \"$0\" = 'a b;c'", "a b;c"}), 0);
}

TEST(Programs, UserShell) {
    const char* old = std::getenv("SHELL");
    // Copied because the calls below may invalidate the pointer getenv returned.
    std::string saved = old != nullptr ? old : "";
    setenv("SHELL", "/bin/zsh-like", 1);
    EXPECT_EQ(UserShell(), "/bin/zsh-like");
    unsetenv("SHELL");
    EXPECT_EQ(UserShell(), "/bin/sh");
    if (old != nullptr) setenv("SHELL", saved.c_str(), 1);
}

}  // namespace
