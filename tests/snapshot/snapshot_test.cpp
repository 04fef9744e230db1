// vosk-snapshot: small snapshots drawn to PNG files and read back with
// cairo, checked pixel by pixel for the text-mode colours and for line
// characters that join their neighbours; damaged snapshot files refused
// with a message and status 2.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../support/TESTKIT.h"

namespace {

// The colour text modes' palette, 0xRRGGBB.
constexpr unsigned kColours[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

std::string Hex2(int v) {
    static const char* d = "0123456789ABCDEF";
    return std::string{d[(v >> 4) & 15], d[v & 15]};
}

// A snapshot of the given rows (UTF-8 text, padded to 80 with blanks) in
// one attribute each, or with per-cell attributes.
struct SnapText {
    int number = 1;
    std::vector<std::string> text;
    std::vector<std::vector<int>> attrs;  // [row][col]
    int cursorRow = 1, cursorCol = 1;
    bool visible = false;

    void AddRow(const std::string& utf8, int attr) {
        text.push_back(utf8);
        attrs.push_back(std::vector<int>(80, attr));
    }
    std::string Str() const {
        std::string s = "--- snap " + std::to_string(number) + " rows " +
                        std::to_string(text.size()) + " cursor " + std::to_string(cursorRow) +
                        "," + std::to_string(cursorCol) + (visible ? " visible\n" : " hidden\n");
        for (const std::string& t : text) {
            size_t glyphs = testkit::SplitGlyphs(t).size();
            s += t + std::string(80 - glyphs, ' ') + "\n";
        }
        for (const auto& row : attrs) {
            for (int a : row) s += Hex2(a);
            s += "\n";
        }
        return s;
    }
};

// A PNG read back: its size and the colour of a pixel.
struct Picture {
    cairo_surface_t* surface = nullptr;
    int width = 0, height = 0, cellW = 0, cellH = 0;
    explicit Picture(const std::string& path, int rows) {
        surface = cairo_image_surface_create_from_png(path.c_str());
        if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return;
        width = cairo_image_surface_get_width(surface);
        height = cairo_image_surface_get_height(surface);
        cellW = width / 80;
        cellH = rows > 0 ? height / rows : 0;
    }
    ~Picture() { cairo_surface_destroy(surface); }
    bool Ok() const { return width > 0 && cellW > 0 && cellH > 0; }
    unsigned Pixel(int x, int y) const {
        const unsigned char* data = cairo_image_surface_get_data(surface);
        int stride = cairo_image_surface_get_stride(surface);
        return *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4) & 0xFFFFFF;
    }
    // A pixel of the cell at (row, col), 1-based, at (dx, dy) inside it.
    unsigned Cell(int row, int col, int dx, int dy) const {
        return Pixel((col - 1) * cellW + dx, (row - 1) * cellH + dy);
    }
};

class Snapshot : public ::testing::Test {
protected:
    testkit::TempDir dir;

    testkit::RunResult Draw(const std::string& snapshotText, std::vector<std::string> options = {}) {
        testkit::WriteFile(dir / "s.snap", snapshotText);
        std::vector<std::string> argv{testkit::Bin("vosk-snapshot")};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.push_back(dir / "s.snap");
        argv.push_back(dir / "s.png");
        return testkit::Run(argv, dir.path, {});
    }
};

TEST_F(Snapshot, EveryColourAsForegroundAndBackground) {
    // Row 1: a full block in each foreground on black.  Row 2: a blank on
    // each background 0-7; row 3: the same with the blink bit, which gives
    // the bright background.
    SnapText s;
    std::string blocks;
    for (int i = 0; i < 16; ++i) blocks += "█";
    s.AddRow(blocks, 0);
    s.AddRow("", 0);
    s.AddRow("", 0);
    for (int i = 0; i < 16; ++i) {
        s.attrs[0][i] = i;
        s.attrs[1][i] = (i & 7) << 4 | 15;
        s.attrs[2][i] = 0x80 | (i & 7) << 4 | 15;
    }
    auto r = Draw(s.Str());
    ASSERT_EQ(r.status, 0) << r.out;
    Picture p(dir / "s.png", 3);
    ASSERT_TRUE(p.Ok());
    EXPECT_EQ(p.width, 80 * p.cellW);
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE("colour " + std::to_string(i));
        int mx = p.cellW / 2, my = p.cellH / 2;
        EXPECT_EQ(p.Cell(1, i + 1, 0, 0), kColours[i]);
        EXPECT_EQ(p.Cell(1, i + 1, p.cellW - 1, p.cellH - 1), kColours[i]);
        EXPECT_EQ(p.Cell(2, i + 1, mx, my), kColours[i & 7]);
        EXPECT_EQ(p.Cell(3, i + 1, mx, my), kColours[(i & 7) + 8]);
    }
}

TEST_F(Snapshot, HalfBlocksAndFontText) {
    SnapText s;
    s.AddRow("▀▄▌▐ W", 0x1E);  // yellow on blue
    auto r = Draw(s.Str());
    ASSERT_EQ(r.status, 0) << r.out;
    Picture p(dir / "s.png", 1);
    ASSERT_TRUE(p.Ok());
    const unsigned fg = kColours[14], bg = kColours[1];
    int w = p.cellW, h = p.cellH;
    struct Probe {
        int col, dx, dy;
        unsigned colour;
    };
    const Probe probes[] = {
        {1, w / 2, 1, fg},     {1, w / 2, h - 2, bg},  // upper half
        {2, w / 2, 1, bg},     {2, w / 2, h - 2, fg},  // lower half
        {3, 1, h / 2, fg},     {3, w - 2, h / 2, bg},  // left half
        {4, 1, h / 2, bg},     {4, w - 2, h / 2, fg},  // right half
    };
    for (const Probe& q : probes)
        EXPECT_EQ(p.Cell(1, q.col, q.dx, q.dy), q.colour) << "column " << q.col << " at " << q.dx
                                                          << "," << q.dy;
    // The letter comes from the font: ink in its cell, none in the blank.
    int ink = 0, blankInk = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            ink += p.Cell(1, 6, x, y) != bg;
            blankInk += p.Cell(1, 5, x, y) != bg;
        }
    EXPECT_GT(ink, 10);
    EXPECT_EQ(blankInk, 0);
}

// The pixels of a cell's edge (top, bottom, left or right) that carry the
// foreground.
enum Edge { Top, Bottom, Left, Right };
std::vector<int> EdgeInk(const Picture& p, int row, int col, Edge e, unsigned fg) {
    std::vector<int> on;
    int n = e == Top || e == Bottom ? p.cellW : p.cellH;
    for (int i = 0; i < n; ++i) {
        int x = e == Left ? 0 : e == Right ? p.cellW - 1 : i;
        int y = e == Top ? 0 : e == Bottom ? p.cellH - 1 : i;
        if (p.Cell(row, col, x, y) == fg) on.push_back(i);
    }
    return on;
}

TEST_F(Snapshot, LineCharactersMeetTheirNeighboursStrokeForStroke) {
    // Every arm of a line character reaches the cell's edge exactly where the
    // straight single (─ │) or double (═ ║) line crosses it, so any two
    // neighbours join; an edge without an arm stays clear.
    struct Case {
        const char* glyph;
        int up, down, left, right;  // 0 none, 1 single, 2 double
    };
    const Case cases[] = {
        {"┌", 0, 1, 0, 1}, {"┼", 1, 1, 1, 1}, {"┤", 1, 1, 1, 0}, {"╔", 0, 2, 0, 2},
        {"╝", 2, 0, 2, 0}, {"╬", 2, 2, 2, 2}, {"╦", 0, 2, 2, 2}, {"╤", 0, 1, 2, 2},
        {"╥", 0, 2, 1, 1}, {"╞", 1, 1, 0, 2}, {"╟", 2, 2, 0, 1}, {"╒", 0, 1, 0, 2},
        {"╓", 0, 2, 0, 1}, {"╪", 1, 1, 2, 2}, {"╜", 2, 0, 1, 0},
    };
    SnapText s;
    s.AddRow("─│═║", 0x0F);
    for (const Case& c : cases) s.AddRow(c.glyph, 0x0F);
    auto r = Draw(s.Str());
    ASSERT_EQ(r.status, 0) << r.out;
    Picture p(dir / "s.png", static_cast<int>(s.text.size()));
    ASSERT_TRUE(p.Ok());
    const unsigned fg = kColours[15];
    // Where straight lines cross the edges: horizontal lines the left and
    // right edges, vertical lines the top and bottom edges.
    const std::vector<int> across[2][3] = {
        {{}, EdgeInk(p, 1, 1, Left, fg), EdgeInk(p, 1, 3, Left, fg)},
        {{}, EdgeInk(p, 1, 2, Top, fg), EdgeInk(p, 1, 4, Top, fg)},
    };
    ASSERT_FALSE(across[0][1].empty());
    ASSERT_GT(across[0][2].size(), across[0][1].size());
    EXPECT_EQ(EdgeInk(p, 1, 1, Right, fg), across[0][1]);
    EXPECT_EQ(EdgeInk(p, 1, 4, Bottom, fg), across[1][2]);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        int row = static_cast<int>(i) + 2;
        SCOPED_TRACE(c.glyph);
        EXPECT_EQ(EdgeInk(p, row, 1, Top, fg), across[1][c.up]);
        EXPECT_EQ(EdgeInk(p, row, 1, Bottom, fg), across[1][c.down]);
        EXPECT_EQ(EdgeInk(p, row, 1, Left, fg), across[0][c.left]);
        EXPECT_EQ(EdgeInk(p, row, 1, Right, fg), across[0][c.right]);
    }
    // Inside the cell: the gap between the two strokes of a double line.
    auto gap = [](const std::vector<int>& strokes) {
        std::vector<int> g;
        for (int i = strokes.front() + 1; i < strokes.back(); ++i)
            if (std::find(strokes.begin(), strokes.end(), i) == strokes.end()) g.push_back(i);
        return g;
    };
    const std::vector<int> gapRows = gap(across[0][2]), gapCols = gap(across[1][2]);
    ASSERT_FALSE(gapRows.empty());
    ASSERT_FALSE(gapCols.empty());
    auto inkAt = [&](const char* glyph, const std::vector<int>& xs, const std::vector<int>& ys) {
        int row = 0;
        for (size_t i = 0; i < std::size(cases); ++i)
            if (std::string(cases[i].glyph) == glyph) row = static_cast<int>(i) + 2;
        int ink = 0;
        for (int x : xs)
            for (int y : ys) ink += p.Cell(row, 1, x, y) == fg;
        return ink;
    };
    std::vector<int> allRows, allCols;
    for (int y = 0; y < p.cellH; ++y) allRows.push_back(y);
    for (int x = 0; x < p.cellW; ++x) allCols.push_back(x);
    // ╬ is four inner corners: its middle gaps are open from edge to edge.
    EXPECT_EQ(inkAt("╬", gapCols, allRows), 0);
    EXPECT_EQ(inkAt("╬", allCols, gapRows), 0);
    // A single stroke stops at the nearer stroke of a double line that runs
    // on (╤), and reaches the farther one at a corner (╒, ╓).
    EXPECT_EQ(inkAt("╤", across[1][1], gapRows), 0);
    EXPECT_GT(inkAt("╒", across[1][1], gapRows), 0);
    EXPECT_GT(inkAt("╓", gapCols, across[0][1]), 0);
}

TEST_F(Snapshot, ChoosesTheSnapshotCropsRowsAndDrawsTheCursor) {
    SnapText first, second;
    first.AddRow("", 0x10);
    first.AddRow("", 0x10);
    second.number = 2;
    second.AddRow("", 0x20);
    second.AddRow("", 0x4F);
    second.cursorRow = 2;
    second.cursorCol = 3;
    second.visible = true;
    // A bell rung before a snapshot is a line of its own between them.
    std::string both = "--- bell\n" + first.Str() + "--- bell\n--- bell\n" + second.Str();

    struct Case {
        std::vector<std::string> options;
        int rows;
        unsigned topLeft;
    };
    const Case cases[] = {
        {{}, 2, kColours[2]},                           // the last by default
        {{"--snap", "1"}, 2, kColours[1]},
        {{"--snap", "2", "--crop", "2-2"}, 1, kColours[4]},
    };
    for (const Case& c : cases) {
        auto r = Draw(both, c.options);
        ASSERT_EQ(r.status, 0) << r.out;
        Picture p(dir / "s.png", c.rows);
        ASSERT_TRUE(p.Ok());
        EXPECT_EQ(p.height, c.rows * p.cellH);
        EXPECT_EQ(p.Pixel(0, 0), c.topLeft);
    }
    // The cursor is an underline in the cell's foreground, drawn only when
    // asked for.
    for (bool cursor : {false, true}) {
        auto r = Draw(both, cursor ? std::vector<std::string>{"--cursor"} : std::vector<std::string>{});
        ASSERT_EQ(r.status, 0) << r.out;
        Picture p(dir / "s.png", 2);
        ASSERT_TRUE(p.Ok());
        EXPECT_EQ(p.Cell(2, 3, p.cellW / 2, p.cellH - 2), cursor ? kColours[15] : kColours[4]);
        EXPECT_EQ(p.Cell(2, 4, p.cellW / 2, p.cellH - 2), kColours[4]);
    }
}

TEST_F(Snapshot, DamagedFilesAreRefusedWithTheReason) {
    SnapText good;
    good.AddRow("ok", 0x07);
    good.AddRow("", 0x07);
    const std::string g = good.Str();
    std::string blank80(80, ' '), attr80;
    for (int i = 0; i < 80; ++i) attr80 += "07";
    const std::string header = "--- snap 1 rows 1 cursor 1,1 hidden\n";
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> options;
        const char* message;
    };
    const Case cases[] = {
        {"empty file", "", {}, "holds no snapshot"},
        {"not a header", "hello\n" + g, {}, "line 1: a snapshot header"},
        {"no rows", "--- snap 1 rows 0 cursor 1,1 hidden\n", {}, "header is damaged"},
        {"too many rows", "--- snap 1 rows 51 cursor 1,1 hidden\n", {}, "header is damaged"},
        {"cut off", g.substr(0, g.size() - 200), {}, "ends inside the snapshot"},
        {"short row", header + "abc\n" + attr80 + "\n", {}, "line 2: a screen row is shorter"},
        {"long row", header + blank80 + "x\n" + attr80 + "\n", {}, "longer than 80"},
        {"not UTF-8", header + "\xFF" + blank80.substr(1) + "\n" + attr80 + "\n", {}, "not UTF-8"},
        {"no such glyph", header + "€" + blank80.substr(1) + "\n" + attr80 + "\n", {},
         "not on the screen's code page"},
        {"raw control", header + "\t" + blank80.substr(1) + "\n" + attr80 + "\n", {},
         "not on the screen's code page"},
        {"bad hex", header + blank80 + "\nG7" + attr80.substr(2) + "\n", {},
         "line 3: an attribute row holds"},
        {"short attributes", header + blank80 + "\n" + attr80.substr(2) + "\n", {},
         "160 hexadecimal digits"},
        {"trailing junk", g + "junk\n", {}, "line 6: a snapshot header"},
        {"missing number", g, {"--snap", "7"}, "has no snapshot 7"},
        {"crop too far", g, {"--crop", "2-3"}, "the snapshot has 2 rows"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::unlink((dir / "s.png").c_str());
        auto r = Draw(c.text, c.options);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.out.find("vosk-snapshot: "), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
        EXPECT_FALSE(testkit::Exists(dir / "s.png"));
    }
    // A missing snapshot file, and arguments that make no sense.
    auto missing = testkit::Run({testkit::Bin("vosk-snapshot"), dir / "none", dir / "s.png"},
                                dir.path, {});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.out.find("cannot read"), std::string::npos) << missing.out;
    for (std::vector<std::string> bad : std::vector<std::vector<std::string>>{
             {"--crop", "3-1"}, {"--snap", "0"}, {"--frobnicate"}}) {
        EXPECT_EQ(Draw(g, bad).status, 2) << bad[0];
    }
    // A picture that cannot be written is status 1.
    testkit::WriteFile(dir / "s.snap", g);
    auto unwritable = testkit::Run(
        {testkit::Bin("vosk-snapshot"), dir / "s.snap", dir / "no-such-folder/s.png"}, dir.path, {});
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_NE(unwritable.out.find("could not write"), std::string::npos) << unwritable.out;
}

}  // namespace
