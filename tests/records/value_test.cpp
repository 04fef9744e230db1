// Reads of a single-precision number field: its little-endian bits, the
// blank marker of an empty field told apart from a value, and a record that
// ends inside the field read as zero bytes there, never past its end.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>

#include "FIELDVAL.h"
#include "RECVALUE.h"

namespace {

std::string Bits(uint32_t bits) {
    std::string s;
    for (int i = 0; i < 4; ++i) s += static_cast<char>(bits >> (8 * i));
    return s;
}

TEST(SingleField, ReadsItsValueAndKnowsItsBlankMarker) {
    const Field rate{16, 3, 4};
    struct Case {
        const char* what;
        std::string record;
        float value;
        bool blank;
    } cases[] = {
        {"a rate", "abc" + Bits(std::bit_cast<uint32_t>(6.25f)) + "xyz", 6.25f, false},
        {"the blank marker", "abc" + Bits(kBlankSingleBits), std::bit_cast<float>(kBlankSingleBits), true},
        // The record ends after the field's low two bytes: its high bytes
        // read as zero, not as whatever lies past the record.
        {"cut off by the record's end", "abc" + Bits(0x3F801234u).substr(0, 2), std::bit_cast<float>(0x1234u),
         false},
        {"wholly past the end", "ab", 0.0f, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SingleOf(c.record, rate), c.value) << c.what;
        EXPECT_EQ(IsBlankSingle(c.record, rate), c.blank) << c.what;
    }
}

}  // namespace
