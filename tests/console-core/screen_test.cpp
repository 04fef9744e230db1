// The screen model's write operations: attribute 255, clipping, the lines
// family, boxes, blocks and scrolls.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "../support/TESTKIT.h"
#include "SCREEN.h"

namespace {

// The console of these in-process tests is the headless one, without a key
// script and without snapshots.
const bool kHeadless = [] {
    testkit::UseHeadlessConsole();
    return true;
}();

// Neighbouring cells always differ: the letter moves on by 1 across and 7 down, modulo 26, and the
// attribute by 3 and 13, modulo 250. Attributes stay below 250, so the special value 255 never
// occurs in the pattern.
uint8_t PatternChar(int r, int c) { return static_cast<uint8_t>('a' + (r * 7 + c) % 26); }
uint8_t PatternAttr(int r, int c) { return static_cast<uint8_t>((r * 13 + c * 3) % 250); }

// Every cell different in character and attribute.
void FillPattern() {
    // A cell holds its character in the low byte and its attribute in the high byte, row after
    // row. Cell (1,1) has letter 'a' + 8 = 'i' and attribute 16, which makes 0x1069.
    CellBuffer cells(25 * 80);
    for (int r = 1; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c)
            cells[(r - 1) * 80 + (c - 1)] =
                static_cast<uint16_t>(PatternChar(r, c) | (PatternAttr(r, c) << 8));
    RestoreScreen(cells);
}

// Gives each test the same start: 25 rows, attribute 7, blank cells. The screen model is shared by
// the whole process, so tests may change rows and colours without undoing it for the next one.
class Screen : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(kHeadless);
        SetRows(25);
        // The colour must be set before Cls, which fills the screen with the current attribute.
        // Later checks for an untouched cell rely on that 7.
        Color(7, 0);
        Cls();
    }
};

TEST_F(Screen, Attribute255KeepsTheScreenColoursInEveryWrite) {
    const std::vector<std::string> lines = {"first line", "second"};
    struct Case {
        const char* name;
        // A std::function and not a plain function pointer, because two of the writes capture the
        // table of lines.
        std::function<void()> write;
    };
    const Case cases[] = {
        {"PrintAtCursor", [] { Locate(3, 5); PrintAtCursor("XYZ", 255); }},
        {"PrintAt", [] { PrintAt("XYZW", 4, 79, 255); }},
        {"PrintAtMonitor", [] { PrintAtMonitor("XYZ", 255, -7, 5, 5); }},
        {"PrintLines", [&] { Locate(6, 3); PrintLines(lines, 3, 1, 12, 255); }},
        {"PrintLinesOnPage", [&] { Locate(6, 3); PrintLinesOnPage(lines, 2, 2, 12, 255, -1); }},
        {"PrintRecords", [] { Locate(10, 1); PrintRecords("ABCDEFGH", 4, 2, 1, 6, 255); }},
        {"DrawBox", [] { DrawBox(8, 8, 12, 20, 2, 255); }},
        {"PaintBlock", [] { PaintBlock(1, 1, 25, 80, 255); }},
    };
    for (const Case& k : cases) {
        // Refilled for every case, so that a write is compared with the full pattern and not with
        // what the case before it left.
        FillPattern();
        CellBuffer before = SaveScreen();
        k.write();
        CellBuffer after = SaveScreen();
        int charsChanged = 0;
        for (size_t i = 0; i < before.size(); ++i) {
            ASSERT_EQ(before[i] >> 8, after[i] >> 8) << k.name << " changed an attribute at cell " << i;
            if ((before[i] & 0xFF) != (after[i] & 0xFF)) ++charsChanged;
        }
        // PaintBlock changes attributes alone, so with 255 it has nothing to do. The other writes
        // must change some character, or the attribute check would also pass for a write that did
        // nothing.
        if (std::string(k.name) != "PaintBlock") {
            EXPECT_GT(charsChanged, 0) << k.name;
        }
    }
}

TEST_F(Screen, PrintAtCursorWrapsToTheNextRowAndLeavesTheCursor) {
    // Three columns are left on row 7, so ABC goes to columns 78..80 and DE to the start of row 8.
    // Row text is indexed from 0, hence substr(77) for column 78.
    Locate(7, 78);
    PrintAtCursor("ABCDE", 0x1E);
    EXPECT_EQ(ScreenRowText(7).substr(77), "ABC");
    EXPECT_EQ(ScreenRowText(8).substr(0, 3), "DE ");
    EXPECT_EQ(ScreenAttr(8, 2), 0x1E);
    EXPECT_EQ(ScreenAttr(8, 3), 7);
    EXPECT_EQ(CursorRow(), 7);
    EXPECT_EQ(CursorCol(), 78);
}

TEST_F(Screen, WritesAreClippedAtTheScreenEdges) {
    PrintAt("ABCDE", 25, 78, 0x1E);  // runs off the bottom right corner
    EXPECT_EQ(ScreenRowText(25).substr(77), "ABC");
    EXPECT_EQ(ScreenChar(1, 1), ' ');
    // The text keeps its position while the part off screen is dropped: X falls on column -1, Y on
    // 0, and Z is the first to show, in column 1.
    PrintAt("XYZ", 3, -1, 0x1E);  // starts left of the screen
    EXPECT_EQ(ScreenRowText(3).substr(0, 2), "Z ");
    PrintAt("Q", 26, 1, 0x1E);
    PrintAt("Q", 1, 81, 0x1E);
    PrintAt("Q", -3, 1, 0x1E);
    EXPECT_EQ(ScreenChar(1, 1), ' ');

    DrawBox(24, 78, 27, 83, 1, 0x20);
    EXPECT_EQ(ScreenChar(24, 78), 218);
    EXPECT_EQ(ScreenChar(24, 80), 196);
    EXPECT_EQ(ScreenChar(25, 78), 179);
    EXPECT_EQ(ScreenChar(25, 79), 'B');  // the inside is not touched

    PaintBlock(-5, -5, 2, 2, 0x70);
    EXPECT_EQ(ScreenAttr(2, 2), 0x70);
    EXPECT_EQ(ScreenAttr(3, 3), 7);

    // Each line is cut at the right edge instead of wrapping, and the third line would fall on row
    // 26 and is dropped.
    Locate(24, 78);
    const std::vector<std::string> lines = {"12345", "67890", "abcde"};
    PrintLines(lines, 3, 1, 5, 0x1E);
    EXPECT_EQ(ScreenRowText(24).substr(77), "123");
    EXPECT_EQ(ScreenRowText(25).substr(77), "678");

    CellBuffer saved;
    // The buffer covers the whole rectangle asked for, 5 rows by 11 columns, including the cells
    // off screen. RestoreBlock can therefore find each cell by its place in the same rectangle,
    // and a clipped save still lines up.
    SaveBlock(23, 75, 27, 85, saved);
    ASSERT_EQ(saved.size(), 5u * 11u);
    CellBuffer before = SaveScreen();
    Cls();
    RestoreBlock(23, 75, 27, 85, saved);
    for (int r = 23; r <= 25; ++r)
        for (int c = 75; c <= 80; ++c)
            EXPECT_EQ(SaveScreen()[(r - 1) * 80 + c - 1], before[(r - 1) * 80 + c - 1]);
    // Reading off the screen gives 0, which differs from the space a blank cell holds.
    EXPECT_EQ(ScreenChar(0, 0), 0);
    EXPECT_EQ(ScreenAttr(26, 1), 0);
}

TEST_F(Screen, PrintLinesShowsAWindowOfEachLine) {
    struct Case {
        std::vector<std::string> lines;
        int count, start, width;
        std::vector<std::string> rows;  // expected rows from the cursor down
    };
    // The start column counts from 1 within each line: "Hello" from column 2, width 4, gives
    // "ello", and "Hi" gives "i" padded with three blanks to the full width.
    const Case cases[] = {
        {{"Hello", "Hi"}, 2, 2, 4, {"ello", "i   "}},
        {{"abc"}, 1, 5, 3, {"   "}},          // start beyond the line: blanks
        {{"abc", "def"}, 0, 1, 3, {"...", "..."}},  // count 0 writes nothing
        {{"ab"}, 2, 1, 2, {"ab", "  "}},       // past the end of the table: blanks
        {{"abcdef"}, 1, 3, 0, {"..."}},        // width 0 writes nothing
    };
    for (const Case& k : cases) {
        Cls();
        // The dots tell a blank that was written from a cell that was left alone; on a cleared
        // screen both would be spaces.
        for (int r = 10; r < 14; ++r) PrintAt(std::string(80, '.'), r, 1, 7);
        Locate(10, 30);
        PrintLines(k.lines, k.count, k.start, k.width, 0x4F);
        for (size_t i = 0; i < k.rows.size(); ++i) {
            int row = 10 + static_cast<int>(i);
            EXPECT_EQ(ScreenRowText(row).substr(29, k.rows[i].size()), k.rows[i])
                << "count " << k.count << " start " << k.start << " row " << row;
            // Padding carries the attribute too, so even a row of blanks must show 0x4F. Where
            // count or width is 0 the old attribute stands.
            if (k.count > 0 && k.width > 0) {
                EXPECT_EQ(ScreenAttr(row, 30), 0x4F);
            }
        }
        // The columns on both sides of the window must keep their dots. With width 4 the window is
        // columns 30..33 and the check falls on 34; with width 0 it falls on column 30 itself.
        EXPECT_EQ(ScreenChar(10, 29), '.');
        EXPECT_EQ(ScreenChar(10, 30 + k.width), '.');
        EXPECT_EQ(CursorRow(), 10);
        EXPECT_EQ(CursorCol(), 30);
    }
}

TEST_F(Screen, PrintRecordsCutsTheBlockIntoFixedLengthLines) {
    Locate(5, 1);
    // The block has 15 characters and records of 6, so records start at offsets 0, 6 and 12, the
    // last with just 3 characters. A fourth would start at 18, past the end, and comes out as a
    // row of blanks instead of stopping the call.
    PrintRecords("JOHN  MARY  ANN", 6, 4, 1, 6, 0x1E);
    EXPECT_EQ(ScreenRowText(5).substr(0, 6), "JOHN  ");
    EXPECT_EQ(ScreenRowText(6).substr(0, 6), "MARY  ");
    EXPECT_EQ(ScreenRowText(7).substr(0, 6), "ANN   ");  // short last record
    EXPECT_EQ(ScreenRowText(8).substr(0, 6), "      ");  // past the block
}

TEST_F(Screen, PrintAtMonitorWritesOnlyForKnownMonitorCodes) {
    struct Case {
        int monitor;
        bool writes;
    };
    const Case cases[] = {{1, true},   {2, true},   {3, true},   {0, false},  {4, false},
                          {-1, true},  {-2, true},  {-3, true},  {-4, true},  {-5, true},
                          {-6, true},  {-7, true},  {-8, true},  {-9, true},  {-10, true},
                          {-11, true}, {-12, false}, {255, false}};
    for (const Case& k : cases) {
        // Without clearing, the 'M' of an earlier case would make a code that writes nothing look
        // as if it had written.
        Cls();
        PrintAtMonitor("M", 0x2E, k.monitor, 4, 4);
        EXPECT_EQ(ScreenChar(4, 4) == 'M', k.writes) << "monitor " << k.monitor;
    }
}

TEST_F(Screen, DrawBoxTypesAndOtherCodes) {
    struct Case {
        int type;
        uint8_t tl, h, tr, v, bl, br;
    };
    // Types 1 to 4 select line characters of the PC character set: single, double, double across
    // with single down, and single across with double down. Another code is itself the character
    // for every edge and corner, so 42 draws asterisks and 0 draws NUL characters.
    const Case cases[] = {
        {1, 218, 196, 191, 179, 192, 217},
        {2, 201, 205, 187, 186, 200, 188},
        {3, 213, 205, 184, 179, 212, 190},
        {4, 214, 196, 183, 186, 211, 189},
        {42, '*', '*', '*', '*', '*', '*'},
        {0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& k : cases) {
        Cls();
        PaintBlock(1, 1, 25, 80, 7);
        // The dots fill exactly the rectangle of the box, rows 2..5 and columns 3..9. The edges
        // must replace them and the inside must keep them.
        for (int r = 2; r <= 5; ++r) PrintAt(std::string(7, '.'), r, 3, 7);
        DrawBox(2, 3, 5, 9, k.type, 0x1F);
        EXPECT_EQ(ScreenChar(2, 3), k.tl) << k.type;
        EXPECT_EQ(ScreenChar(2, 6), k.h) << k.type;
        EXPECT_EQ(ScreenChar(2, 9), k.tr) << k.type;
        EXPECT_EQ(ScreenChar(3, 3), k.v) << k.type;
        EXPECT_EQ(ScreenChar(4, 9), k.v) << k.type;
        EXPECT_EQ(ScreenChar(5, 3), k.bl) << k.type;
        EXPECT_EQ(ScreenChar(5, 5), k.h) << k.type;
        EXPECT_EQ(ScreenChar(5, 9), k.br) << k.type;
        EXPECT_EQ(ScreenAttr(5, 9), 0x1F);
        // Inside and outside untouched.
        EXPECT_EQ(ScreenChar(3, 4), '.');
        EXPECT_EQ(ScreenAttr(3, 4), 7);
        EXPECT_EQ(ScreenChar(1, 3), ' ');
        EXPECT_EQ(ScreenChar(2, 10), ' ');
    }
}

TEST_F(Screen, ScrollsMoveTheRectangleAndBlankTheFreedCells) {
    // A 3 x 4 rectangle at rows 2..4, columns 2..5, every character distinct.
    const std::string start[3] = {"abcd", "efgh", "ijkl"};
    struct Case {
        const char* name;
        void (*scroll)(int, int, int, int, int, int);
        int n;
        std::string rows[3];
    };
    // The limit is the rectangle's size in the direction of the scroll, 3 rows or 4 columns. A
    // count equal to it blanks everything, while one more, zero or a negative count leaves the
    // rectangle as it was.
    const Case cases[] = {
        {"up 1", ScrollUp, 1, {"efgh", "ijkl", "    "}},
        {"up 3", ScrollUp, 3, {"    ", "    ", "    "}},
        {"up 4", ScrollUp, 4, {"abcd", "efgh", "ijkl"}},  // more than the height: nothing
        {"up 0", ScrollUp, 0, {"abcd", "efgh", "ijkl"}},
        {"down 1", ScrollDown, 1, {"    ", "abcd", "efgh"}},
        {"down 2", ScrollDown, 2, {"    ", "    ", "abcd"}},
        {"left 1", ScrollLeft, 1, {"bcd ", "fgh ", "jkl "}},
        {"left 4", ScrollLeft, 4, {"    ", "    ", "    "}},
        {"left 5", ScrollLeft, 5, {"abcd", "efgh", "ijkl"}},
        {"right 2", ScrollRight, 2, {"  ab", "  ef", "  ij"}},
        {"right -1", ScrollRight, -1, {"abcd", "efgh", "ijkl"}},
    };
    for (const Case& k : cases) {
        FillPattern();
        // Attribute 255 puts in the letters but keeps the pattern's colours, so each cell has an
        // attribute of its own position that can be followed through the scroll.
        for (int r = 0; r < 3; ++r) PrintAt(start[r], 2 + r, 2, 255);
        CellBuffer before = SaveScreen();
        auto attrBefore = [&](int r, int c) { return before[(r - 1) * 80 + (c - 1)] >> 8; };
        // The final -1 leaves the attribute of freed cells as it is; they only get a space as
        // their character.
        k.scroll(2, 2, 4, 5, k.n, -1);
        for (int r = 0; r < 3; ++r) {
            EXPECT_EQ(ScreenRowText(2 + r).substr(1, 4), k.rows[r]) << k.name << " row " << r;
            for (int c = 0; c < 4; ++c) {
                char ch = k.rows[r][c];
                int expectedAttr = attrBefore(2 + r, 2 + c);  // a freed cell keeps its own
                if (ch != ' ') {
                    // Each letter occurs once, so it tells which cell it came from, and its
                    // attribute must have moved with it. For example 'g' is at index 6, which is
                    // row 6/4 = 1 and column 6%4 = 2, or screen cell (3,4).
                    size_t from = std::string(start[0] + start[1] + start[2]).find(ch);
                    expectedAttr = attrBefore(2 + static_cast<int>(from / 4), 2 + static_cast<int>(from % 4));
                }
                EXPECT_EQ(ScreenAttr(2 + r, 2 + c), expectedAttr) << k.name << " cell " << r << "," << c;
            }
        }
        // Nothing outside the rectangle moves.
        CellBuffer after = SaveScreen();
        for (int r = 1; r <= 25; ++r)
            for (int c = 1; c <= 80; ++c)
                if (r < 2 || r > 4 || c < 2 || c > 5) {
                    ASSERT_EQ(after[(r - 1) * 80 + c - 1], before[(r - 1) * 80 + c - 1]) << k.name;
                }
    }
}

TEST_F(Screen, SaveBlockAndRestoreBlockAreExactInverses) {
    FillPattern();
    CellBuffer before = SaveScreen();
    CellBuffer saved;
    SaveBlock(3, 4, 10, 20, saved);
    ASSERT_EQ(saved.size(), 8u * 17u);
    // The first element is the top left corner (3,4), at (3-1)*80 + (4-1) in the full screen.
    EXPECT_EQ(saved[0], before[2 * 80 + 3]);
    // Foreground 1 on background 2 is attribute 0x21, which the cells outside the rectangle must
    // still show after the restore.
    Color(1, 2);
    Cls();
    DrawBox(3, 4, 10, 20, 1, 0x1F);
    RestoreBlock(3, 4, 10, 20, saved);
    CellBuffer after = SaveScreen();
    for (int r = 1; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c) {
            bool inside = r >= 3 && r <= 10 && c >= 4 && c <= 20;
            uint16_t want = inside ? before[(r - 1) * 80 + c - 1] : static_cast<uint16_t>(0x2100 | ' ');
            ASSERT_EQ(after[(r - 1) * 80 + c - 1], want) << r << "," << c;
        }
    // A buffer too small for the rectangle fills what it has.
    CellBuffer shortBuffer(3, static_cast<uint16_t>(0x1E00 | 'S'));
    RestoreBlock(1, 1, 2, 80, shortBuffer);
    EXPECT_EQ(ScreenRowText(1).substr(0, 4), "SSS ");
}

TEST_F(Screen, PutBlockTakesPartOfALargerSavedScreen) {
    FillPattern();
    CellBuffer whole = SaveScreen();
    Cls();
    // PutBlock looks up its source by screen position in a buffer of the given width, here 80.
    // RestoreBlock instead expects a buffer that starts at the rectangle's own corner, so the two
    // cannot share a buffer unless the layouts agree.
    PutBlock(5, 10, 6, 12, 80, whole);
    CellBuffer after = SaveScreen();
    for (int r = 1; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c) {
            bool inside = r >= 5 && r <= 6 && c >= 10 && c <= 12;
            uint16_t want = inside ? whole[(r - 1) * 80 + c - 1] : static_cast<uint16_t>(0x0700 | ' ');
            ASSERT_EQ(after[(r - 1) * 80 + c - 1], want) << r << "," << c;
        }
    // A saved area 40 cells wide: cell (r, c) is element (r-1)*40 + c-1, and
    // columns beyond its width are left alone.
    CellBuffer narrow(10 * 40);
    for (size_t i = 0; i < narrow.size(); ++i) narrow[i] = static_cast<uint16_t>(0x1E00 | ('A' + i % 26));
    Cls();
    // Columns 38..40 of row 2 are elements 77..79, the letters Z, A and B. Column 41 would be
    // element 80, which already belongs to row 3 of the saved area, so it must be skipped and not
    // read.
    PutBlock(2, 38, 2, 42, 40, narrow);
    EXPECT_EQ(ScreenRowText(2).substr(37, 5), std::string() + char('A' + 77 % 26) + char('A' + 78 % 26) +
                                                  char('A' + 79 % 26) + "  ");
    EXPECT_EQ(ScreenAttr(2, 40), 0x1E);
    EXPECT_EQ(ScreenAttr(2, 41), 7);
}

TEST_F(Screen, PrintAdvancesTheCursorAndScrollsAtTheBottom) {
    FillPattern();
    // Taken before printing, because the scroll moves this row to the top.
    std::string row2 = ScreenRowText(2);
    Color(14, 1);
    Locate(25, 79);
    // A and B fill columns 79 and 80, and C then needs a new row. The scroll carries AB up to row
    // 24, and C lands in column 1 of row 25 with the cursor after it. Print moves the cursor,
    // unlike PrintAtCursor.
    Print("ABC");
    EXPECT_EQ(ScreenRowText(1), row2);  // everything moved up one row
    EXPECT_EQ(ScreenRowText(24).substr(78), "AB");
    EXPECT_EQ(ScreenRowText(25), "C" + std::string(79, ' '));
    EXPECT_EQ(ScreenAttr(25, 1), 0x1E);
    EXPECT_EQ(ScreenAttr(25, 80), 0x1E);  // the new row is cleared in the current colour
    EXPECT_EQ(CursorRow(), 25);
    EXPECT_EQ(CursorCol(), 2);
    Locate(3, 5);
    Print("x\ny");
    EXPECT_EQ(ScreenChar(3, 5), 'x');
    EXPECT_EQ(ScreenChar(4, 1), 'y');
    EXPECT_EQ(CursorRow(), 4);
    EXPECT_EQ(CursorCol(), 2);
}

TEST_F(Screen, ColorClsAndLocate) {
    // 20 is colour 4 plus 16 for blinking, so the attribute is 0x80 + 0x20 + 4 = 0xA4. The next
    // call gives a colour below 16, which clears the blink bit.
    Color(20, 2);  // 16..31 blink
    EXPECT_EQ(CurrentAttr(), 0xA4);
    Color(14);  // background kept
    EXPECT_EQ(CurrentAttr(), 0x2E);
    Locate(9, 9);
    Cls();
    EXPECT_EQ(ScreenAttr(25, 80), 0x2E);
    EXPECT_EQ(CursorRow(), 1);
    EXPECT_EQ(CursorCol(), 1);
    Locate(5, -1, 1, 0, 7);
    Locate(-1, 12);
    EXPECT_EQ(CursorRow(), 5);
    EXPECT_EQ(CursorCol(), 12);
    EXPECT_TRUE(CursorVisible());
    EXPECT_EQ(CursorFirstLine(), 0);
    EXPECT_EQ(CursorLastLine(), 7);
}

TEST_F(Screen, SplitColor) {
    struct Case {
        int attr, fg, bg;
    };
    // The top bit of the attribute comes back as 16 added to the foreground, leaving three bits
    // for the background: 0x9E gives 14 + 16 = 30 on 1. These are the numbers Color takes.
    const Case cases[] = {{0x1E, 14, 1}, {0x9E, 30, 1}, {0xFF, 31, 7}, {0x08, 8, 0}, {0x70, 0, 7}};
    for (const Case& k : cases) {
        int fg = -1, bg = -1;
        SplitColor(k.attr, fg, bg);
        EXPECT_EQ(fg, k.fg) << k.attr;
        EXPECT_EQ(bg, k.bg) << k.attr;
    }
}

TEST_F(Screen, ReadingTheDisplay) {
    EXPECT_EQ(DetectMonitor(), 7);
    EXPECT_EQ(PeekByte(0, 1123), 212);  // not monochrome
    const std::vector<uint8_t> image = {0xFD, 7, 9};
    // Registering the same image again must return the same segment. Offsets before or after its
    // three bytes read as 0.
    int segment = RegisterPeekImage(&image);
    EXPECT_NE(segment, 0);
    EXPECT_EQ(RegisterPeekImage(&image), segment);
    EXPECT_EQ(PeekByte(segment, 0), 0xFD);
    EXPECT_EQ(PeekByte(segment, 2), 9);
    EXPECT_EQ(PeekByte(segment, 3), 0);
    EXPECT_EQ(PeekByte(segment, -1), 0);
    EXPECT_EQ(PeekByte(segment + 1, 0), 0);

    int mode, page, pageBytes, rows, cols;
    GetVideoState(mode, page, pageBytes, rows, cols);
    EXPECT_EQ(rows, 25);
    EXPECT_EQ(cols, 80);
    EXPECT_EQ(page, 0);
    // 80 columns by 25 rows at two bytes a cell need 4000 bytes.
    EXPECT_GE(pageBytes, 4000);
    SetRows(43);
    GetVideoState(mode, page, pageBytes, rows, cols);
    EXPECT_EQ(rows, 43);
    SetRows(30);  // not a text mode: ignored
    EXPECT_EQ(ScreenRows(), 43);
    // The last read below depends on this: with 43 rows, row 25 would not be the end of the
    // screen.
    SetRows(25);

    PrintAt("xyzab", 3, 78, 7);
    std::string text(5, '-');
    // The string's length sets how many cells are read. Five cells from column 78 run over the
    // edge, so "ab" is written to and read from the start of row 4.
    ReadScreen(3, 78, text);
    EXPECT_EQ(text, "xyzab");
    std::string tail(4, '-');
    ReadScreen(25, 79, tail);  // past the end of the screen: left as it was
    EXPECT_EQ(tail, "  --");
}

}  // namespace
