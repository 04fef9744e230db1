// ShowLibraryScreen over small libraries made here byte by byte, drawn on the
// headless console.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "../support/TESTKIT.h"
#include "SCREEN.h"
#include "SCRNDISP.h"
#include "SCRNLIB.h"
#include "TIMING.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Writes the low byte first and keeps only the low 16 bits of v: 300 (0x012C) becomes 0x2C, 0x01.
void PutWord(Bytes& b, int v) {
    b.push_back(static_cast<uint8_t>(v & 0xFF));
    b.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

// One literal cell, or a repeat of a cell: (7, n - 1), then the cell.
void Cell(Bytes& b, int ch, int attr) {
    b.push_back(static_cast<uint8_t>(ch));
    b.push_back(static_cast<uint8_t>(attr));
}
// The count byte holds n - 1, so n must lie in 1..256: 256 is stored as 255, and 0 would wrap to
// that same byte. A cell whose character is 7 has to be written through here with n = 1, because a
// 7 in the character position starts a repeat.
void Repeat(Bytes& b, int n, int ch, int attr) {
    Cell(b, 7, n - 1);
    Cell(b, ch, attr);
}

// Takes the edges as they come, without ordering or range checks, so the damaged-library test can
// build rectangles with row 0 or column 81.
Bytes Rect(int top, int left, int bottom, int right) {
    return Bytes{static_cast<uint8_t>(top), static_cast<uint8_t>(left),
                 static_cast<uint8_t>(bottom), static_cast<uint8_t>(right)};
}

// An image whose every cell is ch/attr, as runs of at most 256.
Bytes Filled(int top, int left, int bottom, int right, int ch, int attr) {
    Bytes b = Rect(top, left, bottom, right);
    // Both edges count, hence the + 1. With bottom one less than top this is 0 and the image is
    // the bare rectangle, as in the "top below bottom" case.
    int n = (bottom - top + 1) * (right - left + 1);
    while (n > 0) {
        // A full 25 by 80 picture is 2000 cells: seven runs of 256 make 1792, and a last run holds
        // 208.
        int k = n > 256 ? 256 : n;
        Repeat(b, k, ch, attr);
        n -= k;
    }
    return b;
}

// The tests fill this by position, so the order name, effect, rows, image must stay. The rows
// member is the design height stored in the directory, independent of the rectangle inside image;
// several tests make the two disagree on purpose.
struct Screen {
    std::string name;  // raw 8 bytes as stored (shorter names padded with 0)
    int effect = 0;
    int rows = 25;
    Bytes image;
};

// The library file: memory-image header, N, signature, directory, images.
Bytes Library(const std::vector<Screen>& screens, int signature = 26) {
    size_t n = screens.size();
    Bytes words;
    PutWord(words, static_cast<int>(n));
    PutWord(words, signature);
    // Pads the count and signature to 14 bytes, the size of one directory entry, so that entry k
    // (from 0) starts at byte 14 * (k + 1) of this block.
    words.resize(14, 0);
    // Image positions count 16-bit words from the start of this block, not bytes of the file. With
    // one screen the first image is at word 14, byte 28. Counting words keeps the 72502-byte block
    // of the effects test within a 16-bit index.
    size_t wordIndex = 7 * (n + 1);
    std::vector<size_t> at;
    for (const Screen& s : screens) {
        at.push_back(wordIndex);
        // Rounds an odd length up to a whole word. This must agree with the padding byte added
        // when the images are appended, or the later directory entries would point one byte off.
        wordIndex += (s.image.size() + 1) / 2;
    }
    for (size_t k = 0; k < n; ++k) {
        PutWord(words, static_cast<int>(at[k]));
        // The stored length is in bytes and leaves out the padding byte, unlike the index before
        // it, which is in words.
        PutWord(words, static_cast<int>(screens[k].image.size()));
        words.push_back(static_cast<uint8_t>(screens[k].effect));
        words.push_back(static_cast<uint8_t>(screens[k].rows));
        std::string name = screens[k].name;
        // Cuts or zero-fills the name to exactly 8 bytes, which keeps the entry at 2 + 2 + 1 + 1 +
        // 8 = 14 bytes.
        name.resize(8, '\0');
        words.insert(words.end(), name.begin(), name.end());
    }
    for (const Screen& s : screens) {
        words.insert(words.end(), s.image.begin(), s.image.end());
        if (s.image.size() % 2) words.push_back(0);
    }
    // The marker byte and three words make a 7-byte header before the block; the byte offsets
    // patched in the damaged-library test start from that 7.
    Bytes file{0xFD};
    PutWord(file, 0);
    PutWord(file, 0);
    PutWord(file, static_cast<int>(words.size()));
    file.insert(file.end(), words.begin(), words.end());
    return file;
}

// Replaces any earlier file of that name, and the stream closes on return, so the bytes are on
// disk before a following Show reads them. Bare names land in the temporary directory the suite
// has changed into.
void Write(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The console and the working directory are set up once and shared by the whole suite, while rows,
// colours and background are restored before each test. Tests that draw several times call SetUp
// themselves between draws, so that cells left by one case can't satisfy the next.
class ScreenLibrary : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        testkit::UseHeadlessConsole();
        ConsoleOpen();
        char pattern[] = "/tmp/scrnlibXXXXXX";
        // mkdtemp overwrites the X's of its argument, which is why pattern is a writable array and
        // is copied to dir_ only afterwards.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        ASSERT_EQ(chdir(dir_.c_str()), 0);
    }
    void SetUp() override {
        // Needed because the row-switching cases can leave the display at 43 or 50 rows. The
        // background then puts 'b' on row 1, 'c' on row 2 and so on with attribute 0x17, which is
        // how the tests recognise cells that were not drawn.
        SetRows(25);
        Color(7, 0);
        Cls();
        // A recognisable background: row r column c holds a letter.
        for (int r = 1; r <= 25; ++r)
            PrintAt(std::string(80, static_cast<char>('a' + (r % 26))), r, 1, 0x17);
    }
    // Shows a screen and returns ErrorCode; mode is in/out.
    static int Show(const std::string& lib, const std::string& name, int colour, int& mode) {
        // Starts from a value no test expects, so a call that left code unset would show up as a
        // failure.
        int code = 99;
        ShowLibraryScreen(lib, name, colour, mode, code);
        return code;
    }
    static inline std::string dir_;
};

TEST_F(ScreenLibrary, LooksUpCleanedNameAndFirstOfEqualNames) {
    Write("LOOK.QSL", Library({{"OTHER", 0, 25, Filled(1, 1, 1, 1, 'O', 0x1F)},
                               {"OPENING", 0, 25, Filled(2, 2, 2, 2, 'A', 0x1F)},
                               {"OPENING", 0, 25, Filled(2, 2, 2, 2, 'B', 0x1F)},
                               {"LONGNAME", 0, 25, Filled(3, 3, 3, 3, 'L', 0x1F)}}));
    struct Case {
        const char* lib;
        const char* name;
        int code;
        int row, col, ch;
    } cases[] = {
        {"LOOK", "opening ", 0, 2, 2, 'A'},        // trimmed, upper case, first of two
        {"LOOK.QSL", "  Opening", 0, 2, 2, 'A'},   // explicit extension
        {"LOOK", "longnamextra", 0, 3, 3, 'L'},    // first 8 characters only
        {"LOOK", "OPEN", 1, 2, 2, 'c'},            // no such screen: nothing drawn
        {"MISSING", "OPENING", -1, 2, 2, 'c'},     // no library
    };
    for (const Case& c : cases) {
        // Without a fresh background the 'A' drawn by the first cases would still stand at row 2,
        // column 2, where the last two cases expect the untouched 'c'.
        SetUp();
        int mode = 0;
        EXPECT_EQ(Show(c.lib, c.name, 0, mode), c.code) << c.lib << " " << c.name;
        EXPECT_EQ(ScreenChar(c.row, c.col), c.ch) << c.lib << " " << c.name;
    }
}

TEST_F(ScreenLibrary, ReturnsEffectAndRowsWordOnceFound) {
    Write("WORD.QSL", Library({{"A", 0, 25, Filled(1, 1, 25, 80, ' ', 7)},
                               {"TALL", 0, 25, Filled(1, 1, 30, 80, ' ', 7)}}));
    int mode = 0;
    EXPECT_EQ(Show("WORD", "A", 0, mode), 0);
    // The effect comes back in the low byte and the design rows in the high byte, here 6400.
    EXPECT_EQ(mode, 0 + 256 * 25);
    // A screen taller than its design rows: 2, yet the entry was found.
    SetUp();
    // Starting from -1 shows that the word is written even though the draw is refused: the image
    // has 30 rows against 25 design rows.
    mode = -1;
    EXPECT_EQ(Show("WORD", "TALL", 0, mode), 2);
    EXPECT_EQ(mode, 256 * 25);
    EXPECT_EQ(ScreenChar(1, 1), 'b');
    mode = 5;
    EXPECT_EQ(Show("WORD", "NONE", 0, mode), 1);
    EXPECT_EQ(mode, 5);  // untouched when the name is missing
}

TEST_F(ScreenLibrary, WrongSignatureIsNotALibrary) {
    // Differs from a usable library only in the signature word, 25 instead of 26.
    Write("SIG.QSL", Library({{"A", 0, 25, Filled(1, 1, 1, 1, 'X', 7)}}, 25));
    int mode = 0;
    EXPECT_EQ(Show("SIG", "A", 0, mode), -1);
    EXPECT_EQ(ScreenChar(1, 1), 'b');
}

TEST_F(ScreenLibrary, RunOf256CellsContinuesOnNextRowAndLiteralSeven) {
    // Rows 2..5, columns 1..80: a run of 256 'R' (3 rows and 16 cells), the
    // literal character 7, then 63 '.' to fill row 5.
    Bytes image = Rect(2, 1, 5, 80);
    Repeat(image, 256, 'R', 0x4E);
    // Written as a plain cell, 7 with attribute 0x1F would be read as the start of a repeat of 32
    // cells. The three runs add up to 256 + 1 + 63 = 320 cells, exactly four rows of 80.
    Repeat(image, 1, 7, 0x1F);
    Repeat(image, 63, '.', 0x1F);
    Write("RUN.QSL", Library({{"RUN", 0, 25, image}}));
    int mode = -2;
    ASSERT_EQ(Show("RUN", "RUN", 0, mode), 0);
    for (int r = 2; r <= 4; ++r)
        for (int c = 1; c <= 80; ++c) ASSERT_EQ(ScreenChar(r, c), 'R') << r << "," << c;
    for (int c = 1; c <= 16; ++c) EXPECT_EQ(ScreenChar(5, c), 'R');
    EXPECT_EQ(ScreenAttr(5, 16), 0x4E);
    EXPECT_EQ(ScreenChar(5, 17), 7);
    EXPECT_EQ(ScreenAttr(5, 17), 0x1F);
    EXPECT_EQ(ScreenChar(5, 18), '.');
    EXPECT_EQ(ScreenChar(5, 80), '.');
    EXPECT_EQ(ScreenChar(6, 1), 'g');  // the row below is untouched
}

TEST_F(ScreenLibrary, ShadowRules) {
    Write("SHAD.QSL", Library({{"BOX", 0, 25, Filled(5, 10, 10, 30, '#', 0x1F)},
                               {"RIGHT79", 0, 25, Filled(5, 10, 10, 79, '#', 0x1F)},
                               {"LOW", 0, 25, Filled(20, 10, 25, 30, '#', 0x1F)}}));
    int mode = 0;
    ASSERT_EQ(Show("SHAD", "BOX", 0, mode), 0);
    // Right: rows 6..11, columns 31..32; bottom: row 11, columns 12..30.
    EXPECT_EQ(ScreenAttr(5, 31), 0x17);
    // Attribute 8 marks the shadow. It lies one row down and two columns to the right of the box,
    // so row 5 beside the top edge and column 11 below the left edge keep the background's 0x17.
    EXPECT_EQ(ScreenAttr(6, 31), 8);
    EXPECT_EQ(ScreenAttr(11, 32), 8);
    EXPECT_EQ(ScreenAttr(12, 31), 0x17);
    EXPECT_EQ(ScreenAttr(6, 33), 0x17);
    EXPECT_EQ(ScreenAttr(11, 11), 0x17);
    EXPECT_EQ(ScreenAttr(11, 12), 8);
    EXPECT_EQ(ScreenAttr(11, 30), 8);
    EXPECT_EQ(ScreenChar(11, 20), 'l');  // characters stay under the shadow

    SetUp();
    mode = 0;
    ASSERT_EQ(Show("SHAD", "RIGHT79", 0, mode), 0);
    // Only column 80 is free beside this box, too narrow for the two-column shadow, so the right
    // part is left out altogether while the bottom part is still drawn.
    EXPECT_EQ(ScreenAttr(6, 80), 0x17);  // right column 79: no right shadow
    EXPECT_EQ(ScreenAttr(11, 12), 8);

    SetUp();
    mode = 0;
    ASSERT_EQ(Show("SHAD", "LOW", 0, mode), 0);
    EXPECT_EQ(ScreenAttr(21, 31), 8);  // right shadow down to the last row
    EXPECT_EQ(ScreenAttr(25, 32), 8);

    // Mode is reloaded on each pass because Show overwrites it with the effect and rows word.
    for (int noShadow : {-2, -3, -4}) {
        SetUp();
        mode = noShadow;
        ASSERT_EQ(Show("SHAD", "BOX", 0, mode), 0);
        EXPECT_NE(ScreenAttr(6, 31), 8) << noShadow;
        EXPECT_NE(ScreenAttr(11, 12), 8) << noShadow;
    }
}

TEST_F(ScreenLibrary, ColourModes) {
    // The table gives the mode first, but TranslateColour takes the attribute first. The rows for
    // modes 1 and 2 fit 0x07 and 0x70 with bits 7 and 3 of the input kept: 0xC2 has bit 7 set and
    // bit 3 clear, so mode 1 gives 0x87, and 0x1F has only bit 3, so mode 2 gives 0x78.
    struct Case {
        int mode, attr, expected;
    } cases[] = {
        {0, 0x1F, 0x1F}, {5, 0x1F, 0x1F}, {-1, 0x9E, 0x9E},
        {1, 0x1F, 0x0F}, {1, 0xC2, 0x87},
        {2, 0x1F, 0x78}, {2, 0x8A, 0xF8},
        {3, 0x1F, 0x0F}, {3, 0x70, 0x70}, {3, 0x40, 0x70}, {3, 0x94, 0x87},
        {4, 0x17, 0x07}, {4, 0x1F, 0x0F}, {4, 0x12, 0x70}, {4, 0x8C, 0xF8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TranslateColour(c.attr, c.mode), c.expected) << c.mode << " " << c.attr;

    // Applied to every cell as it is written.
    Bytes image = Rect(1, 1, 1, 2);
    Cell(image, 'A', 0x1F);
    Cell(image, 'B', 0x70);
    Write("COL.QSL", Library({{"C", 0, 25, image}}));
    int mode = -2;
    // The 3 is the colour mode: 0x1F turns into 0x0F and 0x70 stays, as in the table above.
    ASSERT_EQ(Show("COL", "C", 3, mode), 0);
    EXPECT_EQ(ScreenAttr(1, 1), 0x0F);
    EXPECT_EQ(ScreenAttr(1, 2), 0x70);
}

TEST_F(ScreenLibrary, RowSwitching) {
    // The headless display is a colour VGA (type 7): up to 50 rows.
    Write("ROWS.QSL", Library({{"S25", 0, 25, Filled(1, 1, 3, 80, 'x', 7)},
                               {"S43", 0, 43, Filled(1, 1, 40, 80, 'y', 7)},
                               {"S60", 0, 60, Filled(1, 1, 50, 80, 'z', 7)}}));
    // Modes 0, -2 and -4 are expected to change the rows only when the design needs more than are
    // showing; -1 and -3 go to the design rows even when that means fewer.
    struct Case {
        int before;
        const char* name;
        int mode;
        int after;
    } cases[] = {
        {43, "S25", 0, 43},   // enough rows: not switched back
        {50, "S25", -2, 50},
        {43, "S25", -1, 25},  // always switched
        {50, "S25", -3, 25},
        {25, "S43", 0, 43},   // more rows needed
        {25, "S60", -4, 50},  // design rows above 50 are cut to 50
        {50, "S43", 0, 50},
    };
    for (const Case& c : cases) {
        SetRows(c.before);
        // A copy, since the call writes to its mode argument and the table's own value is still
        // wanted for the failure message.
        int mode = c.mode;
        EXPECT_EQ(Show("ROWS", c.name, 0, mode), 0) << c.name;
        EXPECT_EQ(ScreenRows(), c.after) << c.before << " " << c.name << " " << c.mode;
    }
}

TEST_F(ScreenLibrary, TooTallScreenDrawsNothingAndKeepsRows) {
    Write("TALL.QSL", Library({{"T", 0, 25, Filled(1, 1, 26, 80, 'T', 7)},
                               {"ZERO", 0, 0, Filled(1, 1, 1, 1, 'T', 7)}}));
    for (const char* name : {"T", "ZERO"}) {
        // Mode -1 asks for a switch to the design rows whatever is showing, so with ZERO the
        // unchanged 25 rows show that the height is checked before any switch.
        int mode = -1;
        EXPECT_EQ(Show("TALL", name, 0, mode), 2) << name;
        EXPECT_EQ(ScreenRows(), 25);
        EXPECT_EQ(ScreenChar(1, 1), 'b');
    }
}

TEST_F(ScreenLibrary, DamagedLibrariesReturnMinusOneAndDrawNothing) {
    Bytes good = Library({{"A", 0, 25, Filled(2, 2, 3, 3, 'Q', 0x1F)}});
    auto withImage = [](Bytes image) { return Library({{"A", 0, 25, std::move(image)}}); };
    Bytes overflow = Rect(2, 2, 3, 3);
    // Four of the five cells would fit, yet the test wants nothing drawn, so the run has to be
    // checked before its first cell is written.
    Repeat(overflow, 5, 'Q', 7);  // 5 cells into a 4-cell rectangle
    Bytes entryPastEnd = Library({{"A", 0, 25, Filled(2, 2, 3, 3, 'Q', 7)}});
    entryPastEnd[9] = 200;  // N = 200 entries, file far shorter
    Bytes imagePastEnd = good;
    // Skips the 7-byte file header, the 14-byte leading slot and the entry's index word to reach
    // the image length, which becomes 0x7FFF, or 32767 bytes, in a file of 43.
    imagePastEnd[7 + 14 + 2] = 0xFF;  // image length 0x..FF
    imagePastEnd[7 + 14 + 3] = 0x7F;
    Bytes indexPastEnd = good;
    // Changes the high byte of the index, so word 14 (0x000E) becomes 0x700E, which is byte 57372
    // of the block.
    indexPastEnd[7 + 14 + 1] = 0x70;  // image index far beyond the file
    struct Case {
        const char* what;
        Bytes file;
    } cases[] = {
        {"empty file", Bytes{}},
        {"short header", Bytes(good.begin(), good.begin() + 10)},
        {"directory cut off", Bytes(good.begin(), good.begin() + 7 + 14 + 8)},
        {"directory past end", entryPastEnd},
        {"image length past end", imagePastEnd},
        {"image index past end", indexPastEnd},
        {"right column 81", withImage(Filled(2, 80, 2, 81, 'Q', 7))},
        {"top below bottom", withImage(Filled(4, 2, 3, 3, 'Q', 7))},
        {"row 0", withImage(Filled(0, 2, 3, 3, 'Q', 7))},
        {"bottom row 51", withImage(Filled(50, 1, 51, 1, 'Q', 7))},
        {"run overflows rectangle", withImage(overflow)},
        {"image without rectangle", withImage(Bytes{2, 2})},
    };
    for (const Case& c : cases) {
        SetUp();
        Write("BAD.QSL", c.file);
        int mode = 0;
        EXPECT_EQ(Show("BAD", "A", 0, mode), -1) << c.what;
        for (int r = 1; r <= 4; ++r)
            for (int col = 1; col <= 4; ++col) EXPECT_EQ(ScreenAttr(r, col), 0x17) << c.what;
    }
    // A short image draws the cells it has and leaves the rest.
    Bytes partial = Rect(2, 2, 3, 3);
    // Three cells fill (2,2), (2,3) and (3,2) in reading order; (3,3) keeps the 'd' of background
    // row 3.
    Repeat(partial, 3, 'P', 0x4E);
    Write("PART.QSL", withImage(partial));
    SetUp();
    int mode = -2;
    EXPECT_EQ(Show("PART", "A", 0, mode), 0);
    EXPECT_EQ(ScreenChar(3, 2), 'P');
    EXPECT_EQ(ScreenChar(3, 3), 'd');
}

// Each effect must leave exactly the screen that the plain draw leaves.
TEST_F(ScreenLibrary, EveryEffectEndsOnTheSameScreen) {
    std::vector<Screen> screens;
    // Neighbouring cells differ in both character and attribute, so a cell left one place off by
    // an effect is noticed. The characters run from '0' to 'W' and are never 7, so plain cells are
    // enough here.
    auto picture = [](int top, int left, int bottom, int right) {
        Bytes b = Rect(top, left, bottom, right);
        for (int r = top; r <= bottom; ++r)
            for (int c = left; c <= right; ++c) Cell(b, '0' + (r * 7 + c) % 40, 0x10 + (r + c) % 16);
        return b;
    };
    for (int effect = 0; effect <= 12; ++effect) {
        // W is a window that leaves room for its shadow and for background around it; F covers the
        // full 25 by 80 screen.
        screens.push_back({"W" + std::to_string(effect), effect, 25, picture(4, 9, 17, 63)});
        screens.push_back({"F" + std::to_string(effect), effect, 25, picture(1, 1, 25, 80)});
    }
    Write("FX.QSL", Library(screens));
    for (const char* kind : {"W", "F"}) {
        SetUp();
        int mode = 0;
        ASSERT_EQ(Show("FX", std::string(kind) + "0", 0, mode), 0);
        // Effect 0 in mode 0 gives the reference, including the shadow around W, so the effects
        // compared with it must run in mode 0 from the same background.
        CellBuffer expected = SaveScreen();
        for (int effect = 2; effect <= 11; ++effect) {
            SetUp();
            mode = 0;
            ASSERT_EQ(Show("FX", kind + std::to_string(effect), 0, mode), 0);
            EXPECT_EQ(mode, effect + 256 * 25);
            EXPECT_TRUE(SaveScreen() == expected) << "effect " << effect << " on " << kind;
        }
        // 1 and 12: the screen is cleared first, then the same image.
        for (int effect : {1, 12}) {
            SetUp();
            Color(7, 0);
            mode = -2;
            ASSERT_EQ(Show("FX", kind + std::to_string(effect), 0, mode), 0);
            // Both pictures compute a cell from its absolute row and column, so (4,9) holds the
            // same character in W and F: '0' + 37, which is 'U'. The reference can't be used here
            // because the clear removes the lettered background and mode -2 the shadow.
            EXPECT_EQ(ScreenChar(4, 9), '0' + (4 * 7 + 9) % 40);
            if (std::string(kind) == "W") {
                EXPECT_EQ(ScreenChar(2, 2), ' ') << effect;
            }
        }
    }
}

TEST_F(ScreenLibrary, PausingEffectsWaitTheirUnits) {
    Write("PACE.QSL", Library({{"DOORS", 2, 25, Filled(1, 1, 25, 80, 'D', 7)},
                               {"SWEEP", 9, 25, Filled(1, 1, 25, 80, 'S', 7)},
                               {"BLINDS", 10, 25, Filled(1, 1, 25, 80, 'B', 7)},
                               {"SLIDE", 11, 25, Filled(1, 1, 25, 80, 'B', 7)}}));
    struct Case {
        const char* name;
        long units;
        int ticks;
    } cases[] = {
        {"DOORS", 819, 0},  // 40 + 39 + ... + 2
        {"SWEEP", 79 * 9, 0},
        {"BLINDS", 0, 10},
        {"SLIDE", 0, 0},
    };
    for (const Case& c : cases) {
        int mode = 0;
        // The lower bound leaves some slack: DOORS must advance the clock by at least 819 * 5 / 4
        // - 2 = 1021 ms, and BLINDS, with a tick counted as only 50 ms, by 498.
        int64_t before = MonotonicMs();
        ASSERT_EQ(Show("PACE", c.name, 0, mode), 0);
        // Read straight after Show, since these figures belong to the latest effect and the next
        // case replaces them.
        EXPECT_EQ(LastEffectPauses().units, c.units) << c.name;
        EXPECT_EQ(LastEffectPauses().ticks, c.ticks) << c.name;
        // The virtual clock moved on by the pauses (1.25 ms a unit).
        EXPECT_GE(MonotonicMs() - before, c.units * 5 / 4 - 2 + c.ticks * 50) << c.name;
    }
}

}  // namespace
