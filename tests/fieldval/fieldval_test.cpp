// Field values: value text <-> stored bytes, with the exact bytes checked.
#include <gtest/gtest.h>

#include <bit>
#include <limits>
#include <cstring>
#include <string>

#include "../support/TESTKIT.h"
#include "FIELDVAL.h"
#include "FORMFIXTURE.h"
#include "ONEFIELD.h"
#include "QEDITS.h"
#include "TEXTLIB.h"

using namespace FieldTypes;

namespace {

// The bytes in hexadecimal, a space between bytes.
std::string Hex(const std::string& bytes) { return testkit::Hex(bytes, " "); }

// Copies the value's own memory, so the string is in the machine's byte order: on a little-endian
// machine 42 as int16_t gives 2A 00. T must be trivially copyable, and it must be named at the
// call, because a plain 42 would be taken as an int and give four bytes.
template <typename T>
std::string BytesOf(T value) {
    std::string out(sizeof(T), '\0');
    std::memcpy(out.data(), &value, sizeof(T));
    return out;
}


// One row stores typed into a fresh field. An accepted number comes back in shown laid out to the
// right of the field, while a refused one keeps the typed text, padded on the right.
struct NumberCase {
    const char* label;
    // Filled by position: type, width, store, name, decimals, min, max, extra, row, col, currency.
    // A store of -1 takes the size from the type, so Integer gets 2 bytes and Double 8.
    FieldDef def;
    const char* typed;
    int error;
    std::string bytes;  // stored bytes; blanks when nothing was stored
    const char* shown;  // the value text afterwards
};

// An error of -1 goes with an untouched record. There are two ways to get it: 150 breaks the
// field's own maximum of 100, while 40000 is within limits of a million either way but above
// 32767, the most an int16_t holds. Blank text is not held to the limits: it stores -32767 with
// error 0 even where the minimum is 0.
TEST(StoreField, NumbersAreStoredAsTheirExactBytes) {
    const NumberCase cases[] = {
        {"integer inside its limits", {Integer, 5, -1, "", 0, 0, 100}, "  42 ", 0, BytesOf<int16_t>(42), "   42"},
        {"integer above its limit", {Integer, 5, -1, "", 0, 0, 100}, "150", -1, "  ", "150  "},
        {"blank integer", {Integer, 5, -1, "", 0, 0, 100}, "     ", 0, BytesOf<int16_t>(-32767), "     "},
        {"integer that does not fit 16 bits", {Integer, 6, -1, "", 0, -1e6, 1e6}, "40000", -1, "  ", "40000 "},
        {"integer rounded to nearest", {Integer, 6, -1, "", 0, -1e6, 1e6}, "-1,234", 0, BytesOf<int16_t>(-1234), "-1,234"},
        {"long", {Long, 10, -1, "", 0, -1e10, 1e10}, "-70000", 0, BytesOf<int32_t>(-70000), "   -70,000"},
        {"long that does not fit 32 bits", {Long, 12, -1, "", 0, -1e10, 1e10}, "3000000000", -1, "    ", "3000000000  "},
        {"blank long", {Long, 8, -1, "", 0, -1e10, 1e10}, "", 0, BytesOf<int32_t>(-2147483647), "        "},
        {"single", {Single, 8, -1, "", 2, -1e10, 1e10}, "1.5", 0, BytesOf<float>(1.5f), "    1.50"},
        {"blank single", {Single, 8, -1, "", 2, -1e10, 1e10}, "  ", 0, BytesOf<uint32_t>(0xFF7FFFFDu), "        "},
        {"double with two decimals", {Double, 10, -1, "", 2, -1e10, 1e10}, "1234.5", 0, BytesOf<double>(1234.5), "  1,234.50"},
        {"double in free format", {Double, 10, -1, "", -1, -1e10, 1e10}, "1234.5", 0, BytesOf<double>(1234.5), "    1234.5"},
        {"double beyond a double's range", {Double, 10, -1, "", 2, -1e300, 1e300}, "2E308", -1, "        ", "2E308     "},
        {"blank double", {Double, 10, -1, "", 2, -1e10, 1e10}, "          ", 0, BytesOf<uint64_t>(0xFFEFFFFFFFFFFFE2ull), "          "},
        {"money with a dollar", {Money, 10, -1, "", 2, -1e10, 1e10}, "$1,234.50", 0, BytesOf<double>(1234.5), " $1,234.50"},
        {"money in DM", {Money, 10, -1, "", 2, -1e10, 1e10, 0, 0, 5, "DM"}, "12.5", 0, BytesOf<double>(12.5), "  DM 12.50"},
        {"money with a blank currency", {Money, 10, -1, "", 2, -1e10, 1e10, 0, 0, 5, "        "}, "12.5", 0, BytesOf<double>(12.5), "    $12.50"},
        {"money with a one-letter currency", {Money, 10, -1, "", 2, -1e10, 1e10, 0, 0, 5, "F"}, "12.5", 0, BytesOf<double>(12.5), "    F12.50"},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.label);
        // A new form for each row gives a record of blanks and an error of 99, so bytes or an
        // error code left by an earlier row cannot satisfy the checks.
        OneField f(c.def);
        f.Store(c.typed);
        EXPECT_EQ(f.error, c.error);
        EXPECT_EQ(Hex(f.Stored()), Hex(c.bytes));
        EXPECT_EQ(f.form.Text(f.index), c.shown);
    }
}

// The two error codes differ in what happens to the record. With -1 the day number is outside min
// and max and nothing is stored; with -2 the date is faulty but a value is stored all the same. An
// empty date stores -32767 with error 0, even with a minimum of 0.
TEST(StoreField, DatesWithTheirErrorCodes) {
    OpenHeadlessConsole();  // the clock in 2024: two-digit years 45 ... 44
    struct Case {
        const char* typed;
        int type;
        double min, max;
        int error;
        int stored;  // day number stored, or 0x7FFF for nothing stored
        const char* shown;
    } cases[] = {
        {"12-31-1995", Date, -29219, 31368, 0, DateToDays("12-31-1995"), "12-31-1995"},
        {"5 -7 -1995", Date, -29219, 31368, 0, DateToDays("05-07-1995"), "05-07-1995"},
        {"12-31-95  ", Date, -29219, 31368, 0, DateToDays("12-31-1995"), "12-31-1995"},
        {"12-31-24  ", Date, -29219, 31368, 0, DateToDays("12-31-2024"), "12-31-2024"},
        // 30 February is read as 2 March, stored, and reported.
        {"02-30-1995", Date, -29219, 31368, -2, DateToDays("03-02-1995"), "02-30-1995"},
        // The empty date with this century's preset, and with the old one.
        {"  -  -20  ", Date, 0, 100, 0, -32767, "  -  -20  "},
        {"  -  -19  ", Date, 0, 100, 0, -32767, "  -  -19  "},
        {"01-01-1980", Date, 100, 200, -1, 0x7FFF, "01-01-1980"},
        {"31-12-1995", DateDMY, -29219, 31368, 0, DateToDays("12-31-1995"), "31-12-1995"},
        // Not a date at all: -32768 is stored, which reads back blank.
        {"99-99-1995", Date, -29219, 31368, -2, -32768, "99-99-1995"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        OneField f({c.type, 10, -1, "", 0, c.min, c.max});
        f.Store(c.typed);
        EXPECT_EQ(f.error, c.error);
        // 0x7FFF can serve as the mark for an untouched record because it is 32767, above the
        // highest day number any row expects. The two blanks are what BlankRecord put there.
        if (c.stored == 0x7FFF) EXPECT_EQ(f.Stored(), "  ");
        else EXPECT_EQ(Hex(f.Stored()), Hex(BytesOf<int16_t>(static_cast<int16_t>(c.stored))));
        EXPECT_EQ(f.form.Text(f.index), c.shown);
    }
}

// A two-digit year goes to the century that puts it in 1945 to 2044, so 44 becomes 2044 and 45
// becomes 1945. A year group of just 19 or 20 is left as it is, not completed to 2019 or 2020; the
// empty date is given such a 20 as its preset. A lone digit also gets a century, with the last
// place left blank: 5 becomes 195.
TEST(NormaliseDate, CompletesGroupsAndCentury) {
    OpenHeadlessConsole();  // the clock in 2024: two-digit years 45 ... 44
    const std::pair<const char*, const char*> cases[] = {
        {"5 -7 -1995", "05-07-1995"}, {"12-31-1995", "12-31-1995"}, {" 1/ 2/95  ", "01-02-1995"},
        {"12-31-44  ", "12-31-2044"}, {"12-31-45  ", "12-31-1945"}, {"12-31-1926", "12-31-1926"},
        {"          ", "  -  -20  "}, {"12-31-5   ", "12-31-195 "}, {"12-31-19  ", "12-31-19  "},
        {"12-31-20  ", "12-31-20  "},
    };
    for (auto [in, out] : cases) {
        // NormaliseDate rewrites its argument in place, so it works on a copy and the input stays
        // available for the failure message.
        std::string text = in;
        NormaliseDate(text);
        EXPECT_EQ(text, out) << "from \"" << in << "\"";
    }
}

// Dollar signs, commas and blanks drop out, D counts as an exponent letter, and reading ends at a
// second point, exponent or inner minus, so 1.2.3 gives 1.2. Only numbers too large are errors;
// 1E-400 quietly becomes 0. The value 1.79769313486232E308 is the largest double rounded up to 15
// digits, slightly beyond the range, yet it is accepted and gives the largest double.
TEST(FieldToNumber, CleansTheTextAndRejectsWhatADoubleCannotHold) {
    struct Case {
        std::string text;
        int error;
        double value;
    } cases[] = {
        {"$1,234.50", 0, 1234.5}, {"12 34", 0, 1234}, {"1.2.3", 0, 1.2}, {"e5", 0, 5},
        {"2d3", 0, 2000}, {"1E5E3", 0, 1e5}, {"-1-2-3", 0, -1}, {"  ", 0, 0},
        {"1.7976931348623E308", 0, 1.7976931348623e308}, {"2E308", -1, 0}, {"18E307", -1, 0}, {"17.9E307", 0, 17.9e307},
        {"1.79769313486232E308", 0, 1.7976931348623157e308}, {"1E-400", 0, 0},
        {std::string(309, '9'), -1, 0}, {"0." + std::string(400, '0') + "1", 0, 0},
    };
    for (const Case& c : cases) {
        int error = 99;
        // Starting from -1 shows that a refused text still sets the value: those rows expect 0,
        // not the starting number.
        double value = -1;
        FieldToNumber(c.text, error, value);
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    }
}

// The length of the text passed in is the field width. A number too wide keeps its last characters
// behind a percent sign: 1,234,567 in six places becomes %4,567. Decimals give way first where
// that is enough: 5.00 needs four places, so three places show 5.
TEST(NumberToField, PicturesOfEveryWidthKeepTheTextLength) {
    struct Case {
        int type, width, decimals;
        double value;
        const char* shown;
    } cases[] = {
        {Double, 10, 2, 1234.5, "  1,234.50"}, {Double, 10, -1, 1234.5, "    1234.5"},
        {Integer, 6, 0, 1234567, "%4,567"},  {Double, 4, -1, 123456, "%456"},
        {Double, 3, 2, 5, "  5"},           {Money, 10, 0, -12, "      -$12"},
        {Single, 10, -1, 1.1, "       1.1"},
    };
    for (const Case& c : cases) {
        FieldInfo f;
        f.FieldType = static_cast<int16_t>(c.type);
        f.Decimals = static_cast<int16_t>(c.decimals);
        // A currency of eight blanks stands for the dollar, as the Money row shows; the minus sign
        // goes in front of it.
        std::memset(f.Currency, ' ', 8);
        // The filler x would show up in the result if NumberToField left any place unwritten.
        std::string text(static_cast<size_t>(c.width), 'x');
        NumberToField(c.value, f, text);
        EXPECT_EQ(text, c.shown) << c.value;
    }
}

// Only the digit positions reach the record, without brackets, dashes or the blank after the area
// code: 14 characters of phone text become 10 bytes. Digits not typed are stored as blanks, so a
// short Zip still fills its 9 bytes.
TEST(TemplatedFields, StoreTheDigitPositionsAndReadBack) {
    struct Case {
        int type;
        const char* text;
        const char* stored;
    } cases[] = {
        {Phone, "(123) 456-7890", "1234567890"},
        {SocialSecurity, "123-45-6789", "123456789"},
        {Zip, "12345-6789", "123456789"},
        {Zip, "12345-    ", "12345    "},
    };
    for (const Case& c : cases) {
        OneField f({c.type, static_cast<int>(std::strlen(c.text))});
        f.Store(c.text);
        EXPECT_EQ(f.error, 0);
        EXPECT_EQ(f.Stored(), c.stored);
        // Wrong text of another length means the expected text can come only from the record, and
        // that loading must restore the full width as well.
        f.form.Text(f.index) = "garbage";
        // A last index of 0 does not mean an empty range: field 1 is loaded here, and
        // BlankBufferIsReadAsNumbers gets five fields from the same pair.
        LoadFields(1, 0, f.form.strings, f.form.table);
        EXPECT_EQ(f.form.Text(f.index), c.text);
    }
}

// Every type survives StoreField then LoadFields with the text it was
// normalised to.
TEST(StoreAndLoad, RoundTripForEveryType) {
    // Several rows sit at an edge. The integer -32766 is one above the blank value -32767, and
    // 2147483647 is the largest int32_t. The Indirect row names its real type in extra, which is
    // also where TestForm::Add finds its 2-byte size. 2.25 and -0.0625 are exact in binary, so
    // rounding plays no part.
    struct Case {
        FieldDef def;
        const char* typed;
        const char* loaded;
    } cases[] = {
        {{Text, 8}, "Any text", "Any text"},
        {{UpperText, 8}, "upper", "UPPER   "},
        {{Integer, 7, -1, "", 0, -32766, 32767}, "-32766", "-32,766"},
        {{Long, 14, -1, "", 0, -3e9, 3e9}, "2147483647", " 2,147,483,647"},
        {{Single, 10, -1, "", 3, -1e9, 1e9}, "2.25", "     2.250"},
        {{Double, 12, -1, "", 4, -1e9, 1e9}, "-0.0625", "     -0.0625"},
        {{Date, 10, -1, "", 0, -29219, 31368}, "07-04-1987", "07-04-1987"},
        {{DateDMY, 10, -1, "", 0, -29219, 31368}, "04-07-1987", "04-07-1987"},
        {{Phone, 14}, "(555) 123-4567", "(555) 123-4567"},
        {{SocialSecurity, 11}, "078-05-1120", "078-05-1120"},
        {{Zip, 10}, "02134-0001", "02134-0001"},
        {{Money, 14, -1, "", 2, -1e9, 1e9}, "1234567.891", " $1,234,567.89"},
        {{Indirect, 6, -1, "", 0, 0, 999, Integer}, "77", "    77"},
        {{Toggle, 1}, "Y", "Y"},
        {{DigitText, 6}, "12 -34", "12 -34"},
        {{ListChoice, 6}, "Second", "Second"},
        {{NameText, 12}, "mc donald", "Mc Donald   "},
        {{13, 6}, "odd", "odd   "},  // a type code the system does not use: text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        OneField f(c.def);
        f.form.Text(f.index) = c.typed;
        if (f.form.Text(f.index).size() < static_cast<size_t>(c.def.width))
            f.form.Text(f.index).resize(static_cast<size_t>(c.def.width), ' ');
        StoreField(f.index, f.form.strings, f.form.table, f.error);
        EXPECT_EQ(f.error, 0);
        // Without clearing, the text StoreField had already normalised could pass for a loaded
        // one.
        f.form.Text(f.index).clear();
        LoadFields(0, 0, f.form.strings, f.form.table);
        std::string expected = c.loaded;
        expected.resize(static_cast<size_t>(c.def.width), ' ');
        EXPECT_EQ(f.form.Text(f.index), expected);
    }
}

// Memo and button take 0 bytes, so both get position 5 after the four-byte text and the record
// length stays 4. Their texts live only in the form's strings, which is why loading must not clear
// the memo.
TEST(StoreAndLoad, MemoAndButtonLeaveTheRecordAlone) {
    TestForm form;
    int text = form.Add({Text, 4});
    int memo = form.Add({Memo, 10, 0, "", 0, 0, 0, 6});
    int button = form.Add({Button, 6, 0, "", 0, 0, 0, -61});
    // Must follow the last Add, because the buffer is sized from the record length that each Add
    // updates in table[0].
    form.BlankRecord();
    form.Text(text) = "abcd";
    form.Text(memo) = "a note\x14";
    form.Text(button) = "PRESS ";
    int error = 0;
    for (int i : {text, memo, button}) StoreField(i, form.strings, form.table, error);
    EXPECT_EQ(form.Buffer(), "abcd");
    LoadFields(1, 0, form.strings, form.table);
    EXPECT_EQ(form.Text(memo), "a note\x14");
}

// A record of blanks reads blank only where the bytes are the blank values;
// blank bytes are numbers like any others.
TEST(LoadFields, BlankBufferIsReadAsNumbers) {
    OpenHeadlessConsole();
    TestForm form;
    int a = form.Add({Integer, 6, -1, "", 0, -1e6, 1e6});
    int b = form.Add({Double, 10, -1, "", 2, -1e6, 1e6});
    int c = form.Add({Integer, 6, -1, "", 0, -1e6, 1e6});
    int d = form.Add({Date, 10});
    int e = form.Add({Double, 10, -1, "", 2, -1e6, 1e6});
    form.BlankRecord();
    // Position counts from 1, hence the -1. The bytes 01 80 are 0x8001 in little-endian order, the
    // blank integer -32767. These patches have to come after BlankRecord, which would overwrite
    // them.
    std::memcpy(form.Buffer().data() + form.table[c].Position - 1, "\x01\x80", 2);
    int16_t missing = -32768;
    std::memcpy(form.Buffer().data() + form.table[d].Position - 1, &missing, 2);
    // Negative infinity is lower than the stored blank double, and it is expected to read as blank
    // too.
    double below = -std::numeric_limits<double>::infinity();
    std::memcpy(form.Buffer().data() + form.table[e].Position - 1, &below, 8);
    LoadFields(1, 0, form.strings, form.table);
    EXPECT_EQ(form.Text(a), " 8,224");  // the bytes 20 20
    // Eight bytes of 20 make a positive double far smaller than 0.01, so it shows as zero and not
    // as blank.
    EXPECT_EQ(form.Text(b), "      0.00");
    EXPECT_EQ(form.Text(c), "      ");
    EXPECT_EQ(form.Text(d), "  -  -20  ");  // this century's preset
    EXPECT_EQ(form.Text(e), "          ");
}

// A damaged form whose field lies past the end of the record neither grows
// the record nor reads outside it.
TEST(StoreAndLoad, FieldOutsideTheRecordIsHarmless) {
    TestForm form;
    int a = form.Add({Double, 10, -1, "", 2, -1e6, 1e6});
    int t = form.Add({Text, 6});
    form.BlankRecord();
    // The fields need 8 + 6 = 14 bytes. With 4 left, the double starts inside the record and runs
    // past its end, while the text at position 9 starts beyond it. Both must load as blanks of
    // their full display width.
    form.Buffer().resize(4);
    form.Text(a) = "12";
    form.Text(t) = "abcdef";
    int error = 0;
    StoreField(a, form.strings, form.table, error);
    StoreField(t, form.strings, form.table, error);
    EXPECT_EQ(form.Buffer().size(), 4u);
    LoadFields(1, 0, form.strings, form.table);
    EXPECT_EQ(form.Text(a), "          ");
    EXPECT_EQ(form.Text(t), "      ");
}

TEST(StartForm, BlankRecordTemplatesAndFieldsOnTheScreen) {
    OpenHeadlessConsole();
    Color(7, 1);
    Cls();
    // The block has a different attribute from the one Color(7, 1) gives the rest of the screen,
    // so the later attribute checks can tell whether drawing the fields kept what was under them.
    PaintBlock(2, 1, 12, 80, 0x1E);
    TestForm form;
    int name = form.Add({NameText, 12});
    int amount = form.Add({Money, 10, -1, "", 2, -1e6, 1e6});
    int date = form.Add({Date, 10});
    int phone = form.Add({Phone, 14});
    int memo = form.Add({Memo, 20, 0, "", 0, 0, 0, 8, 7, 5});
    int button = form.Add({Button, 6, 0, "", 0, 0, 0, -61, 10, 5});
    form.Text(name) = "john smith";
    // The \x14 ends a memo line, so the second line is drawn on the row below the first. A hex
    // escape takes in every hex digit that follows, so text after it must not begin with 0-9 or
    // A-F in either case.
    form.Text(memo) = "First line of it\x14Second one\x14";
    FormState state;
    // Both members start at values StartForm has to change: Current moves to the first field and
    // RecordTouched is reset to 0.
    state.Current = 0;
    state.RecordTouched = -1;
    StartForm(form.strings, form.table, state);

    EXPECT_EQ(state.Current, 1);
    EXPECT_EQ(state.RecordTouched, 0);
    EXPECT_EQ(LastStartedPage().LastField, button);
    EXPECT_EQ(LastStartedPage().LeastRow, 2);
    EXPECT_EQ(LastStartedPage().GreatestRow, 10);
    EXPECT_EQ(form.Buffer().size(), static_cast<size_t>(form.table[0].RecordLength()));

    EXPECT_EQ(form.Text(name), "John Smith  ");
    EXPECT_EQ(form.Text(amount), "          ");
    EXPECT_EQ(form.Text(date), "  -  -20  ");
    EXPECT_EQ(form.Text(phone), "(   )    -    ");
    // The record is 12 + 8 + 2 + 10 = 32 bytes: the capitalised name, the blank double, the blank
    // date and ten blanks for the phone digits. Amount and date thus hold their types' blank
    // values, not the spaces of an unfilled record.
    std::string expected = "John Smith  " + BytesOf<uint64_t>(kBlankDoubleBits) +
                           BytesOf<int16_t>(-32767) + "          ";
    EXPECT_EQ(Hex(form.Buffer()), Hex(expected));

    // Screen columns count from 1 and the string from 0, so column 5 is offset 4. Without a row of
    // its own a field goes on row index + 1, which puts field 1 on row 2.
    EXPECT_EQ(ScreenRowText(2).substr(4, 12), "John Smith  ");
    EXPECT_EQ(ScreenRowText(4).substr(4, 10), "  -  -20  ");
    EXPECT_EQ(ScreenRowText(5).substr(4, 14), "(   )    -    ");
    EXPECT_EQ(ScreenRowText(7).substr(4, 20), "First line of it    ");
    EXPECT_EQ(ScreenRowText(8).substr(4, 20), "Second one          ");
    EXPECT_EQ(ScreenRowText(10).substr(4, 6), "      ");  // buttons are not drawn
    EXPECT_EQ(ScreenAttr(2, 5), 0x1E);  // the screen's colours are kept
    EXPECT_EQ(ScreenAttr(7, 5), 0x1E);
    EXPECT_FALSE(CursorVisible());
}

}  // namespace
