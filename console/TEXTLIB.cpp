// Text, string-table, number and date routines shared by both programs.
#include "TEXTLIB.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <system_error>

#include "TIMING.h"

namespace {

bool IsBlankChar(char c) { return c == ' ' || c == '\0'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Does the pattern, with "?" matching any one character, stand in the text
// at index `at` (0-based)?  The caller makes sure it fits.
bool MatchesAt(std::string_view text, std::size_t at, std::string_view pattern) {
    for (std::size_t k = 0; k < pattern.size(); ++k) {
        if (pattern[k] != '?' && pattern[k] != text[at + k]) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Numbers to text

// A number split into its significant digits (no leading or trailing zeros)
// and the decimal exponent of the first digit: value = d.ddd x 10^exponent.
struct Digits {
    std::string digits;
    int exponent = 0;
};

// Reads the digits and exponent out of a "d.ddde+XX" text.
Digits SplitScientific(const char* first, const char* last) {
    Digits d;
    const char* p = first;
    for (; p != last && *p != 'e'; ++p) {
        if (IsDigit(*p)) d.digits += *p;
    }
    if (p != last) std::from_chars(p + 1 + (p[1] == '+'), last, d.exponent);
    while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
    return d;
}

template <typename T>
Digits Shortest(T v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    return SplitScientific(buf, r.ptr);
}

template <typename T>
Digits Rounded(T v, int significant) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific,
                           significant - 1);
    return SplitScientific(buf, r.ptr);
}

// The digits of a (positive, finite, non-zero) value: the shortest form that
// reads back as the same value when it has at most `precision` digits, else
// the value rounded to `precision` digits.  Rounding the largest values up
// would read back as an overflow; they are cut instead.
template <typename T>
Digits SignificantDigits(T v, int precision) {
    Digits d = Shortest(v);
    if (static_cast<int>(d.digits.size()) <= precision) return d;
    d = Rounded(v, precision);
    std::string text = d.digits + "e" + std::to_string(d.exponent);
    T back{};
    auto r = std::from_chars(text.data(), text.data() + text.size(), back);
    if (r.ec == std::errc::result_out_of_range || std::isinf(back)) {
        d = Rounded(v, precision + 3);
        d.digits.resize(std::min<std::size_t>(d.digits.size(), precision));
        while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
    }
    return d;
}

// Lays out the digits of a number: plain ("123", ".05", "1234.5") when the
// value is at least .01 and its whole part has at most `precision` digits,
// otherwise with an exponent ("1D+20", "1.5E-05").
std::string LayOut(const Digits& d, int precision, char exponentLetter) {
    const std::string& s = d.digits;
    const int x = d.exponent;
    const int k = static_cast<int>(s.size());
    std::string out;
    if (x >= 0 && x < precision) {
        if (k <= x + 1) {
            out = s + std::string(x + 1 - k, '0');
        } else {
            out = s.substr(0, x + 1) + "." + s.substr(x + 1);
        }
        return out;
    }
    if (x < 0 && x >= -2) return "." + std::string(-x - 1, '0') + s;
    out = s.substr(0, 1);
    if (k > 1) out += "." + s.substr(1);
    out += exponentLetter;
    out += x < 0 ? '-' : '+';
    std::string e = std::to_string(std::abs(x));
    if (e.size() < 2) e.insert(0, 1, '0');
    return out + e;
}

template <typename T>
std::string NumberToText(T value, int precision, char exponentLetter) {
    if (std::isnan(value) || value == 0) return " 0";
    const bool negative = value < 0;
    T magnitude = std::fabs(value);
    // An infinity has no text of its own; it is written as the largest
    // number that the precision can show.
    if (std::isinf(magnitude)) magnitude = std::numeric_limits<T>::max();
    return (negative ? "-" : " ") +
           LayOut(SignificantDigits(magnitude, precision), precision, exponentLetter);
}

// ---------------------------------------------------------------------------
// FormatNumber

struct Mask {
    bool plus = false;     // sign always shown
    bool dollar = false;   // floating "$"
    bool stars = false;    // "*" fill at the left
    bool point = false;    // shows a decimal point
    int integerPositions = 0;
    int decimals = 0;
    int commas = 0;
};

bool ParseMask(std::string_view mask, Mask& m) {
    std::size_t p = 0;
    if (p < mask.size() && mask[p] == '+') {
        m.plus = true;
        ++p;
        if (p == mask.size()) return false;  // "+" alone
    }
    if (mask.substr(p, 2) == "$$") {
        m.dollar = true;
        m.integerPositions += 1;
        p += 2;
    }
    if (mask.substr(p, 2) == "**") {
        m.stars = true;
        m.integerPositions += 2;
        p += 2;
        if (p < mask.size() && mask[p] == '$') {
            m.dollar = true;
            ++p;
        }
    }
    for (; p < mask.size(); ++p) {
        switch (mask[p]) {
        case '#':
            if (m.point) {
                ++m.decimals;
            } else {
                ++m.integerPositions;
            }
            break;
        case ',':
            if (p + 1 < mask.size() && mask[p + 1] != '#' && mask[p + 1] != '.') return false;
            ++m.commas;
            ++m.integerPositions;
            break;
        case '.':
            if (m.point) return false;  // one decimal point only
            m.point = true;
            break;
        default:
            return false;
        }
    }
    return true;
}

// A number text split into its sign, whole digits and fraction digits, with
// any exponent already applied by moving the point.
struct PlainNumber {
    bool negative = false;
    std::string whole;     // no leading zeros
    std::string fraction;
};

PlainNumber ParseNumberText(std::string_view text) {
    PlainNumber n;
    std::size_t p = 0;
    while (p < text.size() && IsBlankChar(text[p])) ++p;
    if (p < text.size() && (text[p] == '-' || text[p] == '+')) {
        n.negative = text[p] == '-';
        ++p;
    }
    bool point = false;
    for (; p < text.size(); ++p) {
        const char c = text[p];
        if (IsDigit(c)) {
            (point ? n.fraction : n.whole) += c;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    long exponent = 0;
    if (p < text.size() && (text[p] == 'E' || text[p] == 'D' || text[p] == 'e' || text[p] == 'd')) {
        ++p;
        bool minus = false;
        if (p < text.size() && (text[p] == '-' || text[p] == '+')) {
            minus = text[p] == '-';
            ++p;
        }
        // A hostile exponent must not make the digit strings huge; far
        // beyond any mask width the result is an overflow either way.
        for (; p < text.size() && IsDigit(text[p]); ++p) {
            exponent = std::min(exponent * 10 + (text[p] - '0'), 100000L);
        }
        if (minus) exponent = -exponent;
    }
    if (exponent > 0) {
        const std::size_t moved = std::min<std::size_t>(exponent, n.fraction.size());
        n.whole += n.fraction.substr(0, moved);
        n.fraction.erase(0, moved);
        n.whole.append(exponent - moved, '0');
    } else if (exponent < 0) {
        const std::size_t moved = std::min<std::size_t>(-exponent, n.whole.size());
        n.fraction.insert(0, n.whole.substr(n.whole.size() - moved));
        n.whole.erase(n.whole.size() - moved);
        n.fraction.insert(0, static_cast<std::size_t>(-exponent) - moved, '0');
    }
    const std::size_t lead = n.whole.find_first_not_of('0');
    n.whole.erase(0, lead == std::string::npos ? n.whole.size() : lead);
    return n;
}

// Adds one to a digit string from its right end; true when the carry runs
// out over the leftmost digit.
bool CarryInto(std::string& digits) {
    for (std::size_t j = digits.size(); j-- > 0;) {
        if (digits[j] == '9') {
            digits[j] = '0';
        } else {
            ++digits[j];
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Dates

constexpr int kFirstDay = -29219;  // 01-01-1900
constexpr int kLastDay = 31368;    // 11-17-2065
constexpr std::array<int, 12> kDaysBefore = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

bool IsLeapYear(int year) { return year % 4 == 0; }

// Day number of the given date (month 1..12); C++ division truncates toward
// zero, which is what the leap-day count needs.
int DayNumber(int year, int month, int day) {
    const int g = year - 1900;
    const int leapDays = g >= 80 ? (g - 77) / 4 : (g - 80) / 4;
    int n = 365 * (g - 80) + leapDays + kDaysBefore[month - 1] + day;
    if (IsLeapYear(year) && month > 2) ++n;
    return n;
}

// The ordered variants exchange the month and day fields: characters 1-2 with
// 4-5 when the text has separators, else 1-2 with 3-4.  False when the text
// is too short for the exchange.
bool ExchangeFields(std::string& text) {
    if (text.size() < 3) return false;
    const std::size_t second = IsDigit(text[2]) ? 2 : 3;
    if (text.size() < second + 2) return false;
    std::swap(text[0], text[second]);
    std::swap(text[1], text[second + 1]);
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Texts and blanks

int TextLength(std::string_view text) { return static_cast<int>(text.size()); }

int AscOrNone(std::string_view text) {
    return text.empty() ? -1 : static_cast<unsigned char>(text[0]);
}

int LeadingBlanks(std::string_view text) {
    std::size_t n = 0;
    while (n < text.size() && IsBlankChar(text[n])) ++n;
    return static_cast<int>(n);
}

int IsBlank(std::string_view text) {
    return LeadingBlanks(text) == TextLength(text) ? -1 : 0;
}

std::string RTrimText(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0 && IsBlankChar(text[end - 1])) --end;
    return std::string(text.substr(0, end));
}

std::string TrimText(std::string_view text) { return std::string(TrimView(text)); }

std::string_view TrimView(std::string_view text) {
    text.remove_prefix(static_cast<std::size_t>(LeadingBlanks(text)));
    while (!text.empty() && IsBlankChar(text.back())) text.remove_suffix(1);
    return text;
}

void RemoveBlanks(std::string& text) {
    std::string out;
    out.reserve(text.size());
    bool quoted = false;
    for (char c : text) {
        if (c == '"') quoted = !quoted;
        if (!quoted && IsBlankChar(c)) continue;
        out += c;
    }
    text = std::move(out);
}

void ProperCase(std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= 'a' && c <= 'z' && (i == 0 || IsBlankChar(text[i - 1]))) {
            text[i] = static_cast<char>(c - 'a' + 'A');
        }
    }
}

void UpperCase(std::string& text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
}

std::string UpperCased(std::string_view text) {
    std::string out(text);
    UpperCase(out);
    return out;
}

int CountMatches(std::string_view text, std::string_view pattern) {
    if (text.empty() || pattern.empty()) return 0;
    int count = 0;
    std::size_t i = 0;
    while (i + pattern.size() <= text.size()) {
        if (MatchesAt(text, i, pattern)) {
            ++count;
            i += pattern.size();
        } else {
            ++i;
        }
    }
    return count;
}

int SearchBack(int start, std::string_view text, std::string_view pattern) {
    if (pattern.empty() || pattern.size() > text.size()) return 0;
    const int lastStart = static_cast<int>(text.size() - pattern.size()) + 1;
    int from;
    if (start == -1) {
        from = lastStart;
    } else if (start < 1) {
        return 0;
    } else {
        from = std::min(start, lastStart);
    }
    for (int pos = from; pos >= 1; --pos) {
        if (MatchesAt(text, static_cast<std::size_t>(pos - 1), pattern)) return pos;
    }
    return 0;
}

int MatchParen(std::string_view text) {
    int depth = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '(') {
            ++depth;
        } else if (text[i] == ')') {
            if (--depth == 0) return static_cast<int>(i) + 1;
        }
    }
    return 0;
}

void NextCode(std::string& code) {
    for (std::size_t i = code.size(); i-- > 0;) {
        char& c = code[i];
        if ((c >= '0' && c <= '8') || (c >= 'A' && c <= 'Y') || (c >= 'a' && c <= 'y')) {
            ++c;
            return;
        }
        if (c == '9') {
            c = '0';
        } else if (c == 'Z') {
            c = 'A';
        } else if (c == 'z') {
            c = 'a';
        }
        // Any other character is stepped over and the count carries on.
    }
}

// ---------------------------------------------------------------------------
// String tables.  Each routine first makes sure that every element it touches
// exists.

int LastNonEmpty(const std::vector<std::string>& table, int count) {
    const int top = std::min(count, static_cast<int>(table.size()) - 1);
    for (int i = top; i >= 1; --i) {
        if (!table[i].empty()) return i;
    }
    return 0;
}

void InsertLine(std::vector<std::string>& table, int i, std::string& text, int count) {
    if (i < 0 || count < 0) return;
    const std::size_t last = static_cast<std::size_t>(i) + count;
    if (table.size() <= last) table.resize(last + 1);
    std::string out = std::move(table[last]);
    for (std::size_t k = last; k > static_cast<std::size_t>(i); --k) table[k] = std::move(table[k - 1]);
    table[i] = std::move(text);
    text = std::move(out);
}

void DeleteLine(std::vector<std::string>& table, int i, int count) {
    if (i < 0 || count < 0) return;
    const std::size_t last = static_cast<std::size_t>(i) + count;
    if (table.size() <= last) table.resize(last + 1);
    std::rotate(table.begin() + i, table.begin() + i + 1, table.begin() + last + 1);
}

void FillSequence(std::vector<int16_t>& table, int firstValue, int count) {
    if (count <= 0) return;
    if (table.size() < static_cast<std::size_t>(count)) table.resize(count);
    for (int k = 0; k < count; ++k) table[k] = static_cast<int16_t>(firstValue + k);
}

void AddToAll(std::vector<int16_t>& table, int value, int count) {
    if (count <= 0) return;
    if (table.size() < static_cast<std::size_t>(count)) table.resize(count);
    for (int k = 0; k < count; ++k) table[k] = static_cast<int16_t>(table[k] + value);
}

// ---------------------------------------------------------------------------
// Numbers

int MaxInt(int a, int b) { return a > b ? a : b; }
int MinInt(int a, int b) { return a < b ? a : b; }

int ClampInt(int value, int low, int high) {
    if (value < low) return low;
    if (value > high) return high;
    return value;
}

double Factorial(int n) {
    // Built once by multiplying in extended precision, so that every entry is
    // the double nearest to the exact factorial.
    static const std::array<double, 171> table = [] {
        std::array<double, 171> t{};
        long double f = 1;
        for (int k = 0; k <= 170; ++k) {
            if (k > 0) f *= k;
            t[k] = static_cast<double>(f);
        }
        return t;
    }();
    if (n < 0 || n > 170) return -1;
    return table[n];
}

std::string NumberText(double value) { return NumberToText(value, 16, 'D'); }

std::string NumberTextSingle(float value) { return NumberToText(value, 7, 'E'); }

double TextValue(std::string_view text) {
    std::size_t p = 0;
    while (p < text.size() && IsBlankChar(text[p])) ++p;
    bool negative = false;
    if (p < text.size() && (text[p] == '-' || text[p] == '+')) {
        negative = text[p] == '-';
        ++p;
    }
    // Collect the part that fits: digits with at most one point, then an
    // exponent letter with an optional sign and its digits.
    std::string clean;
    bool point = false;
    bool anyDigit = false;
    int wholeDigits = 0;    // significant digits before the point
    int leadingZeros = 0;   // zeros after the point before the first digit
    bool seenNonZero = false;
    for (; p < text.size(); ++p) {
        const char c = text[p];
        if (IsDigit(c)) {
            anyDigit = true;
            if (c != '0') seenNonZero = true;
            if (!point && seenNonZero) ++wholeDigits;
            if (point && !seenNonZero) ++leadingZeros;
            clean += c;
        } else if (c == '.' && !point) {
            point = true;
            clean += c;
        } else {
            break;
        }
    }
    if (!anyDigit) return 0;
    long exponent = 0;
    if (p < text.size() && (text[p] == 'E' || text[p] == 'D' || text[p] == 'e' || text[p] == 'd')) {
        std::size_t q = p + 1;
        bool minus = false;
        if (q < text.size() && (text[q] == '-' || text[q] == '+')) {
            minus = text[q] == '-';
            ++q;
        }
        for (; q < text.size() && IsDigit(text[q]); ++q) {
            exponent = std::min(exponent * 10 + (text[q] - '0'), 100000L);
        }
        if (minus) exponent = -exponent;
        clean += 'e' + std::to_string(exponent);
    }
    double value = 0;
    auto r = std::from_chars(clean.data(), clean.data() + clean.size(), value);
    if (r.ec == std::errc::result_out_of_range) {
        // Too large gives the largest double, too small gives 0.
        const long magnitude = (wholeDigits > 0 ? wholeDigits : -leadingZeros) + exponent;
        value = magnitude > 0 ? DBL_MAX : 0.0;
    }
    return negative ? -value : value;
}

std::string FormatNumber(std::string_view mask, std::string_view numberText) {
    Mask m;
    if (mask.empty() || !ParseMask(mask, m)) return std::string(mask);
    PlainNumber n = ParseNumberText(numberText);

    // Decimals: cut to the mask's count and rounded half up, or filled out.
    std::string fraction = n.fraction;
    bool carry = false;
    const auto d = static_cast<std::size_t>(m.decimals);
    if (fraction.size() > d) {
        carry = fraction[d] >= '5';
        fraction.resize(d);
    } else {
        fraction.append(d - fraction.size(), '0');
    }
    if (carry) carry = CarryInto(fraction);

    // Whole digits, grouped in threes when the mask has exactly one ",".
    std::string whole = n.whole;
    if (carry) carry = CarryInto(whole);
    std::string wholeText;
    if (whole.empty()) {
        // A carry over an empty whole part still needs its "1", even where
        // the mask has no integer position (it then overflows).
        if (carry) {
            wholeText = "1";
        } else if (m.integerPositions > 0) {
            wholeText = "0";
        }
    } else {
        if (m.commas == 1) {
            for (std::size_t k = 0; k < whole.size(); ++k) {
                if (k > 0 && (whole.size() - k) % 3 == 0) wholeText += ',';
                wholeText += whole[k];
            }
        } else {
            wholeText = whole;
        }
        if (carry) wholeText.insert(0, 1, '1');
    }

    std::string out;
    if (n.negative) {
        out = "-";
    } else if (m.plus) {
        out = "+";
    }
    if (m.dollar) out += '$';
    out += wholeText;
    if (m.point) out += '.';
    out += fraction;

    if (out.size() > mask.size()) {
        return "%" + out.substr(out.size() - (mask.size() - 1));
    }
    return std::string(mask.size() - out.size(), m.stars ? '*' : ' ') + out;
}

// ---------------------------------------------------------------------------
// Dates

int WindowYear(int twoDigits, int currentYear) {
    const int last = currentYear + 20;
    // Counted back from the window's last year: 0 .. 99 years earlier.
    const int back = ((last - twoDigits) % 100 + 100) % 100;
    return last - back;
}

int WindowYear(int twoDigits) {
    int year, month, day;
    Today(year, month, day);
    return WindowYear(twoDigits, year);
}

std::string CurrentCentury() {
    int year, month, day;
    Today(year, month, day);
    const int century = (year / 100) % 100;
    return std::string{static_cast<char>('0' + century / 10), static_cast<char>('0' + century % 10)};
}

int DateToDays(std::string_view text) {
    if (text.empty()) return kNoDate;
    std::size_t p = 0;
    // Steps over an optional "/" or "-" and then an optional "." and takes the
    // next character as a digit; the character itself is not checked.
    auto nextDigit = [&](int& value) {
        if (p < text.size() && (text[p] == '/' || text[p] == '-')) ++p;
        if (p < text.size() && text[p] == '.') ++p;
        if (p >= text.size()) return false;
        value = text[p++] - '0';
        return true;
    };
    int digit[8] = {};
    for (int k = 0; k < 6; ++k) {
        if (!nextDigit(digit[k])) return kNoDate;
    }
    const int month = digit[0] * 10 + digit[1];
    const int day = digit[2] * 10 + digit[3];
    int year = digit[4] * 10 + digit[5];
    if (p < text.size()) {
        if (!nextDigit(digit[6]) || !nextDigit(digit[7])) return kNoDate;
        year = year * 100 + digit[6] * 10 + digit[7];
        if (year < 1900) return kNoDate;
    } else if (year >= 0 && year <= 99) {
        year = WindowYear(year);
    } else {
        // Characters in digit places are not checked; such a year stays out
        // of range.
        year += 1900;
    }
    // Month 0 (or a misread negative one) has no days-before-month entry.
    if (month < 1 || month > 12 || day > 31) return kNoDate;
    if (year > 2065) return kNoDate;
    const int n = DayNumber(year, month, day);
    if (n < kFirstDay || n > kLastDay) return kNoDate;
    return n;
}

std::string DaysToDate(int days) {
    if (days < kFirstDay || days > kLastDay) return std::string(10, '%');
    // Every fourth year from 1900 on is a leap year, so the calendar repeats
    // every 1461 days.
    int year = 1900 + (days - kFirstDay) / 1461 * 4;
    while (DayNumber(year + 1, 1, 1) <= days) ++year;
    int month = 12;
    while (month > 1 && DayNumber(year, month, 1) > days) --month;
    const int day = days - DayNumber(year, month, 1) + 1;
    char buf[16];
    buf[0] = static_cast<char>('0' + month / 10);
    buf[1] = static_cast<char>('0' + month % 10);
    buf[2] = '-';
    buf[3] = static_cast<char>('0' + day / 10);
    buf[4] = static_cast<char>('0' + day % 10);
    buf[5] = '-';
    std::to_chars(buf + 6, buf + 10, year);
    return std::string(buf, 10);
}

int DateToDaysOrdered(std::string_view text) {
    if (text.size() > 10) return kNoDate;
    std::string t(text);
    if (!ExchangeFields(t)) return kNoDate;
    return DateToDays(t);
}

std::string DaysToDateOrdered(int days) {
    std::string t = DaysToDate(days);
    if (t[0] != '%') ExchangeFields(t);
    return t;
}
