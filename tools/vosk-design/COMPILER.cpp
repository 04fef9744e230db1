// The compiler: reads the screen and form sources, checks them and writes
// the screen library, the form library, criteria-form images and form files.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "DESIGN.h"
#include "FORMTYPES.h"
#include "TEXTLIB.h"

namespace fs = std::filesystem;

namespace {

// Names go into fixed 8-byte slots: Padded cuts or fills to that length for the library
// directories and for the field records, so this limit and Padded have to change together.
constexpr int kMaxName = 8;
// Compared with the byte length after conversion to code page 437, where one character is one
// byte. The error message in AddText spells the number out and must follow any change here.
constexpr int kLineLimit = 193;

// ---- Tokens ---------------------------------------------------------------

struct Token {
    // For a quoted word this is the content without its quotes, so it may be empty or hold blanks.
    std::string text;
    int col = 0;  // 1-based column of the token in its line (in characters)
    bool quoted = false;
};

// Turns a byte offset in a UTF-8 line into a 1-based column. Bytes of the form 10xxxxxx continue a
// character and do not count, so with a two-byte letter at the start of the line, byte offset 2 is
// column 2. An offset past the end gives the column just after the last character.
int CharColumn(std::string_view line, size_t byte) {
    int col = 1;
    for (size_t i = 0; i < byte && i < line.size(); ++i)
        if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) ++col;
    return col;
}

// Words separated by blanks; "..." or '...' is one word with its blanks.
bool Tokenize(std::string_view line, std::vector<Token>& tokens, int& badCol) {
    tokens.clear();
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
        Token t;
        t.col = CharColumn(line, i);
        if (line[i] == '"' || line[i] == '\'') {
            char q = line[i];
            // The closing sign must be the one that opened the word, so an apostrophe may stand
            // inside "..." and a double quote inside '...'. There is no escape sign.
            size_t end = line.find(q, i + 1);
            if (end == std::string_view::npos) {
                // The column reported is that of the opening quote. The words before it stay in
                // tokens, but callers drop the line on failure.
                badCol = t.col;
                return false;
            }
            t.text = std::string(line.substr(i + 1, end - i - 1));
            t.quoted = true;
            i = end + 1;
        } else {
            // Inside a bare word a quote is an ordinary character, because just a blank or a tab
            // ends the word. A closing quote, on the other hand, ends its word at once: "ab"cd
            // gives the two words ab and cd.
            size_t end = i;
            while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
            t.text = std::string(line.substr(i, end - i));
            i = end;
        }
        tokens.push_back(std::move(t));
    }
    return true;
}

// Accepts an optional sign followed by decimal digits up to the end of the text. On failure value
// is left as it was, so callers keep their default.
bool ParseInt(std::string_view text, int& value) {
    if (text.empty()) return false;
    size_t i = 0;
    bool negative = false;
    if (text[0] == '-' || text[0] == '+') {
        negative = text[0] == '-';
        i = 1;
    }
    if (i >= text.size()) return false;
    long v = 0;
    for (; i < text.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
        v = v * 10 + (text[i] - '0');
        if (v > 1000000000L) return false;
    }
    value = static_cast<int>(negative ? -v : v);
    return true;
}

// Unlike ParseInt this overwrites value even when it fails, since strtod stores the part it could
// read. The whole text must be used up, so 12x is refused, and infinities, NaN and overflowing
// numbers are refused as well.
bool ParseNumber(std::string_view text, double& value) {
    std::string s(text);
    if (s.empty()) return false;
    char* end = nullptr;
    value = std::strtod(s.c_str(), &end);
    return end && *end == '\0' && std::isfinite(value);
}

// Takes one or two hexadecimal digits with an optional 0x in front: 1F gives 31 and 0x7 gives 7.
// The prefix is removed just from texts longer than two characters, so a bare 0x fails on its x.
bool ParseHexByte(std::string_view text, int& value) {
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
    if (text.empty() || text.size() > 2) return false;
    value = 0;
    for (char c : text) {
        int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                                                            : -1;
        if (d < 0) return false;
        value = value * 16 + d;
    }
    return true;
}

bool ParseRange(std::string_view text, int& a, int& b) {
    // The search starts at the second character so that a leading minus counts as a sign and not
    // as the separator. 12-20 gives 12 and 20, while a single 5 gives 5 for both ends. The order
    // of the ends is left to the caller to check.
    size_t dash = text.find('-', 1);
    if (dash == std::string_view::npos) {
        if (!ParseInt(text, a)) return false;
        b = a;
        return true;
    }
    return ParseInt(text.substr(0, dash), a) && ParseInt(text.substr(dash + 1), b);
}

// Library names: 1..8 characters, upper-case letters, digits and a few signs.
std::string NameProblem(std::string_view name) {
    if (name.empty()) return "a name is missing";
    if (name.size() > static_cast<size_t>(kMaxName))
        return "name '" + std::string(name) + "' is longer than 8 characters";
    for (char c : name)
        if (!(std::isupper(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) ||
              c == '_' || c == '-' || c == '$' || c == '#'))
            return "name '" + std::string(name) + "' must be upper-case letters and digits";
    return "";
}

// Strips carriage returns along with blanks and tabs. The text between stays as it is.
std::string Trim(std::string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
    return std::string(s.substr(a, b - a));
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Key names of buttons: the key code a button produces.
bool KeyCodeOf(const Token& t, int& code, std::string& problem) {
    static const std::pair<const char*, int> kNames[] = {
        {"Enter", 13}, {"Esc", 27}, {"Tab", 9}, {"Space", 32}, {"Bksp", 8},
        {"Home", -71}, {"Up", -72}, {"PgUp", -73}, {"Left", -75}, {"Right", -77},
        {"End", -79}, {"Down", -80}, {"PgDn", -81}, {"Ins", -82}, {"Del", -83},
    };
    for (const auto& [name, value] : kNames)
        if (t.text == name) {
            code = value;
            return true;
        }
    // F1 to F10 become -59 to -68, in line with the negative codes of the table above. F11 fails
    // the range test, falls through to the numeric form below and ends up as an unknown key; a
    // lone F is too short for this branch and is taken as the letter.
    if (t.text.size() >= 2 && t.text[0] == 'F' && ParseInt(t.text.substr(1), code) && code >= 1 && code <= 10) {
        code = -(58 + code);
        return true;
    }
    // One character stands for its own code, and this test comes before the numeric one. The key 5
    // is therefore the digit with code 53, not code 5; a number has to be written with at least
    // two characters to reach the numeric form.
    if (t.text.size() == 1) {
        unsigned char c = static_cast<unsigned char>(t.text[0]);
        if (std::islower(c)) {
            problem = "a letter key must be upper case (lower-case letters are answered as upper case)";
            return false;
        }
        code = c;
        return true;
    }
    // A plain number is the way to give a code that has no name. code may already have been
    // changed when this fails, so callers must go by the result.
    if (ParseInt(t.text, code) && code >= -255 && code <= 255) return true;
    problem = "unknown key '" + t.text + "'";
    return false;
}

// ---- Reading a file ------------------------------------------------------------

struct Reader {
    // The file name and the diagnostics are held by reference, so both must outlive the reader.
    // The lines are copies.
    const std::string& file;
    Diagnostics& diag;
    std::vector<std::string> lines;
    // Index of the line to be taken next. Because it counts from 0, it is also the 1-based number
    // of the line taken last, which is what LineNo relies on: after the first line is taken, next
    // is 1. Read LineNo after the increment, not before.
    size_t next = 0;

    Reader(const std::string& f, const std::string& text, Diagnostics& d) : file(f), diag(d) {
        std::string line;
        std::istringstream in(text);
        while (std::getline(in, line)) {
            // Files are opened in binary mode, so lines with CR LF ends arrive here with the CR
            // still on them.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
        }
    }
    bool More() const { return next < lines.size(); }
    int LineNo() const { return static_cast<int>(next); }  // of the line last taken
    void Error(int line, int col, std::string message) { diag.Error(file, line, col, std::move(message)); }
};

// Blank lines count as comments too. Callers rely on this: a line that passes has at least one
// word, so they use the first token without testing for an empty list.
bool IsComment(std::string_view line) {
    std::string t = Trim(line);
    return t.empty() || t[0] == '#';
}

// A picture or colour row: "|" cells "|"; the cells in code page 437.
bool GridRow(Reader& r, const std::string& raw, int width, bool cp437, std::string& cells) {
    int line = r.LineNo();
    // The caller has checked that the trimmed row starts with a bar, so this find succeeds and the
    // blanks before the bar are indentation.
    size_t open = raw.find('|');
    std::string body = raw.substr(open + 1);
    while (!body.empty() && (body.back() == ' ' || body.back() == '\t')) body.pop_back();
    // Just the last bar closes the row, so a picture may contain bars as cells. Blanks that belong
    // to the picture are kept because they stand before that bar; those after it have been
    // removed. A row made of a single bar leaves an empty body and is refused.
    if (body.empty() || body.back() != '|') {
        r.Error(line, static_cast<int>(raw.size()) + 1, "a picture row must end with '|'");
        return false;
    }
    body.pop_back();
    if (cp437) {
        int bad = 0;
        if (!ToCp437(body, cells, bad)) {
            r.Error(line, CharColumn(raw, open) + bad, "character has no code page 437 form");
            return false;
        }
    } else {
        cells = body;
    }
    // Converted text has one byte per cell, so its size is the width. Colour rows stay in UTF-8
    // and are counted in characters: CharColumn at the end of abc is 4, less 1 gives 3.
    int got = cp437 ? static_cast<int>(cells.size()) : CharColumn(body, body.size()) - 1;
    if (got != width) {
        r.Error(line, CharColumn(raw, open) + 1,
                "row is " + std::to_string(got) + " cells wide, the window is " + std::to_string(width));
        return false;
    }
    return true;
}

// Reads from the line after the screen statement up to its end statement. Mistakes are reported
// and reading goes on, so a faulty screen can still be stored; BuildLibrary stops before writing
// when there are diagnostics. Grids are gathered first and merged into cells after the loop, once
// the palette and the default colour are known.
void ReadScreen(Reader& r, const std::vector<Token>& head, Sources& sources) {
    ScreenSource s;
    s.file = r.file;
    s.line = r.LineNo();
    if (head.size() != 2) {
        r.Error(s.line, head[0].col, "expected: screen NAME");
        return;
    }
    s.name = head[1].text;
    if (std::string p = NameProblem(s.name); !p.empty()) r.Error(s.line, head[1].col, p);

    std::map<char, int> palette;
    // Stays -1 until a default statement sets it, which is how the later checks tell a missing
    // default from attribute 0.
    int defaultAttr = -1;
    std::vector<std::string> picture, colours;
    int pictureLine = 0, coloursLine = 0;
    bool ended = false, windowGiven = false;
    std::vector<Token> t;
    while (r.More()) {
        std::string raw = r.lines[r.next++];
        int line = r.LineNo();
        if (IsComment(raw)) continue;
        int bad = 0;
        if (!Tokenize(raw, t, bad)) {
            r.Error(line, bad, "unclosed quote");
            continue;
        }
        const std::string& key = t[0].text;
        // Parses the numbers after the keyword and insists on the exact count. On failure it has
        // already reported the error, so callers simply skip the statement and keep the earlier
        // values.
        auto ints = [&](size_t count, std::vector<int>& out) {
            out.clear();
            if (t.size() != count + 1) {
                r.Error(line, t[0].col, "'" + key + "' takes " + std::to_string(count) + " number(s)");
                return false;
            }
            for (size_t i = 1; i <= count; ++i) {
                int v = 0;
                if (!ParseInt(t[i].text, v)) {
                    r.Error(line, t[i].col, "not a number: '" + t[i].text + "'");
                    return false;
                }
                out.push_back(v);
            }
            return true;
        };
        std::vector<int> v;
        if (key == "end") {
            ended = true;
            break;
        } else if (key == "window") {
            if (ints(4, v)) {
                s.top = v[0], s.left = v[1], s.bottom = v[2], s.right = v[3];
                windowGiven = true;
                if (s.top < 1 || s.left < 1 || s.top > s.bottom || s.left > s.right || s.right > 80 || s.bottom > 50)
                    r.Error(line, t[1].col, "window must lie within 80 columns and 50 rows, top-left before bottom-right");
            }
        } else if (key == "rows") {
            if (ints(1, v)) {
                s.rows = v[0];
                if (s.rows != 25 && s.rows != 43 && s.rows != 50) r.Error(line, t[1].col, "rows must be 25, 43 or 50");
            }
        } else if (key == "effect") {
            if (ints(1, v)) {
                s.effect = v[0];
                if (s.effect < 0 || s.effect > 12) r.Error(line, t[1].col, "effect must be 0 to 12");
            }
        } else if (key == "colour" || key == "color") {
            int attr = 0;
            if (t.size() < 3 || t[1].text.size() != 1) {
                r.Error(line, t[0].col, "expected: colour LETTER ATTRIBUTE [description]");
            } else if (!ParseHexByte(t[2].text, attr)) {
                r.Error(line, t[2].col, "attribute must be two hexadecimal digits");
            } else if (t[1].text[0] == '|' || t[1].text[0] == ' ') {
                r.Error(line, t[1].col, "'|' and the blank cannot name a colour");
            } else {
                // Colour letters are looked up after the end statement, so a colour may be defined
                // below the grid that uses it. A second definition of the same letter replaces the
                // first.
                palette[t[1].text[0]] = attr;
            }
        } else if (key == "default") {
            if (t.size() != 2 || !ParseHexByte(t[1].text, defaultAttr))
                r.Error(line, t[0].col, "expected: default ATTRIBUTE (two hexadecimal digits)");
        } else if (key == "picture" || key == "colours" || key == "colors") {
            bool isPicture = key == "picture";
            (isPicture ? pictureLine : coloursLine) = line;
            std::vector<std::string>& grid = isPicture ? picture : colours;
            // The width comes from the window as read so far, so the window statement has to stand
            // before the picture and the colours. A window of columns 11 to 30 asks for rows of 20
            // cells.
            int width = s.right - s.left + 1;
            while (r.More()) {
                // The row is looked at before it is taken. The first line without a leading bar
                // stays in the reader for the outer loop, which handles it as the next statement.
                // Blank lines and comments end the grid in the same way, so they cannot stand
                // between rows.
                const std::string& row = r.lines[r.next];
                std::string trimmed = Trim(row);
                if (trimmed.empty() || trimmed[0] != '|') break;
                ++r.next;
                std::string cells;
                if (GridRow(r, row, width, isPicture, cells)) grid.push_back(cells);
                else grid.push_back(std::string(static_cast<size_t>(std::max(width, 0)), ' '));
            }
        } else {
            r.Error(line, t[0].col, "unknown screen statement '" + key + "'");
        }
    }
    if (!ended) r.Error(s.line, 1, "screen " + s.name + " has no 'end'");
    if (!windowGiven) r.Error(s.line, 1, "screen " + s.name + " has no window");
    if (s.bottom > s.rows) r.Error(s.line, 1, "window bottom row " + std::to_string(s.bottom) + " is below the design rows");
    int height = s.bottom - s.top + 1, width = s.right - s.left + 1;
    if (pictureLine == 0) {
        r.Error(s.line, 1, "screen " + s.name + " has no picture");
        // The screen is not stored, so a form that names it gets a missing-screen error from
        // CheckForm as well.
        return;
    }
    if (static_cast<int>(picture.size()) != height)
        r.Error(pictureLine, 1, "picture has " + std::to_string(picture.size()) + " rows, the window " + std::to_string(height));
    if (coloursLine != 0 && colours.size() != picture.size())
        r.Error(coloursLine, 1, "colours have " + std::to_string(colours.size()) + " rows, the picture " + std::to_string(picture.size()));
    if (coloursLine == 0 && defaultAttr < 0) r.Error(s.line, 1, "screen " + s.name + " has neither colours nor a default colour");
    // A reversed window gives a height or width of zero or less, which would turn into a huge size
    // in the unsigned product below.
    if (height <= 0 || width <= 0) return;
    // A cell holds the character in its low byte and the attribute in its high byte, so cells that
    // a short picture leaves out are blanks with attribute 7.
    s.cells.assign(static_cast<size_t>(height) * static_cast<size_t>(width), 0x0720);
    for (int row = 0; row < height && row < static_cast<int>(picture.size()); ++row) {
        for (int c = 0; c < width && c < static_cast<int>(picture[static_cast<size_t>(row)].size()); ++c) {
            int attr = defaultAttr;
            if (coloursLine != 0 && row < static_cast<int>(colours.size())) {
                // Colour rows are ASCII letters, one per cell.
                const std::string& cr = colours[static_cast<size_t>(row)];
                char key = c < static_cast<int>(cr.size()) ? cr[static_cast<size_t>(c)] : ' ';
                if (key != ' ') {
                    auto it = palette.find(key);
                    if (it == palette.end()) {
                        r.Error(coloursLine + 1 + row, c + 2, std::string("colour '") + key + "' is not defined");
                        attr = 0;
                    } else {
                        attr = it->second;
                    }
                } else if (attr < 0) {
                    r.Error(coloursLine + 1 + row, c + 2, "blank colour cell without a default colour");
                    attr = 0;
                }
            }
            // Code page 437 uses bytes above 127, which may be negative as char. Without the cast
            // to an unsigned byte, sign extension would overwrite the attribute bits.
            uint8_t ch = static_cast<uint8_t>(picture[static_cast<size_t>(row)][static_cast<size_t>(c)]);
            // The character A (0x41) with attribute 1F gives the cell 0x1F41. Cells run row by
            // row, so the index is row * width + c.
            s.cells[static_cast<size_t>(row * width + c)] = static_cast<uint16_t>(ch | ((attr & 0xFF) << 8));
        }
    }
    sources.screens.push_back(std::move(s));
}

// The first five words have fixed places and the options after them come in free order, apart from
// the point noted at the limits. Defaults that depend on the type are filled in later by
// CheckField, which is why the flags such as minGiven and decimalsGiven record what the source
// really said.
void ReadFieldLine(Reader& r, const std::vector<Token>& t, PageSource& page) {
    int line = r.LineNo();
    FieldSource f;
    f.file = r.file;
    f.line = line;
    if (t.size() < 5) {
        r.Error(line, t[0].col, "expected: field NAME TYPE ROW FIRST-LAST [options]");
        return;
    }
    f.name = t[1].text;
    if (f.name.size() > static_cast<size_t>(kMaxName))
        r.Error(line, t[1].col, "field name '" + f.name + "' is longer than 8 characters");
    const TypeInfo* type = TypeByName(t[2].text);
    if (!type) {
        r.Error(line, t[2].col, "unknown field type '" + t[2].text + "'");
        return;
    }
    f.type = type->code;
    if (!ParseInt(t[3].text, f.row)) r.Error(line, t[3].col, "row must be a number");
    if (!ParseRange(t[4].text, f.first, f.last)) r.Error(line, t[4].col, "columns must be FIRST-LAST");
    else if (f.first > f.last) r.Error(line, t[4].col, "first column is right of the last");
    if (f.type == 17) f.extra = f.row;  // a memo box of one row unless told

    for (size_t i = 5; i < t.size(); ++i) {
        const std::string& key = t[i].text;
        // Moves i on to the value, so the loop does not read it again as an option. It returns
        // null after reporting when the line ends too early.
        auto value = [&]() -> const Token* {
            if (i + 1 >= t.size()) {
                r.Error(line, t[i].col, "'" + key + "' needs a value");
                return nullptr;
            }
            return &t[++i];
        };
        auto intValue = [&](int& out) {
            const Token* v = value();
            if (v && !ParseInt(v->text, out)) r.Error(line, v->col, "not a number: '" + v->text + "'");
        };
        // A number is tried first, then a ten-character date turned into a day count. Dates are
        // accepted just for types 6 and 19, or an Indirect field behaving as one of them. That
        // test uses what has been read so far, so in an Indirect field the as option must come
        // before min and max.
        auto limit = [&](double& out, bool& given) {
            const Token* v = value();
            if (!v) return;
            given = true;
            if (ParseNumber(v->text, out)) return;
            int days = v->text.size() == 10 ? DateToDays(v->text) : kNoDate;
            if ((f.type == 6 || f.type == 19 || f.asType == 6 || f.asType == 19) && days != kNoDate) {
                out = days;
                return;
            }
            r.Error(line, v->col, "limit must be a number (or mm-dd-yyyy for a date)");
        };
        if (key == "store") intValue(f.store);
        else if (key == "pos") intValue(f.pos);
        else if (key == "decimals") { intValue(f.decimals); f.decimalsGiven = true; }
        else if (key == "protect") intValue(f.protect);
        else if (key == "extra") { intValue(f.extra); f.extraGiven = true; }
        else if (key == "box") { intValue(f.extra); f.extraGiven = true; }
        else if (key == "min") limit(f.min, f.minGiven);
        else if (key == "max") limit(f.max, f.maxGiven);
        else if (key == "indexed") f.indexed = true;
        else if (key == "picture" || key == "currency") {
            const Token* v = value();
            if (!v) continue;
            std::string text;
            int bad = 0;
            if (!ToCp437(v->text, text, bad)) r.Error(line, v->col + bad, "character has no code page 437 form");
            if (text.size() > 8) r.Error(line, v->col, key + " is longer than 8 characters");
            (key == "picture" ? f.picture : f.currency) = text;
        } else if (key == "as") {
            const Token* v = value();
            if (!v) continue;
            const TypeInfo* as = TypeByName(v->text);
            if (!as) r.Error(line, v->col, "unknown field type '" + v->text + "'");
            else if (as->code == 11 || as->code == 17 || as->code == 24)
                r.Error(line, v->col, "an Indirect field cannot behave as " + v->text);
            else f.asType = as->code;
        } else if (key == "key") {
            const Token* v = value();
            if (!v) continue;
            std::string problem;
            // A button keeps its key code in extra, the same member that holds the last row of a
            // memo box (type 17) and, for an Indirect field, the type it behaves as.
            if (!KeyCodeOf(*v, f.extra, problem)) r.Error(line, v->col, problem);
            f.extraGiven = true;
        } else if (key == "link") {
            if (i + 2 >= t.size()) {
                r.Error(line, t[i].col, "expected: link FORM FIELD");
                break;
            }
            f.linkLine = line;
            f.linkCol = t[i].col;
            f.linkForm = t[i + 1].text;
            f.linkField = t[i + 2].text;
            if (f.linkForm.size() > static_cast<size_t>(kMaxName))
                r.Error(line, t[i + 1].col, "linked form name '" + f.linkForm + "' is longer than 8 characters");
            // Steps over both values; the loop's own increment then moves to the next option.
            i += 2;
        } else {
            r.Error(line, t[i].col, "unknown field option '" + key + "'");
        }
    }
    page.fields.push_back(std::move(f));
}

// help and formula lines: the rest of the line; several lines are joined by
// one blank.
void AddText(Reader& r, const std::string& raw, const Token& keyword, PageSource& page, bool help) {
    // The text belongs to the field read last on this page, so help and formula lines must follow
    // their field line. A new page starts without fields, and a help line directly after it is an
    // error.
    int line = r.LineNo();
    if (page.fields.empty()) {
        r.Error(line, keyword.col, "'" + keyword.text + "' before the first field");
        return;
    }
    size_t at = raw.find(keyword.text) + keyword.text.size();
    std::string text = Trim(raw.substr(at)), cp;
    int bad = 0;
    if (!ToCp437(text, cp, bad)) {
        r.Error(line, CharColumn(raw, at) + bad, "character has no code page 437 form");
        return;
    }
    std::string& target = help ? page.fields.back().help : page.fields.back().formula;
    // The joining blank is added just between two non-empty pieces, so a help line without text
    // adds nothing. The blank counts towards the length limit.
    if (!target.empty() && !cp.empty()) target += ' ';
    target += cp;
    if (target.size() > static_cast<size_t>(kLineLimit))
        r.Error(line, keyword.col, std::string(help ? "help" : "formula") + " of field " + page.fields.back().name +
                                       " is longer than 193 characters");
}

void ReadForm(Reader& r, const std::vector<Token>& head, Sources& sources) {
    FormSource form;
    form.file = r.file;
    form.line = r.LineNo();
    if (head.size() != 2) {
        r.Error(form.line, head[0].col, "expected: form NAME");
        return;
    }
    if (std::string p = NameProblem(head[1].text); !p.empty()) r.Error(form.line, head[1].col, p);
    // The first page carries the form's own name, and its screen is assumed to have that name too
    // until a screen statement says otherwise. A form therefore has at least one page, which the
    // later uses of pages.front() depend on.
    form.pages.push_back(PageSource{head[1].text, head[1].text, form.line, form.line, {}});
    bool ended = false;
    std::vector<Token> t;
    while (r.More()) {
        std::string raw = r.lines[r.next++];
        int line = r.LineNo();
        if (IsComment(raw)) continue;
        int bad = 0;
        // help and formula are picked out before Tokenize because the rest of such a line is free
        // text. An apostrophe in the prose would otherwise be reported as an unclosed quote.
        std::string first = Trim(raw).substr(0, Trim(raw).find(' '));
        if (first == "help" || first == "formula") {
            Token k{first, CharColumn(raw, raw.find(first)), false};
            AddText(r, raw, k, form.pages.back(), first == "help");
            continue;
        }
        if (!Tokenize(raw, t, bad)) {
            r.Error(line, bad, "unclosed quote");
            continue;
        }
        const std::string& key = t[0].text;
        // Fetched anew for every line, since a page statement appends to the vector and may move
        // its elements. Do not use this reference after the push_back below.
        PageSource& page = form.pages.back();
        if (key == "end") {
            ended = true;
            break;
        } else if (key == "field") {
            ReadFieldLine(r, t, page);
        } else if (key == "screen") {
            if (t.size() != 2) r.Error(line, t[0].col, "expected: screen NAME");
            else page.screen = t[1].text, page.screenLine = line;
        } else if (key == "page") {
            if (t.size() != 2 && !(t.size() == 4 && t[2].text == "screen")) {
                r.Error(line, t[0].col, "expected: page NAME [screen NAME]");
                continue;
            }
            if (std::string p = NameProblem(t[1].text); !p.empty()) r.Error(line, t[1].col, p);
            // A page without a screen clause uses the screen of its own name. A later screen
            // statement still changes it, because it applies to the newest page.
            form.pages.push_back(PageSource{t[1].text, t.size() == 4 ? t[3].text : t[1].text, line, line, {}});
        } else if (key == "data" && t.size() == 1) {
            form.data = true;
        } else if (key == "criteria" && t.size() == 1) {
            form.criteria = true;
        } else if (key == "file" && t.size() == 1) {
            form.frm = true;
        } else if (key == "record") {
            if (t.size() != 2 || !ParseInt(t[1].text, form.record)) r.Error(line, t[0].col, "expected: record LENGTH");
            form.recordLine = line;
        } else {
            r.Error(line, t[0].col, "unknown form statement '" + key + "'");
        }
    }
    if (!ended) r.Error(form.line, 1, "form " + form.Name() + " has no 'end'");
    sources.forms.push_back(std::move(form));
}

// ---- Checks ------------------------------------------------------------------------

const ScreenSource* FindScreen(const Sources& s, const std::string& name) {
    for (const ScreenSource& sc : s.screens)
        if (sc.name == name) return &sc;
    return nullptr;
}

// Stored length and field checks that need only the field itself.
void CheckField(FieldSource& f, Diagnostics& d) {
    // Besides checking, this fills in what the source left open: stored length, limits, decimals
    // and the picture of a linked field. For an Indirect field (type 11) the width, length and
    // limit rules come from the type it behaves as, so most tests below use as and not type.
    const TypeInfo* type = TypeByCode(f.type);
    const TypeInfo* as = f.type == 11 ? TypeByCode(f.asType) : type;
    if (f.type == 11 && !as) {
        d.Error(f.file, f.line, 1, "Indirect field " + f.name + " needs 'as TYPE'");
        return;
    }
    if (f.type == 11) f.extra = f.asType;
    int width = f.last - f.first + 1;
    // A negative fixedStore marks a type whose length is free. The stored length then defaults to
    // the width on screen: columns 10-19 give 10 bytes. For the other types a different given
    // length is an error.
    int needed = as->fixedStore;
    if (f.store < 0) f.store = needed >= 0 ? needed : width;
    if (needed >= 0 && f.store != needed)
        d.Error(f.file, f.line, 1, "stored length " + std::to_string(f.store) + " of field " + f.name +
                                       " does not match type " + as->name + " (needs " + std::to_string(needed) + ")");
    if (needed < 0 && f.store < 1)
        d.Error(f.file, f.line, 1, "field " + f.name + " needs a stored length of at least 1");
    if (as->width > 0 && width != as->width)
        d.Error(f.file, f.line, 1, "field " + f.name + " of type " + as->name + " must be " +
                                       std::to_string(as->width) + " columns wide, not " + std::to_string(width));
    if (as->numeric) {
        // Missing limits become the full range of the type before the comparison, so a lone min is
        // still tested against the type's own upper bound.
        if (!f.minGiven) f.min = as->low;
        if (!f.maxGiven) f.max = as->high;
        if (f.min > f.max) d.Error(f.file, f.line, 1, "field " + f.name + ": min is above max");
        if (f.min < as->low || f.max > as->high)
            d.Error(f.file, f.line, 1, "limits of field " + f.name + " lie outside what type " + as->name + " can hold");
        if (!f.decimalsGiven) f.decimals = as->code == 10 ? 2 : (as->code == 4 || as->code == 5) ? -1 : 0;
    } else if (f.minGiven || f.maxGiven) {
        d.Error(f.file, f.line, 1, "field " + f.name + " of type " + as->name + " takes no limits");
    }
    if (as->code == 14 && (f.picture.size() < 3))
        d.Error(f.file, f.line, 1, "Toggle field " + f.name + " needs a picture such as \"Y/N\" (characters 1 and 3)");
    if (f.type == 24 && !f.extraGiven) d.Error(f.file, f.line, 1, "Button field " + f.name + " needs 'key KEY'");
    if (f.type == 17 && f.extra < f.row) d.Error(f.file, f.line, 1, "memo box of field " + f.name + " ends above its row");
    if ((f.type == 11 || f.type == 12 || f.type == 13) && f.linkForm.empty())
        d.Error(f.file, f.line, 1, "field " + f.name + " of type " + type->name + " needs 'link FORM FIELD'");
    if (!f.linkForm.empty()) {
        // For types 11, 12 and 13 the linked form name replaces whatever picture was given. For
        // other types a picture of their own beside a link is an error, because both need the same
        // 8 bytes of the field record.
        if (f.type == 11 || f.type == 12 || f.type == 13) f.picture = f.linkForm;
        else if (!f.picture.empty()) d.Error(f.file, f.linkLine, f.linkCol, "a linked field's picture is its form name");
        else f.picture = f.linkForm;
    }
}

void CheckForm(FormSource& form, const Sources& sources, Diagnostics& d) {
    // Names and record positions run on across the pages, since the pages of a form share one
    // record. With stored lengths 1, 8 and 4 the fields start at 1, 2 and 10, and the record is 13
    // bytes long.
    std::set<std::string> names;
    int position = 1;
    const FieldSource* previous = nullptr;
    for (PageSource& page : form.pages) {
        const ScreenSource* screen = FindScreen(sources, page.screen);
        if (!screen) d.Error(form.file, page.screenLine, 1, "no screen " + page.screen + " for form " + page.name);
        if (page.fields.empty()) d.Error(form.file, page.line, 1, "form " + page.name + " has no fields");
        for (size_t i = 0; i < page.fields.size(); ++i) {
            FieldSource& f = page.fields[i];
            CheckField(f, d);
            if (!f.name.empty() && !names.insert(f.name).second)
                d.Error(f.file, f.line, 1, "two fields are named " + f.name);
            // A memo box (type 17) reaches down to the row in extra, while other fields take one
            // row. The screen test and the overlap test both use this last row.
            int lastRow = f.type == 17 ? f.extra : f.row;
            if (screen && (f.row < screen->top || lastRow > screen->bottom || f.first < screen->left ||
                           f.last > screen->right))
                d.Error(f.file, f.line, 1, "field " + f.name + " (row " + std::to_string(f.row) + ", columns " +
                                               std::to_string(f.first) + "-" + std::to_string(f.last) +
                                               ") lies off its screen " + screen->name);
            for (size_t j = 0; j < i; ++j) {
                const FieldSource& g = page.fields[j];
                int gLast = g.type == 17 ? g.extra : g.row;
                // Two boxes meet when their row spans and their column spans both meet, ends
                // included. On the same row, columns 10-20 and 20-25 overlap in column 20. Just
                // fields of the same page are compared.
                if (f.row <= gLast && g.row <= lastRow && f.first <= g.last && g.first <= f.last)
                    d.Error(f.file, f.line, 1, "field " + f.name + " overlaps field " + g.name + " on the screen");
            }
            f.computedPos = position;
            // A given position is a check and does not move the field: the computed position is
            // the one written. Negative means none was given. A position below the expected one
            // would run into the previous field, so the message names that field's bytes.
            if (f.pos >= 0 && f.pos != position) {
                if (f.pos < position && previous)
                    d.Error(f.file, f.line, 1, "field " + f.name + " at position " + std::to_string(f.pos) +
                                                   " overlaps field " + previous->name + " in the record (bytes " +
                                                   std::to_string(previous->computedPos) + "-" +
                                                   std::to_string(position - 1) + ")");
                else
                    d.Error(f.file, f.line, 1, "field " + f.name + " is at position " + std::to_string(position) +
                                                   " of the record, not " + std::to_string(f.pos));
            }
            // A field whose check broke off early may still have a negative length, which would
            // move the following fields backwards.
            position += std::max(f.store, 0);
            previous = &f;
        }
    }
    form.recordLength = position - 1;
    // The length is written as a signed 16-bit number in the form header, and 32767 is the largest
    // it can hold.
    if (form.recordLength > 32767) d.Error(form.file, form.line, 1, "record longer than 32767 bytes");
    if (form.record >= 0 && form.record != form.recordLength)
        d.Error(form.file, form.recordLine, 1, "record is " + std::to_string(form.recordLength) + " bytes, not " +
                                                   std::to_string(form.record));
    if (form.data && form.criteria) d.Error(form.file, form.line, 1, "a form is either a data form or a criteria form");
    if (form.data) {
        const FieldSource* first = form.pages.front().fields.empty() ? nullptr : &form.pages.front().fields.front();
        if (!first || first->type != 1 || first->store != 1)
            d.Error(form.file, form.line, 1, "a data form's first field must be its one-character status field (Text, store 1)");
    }
    if (form.criteria) {
        if (form.pages.size() != 1) d.Error(form.file, form.line, 1, "a criteria form has one page");
        const ScreenSource* s = FindScreen(sources, form.pages.front().screen);
        // The image of a criteria form is one run of cells from a starting offset, without a left
        // column. Rows of any width but 80 would slide out of place line by line.
        if (s && (s->left != 1 || s->right != 80))
            d.Error(form.file, form.line, 1, "a criteria form's screen must span all 80 columns");
    }
}

// Low byte first: 300 (0x012C) is written as 2C 01. Higher bits are dropped, so callers must keep
// the value within 16 bits.
void PutWord(std::string& b, int v) {
    b.push_back(static_cast<char>(v & 0xFF));
    b.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void PutLong(std::string& b, int32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF));
}

// Gives exactly 8 bytes, cutting longer text. EncodeForm copies 8 bytes out of the result, which
// is within bounds even for an empty name.
std::string Padded(const std::string& text, char pad) {
    std::string s = text.substr(0, 8);
    s.resize(8, pad);
    return s;
}

}  // namespace

// ---- Public --------------------------------------------------------------------------

void ReadSourceFile(const std::string& path, const std::string& text, Sources& sources,
                    Diagnostics& diagnostics) {
    std::string ext = Lower(fs::path(path).extension().string());
    if (ext == ".rpt") {
        ReportSource report;
        report.file = path;
        // A report has no name statement; its name is the file name without extension, in upper
        // case.
        report.name = fs::path(path).stem().string();
        for (char& c : report.name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (std::string p = NameProblem(report.name); !p.empty()) diagnostics.Error(path, 1, 1, "report " + p);
        Reader r(path, text, diagnostics);
        for (size_t i = 0; i < r.lines.size(); ++i) {
            std::string cp;
            int bad = 0;
            if (!ToCp437(r.lines[i], cp, bad)) diagnostics.Error(path, static_cast<int>(i) + 1, bad, "character has no code page 437 form");
            // The line is added even when its conversion failed, so that positions in the list
            // keep matching the line numbers of the file.
            report.lines.push_back(cp);
        }
        sources.reports.push_back(std::move(report));
        return;
    }
    Reader r(path, text, diagnostics);
    std::vector<Token> t;
    while (r.More()) {
        std::string raw = r.lines[r.next++];
        if (IsComment(raw)) continue;
        int bad = 0;
        if (!Tokenize(raw, t, bad)) {
            r.Error(r.LineNo(), bad, "unclosed quote");
            continue;
        }
        // The reader called here takes the lines up to its end statement, so the loop continues
        // behind it and one file may hold several screens or several forms. Each kind is accepted
        // just in files with its own extension.
        if (t[0].text == "screen" && ext == ".screen") ReadScreen(r, t, sources);
        else if (t[0].text == "form" && ext == ".form") ReadForm(r, t, sources);
        else r.Error(r.LineNo(), t[0].col, "expected '" + std::string(ext == ".form" ? "form" : "screen") + " NAME'");
    }
}

void CheckSources(Sources& sources, Diagnostics& d) {
    std::map<std::string, const ScreenSource*> screens;
    for (const ScreenSource& s : sources.screens) {
        // emplace keeps the first definition, so the error stands at the later one and points back
        // to the earlier. The stored pointers stay valid because the list of screens does not
        // change here.
        auto [it, fresh] = screens.emplace(s.name, &s);
        if (!fresh) d.Error(s.file, s.line, 1, "screen " + s.name + " is also defined at " + it->second->file + ":" +
                                                   std::to_string(it->second->line));
    }
    std::map<std::string, std::string> forms;
    for (FormSource& form : sources.forms) {
        for (const PageSource& page : form.pages) {
            // Page names of all the forms share one set of names, because the form library's
            // directory has an entry per page and not per form.
            auto [it, fresh] = forms.emplace(page.name, form.file);
            if (!fresh) d.Error(form.file, page.line, 1, "form " + page.name + " is also defined in " + it->second);
        }
        CheckForm(form, sources, d);
    }
    std::set<std::string> reports;
    for (const ReportSource& r : sources.reports)
        if (!reports.insert(r.name).second) d.Error(r.file, 1, 1, "a second report named " + r.name);
    // Links and reports come after the loop, when CheckForm has given the fields of every form
    // their positions and lengths.
    ResolveLinks(sources, d);
    for (const ReportSource& r : sources.reports) CheckReport(r, sources, d);
}

std::string EncodeScreenImage(int top, int left, int bottom, int right, const std::vector<uint16_t>& cells) {
    std::string b{static_cast<char>(top), static_cast<char>(left), static_cast<char>(bottom), static_cast<char>(right)};
    size_t i = 0;
    while (i < cells.size()) {
        size_t n = 1;
        while (i + n < cells.size() && cells[i + n] == cells[i] && n < 256) ++n;
        uint8_t ch = static_cast<uint8_t>(cells[i] & 0xFF);
        // A repeat costs one pair; it pays from three cells on, and the
        // character 7 can only be stored behind one.
        if (n >= 3 || ch == 7) {
            b.push_back(7);
            b.push_back(static_cast<char>(n - 1));
        } else {
            n = 1;
        }
        b.push_back(static_cast<char>(ch));
        b.push_back(static_cast<char>(cells[i] >> 8));
        i += n;
    }
    return b;
}

std::string EncodeForm(const PageSource& page, bool firstPage, int recordLength) {
    std::string b;
    FieldInfo header;
    // The leading record has the same layout as a field record, but its Position holds the number
    // of fields. Its Row holds the length of the whole record, on the first page alone.
    header.Position = static_cast<int16_t>(page.fields.size());
    if (firstPage) header.Row = static_cast<int16_t>(recordLength);
    b.append(reinterpret_cast<const char*>(&header), sizeof header);
    for (const FieldSource& f : page.fields) {
        FieldInfo r;
        r.Position = static_cast<int16_t>(f.computedPos);
        r.Row = static_cast<int16_t>(f.row);
        r.FirstCol = static_cast<int16_t>(f.first);
        r.LastCol = static_cast<int16_t>(f.last);
        r.StoreLength = static_cast<int16_t>(f.store);
        r.FieldType = static_cast<int16_t>(f.type);
        std::memcpy(r.Picture, Padded(f.picture, ' ').data(), 8);
        int16_t link = static_cast<int16_t>(f.linkNumber), indexed = f.indexed ? 1 : 0;
        std::memcpy(r.Reserved1, &link, 2);
        std::memcpy(r.Reserved1 + 2, &indexed, 2);
        std::memcpy(r.FieldName, Padded(f.name, ' ').data(), 8);
        r.Decimals = static_cast<int16_t>(f.decimals);
        r.Protect = static_cast<int16_t>(f.protect);
        r.Extra = static_cast<int16_t>(f.extra);
        r.MinValue = f.min;
        r.MaxValue = f.max;
        std::memcpy(r.Currency, Padded(f.currency, ' ').data(), 8);
        // The bytes of the struct go into the file as they lie in memory, so any change to the
        // layout of FieldInfo changes the file format.
        b.append(reinterpret_cast<const char*>(&r), sizeof r);
    }
    bool anyHelp = false, anyFormula = false;
    for (const FieldSource& f : page.fields) {
        anyHelp |= !f.help.empty();
        anyFormula |= !f.formula.empty();
    }
    if (anyHelp) {
        b += 'H';
        // Once one field has help, every field gets a line, empty or not: the nth line belongs to
        // the nth field, and leaving one out would shift the texts after it. The formulas below
        // follow the same rule.
        for (const FieldSource& f : page.fields) b += f.help + "\r\n";
    }
    if (anyFormula) {
        b += 'F';
        for (const FieldSource& f : page.fields) b += f.formula + "\r\n";
    }
    return b;
}

// Wraps the bytes in a 7-byte header and a 1-byte end mark. The length word stops at 65535, so it
// no longer tells the true size of larger contents.
std::string MemoryImage(const std::string& bytes) {
    std::string b{'\xFD'};
    PutWord(b, 0);
    PutWord(b, 0);
    PutWord(b, static_cast<int>(std::min<size_t>(bytes.size(), 0xFFFF)));
    return b + bytes + '\x1A';
}

void WriteLibraries(const Sources& sources, const std::string& libraryName, Outputs& outputs) {
    // Screen library: header row, directory, word-aligned images.
    std::vector<std::string> images;
    for (const ScreenSource& s : sources.screens)
        images.push_back(EncodeScreenImage(s.top, s.left, s.bottom, s.right, s.cells));
    std::string words;
    size_t n = sources.screens.size();
    PutWord(words, static_cast<int>(n));
    PutWord(words, 26);
    words.resize(14, '\0');
    // Offsets in this library count 16-bit words from 0. The header row and each directory entry
    // take 14 bytes, or 7 words, so with two screens the first image starts at word 21, which is
    // byte 42.
    size_t index = 7 * (n + 1);
    for (size_t k = 0; k < n; ++k) {
        const ScreenSource& s = sources.screens[k];
        PutWord(words, static_cast<int>(index));
        // This is the length in bytes before the padding that the last loop adds, whereas the
        // offset beside it counts words.
        PutWord(words, static_cast<int>(images[k].size()));
        words.push_back(static_cast<char>(s.effect));
        words.push_back(static_cast<char>(s.rows));
        words += Padded(s.name, '\0');
        // Rounds up to whole words, matching the zero byte added to odd images below. An image of
        // 101 bytes takes 51 words, so after word 21 the next one starts at word 72.
        index += (images[k].size() + 1) / 2;
    }
    for (std::string& img : images) {
        if (img.size() % 2) img.push_back('\0');
        words += img;
    }
    outputs[libraryName + ".QSL"] = MemoryImage(words);

    // Form library: every page of every form but the criteria forms.
    std::vector<std::pair<std::string, std::string>> forms;
    for (const FormSource& form : sources.forms) {
        if (form.criteria) continue;
        for (size_t p = 0; p < form.pages.size(); ++p)
            forms.emplace_back(form.pages[p].name, EncodeForm(form.pages[p], p == 0, form.recordLength));
        // A form with the file statement gets its first page as a file of its own, in addition to
        // its place in the library. Criteria forms have been skipped by now.
        if (form.frm) outputs[form.Name() + ".Frm"] = EncodeForm(form.pages.front(), true, form.recordLength);
    }
    std::string dir, body;
    // Positions here are 1-based bytes from the start of the file. A directory entry has 12 bytes,
    // 8 for the name and 4 for the position, so with three forms the first body starts at 37; if
    // it is 200 bytes long, the next starts at 237.
    int32_t pos = static_cast<int32_t>(12 * forms.size()) + 1;
    for (const auto& [name, bytes] : forms) {
        dir += Padded(name, ' ');
        PutLong(dir, pos);
        pos += static_cast<int32_t>(bytes.size());
        body += bytes;
    }
    outputs[libraryName + ".QFL"] = dir + body;

    // Criteria forms: the screen rows as 80-column rows after the offset of
    // the first one.
    for (const FormSource& form : sources.forms) {
        if (!form.criteria) continue;
        const ScreenSource* s = FindScreen(sources, form.pages.front().screen);
        if (!s) continue;
        std::string image;
        // A row of 80 cells of two bytes takes 160 bytes, so a screen whose top row is 3 starts at
        // offset 320.
        PutWord(image, (s->top - 1) * 160);
        for (uint16_t cell : s->cells) PutWord(image, cell);
        outputs[form.Name() + ".SCR"] = MemoryImage(image);
    }
}

// Reads the whole source tree, checks it and fills outputs, which maps file names to contents;
// nothing is written to disk here. Go by the result and not by outputs, since the size check can
// still fail after the libraries have been added.
bool BuildLibrary(const std::string& sourceDir, const std::string& libraryName, Outputs& outputs,
                  Diagnostics& diagnostics) {
    std::vector<fs::path> files;
    std::error_code ec;
    if (!fs::is_directory(sourceDir, ec)) {
        diagnostics.Error(sourceDir, 0, 0, "not a directory");
        return false;
    }
    for (const auto& entry : fs::recursive_directory_iterator(sourceDir, ec)) {
        if (!entry.is_regular_file()) continue;
        std::string ext = Lower(entry.path().extension().string());
        if (ext == ".screen" || ext == ".form" || ext == ".rpt") files.push_back(entry.path());
    }
    // The order in which a directory is listed is not specified. Sorting makes the library order
    // repeatable and settles which of two equal names counts as the first.
    std::sort(files.begin(), files.end());
    Sources sources;
    for (const fs::path& p : files) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        ReadSourceFile(p.string(), text.str(), sources, diagnostics);
    }
    if (sources.screens.empty()) diagnostics.Error(sourceDir, 0, 0, "no screens found");
    CheckSources(sources, diagnostics);
    // Encoding relies on the checked values, such as computed positions and ranges that fit their
    // 16-bit members, so nothing is encoded while a problem is on record.
    if (!diagnostics.Empty()) return false;
    WriteLibraries(sources, libraryName, outputs);
    size_t qsl = outputs[libraryName + ".QSL"].size();
    // The 7 and the 1 are the header and the end mark added by MemoryImage. Beyond 65535 words the
    // word offsets in the directory would no longer fit in 16 bits.
    if (qsl > 7 + 2 * 65535 + 1) {
        diagnostics.Error(sourceDir, 0, 0, "the screen library is larger than 65535 words");
        return false;
    }
    for (const FormSource& form : sources.forms)
        if (form.data || form.criteria) outputs[form.Name() + ".AFF"] = EncodeLayout(form);
    for (const ReportSource& r : sources.reports) outputs[r.name + ".RPT"] = EncodeReport(r);
    return true;
}
