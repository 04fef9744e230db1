// Reading printer streams into pages: where each character lands, which are
// bold, where pages end, and that parameters of codes are never printed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ESCP.h"

namespace {

// Feeds short printer streams to ReadEscpPages and checks the pages it hands back. Pages collects
// every page through the callback, and Describe flattens those pages into one line of text, so the
// table test can compare a whole stream with a single string. The two tests after it look at what
// that notation hides: how many glyphs each page holds, and how the callback's return value stops
// the reading.
std::vector<EscpPage> Pages(std::string_view stream) {
    std::vector<EscpPage> pages;
    ReadEscpPages(stream, [&](const EscpPage& p) {
        pages.push_back(p);
        return true;
    });
    return pages;
}

// The pages in a short notation: per page "[lines]" then each character as
// char@line,column, with "*" after a bold one.
std::string Describe(std::string_view stream) {
    std::string out;
    for (const EscpPage& p : Pages(stream)) {
        out += "[" + std::to_string(p.lines) + "]";
        for (const EscpGlyph& g : p.glyphs) {
            out += " ";
            // The cast keeps the raw code page 437 byte, so a glyph of code 0xC4 compares equal to
            // "\xc4" in the expected text.
            out += static_cast<char>(g.code);
            out += "@" + std::to_string(g.line) + "," + std::to_string(g.column);
            if (g.bold) out += "*";
        }
        // Every page ends in a blank, so a blank page reads "[66] " and a stream without pages
        // gives an empty string.
        out += " ";
    }
    return out;
}

TEST(EscpReader, PlacesCharactersAsThePrinterDoes) {
    using namespace std::string_literals;
    struct Case {
        const char* what;
        // A std::string because some streams hold NUL bytes: those cases need the s suffix, as a
        // plain literal would end at the first NUL. The literals are split after "\x1b" because a
        // following E, C or digit would be read as part of the hex escape.
        std::string stream;
        const char* pages;
    } cases[] = {
        {"lines and columns", "ab\r\nc", "[66] a@0,0 b@0,1 c@1,0 "},
        {"blanks take a column, no glyph", " a  b", "[66] a@0,1 b@0,4 "},
        {"LF keeps the column", "ab\ncd", "[66] a@0,0 b@0,1 c@1,2 d@1,3 "},
        {"emphasized and double strike",
         "\x1b" "Ea\x1b" "Fb\x1b" "Gc\x1b" "Hd\x1b" "!\x08" "e\x1b" "!\x10" "f\x1b" "!\x00" "g"s,
         "[66] a@0,0* b@0,1 c@0,2* d@0,3 e@0,4* f@0,5* g@0,6 "},
        {"reset ends bold", "\x1b" "Ea\x1b" "@b", "[66] a@0,0* b@0,1 "},
        {"column 81 wraps", std::string(80, ' ') + "x", "[66] x@1,0 "},
        {"backspace overprints", "a\b_", "[66] a@0,0 _@0,0 "},
        {"tab to the next eighth column", "\tx\ty", "[66] x@0,8 y@0,16 "},
        {"form feed starts a page at its top", "ab\r\n\fc", "[66] a@0,0 b@0,1 [66] c@0,0 "},
        {"form feeds give blank pages", "a\f\fb", "[66] a@0,0 [66] [66] b@0,0 "},
        {"lines after the last form feed print nothing", "a\f\r\n\x1b\r\n", "[66] a@0,0 "},
        {"page length in lines", "\x1b" "C\x03" "a\r\n\r\n\r\nb", "[3] a@0,0 [3] b@0,0 "},
        {"page length in inches", "\x1b" "C\x00\x02" "a"s, "[12] a@0,0 "},
        {"a length the paper cannot have is ignored", "\x1b" "C\xff" "a\x1b" "C\x00\x63" "b"s,
         "[66] a@0,0 b@0,1 "},
        {"the length on a blank page sets its top", "\r\n\r\n\x1b" "C\x40" "a", "[64] a@0,0 "},
        {"a shorter length ends a page run past it", "\r\n\r\n\r\na\x1b" "C\x02" "b",
         "[66] a@3,0 [2] b@0,1 "},
        {"one-byte parameters", "\x1b-\x01" "a\x1b" "W\x01" "b\x1b" "t\x01" "c", "[66] a@0,0 b@0,1 c@0,2 "},
        {"bit image data", "\x1b" "K\x03\x00" "xyzA\x1b" "*\x21\x02\x00" "123456B"s, "[66] A@0,0 B@0,1 "},
        {"tab list closed by NUL", "\x1b" "D\x08\x10\x00" "T"s, "[66] T@0,0 "},
        {"unknown code skips its code byte", "\x1b\x0d" "a\x1b" "~b", "[66] a@0,0 b@0,1 "},
        {"other controls take no position", "\x01\x07\x0e\x0f\x7f" "a", "[66] a@0,0 "},
        {"code page 437 characters print", "\xc4\xb3\xdb", "[66] \xc4@0,0 \xb3@0,1 \xdb@0,2 "},
        {"an escape at the very end", "a\x1b", "[66] a@0,0 "},
        {"an image count past the end", "a\x1b" "K\xff\xff" "bcd", "[66] a@0,0 "},
        {"nothing printed, no page", "\r\n\x1b" "E\r\n", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Describe(c.stream), c.pages) << c.what;
}

TEST(EscpReader, LinesPastThePageLengthGoOnTheNextPage) {
    // Sets five lines to the page, so twelve printed lines fall into pages of 5, 5 and 2; the last
    // page arrives without a form feed.
    std::string stream = "\x1b" "C\x05";
    for (int i = 0; i < 12; ++i) stream += "x\r\n";
    const std::vector<EscpPage> pages = Pages(stream);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].glyphs.size(), 5u);
    EXPECT_EQ(pages[1].glyphs.size(), 5u);
    EXPECT_EQ(pages[2].glyphs.size(), 2u);
    EXPECT_EQ(pages[2].glyphs[1].line, 1);
}

TEST(EscpReader, StopsWhenThePageTakerSaysSo) {
    int seen = 0;
    // The callback returns true for the first page (1 < 2) and false for the second (2 < 2), so c
    // and d are never delivered. The refused page still counts in the result, which is 2.
    const int pages = ReadEscpPages("a\fb\fc\fd\f", [&](const EscpPage&) { return ++seen < 2; });
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(pages, 2);
}

}  // namespace
