// The library's forms against the record layouts the office's files have
// always had: every position written out here by hand, so that a form whose
// field moves fails here instead of agreeing with itself.  And the record
// layer's refusal of a library that lacks a field the programs need.
#include <gtest/gtest.h>

#include <string>

#include "../support/TESTKIT.h"
#include "RECERROR.h"
#include "RECTYPES.h"

namespace {

// Set during static initialisation, before gtest runs a test; all three tests load their forms
// from this one path.
const std::string kLibrary = testkit::LibDir() + "/VOSK15.QSL";

// One expected field position. A field covers bytes offset to offset + width - 1, so CLIENT
// ACCOUNT at 3 with width 4 ends at byte 6 and CTYPE follows at 7.
struct Slot {
    const char* form;
    const char* field;
    int offset;  // 0-based
    int width;
};

// The positions the record layouts fix (offsets 0-based, widths in bytes).
constexpr Slot kLayout[] = {
    {"CLIENT", "SINCE", 1, 2},     {"CLIENT", "ACCOUNT", 3, 4},   {"CLIENT", "CTYPE", 7, 1},
    {"CLIENT", "NAME", 8, 26},     {"CLIENT", "BIRTH", 34, 2},    {"CLIENT", "SSN", 36, 9},
    {"CLIENT", "SPOUSE", 45, 26},  {"CLIENT", "SPBIRTH", 71, 2},  {"CLIENT", "SPSSN", 73, 9},
    {"CLIENT", "ADDRESS", 82, 28}, {"CLIENT", "CITY", 110, 13},   {"CLIENT", "STATE", 123, 2},
    {"CLIENT", "ZIP", 125, 5},     {"CLIENT", "EMAIL", 130, 30},  {"CLIENT", "FILING", 160, 2},
    {"CLIENT", "PRIORAGI", 162, 7}, {"CLIENT", "PHONE", 169, 10}, {"CLIENT", "PHONE2", 179, 10},
    {"CLIENT", "CONTACT", 189, 2}, {"CLIENT", "PREPARER", 191, 4},
    {"COMPINF", "NAME", 0, 30},    {"COMPINF", "NAME2", 30, 30},  {"COMPINF", "CITY", 60, 20},
    {"COMPINF", "STATE", 80, 2},   {"COMPINF", "ZIP", 82, 5},     {"COMPINF", "PHONE", 87, 14},
    {"COMPINF", "FAX", 101, 14},
    {"INVTERM", "CODE", 1, 1},     {"INVTERM", "TERMS", 2, 35},
    {"WORKCO", "CODE", 1, 2},      {"WORKCO", "DESCR", 3, 23},
    {"EMPLOY", "EMPNO", 1, 4},     {"EMPLOY", "HIRED", 5, 2},     {"EMPLOY", "NAME", 7, 24},
    {"EMPLOY", "ADDRESS", 31, 25}, {"EMPLOY", "CITY", 56, 14},    {"EMPLOY", "STATE", 70, 2},
    {"EMPLOY", "ZIP", 72, 9},      {"EMPLOY", "SSN", 81, 9},      {"EMPLOY", "BIRTH", 90, 2},
    {"EMPLOY", "ENDED", 92, 2},
    {"EMPLOY", "RATE1", 94, 8},    {"EMPLOY", "DESC1", 102, 25},  {"EMPLOY", "CODE1", 127, 2},
    {"EMPLOY", "RATE2", 129, 8},   {"EMPLOY", "DESC2", 137, 25},  {"EMPLOY", "CODE2", 162, 2},
    {"EMPLOY", "RATE8", 339, 8},   {"EMPLOY", "DESC8", 347, 25},  {"EMPLOY", "CODE8", 372, 2},
    {"RETINP", "RETNO", 1, 4},     {"RETINP", "ACCOUNT", 5, 4},   {"RETINP", "NAME", 9, 26},
    {"RETINP", "RSTATUS", 40, 1},  {"RETINP", "SERVICE", 41, 24},
    {"RETNUM", "LASTNO", 0, 4},
    {"STATUSCH", "ACCOUNT", 1, 4}, {"STATUSCH", "RETNO", 5, 4},   {"STATUSCH", "NEWCODE", 9, 1},
    {"TIMESH", "EMPNO", 1, 4},     {"TIMESH", "EMPNAME", 5, 24},  {"TIMESH", "RETNO", 31, 4},
    {"TIMESH", "ACCOUNT", 35, 4},  {"TIMESH", "CLIENT", 39, 27},  {"TIMESH", "WORKCODE", 66, 2},
    {"TIMESH", "WORKDESC", 68, 23}, {"TIMESH", "RSTATUS", 91, 1}, {"TIMESH", "AMOUNT", 122, 8},
    {"TIMESH", "BILLED", 130, 1},
    {"INVINP", "INVDATE", 1, 2},   {"INVINP", "RETURN", 3, 4},    {"INVINP", "ACCOUNT", 7, 4},
    {"INVINP", "CLIENT", 11, 27},  {"INVINP", "SERVICE", 38, 24}, {"INVINP", "BILLED", 62, 8},
    {"INVINP", "AMOUNT", 70, 8},   {"INVINP", "TERMS", 78, 1},    {"INVINP", "TERMSTXT", 79, 35},
    {"INVINP", "TOTAL", 114, 8},   {"INVINP", "REF", 122, 42},    {"INVINP", "REMARK", 164, 49},
    {"INVINP", "PRINTED", 261, 1},
};

// The expected size of a whole record, which also guards the bytes after the last field listed in
// kLayout.
struct Length {
    const char* form;
    int length;
};
// For EMPLOY the last listed field closes the record: CODE8 at 372 plus 2 gives 374. CLIENT's
// PREPARER ends at 195 and RETINP's SERVICE at 65, so only the length notices a change in the
// bytes from there to 215 and 113. STATUSCH has positions in kLayout but no length here.
constexpr Length kLengths[] = {{"CLIENT", 215}, {"COMPINF", 115}, {"INVTERM", 37}, {"WORKCO", 26},
                               {"EMPLOY", 374}, {"RETINP", 113},  {"RETNUM", 4},   {"TIMESH", 131},
                               {"INVINP", 262}};

TEST(RecordLayout, TheLibraryFormsPutEveryFieldWhereTheRecordLayoutsFixIt) {
    for (const Length& l : kLengths)
        EXPECT_EQ(RecordLengthOf(LoadFormTable(l.form, kLibrary)), l.length) << l.form;
    // The form is loaded again for each slot, and EXPECT rather than ASSERT lets one run list all
    // the fields that moved.
    for (const Slot& s : kLayout) {
        const Field f = FieldOf(LoadFormTable(s.form, kLibrary), s.form, s.field);
        EXPECT_EQ(f.offset, s.offset) << s.form << " " << s.field;
        EXPECT_EQ(f.width, s.width) << s.form << " " << s.field;
    }
}

TEST(RecordLayout, TheRecordTypesTakeTheirFieldsFromTheForms) {
    const EmployeeFields e = EmployeeFields::Load(kLibrary);
    // A slot takes 8 + 25 + 2 = 35 bytes for rate, description and code. Slot 8 therefore has its
    // rate at 94 + 35 * 7 = 339, the RATE8 row of kLayout; the loop also covers the slots between
    // 2 and 8, which that table leaves out. k counts from 1, the arrays from 0.
    for (int k = 1; k <= EmployeeFields::kSlots; ++k) {
        EXPECT_EQ(e.rate[k - 1].offset, 94 + 35 * (k - 1)) << k;
        EXPECT_EQ(e.description[k - 1].offset, 102 + 35 * (k - 1)) << k;
        EXPECT_EQ(e.workCode[k - 1].offset, 127 + 35 * (k - 1)) << k;
    }
    const ClientFields c = ClientFields::Load(kLibrary);
    EXPECT_EQ(c.account.number, 3);
    EXPECT_EQ(c.length, 215);
    // The same type serves several code tables, so offsets depend on the form: INVTERM's one-byte
    // code at 1 puts its text at 2, while WORKCO's two-byte code puts it at 3.
    EXPECT_EQ(CodeTableFields::Load(kStatusForm, kLibrary).text.offset, 2);
    EXPECT_EQ(CodeTableFields::Load(kReturnTypeForm, kLibrary).code.width, 6);
}

TEST(RecordLayout, AFormWithoutAFieldTheProgramsNeedIsADamagedLibrary) {
    FieldTable table = LoadFormTable("INVTERM", kLibrary);
    // Renames CODE in the loaded table only, leaving offsets and widths alone, so the refusal can
    // come only from the search by name.
    SetFieldText8(table[2].FieldName, "KODE");
    try {
        CodeTableFields::From(kTermsForm, table);
        // Reached only when From accepts the table; without it a missing exception would pass
        // unnoticed.
        FAIL() << "no refusal";
    } catch (const VoskError& e) {
        // A missing field carries the same number as a missing file, so the message has to name
        // the field.
        EXPECT_EQ(e.number, ErrorNumbers::FileNotFound);
        EXPECT_NE(std::string(e.what()).find("CODE"), std::string::npos) << e.what();
    }
    // A form that is absent altogether is refused at loading, before any field is looked up.
    EXPECT_THROW(LoadFormTable("NOSUCH", kLibrary), VoskError);
}

}  // namespace
