// The printer stream reader: any input as the bytes a program sent to a
// port, read into pages; every character must land on its page.
#include <string_view>

#include "ESCP.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view stream(reinterpret_cast<const char*>(data), size);
    size_t seen = 0;
    int pages = ReadEscpPages(stream, [&](const EscpPage& page) {
        if (page.lines < 1) abort();
        for (const EscpGlyph& g : page.glyphs)
            if (g.line < 0 || g.line >= page.lines || g.column < 0 || g.column >= kEscpColumns) abort();
        ++seen;
        // Stopping early is honoured.
        return seen < 50;
    });
    if (pages < 0 || static_cast<size_t>(pages) != seen) abort();
    return 0;
}
