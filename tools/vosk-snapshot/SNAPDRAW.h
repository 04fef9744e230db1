// Drawing a snapshot as a picture of the text screen, written as a PNG file.
//
// Every cell is a box of kCellWidth x kCellHeight pixels filled with its
// background colour; the 16 colours are those of the colour text modes.
// The background is bits 4-6 of the attribute; bit 7 (blink) cannot blink
// in a picture and gives the bright background instead, as the terminal
// does where it cannot blink.  The foreground is bits 0-3.
// The line, shade and block characters (codes 0xB0-0xDF) are drawn as
// rectangles reaching the cell's edges, so frames and bars join without
// gaps; every other character comes from the monospaced font.
#pragma once
#include <string>

#include "SNAPFILE.h"

constexpr int kCellWidth = 10;
constexpr int kCellHeight = 20;

struct DrawOptions {
    int firstRow = 1;  // rows drawn, 1-based and inclusive; lastRow 0: to the end
    int lastRow = 0;
    bool cursor = false;  // draw a visible cursor as an underline
    std::string fontFile;
};

// Writes the picture of snap to path.  False with error when the font
// cannot be loaded or the file cannot be written.
bool WriteSnapshotPng(const Snapshot& snap, const DrawOptions& options, const std::string& path,
                      std::string& error);
