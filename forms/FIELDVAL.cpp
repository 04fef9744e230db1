// Field values and the record buffer.
#include "FIELDVAL.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "FORMLIB.h"
#include "MOUSE.h"
#include "QEDITS.h"
#include "SCREEN.h"
#include "TEXTLIB.h"
#include "TIMING.h"

using namespace FieldTypes;

namespace {

// StartForm fills this in and LastStartedPage hands it out by reference, so each later start
// overwrites what an earlier caller still refers to.
StartedPage gPage;

// NUL counts as blank as well as the space, so zero-filled text is treated as empty throughout.
bool IsBlankChar(char c) { return c == ' ' || c == '\0'; }
bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }

bool AllBlank(std::string_view text) {
    for (char c : text)
        if (!IsBlankChar(c)) return false;
    return true;
}

std::string RTrimBlanks(std::string_view text) {
    // Only the right end is trimmed. Leading blanks stay, so column positions in the text do not
    // shift.
    size_t n = text.size();
    while (n > 0 && IsBlankChar(text[n - 1])) --n;
    return std::string(text.substr(0, n));
}

// The text left-aligned in width characters: padded with blanks or cut.
std::string Fit(std::string_view text, int width) {
    // A negative width acts as 0. With width 5, "abc" becomes "abc  " and "abcdef" becomes
    // "abcde".
    std::string out(text.substr(0, static_cast<size_t>(width < 0 ? 0 : width)));
    out.resize(static_cast<size_t>(width < 0 ? 0 : width), ' ');
    return out;
}

// Character at 1-based position p, a blank beyond the text.
char At(const std::string& text, int p) {
    return p >= 1 && static_cast<size_t>(p) <= text.size() ? text[p - 1] : ' ';
}
// Writes c at 1-based position p when the text reaches that far.
void Put(std::string& text, int p, char c) {
    if (p >= 1 && static_cast<size_t>(p) <= text.size()) text[p - 1] = c;
}
// Writes piece from 1-based position p on, as far as the text reaches.
void PutText(std::string& text, int p, std::string_view piece) {
    for (size_t k = 0; k < piece.size(); ++k) Put(text, p + static_cast<int>(k), piece[k]);
}

// Bytes in the record buffer.  Writes outside the buffer are dropped, so a
// damaged form can never make the record grow or spill.
void WriteBytes(std::string& buffer, int position, const void* bytes, size_t n) {
    const char* src = static_cast<const char*>(bytes);
    for (size_t k = 0; k < n; ++k) {
        // Positions in a record count from 1, so position 1 is index 0. Each byte is checked on
        // its own: a value that straddles the end of the buffer is written in part.
        long idx = static_cast<long>(position) - 1 + static_cast<long>(k);
        if (idx >= 0 && static_cast<size_t>(idx) < buffer.size()) buffer[idx] = src[k];
    }
}
bool ReadBytes(const std::string& buffer, int position, void* bytes, size_t n) {
    long start = static_cast<long>(position) - 1;
    // Unlike WriteBytes this is all or nothing: if any of the n bytes lies outside the buffer, the
    // target is left untouched and the caller must not use it.
    if (start < 0 || static_cast<size_t>(start) + n > buffer.size()) return false;
    std::memcpy(bytes, buffer.data() + start, n);
    return true;
}
std::string ReadText(const std::string& buffer, int position, int length) {
    long start = static_cast<long>(position) - 1;
    // Near the end of the buffer the result can be shorter than length, so callers pad it to the
    // size they need.
    if (length <= 0 || start < 0 || static_cast<size_t>(start) >= buffer.size()) return {};
    return buffer.substr(static_cast<size_t>(start), static_cast<size_t>(length));
}
void WriteText(std::string& buffer, const FieldInfo& field, const std::string& text) {
    if (field.StoreLength <= 0) return;
    // Padding to the full StoreLength wipes the tail of a longer value stored there before.
    std::string bytes = Fit(text, field.StoreLength);
    WriteBytes(buffer, field.Position, bytes.data(), bytes.size());
}

// Indirect and Header are absent here on purpose of the caller's fallback: ValueType turns
// whatever this rejects into Text.
bool IsKnownType(int t) {
    switch (t) {
        case Text: case UpperText: case Integer: case Single: case Double: case Date:
        case Phone: case SocialSecurity: case Zip: case Money: case Toggle: case DigitText:
        case Memo: case Long: case DateDMY: case ListChoice: case NameText: case Button:
            return true;
        default:
            return false;
    }
}

bool IsNumericType(int t) {
    return t == Integer || t == Long || t == Single || t == Double || t == Money;
}

// The digit positions of the templated types, as (first, count) runs of the
// value text, and their empty templates.
struct Template {
    std::string_view empty;
    // Run starts are 1-based positions in the text. Phone's runs cover 2-4, 7-9 and 11-14, ten
    // digits in all; the other two templates hold nine. Entries from runCount on are not read.
    int runs[3][2];
    int runCount;
};
const Template* TemplateOf(int type) {
    static const Template phone{"(   )    -    ", {{2, 3}, {7, 3}, {11, 4}}, 3};
    static const Template social{"   -  -    ", {{1, 3}, {5, 2}, {8, 4}}, 3};
    static const Template zip{"     -    ", {{1, 5}, {7, 4}, {0, 0}}, 2};
    switch (type) {
        case Phone: return &phone;
        case SocialSecurity: return &social;
        case Zip: return &zip;
        default: return nullptr;
    }
}

bool HasBufferRow(const FieldStrings& strings) { return !strings.empty(); }

// A last of 0 means up to the final field. The result is held to indexes that exist in both the
// table and the strings, and falls to -1 when either is empty, so loops starting at 1 do nothing.
int ClampLast(int last, const FieldStrings& strings, const FieldTable& table) {
    if (last == 0) last = LastFieldIndex(table);
    int top = static_cast<int>(table.size()) - 1;
    int topStrings = static_cast<int>(strings.size()) - 1;
    if (last > top) last = top;
    if (last > topStrings) last = topStrings;
    return last;
}

// Draws a memo field's text in its box through the memo editor's display
// mode, in the colours found at the box's first cell.
void ShowMemoField(const FieldInfo& field, const std::string& text) {
    int attr = ScreenAttr(field.Row, field.FirstCol);
    MemoState state = MemoBoxState(field.Row, field.FirstCol, field.Extra, field.LastCol, attr, -1);
    // The text goes into element 1, hence the extra element. The editor works on this local copy,
    // so drawing a memo cannot alter the field's own text.
    std::vector<std::string> lines(static_cast<size_t>(MemoTableSize(text)) + 1);
    lines[1] = text;
    std::string key;
    ActionCode action = ActionCode::Open;
    Locate(field.Row, field.FirstCol);
    MemoEdit(lines, key, action, state);
}

}  // namespace

// Blank numbers are marked by a particular bit pattern, so the value is built from its bits rather
// than from a decimal constant that might round differently.
float BlankSingle() { return std::bit_cast<float>(kBlankSingleBits); }
double BlankDouble() { return std::bit_cast<double>(kBlankDoubleBits); }

// An Indirect field takes its type from Extra. That is followed once only: an Extra that is itself
// Indirect, or any unlisted type, ends as Text.
int ValueType(const FieldInfo& field) {
    int t = field.FieldType;
    if (t == Indirect) t = field.Extra;
    return IsKnownType(t) ? t : Text;
}

// Both columns belong to the field, so columns 10 to 14 give a width of 5. Reversed columns give
// 0.
int DisplayWidth(const FieldInfo& field) {
    int w = field.LastCol - field.FirstCol + 1;
    return w < 0 ? 0 : w;
}

// Reads the number behind a field from the record. A field that does not lie wholly inside the
// buffer is reported as blank with value 0. Types that hold no number give 0 with blank left
// false, so callers check the type first.
double StoredNumber(const FieldInfo& field, const std::string& buffer, bool& blank) {
    blank = false;
    switch (ValueType(field)) {
        case Integer: case Date: case DateDMY: {
            int16_t v;
            if (!ReadBytes(buffer, field.Position, &v, 2)) { blank = true; return 0; }
            bool isDate = ValueType(field) != Integer;
            // For dates every value at or below the marker is blank; for an Integer only the
            // marker itself is.
            blank = isDate ? v <= kBlankInteger : v == kBlankInteger;
            return v;
        }
        case Long: {
            int32_t v;
            if (!ReadBytes(buffer, field.Position, &v, 4)) { blank = true; return 0; }
            blank = v == kBlankLong;
            return v;
        }
        case Single: {
            uint32_t bits;
            if (!ReadBytes(buffer, field.Position, &bits, 4)) { blank = true; return 0; }
            float v = std::bit_cast<float>(bits);
            // A value that is no number at all is shown blank as well.
            blank = bits == kBlankSingleBits || !std::isfinite(v);
            return v;
        }
        case Double: case Money: {
            uint64_t bits;
            if (!ReadBytes(buffer, field.Position, &bits, 8)) { blank = true; return 0; }
            double v = std::bit_cast<double>(bits);
            // Written as a negated comparison so that NaN, which compares false with everything,
            // also counts as blank, as does any value at or below the marker.
            blank = !(v > BlankDouble()) || !std::isfinite(v);
            return v;
        }
        default:
            return 0;
    }
}

// The width is taken from the current size of text, so callers must size it before the call. The
// result fills exactly that width, and an empty text stays empty.
void NumberToField(double value, const FieldInfo& field, std::string& text) {
    const int w = static_cast<int>(text.size());
    const int type = ValueType(field);
    if (w == 0) return;
    if (!std::isfinite(value)) {
        text.assign(static_cast<size_t>(w), '%');
        return;
    }
    std::string number = type == Single ? NumberTextSingle(static_cast<float>(value))
                                        : NumberText(value);
    // Negative Decimals means no fixed layout: the number is written as it comes and
    // right-aligned.
    if (field.Decimals < 0) {
        size_t lead = number.find_first_not_of(' ');
        std::string plain = lead == std::string::npos ? std::string() : number.substr(lead);
        // In a width of 5, "42" becomes "   42", while "1234567" keeps its last four characters
        // behind the mark and becomes "%4567".
        if (static_cast<int>(plain.size()) <= w) {
            text = std::string(static_cast<size_t>(w) - plain.size(), ' ') + plain;
        } else {
            // Too wide for the field: marked as an overflow, as pictures are.
            text = "%" + plain.substr(plain.size() - static_cast<size_t>(w - 1));
        }
        return;
    }
    std::string picture(static_cast<size_t>(w), '#');
    const int d = field.Decimals;
    if (d > 0) {
        // With width 10 and 2 decimals the pair lands on positions 7 and 8, giving "######,.##".
        // If no room is left before the point, the picture stays all "#".
        if (w - d - 1 > 0) PutText(picture, w - d - 1, ",.");
    } else {
        PutText(picture, w, ",");
    }
    if (type == Money) PutText(picture, 1, "$$");
    // Fit keeps the field at its width even if the formatted number comes back longer or shorter.
    text = Fit(FormatNumber(picture, number), w);

    if (type != Money) return;
    std::string currency = FieldText8(field.Currency);
    // A currency that itself contains "$" needs no replacement, so the formatted text stands.
    if (currency.find('$') != std::string::npos) return;
    currency = RTrimBlanks(currency);
    if (currency.empty()) return;
    size_t dollar = text.find('$');
    if (dollar == std::string::npos) return;
    // A currency of several characters is set off from the amount by a blank; a single symbol
    // stands directly against it.
    std::string piece = currency.size() > 1 ? currency + " " : currency;
    // The sign stands just left of the "$"; it moves left of the currency
    // text, which would otherwise cover it and show a negative amount as a
    // positive one.
    std::string sign;
    if (dollar > 0 && (text[dollar - 1] == '-' || text[dollar - 1] == '+')) {
        sign = text.substr(dollar - 1, 1);
        --dollar;
    }
    // The piece is placed to end in the column where "$" stood. For "   -$12.50" and "EUR", dollar
    // moves from 4 to 3, the piece "EUR " has 4 characters, start is 0, and the text becomes "-EUR
    // 12.50".
    long start = static_cast<long>(dollar) + 1 - static_cast<long>(piece.size());
    if (start < 0) {
        // No room on the left: the currency loses its first characters
        // rather than overwrite the sign or digits of the amount.
        piece.erase(0, std::min(piece.size(), static_cast<size_t>(-start)));
        start = 0;
    }
    PutText(text, static_cast<int>(start) + 1, sign + piece);
}

// Works in three steps: filter the typed text down to number characters, check that the magnitude
// fits a double, then convert. Failure is set up front, so every early return reports error -1
// with value 0.
void FieldToNumber(std::string_view text, int& error, double& value) {
    error = -1;
    value = 0;
    std::string source = RTrimBlanks(text);
    std::string clean;
    int signs = 0, digits = 0;
    bool point = false, exponent = false;
    // Filtering lets formatted text be read back: "$1,234.50" is reduced to "1234.50".
    for (char c : source) {
        if (c == '+' || c == '-') {
            // A number has at most two signs, one for itself and one for its exponent. A third
            // ends the reading, and what was collected so far is used.
            if (++signs == 3) break;
            clean += c;
        } else if (c >= '0' && c <= '9') {
            ++digits;
            clean += c;
        } else if (c == '.') {
            // A second point also ends the reading, so "1.2.3" is taken as 1.2.
            if (point) break;
            point = true;
            clean += c;
        } else if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
            // An exponent letter before any digit belongs to leading text and is dropped, so "EUR
            // 5" reads as 5. Later E and D are both written as "E".
            if (digits == 0) continue;
            if (exponent) break;
            exponent = true;
            clean += 'E';
        }
        // Anything else, blanks included, is dropped.
    }

    // The part the numeric conversion reads: sign, digits, point, digits,
    // exponent.  Its magnitude is checked before converting.
    size_t p = 0;
    if (p < clean.size() && (clean[p] == '+' || clean[p] == '-')) ++p;
    std::string mantissa;  // all mantissa digits
    int wholeDigits = 0;
    while (p < clean.size() && clean[p] >= '0' && clean[p] <= '9') mantissa += clean[p++], ++wholeDigits;
    if (p < clean.size() && clean[p] == '.') {
        ++p;
        while (p < clean.size() && clean[p] >= '0' && clean[p] <= '9') mantissa += clean[p++];
    }
    // With at most 308 whole digits the mantissa alone stays below 1E308. The count includes
    // leading zeros.
    if (wholeDigits > 308) return;
    if (!mantissa.empty() && p < clean.size() && clean[p] == 'E') {
        size_t q = p + 1;
        bool negative = false;
        if (q < clean.size() && (clean[q] == '+' || clean[q] == '-')) negative = clean[q++] == '-';
        long exp = 0;
        while (q < clean.size() && clean[q] >= '0' && clean[q] <= '9') {
            // Digits stop being added once the exponent reaches 100000. That is far beyond the
            // range of a double already, and it keeps a long digit string from overflowing exp.
            if (exp < 100000) exp = exp * 10 + (clean[q] - '0');
            ++q;
        }
        if (negative) exp = -exp;
        size_t first = mantissa.find_first_not_of('0');
        // A mantissa of zeros only is zero whatever its exponent, so the size check is skipped.
        if (first != std::string::npos) {
            // This is the exponent of the first non-zero digit. For "0025E3" it is 4 - 2 - 1 + 3 =
            // 4, matching 2.5E4. For ".05" it is 0 - 1 - 1 + 0 = -2.
            long e10 = static_cast<long>(wholeDigits) - static_cast<long>(first) - 1 + exp;
            std::string lead = mantissa.substr(first, 17);
            double leading = std::stod(lead.substr(0, 1) + "." + (lead.size() > 1 ? lead.substr(1) : "0"));
            // Numbers beyond the largest double are refused here, before the conversion is tried.
            if (e10 > 308 || (e10 == 308 && leading > 1.79769313486232)) return;
        }
    }
    double v = TextValue(clean);
    if (!std::isfinite(v)) return;
    value = v;
    error = 0;
}

// Brings a typed date into the fixed layout in place: two-character groups at positions 1 and 4,
// dashes at 3 and 6, the year from 7. Writes past the end of the text are dropped, so its length
// does not change.
void NormaliseDate(std::string& text) {
    for (int group : {1, 4}) {
        std::string g;
        g += At(text, group);
        g += At(text, group + 1);
        size_t a = 0, b = g.size();
        while (a < b && IsBlankChar(g[a])) ++a;
        while (b > a && IsBlankChar(g[b - 1])) --b;
        g = g.substr(a, b - a);
        // A single digit on either side of its group gets a leading zero, so " 5" and "5 " both
        // become "05". An empty group stays two blanks.
        if (g.size() == 1) g = "0" + g;
        g.resize(2, ' ');
        PutText(text, group, g);
    }
    Put(text, 3, '-');
    Put(text, 6, '-');
    std::string year = text.size() >= 7 ? text.substr(6) : std::string();
    size_t a = 0, b = year.size();
    while (a < b && IsBlankChar(year[a])) ++a;
    while (b > a && IsBlankChar(year[b - 1])) --b;
    year = year.substr(a, b - a);
    // A lone "19" or "20" is a century still waiting for its year, as in an empty date, and must
    // not be expanded as a two-digit year.
    if (year.size() >= 4 || year == "19" || year == "20") return;
    if (year.empty()) {
        PutText(text, 7, CurrentCentury());
    } else if (year.size() == 2 && IsDigitChar(year[0]) && IsDigitChar(year[1])) {
        // Two digits are widened to a full year by WindowYear, which chooses the century.
        PutText(text, 7, std::to_string(WindowYear((year[0] - '0') * 10 + (year[1] - '0'))));
    } else {
        PutText(text, 7, "19" + year);
    }
}

std::string EmptyDateText() { return "  -  -" + CurrentCentury() + "  "; }

bool IsEmptyDateText(std::string_view text) {
    // Two spellings count as empty, so a date left unfilled in either form is stored as blank
    // instead of being converted.
    return text == kBlankDateText || text == "  -  -20  ";
}

// Moves one field from its text to the record held in row 0. Code 0 means accepted, -1 refused
// with the record unchanged, and -2 that a date was stored although it does not convert back to
// the same text. The text itself may be rewritten in its normal form.
void StoreField(int index, FieldStrings& strings, FieldTable& table, int& errorCode) {
    errorCode = 0;
    // Index 0 is refused because row 0 holds the record buffer, not a field.
    if (index < 1 || static_cast<size_t>(index) >= table.size() ||
        static_cast<size_t>(index) >= strings.size() || !HasBufferRow(strings)) {
        errorCode = -1;
        return;
    }
    const FieldInfo& field = table[index];
    std::string& text = strings[index][kValueText];
    std::string& buffer = strings[0][kValueText];
    const int type = ValueType(field);

    if (IsNumericType(type)) {
        // Blank is accepted whatever the limits are, and is stored as a marker of the type's own
        // size, so that loading can tell it from zero.
        if (AllBlank(text)) {
            switch (type) {
                case Integer: WriteBytes(buffer, field.Position, &kBlankInteger, 2); break;
                case Long: WriteBytes(buffer, field.Position, &kBlankLong, 4); break;
                case Single: WriteBytes(buffer, field.Position, &kBlankSingleBits, 4); break;
                default: WriteBytes(buffer, field.Position, &kBlankDoubleBits, 8); break;
            }
            return;
        }
        int error = 0;
        double v = 0;
        FieldToNumber(text, error, v);
        // The limits are applied to the value as typed, before any rounding to a whole number.
        if (error != 0 || v > field.MaxValue || v < field.MinValue) {
            errorCode = -1;
            return;
        }
        // A value the stored type cannot hold is refused like one outside
        // the limits, so that nothing is ever stored wrapped round.
        // Whole numbers round half away from zero, as the text shows them.
        if (type == Integer) {
            // The range is tested after rounding: 32767.4 becomes 32767 and is accepted, 32767.5
            // becomes 32768 and is refused.
            double r = std::round(v);
            if (r < -32768.0 || r > 32767.0) { errorCode = -1; return; }
            int16_t n = static_cast<int16_t>(r);
            NumberToField(v, field, text);
            WriteBytes(buffer, field.Position, &n, 2);
        } else if (type == Long) {
            double r = std::round(v);
            if (r < -2147483648.0 || r > 2147483647.0) { errorCode = -1; return; }
            int32_t n = static_cast<int32_t>(r);
            NumberToField(v, field, text);
            WriteBytes(buffer, field.Position, &n, 4);
        } else if (type == Single) {
            // This must come before the cast to float, which cannot represent a larger value.
            if (std::fabs(v) > FLT_MAX) { errorCode = -1; return; }
            float f = static_cast<float>(v);
            NumberToField(v, field, text);
            WriteBytes(buffer, field.Position, &f, 4);
        } else {
            NumberToField(v, field, text);
            WriteBytes(buffer, field.Position, &v, 8);
        }
        return;
    }

    switch (type) {
        case Date: case DateDMY: {
            // Must run first, since both the test for an empty date and the comparison with the
            // converted text expect the normal layout.
            NormaliseDate(text);
            int n;
            if (!IsEmptyDateText(text)) {
                n = type == Date ? DateToDays(text) : DateToDaysOrdered(text);
                std::string back = type == Date ? DaysToDate(n) : DaysToDateOrdered(n);
                // Only a date that survives the round trip to a day number and back is taken as
                // correct. Storing still goes on, unless the limits below turn the code into -1.
                if (back != text) errorCode = -2;
            } else {
                n = kBlankInteger;
            }
            // Day numbers below -32766 skip the field's limits.
            if (n >= -32766 && (n > field.MaxValue || n < field.MinValue)) {
                errorCode = -1;
                return;
            }
            int16_t stored = static_cast<int16_t>(n);
            WriteBytes(buffer, field.Position, &stored, 2);
            return;
        }
        case Phone: case SocialSecurity: case Zip: {
            const Template* t = TemplateOf(type);
            std::string digits;
            // Only the digit positions are stored, without punctuation: "(555) 123-4567" becomes
            // "5551234567". At supplies blanks for a short text, so the stored length is always
            // the same.
            for (int r = 0; r < t->runCount; ++r)
                for (int k = 0; k < t->runs[r][1]; ++k) digits += At(text, t->runs[r][0] + k);
            WriteBytes(buffer, field.Position, digits.data(), digits.size());
            return;
        }
        case NameText:
            // The case change is made in the field's text itself, so text and record agree
            // afterwards.
            ProperCase(text);
            WriteText(buffer, field, text);
            return;
        case UpperText:
            UpperCase(text);
            WriteText(buffer, field, text);
            return;
        // Neither type has bytes written here; the call still reports success.
        case Memo: case Button:
            return;
        default:
            WriteText(buffer, field, text);
            return;
    }
}

// The reverse of StoreField: rebuilds the texts from the record for first to last, with 0 as last
// meaning the final field. Headers are skipped, and memo texts are left as they are.
void LoadFields(int first, int last, FieldStrings& strings, FieldTable& table) {
    if (!HasBufferRow(strings)) return;
    if (first < 1) first = 1;
    last = ClampLast(last, strings, table);
    const std::string& buffer = strings[0][kValueText];
    for (int i = first; i <= last; ++i) {
        const FieldInfo& field = table[i];
        if (field.FieldType == Header) continue;
        const int type = ValueType(field);
        if (type == Memo) continue;
        const int w = DisplayWidth(field);
        std::string& text = strings[i][kValueText];
        // The size must be right before NumberToField runs, as it takes the width from the text. A
        // button's text gets its size here but no value.
        if (static_cast<int>(text.size()) != w) text.assign(static_cast<size_t>(w), ' ');
        if (type == Button) continue;

        if (IsNumericType(type)) {
            bool blank = false;
            double v = StoredNumber(field, buffer, blank);
            if (blank) text.assign(static_cast<size_t>(w), ' ');
            else NumberToField(v, field, text);
        } else if (type == Date || type == DateDMY) {
            bool blank = false;
            double v = StoredNumber(field, buffer, blank);
            int n = static_cast<int>(v);
            if (blank) text = Fit(EmptyDateText(), w);
            else text = Fit(type == Date ? DaysToDate(n) : DaysToDateOrdered(n), w);
        } else if (const Template* t = TemplateOf(type)) {
            std::string stored = ReadText(buffer, field.Position, type == Phone ? 10 : 9);
            // Padding guarantees that each run's starting offset lies within the string; substr
            // would throw beyond its end.
            stored.resize(type == Phone ? 10 : 9, ' ');
            std::string shown(t->empty);
            size_t from = 0;
            for (int r = 0; r < t->runCount; ++r) {
                // Spreads the packed digits over the template, turning "5551234567" back into
                // "(555) 123-4567".
                PutText(shown, t->runs[r][0], stored.substr(from, static_cast<size_t>(t->runs[r][1])));
                from += static_cast<size_t>(t->runs[r][1]);
            }
            text = Fit(shown, w);
        } else {
            text = Fit(ReadText(buffer, field.Position, field.StoreLength), w);
        }
    }
}

void ShowFields(int first, int last, FieldStrings& strings, FieldTable& table) {
    Locate(-1, -1, 0);
    if (first < 1) first = 1;
    last = ClampLast(last, strings, table);
    for (int i = first; i <= last; ++i) {
        const FieldInfo& field = table[i];
        if (field.FieldType == Header || field.FieldType == Button) continue;
        // Screen rows and columns count from 1, so a field placed below that is not drawn.
        if (field.Row < 1 || field.FirstCol < 1) continue;
        Locate(field.Row, field.FirstCol);
        // The declared type decides here, not ValueType, so an Indirect field is printed as plain
        // text.
        if (field.FieldType == Memo) {
            ShowMemoField(field, strings[i][kValueText]);
            Locate(-1, -1, 0);
        } else {
            PrintAtCursor(strings[i][kValueText], 255);
        }
    }
}

// Prepares a form in order: mouse range, current field, record buffer, page bounds, then the texts
// of all pages, which are stored before the current page is drawn. Values flow from the texts into
// the record, so the texts must already hold what the record should contain.
void StartForm(FieldStrings& strings, FieldTable& table, FormState& state) {
    int mode = 0, page = 0, pageBytes = 0, rows = 25, cols = 80;
    GetVideoState(mode, page, pageBytes, rows, cols);
    MouseRange(1, 1, rows, 80);
    gPage.MouseRowUnit = rows > 43 && DosVersion() >= 1000 ? 7 : 8;

    state.RecordTouched = 0;
    state.Previous = 0;
    // PageStart is the index of the page's header, so the first field that can be current is the
    // one after it. This is adjusted even when the form turns out to be empty.
    if (state.Current <= state.PageStart) state.Current = static_cast<int16_t>(state.PageStart + 1);

    if (strings.empty() || table.empty()) return;
    std::string& buffer = strings[0][kValueText];
    // Only an empty buffer is created, as blanks of the record length. An existing one keeps the
    // bytes that no field covers.
    if (buffer.empty()) buffer.assign(static_cast<size_t>(std::max<int>(0, table[0].RecordLength())), ' ');

    const int last = ClampLast(0, strings, table);
    int pageStart = state.PageStart;
    // An unusable page start falls back to the first page for this call; state keeps its own
    // value.
    if (pageStart < 0 || static_cast<size_t>(pageStart) >= table.size()) pageStart = 0;
    gPage.LastField = pageStart + std::max<int>(0, table[pageStart].FieldCount());
    if (gPage.LastField > last) gPage.LastField = last;
    gPage.LeastRow = gPage.GreatestRow = 0;
    bool anyRow = false;
    for (int i = 1; i <= last; ++i) {
        const FieldInfo& field = table[i];
        if (field.FieldType == Header) continue;
        // The first field sets both rows through anyRow; otherwise the initial 0 would remain the
        // least row. The bounds cover the fields of all pages, not just the current one.
        if (!anyRow || field.Row < gPage.LeastRow) gPage.LeastRow = field.Row;
        if (!anyRow || field.Row > gPage.GreatestRow) gPage.GreatestRow = field.Row;
        anyRow = true;
    }

    for (int i = 1; i <= last; ++i) {
        const FieldInfo& field = table[i];
        const int t = field.FieldType;
        // Headers, memos and buttons have no text to lay out or store at this point.
        if (t == Header || t == Memo || t == Button) continue;
        std::string& text = strings[i][kValueText];
        text = Fit(text, DisplayWidth(field));
        switch (t) {
            case Date: case DateDMY:
                Put(text, 3, '-');
                Put(text, 6, '-');
                // The century is supplied only when both of its positions are blank, so one
                // already entered is kept.
                if (IsBlankChar(At(text, 7)) && IsBlankChar(At(text, 8)))
                    PutText(text, 7, CurrentCentury());
                break;
            case Phone:
                Put(text, 1, '(');
                Put(text, 5, ')');
                Put(text, 10, '-');
                break;
            case SocialSecurity:
                Put(text, 4, '-');
                Put(text, 7, '-');
                break;
            case Zip:
                Put(text, 6, '-');
                break;
            default:
                break;
        }
        int error = 0;
        // The error code is not passed on. A refused value leaves its bytes in the record as they
        // were.
        StoreField(i, strings, table, error);
    }
    ShowFields(pageStart + 1, gPage.LastField, strings, table);
}

// The reference stays valid for the whole run, but its contents change with the next StartForm;
// copy it to keep a page's values.
const StartedPage& LastStartedPage() { return gPage; }
