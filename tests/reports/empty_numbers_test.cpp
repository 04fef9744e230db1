// An amount, count or rate the user left empty in the main program prints
// blank in a report column and adds nothing to its total; the empty values
// are the main program's own.
#include <gtest/gtest.h>

#include "../report-output/OUTKIT.h"
#include "COLVALS.h"
#include "FIELDVAL.h"

using outkit::FieldSpec;

namespace {

TEST(EmptyNumbers, PrintBlankAndCountNothing) {
    LayoutSets sets;
    DecodeLayout(outkit::LayoutBytes({{"COUNT", FieldKind::Integer, 2},
                                      {"HOURS", FieldKind::Single, 4, 2},
                                      {"RATE", FieldKind::Double, 8, 2},
                                      {"FEE", FieldKind::Money, 8, 2}}),
                 sets[1].layout);
    ColumnValues values;
    values.sets = &sets;
    float hours = BlankSingle();
    sets[1].record = reportkit::RecordBuilder(sets[1].layout)
                         .PutInt("COUNT", kBlankInteger)
                         .Put("HOURS", std::string(reinterpret_cast<const char*>(&hours), 4))
                         .PutDouble("RATE", BlankDouble())
                         .PutDouble("FEE", BlankDouble())
                         .bytes;
    for (const char* field : {"COUNT", "HOURS", "RATE", "FEE"}) {
        ReportColumn c;
        c.field = FieldIndexOf(field, sets[1].layout);
        c.width = 9;
        EXPECT_EQ(ColumnValue(values, c), 0) << field;
        EXPECT_EQ(c.text, std::string(9, ' ')) << field;
    }
    // A zero is a value, not an empty field.
    sets[1].record = reportkit::RecordBuilder(sets[1].layout).PutDouble("FEE", 0).bytes;
    ReportColumn fee;
    fee.field = FieldIndexOf("FEE", sets[1].layout);
    fee.width = 9;
    ColumnValue(values, fee);
    EXPECT_EQ(fee.text, "    $0.00");
}

}  // namespace
