// The client record (CLIENT.DB, notes in CLIENT.NOT): field numbers of the
// form CLIENT and byte offsets (0-based) in the record.  library/forms/
// client.form fixes the same positions (its "pos" options are these offsets
// plus 1).
#pragma once

namespace ClientRec {
constexpr int kLength = 215;
constexpr int kFields = 23;
// Field numbers.
constexpr int kSinceField = 2, kAccountField = 3, kTypeField = 4, kNameField = 5, kBirthField = 6,
              kSsnField = 7, kSpouseField = 8, kSpouseBirthField = 9, kSpouseSsnField = 10,
              kAddressField = 11, kCityField = 12, kStateField = 13, kZipField = 14,
              kEmailField = 15, kFilingField = 16, kPriorAgiField = 17, kPhoneField = 18,
              kPhone2Field = 19, kContactField = 20, kPreparerField = 21, kNotesField = 22,
              kOccupationField = 23;
// Offsets and widths.  Dates are 16-bit day numbers; SSNs and phones are
// their digits without separators.
constexpr int kSince = 1;                       // date
constexpr int kAccount = 3, kAccountWidth = 4;  // the unique code
constexpr int kType = 7;                        // one character
constexpr int kName = 8, kNameWidth = 26;
constexpr int kBirth = 34;  // date
constexpr int kSsn = 36, kSsnWidth = 9;
constexpr int kSpouse = 45, kSpouseWidth = 26;
constexpr int kSpouseBirth = 71;  // date
constexpr int kSpouseSsn = 73;
constexpr int kAddress = 82, kAddressWidth = 28;
constexpr int kCity = 110, kCityWidth = 13;
constexpr int kState = 123, kStateWidth = 2;
constexpr int kZip = 125, kZipWidth = 5;
constexpr int kEmail = 130, kEmailWidth = 30;
constexpr int kFiling = 160, kFilingWidth = 2;
constexpr int kPriorAgi = 162, kPriorAgiWidth = 7;
constexpr int kPhone = 169, kPhoneWidth = 10;
constexpr int kPhone2 = 179;
constexpr int kContact = 189;  // date
constexpr int kPreparer = 191, kPreparerWidth = 4;
constexpr int kNotes = 195;  // 32-bit position of the note in CLIENT.NOT, 0 none
constexpr int kOccupation = 199, kOccupationWidth = 16;
}  // namespace ClientRec
