// The form editor driven in process: a form built in code, keys put into the
// keyboard buffer one at a time (as a typist waits for each to be taken),
// and the editor polled a few times after each.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FIELDVAL.h"
#include "FORMEDIT.h"
#include "FORMFIXTURE.h"
#include "KEYBOARD.h"
#include "SCREEN.h"

using namespace FieldTypes;

namespace {

const std::string kUp = std::string(1, '\0') + 'H';
const std::string kDown = std::string(1, '\0') + 'P';

struct Editor {
    TestForm form;
    FormState state;
    DisplayConfig config;
    ActionCode action = ActionCode::Open;

    Editor() {
        OpenHeadlessConsole();
        SetRows(25);
        Color(7, 1);
        Cls();
    }
    int Add(const FieldDef& def) { return form.Add(def); }
    void Poll(int times = 3) {
        for (int i = 0; i < times; ++i) EditForm(form.strings, form.table, state, config, action);
    }
    // Types each key after the editor has taken the one before.
    void Keys(const std::vector<std::string>& keys) {
        for (const std::string& k : keys) {
            StuffKeys(k);
            Poll();
        }
    }
    void Keys(const std::string& chars) {
        for (char ch : chars) Keys(std::vector<std::string>{std::string(1, ch)});
    }
};

// Up and Down choose, on the row above or below, the last field that starts
// at or left of the cursor's column: on a button the cursor stands in its
// middle, in a memo box where the memo editor has it.
TEST(FormEditRows, UpAndDownFollowTheCursorColumnOfButtonsAndMemos) {
    struct Case {
        const char* what;
        int start;
        std::string typed;
        std::string key;
        int expected;
    } cases[] = {
        {"Down from the button", 3, "", kDown, 5},
        {"Up from the button", 3, "", kUp, 2},
        {"Up from the memo", 6, "abcdefghijklmn", kUp, 5},
    };
    for (const Case& c : cases) {
        Editor ed;
        ed.Add({Text, 5, -1, "A", 0, 0, 0, 0, 3, 20});
        ed.Add({Text, 5, -1, "B", 0, 0, 0, 0, 3, 33});
        ed.Add({Button, 10, -1, "SAVE", 0, 0, 0, -61, 5, 30});  // cursor at column 34
        ed.Add({Text, 5, -1, "X", 0, 0, 0, 0, 7, 20});
        ed.Add({Text, 5, -1, "Y", 0, 0, 0, 0, 7, 32});
        ed.Add({Memo, 40, -1, "NOTES", 0, 0, 0, 12, 10, 20});  // rows 10..12
        ed.state.Current = static_cast<int16_t>(c.start);
        ed.Poll();
        ASSERT_EQ(ed.state.Current, c.start) << c.what;
        ed.Keys(c.typed);
        if (!c.typed.empty()) {
            EXPECT_EQ(CursorRow(), 10) << c.what;
            EXPECT_EQ(CursorCol(), 34) << c.what;
        }
        ed.Keys(std::vector<std::string>{c.key});
        EXPECT_EQ(ed.state.Current, c.expected) << c.what;
    }
}

}  // namespace
