// Field values and formulas: a negative amount in a foreign currency, whole
// numbers that round as they are shown, and constants inside parentheses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "EVALUATE.h"
#include "FIELDVAL.h"
#include "FORMFIXTURE.h"
#include "ONEFIELD.h"
#include "TEXTLIB.h"

using namespace FieldTypes;

namespace {


// The sign of a negative amount stands before its currency text; otherwise
// the amount would show as positive and be read back so when the field is
// committed again.
TEST(MoneyCurrency, NegativeAmountKeepsItsSign) {
    struct Case {
        int width;
        const char* currency;
        double value;
        const char* shown;
    } cases[] = {
        {10, "DM", -12.5, " -DM 12.50"},
        {10, "DM", 12.5, "  DM 12.50"},
        {10, "F", -12.5, "   -F12.50"},
        {10, "", -12.5, "   -$12.50"},
        // No room for all of the currency: its first letters go, the sign
        // and the digits stay.
        {12, "EUR", -1234.5, "-UR 1,234.50"},
        {7, "DM", -12.5, "- 12.50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.currency) + " " + std::to_string(c.value));
        FieldInfo f;
        f.FieldType = Money;
        f.Decimals = 2;
        std::memset(f.Currency, ' ', 8);
        std::memcpy(f.Currency, c.currency, std::strlen(c.currency));
        std::string text(static_cast<size_t>(c.width), 'x');
        NumberToField(c.value, f, text);
        EXPECT_EQ(text, c.shown);
    }
}

TEST(MoneyCurrency, NegativeAmountSurvivesASecondCommit) {
    OneField f({Money, 10, -1, "", 2, -1e6, 1e6, 0, 0, 5, "DM"});
    f.Store("-12.5");
    ASSERT_EQ(f.error, 0);
    EXPECT_EQ(f.form.Text(f.index), " -DM 12.50");
    EXPECT_EQ(f.Loaded(), " -DM 12.50");
    // The editor commits the shown text again when the field is left.
    StoreField(f.index, f.form.strings, f.form.table, f.error);
    EXPECT_EQ(f.error, 0);
    EXPECT_EQ(f.Number(), -12.5);
}

// A whole-number field stores the number its text shows: halves round away
// from zero, as the displayed text does.
TEST(WholeNumbers, StoredValueIsTheOneShown) {
    struct Case {
        int type;
        const char* typed;
        double stored;
    } cases[] = {
        {Integer, "2.5", 3},  {Integer, "-2.5", -3}, {Integer, ".5", 1},
        {Integer, "3.5", 4},  {Integer, "2.4", 2},   {Long, "2.5", 3},
        {Long, "-70000.5", -70001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        OneField f({c.type, 10, -1, "", 0, -1e6, 1e6});
        f.Store(c.typed);
        ASSERT_EQ(f.error, 0);
        EXPECT_EQ(f.Number(), c.stored);
        EXPECT_EQ(f.form.Text(f.index), f.Loaded());
    }
}

struct HeadlessEnvironment : testing::Environment {
    void SetUp() override { OpenHeadlessConsole(); }
};
const testing::Environment* const kEnvironment =
    testing::AddGlobalTestEnvironment(new HeadlessEnvironment);

// A constant whose name also stands in a quoted text before it is left alone
// at that level, but a parenthesised part is a formula of its own and gets
// its constants.
TEST(EvaluateFormula, ConstantsInsideParenthesesAfterAQuotedName) {
    const int today = DateToDays("03-15-2024");
    struct Case {
        const char* formula;
        double value;
    } cases[] = {
        {"\"PI\"=\"X\" OR (PI>3)", -1},
        {"(PI)*2 + 0*(\"PI\"=\"PI\")", 6.283185307179586},
        {"\"@TODAY\"=\"\" OR (@TODAY>0)", -1},
        {"\"@TODAY\"=\"X\" OR (@TODAY+1)", today + 1.0},
    };
    for (const Case& c : cases) {
        std::string f = c.formula;
        double v = 12345;
        EvaluateFormula(f, v);
        EXPECT_EQ(f, c.formula) << "not marked as failed";
        EXPECT_NEAR(v, c.value, 1e-9) << c.formula;
    }
}

}  // namespace
