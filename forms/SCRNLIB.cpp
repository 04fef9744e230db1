/*
 * Finds a packed text screen by name in a library file, unpacks it and draws it on the display. A
 * show runs in a fixed order: directory lookup and image bytes, decoding into cells, checks that
 * the display can hold the rows (changing the text mode if needed), colour translation, then
 * drawing, at once or through RunScreenEffect. A failure in any step before the drawing returns
 * with no image cell drawn. The rectangle query shares the reading and decoding steps but leaves
 * the display alone.
 */
#include "SCRNLIB.h"

#include <algorithm>
#include <vector>

#include "FILES.h"
#include "MOUSE.h"
#include "SCRNDISP.h"

namespace {

constexpr int kShadowAttr = 8;
constexpr int32_t kHeaderBytes = 7;  // memory-image header
constexpr int32_t kEntryBytes = 14;

bool IsBlank(char c) { return c == ' ' || c == '\0'; }

// The file name part (after the last "/" or "\") holds a ".".
bool HasExtension(std::string_view name) {
    size_t slash = name.find_last_of("/\\");
    // Cutting at the last slash keeps a dot in a directory name from counting: "a.b/main" still
    // gets ".QSL" added.
    std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
    return last.find('.') != std::string_view::npos;
}

int Word(const uint8_t* p) { return p[0] | (p[1] << 8); }

// Reads count bytes at offset; false (and nothing trusted) on any failure.
bool ReadAt(int handle, int32_t offset, void* into, int32_t count) {
    FileSeek(handle, offset);
    if (DosError()) return false;
    FileReadFar(handle, into, count);
    return !DosError();
}

struct Entry {
    int imageIndex = 0;
    int imageLength = 0;
    int effect = 0;
    int designRows = 0;
};

// Steps 1..4: the library, the directory entry and the image bytes.
// Returns the error code to report, 0 when entry and image were read.
int ReadLibraryScreen(std::string_view libraryName, std::string_view screenName,
                      Entry& entry, std::vector<uint8_t>& image) {
    std::string name(libraryName);
    if (!HasExtension(name)) name += ".QSL";
    if (name.empty() || !FileExists(name)) return -1;
    int handle = -1;
    FileOpenRead(name, handle);
    if (DosError() || handle < 0) return -1;
    int code = -1;
    uint8_t head[4];
    int32_t length = FileLength(handle);
    if (length >= kHeaderBytes + 4 && ReadAt(handle, kHeaderBytes, head, 4) &&
        Word(head + 2) == kLibrarySignature) {
        int count = Word(head);
        std::string key = LibraryScreenKey(screenName);
        uint8_t wanted[8] = {};
        // The key has at most 8 characters, so it fits; the bytes after it stay zero and take part
        // in the comparison, so a shorter stored name must be padded with NULs.
        std::copy(key.begin(), key.end(), wanted);
        // From here 1 means "no such screen" and survives if the loop ends without a match. A
        // match sets the code back to -1 until the image bytes have been read.
        code = 1;
        for (int k = 1; k <= count; ++k) {
            uint8_t raw[kEntryBytes];
            // Slot 0 holds the count and signature, so entries start at k = 1: the first is at 7 +
            // 14 = 21.
            int32_t at = kHeaderBytes + kEntryBytes * k;
            if (at + kEntryBytes > length || !ReadAt(handle, at, raw, kEntryBytes)) {
                code = -1;  // the directory runs past the end of the file
                break;
            }
            if (!std::equal(raw + 6, raw + 14, wanted)) continue;
            entry.imageIndex = Word(raw);
            entry.imageLength = Word(raw + 2);
            entry.effect = raw[4];
            entry.designRows = raw[5];
            // The index counts two-byte words from the end of the header: index 100 gives offset
            // 207.
            int32_t offset = kHeaderBytes + 2 * entry.imageIndex;
            code = -1;
            // The first four bytes are the image's rectangle, so a shorter image cannot be
            // decoded.
            if (entry.imageLength >= 4 && offset + entry.imageLength <= length) {
                image.resize(static_cast<size_t>(entry.imageLength));
                if (ReadAt(handle, offset, image.data(), entry.imageLength)) code = 0;
            }
            break;
        }
    }
    FileClose(handle);
    SetDosError(0);
    return code;
}

// Limits the design's rows to what the monitor can show: a 50-row design gives 43 on monitors 4
// and 5, and 25 on those not listed.
int UsableRows(int designRows) {
    switch (DetectMonitor()) {
        case 6: case 7: case 11: return std::min(designRows, 50);
        case 4: case 5: return std::min(designRows, 43);
        default: return 25;
    }
}

// The text mode that holds at least the given number of rows.
int ModeRows(int rows) { return rows <= 25 ? 25 : rows <= 43 ? 43 : 50; }

void Shadow(int top, int left, int bottom, int right, int rows) {
    // The right strip is two columns wide, so it needs right + 2 <= 80. It also covers the corner
    // below the box, unless the box ends on the last row.
    if (right < 79) PaintBlock(top + 1, right + 1, std::min(bottom + 1, rows), right + 2, kShadowAttr);
    if (rows > bottom && left + 2 <= right) PaintBlock(bottom + 1, left + 2, bottom + 1, right, kShadowAttr);
}

}  // namespace

// Bits 0-2 are the foreground, 4-6 the background; intensity (bit 3) and blink (bit 7) are kept in
// every mode. For 0x1E, modes 1 and 3 give 0x0F, modes 2 and 4 give 0x78. Mode 3 turns a black
// foreground into black on white (0x10 to 0x70), and mode 4 keeps a foreground of 7 on black (0x17
// to 0x07).
int TranslateColour(int attr, int colourMode) {
    attr &= 0xFF;
    switch (colourMode) {
        case 1: return (attr & 0x8F) | 7;
        case 2: return (attr | 0x70) & 0xF8;
        case 3: return (attr & 7) != 0 ? ((attr & 0x8F) | 7) : (attr | 0x70);
        case 4: return (attr & 7) == 7 ? (attr & 0x8F) : ((attr | 0x70) & 0xF8);
        default: return attr;
    }
}

std::string LibraryScreenKey(std::string_view name) {
    size_t a = 0, b = name.size();
    while (a < b && IsBlank(name[a])) ++a;
    while (b > a && IsBlank(name[b - 1])) --b;
    std::string key(name.substr(a, std::min<size_t>(b - a, 8)));
    for (char& c : key)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return key;
}

bool DecodeLibraryImage(std::span<const uint8_t> image, LibraryImage& out) {
    out = LibraryImage{};
    if (image.size() < 4) return false;
    out.top = image[0];
    out.left = image[1];
    out.bottom = image[2];
    out.right = image[3];
    if (out.top < 1 || out.left < 1 || out.top > out.bottom || out.left > out.right ||
        out.bottom > kMaxRows || out.right > kScreenCols)
        return false;
    size_t total = static_cast<size_t>(out.bottom - out.top + 1) * static_cast<size_t>(out.right - out.left + 1);
    out.cells.assign(total, 0x0720);
    size_t n = 0;
    for (size_t i = 4; i + 1 < image.size(); i += 2) {
        size_t repeat = 1;
        // A repeat takes four bytes: mark, count less one, character, attribute. A count byte of 4
        // gives 5 cells. Moving i on by 2 leaves it on the cell, and the loop's own step then
        // passes it.
        if (image[i] == kRepeatMark) {
            if (i + 3 >= image.size()) break;  // a repeat without its cell
            repeat = static_cast<size_t>(image[i + 1]) + 1;
            i += 2;
        }
        if (n + repeat > total) return false;
        uint16_t cell = static_cast<uint16_t>(image[i] | (image[i + 1] << 8));
        std::fill_n(out.cells.begin() + static_cast<std::ptrdiff_t>(n), repeat, cell);
        n += repeat;
    }
    // Data may end early; decoded tells the caller how many leading cells came from the image, the
    // rest being blanks.
    out.decoded = n;
    return true;
}

bool LibraryScreenRectangle(std::string_view LibraryName, std::string_view ScreenName, int& top, int& left,
                            int& bottom, int& right) {
    Entry entry;
    std::vector<uint8_t> bytes;
    LibraryImage image;
    if (ReadLibraryScreen(LibraryName, ScreenName, entry, bytes) != 0 || !DecodeLibraryImage(bytes, image))
        return false;
    top = image.top;
    left = image.left;
    bottom = image.bottom;
    right = image.right;
    return true;
}

void ShowLibraryScreen(std::string_view LibraryName, std::string_view ScreenName,
                       int ColourMode, int& ShowMode, int& ErrorCode) {
    ErrorCode = -1;
    Entry entry;
    std::vector<uint8_t> bytes;
    int code = ReadLibraryScreen(LibraryName, ScreenName, entry, bytes);
    if (code == 1) ErrorCode = 1;
    if (code != 0) return;

    // ShowMode is both input and output, so the request is saved before being overwritten. -1 and
    // -3 force the text mode to be set, and values below -1 suppress the shadow. The output packs
    // the effect and design rows: effect 4 with 25 rows gives 6404, even if a later step fails.
    int mode = ShowMode;
    ShowMode = entry.effect + 256 * entry.designRows;
    LibraryImage image;
    if (!DecodeLibraryImage(bytes, image)) return;

    int usable = UsableRows(entry.designRows);
    if (usable < image.bottom) {
        ErrorCode = 2;
        return;
    }
    int rows = ScreenRows();
    if (rows < usable || mode == -1 || mode == -3) {
        MouseHide();
        SetRows(ModeRows(usable));
        MouseRange(1, 1, ModeRows(usable), kScreenCols);
        MouseShow();
        rows = ScreenRows();
    }
    if (rows < image.bottom) {  // the display could not be given the rows
        ErrorCode = 2;
        return;
    }

    int effect = entry.effect;
    bool clearFirst = effect == 1 || effect >= 12;
    // Clearing must come before SaveScreen, so that the cells around the image are taken from the
    // cleared screen.
    if (clearFirst) Cls();
    // The screen rows 1..bottom as they are and as they will be.
    CellBuffer old = SaveScreen();
    old.resize(static_cast<size_t>(image.bottom) * kScreenCols);
    CellBuffer fresh = old;
    int width = image.right - image.left + 1;
    // Cells run row by row: with top 5, left 10 and width 20, cell 45 lands on row 7, column 15.
    // Stopping at decoded leaves the existing screen where the image data ended early.
    for (size_t i = 0; i < image.decoded; ++i) {
        int r = image.top + static_cast<int>(i) / width;
        int c = image.left + static_cast<int>(i) % width;
        uint16_t cell = image.cells[i];
        int attr = TranslateColour(cell >> 8, ColourMode);
        fresh[static_cast<size_t>(r - 1) * kScreenCols + static_cast<size_t>(c - 1)] =
            static_cast<uint16_t>((cell & 0xFF) | (attr << 8));
    }

    MouseHide();
    if (effect >= 2 && effect <= 11) {
        RunScreenEffect(effect, image.top, image.left, image.bottom, image.right, fresh, old);
    } else {
        CellBuffer block;
        block.reserve(image.cells.size());
        for (int r = image.top; r <= image.bottom; ++r)
            for (int c = image.left; c <= image.right; ++c)
                block.push_back(fresh[static_cast<size_t>(r - 1) * kScreenCols + static_cast<size_t>(c - 1)]);
        RestoreBlock(image.top, image.left, image.bottom, image.right, block);
    }
    MouseShow();

    if (mode >= -1) Shadow(image.top, image.left, image.bottom, image.right, rows);
    ErrorCode = 0;
}
