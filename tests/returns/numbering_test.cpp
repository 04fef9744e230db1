// The next return number after the counter, and the rate slot a work code
// selects.
#include <gtest/gtest.h>

#include "VOSKRET.h"
#include "LOOKUPS.h"

namespace {

TEST(NextReturnNumber, CountsOnFromTheLastNumberGiven) {
    const struct {
        const char* counter;
        const char* next;
    } cases[] = {
        {"0009", "0010"}, {"A99Z", "B00A"}, {"12-9", "13-0"}, {"9999", "0000"},
        {"00zz", "01aa"}, {"0001", "0002"},
        // A counter never set (blanks) counts from 0000; a shorter one is
        // padded with blanks, which the count passes over.
        {"    ", "0001"}, {"", "0001"}, {"7", "8   "}, {" 19", " 20 "},
        // Only the first 4 characters count.
        {"00019", "0002"},
    };
    for (const auto& c : cases) EXPECT_EQ(NextReturnNumber(c.counter), c.next) << c.counter;
}

TEST(RateSlotForWorkCode, OnlyCodesOneToEightSelectASlot) {
    const struct {
        const char* code;
        int slot;
    } cases[] = {
        {"01", 1}, {"03", 3}, {"08", 8}, {" 05", 5}, {"06 ", 6},
        {"09", 0}, {"00", 0}, {"3", 0}, {"10", 0}, {"AB", 0}, {"", 0}, {"003", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(RateSlotForWorkCode(c.code), c.slot) << c.code;
}

}  // namespace
