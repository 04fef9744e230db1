// The decompiler: any compiled library file back to readable text.  A screen
// or a form asked for by name is printed in the source notation, so that it
// can be read, compared with its source, or compiled again.
#include <cctype>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>

#include "CP437.h"
#include "DESIGN.h"
#include "FORMTYPES.h"
#include "SCRNLIB.h"
#include "TEXTLIB.h"

namespace {

// Joins two bytes, low byte first, and sign-extends them, so FF FF reads as -1. Neither this nor
// the two readers below check the length: the caller must have made sure the bytes are there.
int Word(const std::string& b, size_t at) {
    return static_cast<int16_t>(static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8));
}
// The mask undoes the sign extension, so FF FF gives 65535. Counts, indexes and lengths are read
// this way because a negative one would turn into a huge size_t.
int UWord(const std::string& b, size_t at) { return Word(b, at) & 0xFFFF; }
int32_t Long(const std::string& b, size_t at) {
    uint32_t v = 0;
    // Starts at the high byte (i = 3) and shifts in an unsigned value, so a set top bit causes no
    // signed overflow. Bytes 25 00 00 00 give 37.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + static_cast<size_t>(i)]);
    return static_cast<int32_t>(v);
}

std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* fmt, ...) {
    // Results longer than 511 bytes are cut without notice. Keep text of open length, such as
    // picture rows and help lines, out of here and append it with + as the callers do.
    char buf[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    return buf;
}

std::string Utf8(std::string_view cp437) { return Cp437ToUtf8(cp437); }

std::string Quoted(const std::string& s) {
    std::string t = Utf8(s);
    // The empty text must not go out bare, or the word would vanish from the line; it is printed
    // as a pair of double quotes.
    if (!t.empty() && t.find(' ') == std::string::npos && t.find('"') == std::string::npos && t.find('\'') == std::string::npos)
        return t;
    return t.find('"') == std::string::npos ? "\"" + t + "\"" : "'" + t + "'";
}

// The shortest text that reads back as the same number.
std::string Number(double v) {
    // Whole numbers skip the loop below, where %g would turn 1000000 into 1e+06.
    if (v == std::floor(v) && std::fabs(v) < 1e15) return Format("%.0f", v);
    // Adds digits until strtod returns exactly v: 1234.5678 fails as 1234.57 and as 1234.568 and
    // is accepted at eight digits. Seventeen digits identify any finite double, hence the last
    // return.
    for (int digits = 6; digits < 17; ++digits) {
        std::string t = Format("%.*g", digits, v);
        if (std::strtod(t.c_str(), nullptr) == v) return t;
    }
    return Format("%.17g", v);
}

std::string KeyName(int code) {
    static const std::map<int, const char*> names = {
        {13, "Enter"}, {27, "Esc"}, {9, "Tab"}, {32, "Space"}, {8, "Bksp"}, {-71, "Home"}, {-72, "Up"},
        {-73, "PgUp"}, {-75, "Left"}, {-77, "Right"}, {-79, "End"}, {-80, "Down"}, {-81, "PgDn"},
        {-82, "Ins"}, {-83, "Del"}};
    if (auto it = names.find(code); it != names.end()) return it->second;
    // Codes -59 to -68 are F1 to F10: -59 gives 59 - 58 = 1.
    if (code <= -59 && code >= -68) return "F" + std::to_string(-code - 58);
    // A lower-case letter is not printed as itself but falls through to its number, so 97 comes
    // out as 97 and not as a. Space never gets here, as the table already names it.
    if (code > 32 && code < 127 && !std::islower(code)) return std::string(1, static_cast<char>(code));
    return std::to_string(code);
}

// ---- Screens ---------------------------------------------------------------------

// Colour letters for a screen's attributes, in order of first use.
const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
                        "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{}~";

// Prints one decoded image in source notation. It relies on img.cells holding the whole window row
// by row, (bottom - top + 1) * width cells, since cells are indexed without a check.
void ScreenSourceText(const std::string& name, int effect, int rows, const LibraryImage& img,
                      std::string& out) {
    int width = img.right - img.left + 1;
    out += "screen " + name + "\n";
    out += Format("  window %d %d %d %d\n  rows %d\n  effect %d\n", img.top, img.left, img.bottom, img.right,
                  rows, effect);
    // Tells the reader that the blank cells at the end come from a short image and are not part of
    // the stored picture.
    if (img.decoded < img.cells.size())
        out += Format("  # the image holds %zu of the window's %zu cells; the rest are shown blank\n", img.decoded,
                      img.cells.size());
    std::map<int, char> letter;
    std::map<int, int> uses;
    for (uint16_t c : img.cells) ++uses[c >> 8];
    // sizeof counts the closing zero byte, so "less than" allows exactly as many attributes as
    // there are letters. The bar is not among the letters, as it frames the rows.
    bool fits = uses.size() < sizeof kLetters;
    if (fits) {
        for (uint16_t c : img.cells) {
            int attr = c >> 8;
            if (!letter.count(attr)) {
                // The size is read before the new attribute is entered, so the first one found
                // gets letter a, the second b, and so on.
                char l = kLetters[letter.size()];
                letter[attr] = l;
                // The low four bits are the foreground, the next three the background, and the top
                // bit blinking. Attribute 9E gives 14 and 1: yellow on blue, blinking.
                int fg = attr & 15, bg = (attr >> 4) & 7;
                static const char* kColours[] = {"black", "blue", "green", "cyan", "red", "magenta", "brown", "white",
                                                 "dark grey", "bright blue", "bright green", "bright cyan",
                                                 "bright red", "bright magenta", "yellow", "bright white"};
                out += Format("  colour %c %02X   %s on %s%s\n", l, attr, kColours[fg], kColours[bg],
                              attr & 0x80 ? ", blinking" : "");
            }
        }
    }
    out += "  picture\n";
    for (int r = 0; r <= img.bottom - img.top; ++r) {
        std::string row;
        for (int c = 0; c < width; ++c) row.push_back(static_cast<char>(img.cells[static_cast<size_t>(r * width + c)] & 0xFF));
        out += "  |" + Utf8(row) + "|\n";
    }
    if (fits) {
        out += "  colours\n";
        for (int r = 0; r <= img.bottom - img.top; ++r) {
            std::string row;
            // The loop above has visited the same cells, so each attribute already has its letter
            // and the lookup adds no empty entry.
            for (int c = 0; c < width; ++c) row.push_back(letter[img.cells[static_cast<size_t>(r * width + c)] >> 8]);
            out += "  |" + row + "|\n";
        }
    } else {
        out += "  # more attributes than colour letters: attributes in hexadecimal\n";
        // Without letters the attributes are written as comment lines, two hexadecimal digits per
        // cell, so the text keeps the information but has no colours block.
        for (int r = 0; r <= img.bottom - img.top; ++r) {
            out += "  # ";
            for (int c = 0; c < width; ++c) out += Format("%02X", img.cells[static_cast<size_t>(r * width + c)] >> 8);
            out += "\n";
        }
    }
    out += "end\n";
}

// With an empty name this lists the directory and carries on past damaged images; with a name it
// prints that screen alone. Text already added to out stays there when the result is false.
bool DumpScreenLibrary(const std::string& b, const std::string& name, std::string& out, std::string& error) {
    if (b.size() < 11 || static_cast<uint8_t>(b[0]) != 0xFD) {
        error = "not a screen library (no memory-image header)";
        return false;
    }
    // The size test above covers both words, whose last byte is at offset 10.
    int count = UWord(b, 7), signature = UWord(b, 9);
    if (signature != kLibrarySignature) {
        error = Format("not a screen library (signature %d, not 26)", signature);
        return false;
    }
    if (name.empty()) out += Format("screen library: %d screens\n  #  name      index  length  effect  rows  window\n", count);
    std::string key = name.empty() ? "" : LibraryScreenKey(name);
    bool found = false, ok = true;
    for (int k = 1; k <= count; ++k) {
        // The directory has slots of 14 bytes after the 7-byte header. Slot 0 holds the count and
        // the signature, so entry 1 starts at byte 21. An entry is index, length, effect, rows and
        // an eight-character name.
        size_t at = 7 + 14 * static_cast<size_t>(k);
        if (at + 14 > b.size()) {
            error = Format("directory entry %d lies past the end of the file", k);
            return false;
        }
        int index = UWord(b, at), length = UWord(b, at + 2);
        int effect = static_cast<uint8_t>(b[at + 4]), rows = static_cast<uint8_t>(b[at + 5]);
        std::string entryName = RTrimText(b.substr(at + 6, 8));
        // The index counts two-byte units from the end of the 7-byte header: index 100 means byte
        // 207.
        size_t offset = 7 + 2 * static_cast<size_t>(index);
        LibraryImage img;
        // The bounds test must stay first: the span is made from a bare pointer, and && keeps it
        // from being built when the image runs past the end of the file.
        bool good = offset + static_cast<size_t>(length) <= b.size() &&
                    DecodeLibraryImage(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(b.data()) + offset,
                                                                static_cast<size_t>(length)),
                                       img);
        if (name.empty()) {
            out += Format("%3d  %-8s %6d %7d %7d %5d  ", k, Utf8(entryName).c_str(), index, length, effect, rows);
            out += good ? Format("%d %d %d %d\n", img.top, img.left, img.bottom, img.right) : "damaged image\n";
            ok &= good;
        } else if (entryName == key && !found) {
            // If two entries share a name, the first one is printed and the later ones are passed
            // over.
            found = true;
            if (!good) {
                error = "screen " + key + ": damaged image";
                return false;
            }
            ScreenSourceText(entryName, effect, rows, img, out);
        }
    }
    if (!name.empty() && !found) {
        error = "no screen " + key + " in the library";
        return false;
    }
    if (!ok) error = "the library holds damaged images";
    return ok;
}

// ---- Forms -------------------------------------------------------------------------

std::string FieldLine(const FieldInfo& f) {
    std::string line = "  field " + Quoted(RTrimText(FieldText8(f.FieldName))) + " " + TypeName(f.FieldType);
    line += Format(" %d %d-%d store %d pos %d", f.Row, f.FirstCol, f.LastCol, f.StoreLength, f.Position);
    // The first four bytes of Reserved1 are two 16-bit numbers, the link and the indexed mark;
    // memcpy reads them without regard to alignment.
    int16_t link = 0, indexed = 0;
    std::memcpy(&link, f.Reserved1, 2);
    std::memcpy(&indexed, f.Reserved1 + 2, 2);
    std::string picture = RTrimText(FieldText8(f.Picture));
    // In a linked field the picture text is the first half of the link, so it is printed after the
    // word link and not as a picture. Types 11, 12 and 13 count as linked even when the link
    // number is 0.
    bool linked = f.FieldType == 11 || f.FieldType == 12 || f.FieldType == 13 || link != 0;
    if (!picture.empty() && !linked) line += " picture " + Quoted(picture);
    if (f.Decimals != 0) line += Format(" decimals %d", f.Decimals);
    if (f.Protect != 0) line += Format(" protect %d", f.Protect);
    // The meaning of Extra depends on the type: a type code for 11, a box number for 17, a key
    // code for 24, where -59 prints as key F1. These three print it even when zero; other types
    // leave a zero out.
    if (f.FieldType == 11) line += " as " + TypeName(f.Extra);
    else if (f.FieldType == 17) line += Format(" box %d", f.Extra);
    else if (f.FieldType == 24) line += " key " + KeyName(f.Extra);
    else if (f.Extra != 0) line += Format(" extra %d", f.Extra);
    // One limit that is not zero brings out both, so a range of 0 to 100 reads min 0 max 100.
    if (f.MinValue != 0 || f.MaxValue != 0) line += " min " + Number(f.MinValue) + " max " + Number(f.MaxValue);
    std::string currency = RTrimText(FieldText8(f.Currency));
    if (!currency.empty()) line += " currency " + Quoted(currency);
    if (linked) line += " link " + Quoted(picture) + Format(" %d", link);
    if (indexed) line += " indexed";
    return line + "\n";
}

// One form's bytes (header to end): its fields with the positions they take
// as a first page, the record length, and the texts of its sections.
bool FormText(const std::string& name, const std::string& form, std::string& out, std::string& error) {
    // All checks come before the first addition to out, so a form that is refused leaves no
    // half-printed text behind.
    if (form.size() < 64) {
        error = "form " + name + " is shorter than its header record";
        return false;
    }
    int count = Word(form, 0);
    // The header takes one 64-byte record as well, so three fields need 256 bytes. The negative
    // test comes first because the cast would make such a count enormous.
    if (count < 0 || static_cast<size_t>(count + 1) * 64 > form.size()) {
        error = Format("form %s: %d field records do not fit its %zu bytes", name.c_str(), count, form.size());
        return false;
    }
    std::vector<FieldInfo> fields(static_cast<size_t>(count));
    // The records are copied as they lie in the file, which requires FieldInfo to be exactly 64
    // bytes with its members in file order.
    if (count > 0) std::memcpy(fields.data(), form.data() + 64, static_cast<size_t>(count) * 64);
    int position = 1;
    for (FieldInfo& f : fields) {
        // The stored position is replaced by a running sum. Store lengths 10, 4 and 2 give
        // positions 1, 11 and 15; position ends at 17, so the record length is 16.
        f.Position = static_cast<int16_t>(position);
        position += f.StoreLength;
    }
    std::vector<std::string> help(fields.size()), formula(fields.size());
    size_t pos = static_cast<size_t>(count + 1) * 64;
    int sections = 0;
    // A section is a tag byte followed by one line per field. With no fields there would be no
    // lines to consume, and each remaining byte would be counted as a section of its own.
    while (count > 0 && pos < form.size()) {
        char tag = form[pos++];
        ++sections;
        for (size_t i = 0; i < fields.size() && pos < form.size(); ++i) {
            size_t stop = form.find_first_of("\r\n", pos);
            // The last line may end with the form's bytes instead of a line end.
            if (stop == std::string::npos) stop = form.size();
            std::string line = form.substr(pos, stop - pos);
            pos = stop;
            // Takes one CR LF, CR or LF and no more, because an empty line stands for a field
            // without text; skipping it would shift the later texts to the wrong fields.
            if (pos < form.size() && form[pos] == '\r') ++pos;
            if (pos < form.size() && form[pos] == '\n') ++pos;
            // Byte 26 is the old DOS end-of-file mark, which is not part of the text.
            if (!line.empty() && line.back() == 26) line.pop_back();
            (tag == 'H' ? help : formula)[i] = line;
        }
    }
    out += "form " + Utf8(name) +
           Format("\n  # %d fields, %d section(s); positions and record length %d as the first page\n", count,
                  sections, position - 1);
    for (size_t i = 0; i < fields.size(); ++i) {
        out += FieldLine(fields[i]);
        if (!help[i].empty()) out += "    help " + Utf8(help[i]) + "\n";
        if (!formula[i].empty()) out += "    formula " + Utf8(formula[i]) + "\n";
    }
    out += "end\n";
    return true;
}

bool DumpFormLibrary(const std::string& b, const std::string& name, std::string& out, std::string& error) {
    if (b.empty()) {
        out += "form library: 0 forms\n";
        return true;
    }
    if (b.size() < 12) {
        error = "not a form library (shorter than one directory entry)";
        return false;
    }
    int32_t first = Long(b, 8);
    // Directory entries are 12 bytes: eight of name, then the 1-based start of the form. The first
    // form follows the directory directly, so its start gives the count: 37 / 12 = 3 entries in
    // bytes 1 to 36.
    int32_t count = first / 12;
    if (first < 13 || static_cast<size_t>(count) * 12 > b.size()) {
        error = Format("not a form library (first form at %d)", first);
        return false;
    }
    // Entry names are compared as stored, so the wanted name is cut or padded with spaces to eight
    // characters. Case counts.
    std::string key = name.substr(0, 8);
    key.resize(8, ' ');
    if (name.empty()) out += Format("form library: %d forms\n", count);
    bool ok = true, found = false;
    for (int32_t k = 0; k < count; ++k) {
        std::string entryName = b.substr(static_cast<size_t>(k) * 12, 8);
        int32_t start = Long(b, static_cast<size_t>(k) * 12 + 8);
        // No length is stored: a form ends where the next one starts. For the last form, stop is
        // one past the file's final byte, counted from 1.
        int32_t stop = k + 1 < count ? Long(b, static_cast<size_t>(k + 1) * 12 + 8) : static_cast<int32_t>(b.size()) + 1;
        if (!name.empty() && entryName != key) continue;
        if (!name.empty() && found) continue;
        found = true;
        if (start < 1 || stop < start || static_cast<size_t>(stop) > b.size() + 1) {
            // The subtraction is done in long long because a damaged entry can hold the smallest
            // 32-bit number, from which 1 cannot be taken.
            out += Format("form %s: damaged directory entry (bytes %d..%lld)\n", Utf8(RTrimText(entryName)).c_str(), start,
                          static_cast<long long>(stop) - 1);
            ok = false;
            continue;
        }
        out += Format("\n# bytes %d..%d\n", start, stop - 1);
        std::string err;
        // Start 37 and stop 165 give 128 bytes from offset 36, a header and one field. A form that
        // fails becomes a comment line and the loop goes on to the next one.
        if (!FormText(RTrimText(entryName), b.substr(static_cast<size_t>(start) - 1, static_cast<size_t>(stop - start)), out, err)) {
            out += "# " + err + "\n";
            ok = false;
        }
    }
    if (!name.empty() && !found) {
        error = "no form " + name + " in the library";
        return false;
    }
    if (!ok) error = "the library holds damaged forms";
    return ok;
}

// ---- Layouts and criteria images ------------------------------------------------------

bool DumpLayout(const std::string& b, std::string& out, std::string& error) {
    if (b.size() < 7 + 40) {
        error = "not a field layout (shorter than its header record)";
        return false;
    }
    // Dropping the 7-byte memory-image header puts record 0, with the field count and record
    // length, at offset 0 and field k at 40 * k.
    std::string image = b.substr(7);
    int count = Word(image, 0);
    out += Format("field layout: %d fields, record length %d\n", count, Word(image, 2));
    out += "  #  name      type            pos  width  row  cols    picture   link  indexed  decimals\n";
    // Positions are added up from the store widths and start at 2: widths 8 and 4 put the first
    // fields at 2 and 10.
    int position = 2;
    for (int k = 1; k <= count; ++k) {
        size_t at = 40 * static_cast<size_t>(k);
        if (at + 40 > image.size()) {
            error = Format("field %d lies past the end of the file", k);
            return false;
        }
        int type = Word(image, at + 10), store = Word(image, at + 8);
        out += Format("%3d  %-8s  %-14s %4d %6d %4d  %2d-%-3d  %-8s %5d %8d %9d\n", k,
                      Utf8(RTrimText(image.substr(at + 24, 8))).c_str(), TypeName(type).c_str(), position, store,
                      Word(image, at + 2), Word(image, at + 4), Word(image, at + 6),
                      Utf8(RTrimText(image.substr(at + 12, 8))).c_str(), Word(image, at + 20), Word(image, at + 22),
                      Word(image, at + 32));
        position += store;
    }
    return true;
}

bool DumpCriteria(const std::string& b, std::string& out, std::string& error) {
    if (b.size() < 9) {
        error = "not a criteria image (too short)";
        return false;
    }
    // The 8 is the 7-byte header plus the closing byte. The size test above keeps this unsigned
    // subtraction from wrapping; a file of 9 bytes gives 0 words and is refused next.
    size_t words = (b.size() - 8) / 2;
    if (words < 1) {
        error = "not a criteria image (no offset word)";
        return false;
    }
    if (words > 4808) {
        error = Format("criteria image of %zu words: more than the 4808 the report program loads", words);
        return false;
    }
    int offset = UWord(b, 7);
    // A row of the text screen is 80 cells of two bytes, so offset 320 means the image starts on
    // row 3.
    int firstRow = offset / 160 + 1;
    // One word is the offset itself; the rest are cells, and a last row that is not complete is
    // left out. 2001 words make 25 rows.
    size_t rows = (words - 1) / 80;
    out += Format("criteria image: rows %d..%zu (offset %d)\n", firstRow, firstRow + rows - 1, offset);
    for (size_t r = 0; r < rows; ++r) {
        std::string text;
        // Cells start at byte 9, after the header and the offset word, with the character first
        // and its attribute in the byte after it.
        for (size_t c = 0; c < 80; ++c) text.push_back(b[9 + 2 * (r * 80 + c)]);
        out += "  |" + Utf8(text) + "|\n";
    }
    out += "attributes:\n";
    for (size_t r = 0; r < rows; ++r) {
        out += "  ";
        for (size_t c = 0; c < 80; ++c) out += Format("%02X", static_cast<uint8_t>(b[9 + 2 * (r * 80 + c) + 1]));
        out += "\n";
    }
    return true;
}

}  // namespace

bool DumpFile(const std::string& path, const std::string& bytes, const std::string& name,
              std::string& out, std::string& error) {
    std::string ext = std::filesystem::path(path).extension().string();
    // Upper case makes .Frm and .frm match alike. The unsigned cast is needed because toupper is
    // undefined for negative char values.
    for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (ext == ".QSL") return DumpScreenLibrary(bytes, name, out, error);
    if (ext == ".QFL") return DumpFormLibrary(bytes, name, out, error);
    // A form file holds one form without a directory, so the form takes its name from the file
    // name and the name argument plays no part.
    if (ext == ".FRM") return FormText(std::filesystem::path(path).stem().string(), bytes, out, error);
    if (ext == ".AFF") return DumpLayout(bytes, out, error);
    if (ext == ".SCR") return DumpCriteria(bytes, out, error);
    if (ext == ".RPT") {
        std::string line;
        for (char c : bytes) {
            // CR alone ends a line and LF is dropped, so CR LF gives one line end and not two. A
            // last line without CR is written after the loop.
            if (c == '\n') continue;
            if (c == '\r') {
                out += Utf8(line) + "\n";
                line.clear();
            } else {
                line.push_back(c);
            }
        }
        if (!line.empty()) out += Utf8(line) + "\n";
        return true;
    }
    error = "unknown kind of file (expected .QSL, .QFL, .Frm, .AFF, .SCR or .RPT)";
    return false;
}
