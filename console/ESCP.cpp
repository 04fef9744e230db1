// Reading a printer stream into pages of placed characters.
//
// The reader keeps what a printer keeps: the print position (line and
// column), the emphasized and double-strike modes and the page length.
// ESC C sets the page length; on a page where nothing is printed yet it also
// makes the current line the top of the page, as setting the form length
// does on the paper.  Parameters are only ever skipped forwards and never
// past the end of the stream.
#include "ESCP.h"

#include <algorithm>
#include <cstddef>

namespace {

constexpr uint8_t kEsc = 27;
constexpr int kTabWidth = 8;
constexpr int kMaxPageLines = 127;
constexpr int kMaxPageInches = 22;
constexpr int kLinesPerInch = 6;
// The longest list an ESC B / ESC D / ESC b takes before its closing NUL.
constexpr size_t kMaxTabList = 33;

class Reader {
public:
    Reader(std::string_view stream, const std::function<bool(const EscpPage&)>& onPage)
        : s_(stream), onPage_(onPage) {}

    int Run() {
        while (pos_ < s_.size() && !stopped_) Byte(static_cast<uint8_t>(s_[pos_++]));
        if (!stopped_ && !page_.glyphs.empty()) Finish();
        return pages_;
    }

private:
    void Byte(uint8_t c) {
        switch (c) {
            case kEsc: Escape(); break;
            case '\r':
                // A CR that no LF follows ends the line as well: printer
                // ports are run with automatic line feed, and the report
                // program ends its printer lines with CR alone.
                column_ = 0;
                if (pos_ >= s_.size() || s_[pos_] != '\n') NextLine();
                break;
            case '\n':
            case '\v': NextLine(); break;
            case '\f':
                Finish();
                column_ = 0;
                break;
            case '\b': column_ = std::max(0, column_ - 1); break;
            case '\t': {
                const int next = (column_ / kTabWidth + 1) * kTabWidth;
                if (next < kEscpColumns) column_ = next;
                break;
            }
            default:
                if (c >= 32 && c != 127) Print(c);
                break;  // other control bytes take no position
        }
    }

    void Print(uint8_t c) {
        if (column_ >= kEscpColumns) {
            column_ = 0;
            NextLine();
        }
        if (c != ' ') page_.glyphs.push_back(EscpGlyph{line_, column_, c, emphasized_ || doubleStrike_});
        ++column_;
    }

    void NextLine() {
        if (++line_ >= page_.lines) Finish();
    }

    // Hands the page on and starts the next one at its top.
    void Finish() {
        if (stopped_) return;
        ++pages_;
        if (!onPage_(page_)) stopped_ = true;
        page_.glyphs.clear();
        line_ = 0;
    }

    // A page already printed on keeps its length when the new one would
    // end it above the current line: it is finished as it is.
    void SetPageLength(int lines) {
        if (page_.glyphs.empty()) {
            line_ = 0;
        } else if (line_ >= lines) {
            Finish();
        }
        page_.lines = lines;
    }

    // The next byte of the stream, -1 at its end.
    int Take() { return pos_ < s_.size() ? static_cast<uint8_t>(s_[pos_++]) : -1; }

    void Skip(size_t n) { pos_ = std::min(s_.size(), pos_ + n); }

    // Skips nL nH and then as many data units of unitBytes bytes.
    void SkipCounted(size_t unitBytes) {
        const int lo = Take();
        const int hi = Take();
        if (lo < 0 || hi < 0) return;
        Skip((static_cast<size_t>(lo) + 256 * static_cast<size_t>(hi)) * unitBytes);
    }

    void Escape() {
        const int code = Take();
        switch (code) {
            case -1: break;
            case '@':
                emphasized_ = doubleStrike_ = false;
                SetPageLength(kEscpDefaultPageLines);
                break;
            case 'E': emphasized_ = true; break;
            case 'F': emphasized_ = false; break;
            case 'G': doubleStrike_ = true; break;
            case 'H': doubleStrike_ = false; break;
            case '!': {
                const int n = Take();
                if (n >= 0) {
                    emphasized_ = (n & 0x08) != 0;
                    doubleStrike_ = (n & 0x10) != 0;
                }
                break;
            }
            case 'C': {
                const int n = Take();
                if (n > 0 && n <= kMaxPageLines) {
                    SetPageLength(n);
                } else if (n == 0) {
                    const int inches = Take();
                    if (inches > 0 && inches <= kMaxPageInches) SetPageLength(inches * kLinesPerInch);
                }
                break;  // a length the paper cannot have is ignored
            }
            // Codes with one parameter byte.
            case '-': case '+': case '3': case 'A': case 'J': case 'j': case 'N':
            case 'Q': case 'R': case 'S': case 'U': case 'W': case 'a': case 'k':
            case 'l': case 'p': case 'q': case 'r': case 's': case 't': case 'w':
            case 'x': case 'I': case 'i': case '/': case '%': case 'm':
                Skip(1);
                break;
            // Two parameter bytes.
            case '$': case '\\': case 'e': case 'f': case 'c':
                Skip(2);
                break;
            // Three.
            case ':': case 'X': case '&':
                Skip(3);
                break;
            // Bit images: a count of columns, one byte each.
            case 'K': case 'L': case 'Y': case 'Z':
                SkipCounted(1);
                break;
            case '^': {  // nine-pin images: two bytes a column
                if (Take() >= 0) SkipCounted(2);
                break;
            }
            case '*': {  // the mode decides the bytes per column
                const int mode = Take();
                if (mode < 0) break;
                const size_t unit = mode >= 71 ? 6 : mode >= 32 ? 3 : 1;
                SkipCounted(unit);
                break;
            }
            case '(': {  // extended codes: a letter, then a counted parameter block
                if (Take() >= 0) SkipCounted(1);
                break;
            }
            case 'B': case 'D': case 'b': {  // lists closed by NUL
                if (code == 'b') Skip(1);
                for (size_t i = 0; i < kMaxTabList; ++i) {
                    const int v = Take();
                    if (v <= 0) break;
                }
                break;
            }
            default:
                break;  // an unknown code: its code byte alone
        }
    }

    std::string_view s_;
    const std::function<bool(const EscpPage&)>& onPage_;
    size_t pos_ = 0;
    EscpPage page_;
    int line_ = 0;
    int column_ = 0;
    bool emphasized_ = false;
    bool doubleStrike_ = false;
    bool stopped_ = false;
    int pages_ = 0;
};

}  // namespace

int ReadEscpPages(std::string_view stream, const std::function<bool(const EscpPage&)>& onPage) {
    Reader reader(stream, onPage);
    return reader.Run();
}
