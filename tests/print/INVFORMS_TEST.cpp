// The invoice forms of the compiled application library: the invoice form
// lays its record out where the program's record constants say, calculates
// the amount and the total, and helps every field a user types into; the
// print dialog and the choice screens answer with the keys the commands
// rely on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "../support/TESTKIT.h"
#include "FIELDVAL.h"
#include "FORMLIB.h"
#include "FORMTYPES.h"
#include "../support/RECORDLAYOUT.h"
#include "QSCALC.h"
#include "TEXTLIB.h"

namespace {

std::string LibDir() { return testkit::LibDir(); }

struct LoadedForm {
    FieldTable table;
    FieldStrings strings;
    int error = -1;
};

LoadedForm Load(const std::string& name) {
    LoadedForm f;
    const int size = LibraryFormSize(LibDir() + "/VOSK15.QFL", name);
    f.table.resize(static_cast<size_t>(size) + 2);
    f.strings.resize(static_cast<size_t>(size) + 2);
    LoadLibraryForm(LibDir() + "/VOSK15.QFL", name, 0, f.table, f.strings, f.error);
    return f;
}

TEST(InvoiceForms, TheInvoiceRecordIsWhereTheProgramReadsIt) {
    using namespace InvoiceRecord;
    LoadedForm f = Load("INVINP");
    ASSERT_EQ(f.error, 0);
    EXPECT_EQ(f.table[0].FieldCount(), kFieldCount);
    EXPECT_EQ(f.table[0].RecordLength(), kLength);
    struct Case {
        int field;
        Slot slot;
    } cases[] = {
        {kFieldStatus, kStatus},       {kFieldDate, kDate},         {kFieldNumber, kNumber},
        {kFieldAccount, kAccount},     {kFieldClientName, kClientName}, {kFieldDescription, kDescription},
        {kFieldAddedUp, kAddedUp},     {kFieldAmount, kAmount},     {kFieldTermsCode, kTermsCode},
        {kFieldTermsText, kTermsText}, {kFieldTotal, kTotal},       {kFieldReference, kReference},
        {kFieldRemark, kRemark},       {kFieldDiscount, kDiscount}, {kFieldCharges, kCharges},
        {kFieldTaxRate, kTaxRate},     {kFieldTax, kTax},           {kFieldPrinted, kPrinted},
    };
    for (const Case& c : cases) {
        const FieldInfo& field = f.table[static_cast<size_t>(c.field)];
        EXPECT_EQ(field.Position - 1, c.slot.offset) << "field " << c.field;
        EXPECT_EQ(field.StoreLength, c.slot.width) << "field " << c.field;
    }
    // Every field the user types into explains itself; the rest are filled
    // in by the program or calculated.
    for (int i = 1; i <= kFieldCount; ++i) {
        const FieldInfo& field = f.table[static_cast<size_t>(i)];
        if (field.Protect == 0) {
            EXPECT_FALSE(IsBlank(f.strings[static_cast<size_t>(i)][kHelpText])) << "field " << i;
        }
    }
    for (int i : {kFieldAmount, kFieldTotal, kFieldTax, kFieldAddedUp, kFieldAccount, kFieldPrinted})
        EXPECT_NE(f.table[static_cast<size_t>(i)].Protect, 0) << "field " << i;
}

// The amount on the service line and the total follow the time billed, the
// discount, the other charges and the sales-tax rate.
TEST(InvoiceForms, AmountAndTotalAreCalculated) {
    using namespace InvoiceRecord;
    LoadedForm f = Load("INVINP");
    ASSERT_EQ(f.error, 0);
    f.strings[0][kValueText] = std::string(kLength, ' ');
    for (int i = 1; i <= kFieldCount; ++i)
        f.strings[static_cast<size_t>(i)][kValueText] = std::string(static_cast<size_t>(DisplayWidth(f.table[static_cast<size_t>(i)])), ' ');
    FormState state;
    state.PageStart = -1;  // nothing on show: no drawing
    struct Case {
        double billed, discount, charges, rate;
        const char* amount;  // the texts printed from the entry form
        const char* total;
    } cases[] = {
        {30.30000114440918, 0, 0, 0, "      $30.30", "       $30.30"},
        {100, 10, 5, 0, "      $95.00", "       $95.00"},
        {200, 0, 0, 6.25, "     $200.00", "      $212.50"},
        {1234.5, 34.5, 0, 10, "   $1,200.00", "    $1,320.00"},
    };
    for (const Case& c : cases) {
        for (auto [field, value] : {std::pair{kFieldAddedUp, c.billed}, std::pair{kFieldDiscount, c.discount},
                                    std::pair{kFieldCharges, c.charges}, std::pair{kFieldTaxRate, c.rate}}) {
            std::string& text = f.strings[static_cast<size_t>(field)][kValueText];
            NumberToField(value, f.table[static_cast<size_t>(field)], text);
            int error = 0;
            StoreField(field, f.strings, f.table, error);
            ASSERT_EQ(error, 0) << field;
            RecalculateFields(state, field, f.strings, f.table);
        }
        EXPECT_EQ(f.strings[kFieldAmount][kValueText], c.amount) << c.billed;
        EXPECT_EQ(f.strings[kFieldTotal][kValueText], c.total) << c.billed;
    }
}

TEST(InvoiceForms, DialogsAnswerWithTheirKeys) {
    LoadedForm range = Load("PRINTINV");
    ASSERT_EQ(range.error, 0);
    ASSERT_EQ(range.table[0].FieldCount(), 2);
    for (int i : {1, 2}) {
        EXPECT_EQ(range.table[static_cast<size_t>(i)].FieldType, FieldTypes::Date);
        EXPECT_FALSE(IsBlank(range.strings[static_cast<size_t>(i)][kHelpText]));
    }
    struct Choice {
        const char* form;
        std::vector<int> keys;  // field k answers k: its key
    } choices[] = {
        {"PRINTRE", {'P', 'R', 27}}, {"NOTLOO", {'O', 27}}, {"NOTIME", {'O', 27}},
        {"NOTER", {'O', 27}},        {"NOINV", {'O', 27}},
    };
    const std::string screens = testkit::Capture({testkit::Bin("vosk-design"), "dump", LibDir() + "/VOSK15.QSL"});
    for (const Choice& c : choices) {
        LoadedForm f = Load(c.form);
        ASSERT_EQ(f.error, 0) << c.form;
        ASSERT_EQ(f.table[0].FieldCount(), static_cast<int>(c.keys.size())) << c.form;
        for (size_t k = 0; k < c.keys.size(); ++k) {
            EXPECT_EQ(f.table[k + 1].FieldType, FieldTypes::Button) << c.form;
            EXPECT_EQ(f.table[k + 1].Extra, c.keys[k]) << c.form << " field " << k + 1;
        }
        EXPECT_NE(screens.find(std::string(" ") + c.form + " "), std::string::npos) << c.form;
    }
    for (const char* screen : {"INVINP", "PRINTINV", "BATINV"})
        EXPECT_NE(screens.find(std::string(" ") + screen + " "), std::string::npos) << screen;
}

}  // namespace
