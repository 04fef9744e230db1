// The memo editor driven key by key on the headless backend, checked against
// its line table, its state record and the box on the screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FORMFIXTURE.h"
#include "KEYBOARD.h"
#include "QEDITS.h"
#include "SCREEN.h"
#include "SHARED.h"

namespace {

constexpr int kTop = 5, kLeftCol = 10, kHeight = 4, kWidth = 20;

const std::string kLeft = ExtendedKey(Scan::Left), kEnd = ExtendedKey(Scan::End),
                  kCtrlRight = ExtendedKey(Scan::CtrlRight), kCtrlPgUp = ExtendedKey(Scan::CtrlPgUp),
                  kCtrlPgDn = ExtendedKey(Scan::CtrlPgDn);
const std::string kEnter = "\r", kCtrlN = "\x0E";

using Lines = std::vector<std::string>;

// A memo open in the box rows 5..8, columns 10..29, one given line per slot.
struct Memo {
    Lines lines;
    MemoState st;
    std::string key;
    ActionCode action = ActionCode::Open;

    Memo(const Lines& given, int wrap, int slots) {
        OpenHeadlessConsole();
        Color(7, 0);
        Cls();
        lines.assign(static_cast<size_t>(slots) + 1, std::string());
        for (size_t i = 0; i < given.size(); ++i) lines[i + 1] = given[i];
        st = MemoBoxState(kTop, kLeftCol, kTop + kHeight - 1, kLeftCol + kWidth - 1, 0x1F, -1);
        st.WrapWidth = static_cast<int16_t>(wrap);
        Locate(kTop, kLeftCol);
        MemoEdit(lines, key, action, st);
    }
    int Slots() const { return static_cast<int>(lines.size()) - 1; }

    // Hands each key to the editor as the caller's poll loop does.
    void Keys(const std::vector<std::string>& keys) {
        for (const std::string& k : keys) {
            key = k;
            action = ActionCode::Poll;
            MemoEdit(lines, key, action, st);
            ASSERT_GE(st.LineCount, 0);
            ASSERT_LE(st.LineCount, Slots()) << "after key " << static_cast<int>(k.back());
            ASSERT_GE(st.Line, 1);
            ASSERT_LE(st.Line, Slots());
        }
    }
    Lines Text() const {
        int last = 0;
        for (int i = 1; i <= Slots(); ++i)
            if (!lines[i].empty()) last = i;
        return Lines(lines.begin() + 1, lines.begin() + 1 + last);
    }
};

// Enter opens an empty line and counts it, so in a small table the count of
// lines can reach the table's size while its last slot is still empty.  A key
// that then adds a line must not count past the table: Ctrl+PgDn and
// Ctrl+Right go to the counted last line, which has to be a slot.
TEST(MemoLineCount, NeverRunsPastTheTable) {
    struct Case {
        const char* name;
        std::vector<std::string> addLine;  // from line 1 after Ctrl+PgUp
        Lines text;
    } cases[] = {
        {"Ctrl+N", {kCtrlN}, {"", "aaaa bbbb cccc ddddd"}},
        {"typing past the wrap width", {kEnd, kLeft, "x"}, {"aaaa bbbb cccc", "dddddx"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Memo m({"aaaa bbbb cccc ddddd"}, 20, 6);
        m.Keys({kEnd, kEnter, kEnter, kEnter, kEnter, kEnter});
        ASSERT_EQ(m.st.Line, 6);
        ASSERT_EQ(m.st.LineCount, 6);
        m.Keys({kCtrlPgUp});
        m.Keys(c.addLine);
        EXPECT_EQ(m.Text(), c.text);
        EXPECT_EQ(m.st.LineCount, 6);
        m.Keys({kCtrlPgUp, kCtrlPgDn});
        EXPECT_EQ(m.st.Line, 6);
        EXPECT_EQ(m.st.Col, 1);
        EXPECT_EQ(m.st.FirstLine, 3);
        m.Keys({kCtrlPgUp, kCtrlRight, kCtrlRight, kCtrlRight, kCtrlRight, kCtrlRight});
        EXPECT_EQ(m.st.Line, 6);
        EXPECT_EQ(m.Text(), c.text);
    }
}

}  // namespace
