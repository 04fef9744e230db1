// Reading the snapshot files of the headless console back into cells.
//
// A snapshot file is a run of snapshots, each a header line
//   --- snap N rows R cursor ROW,COL visible|hidden
// then R lines of exactly 80 characters (UTF-8, each a code page 437 glyph)
// and R lines of exactly 160 hexadecimal digits (the attribute bytes).
// Between snapshots (and before the first) the console writes a line
// "--- bell" for each bell rung; those lines are passed over.  Anything else anywhere in the file makes the file damaged: the reader then
// says where and what, and hands back no snapshots.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct Snapshot {
    static constexpr int kCols = 80;
    static constexpr int kMaxRows = 50;
    int number = 0;  // N of the header
    int rows = 0;
    int cursorRow = 0, cursorCol = 0;
    bool cursorVisible = false;
    uint8_t ch[kMaxRows][kCols] = {};    // code page 437 codes
    uint8_t attr[kMaxRows][kCols] = {};  // background * 16 + foreground, bit 7 blink
};

// Reads every snapshot of text.  On damage returns false, snapshots empty
// and error "line L: what is wrong".
bool ReadSnapshots(std::string_view text, std::vector<Snapshot>& snapshots, std::string& error);
