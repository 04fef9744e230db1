// Text, string-table, number and date routines.
#include "TEXTLIB.h"

#include <gtest/gtest.h>

#include "../support/TESTKIT.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

// ---------------------------------------------------------------------------
// FormatNumber

struct FormatCase {
    // The number is given as text in the form NumberText writes, with a blank or a minus sign in
    // front, because FormatNumber lays out decimal text and not a double.
    const char* mask;
    const char* number;
    const char* expected;
};

TEST(FormatNumber, LaysNumbersIntoMasks) {
    // Rounding works on the decimal digits and takes a half away from zero: 9.995 becomes 10.00
    // although the nearest double lies just below it, and -1.25 becomes -1.3. When the result is
    // too long, a % takes the first place and the last characters fill the rest: 123.456 in "#.##"
    // rounds to 123.46 and leaves "%.46". In "#,###" the value 999.6 comes out as 1000 with no
    // comma.
    const FormatCase cases[] = {
        // grouping with exactly one ","
        {"###,###.##", " 1234.567", "  1,234.57"},
        {"##,#######", " 1234567", " 1,234,567"},
        {"#,###,###", " 1234567", "  1234567"},  // two "," : no grouping
        {"######,.##", " 1234.5", "  1,234.50"},
        {"#########,", " 1234567", " 1,234,567"},
        // overflow keeps the rightmost part
        {"###", " 12345", "%45"},
        {"#.##", " 123.456", "%.46"},
        {"#", " 12", "%"},
        {"###", " 1D+20", "%00"},
        // values below one, signs
        {"##.##", "-.5", "-0.50"},
        {".##", " .5", ".50"},
        {"##", "-.5", "-1"},
        {"##.##", " 0", " 0.00"},
        {"+##", " 5", " +5"},
        {"+##", "-5", " -5"},
        {"+##.#", "-1.25", " -1.3"},
        // dollar and asterisk fill
        {"**$###.##", " 12.3", "***$12.30"},
        {"**$###.##", "-12.3", "**-$12.30"},
        {"$$##.##", " 5", "  $5.00"},
        {"$$####,.##", " 1234.5", " $1,234.50"},
        {"**####", " 42", "****42"},
        // rounding carries
        {"#,###", " 999.6", " 1000"},
        {"##.##", " 9.995", "10.00"},
        {"##.##", " 1.994", " 1.99"},
        {".##", " .999", "%00"},  // the carried "1" needs a place of its own
        // exponents
        {"#.######", " 1.5E-05", "0.000015"},
        {"#.###", " 1.5E-05", "0.000"},
        {"#####.##", " 1.5D+03", " 1500.00"},
        {"##########,###", " 1D+20", "%0,000,000,000"},
        {"##############,###", " 1D+11", "   100,000,000,000"},
        {"##.##", "-1.25D-01", "-0.13"},
        {"####", " 1.234567890123457D+03", "1235"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatNumber(c.mask, c.number), c.expected)
            << "mask \"" << c.mask << "\" number \"" << c.number << "\"";
    }
}

TEST(FormatNumber, InvalidMaskComesBackUnchanged) {
    // A mask needs a digit place, so "" and "+" fail. A single $ or *, three $, a second point, a
    // foreign character or a trailing sign fail too. Two commas side by side are invalid, while
    // the separated ones in "#,###,###" above are valid and merely switch grouping off.
    const char* masks[] = {"", "+", "$##", "*##", "##,,#", "#,x", "#x#", "$$$#", "**$$#", "#.#.#", "##-"};
    for (const char* mask : masks) {
        EXPECT_EQ(FormatNumber(mask, " 12.5"), mask) << "mask \"" << mask << "\"";
    }
}

TEST(FormatNumber, ResultIsAlwaysAsLongAsTheMask) {
    const char* masks[] = {"#", "##.##", "+$$#,###.##", "**$#,###", ".####"};
    // 1e20 overflows each of these masks, 0.004 vanishes in two decimals and the negative values
    // need a place for their sign. Columns stay aligned because an overflow is marked inside the
    // width instead of widening the text.
    const double values[] = {0, 0.004, -0.5, 7, 999.999, -123456.789, 1e20, 1.5e-5};
    for (const char* mask : masks) {
        for (double v : values) {
            EXPECT_EQ(FormatNumber(mask, NumberText(v)).size(), std::string(mask).size())
                << mask << " " << NumberText(v);
        }
    }
}

// ---------------------------------------------------------------------------
// NumberText and TextValue

TEST(NumberText, WritesTheCanonicalForms) {
    // The first character is a blank or the minus sign, and no zero stands before the point.
    // Sixteen digits still fit the plain form, so 1e15 is written out while 1e16, with seventeen,
    // takes the exponent form. Negative zero loses its sign.
    const std::pair<double, const char*> cases[] = {
        {0, " 0"},
        {-0.0, " 0"},
        {12, " 12"},
        {-12, "-12"},
        {0.5, " .5"},
        {-0.5, "-.5"},
        {1234.5, " 1234.5"},
        {1.0 / 3, " .3333333333333333"},
        {0.0123, " .0123"},
        {0.01, " .01"},
        {0.001, " 1D-03"},  // below .01 the exponent form is used
        {-0.0099, "-9.9D-03"},
        {1e15, " 1000000000000000"},
        {123456789012345.6, " 123456789012345.6"},
        {1e16, " 1D+16"},
        {1e20, " 1D+20"},
        {-2.5e20, "-2.5D+20"},
        {1e-5, " 1D-05"},
        {1e100, " 1D+100"},
        {1.25e-300, " 1.25D-300"},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(NumberText(value), expected) << value;
}

TEST(NumberText, SinglePrecisionUsesSevenDigitsAndE) {
    // The limit for the plain form is seven digits here: 9999999 is written out and 1e7 is not.
    // 16777216 has eight digits, so it is rounded to 1.677722E+07 and does not read back exactly.
    const std::pair<float, const char*> cases[] = {
        {0.0f, " 0"},
        {1.5e-5f, " 1.5E-05"},
        {9999999.0f, " 9999999"},
        {1e7f, " 1E+07"},
        {0.1f, " .1"},
        {-0.25f, "-.25"},
        {1.0f / 3, " .3333333"},
        {16777216.0f, " 1.677722E+07"},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(NumberTextSingle(value), expected) << value;
}

TEST(NumberText, ReadsBackToTheSameValue) {
    // Sixteen digits do not tell every double from its neighbour, so exact equality holds for
    // values like these and not for any double. The list includes the smallest subnormal, 5e-324,
    // and the value the largest double is written as.
    const double values[] = {0.1,   1.0 / 3, 2.0 / 3, 1e15,  1e16,   1e20, 1e-5,  -0.5,
                             0.01,  0.009,   12.345,  -1e-7, 5e-324, 1e308, 123456789012345.6,
                             1.797693134862315e308, 9007199254740992.0};
    for (double v : values) {
        EXPECT_EQ(TextValue(NumberText(v)), v) << NumberText(v);
    }
    const float singles[] = {0.1f, 1.5e-5f, 1e7f, -0.5f, 1234.567f, 3.4e38f, 1e-38f, 9999999.0f};
    for (float v : singles) {
        // TextValue returns a double, and the double nearest to ".1" is not the float 0.1f
        // widened. Only after narrowing back to float can the two be compared for equality.
        EXPECT_EQ(static_cast<float>(TextValue(NumberTextSingle(v))), v) << NumberTextSingle(v);
    }
}

TEST(NumberText, LargestDoubleStaysFinite) {
    // Rounded to 16 digits the largest double would read back as an overflow.
    const std::string text = NumberText(DBL_MAX);
    // The largest double is about 1.7976931348623157E+308. Rounding would end the sixteen digits
    // in 316, which is above the range, so the text ends in 315. An infinity is written as this
    // same limit with its sign.
    EXPECT_EQ(text, " 1.797693134862315D+308");
    EXPECT_TRUE(std::isfinite(TextValue(text)));
    EXPECT_EQ(NumberText(-INFINITY), "-1.797693134862315D+308");
}

TEST(TextValue, ReadsUpToTheFirstMisfit) {
    // Leading blanks and NULs are skipped, but a blank after the sign or between digits ends the
    // number. An exponent without digits is ignored, so "7E+" is 7. Too large a value becomes the
    // largest finite double and too small a one 0. The exponent must not be judged alone:
    // 0.000001D+310 is out of range by its exponent, yet its value is 1e304.
    const std::pair<std::string, double> cases[] = {
        {"", 0},
        {"abc", 0},
        {"-", 0},
        {".", 0},
        {"  12", 12},
        {"\0\0 7"s, 7},
        {"+3", 3},
        {"-.5", -0.5},
        {"12abc", 12},
        {"1.2.3", 1.2},
        {"1 2", 1},
        {"1.5D+03", 1500},
        {"1.5E-2", 0.015},
        {"2e3", 2000},
        {"4d2", 400},
        {"7E", 7},
        {"7E+", 7},
        {"- 5", 0},
        {"1D+999", DBL_MAX},
        {"-1D+999", -DBL_MAX},
        {"1D-999", 0},
        {"0.000001D+310", 1e304},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(TextValue(text), expected) << '"' << text << '"';
}

// ---------------------------------------------------------------------------
// Dates

TEST(DateToDays, ReadsMonthDayYear) {
    // Day 1 is 1 January 1980, so 0 and negative numbers are valid dates. The day may run from 0
    // to 31 in any month and spills over: 31 February 1980 is 31 + 31 = 62. 1900 counts as a leap
    // year, which gives 02-29-1900 a number of its own. The rows with two-digit years depend on
    // the current clock.
    const std::pair<const char*, int> cases[] = {
        {"01-01-1980", 1},
        {"12-31-1979", 0},
        {"01-01-1900", -29219},
        {"11-17-2065", 31368},
        {"07-04-1987", 2742},
        {"07/04/87", 2742},
        {"070487", 2742},
        {"07.04.1987", 2742},
        {"07/.04-.1987", 2742},
        {"01-01-99", 6941},
        {"02-29-2000", 7365},
        {"03-01-2000", 7366},
        {"02-31-1980", 62},  // taken as 2 March 1980
        {"02-29-1900", -29160},
        {"03-01-1900", -29159},
        {"01-00-1980", 0},  // a day of 0 is the day before the first
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(DateToDays(text), expected) << text;
}

TEST(DateToDays, RejectsInvalidTexts) {
    const char* texts[] = {
        "",            // empty
        "13-01-1980",  // month
        "00-10-1980",  // no month 0
        "01-32-1980",  // day
        "01-01-1899",  // before 1900
        "01-01-2066",  // past the 16-bit range
        "12-31-2065",  // after the last day number
        "07-04",       // ends before the year
        "07-04-",
        "07-04-198",   // only three year digits
        "07-04-87-",
        "  -  -19  ",  // the blank date
    };
    // Failure has its own value, kNoDate, because callers could not tell a 0 or a negative result
    // from a real date.
    for (const char* text : texts) EXPECT_EQ(DateToDays(text), kNoDate) << '"' << text << '"';
}

// Two-digit years: the hundred years that end 20 years after the clock's
// year, read by DateToDays and completed by NormaliseDate alike.  The probe
// runs under each clock; a four-digit year is taken as typed.
TEST(DateWindow, TwoDigitYearsFollowTheClock) {
    struct Case {
        // The text for VOSK_NOW in the probe's environment. With 2026 the window ends in 2046 and
        // starts in 1947, so 46 reads as 2046 and 47 as 1947.
        const char* now;
        const char* typed;
        const char* read;        // by DateToDays
        // Completing the year does not check the day-number range: under a 2051 clock 01-01-66
        // becomes 01-01-2066 even though DateToDays refuses it.
        const char* completed;   // by NormaliseDate
    } cases[] = {
        {"2026-06-15T12:00:00", "12-31-46", "12-31-2046", "12-31-2046"},
        {"2026-06-15T12:00:00", "12-31-47", "12-31-1947", "12-31-1947"},
        {"2026-06-15T12:00:00", "01-01-00", "01-01-2000", "01-01-2000"},
        {"2026-06-15T12:00:00", "12-31-99", "12-31-1999", "12-31-1999"},
        {"2026-06-15T12:00:00", "12-31-95", "12-31-1995", "12-31-1995"},
        {"2026-06-15T12:00:00", "12-31-26", "12-31-2026", "12-31-2026"},
        {"2026-06-15T12:00:00", "12-31-1926", "12-31-1926", "12-31-1926"},
        {"2026-06-15T12:00:00", "12/31/47", "12-31-1947", "12-31-1947"},
        // The window moves on with the new year.
        {"2027-01-01T00:00:01", "12-31-47", "12-31-2047", "12-31-2047"},
        {"2031-03-01T09:00:00", "01-01-52", "01-01-1952", "01-01-1952"},
        {"2031-03-01T09:00:00", "01-01-51", "01-01-2051", "01-01-2051"},
        {"2051-03-01T09:00:00", "01-01-72", "01-01-1972", "01-01-1972"},
        {"2051-03-01T09:00:00", "01-01-52", "01-01-2052", "01-01-2052"},
        {"2051-03-01T09:00:00", "11-17-65", "11-17-2065", "11-17-2065"},
        // Past the last day number, two digits or four.
        {"2051-03-01T09:00:00", "01-01-66", "refused", "01-01-2066"},
        {"2051-03-01T09:00:00", "01-01-71", "refused", "01-01-2071"},
        {"2051-03-01T09:00:00", "01-01-2066", "refused", "01-01-2066"},
        {"2051-03-01T09:00:00", "01-01-1926", "01-01-1926", "01-01-1926"},
    };
    for (const Case& c : cases) {
        testkit::TempDir dir;
        // Each case needs a process of its own, since the clock comes from the environment and
        // this test program keeps running under its own.
        testkit::RunResult r = testkit::Run({testkit::Bin("date_window_probe"), c.typed}, dir.path,
                                            {std::string("VOSK_NOW=") + c.now, "VOSK_CONSOLE="});
        EXPECT_EQ(r.out, std::string(c.typed) + "|" + c.read + "|" + c.completed + "\n")
            << c.typed << " at " << c.now;
    }
}

TEST(DaysToDate, WritesTenCharactersOrPercents) {
    // Both ends of the range are tried with their outer neighbours: 31368 and -29219 give dates,
    // 31369 and -29220 give percents. The ten percents are as wide as a date, so the result's
    // length does not depend on the input.
    const std::pair<int, const char*> cases[] = {
        {1, "01-01-1980"},         {0, "12-31-1979"},         {-29219, "01-01-1900"},
        {31368, "11-17-2065"},     {-29160, "02-29-1900"},    {7365, "02-29-2000"},
        {2742, "07-04-1987"},      {31369, "%%%%%%%%%%"},     {-29220, "%%%%%%%%%%"},
        {kNoDate, "%%%%%%%%%%"},   {32767, "%%%%%%%%%%"},
    };
    for (const auto& [days, expected] : cases) EXPECT_EQ(DaysToDate(days), expected) << days;
}

// Walks the whole valid range day by day with an independent calendar
// (every fourth year a leap year) and checks both conversions at each step.
TEST(DaysToDate, WholeRangeIsTheInverseOfDateToDays) {
    const int monthLength[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int year = 1900, month = 1, day = 1;
    for (int n = -29219; n <= 31368; ++n) {
        // Three ints of up to eleven characters, two dashes and the closing NUL need 36 bytes, so
        // no int value can be cut off.
        char expected[40];
        std::snprintf(expected, sizeof expected, "%02d-%02d-%04d", month, day, year);
        const std::string text = DaysToDate(n);
        // The loop makes 60588 steps. ASSERT stops at the first difference, where EXPECT would
        // report each later day as well once the calendars part.
        ASSERT_EQ(text, expected) << n;
        ASSERT_EQ(DateToDays(text), n) << text;
        const int length = monthLength[month - 1] + (month == 2 && year % 4 == 0 ? 1 : 0);
        if (++day > length) {
            day = 1;
            if (++month > 12) {
                month = 1;
                ++year;
            }
        }
    }
    // The calendar has already stepped past the last day checked, so it stands on 18 November
    // 2065, one day after day number 31368.
    EXPECT_EQ(year * 10000 + month * 100 + day, 20651118);
}

TEST(DateOrdered, ExchangesDayAndMonth) {
    EXPECT_EQ(DaysToDateOrdered(2742), "04-07-1987");
    EXPECT_EQ(DaysToDateOrdered(31369), "%%%%%%%%%%");
    EXPECT_EQ(DateToDaysOrdered("04-07-1987"), 2742);
    EXPECT_EQ(DateToDaysOrdered("04/07/87"), 2742);
    EXPECT_EQ(DateToDaysOrdered("040787"), 2742);     // no separators: 1-2 with 3-4
    EXPECT_EQ(DateToDaysOrdered("31-12-1979"), 0);
    EXPECT_EQ(DateToDaysOrdered("04-07-1987 "), kNoDate);  // longer than 10
    EXPECT_EQ(DateToDaysOrdered("07-13-1987"), kNoDate);   // month 13 after the exchange
    EXPECT_EQ(DateToDaysOrdered(""), kNoDate);
    EXPECT_EQ(DateToDaysOrdered("4-"), kNoDate);
    // 1 January reads the same in both orders, so -29219 and 1 alone would not show a missing
    // exchange. 7365 (29-02-2000) and 31368 (17-11-2065) do, because their day is no valid month.
    for (int n : {-29219, 1, 7365, 31368}) EXPECT_EQ(DateToDaysOrdered(DaysToDateOrdered(n)), n);
}

// ---------------------------------------------------------------------------
// Texts

TEST(NextCode, CountsUpWithCarry) {
    // The count runs from the right and each character stays in its class: 9 turns to 0, Z to A
    // and z to a, each carrying to the left. Other characters are passed over, so "1-9" becomes
    // "2-0". A carry off the left end is dropped, so "99" becomes "00" and the length stays the
    // same.
    const std::pair<const char*, const char*> cases[] = {
        {"A0Z9", "A1A0"}, {"1-9", "2-0"}, {"a8", "a9"},   {"AY", "AZ"}, {"Az9", "Ba0"},
        {"99", "00"},     {"zZ", "aA"},   {"9--", "0--"}, {"--", "--"}, {"", ""},
    };
    for (const auto& [before, after] : cases) {
        std::string code = before;
        NextCode(code);
        EXPECT_EQ(code, after) << before;
    }
}

TEST(CountMatches, CountsWithoutOverlap) {
    // A ? in the pattern stands for any one character. The search goes on after the end of a
    // match, so "aaa" holds "aa" once. An empty pattern counts 0, and case matters.
    const std::tuple<const char*, const char*, int> cases[] = {
        {"aaaa", "aa", 2}, {"aaa", "aa", 1},  {"abcabc", "a?c", 2}, {"a?a", "?", 3},
        {"", "a", 0},      {"abc", "", 0},    {"ab", "abc", 0},     {"xAx", "a", 0},
    };
    for (const auto& [text, pattern, expected] : cases) {
        EXPECT_EQ(CountMatches(text, pattern), expected) << text << " / " << pattern;
    }
}

TEST(SearchBack, FindsTheLastOccurrenceStartingAtOrBefore) {
    // Positions count from 1 and 0 means not found. A start of -1, or one past the end, searches
    // from the end. The start limits where a match begins: in "abcabc" from 4, the "bc" at 5 is
    // too late and the one at 2 is found.
    const std::tuple<int, const char*, const char*, int> cases[] = {
        {-1, "a b c", " ", 4},  {3, "a b c", " ", 2},   {4, "a b c", " ", 4},
        {1, "a b c", " ", 0},   {0, "a b c", " ", 0},   {100, "a b c", " ", 4},
        {-1, "xaybzc", "?b", 3}, {-1, "abcabc", "bc", 5}, {4, "abcabc", "bc", 2},
        {-1, "abc", "abcd", 0}, {-1, "abc", "", 0},     {-1, "abc", "x", 0},
    };
    for (const auto& [start, text, pattern, expected] : cases) {
        EXPECT_EQ(SearchBack(start, text, pattern), expected) << start << " " << text << " / " << pattern;
    }
}

TEST(MatchParen, FindsTheClosingParenthesis) {
    // The result is the position, from 1, where the nesting returns to zero. In "(a(b)c)d" the
    // depth goes 1, 2, 1 and reaches 0 at position 7. A closing parenthesis with none open gives
    // 0.
    const std::pair<const char*, int> cases[] = {
        {"(a(b)c)d", 7}, {"()", 2}, {"x(y)", 4}, {"(a", 0}, {"a)", 0}, {"", 0},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(MatchParen(text), expected) << text;
}

TEST(ProperCase, RaisesLettersAfterBlanks) {
    // Letters are raised but never lowered, so capitals stay as typed. The start of the text
    // counts as following a blank; an apostrophe or a digit does not.
    const std::pair<const char*, const char*> cases[] = {
        {"mc donald", "Mc Donald"},
        {"MC DONALD", "MC DONALD"},
        {"o'neil  smith", "O'neil  Smith"},
        {"1st ave", "1st Ave"},
        {"", ""},
    };
    for (const auto& [before, after] : cases) {
        std::string text = before;
        ProperCase(text);
        EXPECT_EQ(text, after);
    }
}

TEST(UpperCase, RaisesOnlyAsciiLetters) {
    std::string text = "abc Z\x82y";  // 0x82 is e-acute in code page 437
    UpperCase(text);
    EXPECT_EQ(text, "ABC Z\x82Y");
}

TEST(RemoveBlanks, KeepsBlanksInsideQuotes) {
    // A quote left open protects everything to the end, including the last blank of the second
    // case. NULs go out with the blanks.
    const std::pair<std::string, std::string> cases[] = {
        {R"(A = "x y" + B)", R"(A="x y"+B)"},
        {R"( "a b" c "d e )", R"("a b"c"d e )"},
        {"a \0b"s, "ab"},
        {"   ", ""},
    };
    for (const auto& [before, after] : cases) {
        std::string text = before;
        RemoveBlanks(text);
        EXPECT_EQ(text, after);
    }
}

TEST(Blanks, SpacesAndNulsAreBlanks) {
    // The s suffix keeps the length at 3; as a plain C string the text would end at the NUL.
    const std::string blanks = " \0 "s;
    EXPECT_EQ(TrimText("\0 ab c \0"s), "ab c");
    EXPECT_EQ(RTrimText(" ab \0"s), " ab");
    EXPECT_EQ(TrimText(blanks), "");
    EXPECT_EQ(LeadingBlanks(blanks), 3);
    EXPECT_EQ(LeadingBlanks(" \0x "s), 2);
    // The truth values are -1 and 0, not 1 and 0, and an empty text counts as blank.
    EXPECT_EQ(IsBlank(""), -1);
    EXPECT_EQ(IsBlank(blanks), -1);
    EXPECT_EQ(IsBlank(" a"), 0);
    EXPECT_EQ(TextLength("a\0b"s), 3);
    EXPECT_EQ(AscOrNone(""), -1);
    EXPECT_EQ(AscOrNone("\xDB"), 219);  // codes above 127 are not negative
}

// ---------------------------------------------------------------------------
// String tables

TEST(StringTable, LastNonEmpty) {
    const std::vector<std::string> table = {"x", "a", "", "b", ""};
    // The second argument is the highest index looked at, and one beyond the table is cut to its
    // end. Since 0 means that nothing was found, real lines start at index 1.
    EXPECT_EQ(LastNonEmpty(table, 4), 3);
    EXPECT_EQ(LastNonEmpty(table, 2), 1);
    EXPECT_EQ(LastNonEmpty(table, 99), 3);
    EXPECT_EQ(LastNonEmpty({"x", "", ""}, 2), 0);  // element 0 never counts
    EXPECT_EQ(LastNonEmpty({}, 5), 0);
}

TEST(StringTable, InsertLinePushesDownAndHandsBackTheLast) {
    std::vector<std::string> table = {"", "a", "b", "c", "d"};
    std::string text = "X";
    // The last argument is the number of lines that move. With 2, "b" and "c" go down to indices 3
    // and 4, and the "d" that stood at 4 comes back in text.
    InsertLine(table, 2, text, 2);
    EXPECT_EQ(table, (std::vector<std::string>{"", "a", "X", "b", "c"}));
    EXPECT_EQ(text, "d");

    std::vector<std::string> small = {"", "a"};
    text = "Y";
    InsertLine(small, 1, text, 3);  // reaches past the end: the table grows
    EXPECT_EQ(small, (std::vector<std::string>{"", "Y", "a", "", ""}));
    EXPECT_EQ(text, "");
}

TEST(StringTable, DeleteLineMovesUpAndParksTheDeletedText) {
    std::vector<std::string> table = {"", "a", "b", "c", "d"};
    // The counterpart of InsertLine: "c" and "d" move up and the deleted "b" lands in the freed
    // slot, index 2 + 2 = 4. In the second case slot 1 + 3 = 4 lies past the end, so the table
    // grows to five elements.
    DeleteLine(table, 2, 2);
    EXPECT_EQ(table, (std::vector<std::string>{"", "a", "c", "d", "b"}));

    std::vector<std::string> small = {"", "a", "b"};
    DeleteLine(small, 1, 3);
    EXPECT_EQ(small, (std::vector<std::string>{"", "b", "", "", "a"}));
}

TEST(IntegerTable, FillAndAddAreSixteenBit) {
    std::vector<int16_t> table(2, 9);
    // The table grows from two elements to three, and the third value wraps from 32767 to -32768.
    FillSequence(table, 32766, 3);
    EXPECT_EQ(table, (std::vector<int16_t>{32766, 32767, -32768}));
    // Two elements get 2 added, with the same wrap: 32766 + 2 gives -32768. The third is outside
    // the count and keeps its value.
    AddToAll(table, 2, 2);
    EXPECT_EQ(table, (std::vector<int16_t>{-32768, -32767, -32768}));
}

// ---------------------------------------------------------------------------
// Integers and the factorial table

TEST(Integers, MaxMinClamp) {
    EXPECT_EQ(MaxInt(-3, 2), 2);
    EXPECT_EQ(MinInt(-3, 2), -3);
    EXPECT_EQ(ClampInt(-5, 0, 10), 0);
    EXPECT_EQ(ClampInt(15, 0, 10), 10);
    EXPECT_EQ(ClampInt(7, 0, 10), 7);
}

TEST(Factorial, TableHoldsTheNearestDoubles) {
    EXPECT_EQ(Factorial(0), 1.0);
    EXPECT_EQ(Factorial(1), 1.0);
    EXPECT_EQ(Factorial(20), 2432902008176640000.0);
    EXPECT_EQ(Factorial(22), 1124000727777607680000.0);  // the last one a double holds exactly
    EXPECT_EQ(Factorial(25), 1.5511210043330986e25);
    EXPECT_EQ(Factorial(100), 9.332621544394415e157);
    EXPECT_EQ(Factorial(170), 7.257415615307999e306);
    // 170! is the last factorial below the largest double. Arguments outside the table give -1,
    // which no factorial can be.
    EXPECT_EQ(Factorial(171), -1.0);
    EXPECT_EQ(Factorial(-1), -1.0);
    // Each entry must exceed the one before by a factor of nearly n, which exposes a repeated or
    // missing entry: 120 passes against 24 * 4.5 = 108, a second 24 would not. The half leaves
    // room for rounding in the large entries.
    for (int n = 1; n <= 170; ++n) ASSERT_GT(Factorial(n), Factorial(n - 1) * (n - 0.5)) << n;
}

}  // namespace
