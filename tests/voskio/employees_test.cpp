// The employees command, run headless, with EMPLOY.DB checked byte for
// byte: the work codes of the rate slots, duplicate employee numbers, the
// look-up and the rates it shows.
#include <gtest/gtest.h>

#include <cstring>

#include "../support/RECORDLAYOUT.h"
#include "PROGRAM.h"

namespace {

using namespace EmployRec;

std::string Double(double d) {
    std::string b(8, '\0');
    std::memcpy(b.data(), &d, 8);
    return b;
}

const std::string kBlankDouble = "\xE2\xFF\xFF\xFF\xFF\xFF\xEF\xFF";

// An employee record with its slots given as (rate, description, code);
// a rate below 0 is the empty value.
std::string Employee(const std::string& number, const std::string& name,
                     const std::vector<std::tuple<double, std::string, std::string>>& slots) {
    std::string r(kLength, ' ');
    auto put = [&](int at, const std::string& s) { r.replace(static_cast<size_t>(at), s.size(), s); };
    put(kNumber, Pad(number, 4));
    put(kHired, Le16(-32767));
    put(kName, Pad(name, 24));
    put(kBirth, Le16(-32767));
    put(kLeft, Le16(-32767));
    for (int k = 1; k <= kSlots; ++k) {
        double rate = -1;
        std::string desc, code;
        if (static_cast<size_t>(k) <= slots.size()) std::tie(rate, desc, code) = slots[static_cast<size_t>(k - 1)];
        put(Rate(k), rate < 0 ? kBlankDouble : Double(rate));
        put(Description(k), Pad(desc, 25));
        put(WorkCode(k), Pad(code, 2));
    }
    return r;
}

const std::string kWorkCodes = " 03" + Pad("Tax preparation", 23) + " 05" + Pad("Bookkeeping", 23);

TEST(Employees, WorkCodesFillTheirDescriptionAndNumbersMustBeNew) {
    Program p;
    p.Write("WORKCO.DB", kWorkCodes);
    const std::string adams = Employee("E1", "Adams, Ann", {{50, "Tax preparation", "03"}});
    p.Write("EMPLOY.DB", adams);
    // "E1" is on file ("EMPEX"); " E1" (a leading blank) is not.  Slot 1
    // gets code 03 and its description; slot 2's code 09 is unknown
    // ("NOWCO") and becomes one blank.
    p.Run(std::string(kEmployeesItem) + "E1{Tab}{Snap}O E1{Tab}{Tab}baker, bob" +
          "{Tab}{Tab}{Tab}{Tab}{Tab}{Tab}{Tab}{Tab}45{Tab}{Tab}03" + "30{Tab}{Tab}09{Snap}O{F3}{Esc}");
    ASSERT_GE(p.snaps.size(), 2u);
    EXPECT_TRUE(p.Shows(0, "Employee number in use"));
    EXPECT_TRUE(p.Shows(1, "Unknown work code"));
    EXPECT_EQ(p.bells, 2);
    std::string data = p.Read("EMPLOY.DB");
    ASSERT_EQ(data.size(), 2u * kLength);
    EXPECT_EQ(data.substr(0, kLength), adams);
    EXPECT_EQ(testkit::Hex(data.substr(kLength)),
              testkit::Hex(Employee(" E1", "Baker, Bob", {{45, "Tax preparation", "03"}, {30, "", " "}})));
    EXPECT_EQ(p.Read("EMPLOY.NDX"),
              Le32(1) + "E1  " + Pad("Adams, Ann", 26) + Le32(2) + " E1 " + Pad("Baker, Bob", 26));
}

TEST(Employees, ANumberThatDiffersOnlyInTrailingBlanksIsADuplicate) {
    Program p;
    p.Write("EMPLOY.DB", Employee("E1", "Adams, Ann", {}));
    p.Run(std::string(kEmployeesItem) + "E1  {Snap}");
    ASSERT_GE(p.snaps.size(), 1u);
    EXPECT_TRUE(p.Shows(0, "Employee number in use"));
}

TEST(Employees, TheLookUpShowsEveryRateSlotAsStored) {
    Program p;
    p.Write("WORKCO.DB", kWorkCodes);
    p.Write("EMPLOY.DB", Employee("E1", "Adams, Ann", {{50, "Tax preparation", "03"}, {0, "Old work", "05"}}));
    p.Run(std::string(kEmployeesItem) + "{F5}{Enter}{Snap}{Esc}");
    ASSERT_GE(p.snaps.size(), 1u);
    const testkit::Snap& s = p.snaps[0];
    EXPECT_EQ(s.Text(4, 20, 4), "E1  ");
    EXPECT_EQ(s.Text(5, 19, 10), "Adams, Ann");
    EXPECT_EQ(testkit::Trim(s.Text(12, 12, 10)), "$50.00");
    EXPECT_EQ(s.Text(12, 24, 15), "Tax preparation");
    EXPECT_EQ(s.Text(12, 52, 2), "03");
    // A slot whose rate is 0 keeps its rate, work and code as stored, so
    // that saving the employee back changes nothing in it.
    EXPECT_EQ(testkit::Trim(s.Text(13, 12, 10)), "$0.00");
    EXPECT_EQ(testkit::Trim(s.Text(13, 24, 25)), "Old work");
    EXPECT_EQ(testkit::Trim(s.Text(13, 52, 2)), "05");
}

}  // namespace
