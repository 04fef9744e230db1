// Reading a printer stream (Epson-style ESC codes) into pages of placed
// characters, for destinations that render printed pages (the pdf: port).
//
// The paper is 80 columns wide; lines are 1/6 inch apart.  Understood:
// ESC @ (reset), ESC E / ESC F (emphasized on / off), ESC G / ESC H (double
// strike on / off), ESC ! (its emphasized and double-strike bits), ESC C n
// (page length n lines) and ESC C 0 n (n inches), CR, LF, VT (as LF), a CR
// without an LF after it as CR LF (automatic line feed),
// FF (next page), BS, HT (every 8 columns).  Other ESC codes are skipped
// with their parameters (and graphics data) where their length is known,
// otherwise with their code byte alone; other control bytes take no
// position.  A character past column 80 goes to the next line, a line past
// the page length to the next page.  Every byte is looked at once, so any
// stream, however damaged, is read to its end in one pass.
#pragma once
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

constexpr int kEscpColumns = 80;
constexpr int kEscpDefaultPageLines = 66;

struct EscpGlyph {
    int line;       // 0-based on its page
    int column;     // 0-based
    uint8_t code;   // code page 437
    bool bold;      // emphasized or double-struck
};

struct EscpPage {
    int lines = kEscpDefaultPageLines;  // page length in lines
    std::vector<EscpGlyph> glyphs;      // in the order printed
};

// Reads the stream and hands each finished page to onPage, in order.  A
// form feed or a line past the page length finishes a page even when it is
// blank; at the end of the stream the page in progress is handed on only
// when something is printed on it.  onPage returning false stops the
// reading.  Returns the number of pages handed on.
int ReadEscpPages(std::string_view stream, const std::function<bool(const EscpPage&)>& onPage);
