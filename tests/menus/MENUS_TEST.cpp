// Screen tests of the pick list, the vertical menus and the message box.
//
// Each scenario runs menus_driver on the headless console with a key script
// and reads back its result file and snapshots.  The driver covers the screen
// with a pattern first and reports whether the screen after closing equals
// the screen before opening; every run checks that.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../support/TESTKIT.h"
#include "CP437.h"
#include "MSGBOX.h"
#include "VERTMENT.h"

namespace {

// Code page 437 bytes of a UTF-8 literal, so expectations can be written with
// the glyphs the user sees.
std::string Cp(const std::string& utf8) { return Utf8ToCp437(utf8); }

// Holds one snapshot in code page 437, so a screen column is exactly one byte of a text row and
// two hex digits of an attr row. Converting the text first is what lets the accessors turn columns
// into string offsets; in UTF-8 a frame character takes three bytes.
struct Snap {
    int cursorRow = 0, cursorCol = 0;
    bool cursorVisible = false;
    std::vector<std::string> text;  // code page 437, one string per row
    std::vector<std::string> attr;  // hex digits
    // Row and col count from 1, as on the screen. A row that was not captured throws from at(),
    // and a len running past the end of the row gives a shorter string, which then fails the
    // comparison.
    std::string Text(int row, int col, int len) const { return text.at(row - 1).substr(col - 1, len); }
    // Reads the two digits of one cell as a hexadecimal number: column 20 starts at offset 38, and
    // "1F" there gives 0x1F, background 1 and foreground 15.
    int Attr(int row, int col) const {
        return std::stoi(attr.at(row - 1).substr(2 * (col - 1), 2), nullptr, 16);
    }
};

// What one driver run left behind. The status stays -1 if the driver was not started or did not
// exit normally, so such a run cannot pass for a success.
struct Outcome {
    int status = -1;
    std::map<std::string, std::string> result;
    std::vector<Snap> snaps;
    // A missing or empty value gives -999, which no test expects, so the comparison fails with a
    // readable message instead of std::stoi throwing. Conversion stops at the first non-digit, so
    // a two-code key such as "0,67" would read as 0; keys are therefore compared through Str.
    int Int(const std::string& key) const {
        auto it = result.find(key);
        return it == result.end() || it->second.empty() ? -999 : std::stoi(it->second);
    }
    // The marker keeps a line that was never written apart from one written with an empty value.
    std::string Str(const std::string& key) const {
        auto it = result.find(key);
        return it == result.end() ? "<missing>" : it->second;
    }
    // Counts from 0 in the order of the {Snap} marks. A missing snapshot throws, which is why
    // tests check the number of snapshots with ASSERT_EQ before they call this.
    const Snap& S(size_t i) const { return snaps.at(i); }
};

using testkit::BinDir;

std::vector<Snap> ReadSnaps(const std::string& path) {
    std::vector<Snap> snaps;
    for (const testkit::Snap& t : testkit::ReadSnaps(path)) {
        Snap s;
        s.cursorRow = t.cursorRow;
        s.cursorCol = t.cursorCol;
        s.cursorVisible = t.cursorVisible;
        // The conversion is done per row, so the row index is kept while each glyph shrinks to its
        // single byte.
        for (const std::string& line : t.text) s.text.push_back(Cp(line));
        s.attr = t.attrText;
        snaps.push_back(s);
    }
    return snaps;
}

// Runs one scenario: kind (lookup, menu, rmenu, msgbox), the entries (or
// the message text), the key script and further driver options.
Outcome RunDriver(const std::string& kind, const std::vector<std::string>& entries,
            const std::string& script, const std::string& options = "") {
    // Declared first so that it outlives the driver process and the reading of both output files;
    // everything a caller needs is copied into the outcome before it goes out of scope.
    testkit::TempDir dir;
    Outcome o;
    // ADD_FAILURE records the failure but does not leave the function. The outcome returned here
    // has no results and no snapshots.
    if (dir.path.empty()) {
        ADD_FAILURE() << "no temporary folder";
        return o;
    }
    const std::string d = dir.path;
    {
        // The inner block closes both streams before the driver starts; without it the text could
        // still sit in their buffers and the driver would read empty or cut-off files.
        std::ofstream e(d + "/entries.txt", std::ios::binary);
        // Each entry ends with a newline, so an empty string arrives as an empty line and stays an
        // entry. For msgbox the driver takes the last newline off again.
        for (const std::string& line : entries) e << line << "\n";
        std::ofstream k(d + "/keys.txt", std::ios::binary);
        // Written without a newline at the end, so the script holds just what the test gave.
        k << script;
    }
    // The assignments before the program name set the environment for this one command. Paths are
    // in single quotes, while the options are left unquoted so that the shell splits "--choice 3"
    // into two arguments.
    const std::string command = "VOSK_CONSOLE=headless VOSK_KEYS='" + d + "/keys.txt' VOSK_SCREEN='" +
                                d + "/screen.txt' VOSK_NOW=2024-01-15T10:00:00 '" + BinDir() +
                                "/menus_driver' " + kind + " --entries '" + d +
                                "/entries.txt' --out '" + d + "/result.txt' " + options;
    int raw = std::system(command.c_str());
    // std::system returns a wait status, not the exit code. A driver ended by a signal has no exit
    // code and is reported as -1.
    o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream r(d + "/result.txt");
    std::string line;
    while (std::getline(r, line)) {
        size_t eq = line.find('=');
        // Splits at the first equals sign, so a value may contain further ones. If a key occurs
        // twice, the later line wins.
        if (eq != std::string::npos) o.result[line.substr(0, eq)] = line.substr(eq + 1);
    }
    o.snaps = ReadSnaps(d + "/screen.txt");
    // These two checks cover every scenario that gets this far, including those whose outcome the
    // test throws away. They have to be EXPECT, since the ASSERT macros return without a value and
    // cannot be used in a function that returns an Outcome.
    EXPECT_EQ(o.status, 0) << kind << " " << options << " script " << script;
    // A driver that failed before writing its result gives "<missing>" here and fails this check
    // too.
    EXPECT_EQ(o.Str("restored"), "1") << "screen not put back: " << kind << " " << script;
    return o;
}

// The order and spelling matter: ten names exceed the five list rows and so scroll, two of them
// start with B, and one of those is in lower case for the letter search. Expected choices are
// positions in this list, counted from 1.
const std::vector<std::string> kNames = {"Adams", "baker", "Brown", "Carter", "Davis",
                                         "Evans", "Foster", "Green", "Harris", "Irwin"};
// Fits in the box without scrolling, so Up and Down wrap round and the right edge is a plain frame
// line.
const std::vector<std::string> kThree = {"Adams", "Baker", "Carter"};

// Counts pieces, not bytes, so a UTF-8 frame character or a pair of hex digits can be repeated.
// Zero or fewer times gives an empty string.
std::string Repeat(const std::string& piece, int times) {
    std::string s;
    for (int i = 0; i < times; ++i) s += piece;
    return s;
}

// The pattern the driver covers the screen with.
char Background(int row, int col) { return static_cast<char>('a' + (row * 3 + col) % 26); }

// The pick list is drawn at (12, 20) with MaxRow 18 unless a test says else:
// top border row 12, list rows 13.., at most five; right edge column 49.

TEST(LookupList, DrawsFrameListSelectionAndShadow) {
    // The snapshot comes before Esc because the box is gone by the time the driver ends.
    Outcome o = RunDriver("lookup", kThree, "{Snap}{Esc}");
    EXPECT_EQ(o.Str("key"), "27");
    ASSERT_EQ(o.snaps.size(), 1u);
    const Snap& s = o.S(0);
    // Thirty columns, 20 to 49: two edges, a blank beside each, and the 26 characters to which the
    // driver pads each lookup entry.
    EXPECT_EQ(s.Text(12, 20, 30), Cp("╔═════════╡ LOOKUP ╞═════════╗"));
    EXPECT_EQ(s.Text(13, 20, 30), Cp("║ Adams                      ║"));
    EXPECT_EQ(s.Text(15, 20, 30), Cp("║ Carter                     ║"));
    EXPECT_EQ(s.Text(16, 20, 30), Cp("╚════════════════════════════╝"));
    // The cell left of the corner still shows the pattern, so the frame does not start a column
    // early.
    EXPECT_EQ(s.Text(12, 19, 1)[0], Background(12, 19));
    EXPECT_EQ(s.Attr(12, 20), 0x31);
    EXPECT_EQ(s.Attr(14, 20), 0x31);
    // Text cells carry 0x30 and the frame 0x31; row 14 is used because row 13 is under the
    // selection bar.
    EXPECT_EQ(s.Attr(14, 23), 0x30);
    // The selection bar covers the blank after the left edge up to the
    // column before the right edge.
    EXPECT_EQ(s.Attr(13, 20), 0x31);
    EXPECT_EQ(s.Attr(13, 21), 0x1F);
    EXPECT_EQ(s.Attr(13, 48), 0x1F);
    EXPECT_EQ(s.Attr(13, 49), 0x31);
    // Shadow: two columns to the right from the first list row, one row below
    // from the third column; the characters under it stay.
    for (int r = 13; r <= 16; ++r) {
        EXPECT_EQ(s.Attr(r, 50), 8) << r;
        EXPECT_EQ(s.Attr(r, 51), 8) << r;
    }
    EXPECT_EQ(s.Text(14, 50, 1)[0], Background(14, 50));
    // The row below the bottom border is 17. The shadow starts two columns in from the left edge,
    // 20 + 2 = 22, and ends two beyond the right edge, 49 + 2 = 51.
    for (int c = 22; c <= 51; ++c) EXPECT_EQ(s.Attr(17, c), 8) << c;
    // These three cells lie just outside the shadow. The driver's pattern avoids attribute 8, so
    // an 8 here could only come from the box.
    EXPECT_NE(s.Attr(17, 21), 8);
    EXPECT_NE(s.Attr(12, 50), 8);
    EXPECT_NE(s.Attr(18, 30), 8);
    EXPECT_FALSE(s.cursorVisible);
}

TEST(LookupList, ScrollBarWithArrowsAndThumb) {
    // End moves to the tenth name, so the second snapshot shows the window 6 to 10 with the
    // selection on row 17.
    Outcome o = RunDriver("lookup", kNames, "{Snap}{End}{Snap}{Enter}");
    EXPECT_EQ(o.Int("choice"), 10);
    ASSERT_EQ(o.snaps.size(), 2u);
    const Snap& s = o.S(0);
    EXPECT_EQ(s.Text(18, 20, 30), Cp("╚════════════════════════════╝"));
    EXPECT_EQ(s.Text(13, 49, 1), Cp("↑"));
    // The arrows take rows 13 and 17, which leaves rows 14 to 16 for the thumb. It is on the first
    // of them for the first entry and on the last for the tenth.
    EXPECT_EQ(s.Text(14, 49, 1), Cp("♦"));
    EXPECT_EQ(s.Text(15, 49, 1), Cp("▓"));
    EXPECT_EQ(s.Text(16, 49, 1), Cp("▓"));
    EXPECT_EQ(s.Text(17, 49, 1), Cp("↓"));
    // Box colour 0x31 with foreground and background exchanged.
    for (int r = 13; r <= 17; ++r) EXPECT_EQ(s.Attr(r, 49), 0x13) << r;
    EXPECT_EQ(o.S(1).Text(13, 22, 5), "Evans");
    EXPECT_EQ(o.S(1).Text(16, 49, 1), Cp("♦"));
    EXPECT_EQ(o.S(1).Text(14, 49, 1), Cp("▓"));
    EXPECT_EQ(o.S(1).Attr(17, 30), 0x1F);
}

TEST(LookupList, ScrollBarColourDropsTheBrightBit) {
    EXPECT_EQ(ScrollBarColor(0x31), 0x13);
    EXPECT_EQ(ScrollBarColor(0x70), 0x07);
    // The foreground F loses its bright bit and becomes background 7, while the old background 1
    // becomes the foreground: 0x71.
    EXPECT_EQ(ScrollBarColor(0x1F), 0x71);  // bright white becomes white
    // The background digit moves over whole, so 9 stays 9 as the foreground, and E without its
    // bright bit gives 6: 0x69.
    EXPECT_EQ(ScrollBarColor(0x9E), 0x69);  // and blink becomes bright
}

// One row of the key table: choice is the entry selected at the start and expected the one after
// the keys, both counted from 1. The script leaves out the closing Enter, which the test adds.
struct KeyCase {
    const char* name;
    int count;  // first entries of kNames
    int choice;
    const char* script;
    int expected;
};

TEST(LookupList, Keys) {
    // Paging keeps the selection on its screen row and stops the window at the last full page.
    // With twelve names and five rows the first PgDn goes from 1 to 6; the second can move the
    // window no further than 12 - 5 + 1 = 8, so the selection is 8 and not 11. A letter search
    // starts after the current entry, goes round the end and reaches the current entry last.
    const KeyCase cases[] = {
        {"short list: Up on the first wraps", 3, 1, "{Up}", 3},
        {"short list: Down on the last wraps", 3, 3, "{Down}", 1},
        {"scrolling: Up on the first stays", 10, 1, "{Up}", 1},
        {"scrolling: Down on the last stays", 10, 10, "{Down}", 10},
        {"Down scrolls by one", 10, 5, "{Down}{Down}", 7},
        {"PgDn near the end", 10, 3, "{PgDn}", 8},
        {"PgDn twice", 12, 1, "{PgDn}{PgDn}", 8},
        {"PgUp at the top", 10, 2, "{PgUp}", 2},
        {"PgDn then PgUp", 12, 2, "{PgDn}{PgUp}", 2},
        {"End", 10, 4, "{End}", 10},
        {"Home", 10, 8, "{Home}", 1},
        {"b finds the lower-case entry", 10, 1, "b", 2},
        {"B finds it as well", 10, 1, "B", 2},
        {"b again finds the next", 10, 1, "bb", 3},
        {"b a third time starts over", 10, 1, "bbb", 2},
        {"no match changes nothing", 10, 4, "z", 4},
        {"last entry from the one before", 10, 9, "i", 10},
        {"from the last entry from the top", 10, 10, "a", 1},
        {"the current entry is found last", 10, 4, "c", 4},
    };
    // The cases with twelve entries need two more names than kNames has; count must never exceed
    // the size of this list, because it is added to begin() below.
    std::vector<std::string> names = kNames;
    names.push_back("Jones");
    names.push_back("Kelly");
    for (const KeyCase& k : cases) {
        std::vector<std::string> list(names.begin(), names.begin() + k.count);
        Outcome o = RunDriver("lookup", list, std::string(k.script) + "{Enter}",
                        "--choice " + std::to_string(k.choice));
        EXPECT_EQ(o.Int("choice"), k.expected) << k.name;
        EXPECT_EQ(o.Str("key"), "13") << k.name;
    }
}

TEST(LookupList, PgDnNearTheEndShowsTheLastEntriesOnTheSameRow) {
    // Entry 3 is on row 15 of the window 1 to 5. The page moves the window to 6 to 10, and row 15
    // then holds entry 8.
    Outcome o = RunDriver("lookup", kNames, "{PgDn}{Snap}{Enter}", "--choice 3");
    ASSERT_EQ(o.snaps.size(), 1u);
    const Snap& s = o.S(0);
    EXPECT_EQ(s.Text(13, 22, 6), "Evans ");
    EXPECT_EQ(s.Text(17, 22, 6), "Irwin ");
    EXPECT_EQ(s.Attr(15, 30), 0x1F);  // third row, as before
    EXPECT_EQ(s.Attr(13, 30), 0x30);
}

TEST(LookupList, FoundEntryIsBroughtToTheNearEdge) {
    // Below the window: to the bottom row; above it: to the top row.
    Outcome o = RunDriver("lookup", kNames, "h{Snap}b{Snap}{Enter}");
    // The second search starts after Harris, entry 9, and passes Irwin and Adams before it comes
    // to baker, entry 2.
    EXPECT_EQ(o.Int("choice"), 2);
    ASSERT_EQ(o.snaps.size(), 2u);
    // Harris on the bottom row means the window is 5 to 9. Going back to baker then puts the
    // window at 2 to 6, not at the top of the list.
    EXPECT_EQ(o.S(0).Text(17, 22, 6), "Harris");
    EXPECT_EQ(o.S(0).Attr(17, 30), 0x1F);
    EXPECT_EQ(o.S(1).Text(13, 22, 5), "baker");
    EXPECT_EQ(o.S(1).Attr(13, 30), 0x1F);
}

TEST(LookupList, IgnoredKeysComeBackUnchanged) {
    // The polled run is needed here because the driver records the key after each call; a modal
    // run reports just the last one.
    Outcome o = RunDriver("lookup", kNames, " {Tab}{Bksp}{Char 123}~{F9}{Left}{Enter}", "--polled");
    EXPECT_EQ(o.Int("choice"), 1);
    // Extended keys arrive as two codes, a zero and then the scan code: 0,67 is F9 and 0,75 is
    // Left. The others are single characters, ending with 13 for Enter.
    EXPECT_EQ(o.Str("keys"), "32 9 8 123 126 0,67 0,75 13");
    EXPECT_EQ(o.Str("open_after_finish"), "1");
    // Action 4 tells the caller that the list has finished. The box is still up at that point and
    // is taken down by the driver's later call with Action 5.
    EXPECT_EQ(o.Int("action"), 4);
}

TEST(LookupList, StartingEntry) {
    struct Case {
        int choice, firstShown, selectedRow, expected;
    } cases[] = {
        {7, 6, 14, 7},   // beyond the window: on the top row
        {10, 6, 17, 10}, // but the window never runs past the end
        {0, 1, 13, 1},
        {11, 1, 13, 1},
    };
    for (const Case& c : cases) {
        // Starting at 7 would put 7 on the top row, but the last full window begins at 10 - 5 + 1
        // = 6, so 7 shows on row 14 and 10 on row 17. The values 0 and 11 are outside the list and
        // start at entry 1.
        Outcome o = RunDriver("lookup", kNames, "{Snap}{Enter}", "--choice " + std::to_string(c.choice));
        EXPECT_EQ(o.Int("choice"), c.expected) << c.choice;
        ASSERT_EQ(o.snaps.size(), 1u);
        // firstShown counts from 1 and the vector from 0. Five characters are compared because the
        // box pads the name with blanks.
        EXPECT_EQ(o.S(0).Text(13, 22, 5), kNames[c.firstShown - 1].substr(0, 5)) << c.choice;
        EXPECT_EQ(o.S(0).Attr(c.selectedRow, 30), 0x1F) << c.choice;
    }
}

TEST(LookupList, BlankEntriesAtTheEndAreNotShown) {
    // The last two entries are blank and are dropped, which leaves three. End therefore goes to 3,
    // and Up to the blank entry 2.
    Outcome o = RunDriver("lookup", {"Adams", "", "Carter", "    ", ""}, "{Snap}{End}{Up}{Enter}");
    EXPECT_EQ(o.Int("choice"), 2);  // the blank line in the middle is an entry
    ASSERT_EQ(o.snaps.size(), 1u);
    EXPECT_EQ(o.S(0).Text(14, 20, 30), Cp("║                            ║"));
    EXPECT_EQ(o.S(0).Text(16, 20, 30), Cp("╚════════════════════════════╝"));
    // Row 17 lies just under the shortened box. It has the shadow's colour but keeps its pattern
    // characters, so they show that no fourth entry was drawn.
    const std::string under = {Background(17, 22), Background(17, 23)};
    EXPECT_EQ(o.S(0).Text(17, 22, 2), under);
}

TEST(LookupList, AllBlankShowsAnEmptyBoxAndReturnsEsc) {
    Outcome modal = RunDriver("lookup", {"   ", ""}, "");
    // The script is empty: with nothing to choose, the list reports Esc without a key being
    // pressed, and choice becomes 0.
    EXPECT_EQ(modal.Str("key"), "27");
    EXPECT_EQ(modal.Int("choice"), 0);
    Outcome polled = RunDriver("lookup", {"   ", ""}, "{Snap}", "--polled");
    EXPECT_EQ(polled.Str("key"), "27");
    EXPECT_EQ(polled.Int("action"), 4);
    // Even without entries a polled box stays on the screen until the caller closes it.
    EXPECT_EQ(polled.Str("open_after_finish"), "1");
}

TEST(LookupList, MaxRowIsSettled) {
    // The settled value is handed back through the caller's variable. Both 0 and 40 become 24,
    // while a usable value such as 20 is kept.
    EXPECT_EQ(RunDriver("lookup", kThree, "{Esc}", "--maxrow 0").Int("maxrow"), 24);
    EXPECT_EQ(RunDriver("lookup", kThree, "{Esc}", "--maxrow 40").Int("maxrow"), 24);
    EXPECT_EQ(RunDriver("lookup", kThree, "{Esc}", "--maxrow 20").Int("maxrow"), 20);
}

// One row of the mouse table. Scripts give positions as row then column, and key is the decimal
// code expected at the end, 13 for Enter or 27 for Esc.
struct MouseCase {
    const char* name;
    const char* script;
    const char* key;
    int expected;
};

// Row 14 is entry 2, and a double click returns that entry even if its second click falls on row
// 15. On the bar the three thumb rows 14, 15 and 16 stand for entries 1, 5 and 10. F9 is a key the
// list ignores, so it never changes the expected choice.
TEST(LookupList, Mouse) {
    // Ten names, rows 13..17, scroll bar on column 49, thumb on row 14.
    const MouseCase cases[] = {
        {"double click chooses the entry of the first click", "{Click 14 25}{Click 15 25}", "13", 2},
        {"two slow clicks only select", "{Click 14 25}{Wait 700}{Click 15 25}{Wait 700}{Esc}", "27", 3},
        {"right double click cancels", "{Click 15 25}{Wait 700}{RClick 5 5}{RClick 5 5}", "27", 3},
        {"slow right clicks do not", "{RClick 5 5}{Wait 700}{RClick 5 5}{Wait 700}{Enter}", "13", 1},
        {"dragging selects", "{Press 13 25}{Drag 14 30}{Drag 16 30}{Release 16 30}{Enter}", "13", 4},
        {"press outside changes nothing", "{Click 3 3}{Click 20 25}{Enter}", "13", 1},
        {"bar below the thumb pages down", "{Click 16 49}{Enter}", "13", 6},
        {"and above it up again", "{Click 16 49}{Wait 700}{Click 14 49}{Enter}", "13", 1},
        {"thumb drag to the end of the bar", "{Press 14 49}{Drag 16 49}{Release 16 49}{Enter}", "13", 10},
        {"thumb drag stays on the bar", "{Press 14 49}{Drag 22 40}{Release 22 40}{Enter}", "13", 10},
        {"thumb drag to the middle", "{Press 14 49}{Drag 15 49}{Release 15 49}{Enter}", "13", 5},
        {"a short click on an arrow does nothing", "{Click 17 49}{Enter}", "13", 1},
        // Holding the down arrow: the first step after 0.2 s brings the
        // selection to the row above the bottom and moves on, further
        // steps every 0.05 s scroll.
        {"holding the down arrow", "{Press 17 49}{Wait 250}{F9}{Release 17 49}{Enter}", "13", 5},
        {"holding on", "{Press 17 49}{Wait 250}{F9}{Wait 60}{F9}{Wait 60}{F9}{Release 17 49}{Enter}", "13", 7},
        {"holding the up arrow", "{Press 13 49}{Wait 250}{F9}{Wait 60}{F9}{Release 13 49}{Enter}", "13", 5},
        {"dragging below the list scrolls", "{Press 15 25}{Drag 18 25}{Wait 250}{F9}{Wait 60}{F9}{Release 18 25}{Enter}", "13", 5},
    };
    for (const MouseCase& m : cases) {
        std::string options = "--choice 1";
        // The up arrow has to start from the end, as at entry 1 there is nowhere to go. The row is
        // picked by its name, so renaming it in the table means changing it here too. From 10 the
        // first step leads to 6, the top of the window, and the next scrolls to 5.
        if (std::string(m.name) == "holding the up arrow") options = "--choice 10";
        Outcome o = RunDriver("lookup", kNames, m.script, options);
        EXPECT_EQ(o.Str("key"), m.key) << m.name;
        EXPECT_EQ(o.Int("choice"), m.expected) << m.name;
    }
}

TEST(LookupList, ThumbFollowsTheDrag) {
    // The snapshot is taken before the button is released, so the list has to follow while the
    // drag is still going on.
    Outcome o = RunDriver("lookup", kNames, "{Press 14 49}{Drag 16 49}{Snap}{Release 16 49}{Enter}");
    ASSERT_EQ(o.snaps.size(), 1u);
    EXPECT_EQ(o.S(0).Text(16, 49, 1), Cp("♦"));
    EXPECT_EQ(o.S(0).Text(17, 22, 5), "Irwin");
    EXPECT_EQ(o.S(0).Attr(17, 30), 0x1F);
}

TEST(LookupList, ReopenedWithoutClosingStillPutsTheScreenBack) {
    // With --reopen the driver answers the first Esc by calling again with Action 1 and no close
    // between. The list must then still put back the screen from before the first opening, not a
    // copy that contains its own box; the check in RunDriver shows this.
    Outcome o = RunDriver("lookup", kNames, "{Esc}{Down}{Enter}", "--reopen");
    EXPECT_EQ(o.Str("keys"), "27 0,80 13");
    EXPECT_EQ(o.Int("choice"), 2);
}

TEST(LookupList, BoxPlacedOffTheScreenIsMovedOntoIt) {
    // Too far right: the right edge comes to column 80.
    Outcome right = RunDriver("lookup", kThree, "{Snap}{Enter}", "--at 12,70");
    ASSERT_EQ(right.snaps.size(), 1u);
    // The box is 30 columns wide, so its left edge moves to 80 - 30 + 1 = 51.
    EXPECT_EQ(right.S(0).Text(12, 51, 30), Cp("╔═════════╡ LOOKUP ╞═════════╗"));
    // Too low for MaxRow: one row above it.
    Outcome low = RunDriver("lookup", kNames, "{Snap}{Down}{Enter}", "--at 24,20 --maxrow 24");
    EXPECT_EQ(low.Int("choice"), 2);
    ASSERT_EQ(low.snaps.size(), 1u);
    // Top border on row 22 and bottom border on row 24 leave a single list row, and Down still
    // reaches entry 2 by scrolling.
    EXPECT_EQ(low.S(0).Text(22, 20, 1), Cp("╔"));
    EXPECT_EQ(low.S(0).Text(24, 20, 1), Cp("╚"));
    // Wider than the screen.
    RunDriver("menu", kThree, "{Down}{Enter}", "--width 100 --at 3,70");
    // Nothing is read from these two runs; they rely on RunDriver's own checks that the driver
    // exits with 0 and the screen is put back.
    RunDriver("msgbox", {"A box wider than the screen"}, "x", "--width 200 --at 3,1");
}

// The vertical menu at (12, 20), width 25: right edge on column 48.

TEST(VertMenu, DrawsFrameWithoutTitleAndSeparatorLines) {
    // Entry 3 is a separator. Two steps down go from 1 to 2 and over it to 4, and Up crosses it
    // again back to 2.
    Outcome o = RunDriver("menu", {"Alpha", "Beta", "-", "Gamma"}, "{Snap}{Down}{Down}{Snap}{Up}{Enter}",
                    "--width 25");
    EXPECT_EQ(o.Int("choice"), 2);
    // The menu changes the caller's table: the single "-" has become 25 bytes of C4, the
    // horizontal line of code page 437, one for each column of the width.
    EXPECT_EQ(o.Str("entry.3"), Repeat("C4", 25));
    ASSERT_EQ(o.snaps.size(), 2u);
    const Snap& s = o.S(0);
    // The frame adds four columns to the width, an edge and a blank on each side: 25 + 4 = 29.
    EXPECT_EQ(s.Text(12, 20, 29), Cp("╔═══════════════════════════╗"));
    EXPECT_EQ(s.Text(13, 20, 29), Cp("║ Alpha                     ║"));
    EXPECT_EQ(s.Text(15, 20, 29), Cp("║ " + Repeat("─", 25) + " ║"));
    EXPECT_EQ(s.Text(17, 20, 29), Cp("╚═══════════════════════════╝"));
    EXPECT_EQ(s.Attr(13, 21), 0x1F);
    EXPECT_EQ(s.Attr(13, 47), 0x1F);
    EXPECT_EQ(s.Attr(13, 48), 0x31);
    EXPECT_EQ(s.Attr(14, 49), 8);
    EXPECT_EQ(s.Attr(18, 22), 8);
    // The hidden cursor rests on the selection.
    EXPECT_EQ(s.cursorRow, 13);
    EXPECT_EQ(s.cursorCol, 22);
    EXPECT_FALSE(s.cursorVisible);
    // Two steps down passed over the line.
    EXPECT_EQ(o.S(1).Attr(16, 30), 0x1F);
    EXPECT_EQ(o.S(1).Attr(15, 30), 0x30);
}

TEST(VertMenu, SeparatorIsSteppedOverWhenItScrollsIntoView) {
    std::vector<std::string> entries = {"One", "Two", "Three", "Four", "Five", "Six",
                                        "-",   "Eight", "Nine", "Ten"};
    // Entry 6 starts on the bottom row, window 2 to 6. Down must pass the line at 7, so the window
    // moves by two to 4 to 8, which puts the line on row 16 and Eight on row 17. Up needs no
    // scrolling and finds Six on row 15.
    Outcome o = RunDriver("menu", entries, "{Down}{Snap}{Up}{Snap}{Enter}", "--width 25 --choice 6");
    EXPECT_EQ(o.Int("choice"), 6);
    ASSERT_EQ(o.snaps.size(), 2u);
    EXPECT_EQ(o.S(0).Text(16, 22, 3), Cp("───"));
    EXPECT_EQ(o.S(0).Text(17, 22, 5), "Eight");
    EXPECT_EQ(o.S(0).Attr(17, 30), 0x1F);
    EXPECT_EQ(o.S(1).Attr(15, 30), 0x1F);  // Six, above the line
    // Thumb of the menus: character 8 in the box colour.
    bool thumb = false;
    // Looks through all rows between the arrows, so the test does not depend on where the thumb
    // stands. Without a thumb, or with one in another colour, the flag ends up false.
    for (int r = 14; r <= 16; ++r)
        if (o.S(0).Text(r, 48, 1) == "\x08") thumb = o.S(0).Attr(r, 48) == 0x31;
    EXPECT_TRUE(thumb);
}

TEST(VertMenu, StartingEntryShowsOnTheBottomRow) {
    std::vector<std::string> entries = {"One", "Two", "Three", "Four", "Five",
                                        "Six", "Seven", "Eight", "Nine", "Ten"};
    Outcome o = RunDriver("menu", entries, "{Snap}{Enter}", "--width 25 --choice 7");
    EXPECT_EQ(o.Int("choice"), 7);
    ASSERT_EQ(o.snaps.size(), 1u);
    // Window 3 to 7: unlike the pick list, the menu brings a starting entry beyond the window to
    // the bottom row.
    EXPECT_EQ(o.S(0).Text(13, 22, 5), "Three");
    EXPECT_EQ(o.S(0).Text(17, 22, 5), "Seven");
    EXPECT_EQ(o.S(0).Attr(17, 30), 0x1F);
}

TEST(VertMenu, HotKeys) {
    // The bracketed entry tells the two forms apart. The main menu looks past "[ " and takes S as
    // the hot key, while the report menu takes the bracket itself, so "[" finds entry 2 there and
    // "s" finds nothing.
    const std::vector<std::string> entries = {"Open", "[ Save ]", "Print", "Quit"};
    struct Case {
        const char* kind;
        int choice;
        const char* keys;
        int expected;
    } cases[] = {
        {"menu", 1, "s", 2},  {"menu", 1, "[", 1},  {"rmenu", 1, "[", 2}, {"rmenu", 1, "s", 1},
        {"menu", 3, "q", 4},  {"rmenu", 3, "q", 4}, {"menu", 4, "Q", 4},  {"menu", 2, "P", 3},
    };
    for (const Case& c : cases) {
        Outcome o = RunDriver(c.kind, entries, std::string(c.keys) + "{Enter}",
                        "--width 20 --choice " + std::to_string(c.choice));
        EXPECT_EQ(o.Int("choice"), c.expected) << c.kind << " " << c.choice << " " << c.keys;
    }
}

TEST(VertMenu, WrapsOnlyWhenNotScrollingAndWithoutSkippingLines) {
    // Seven entries exceed the five rows above MaxRow 18 and so do not wrap: from 2, Up finds just
    // the line above and stays. With three entries, Up from 2 passes the line and wraps to 3, but
    // Down from 3 wraps onto the line and stops there. In the last case Home goes to 1 and Down
    // crosses the line to 3.
    struct Case {
        std::vector<std::string> entries;
        int choice;
        const char* keys;
        int expected;
    } cases[] = {
        {{"One", "Two", "Three"}, 1, "{Up}", 3},
        {{"One", "Two", "Three"}, 3, "{Down}", 1},
        {{"-", "Two", "Three"}, 2, "{Up}", 3},   // over the line and round
        {{"-", "Two", "Three"}, 3, "{Down}", 1}, // the wrap lands on the line
        {{"-", "2", "3", "4", "5", "6", "7"}, 2, "{Up}", 2},
        {{"1", "2", "3", "4", "5", "6", "7"}, 7, "{Down}", 7},
        {{"1", "-", "3", "4", "5", "6", "7"}, 3, "{PgUp}{Home}{Down}", 3},
    };
    for (const Case& c : cases) {
        Outcome o = RunDriver("menu", c.entries, std::string(c.keys) + "{Enter}",
                        "--width 10 --choice " + std::to_string(c.choice));
        EXPECT_EQ(o.Int("choice"), c.expected) << c.keys << " from " << c.choice;
    }
}

TEST(VertMenu, Mouse) {
    const std::vector<std::string> entries = {"One", "Two", "-", "Four", "Five", "Six",
                                              "Seven", "Eight", "Nine", "Ten"};
    // Rows 14, 15 and 16 hold Two, the line and Four. Clicks 300 ms apart count as a double click
    // and return Two, the entry of the first one; 700 ms apart each just selects. One right press
    // is enough to cancel here, where the pick list needs two.
    struct Case {
        const char* kind;
        const char* name;
        const char* script;
        const char* key;
        int expected;
    } cases[] = {
        {"menu", "right press cancels at once", "{RClick 5 5}", "27", 1},
        {"rmenu", "right press cancels at once", "{RClick 5 5}", "27", 1},
        {"menu", "double click", "{Click 14 25}{Wait 300}{Click 16 25}", "13", 2},
        {"rmenu", "double click", "{Click 14 25}{Wait 300}{Click 16 25}", "13", 2},
        {"menu", "slow clicks", "{Click 14 25}{Wait 700}{Click 16 25}{Wait 700}{Esc}", "27", 4},
        {"menu", "a click on the line selects nothing",
         "{Click 15 25}{Wait 700}{Click 15 25}{Wait 700}{Esc}", "27", 1},
        {"menu", "dragging passes over the line",
         "{Press 14 25}{Drag 15 25}{Snap}{Drag 16 25}{Release 16 25}{Wait 700}{Esc}", "27", 4},
        // The first auto-repeat step waits more than five ticks (about
        // 0.3 s) in the main program, 0.2 s in the report program.
        {"menu", "arrow held 0.25 s", "{Press 17 48}{Wait 250}{F9}{Release 17 48}{Enter}", "13", 1},
        {"rmenu", "arrow held 0.25 s", "{Press 17 48}{Wait 250}{F9}{Release 17 48}{Enter}", "13", 5},
        {"menu", "arrow held 0.4 s", "{Press 17 48}{Wait 400}{F9}{Release 17 48}{Enter}", "13", 5},
    };
    for (const Case& c : cases) {
        Outcome o = RunDriver(c.kind, entries, c.script, "--width 25");
        EXPECT_EQ(o.Str("key"), c.key) << c.kind << ": " << c.name;
        EXPECT_EQ(o.Int("choice"), c.expected) << c.kind << ": " << c.name;
    }
}

TEST(VertMenu, PolledUntilEnterThenClosed) {
    // The polled run returns after each key. The driver saves key and action before it closes the
    // box, so the values below are those of the finishing call and not of the closing one.
    Outcome o = RunDriver("menu", {"Employee List", "Client List"}, "{Down}{Enter}", "--polled --width 25");
    EXPECT_EQ(o.Int("choice"), 2);
    EXPECT_EQ(o.Int("action"), 4);
    EXPECT_EQ(o.Str("key"), "13");
    EXPECT_EQ(o.Str("open_after_finish"), "1");
}

// The message box, Width 62, cursor on row 14.

TEST(MessageBox, OneLineBoxFromColumn7To72WithShadow) {
    // The x ends the driver's wait for a key, after which it removes the box. The frame is 62 + 4
    // = 66 columns wide and leaves 6 columns free on the left and 8 on the right.
    Outcome o = RunDriver("msgbox", {"Press F3 to save."}, "{Snap}x", "--width 62 --at 14,1");
    // Before the second removing call the driver prints a Z where the box was. A call that put the
    // saved screen back again would wipe it out.
    EXPECT_EQ(o.Str("second_noop"), "1");
    ASSERT_EQ(o.snaps.size(), 1u);
    const Snap& s = o.S(0);
    EXPECT_EQ(s.Text(14, 7, 66), Cp("╔" + Repeat("═", 64) + "╗"));
    // The message has 17 characters and is padded with 45 blanks to the full width of 62.
    EXPECT_EQ(s.Text(15, 7, 66), Cp("║ Press F3 to save." + std::string(45, ' ') + " ║"));
    EXPECT_EQ(s.Text(16, 7, 1), Cp("╚"));
    EXPECT_EQ(s.Text(16, 72, 1), Cp("╝"));
    EXPECT_EQ(s.Text(14, 6, 1)[0], Background(14, 6));
    EXPECT_EQ(s.Text(17, 9, 1)[0], Background(17, 9));
    EXPECT_EQ(s.Attr(14, 7), 0x31);
    EXPECT_EQ(s.Attr(15, 9), 0x30);
    // Column 30 lies after the end of the text, which covers columns 9 to 25. The padding keeps
    // the box colour, and the text itself has 0x30.
    EXPECT_EQ(s.Attr(15, 30), 0x31);
    for (int r = 15; r <= 16; ++r) {
        EXPECT_EQ(s.Attr(r, 73), 8);
        EXPECT_EQ(s.Attr(r, 74), 8);
        EXPECT_NE(s.Attr(r, 75), 8);
    }
    EXPECT_NE(s.Attr(14, 73), 8);
    // As with the lists, the shadow row starts two columns in from the left edge and ends two
    // beyond the right one: 7 + 2 = 9 and 72 + 2 = 74.
    for (int c = 9; c <= 74; ++c) EXPECT_EQ(s.Attr(17, c), 8) << c;
    EXPECT_NE(s.Attr(17, 8), 8);
    EXPECT_NE(s.Attr(18, 30), 8);
}

TEST(MessageBox, WrappedTextNarrowBox) {
    Outcome o = RunDriver("msgbox", {"  The quick brown   fox jumps over"}, "{Snap}x", "--width 10 --at 3,1");
    ASSERT_EQ(o.snaps.size(), 1u);
    const Snap& s = o.S(0);
    // Width 10: box of 14 columns from column 33.
    EXPECT_EQ(s.Text(3, 33, 14), Cp("╔════════════╗"));
    EXPECT_EQ(s.Text(4, 33, 14), Cp("║ The quick  ║"));
    // Blanks inside the text are not squeezed together: "brown", three blanks and "fox" need 11
    // columns, one more than the width, so fox moves down. With a single blank both words would
    // have fitted.
    EXPECT_EQ(s.Text(5, 33, 14), Cp("║ brown      ║"));
    EXPECT_EQ(s.Text(6, 33, 14), Cp("║ fox jumps  ║"));
    EXPECT_EQ(s.Text(7, 33, 14), Cp("║ over       ║"));
    EXPECT_EQ(s.Text(8, 33, 14), Cp("╚════════════╝"));
    EXPECT_EQ(s.Attr(9, 35), 8);
    EXPECT_EQ(s.Attr(9, 48), 8);
}

TEST(MessageBox, WordWrap) {
    // A line may fill the width exactly, as "aaa bbb" does at 7. Blanks at a break and at either
    // end are dropped, a word longer than the width is cut into pieces of that width, and a text
    // of blanks still gives one empty line.
    struct Case {
        const char* text;
        int width;
        std::vector<std::string> lines;
    } cases[] = {
        {"Hello", 62, {"Hello"}},
        {"   lead", 10, {"lead"}},
        {"aaa bbb ccc", 7, {"aaa bbb", "ccc"}},
        {"aaa bbb ccc", 8, {"aaa bbb", "ccc"}},
        {"abcd efgh", 4, {"abcd", "efgh"}},
        {"ab  ", 2, {"ab"}},
        {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
        {"xy abcdefghij", 4, {"xy", "abcd", "efgh", "ij"}},
        {"    ", 5, {""}},
    };
    for (const Case& c : cases) EXPECT_EQ(WrapMessage(c.text, c.width), c.lines) << c.text;
    std::string many;
    for (int i = 0; i < 30; ++i) many += "w ";
    // Thirty one-letter words at width 1 would need thirty lines; the result stops at 23.
    EXPECT_EQ(WrapMessage(many, 1).size(), 23u);
}

}  // namespace

// A press outside the pick list is not the list's: the caller polling the
// mouse between calls still gets it, where it happened.
TEST(LookupList, PressOutsideTheBoxIsLeftForTheCaller) {
    // The driver stops polling as soon as its own look at the mouse finds the press, then closes
    // the box with Action 5. No Enter or Esc is in the script, since the press alone has to end
    // the run.
    Outcome o = RunDriver("lookup", {"Adams", "Baker", "Clark"}, "{Click 3 70}", "--callerpresses");
    // The driver turns the mouse position back into a cell, so the values must match the row and
    // column of the click.
    EXPECT_EQ(o.Str("caller_press"), "3,70");
    EXPECT_EQ(o.Str("restored"), "1");
}
