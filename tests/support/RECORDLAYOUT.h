// The record layouts of the practice's data files, written out by hand for
// the tests: every offset (0-based) and width as the office's record
// descriptions fix them, and the field numbers of the library's forms.  The
// programs never read these figures (they find every field by name in the
// library's forms); the tests build their expected bytes from them, and the
// layout test holds the compiled library's forms to them, so a form that
// drifts from the layout fails there and not silently in agreement with
// itself.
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
constexpr int kCodeField = 2, kMeaningField = 3, kFinishesField = 4;
constexpr int kCode = 1, kCodeWidth = 1;
constexpr int kMeaning = 2, kMeaningWidth = 29;
constexpr int kFinishes = 31;  // 'Y': a return given this code is finished
}  // namespace StatusRec

// RETTYPE.DB: return types.
namespace ReturnTypeRec {
constexpr int kLength = 42;
constexpr int kCodeField = 2, kDescriptionField = 3;
constexpr int kCode = 1, kCodeWidth = 6;
constexpr int kDescription = 7, kDescriptionWidth = 35;
}  // namespace ReturnTypeRec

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

namespace InvoiceRecord {

constexpr int kLength = 262;
// The most invoice records INVINP.DB may hold.
constexpr int kMaxInvoices = 50;

// Field numbers of the form "INVINP".
constexpr int kFieldStatus = 1;       // status byte, not used by the main program
constexpr int kFieldDate = 2;         // invoice date
constexpr int kFieldNumber = 3;       // return number, printed as the invoice number
constexpr int kFieldAccount = 4;      // client account number ("Cust Id")
constexpr int kFieldClientName = 5;
constexpr int kFieldDescription = 6;  // description of service
constexpr int kFieldAddedUp = 7;      // amount added up from the time sheets
constexpr int kFieldAmount = 8;       // invoice amount on the service line (calculated)
constexpr int kFieldTermsCode = 9;
constexpr int kFieldTermsText = 10;
constexpr int kFieldTotal = 11;       // invoice total (calculated)
constexpr int kFieldReference = 12;   // the client's reference
constexpr int kFieldRemark = 13;      // the practice's remark
constexpr int kFieldDiscount = 14;    // discount in dollars
constexpr int kFieldCharges = 15;     // other charges in dollars (fees, postage)
constexpr int kFieldTaxRate = 16;     // sales-tax rate in percent
constexpr int kFieldTax = 17;         // sales tax (calculated)
constexpr int kFieldPrinted = 23;     // "P" once printed, else blank
constexpr int kFieldCount = 23;

// Where a field lies in the record.
struct Slot {
    int offset;
    int width;
};
constexpr Slot kStatus{0, 1};
constexpr Slot kDate{1, 2};           // day number, signed 16-bit
constexpr Slot kNumber{3, 4};
constexpr Slot kAccount{7, 4};
constexpr Slot kClientName{11, 27};
constexpr Slot kDescription{38, 24};
constexpr Slot kAddedUp{62, 8};       // IEEE double
constexpr Slot kAmount{70, 8};        // IEEE double
constexpr Slot kTermsCode{78, 1};
constexpr Slot kTermsText{79, 35};
constexpr Slot kTotal{114, 8};        // IEEE double
constexpr Slot kReference{122, 42};
constexpr Slot kRemark{164, 49};
constexpr Slot kDiscount{213, 8};     // IEEE double
constexpr Slot kCharges{221, 8};      // IEEE double
constexpr Slot kTaxRate{229, 4};      // IEEE single
constexpr Slot kTax{233, 8};          // IEEE double
constexpr Slot kReserved{241, 20};    // fields 18 to 22, four bytes each, not used
constexpr Slot kPrinted{261, 1};

// The printed mark.
constexpr char kPrintedMark = 'P';

}  // namespace InvoiceRecord

namespace ReturnRec {
constexpr const char* kForm = "RETINP";
constexpr const char* kDataFile = "RETINP.DB";
constexpr int kLength = 113;

// Field numbers of the form "RETINP".
constexpr int kNumberField = 2;   // return number (also the invoice number)
constexpr int kAccountField = 3;  // client account number
constexpr int kNameField = 4;     // client name, filled from the client

// Byte offsets and widths.
constexpr int kNumber = 1, kNumberWidth = 4;
constexpr int kAccount = 5, kAccountWidth = 4;
constexpr int kName = 9, kNameWidth = 26;
constexpr int kStatus = 40;  // one-character status code
constexpr int kDone = 107;   // the completion date, a day number
// The service text; its first kInvoiceServiceWidth characters are the
// service description printed on the invoice.
constexpr int kService = 41, kServiceWidth = 48, kInvoiceServiceWidth = 24;
}  // namespace ReturnRec

namespace ReturnNumRec {
constexpr const char* kForm = "RETNUM";
constexpr const char* kDataFile = "RETNUM.DB";
constexpr int kLength = 4;       // one record: the last return number given
constexpr int kNumberField = 1;  // its field in the form "RETNUM"
}  // namespace ReturnNumRec

// The client list of the returns command, written when the command starts:
// CLIENT.DB record number (32-bit), four bytes 0, account number, client
// name, sorted by client name.
namespace ReturnIndexRec {
constexpr const char* kFile = "RETINP.NDX";
constexpr int kLength = 38;
constexpr int kRecord = 0, kZero = 4, kAccount = 8, kName = 12;
}  // namespace ReturnIndexRec

// The status-change form; "STATUSCH.DB" keeps a copy of each change saved.
namespace StatusChangeRec {
constexpr const char* kForm = "STATUSCH";
constexpr int kLength = 10;
constexpr int kAccountField = 2;
constexpr int kNumberField = 3;
constexpr int kCodeField = 4;  // the new status code, one character
constexpr int kAccount = 1, kNumber = 5, kCode = 9;
}  // namespace StatusChangeRec

namespace TimeSheetRec {
constexpr const char* kForm = "TIMESH";
constexpr const char* kDataFile = "TIMESH.DB";
constexpr int kLength = 131;

// Field numbers of the form "TIMESH".
constexpr int kEmployeeField = 2;
constexpr int kEmployeeNameField = 3;
constexpr int kWorkDateField = 4;
constexpr int kReturnField = 5;
constexpr int kAccountField = 6;
constexpr int kClientNameField = 7;
constexpr int kWorkCodeField = 8;
constexpr int kWorkDescriptionField = 9;
constexpr int kStatusField = 10;
constexpr int kHoursField = 11;
constexpr int kRateField = 12;     // double real: the billing rate
constexpr int kCommentField = 13;
constexpr int kAmountField = 14;   // calculated: hours x rate
constexpr int kBilledField = 15;
// The fields converted once more when a time sheet is saved.
constexpr int kFirstSavedAgain = kRateField, kLastSavedAgain = kBilledField;

// Byte offsets and widths.
constexpr int kEmployee = 1, kEmployeeWidth = 4;
constexpr int kEmployeeName = 5, kEmployeeNameWidth = 24;
constexpr int kReturn = 31, kReturnWidth = 4;
constexpr int kAccount = 35, kAccountWidth = 4;
constexpr int kClientName = 39, kClientNameWidth = 27;  // 26 characters filled
constexpr int kWorkCode = 66, kWorkCodeWidth = 2;
constexpr int kWorkDescription = 68, kWorkDescriptionWidth = 23;
constexpr int kStatus = 91;
constexpr int kHours = 92;    // single real
constexpr int kRate = 96;     // double real
constexpr int kAmount = 122;  // double real: the amount to invoice
constexpr int kBilled = 130;  // "B" once invoiced, else blank
constexpr char kBilledMark = 'B';
}  // namespace TimeSheetRec

// One entry per time sheet, in record order, rebuilt when the command
// starts: TIMESH.DB record number (32-bit), employee number, return number.
namespace TimeIndexRec {
constexpr const char* kFile = "TIMESH.NDX";
constexpr int kLength = 12;
constexpr int kRecord = 0, kEmployee = 4, kReturn = 8;
}  // namespace TimeIndexRec
