// The employee record (EMPLOY.DB): field numbers of the form EMPLOY and byte
// offsets (0-based) in the record.  library/forms/employ.form fixes the same
// positions.
#pragma once

namespace EmployRec {
constexpr int kLength = 374;
constexpr int kFields = 35;
constexpr int kSlots = 8;
// Field numbers.
constexpr int kNumberField = 2, kHiredField = 3, kNameField = 4, kAddressField = 5, kCityField = 6,
              kStateField = 7, kZipField = 8, kSsnField = 9, kBirthField = 10, kLeftField = 11;
// Slot k = 1..8: its rate, description and work code fields.
constexpr int RateField(int k) { return 12 + 3 * (k - 1); }
constexpr int DescriptionField(int k) { return 13 + 3 * (k - 1); }
constexpr int WorkCodeField(int k) { return 14 + 3 * (k - 1); }
// Offsets and widths.
constexpr int kNumber = 1, kNumberWidth = 4;
constexpr int kHired = 5;  // date
constexpr int kName = 7, kNameWidth = 24;
constexpr int kAddress = 31, kAddressWidth = 25;
constexpr int kCity = 56, kCityWidth = 14;
constexpr int kState = 70, kStateWidth = 2;
constexpr int kZip = 72, kZipWidth = 9;
constexpr int kSsn = 81, kSsnWidth = 9;
constexpr int kBirth = 90;  // date
constexpr int kLeft = 92;   // date
constexpr int Rate(int k) { return 94 + 35 * (k - 1); }         // double
constexpr int Description(int k) { return 102 + 35 * (k - 1); }  // 25 characters
constexpr int WorkCode(int k) { return 127 + 35 * (k - 1); }     // 2 characters
constexpr int kDescriptionWidth = 25, kWorkCodeWidth = 2;
}  // namespace EmployRec
