// The line editor and the prompt on it, on the in-process headless console.
#include <gtest/gtest.h>

#include "../support/TESTKIT.h"
#include "EDITLINE.h"
#include "KEYBOARD.h"
#include "SCREEN.h"
#include "SHARED.h"

namespace {

struct EditLineTest : ::testing::Test {
    void SetUp() override {
        testkit::UseHeadlessConsole();
        ConsoleOpen();
        Color(7, 0);
        Cls();
    }
};

// Builds the key string for a scan code, so that extended keys can be mixed with typed characters
// in one queue.
std::string Ext(int scan) { return ExtendedKey(scan); }

// An ordinary key that ends the edit is reported as its character code, an extended one as its
// negated scan code. In the last-column case x lands in column 18 and y in column 19, which fills
// the field and ends the edit with y, so z never reaches it.
TEST_F(EditLineTest, KeysEditTheFieldInPlace) {
    struct {
        const char* what;
        std::string start;  // the field's text (columns 10..19)
        int cursor;         // column offset of the cursor in the field
        int hi;             // highest allowed character
        std::string keys;
        std::string text;   // the field afterwards
        int keyCode;        // the key that ended the edit
    } cases[] = {
        {"overwrite at the cursor", "abcdef", 1, 126, "XY\r", "aXYdef    ", 13},
        {"insert moves the rest right", "abcdef", 1, 126, Ext(Scan::Ins) + "X\r", "aXbcdef   ", 13},
        {"a number field starts afresh", "123", 0, 57, "9\r", "9         ", 13},
        {"characters outside the range are refused", "", 0, 57, "a1-\r", "1-        ", 13},
        {"backspace blanks in overwrite mode", "abcdef", 3, 126, "\b\r", "ab def    ", 13},
        {"delete pulls the rest left", "abcdef", 1, 126, Ext(Scan::Del) + "\r", "acdef     ", 13},
        {"Alt+C blanks the field", "abcdef", 2, 126, Ext(46) + "Z\r", "Z         ", 13},
        {"End goes after the text", "abc", 0, 126, Ext(Scan::End) + "d\r", "abcd      ", 13},
        {"Left at the first column leaves", "abc", 0, 126, Ext(Scan::Left), "abc       ", -Scan::Left},
        {"typing in the last column leaves", "", 8, 126, "xyz", "        xy", 'y'},
        {"Ctrl+Right goes to the next word", "ab cd", 0, 126, Ext(Scan::CtrlRight) + "X\r", "ab Xd     ", 13},
    };
    for (const auto& c : cases) {
        std::string field = c.start;
        // Padding to the full ten columns also wipes what the previous case left on this row.
        field.resize(10, ' ');
        PrintAt(field, 5, 10, 7);
        // EditLine is given columns only; the row and the starting offset come from the cursor.
        Locate(5, 10 + c.cursor);
        StuffKeys(c.keys);
        std::string keyText;
        int keyCode = 0;
        bool changed = false;
        // Characters from 32 up to the case's limit are accepted; with 57 that lets digits and the
        // minus sign in but no letters. Enter and Esc are the listed end keys.
        EditLine(10, 19, EditLineKeys{32, c.hi, {13, 27}}, keyText, keyCode, changed);
        EXPECT_EQ(FieldText(5, 10, 19), c.text) << c.what;
        EXPECT_EQ(keyCode, c.keyCode) << c.what;
    }
}

TEST_F(EditLineTest, InputLineReturnsTheTrimmedAnswerOrNothingAfterEsc) {
    Locate(2, 3);
    StuffKeys("  OUT.TXT  \r");
    std::string value;
    InputLine("Send Report to File:", value, 55);
    EXPECT_EQ(value, "OUT.TXT");
    // The label starts in column 3, index 2 here. One blank separates it from the field, and the
    // two typed blanks follow, so the screen keeps what the returned value has trimmed.
    EXPECT_EQ(ScreenRowText(2).substr(2, 32), "Send Report to File:   OUT.TXT  ");
    Locate(3, 1);
    // A value is set beforehand to show that Esc empties it, discarding both the old text and the
    // typed one.
    value = "old";
    StuffKeys("abc\x1B");
    InputLine("Name:", value, 10);
    EXPECT_EQ(value, "");
    // The value given is shown in the field and kept by Enter.
    Locate(4, 1);
    value = "CLIENT";
    StuffKeys("\r");
    InputLine("Name:", value, 10);
    EXPECT_EQ(value, "CLIENT");
}

}  // namespace
