/*
 * Turns the text of a snapshot file into Snapshot records, checking it strictly as it goes. The
 * text is cut into lines, and ReadSnapshots walks them with one index: a header gives the row
 * count, which fixes how many character lines and then attribute lines follow. The row parsers
 * write straight into the arrays of a local Snapshot, which joins the result only once it is
 * complete. The first failure leaves a reason in a shared string, and the reader adds the line
 * number and empties the result.
 */
#include "SNAPFILE.h"

#include <charconv>

#include "CP437.h"

namespace {

// The lines of text, without their line ends; a last line without one
// counts as well.
std::vector<std::string_view> SplitLines(std::string_view text) {
    // The views point into text, so they are valid only as long as its buffer. A carriage return
    // before the line feed stays in the line and makes the header comparison fail.
    std::vector<std::string_view> lines;
    size_t from = 0;
    while (from < text.size()) {
        size_t end = text.find('\n', from);
        if (end == std::string_view::npos) end = text.size();
        lines.push_back(text.substr(from, end - from));
        from = end + 1;
    }
    return lines;
}

// Takes the literal word at the front of s.
bool Take(std::string_view& s, std::string_view word) {
    // On a mismatch s is left untouched; on success it moves past the word, so calls can be
    // chained.
    if (s.substr(0, word.size()) != word) return false;
    s.remove_prefix(word.size());
    return true;
}

// Takes a decimal number lo..hi at the front of s.
bool TakeNumber(std::string_view& s, int lo, int hi, int& value) {
    size_t n = 0;
    while (n < s.size() && n < 6 && s[n] >= '0' && s[n] <= '9') ++n;
    // Stopping at six digits refuses longer numbers, so the value converted is at most 99999 and
    // fits an int.
    if (n == 0 || n == 6) return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + n, value);
    if (ec != std::errc() || value < lo || value > hi) return false;
    s.remove_prefix(n);
    return true;
}

bool ParseHeader(std::string_view s, Snapshot& snap, std::string& why) {
    if (!Take(s, "--- snap ")) {
        why = "a snapshot header \"--- snap N rows R cursor ROW,COL visible|hidden\" was expected";
        return false;
    }
    int row = 0, col = 0;
    // The chain stops at the first mismatch and may leave snap partly filled; the caller then
    // drops it.
    bool ok = TakeNumber(s, 1, 99999, snap.number) && Take(s, " rows ") &&
              TakeNumber(s, 1, Snapshot::kMaxRows, snap.rows) && Take(s, " cursor ") &&
              TakeNumber(s, 0, 999, row) && Take(s, ",") && TakeNumber(s, 0, 999, col) &&
              Take(s, " ");
    // The whole remainder must match, so even a trailing space is refused.
    if (ok && (s == "visible" || s == "hidden")) {
        snap.cursorRow = row;
        snap.cursorCol = col;
        snap.cursorVisible = s == "visible";
        return true;
    }
    why = "the snapshot header is damaged (rows must be 1 to 50)";
    return false;
}

bool ParseTextRow(std::string_view line, uint8_t* cells, std::string& why) {
    size_t pos = 0;
    int col = 0;
    for (;;) {
        char32_t cp = 0;
        int length = DecodeUtf8(line, pos, cp);
        // Zero ends the row; pos is advanced by DecodeUtf8 alone.
        if (length == 0) break;
        if (length < 0) {
            why = "a screen row holds bytes that are not UTF-8";
            return false;
        }
        // Control characters are written as their glyphs, never as themselves.
        int code = cp < 32 || cp == 0x7F ? -1 : UnicodeToCp437(cp);
        if (code < 0) {
            why = "a screen row holds a character that is not on the screen's code page";
            return false;
        }
        // Tested before the store: the 80th character goes to index 79, and an 81st would run past
        // the row.
        if (col == Snapshot::kCols) {
            why = "a screen row is longer than 80 characters";
            return false;
        }
        cells[col++] = static_cast<uint8_t>(code);
    }
    if (col != Snapshot::kCols) {
        why = "a screen row is shorter than 80 characters";
        return false;
    }
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool ParseAttrRow(std::string_view line, uint8_t* cells, std::string& why) {
    if (line.size() != 2 * Snapshot::kCols) {
        why = "an attribute row does not have 160 hexadecimal digits";
        return false;
    }
    for (int col = 0; col < Snapshot::kCols; ++col) {
        int hi = HexDigit(line[2 * col]), lo = HexDigit(line[2 * col + 1]);
        if (hi < 0 || lo < 0) {
            why = "an attribute row holds a character that is not a hexadecimal digit";
            return false;
        }
        // The digits "1F" give 1 * 16 + 15 = 31: background 1, foreground 15.
        cells[col] = static_cast<uint8_t>(hi * 16 + lo);
    }
    return true;
}

}  // namespace

bool ReadSnapshots(std::string_view text, std::vector<Snapshot>& snapshots, std::string& error) {
    snapshots.clear();
    std::vector<std::string_view> lines = SplitLines(text);
    std::string why;
    size_t at = 0;
    auto fail = [&](size_t lineIndex) {
        error = "line " + std::to_string(lineIndex + 1) + ": " + why;
        snapshots.clear();
        return false;
    };
    while (at < lines.size()) {
        // Bells are passed over only here; among a snapshot's rows such a line is parsed as a row
        // and fails.
        if (lines[at] == "--- bell") {
            ++at;
            continue;
        }
        Snapshot snap;
        if (!ParseHeader(lines[at], snap, why)) return fail(at);
        size_t first = at + 1;
        size_t rows = static_cast<size_t>(snap.rows);
        // first is at most lines.size(), so the subtraction cannot wrap. With 25 rows, 50 lines
        // must follow the header.
        if (lines.size() - first < 2 * rows) {
            why = "the file ends inside the snapshot (" + std::to_string(rows) +
                  " screen rows and " + std::to_string(rows) + " attribute rows are needed)";
            return fail(lines.size() - 1);
        }
        for (size_t r = 0; r < rows; ++r)
            if (!ParseTextRow(lines[first + r], snap.ch[r], why)) return fail(first + r);
        for (size_t r = 0; r < rows; ++r)
            if (!ParseAttrRow(lines[first + rows + r], snap.attr[r], why))
                return fail(first + rows + r);
        snapshots.push_back(snap);
        at = first + 2 * rows;
    }
    return true;
}
