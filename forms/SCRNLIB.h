// The screen library: named text-mode pictures kept in one ".QSL" file, drawn
// by name with an optional transition effect, a colour translation for
// monochrome displays and a drop shadow.
//
// File layout (a memory image: 7 header bytes, then an array of 16-bit
// little-endian words; word w is at file offset 7 + 2w):
//   word 0        number of screens N
//   word 1        signature, 26
//   words 2..6    not used
//   words 7k..7k+6, k = 1..N: directory entry k
//       word  image index P (the image starts at file offset 7 + 2P)
//       word  image length L in bytes, the 4 rectangle bytes included
//       byte  transition effect code
//       byte  design rows (25, 43 or 50)
//       8     screen name, upper case, padded with bytes 0
// An image is top, left, bottom, right (1-based bytes), then the cells of
// that rectangle row by row as (character, attribute) pairs.  A pair whose
// character is 7 is a repeat: its second byte n says that the next pair is
// written n + 1 times; runs go on across row ends.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "SCREEN.h"

constexpr int kLibrarySignature = 26;
constexpr int kRepeatMark = 7;

// Draws the library screen ScreenName from LibraryName (".QSL" appended when
// the file name holds no ".").  ShowMode on entry: 0 or more switch rows only
// when needed and draw the shadow; -1 always switch to the screen's rows,
// shadow; -2 switch when needed, no shadow; -3 always switch, no shadow; -4
// or less as -2.  Once the entry is found ShowMode receives its effect/rows
// word (effect + 256 x design rows).
// ErrorCode: 0 shown; -1 library missing, not a screen library or damaged;
// 1 no screen of that name; 2 the screen needs more rows than the display
// can show.  Nothing is drawn unless the result is 0.
void ShowLibraryScreen(std::string_view LibraryName, std::string_view ScreenName,
                       int ColourMode, int& ShowMode, int& ErrorCode);

// The rectangle a library screen covers (1-based, inclusive); false when the
// library or the screen is missing or damaged.  Nothing is drawn.
bool LibraryScreenRectangle(std::string_view LibraryName, std::string_view ScreenName, int& top, int& left,
                            int& bottom, int& right);

// The attribute written for a stored attribute under a colour mode (0 and
// values other than 1..4 leave it unchanged).
int TranslateColour(int attr, int colourMode);

// The directory key of a screen name: blanks removed at both ends, upper
// case, at most 8 characters.
std::string LibraryScreenKey(std::string_view name);

// A decoded image: its rectangle and its cells (character in the low byte),
// row by row.  decoded is how many cells the data filled; a short image
// leaves the rest of the rectangle as it is on the screen.
struct LibraryImage {
    int top = 0, left = 0, bottom = 0, right = 0;
    CellBuffer cells;
    size_t decoded = 0;
};

// Decodes an image (rectangle bytes and coded cells).  False when it is
// damaged: shorter than its rectangle bytes, a rectangle that is not inside
// 80 columns and 50 rows, or cells (a run) past the end of the rectangle.
bool DecodeLibraryImage(std::span<const uint8_t> image, LibraryImage& out);
