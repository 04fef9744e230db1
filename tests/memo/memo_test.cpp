// The memo editor driven by keys on the headless backend: the lines, the
// cursor and the box on the screen after each key.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FORMFIXTURE.h"
#include "KEYBOARD.h"
#include "QEDITS.h"
#include "SCREEN.h"
#include "SHARED.h"

namespace {

// Checks the editor by what each key leaves in three places: the line table, the state record and
// the cells on the screen. Most tests build a Memo, which opens the editor on a freshly cleared
// console, then send keys through the keyboard buffer into MemoEdit and compare the text and
// cursor with worked results. The console and its cursor are shared by the whole process, so each
// Memo opens and clears it before its box is drawn. The last two tests do without Memo: one closes
// the editor by hand, the other runs it in a separate process and reads the files it leaves.
const std::string kUp = ExtendedKey(Scan::Up), kDown = ExtendedKey(Scan::Down),
                  kLeft = ExtendedKey(Scan::Left), kRight = ExtendedKey(Scan::Right),
                  kHome = ExtendedKey(Scan::Home), kEnd = ExtendedKey(Scan::End),
                  kDel = ExtendedKey(Scan::Del), kCtrlRight = ExtendedKey(Scan::CtrlRight),
                  kCtrlLeft = ExtendedKey(Scan::CtrlLeft), kCtrlPgDn = ExtendedKey(Scan::CtrlPgDn);
const std::string kBksp = "\b", kEnter = "\r", kCtrlN = "\x0E";

constexpr int kTop = 5, kLeftCol = 10, kHeight = 4, kWidth = 20;

// A memo open in the box rows 5..8, columns 10..29.
struct Memo {
    // Slot 0 is not used: line n of the memo is lines[n], so a table of 30 slots has 31 elements.
    std::vector<std::string> lines;
    MemoState st;
    // MemoEdit takes key and action by reference and changes both, so they must live as long as
    // the state does between calls.
    std::string key;
    ActionCode action = ActionCode::Open;

    // slots: the line table's size; stored goes into slot 1 unless lines
    // are given one per slot.
    Memo(const std::string& stored, int wrap = 20, int insert = -1, int slots = 30,
         std::vector<std::string> given = {}) {
        OpenHeadlessConsole();
        Color(7, 0);
        Cls();
        // The table must have its full size before the editor opens, because its size is what
        // limits the number of lines. The given lines must not outnumber the slots, or the loop
        // below writes past the end.
        lines.assign(static_cast<size_t>(slots) + 1, std::string());
        lines[1] = stored;
        for (size_t i = 0; i < given.size(); ++i) lines[i + 1] = given[i];
        // An insert value of -1 starts the editor in insert mode and 1 in overwrite mode.
        st = MemoBoxState(kTop, kLeftCol, kTop + kHeight - 1, kLeftCol + kWidth - 1, 0x1F, insert);
        // A wrap width of 0 turns wrapping off. It has to be set before the opening call, which
        // already wraps the stored text.
        st.WrapWidth = static_cast<int16_t>(wrap);
        Locate(kTop, kLeftCol);
        MemoEdit(lines, key, action, st);
        // The opening call must hand back Poll. This is an EXPECT because the fatal ASSERT form
        // returns from the function and cannot be used in a constructor.
        EXPECT_EQ(action, ActionCode::Poll);
    }

    // The keys go into the keyboard buffer together (at most 15), then the
    // editor is polled until it has taken them all.
    void Keys(const std::vector<std::string>& keys) {
        std::string all;
        for (const std::string& k : keys) all += k;
        StuffKeys(all);
        // Only the first key is read here. The loop relies on MemoEdit to replace key with the
        // next waiting one, or to empty it when none is left; a key handed back unchanged would
        // keep the loop running for good.
        key = InKey();
        while (!key.empty()) {
            action = ActionCode::Poll;
            MemoEdit(lines, key, action, st);
        }
    }
    void Type(const std::string& text) {
        // One call per character, so a text longer than the keyboard buffer can still be typed.
        for (char c : text) Keys({std::string(1, c)});
    }

    // Drops the empty slots after the last line with text but keeps empty lines between others.
    // With no text at all, last stays 0 and the result is empty.
    std::vector<std::string> Text() const {
        int last = 0;
        for (int i = 1; i < static_cast<int>(lines.size()); ++i)
            if (!lines[i].empty()) last = i;
        return std::vector<std::string>(lines.begin() + 1, lines.begin() + 1 + last);
    }
    // What the box shows on its row r (0-based).
    static std::string BoxRow(int r) { return ScreenRowText(kTop + r).substr(kLeftCol - 1, kWidth); }
    // Checks the state and the real screen cursor together. HScroll is the text column shown at
    // the left edge, counting from 1: with Col 31 and HScroll 12 the cursor stands in screen
    // column 10 + 31 - 12 = 29, the last of the box.
    void ExpectCursor(int line, int col) const {
        EXPECT_EQ(st.Line, line);
        EXPECT_EQ(st.Col, col);
        EXPECT_EQ(CursorRow(), kTop + st.Line - st.FirstLine);
        EXPECT_EQ(CursorCol(), kLeftCol + st.Col - st.HScroll);
    }
};

using Lines = std::vector<std::string>;

TEST(MemoOpen, OneWordLineAndTwoWordLineStayTwoLines) {
    // The literal is split after \x14 because a hex escape takes in every hex digit that follows,
    // and the b of "big" is one. The second line has two words, so it stays apart although both
    // together would need only 15 columns.
    Memo m("Hello\x14" "big world\x14");
    EXPECT_EQ(m.Text(), (Lines{"Hello", "big world"}));
    EXPECT_EQ(m.lines[3], "");
    EXPECT_EQ(m.st.LineCount, 2);
    EXPECT_EQ(Memo::BoxRow(0), "Hello               ");
    EXPECT_EQ(Memo::BoxRow(1), "big world           ");
    EXPECT_EQ(ScreenAttr(kTop, kLeftCol), 0x1F);
    m.ExpectCursor(1, 1);
}

TEST(MemoOpen, LineOfOneWordThatFitsIsJoined) {
    // "world" is a line of one word and moves up behind "Hello". "Next" then still fits at 16
    // columns, while "paragraph" would make 26.
    Memo m("Hello\x14" "world\x14" "Next paragraph is long\x14");
    EXPECT_EQ(m.Text(), (Lines{"Hello world Next", "paragraph is long"}));
    EXPECT_EQ(m.st.LineCount, 2);
}

TEST(MemoOpen, LongStoredLineIsWrappedAtWordsAndLongWordsCut) {
    // "The quick brown fox" takes 19 columns and "jumps" would make 25, so it starts a new line.
    // The word of 26 letters has no blank to break at and is cut after 20.
    Memo m("The quick brown fox jumps over the lazy dog\x14" "abcdefghijklmnopqrstuvwxyz\x14");
    EXPECT_EQ(m.Text(), (Lines{"The quick brown fox", "jumps over the lazy", "dog",
                               "abcdefghijklmnopqrst", "uvwxyz"}));
}

TEST(MemoTyping, PastAFullLineTheLastWordMovesWithTheCursor) {
    struct Case {
        char typed;
        const char* next;
    } cases[] = {{'x', "dddddx eeee ffff"}, {'.', "ddddd.  eeee ffff"},
                 {'!', "ddddd!  eeee ffff"}, {'?', "ddddd?  eeee ffff"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Memo m("aaaa bbbb cccc ddddd\x14" "eeee ffff\x14");
        ASSERT_EQ(m.Text(), (Lines{"aaaa bbbb cccc ddddd", "eeee ffff"}));
        // The first line is exactly 20 long, so column 21 is just behind its last letter and the
        // next character overflows it. After '.', '!' or '?' the moved word is followed by two
        // blanks instead of one.
        m.Keys({kEnd, kLeft});
        m.ExpectCursor(1, 21);
        m.Keys({std::string(1, c.typed)});
        EXPECT_EQ(m.Text(), (Lines{"aaaa bbbb cccc", c.next}));
        // The cursor goes along with the moved word and stands behind its six characters, at
        // column 7.
        m.ExpectCursor(2, 7);
        EXPECT_EQ(Memo::BoxRow(0), "aaaa bbbb cccc      ");
        EXPECT_EQ(Memo::BoxRow(1), (c.next + std::string(20, ' ')).substr(0, 20));
        EXPECT_EQ(m.st.Edited, -1);
    }
}

TEST(MemoTyping, InsertingIntoAFullLineWrapsTheParagraph) {
    Memo m("aaaa bbbb cccc ddddd\x14" "eeee ffff gggg hhhh\x14");
    m.Keys({kHome});
    m.Type("zz ");
    EXPECT_EQ(m.Text(), (Lines{"zz aaaa bbbb cccc", "ddddd eeee ffff gggg", "hhhh"}));
    m.ExpectCursor(1, 4);
}

TEST(MemoKeys, EndGoesWhereTheNextWordWouldStart) {
    Memo m("Hello.\x14", 20, -1, 30);
    m.Keys({kEnd});
    // "Hello." ends in column 6 and a full stop is followed by two blanks, so the next word would
    // start in column 9. On an empty line End goes to column 1.
    m.ExpectCursor(1, 9);
    m.Keys({kDown, kEnd});
    m.ExpectCursor(2, 1);
    m.Keys({kUp, kEnd});
    m.Type("x");
    EXPECT_EQ(m.Text(), (Lines{"Hello.  x"}));
}

TEST(MemoKeys, TwoWaitingUpKeysMoveTwoLines) {
    Memo m("", 0, -1, 30, {"one", "two", "three", "four", "five", "six"});
    m.Keys({kCtrlPgDn});
    m.ExpectCursor(6, 4);
    EXPECT_EQ(m.st.FirstLine, 3);
    EXPECT_EQ(Memo::BoxRow(0).substr(0, 5), "three");
    m.Keys({kUp, kUp});
    m.ExpectCursor(4, 4);
    m.Keys({kUp});
    m.ExpectCursor(3, 4);
    m.Keys({kUp});
    m.ExpectCursor(2, 4);
    EXPECT_EQ(m.st.FirstLine, 2);  // scrolled by one row
    EXPECT_EQ(Memo::BoxRow(0).substr(0, 5), "two  ");
    EXPECT_EQ(Memo::BoxRow(3).substr(0, 5), "five ");
}

TEST(MemoKeys, BackspaceInOverwriteMode) {
    Memo m("abcd\x14", 20, 1);
    struct Step {
        std::vector<std::string> keys;
        const char* line;
        int col;
    } steps[] = {
        {{kEnd}, "abcd", 6},   {{kBksp}, "abcd", 5}, {{kBksp}, "abc", 4},
        {{kHome, kRight, kRight}, "abc", 3}, {{kBksp}, "a c", 2}, {{kBksp}, "  c", 1},
    };
    for (const Step& s : steps) {
        m.Keys(s.keys);
        EXPECT_EQ(m.lines[1], s.line);
        m.ExpectCursor(1, s.col);
    }
    EXPECT_EQ(m.st.InsertFlag, 1);
}

TEST(MemoKeys, TrailingBlanksGoWhenTheLineIsLeft) {
    Memo m("");
    m.Type("ab  ");
    EXPECT_EQ(m.lines[1], "ab  ");
    m.ExpectCursor(1, 5);
    m.Keys({kDown});
    EXPECT_EQ(m.lines[1], "ab");
    // Only the text is trimmed: the cursor keeps column 5 on the empty line below.
    m.ExpectCursor(2, 5);
}

TEST(MemoKeys, WithoutWrappingBreaksStayAndNothingWraps) {
    Memo m("one\x14two three four five six", 0);
    // Without wrapping the stored break character stays in the line as one column like any other,
    // giving 27 columns before typing. End then goes to column 29, and "xy" moves the cursor to
    // 31.
    EXPECT_EQ(m.Text(), (Lines{"one\x14two three four five six"}));
    m.Keys({kEnd});
    m.Type("xy");
    EXPECT_EQ(m.Text(), (Lines{"one\x14two three four five six xy"}));
    m.ExpectCursor(1, 31);
    EXPECT_EQ(m.st.HScroll, 12);  // scrolled so that the cursor is on show
    EXPECT_EQ(Memo::BoxRow(0), "ee four five six xy ");
}

TEST(MemoKeys, CtrlRightStopsPastTheEndOfTheLastLine) {
    Memo m("", 0, -1, 30, {"foo bar", "  baz"});
    m.Keys({kCtrlRight});
    m.ExpectCursor(1, 5);
    m.Keys({kCtrlRight});
    m.ExpectCursor(2, 3);
    // "baz" is the last word, so the next stop is column 6, just behind it, and a further key
    // stays there.
    m.Keys({kCtrlRight});
    m.ExpectCursor(2, 6);
    m.Keys({kCtrlRight});
    m.ExpectCursor(2, 6);
    m.Keys({kCtrlLeft});
    m.ExpectCursor(2, 3);
    m.Keys({kCtrlLeft});
    m.ExpectCursor(1, 5);
}

TEST(MemoKeys, EnterSplitsKeepingTheIndent) {
    Memo m("", 20, -1, 30, {"  abc def"});
    m.Keys({kHome, kCtrlRight});
    m.ExpectCursor(1, 7);
    m.Keys({kEnter});
    EXPECT_EQ(m.Text(), (Lines{"  abc", "  def"}));
    m.ExpectCursor(2, 3);
    EXPECT_EQ(m.st.LineCount, 2);
}

TEST(MemoKeys, DelAtTheEndJoinsTheNextLine) {
    Memo m("", 0, -1, 30, {"abc", "   def"});
    // End stands in column 5, one blank past "abc". The joined line loses its own leading blanks,
    // so "def" starts right at the cursor.
    m.Keys({kEnd, kDel});
    EXPECT_EQ(m.Text(), (Lines{"abc def"}));
    m.ExpectCursor(1, 5);
}

TEST(MemoKeys, ClickInTheBoxMovesTheCursor) {
    Memo m("", 0, -1, 30, {"first", "second line"});
    m.st.Clicks = 1;
    m.st.ClickRow = kTop + 1;
    m.st.ClickCol = kLeftCol + 3;
    m.action = ActionCode::Poll;
    m.key.clear();
    MemoEdit(m.lines, m.key, m.action, m.st);
    m.ExpectCursor(2, 4);
    EXPECT_EQ(m.st.Clicks, 0);
}

// When every slot is in use a key that would push the last line out is
// refused: the text stays as it was and Result is 2.
TEST(MemoFullTable, KeysThatWouldLoseTheLastLineAreRefused) {
    // All three slots hold 20 columns, so a moved word has no room to go to without a fourth line.
    const Lines full{"aaaa bbbb cccc ddddd", "eeee ffff gggg hhhhh", "iiii jjjj kkkk lllll"};
    Memo m("", 20, -1, 3, full);
    ASSERT_EQ(m.Text(), full);
    m.Keys({kEnd, kLeft});
    m.Type("z");
    EXPECT_EQ(m.Text(), full);
    EXPECT_EQ(m.st.Result, 2);
    m.ExpectCursor(1, 21);
    m.Keys({kCtrlN});
    EXPECT_EQ(m.Text(), full);
    m.Keys({kHome, kEnter});
    EXPECT_EQ(m.Text(), full);  // no split: only the cursor moves
    m.ExpectCursor(2, 1);
}

TEST(MemoTyping, LowTextSpaceWarnsAndEditingGoesOn) {
    Memo m("");
    // Set after the memo is open, so it affects only the typing. The result turns from 0 to 1
    // between 8 and 13 characters, yet no typed character is lost.
    setenv("VOSK_STRING_SPACE", "1290", 1);
    m.Type("abcdefgh");
    EXPECT_EQ(m.st.Result, 0);
    m.Type("ijklm");
    EXPECT_EQ(m.st.Result, 1);
    EXPECT_EQ(m.lines[1], "abcdefghijklm");
    // The environment belongs to the whole process, so the setting would otherwise reach later
    // tests.
    unsetenv("VOSK_STRING_SPACE");
}

TEST(MemoClose, RestoresTheScreenSavedAtOpen) {
    OpenHeadlessConsole();
    Cls();
    PrintAt("under the box", kTop, kLeftCol, 0x07);
    // Taken before the opening call, since the editor draws over these cells. Text under the box
    // makes a missing restore show up.
    const CellBuffer before = SaveScreen();
    std::vector<std::string> lines(31);
    lines[1] = "note text\x14";
    MemoState st = MemoBoxState(kTop, kLeftCol, kTop + 3, kLeftCol + 19, 0x70, -1);
    std::string key;
    ActionCode action = ActionCode::Open;
    Locate(kTop, kLeftCol);
    MemoEdit(lines, key, action, st);
    EXPECT_EQ(ScreenRowText(kTop).substr(kLeftCol - 1, 20), "note text           ");
    action = ActionCode::Close;
    MemoEdit(lines, key, action, st);
    // Closing sets action back to Open, the value the editor started from.
    EXPECT_EQ(action, ActionCode::Open);
    EXPECT_EQ(SaveScreen(), before);
}

// The stand-alone editor reads its own keys until Esc, which puts the
// screen back.  A snapshot taken while it runs shows the box.
TEST(MemoStandAlone, RunsUntilEscFromAKeyScript) {
    const std::string bin = testkit::BinDir();
    const std::string dir = testing::TempDir();
    const std::string script = dir + "/memo_keys.txt", snaps = dir + "/memo_snaps.txt",
                      out = dir + "/memo_out.txt";
    // The second {Up} is waiting when the first is handled: one move of two.
    std::ofstream(script) << "The rain in Spain stays mainly{Enter}{Enter}  Indented{Snap}"
                             "{Up}{Up}{Home}{CtrlRight}{Del}{Del}{Del}{Del}{Del}{Snap}{Esc}";
    const std::string command = "VOSK_CONSOLE=headless VOSK_KEYS='" + script + "' VOSK_SCREEN='" +
                                snaps + "' '" + bin + "/memo_driver' '" + out + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream result(out);
    std::stringstream text;
    text << result.rdbuf();
    EXPECT_EQ(text.str(),
              "The rain in Spain\n"
              "stays y\n"
              "\n"
              "  Indented\n"
              "edited=-1\nline=2\ncol=7\nrestored=1\n");
    std::ifstream snapFile(snaps);
    std::stringstream snapText;
    snapText << snapFile.rdbuf();
    const std::string s = snapText.str();
    EXPECT_NE(s.find("    Notes"), std::string::npos);
    EXPECT_NE(s.find("         The rain in Spain     "), std::string::npos);
    EXPECT_NE(s.find("         stays mainly          "), std::string::npos);
    EXPECT_NE(s.find("--- snap 1 rows 25 cursor 8,20 visible"), std::string::npos);
    EXPECT_NE(s.find("--- snap 2 rows 25 cursor 6,16 visible"), std::string::npos);
    EXPECT_NE(s.find("         stays y               "), std::string::npos);
}

}  // namespace
