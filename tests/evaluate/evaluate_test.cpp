// The formula evaluator, formula translation and calculated fields.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <string>

#include "EVALUATE.h"
#include "FIELDVAL.h"
#include "FORMFIXTURE.h"
#include "QSCALC.h"
#include "TEXTLIB.h"

using namespace FieldTypes;

namespace {

// @TODAY is taken from the clock at the first evaluation: the console and its
// virtual clock are open before any test runs.
struct HeadlessEnvironment : testing::Environment {
    void SetUp() override { OpenHeadlessConsole(); }
};
// The initialiser of this constant registers the environment, so it is in place before the tests
// are started. Gtest owns the object from then on and deletes it, so nothing here may.
const testing::Environment* const kEnvironment =
    testing::AddGlobalTestEnvironment(new HeadlessEnvironment);

struct Outcome {
    double value;
    bool failed;
};

// EvaluateFormula reports a failure in the text itself, by putting a % in front: "1/0" comes back
// as "%1/0". The helper works on a copy, compares it with the original and turns the mark into a
// flag.
Outcome Evaluate(const std::string& formula) {
    std::string f = formula;
    // An unlikely starting value, so that a case expecting 0 passes only if the call really wrote
    // the result, also when the formula fails.
    double v = 12345;
    EvaluateFormula(f, v);
    bool failed = f == "%" + formula;
    EXPECT_TRUE(failed || f == formula) << "the formula text is changed only by the mark";
    return {v, failed};
}

TEST(EvaluateFormula, TheFormulaTable) {
    OpenHeadlessConsole();
    const int today = DateToDays("03-15-2024");
    // Powers group from the left, so 2^3^2 is 8^2 = 64. A leading minus belongs to its number, so
    // -3^2 is 9, but in 2-3^2 it subtracts and gives -7. True is -1. An unknown name counts as 0
    // without failing, while a failure inside parentheses fails the whole formula. 171! is beyond
    // the range of a double.
    struct Case {
        const char* formula;
        double value;
        bool failed;
    } cases[] = {
        {"2+3*4", 14, false},       {"(2+3)*4", 20, false},     {"2^3^2", 64, false},
        {"-3^2", 9, false},         {"2-3^2", -7, false},       {"10\\3", 3, false},
        {"10 MOD 3", 1, false},     {"-7 MOD 3", -1, false},    {"-7\\2", -3, false},
        {"7/2", 3.5, false},        {"1/0", 0, true},           {"5 MOD 0", 0, true},
        {"5\\0.4", 0, true},        {"5!", 120, false},         {"171!", 0, true},
        {"12345!", 0, true},        {"SIN(0)", 0, false},       {"ABS -4", 4, false},
        {"NOT 0", -1, false},       {"3 AND 5", 1, false},      {"3 OR 5", 7, false},
        {"1=1", -1, false},         {"2>3", 0, false},          {"2<3", -1, false},
        {"PI", 3.141592653589793, false},
        {"@TODAY-1", today - 1.0, false}, {"1+@TODAY", today + 1.0, false},
        {"", 0, false},             {"  ", 0, false},           {"%1+1", 0, true},
        {"(1+2", 0, true},          {"^2", 0, true},            {"*2", 0, true},
        {"=2", 0, true},            {"5--3", 8, false},         {"5-+3", 2, false},
        {"2*-3", -6, false},        {"10^20*10", 1e21, false},  {"1D+20+1", 1e20, false},
        {"2.5E-3*2", 0.005, false}, {"((2))*(3+(4*5))", 46, false},
        {"1+2=3 AND 2>1", -1, false}, {"2^2 AND 7", 4, false},  {"2+(1/0)", 0, true},
        {"e", 2.718281828459045, false}, {"SQR(16)+LOG(1)+CLG(100)", 6, false},
        {"SQR -1", 0, true},        {"LOG 0", 0, true},         {"CLG -5", 0, true},
        {"ARCSIN 2", 0, true},      {"(-8)^(1/3)", 0, true},    {"10^400", 0, true},
        {"EXP 1000", 0, true},      {"ARCSINH 0", 0, false},    {"ARCCOT 1", M_PI * 0.75, false},
        {"2+UNKNOWN", 2, false},    {"NOT 1E10", 0, true},
    };
    for (const Case& c : cases) {
        Outcome o = Evaluate(c.formula);
        EXPECT_EQ(o.failed, c.failed) << c.formula;
        // The tolerance grows with the expected value, since 1e21 cannot be met to within 1e-9,
        // but it never falls below 1e-9, so results near 0 are still checked. Failed formulas are
        // checked here as well and must give 0.
        EXPECT_NEAR(o.value, c.value, 1e-9 * std::max(1.0, std::fabs(c.value))) << c.formula;
    }
}

// Covers the order of texts as well as equality: a shorter text sorts before a longer one that
// begins with it, so "AB" is less than "ABC". The results are exactly -1 or 0 and need no
// tolerance.
TEST(EvaluateFormula, QuotedTextsCompareInUpperCase) {
    struct Case {
        const char* formula;
        double value;
    } cases[] = {
        {"\"abc\"=\"ABC\"", -1},      {"\"ABC\"<\"ABD\"", -1},  {"\"b\">\"A\"", -1},
        {"\"AB\"=\"ABC\"", 0},        {"\"AB\"<\"ABC\"", -1},   {"\"\"=\"\"", -1},
        // Quoted texts are data: function names, operators and parentheses
        // in them are not evaluated.
        {"\"SINGER\"=\"singer\"", -1}, {"\"A-B*C\"=\"A-B*C\"", -1}, {"\"(X\"=\"(X\"", -1},
        {"\"ABSOLUTE\">\"ABSENT\"", -1},
    };
    for (const Case& c : cases) {
        Outcome o = Evaluate(c.formula);
        EXPECT_FALSE(o.failed) << c.formula;
        EXPECT_EQ(o.value, c.value) << c.formula;
    }
}

TEST(FormulaNumberText, CanonicalForms) {
    // Large numbers use a D exponent, and a fraction has no zero before its point. The evaluator
    // reads the D form back, as the case 1D+20+1 in the formula table shows.
    EXPECT_EQ(FormulaNumberText(1e20), "1D+20");
    EXPECT_EQ(FormulaNumberText(0.5), ".5");
    EXPECT_EQ(FormulaNumberText(-0.5), "-.5");
    EXPECT_EQ(FormulaNumberText(14), "14");
    EXPECT_EQ(FormulaNumberText(0), "0");
}

TEST(FindWord, BoundariesAreOperatorsBlanksAndComparisons) {
    // Positions count from 1 and 0 means not found. In QTYX+QTY the first match is passed over
    // because an X follows it, which leaves the one at 6. A caret or backslash is not a boundary,
    // so a name touching one is not found.
    EXPECT_EQ(FindWord("PRICE*QTY", "QTY"), 7);
    EXPECT_EQ(FindWord("QTYX+QTY", "QTY"), 6);
    EXPECT_EQ(FindWord("QTY^2", "QTY"), 0);
    EXPECT_EQ(FindWord("2\\QTY", "QTY"), 0);
    EXPECT_EQ(FindWord("A<QTY>B", "QTY"), 3);
    EXPECT_EQ(FindWord("", "QTY"), 0);
    EXPECT_EQ(FindWord("QTY", ""), 0);
}

TEST(TranslateFormula, NamesBecomeSlotsExceptBesideCaretOrBackslash) {
    TestForm form;
    form.Add({Double, 8, -1, "PRICE"});
    form.Add({Integer, 4, -1, "QTY"});
    form.Add({Text, 4, -1, "F"});  // a name that also occurs in slots
    const std::string price = FieldSlot(1), qty = FieldSlot(2), f = FieldSlot(3);
    EXPECT_EQ(price, "F 1                    ");
    struct Case {
        const char* formula;
        // Only a direct neighbour counts: PRICE^2 keeps its name, but a parenthesis or a blank
        // before the caret is enough to let the name be replaced. In F=QTY the slot text itself
        // begins with F, so a search over text already replaced would find the name again inside a
        // slot.
        std::string translated;
    } cases[] = {
        {"PRICE * QTY", price + " * " + qty},
        {"PRICE^2+QTY", "PRICE^2+" + qty},
        {"(PRICE)^2", "(" + price + ")^2"},
        {"PRICE ^2", price + " ^2"},
        {"QTY\\2", "QTY\\2"},
        {"F=QTY", f + "=" + qty},
    };
    for (const Case& c : cases) {
        std::string text = c.formula;
        TranslateFormula(text, form.table);
        EXPECT_EQ(text, c.translated) << c.formula;
    }
}

// A form with formulas, ready for RecalculateFields.
struct CalcForm {
    TestForm form;
    FormState state;
    int Add(const FieldDef& def, const std::string& formula = "") {
        return form.Add(def, formula);
    }
    // Call this after the last Add and before the first Commit. A formula may name a field that is
    // added later, so translation needs the finished table, and the form is started with the
    // translated texts.
    void Start() {
        for (size_t i = 1; i < form.strings.size(); ++i)
            if (!form.strings[i][2].empty()) TranslateFormula(form.strings[i][2], form.table);
        StartForm(form.strings, form.table, state);
    }
    // Acts as if a value had been typed into one field: the text is padded or cut to the field's
    // width, stored in the record, and then the formulas run with this field as the changed one.
    // Storing comes first so that they work on the new value. A failed ASSERT leaves only this
    // function, not the test that called it.
    void Commit(int index, const std::string& text) {
        form.Text(index) = text;
        form.Text(index).resize(static_cast<size_t>(DisplayWidth(form.table[index])), ' ');
        int error = 0;
        StoreField(index, form.strings, form.table, error);
        ASSERT_EQ(error, 0);
        RecalculateFields(state, index, form.strings, form.table);
    }
    // Reads the number from the record and not from the displayed text, so it shows what was
    // really stored. The blank flag is dropped, so a blank field cannot be told from the number it
    // yields.
    double Number(int index) {
        bool blank = false;
        return StoredNumber(form.table[index], form.Buffer(), blank);
    }
};

TEST(RecalculateFields, NumericResultsStoredShownAndFollowed) {
    OpenHeadlessConsole();
    Cls();
    CalcForm c;
    int price = c.Add({Double, 10, -1, "PRICE", 2, 0, 1e6});
    int qty = c.Add({Integer, 5, -1, "QTY", 0, 0, 1000});
    int total = c.Add({Double, 10, -1, "TOTAL", 2, 0, 1e6}, "PRICE * QTY");
    // HALF and CAPPED depend on TOTAL, which is calculated itself, so committing PRICE or QTY has
    // to carry on through TOTAL to reach them.
    int half = c.Add({Integer, 6, -1, "HALF", 0, -1e6, 1e6}, "TOTAL / -2");
    int capped = c.Add({Integer, 6, -1, "CAPPED", 0, 0, 20}, "TOTAL");
    int due = c.Add({Date, 10, -1, "DUE", 0, -29219, 31368}, "@TODAY + QTY");
    c.Start();
    c.Commit(price, "2.5");
    c.Commit(qty, "7");
    EXPECT_DOUBLE_EQ(c.Number(total), 17.5);
    EXPECT_EQ(c.form.Text(total), "     17.50");
    EXPECT_EQ(ScreenRowText(4).substr(4, 10), "     17.50");
    // INT: the largest integer not above the value.
    EXPECT_EQ(c.Number(half), -9);
    EXPECT_EQ(c.Number(capped), 17);
    // The virtual clock stands at March 15, 2024, and 7 days are added.
    EXPECT_EQ(c.form.Text(due), "03-22-2024");

    c.Commit(price, "4");
    EXPECT_DOUBLE_EQ(c.Number(total), 28);
    // TOTAL is now 4 * 7 = 28, over the limit of 20. The field does not keep its earlier 17 and is
    // not set to 20 either; it becomes 0.
    EXPECT_EQ(c.Number(capped), 0);  // above the field's limits
    EXPECT_EQ(c.Number(half), -14);
}

TEST(RecalculateFields, BlankInputsCountAsZero) {
    CalcForm c;
    int a = c.Add({Double, 8, -1, "A", 2, -1e6, 1e6});
    int b = c.Add({Long, 8, -1, "B", 0, -1e6, 1e6});
    int sum = c.Add({Double, 8, -1, "SUM", 2, -1e6, 1e6}, "A + B + 1");
    c.Start();
    // A has not been entered and B is committed as blanks, so the sum is 0 + 0 + 1.
    c.Commit(b, "        ");
    EXPECT_DOUBLE_EQ(c.Number(sum), 1);
    c.Commit(a, "2");
    EXPECT_DOUBLE_EQ(c.Number(sum), 3);
}

TEST(RecalculateFields, TextFromOneFieldOnlyWhileBlankJoinedEveryTime) {
    CalcForm c;
    int first = c.Add({Text, 8, -1, "FIRST"});
    int last = c.Add({Text, 8, -1, "LAST"});
    int copy = c.Add({Text, 8, -1, "COPY"}, "FIRST");
    // Joins two fields with a quoted text between them. The blanks that pad LAST to 8 characters
    // are cut before joining, so the result is "Lee, Ann" and not "Lee     , Ann".
    int full = c.Add({Text, 20, -1, "FULL"}, "LAST \", \" FIRST");
    c.Start();
    c.Commit(first, "Ann");
    EXPECT_EQ(c.form.Text(copy), "Ann     ");
    // FIRST and LAST take 8 bytes each, so COPY begins at offset 16 of the record. The calculated
    // text has to be there and not just on display.
    EXPECT_EQ(c.form.Buffer().substr(16, 8), "Ann     ");
    c.Commit(last, "Lee");
    EXPECT_EQ(c.form.Text(full), "Lee, Ann            ");
    c.Commit(first, "Bo");
    EXPECT_EQ(c.form.Text(copy), "Ann     ");  // no longer blank: kept
    EXPECT_EQ(c.form.Text(full), "Lee, Bo             ");
}

TEST(RecalculateFields, TextFieldComparedWithAQuotedText) {
    CalcForm c;
    int state = c.Add({UpperText, 6, -1, "STATE"});
    int local = c.Add({Integer, 4, -1, "LOCAL", 0, -10, 10}, "STATE = \"NY\"");
    c.Start();
    c.Commit(state, "ny");
    // The field is 6 wide and padded with blanks, yet it equals the two-letter text, and lower
    // case input matches too. The result is -1 for true, which the field's limits of -10 to 10 let
    // through.
    EXPECT_EQ(c.Number(local), -1);
    c.Commit(state, "NJ");
    EXPECT_EQ(c.Number(local), 0);
}

TEST(RecalculateFields, CircleOfTwoFormulasEnds) {
    CalcForm c;
    int input = c.Add({Integer, 6, -1, "IN", 0, -1e6, 1e6});
    int a = c.Add({Integer, 6, -1, "A", 0, -1e6, 1e6}, "B + IN");
    int b = c.Add({Integer, 6, -1, "B", 0, -1e6, 1e6}, "A + 1");
    c.Start();
    c.Commit(input, "1");
    // Each pass round the circle adds 1 to one of them; the depth limit
    // stops it after a few rounds.
    EXPECT_GT(c.Number(a), 0);
    // Far below the field's own limit of 1e6, so it was the end of the recursion that stopped the
    // growth and not a value out of range.
    EXPECT_LT(c.Number(a), 100);
    // With IN at 1, A is B + 1 and B is A + 1. Whichever was calculated last is therefore exactly
    // one more than the other, wherever the rounds stop.
    EXPECT_EQ(std::fabs(c.Number(a) - c.Number(b)), 1);
}

}  // namespace
