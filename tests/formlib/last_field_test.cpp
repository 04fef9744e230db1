// LastFieldIndex only follows a page header that lies below the table's last
// index: a record in the very last slot cannot head a page (its fields would
// lie outside the table), so whatever it holds is not a page of the form.
#include <gtest/gtest.h>

#include "FORMLIB.h"

namespace {

TEST(LastFieldIndex, RecordInTheLastSlotIsNotFollowedAsAPage) {
    struct Case {
        const char* what;
        int size;         // records in the table, 0 .. size - 1
        int firstCount;   // fields of the page at header 0
        int nextWord0;    // word 0 of the record right after that page
        int expected;
    } cases[] = {
        // A leftover record with a non-zero word 0 in the last slot.
        {"leftover in the last slot", 8, 6, 40, 6},
        {"one-field leftover in the last slot", 3, 1, 1, 1},
        // A real second page below the last slot is still followed.
        {"second page of one field", 9, 6, 1, 8},
        {"nothing after the page", 8, 6, 0, 6},
    };
    for (const Case& c : cases) {
        FieldTable t(static_cast<size_t>(c.size));
        t[0].Position = static_cast<int16_t>(c.firstCount);
        for (int k = 1; k <= c.firstCount; ++k) {
            t[static_cast<size_t>(k)].Position = static_cast<int16_t>(k);
            t[static_cast<size_t>(k)].FieldType = 1;
        }
        t[static_cast<size_t>(c.firstCount) + 1].Position = static_cast<int16_t>(c.nextWord0);
        EXPECT_EQ(LastFieldIndex(t), c.expected) << c.what;
    }
}

}  // namespace
