// The text screen: every drawing operation on the one screen model.
//
// Rows and columns are 1-based.  Cells outside the screen are never written:
// every write clips to rows 1..ScreenRows() and columns 1..80.  An attribute
// of 255 writes characters only.  Every change to a cell or the cursor bumps
// the model's generation so that the backend knows there is something to
// show; writing what is already there changes nothing.
#include <algorithm>
#include <cstring>

#include "BACKEND.h"
#include "CONSOLE.h"
#include "SCREEN.h"

namespace {

constexpr int kKeepAttr = 255;
constexpr uint8_t kBlank = ' ';

int gCurrentAttr = 7;
int gMonitor = 0;  // 0 until DetectMonitor has asked the backend
std::vector<const std::vector<uint8_t>*> gPeekImages;
constexpr int kFirstImageSegment = 0x1000;

ScreenModel& M() { return Model(); }

bool OnScreen(int row, int col) {
    return row >= 1 && row <= M().rows && col >= 1 && col <= kScreenCols;
}

// Every cell write goes through here: true when the cell of m really
// changed (kKeepAttr keeps its attribute).  The generation moves only for
// such a change, so that redrawing what is already there (a clock, a cursor
// placed again) does not keep an idle program from sleeping.
bool StoreCell(ScreenModel& m, int row, int col, uint8_t ch, int attr) {
    uint8_t& c = m.ch[row - 1][col - 1];
    uint8_t& a = m.attr[row - 1][col - 1];
    const uint8_t to = attr == kKeepAttr ? a : static_cast<uint8_t>(attr);
    if (c == ch && a == to) return false;
    c = ch;
    a = to;
    return true;
}

void SetCell(int row, int col, uint8_t ch, uint8_t attr) {
    ScreenModel& m = M();
    if (StoreCell(m, row, col, ch, attr)) ++m.generation;
}

// Writes one cell when it is on the screen.
void Put(int row, int col, uint8_t ch, int attr) {
    if (!OnScreen(row, col)) return;
    ScreenModel& m = M();
    if (StoreCell(m, row, col, ch, attr)) ++m.generation;
}

// Sets a cursor field, moving the generation when it changes.
template <typename T>
void SetField(T& field, T value) {
    if (field == value) return;
    field = value;
    ++M().generation;
}

// A rectangle clipped to the screen; empty when nothing of it is on screen.
struct Rect {
    int r1, c1, r2, c2;
    bool Empty() const { return r1 > r2 || c1 > c2; }
};

Rect Clip(int r1, int c1, int r2, int c2) {
    return Rect{std::max(r1, 1), std::max(c1, 1), std::min(r2, M().rows),
                std::min(c2, kScreenCols)};
}

// Text from (row, col) onward, continuing at column 1 of the next row, with
// the model looked up once for the whole run: a long job's progress line and
// a report's rows come through here many times a second.
void WriteRun(std::string_view text, int row, int col, int attr) {
    ScreenModel& m = M();
    const int rows = m.rows;
    int r = row, c = col;
    uint64_t changed = 0;
    for (char ch : text) {
        if (r >= 1 && r <= rows && c >= 1 && c <= kScreenCols)
            changed += StoreCell(m, r, c, static_cast<uint8_t>(ch), attr);
        ++c;
        if (c == kScreenCols + 1) {
            c = 1;
            ++r;
        }
        if (r > rows) break;
    }
    m.generation += changed;
}

// One window row of the PrintLines family: width columns of line from
// position start (1-based), blanks where the line is shorter; clipped at the
// right edge.
void WriteWindowLine(std::string_view line, int row, int col, int start, int width,
                     int attr) {
    for (int j = 0; j < width; ++j) {
        int64_t pos = static_cast<int64_t>(start) - 1 + j;
        uint8_t ch = (pos >= 0 && pos < static_cast<int64_t>(line.size()))
                         ? static_cast<uint8_t>(line[static_cast<size_t>(pos)])
                         : kBlank;
        if (col + j > kScreenCols) break;
        Put(row, col + j, ch, attr);
    }
}

void ScrollOneRowUp() {
    ScreenModel& m = M();
    for (int r = 1; r < m.rows; ++r)
        for (int c = 1; c <= kScreenCols; ++c) SetCell(r, c, m.ch[r][c - 1], m.attr[r][c - 1]);
    for (int c = 1; c <= kScreenCols; ++c)
        SetCell(m.rows, c, kBlank, static_cast<uint8_t>(gCurrentAttr));
}

uint16_t CellWord(int row, int col) {
    return static_cast<uint16_t>(M().ch[row - 1][col - 1] | (M().attr[row - 1][col - 1] << 8));
}

void SetCellWord(int row, int col, uint16_t word) {
    SetCell(row, col, static_cast<uint8_t>(word & 0xFF), static_cast<uint8_t>(word >> 8));
}

// Scrolling moves cells within the rectangle; the freed cells get a blank
// character and keep the attribute they had.
void Scroll(int r1, int c1, int r2, int c2, int n, int dRow, int dCol) {
    Rect rc = Clip(r1, c1, r2, c2);
    if (rc.Empty() || n <= 0) return;
    int height = rc.r2 - rc.r1 + 1, width = rc.c2 - rc.c1 + 1;
    int extent = dRow != 0 ? height : width;
    if (n > extent) return;
    std::vector<uint16_t> old(static_cast<size_t>(height * width));
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) old[r * width + c] = CellWord(rc.r1 + r, rc.c1 + c);
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            // The cell that moves into (r, c).
            int sr = r - dRow * n, sc = c - dCol * n;
            uint16_t here = old[r * width + c];
            uint16_t word = (sr >= 0 && sr < height && sc >= 0 && sc < width)
                                ? old[sr * width + sc]
                                : static_cast<uint16_t>((here & 0xFF00) | kBlank);
            SetCellWord(rc.r1 + r, rc.c1 + c, word);
        }
    }
}

}  // namespace

// ---- Base console statements ----------------------------------------------

void Locate(int row, int col, int visible, int firstLine, int lastLine) {
    ScreenModel& m = M();
    if (row >= 0) SetField(m.cursorRow, std::clamp(row, 1, m.rows));
    if (col >= 0) SetField(m.cursorCol, std::clamp(col, 1, kScreenCols));
    if (visible >= 0) SetField(m.cursorVisible, visible != 0);
    if (firstLine >= 0) SetField(m.cursorFirst, std::min(firstLine, 31));
    if (lastLine >= 0) SetField(m.cursorLast, std::min(lastLine, 31));
}

void Color(int fg, int bg) {
    int attr = gCurrentAttr;
    if (fg >= 0) attr = (attr & 0x70) | (fg & 15) | ((fg & 16) ? 0x80 : 0);
    if (bg >= 0) attr = (attr & 0x8F) | ((bg & 7) << 4);
    gCurrentAttr = attr;
}

int CurrentAttr() { return gCurrentAttr; }

void Print(std::string_view text) {
    ScreenModel& m = M();
    for (char ch : text) {
        if (ch == '\r') {
            SetField(m.cursorCol, 1);
            continue;
        }
        if (ch != '\n') {
            Put(m.cursorRow, m.cursorCol, static_cast<uint8_t>(ch), gCurrentAttr);
            SetField(m.cursorCol, m.cursorCol + 1);
        }
        if (ch == '\n' || m.cursorCol > kScreenCols) {
            SetField(m.cursorCol, 1);
            if (m.cursorRow >= m.rows) {
                ScrollOneRowUp();
                SetField(m.cursorRow, m.rows);
            } else {
                SetField(m.cursorRow, m.cursorRow + 1);
            }
        }
    }
}

void Cls() {
    ScreenModel& m = M();
    for (int r = 1; r <= m.rows; ++r)
        for (int c = 1; c <= kScreenCols; ++c) SetCell(r, c, kBlank, static_cast<uint8_t>(gCurrentAttr));
    SetField(m.cursorRow, 1);
    SetField(m.cursorCol, 1);
}

int CursorRow() { return M().cursorRow; }
int CursorCol() { return M().cursorCol; }
bool CursorVisible() { return M().cursorVisible; }
int CursorFirstLine() { return M().cursorFirst; }
int CursorLastLine() { return M().cursorLast; }

int ScreenChar(int row, int col) {
    return OnScreen(row, col) ? M().ch[row - 1][col - 1] : 0;
}

int ScreenAttr(int row, int col) {
    return OnScreen(row, col) ? M().attr[row - 1][col - 1] : 0;
}

namespace {
// The text modes of a display follow its adapter class: enhanced adapters
// (types 4, 5) add 43 rows, video graphics arrays (6, 7, 11) 43 and 50 rows;
// every other display has 25 rows only.
bool DisplayOffersRows(int rows) {
    if (rows == 25) return true;
    switch (DetectMonitor()) {
        case 6: case 7: case 11: return rows == 43 || rows == 50;
        case 4: case 5: return rows == 43;
        default: return false;
    }
}
}  // namespace

void SetRows(int rows) {
    if (rows != 25 && rows != 43 && rows != 50) return;
    if (!DisplayOffersRows(rows)) return;
    SetField(M().rows, rows);
    Cls();
}

int ScreenRows() { return M().rows; }

// ---- Reading the display --------------------------------------------------

int DetectMonitor() {
    if (gMonitor == 0) {
        int type = ActiveBackend().MonitorType();
        gMonitor = (type >= 1 && type <= 11) ? type : 7;
    }
    return gMonitor;
}

namespace {
bool Monochrome() {
    int t = DetectMonitor();
    return t == 1 || t == 2 || t == 4 || t == 6;
}
}  // namespace

void GetVideoState(int& mode, int& page, int& pageBytes, int& rows, int& cols) {
    mode = Monochrome() ? 7 : 3;
    page = 0;
    rows = M().rows;
    cols = kScreenCols;
    // Bytes of one page of cells, rounded up to whole 256-byte blocks.
    pageBytes = (rows * kScreenCols * 2 + 255) / 256 * 256;
}

int PeekByte(int segment, int offset) {
    if (segment == 0) {
        // The display type byte: the low byte of the display controller's port.
        if (offset == 1123) return Monochrome() ? 180 : 212;
        return 0;
    }
    int index = segment - kFirstImageSegment;
    if (index < 0 || index >= static_cast<int>(gPeekImages.size())) return 0;
    const std::vector<uint8_t>* image = gPeekImages[static_cast<size_t>(index)];
    if (image == nullptr || offset < 0 || offset >= static_cast<int>(image->size())) return 0;
    return (*image)[static_cast<size_t>(offset)];
}

int RegisterPeekImage(const std::vector<uint8_t>* image) {
    for (size_t i = 0; i < gPeekImages.size(); ++i)
        if (gPeekImages[i] == image) return kFirstImageSegment + static_cast<int>(i);
    gPeekImages.push_back(image);
    return kFirstImageSegment + static_cast<int>(gPeekImages.size()) - 1;
}

void ReadScreen(int row, int col, std::string& text) {
    // Runs on along the row and into the following rows; characters past the
    // end of the screen are left as they were.
    int r = row, c = col;
    for (char& ch : text) {
        if (OnScreen(r, c)) ch = static_cast<char>(M().ch[r - 1][c - 1]);
        if (++c == kScreenCols + 1) {
            c = 1;
            ++r;
        }
    }
}

// ---- Writing ---------------------------------------------------------------

void PrintAtCursor(std::string_view text, int attr) {
    WriteRun(text, M().cursorRow, M().cursorCol, attr);
}

void PrintAt(std::string_view text, int row, int col, int attr) {
    WriteRun(text, row, col, attr);
}

void PrintAtMonitor(std::string_view text, int attr, int monitor, int row, int col) {
    // A negative value names a monitor type, translated to the write method.
    static constexpr int kMethod[12] = {0, 1, 1, 2, 1, 3, 1, 3, 3, 3, 3, 3};
    int method = monitor;
    if (monitor < 0) method = (-monitor <= 11) ? kMethod[-monitor] : 0;
    // 1 and 3 write directly; 2 waits for the retrace, which needs no waiting here.
    if (method < 1 || method > 3) return;
    WriteRun(text, row, col, attr);
}

void PrintLines(std::span<const std::string> lines, int count, int start, int width,
                int attr) {
    int row = M().cursorRow, col = M().cursorCol;
    for (int i = 0; i < count && row + i <= M().rows; ++i) {
        std::string_view line =
            static_cast<size_t>(i) < lines.size() ? std::string_view(lines[i]) : std::string_view();
        WriteWindowLine(line, row + i, col, start, width, attr);
    }
}

void PrintLinesOnPage(std::span<const std::string> lines, int count, int start, int width,
                      int attr, int /*page*/) {
    // There is one page, the one on show.
    PrintLines(lines, count, start, width, attr);
}

void PrintRecords(std::string_view block, int recordLength, int count, int start,
                  int width, int attr) {
    if (recordLength <= 0) return;
    int row = M().cursorRow, col = M().cursorCol;
    for (int i = 0; i < count && row + i <= M().rows; ++i) {
        size_t from = static_cast<size_t>(i) * static_cast<size_t>(recordLength);
        std::string_view record =
            from < block.size() ? block.substr(from, static_cast<size_t>(recordLength))
                                : std::string_view();
        WriteWindowLine(record, row + i, col, start, width, attr);
    }
}

void DrawBox(int r1, int c1, int r2, int c2, int boxType, int attr) {
    if (r2 < r1 || c2 < c1) return;
    // Top left, horizontal, top right, vertical, bottom left, bottom right.
    static constexpr uint8_t kSets[4][6] = {
        {218, 196, 191, 179, 192, 217},
        {201, 205, 187, 186, 200, 188},
        {213, 205, 184, 179, 212, 190},
        {214, 196, 183, 186, 211, 189},
    };
    uint8_t set[6];
    if (boxType >= 1 && boxType <= 4) {
        std::memcpy(set, kSets[boxType - 1], 6);
    } else {
        std::memset(set, boxType & 0xFF, 6);
    }
    for (int c = c1 + 1; c < c2; ++c) {
        Put(r1, c, set[1], attr);
        Put(r2, c, set[1], attr);
    }
    for (int r = r1 + 1; r < r2; ++r) {
        Put(r, c1, set[3], attr);
        Put(r, c2, set[3], attr);
    }
    Put(r1, c1, set[0], attr);
    Put(r1, c2, set[2], attr);
    Put(r2, c1, set[4], attr);
    Put(r2, c2, set[5], attr);
}

void PaintBlock(int r1, int c1, int r2, int c2, int attr) {
    if (attr == kKeepAttr) return;
    Rect rc = Clip(r1, c1, r2, c2);
    for (int r = rc.r1; r <= rc.r2; ++r)
        for (int c = rc.c1; c <= rc.c2; ++c) SetCell(r, c, M().ch[r - 1][c - 1], static_cast<uint8_t>(attr));
}

void SaveBlock(int r1, int c1, int r2, int c2, CellBuffer& buffer) {
    if (r2 < r1 || c2 < c1) return;
    size_t width = static_cast<size_t>(c2 - c1 + 1);
    size_t needed = static_cast<size_t>(r2 - r1 + 1) * width;
    if (buffer.size() < needed) buffer.resize(needed);
    size_t i = 0;
    for (int r = r1; r <= r2; ++r)
        for (int c = c1; c <= c2; ++c, ++i)
            // Cells off the screen are kept as blanks in white on black.
            buffer[i] = OnScreen(r, c) ? CellWord(r, c) : static_cast<uint16_t>(0x0720);
}

void RestoreBlock(int r1, int c1, int r2, int c2, const CellBuffer& buffer) {
    if (r2 < r1 || c2 < c1) return;
    size_t i = 0;
    for (int r = r1; r <= r2; ++r)
        for (int c = c1; c <= c2; ++c, ++i) {
            if (i >= buffer.size()) break;
            if (OnScreen(r, c)) SetCellWord(r, c, buffer[i]);
        }
}

// The buffer is a saved screen sourceWidth cells wide whose first cell is
// screen cell (1, 1), such as SaveScreen() with a width of 80: cell (r, c) of
// the rectangle comes from buffer[(r - 1) * sourceWidth + (c - 1)].  Cells
// the buffer does not cover are left alone.
void PutBlock(int r1, int c1, int r2, int c2, int sourceWidth, const CellBuffer& buffer) {
    if (sourceWidth <= 0) return;
    Rect rc = Clip(r1, c1, r2, c2);
    for (int r = rc.r1; r <= rc.r2; ++r)
        for (int c = rc.c1; c <= std::min(rc.c2, sourceWidth); ++c) {
            size_t i = static_cast<size_t>(r - 1) * static_cast<size_t>(sourceWidth) +
                       static_cast<size_t>(c - 1);
            if (i < buffer.size()) SetCellWord(r, c, buffer[i]);
        }
}

void ScrollUp(int r1, int c1, int r2, int c2, int n, int) { Scroll(r1, c1, r2, c2, n, -1, 0); }
void ScrollDown(int r1, int c1, int r2, int c2, int n, int) { Scroll(r1, c1, r2, c2, n, 1, 0); }
void ScrollLeft(int r1, int c1, int r2, int c2, int n, int) { Scroll(r1, c1, r2, c2, n, 0, -1); }
void ScrollRight(int r1, int c1, int r2, int c2, int n, int) { Scroll(r1, c1, r2, c2, n, 0, 1); }

void SplitColor(int attr, int& fg, int& bg) {
    fg = (attr & 15) + ((attr & 128) ? 16 : 0);
    bg = (attr >> 4) & 7;
}

// ---- Whole-screen access --------------------------------------------------

CellBuffer SaveScreen() {
    CellBuffer cells(static_cast<size_t>(M().rows) * kScreenCols);
    size_t i = 0;
    for (int r = 1; r <= M().rows; ++r)
        for (int c = 1; c <= kScreenCols; ++c) cells[i++] = CellWord(r, c);
    return cells;
}

void RestoreScreen(const CellBuffer& cells) {
    size_t i = 0;
    for (int r = 1; r <= M().rows; ++r)
        for (int c = 1; c <= kScreenCols; ++c, ++i)
            if (i < cells.size()) SetCellWord(r, c, cells[i]);
}

std::string ScreenRowText(int row) {
    if (row < 1 || row > M().rows) return std::string();
    return std::string(reinterpret_cast<const char*>(M().ch[row - 1]), kScreenCols);
}
