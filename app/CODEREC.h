// The records of the code tables and of the company information: field
// numbers of their forms and byte offsets (0-based) in their records.  The
// forms under library/forms fix the same positions; the commands of every
// module read these records through these constants.
#pragma once

// COMPINF.DB: one record, no status byte.
namespace CompanyRec {
constexpr int kLength = 115;
constexpr int kNameField = 1, kName2Field = 2, kCityField = 3, kStateField = 4, kZipField = 5,
              kPhoneField = 6, kFaxField = 7, kFields = 7;
constexpr int kName = 0, kNameWidth = 30;
constexpr int kName2 = 30, kName2Width = 30;
constexpr int kCity = 60, kCityWidth = 20;
constexpr int kState = 80, kStateWidth = 2;
constexpr int kZip = 82, kZipWidth = 5;
constexpr int kPhone = 87, kPhoneWidth = 14;  // characters 1-10: area code, exchange, number
constexpr int kFax = 101, kFaxWidth = 14;
}  // namespace CompanyRec

// INVTERM.DB: invoice terms.
namespace TermsRec {
constexpr int kLength = 37;
constexpr int kCodeField = 2, kTextField = 3;
constexpr int kCode = 1, kCodeWidth = 1;
constexpr int kText = 2, kTextWidth = 35;
}  // namespace TermsRec

// WORKCO.DB: work codes "01" to "08"; at most 8 records.
namespace WorkCodeRec {
constexpr int kLength = 26;
constexpr int kMostCodes = 8;
constexpr int kCodeField = 2, kDescriptionField = 3;
constexpr int kCode = 1, kCodeWidth = 2;
constexpr int kDescription = 3, kDescriptionWidth = 23;
}  // namespace WorkCodeRec

// STATUS.DB: status codes of returns.
namespace StatusRec {
constexpr int kLength = 32;
constexpr int kCodeField = 2, kMeaningField = 3;
constexpr int kCode = 1, kCodeWidth = 1;
constexpr int kMeaning = 2, kMeaningWidth = 30;
}  // namespace StatusRec

// RETTYPE.DB: return types.
namespace ReturnTypeRec {
constexpr int kLength = 42;
constexpr int kCodeField = 2, kDescriptionField = 3;
constexpr int kCode = 1, kCodeWidth = 6;
constexpr int kDescription = 7, kDescriptionWidth = 35;
}  // namespace ReturnTypeRec
