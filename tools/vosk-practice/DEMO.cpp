// The sample data of a demo practice; see DEMO.h for the contract.
//
// The people, firms, streets and numbers are made up: phone numbers are in
// the 555-01xx range and the social security numbers start with 9, which no
// real number does.
#include "DEMO.h"

#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

#include "FIELDVAL.h"
#include "FILES.h"
#include "LOOKUPS.h"
#include "NAMEINDX.h"
#include "QEDITS.h"
#include "QSCALC.h"
#include "RECERROR.h"
#include "RECFILE.h"
#include "RECTYPES.h"
#include "TEXTLIB.h"
#include "TIMING.h"

namespace {

// Thrown by the helpers below and caught in WriteDemoData, which puts its own words before the
// text and a full stop after it. Messages therefore start in the middle of a sentence and end
// without a stop.
struct DemoFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

using Values = std::vector<std::pair<const char*, std::string>>;

// ---- Writing records through the forms --------------------------------------------

// A text as the form editor holds it when a record is started: as wide as
// the field, with the fixed characters of a date, phone, social security
// number or ZIP code in place (an empty date is "  -  -19", as on screen).
void LikeTheEditor(const FieldInfo& field, std::string& text) {
    // Memo and button fields keep their text at its own length; padding a memo would add blanks to
    // the note.
    if (field.FieldType == FieldTypes::Memo || field.FieldType == FieldTypes::Button) return;
    // This cuts as well as pads: a sample text wider than its field loses its end here, without an
    // error.
    text.resize(static_cast<size_t>(std::max(0, DisplayWidth(field))), ' ');
    // Positions count from 1, so put(3, "-") sets text[2]. Characters that would fall behind the
    // end of the text are dropped, which lets a narrow field take part of a pattern.
    auto put = [&](size_t at, const char* what) {
        for (size_t k = 0; what[k] != '\0' && at + k - 1 < text.size(); ++k) text[at + k - 1] = what[k];
    };
    switch (field.FieldType) {
        case FieldTypes::Date:
        case FieldTypes::DateDMY:
            put(3, "-");
            put(6, "-");
            // The century is filled in only where the year's first two places are blank.
            // "06-14-1971" has "19" there already and stays as it is, and a year such as 2024 is
            // not overwritten.
            if (text.size() >= 8 && text[6] == ' ' && text[7] == ' ') put(7, "19");
            break;
        case FieldTypes::Phone: put(1, "("); put(5, ")"); put(10, "-"); break;
        case FieldTypes::SocialSecurity: put(4, "-"); put(7, "-"); break;
        // A five-digit code gets its dash too: "97214" becomes "97214-" followed by blanks, while
        // "97212-4410" does not change.
        case FieldTypes::Zip: put(6, "-"); break;
        default: break;
    }
}

// Loads the library form of a data file and opens the file (and its notes)
// as a data-entry command does.  The file must still be empty.
void OpenTable(RecordForm& form, const std::string& name) {
    // Starting from a fresh form drops whatever an earlier table left in the caller's variable,
    // such as its record count and texts.
    form = RecordForm{};
    form.name = name;
    if (!LoadForm(kAppLibrary, name, form.table, form.strings))
        throw DemoFailure("the library VOSK15.QSL has no form " + name + ", or it could not be loaded");
    // No page is on show: calculated fields are stored, never drawn.
    form.state.PageStart = -1;
    OpenFormFiles(form, name);
    // The demo never adds to existing data, so a second run in the same folder stops here. The
    // file is already open at this point; CloseAllFiles in WriteDemoData closes it.
    if (form.RecordCount != 0) throw DemoFailure(name + ".DB already holds records");
}

// Fills the form with values (every other field empty), stores every field
// as the editor would, works out the calculated fields and appends the
// record.  Returns the record as written.
std::string Append(RecordForm& form, const Values& values) {
    // The form is reused for each record of a table. Without these two lines a field not named in
    // values would keep the text of the record before, and bytes that no field fills would keep
    // old contents.
    for (int i = 1; i <= form.FieldCount(); ++i) form.Text(i).clear();
    form.Buffer().assign(static_cast<size_t>(form.RecordLength()), ' ');
    for (const auto& [name, text] : values) {
        const int field = FieldNamed(form.table, name);
        // A misspelled name in one of the tables of values, or a library form without that field,
        // ends the whole run instead of leaving the field blank unnoticed.
        if (field == 0) throw DemoFailure("the form " + form.name + " has no field " + name);
        form.Text(field) = text;
    }
    // Each field is stored, including those not named in values, because a blank date or phone
    // number still needs its fixed characters in the record.
    for (int i = 1; i <= form.FieldCount(); ++i) {
        LikeTheEditor(form.Field(i), form.Text(i));
        int error = 0;
        StoreField(i, form.strings, form.table, error);
        if (error == -1)
            throw DemoFailure("the form " + form.name + " refused \"" + form.Text(i) + "\" in field " +
                              RTrimText(FieldText8(form.Field(i).FieldName)));
    }
    // This is a second pass because a calculated field can depend on fields that come after it in
    // the form. All inputs have to be stored before the first result is worked out.
    for (int i = 1; i <= form.FieldCount(); ++i) RecalculateFields(form.state, i, form.strings, form.table);
    // Record numbers start at 1. RecordCount moves on only after the write has returned, so a
    // write that throws does not count its record.
    form.CurrentRecord = form.RecordCount + 1;
    WriteFormRecord(form, form.CurrentRecord);
    form.RecordCount = form.CurrentRecord;
    // The caller gets its own copy, which WriteTimeSheets changes without touching the form or the
    // file.
    return form.Buffer();
}

void CloseTable(RecordForm& form) { CloseFormFiles(form); }

// ---- Dates ---------------------------------------------------------------------------

int gToday = 0;
// Negative values lie in the past: Day(-45) is 45 days ago. gToday has to be set first, which
// WriteDemoData does before it writes any file.
std::string Day(int fromToday) { return DaysToDate(gToday + fromToday); }

// A note as the memo editor keeps it: every line ends with the memo break.
std::string MemoText(const char* lines) {
    // The last line gets a break as well, so a note of two lines ends up with two breaks. An empty
    // note stays empty, with no break at all.
    std::string text;
    for (const char* c = lines; *c; ++c) text += *c == '\n' ? kMemoBreak : *c;
    if (!text.empty()) text += kMemoBreak;
    return text;
}

std::string Money(double v) {
    char text[32];
    // Two decimals in each case: 12.5 gives "12.50" and 85 gives "85.00". Hours go through here
    // too, so a quarter of an hour is "0.25".
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

// ---- The practice ----------------------------------------------------------------------

struct Code {
    const char* code;
    const char* text;
    bool finishes = false;  // a status code that marks a return finished
};

// Invoices name their terms by these codes, and WriteInvoices looks up the text here. A code used
// in kInvoices has to be in this list, or the invoice gets an empty terms text.
constexpr Code kTerms[] = {{"1", "Due on receipt"},
                           {"2", "Net 15 days"},
                           {"3", "Net 30 days"},
                           {"4", "2% 10 days, net 30 days"}};

// Only "C" marks a return finished. In kReturns the rows with status "C" are also the ones with a
// done date; keep the two in step when changing a row.
constexpr Code kStatusCodes[] = {{"R", "Papers received"},
                                 {"W", "Work in progress"},
                                 {"M", "Needs more information"},
                                 {"V", "Ready for review"},
                                 {"S", "Waiting for client signature"},
                                 {"F", "Filed, waiting for acceptance"},
                                 {"C", "Completed", true}};

// The type of each row in kReturns has to be one of these codes, since a return refers to its type
// by code.
constexpr Code kReturnTypes[] = {{"1040", "Individual income tax return"},
                                 {"1040X", "Amended individual return"},
                                 {"1041", "Estate or trust income tax"},
                                 {"1065", "Partnership return of income"},
                                 {"1120S", "S corporation income tax"},
                                 {"990", "Exempt organization return"},
                                 {"941", "Quarterly payroll tax return"}};

// The order is significant. Entry k - 1 belongs to work code number k, to column k - 1 of an
// employee's rates and to slot k of the employee record, so a code put in the middle shifts the
// meaning of all three.
constexpr Code kWorkCodes[] = {{"01", "Interview and intake"}, {"02", "Return preparation"},
                               {"03", "Review and signing"},   {"04", "Bookkeeping"},
                               {"05", "Payroll reports"},      {"06", "Tax planning"},
                               {"07", "Notices and letters"},  {"08", "Electronic filing"}};

struct Employee {
    const char* number;
    const char* name;
    const char* address;
    const char* city;
    const char* zip;
    const char* ssn;
    const char* birth;
    // The hire date is September 1 of the current year minus this number, so it moves along with
    // the year in which the demo is made.
    int hiredYearsAgo;
    // A time sheet takes its rate from here with workCode - 1: work code 3 of employee E01 is
    // rates[2], 140 an hour.
    double rates[8];  // by work code 01..08
};

// Rows are referred to in two ways: time sheets use the position (0 is E01), while clients and
// returns use the number as text. Moving a row changes the employee of time sheets but not the
// preparers.
const Employee kEmployees[] = {
    {"E01", "Okafor, Grace", "2210 NE Brazee St", "Portland", "97212-4410", "900-41-2207", "06-14-1971", 14,
     {85, 120, 140, 60, 70, 150, 110, 35}},
    {"E02", "Pham, Daniel", "915 SE Lexington St", "Portland", "97202-1183", "900-62-5518", "11-03-1986", 6,
     {65, 90, 100, 50, 55, 110, 80, 30}},
    {"E03", "Rossi, Claire", "48 Oak Grove Ct", "Milwaukie", "97222-0735", "900-17-9043", "02-27-1992", 3,
     {45, 60, 70, 48, 52, 75, 60, 25}},
};

// Rows for firms, trusts and clubs leave the personal fields as empty strings, not null pointers.
// Append turns each text into a std::string, which must not be built from a null pointer.
struct Client {
    const char* account;
    const char* type;
    const char* name;
    const char* birth;
    const char* ssn;
    const char* spouse;
    const char* spouseBirth;
    const char* spouseSsn;
    const char* address;
    const char* city;
    const char* state;
    const char* zip;
    const char* email;
    const char* filing;
    const char* priorAgi;
    const char* phone;
    const char* phone2;
    const char* preparer;
    const char* occupation;
    int sinceYearsAgo;
    // Counted backwards as a positive number: 12 means twelve days ago. The day fields of Return
    // and TimeSheet carry a sign instead.
    int contactDaysAgo;
    const char* note;
};

// Returns pick their client by position, so 0 is account 1001. Add new clients at the end; a row
// inserted earlier would hand existing returns to other clients.
const Client kClients[] = {
    {"1001", "I", "Alvarez, Maria", "04-12-1979", "900-23-4411", "Alvarez, Jorge", "09-30-1977",
     "900-23-4412", "1827 SE Larch Ave", "Portland", "OR", "97214", "maria.alvarez@example.com", "MJ",
     "118400", "(503) 555-0112", "(503) 555-0113", "E01", "Nurse", 9, 12,
     "Two children in college; ask for the 1098-T forms every year.\nPrefers e-mail to phone calls."},
    {"1002", "I", "Brennan, Thomas", "08-22-1984", "900-35-1290", "", "", "", "44 NW Quimby St",
     "Portland", "OR", "97209", "tbrennan@example.net", "S", "67250", "(503) 555-0127", "", "E02",
     "Electrician", 5, 30, ""},
    {"1003", "B", "Cedar Hollow Bakery", "", "", "", "", "", "3120 N Williams Ave", "Portland", "OR",
     "97227", "office@cedarhollow.example", "", "", "(503) 555-0134", "(503) 555-0135", "E01",
     "Bakery", 7, 5, ""},
    {"1004", "I", "Dawson, Priya", "01-05-1988", "900-48-7731", "Dawson, Eric", "03-18-1986",
     "900-48-7732", "12650 SW Walker Rd", "Beaverton", "OR", "97005", "priya.dawson@example.com", "MJ",
     "142900", "(971) 555-0141", "", "E02", "Engineer", 4, 3, ""},
    {"1005", "I", "Engstrom, Lars", "07-19-1969", "900-51-3068", "", "", "", "275 NE Hood Ave",
     "Gresham", "OR", "97030", "lars.engstrom@example.org", "HH", "58300", "(503) 555-0158", "", "E02",
     "Bus driver", 11, 40, ""},
    {"1006", "P", "Fairview Dental Partners", "", "", "", "", "", "4 Centerpointe Dr, Ste 200",
     "Lake Oswego", "OR", "97035", "office@fairviewdental.example", "", "", "(503) 555-0166",
     "(503) 555-0167", "E01", "Dental practice", 8, 9,
     "Three partners; K-1s go to each partner by mail.\nOffice manager: Linda, ext. 4."},
    {"1007", "I", "Gallagher, Siobhan", "12-01-1993", "900-62-0845", "", "", "", "6015 SE Division St",
     "Portland", "OR", "97206", "siobhan.g@example.com", "S", "49800", "(503) 555-0171", "", "E03",
     "Graphic designer", 2, 2, ""},
    {"1008", "I", "Huang, Wei", "05-23-1975", "900-70-5526", "Huang, Lin", "10-11-1976", "900-70-5527",
     "10840 SW Greenburg Rd", "Tigard", "OR", "97223", "wei.huang@example.net", "MJ", "203500",
     "(503) 555-0182", "(503) 555-0183", "E01", "Pharmacist", 10, 15, ""},
    {"1009", "T", "Ingram Family Trust", "", "", "", "", "", "2300 NW Thurman St", "Portland", "OR",
     "97210", "trustee.ingram@example.org", "", "", "(503) 555-0190", "", "E01", "Family trust", 6, 21,
     "Trustee is Margaret Ingram (daughter).\nBrokerage statements arrive late in March."},
    {"1010", "I", "Jablonski, Anna", "02-14-1958", "900-84-2210", "", "", "", "10520 SE 42nd Ave",
     "Milwaukie", "OR", "97222", "anna.jablonski@example.com", "QW", "38900", "(503) 555-0104", "",
     "E03", "Retired teacher", 12, 7, ""},
    {"1011", "N", "Kestrel Youth Soccer Club", "", "", "", "", "", "PO Box 1187", "Hillsboro", "OR",
     "97123", "treasurer@kestrelfc.example", "", "", "(503) 555-0109", "", "E03", "Youth sports", 3,
     60, ""},
    {"1012", "I", "Lindqvist, Oskar", "09-09-1981", "900-93-6673", "Lindqvist, Freya", "06-02-1983",
     "900-93-6674", "1604 Main St", "Vancouver", "WA", "98660", "oskar.l@example.net", "MS", "88100",
     "(360) 555-0118", "", "E02", "Carpenter", 1, 45, ""},
};

// The client's account and name are not repeated here. WriteReturns, WriteTimeSheets and
// WriteInvoices each fetch them through the client index, which keeps the copies in the three
// files equal.
struct Return {
    int client;  // index into kClients
    const char* type;
    int due;      // days from today
    const char* status;
    bool extended;
    const char* service;
    const char* service2;
    int received;  // days from today
    const char* preparer;
    int done;  // days from today, or 0 while the work goes on
    const char* note;
};

// Because 0 stands for unfinished, a return finished today cannot be entered in the table; use -1
// or earlier.
constexpr int kNotDone = 0;
constexpr int kLastYear = -1;  // tax year: the year before this one

// The position gives the return number: row 0 becomes "0001". Time sheets and invoices also point
// here by position, so a row inserted in the middle renumbers the later returns and moves their
// time and invoices to other work.
const Return kReturns[] = {
    {0, "1040", -45, "C", false, "Federal & state returns", "Itemized, 2 credits", -80,
     "E02", -50, ""},
    {2, "1120S", -30, "C", false, "S corporation return", "Payroll reconciled first", -75, "E01", -32, ""},
    {5, "1065", -20, "C", false, "Partnership return, K-1s", "Three partners", -70, "E01", -22, ""},
    {1, "1040", -10, "F", false, "Federal & state returns", "", -40, "E02", kNotDone, ""},
    {3, "1040", -5, "M", true, "Federal & state returns", "New rental property", -35,
     "E02", kNotDone,
     "Missing: the closing statement of the rental purchase\nand the 1098 for the new mortgage.\n"
     "Called twice; client promised to bring them."},
    {8, "1041", -2, "W", false, "Trust return and K-1s", "Brokerage 1099s received", -30, "E01", kNotDone,
     ""},
    {4, "1040", -1, "V", false, "Federal & state returns", "", -28, "E02", kNotDone, ""},
    {6, "1040", 0, "W", false, "Federal & state returns", "First year on Sched. C", -21, "E03",
     kNotDone, ""},
    {7, "1040", 2, "M", false, "Federal & state returns", "Foreign account (FBAR)", -25, "E01",
     kNotDone, "Waiting for the year-end statement of the\naccount abroad (needed for the FBAR)."},
    {9, "1040", 4, "S", false, "Federal & state returns", "", -26, "E03", kNotDone, ""},
    {10, "990", 6, "W", false, "Exempt organization return", "Short form if possible", -19, "E03",
     kNotDone, ""},
    {11, "1040", 8, "R", false, "Federal & state returns", "WA resident, OR wages", -9,
     "E02", kNotDone, ""},
    {0, "1040X", 10, "W", false, "Amended federal return", "Missed education credit", -14, "E01",
     kNotDone, ""},
    {2, "941", 12, "R", false, "Quarterly payroll return", "", -6, "E03", kNotDone, ""},
    {5, "941", 13, "W", false, "Quarterly payroll return", "", -8, "E03", kNotDone, ""},
    {3, "1040X", 18, "R", false, "Amended federal return", "Corrected 1099-B", -4, "E02", kNotDone, ""},
    {1, "941", 25, "R", false, "Quarterly payroll return", "Household employee", -3, "E02", kNotDone, ""},
    {7, "1040", 40, "R", true, "Federal & state returns", "Extension filed", -12, "E01", kNotDone, ""},
    {4, "1040", 60, "R", false, "Estimated tax vouchers", "Next year's estimates", -2, "E02", kNotDone,
     ""},
    {8, "1041", 75, "R", false, "Trust return, final year", "", -1, "E01", kNotDone, ""},
};

// The two indexes count from 0 but workCode counts from 1. The client, the status and the hourly
// rate are not listed; they follow from the return and the employee.
struct TimeSheet {
    int ret;  // index into kReturns
    int employee;
    int workCode;  // 1..8
    double hours;
    int workDay;  // days from today
    const char* comment;
};

const TimeSheet kTimeSheets[] = {
    {0, 1, 1, 1.0, -79, "Papers, interview"},  {0, 1, 2, 3.5, -60, ""},
    {0, 0, 3, 0.75, -52, "Signed at office"}, {0, 1, 8, 0.25, -50, ""},
    {1, 2, 4, 6.0, -70, "Year-end books"},  {1, 0, 2, 5.0, -40, ""},
    {1, 0, 3, 1.0, -33, ""},                      {2, 0, 2, 4.5, -30, "K-1s, 3 partners"},
    {2, 2, 4, 3.0, -60, ""},                      {3, 1, 1, 0.5, -39, ""},
    {3, 1, 2, 2.5, -20, ""},                      {3, 1, 8, 0.25, -11, ""},
    {4, 1, 1, 1.0, -34, ""},                      {4, 0, 7, 0.5, -8, "Letter re papers"},
    {5, 0, 2, 3.0, -10, ""},                      {6, 1, 2, 2.75, -6, ""},
    {7, 1, 1, 0.75, -20, ""},                     {7, 1, 2, 1.5, -3, "Schedule C"},
    {8, 0, 1, 1.0, -24, ""},                      {9, 1, 2, 3.0, -9, ""},
    {9, 0, 3, 0.5, -2, ""},                       {10, 2, 4, 4.0, -15, "Receipts sorted"},
    {10, 0, 2, 2.0, -5, ""},                      {12, 0, 6, 1.5, -7, ""},
    {14, 2, 5, 2.0, -4, ""},
};

// Use one invoice per return. Its amount is taken from all time sheets of the return, and the list
// of unbilled sheets is not reduced afterwards, so a second invoice would bill the same time
// again.
struct Invoice {
    int ret;  // index into kReturns
    // Counted from the done date, or from the due date while the return is unfinished.
    int dayAfterDone;
    const char* terms;
    const char* reference;
    const char* remark;
    double discount, charges;
    bool printed;
};

// The first three rows bill finished returns. The last one bills return 3, which is filed but has
// no done date, and so shows the case dated by the due date.
const Invoice kInvoices[] = {
    {0, 1, "2", "", "Thank you for your business.", 0, 0, true},
    {1, 1, "3", "PO 2231", "", 50, 12.5, true},
    {2, 1, "3", "", "K-1s mailed to each partner.", 0, 18, false},
    {3, 0, "1", "", "Returns accepted; copies enclosed.", 0, 0, false},
};

std::string ReturnNumber(int index) {
    char text[16];
    // Index 0 gives "0001" and index 19 gives "0020". The leading zeros have to be the same in
    // each file, since the number is stored and compared as text.
    std::snprintf(text, sizeof text, "%04d", index + 1);
    return text;
}

// k runs from 1 to 8 and is not checked; 0 would read in front of the table.
std::string WorkCode(int k) { return kWorkCodes[k - 1].code; }

// ---- The files ----------------------------------------------------------------------------

void WriteCompany() {
    RecordForm f;
    OpenTable(f, "COMPINF");
    Append(f, {{"NAME", "Harborview Tax & Bookkeeping"},
               {"NAME2", "412 SW Alder Street, Suite 3"},
               {"CITY", "Portland"},
               {"STATE", "OR"},
               {"ZIP", "97205"},
               {"PHONE", "5035550140"},
               {"FAX", "5035550149"}});
    CloseTable(f);
}

// The array's size is taken from its type, so a code added to a table is written and counted
// without further changes. N can serve as the count because Append throws if a record fails.
template <size_t N>
int WriteCodes(const char* file, const char* textField, const Code (&codes)[N]) {
    RecordForm f;
    OpenTable(f, file);
    for (const Code& c : codes) {
        Values v{{"CODE", c.code}, {textField, c.text}};
        // The finishing mark is passed for STATUS alone, because Append refuses a field name that
        // the form does not have.
        if (std::string_view(file) == "STATUS") v.push_back({"FINISHES", c.finishes ? "Y" : "N"});
        Append(f, v);
    }
    CloseTable(f);
    return static_cast<int>(N);
}

void WriteEmployees(DemoCounts& counts) {
    int year = 0, month = 0, day = 0;
    Today(year, month, day);
    RecordForm f;
    OpenTable(f, "EMPLOY");
    for (const Employee& e : kEmployees) {
        char hired[16];
        // Only the year of today's date is used. The buffer has room to spare for the ten
        // characters of a date.
        std::snprintf(hired, sizeof hired, "%02d-%02d-%04d", 9, 1, year - e.hiredYearsAgo);
        Values v{{"EMPNO", e.number}, {"HIRED", hired},    {"NAME", e.name},   {"ADDRESS", e.address},
                 {"CITY", e.city},    {"STATE", "OR"},     {"ZIP", e.zip},     {"SSN", e.ssn},
                 {"BIRTH", e.birth}};
        // Values keeps bare pointers to the field names, so the names must outlive v. These
        // literals do; names put together in a local buffer inside the loop would not.
        static const char* const kRate[] = {"RATE1", "RATE2", "RATE3", "RATE4",
                                            "RATE5", "RATE6", "RATE7", "RATE8"};
        static const char* const kDesc[] = {"DESC1", "DESC2", "DESC3", "DESC4",
                                            "DESC5", "DESC6", "DESC7", "DESC8"};
        static const char* const kCode[] = {"CODE1", "CODE2", "CODE3", "CODE4",
                                            "CODE5", "CODE6", "CODE7", "CODE8"};
        // Rate, description and code of one slot share k. All the arrays used here hold eight
        // entries, so kSlots must not be larger than eight.
        for (int k = 1; k <= EmployeeFields::kSlots; ++k) {
            v.push_back({kRate[k - 1], Money(e.rates[k - 1])});
            v.push_back({kDesc[k - 1], kWorkCodes[k - 1].text});
            v.push_back({kCode[k - 1], WorkCode(k)});
        }
        Append(f, v);
        ++counts.employees;
    }
    // EMPLOY.NDX as the employee command writes it.
    const EmployeeFields fields = EmployeeFields::From(f.table);
    NameIndex index;
    // The entries are read back from the records just written, so this has to come after the last
    // Append and before CloseTable.
    ReadNameEntries(index, f.data, fields.number, fields.name);
    RebuildNameIndex(index, OpenWrittenFile("EMPLOY.NDX", kNameEntryBytes));
    CloseTable(f);
}

void WriteClients(DemoCounts& counts) {
    int year = 0, month = 0, day = 0;
    Today(year, month, day);
    RecordForm f;
    OpenTable(f, "CLIENT");
    for (const Client& c : kClients) {
        char since[16];
        // Client dates are all February 15, as many years back as the row says; 9 gives that day
        // nine years before the current year.
        std::snprintf(since, sizeof since, "%02d-%02d-%04d", 2, 15, year - c.sinceYearsAgo);
        Append(f, {{"SINCE", since},
                   {"ACCOUNT", c.account},
                   {"CTYPE", c.type},
                   {"NAME", c.name},
                   {"BIRTH", c.birth},
                   {"SSN", c.ssn},
                   {"SPOUSE", c.spouse},
                   {"SPBIRTH", c.spouseBirth},
                   {"SPSSN", c.spouseSsn},
                   {"ADDRESS", c.address},
                   {"CITY", c.city},
                   {"STATE", c.state},
                   {"ZIP", c.zip},
                   {"EMAIL", c.email},
                   {"FILING", c.filing},
                   {"PRIORAGI", c.priorAgi},
                   {"PHONE", c.phone},
                   {"PHONE2", c.phone2},
                   {"CONTACT", Day(-c.contactDaysAgo)},
                   {"PREPARER", c.preparer},
                   {"NOTES", MemoText(c.note)},
                   {"OCCUP", c.occupation}});
        ++counts.clients;
        // An empty note is not counted, in line with MemoText, which adds no break to it.
        if (*c.note) ++counts.notes;
    }
    // CLIENT.NDX as the client command writes it at its start, and
    // RETINP.NDX as the returns command does: the same list sorted by name,
    // with four bytes 0 after the record number.
    const ClientFields fields = ClientFields::From(f.table);
    NameIndex index;
    // One list filled from the open client file serves both indexes, so their record numbers refer
    // to the same clients.
    ReadNameEntries(index, f.data, fields.account, fields.name);
    RebuildNameIndex(index, OpenWrittenFile("CLIENT.NDX", kNameEntryBytes));
    WriteReturnIndex(index, OpenWrittenFile(kReturnIndexFile, kReturnIndexBytes));
    CloseTable(f);
}

void WriteReturns(DemoCounts& counts) {
    int year = 0, month = 0, day = 0;
    Today(year, month, day);
    RecordForm f;
    OpenTable(f, ReturnFields::kForm);
    for (size_t i = 0; i < std::size(kReturns); ++i) {
        const Return& r = kReturns[i];
        const Client& c = kClients[r.client];
        // The tax year is the current year minus one. An unfinished return passes an empty DONE,
        // which LikeTheEditor turns into a blank date with its dashes.
        Append(f, {{"RETNO", ReturnNumber(static_cast<int>(i))},
                   {"ACCOUNT", c.account},
                   {"NAME", c.name},
                   {"TAXYEAR", std::to_string(year + kLastYear)},
                   {"DUEDATE", Day(r.due)},
                   {"EXTEND", r.extended ? "Y" : "N"},
                   {"RSTATUS", r.status},
                   {"SERVICE", r.service},
                   {"SERVICE2", r.service2},
                   {"RECEIVED", Day(r.received)},
                   {"RETTYPE", r.type},
                   {"PREPARER", r.preparer},
                   {"DONE", r.done != kNotDone ? Day(r.done) : std::string()},
                   {"NOTES", MemoText(r.note)}});
        ++counts.returns;
        if (*r.note) ++counts.notes;
    }
    CloseTable(f);
    RecordForm counter;
    OpenTable(counter, ReturnCounterFields::kForm);
    // The counter holds the last number given out. With the twenty rows of kReturns that is index
    // 19, "0020", and it follows by itself when rows are added.
    Append(counter, {{"LASTNO", ReturnNumber(static_cast<int>(std::size(kReturns)) - 1)}});
    CloseTable(counter);
}

// Asks the sample table, not the invoice file, since the time sheets are written with their marks
// before any invoice exists.
bool Invoiced(int ret) {
    for (const Invoice& inv : kInvoices)
        if (inv.ret == ret) return true;
    return false;
}

// Writes the time sheets; unbilled holds each one as it was before any
// invoice marked it, for adding up the invoices.
void WriteTimeSheets(DemoCounts& counts, std::vector<std::string>& unbilled) {
    RecordForm f;
    OpenTable(f, TimeSheetFields::kForm);
    const TimeSheetFields fields = TimeSheetFields::From(f.table);
    for (const TimeSheet& t : kTimeSheets) {
        const Return& r = kReturns[t.ret];
        const Client& c = kClients[r.client];
        const Employee& e = kEmployees[t.employee];
        // The mark goes to all sheets of an invoiced return, so the sheets on file agree with the
        // invoices written afterwards. Of the 25 sheets, the 12 of returns 0 to 3 are billed.
        const bool billed = Invoiced(t.ret);
        std::string record = Append(f, {{"EMPNO", e.number},
                                        {"EMPNAME", e.name},
                                        {"WORKDATE", Day(t.workDay)},
                                        {"RETNO", ReturnNumber(t.ret)},
                                        {"ACCOUNT", c.account},
                                        {"CLIENT", c.name},
                                        {"WORKCODE", WorkCode(t.workCode)},
                                        {"WORKDESC", kWorkCodes[t.workCode - 1].text},
                                        {"RSTATUS", r.status},
                                        {"HOURS", Money(t.hours)},
                                        {"RATE", Money(e.rates[t.workCode - 1])},
                                        {"COMMENT", t.comment},
                                        {"BILLED", billed ? "B" : ""}});
        // The file already holds the record with its "B"; only this copy is blanked. WriteInvoices
        // passes these copies to UnbilledTime, which has to see the time as not yet billed.
        PutMark(record, fields.billed, ' ');
        unbilled.push_back(record);
        ++counts.timeSheets;
        if (billed) ++counts.billedTimeSheets;
    }
    // TIMESH.NDX as the time-sheet command writes it at its start.
    std::vector<std::string> index;
    // Billed and unbilled sheets alike get an entry, numbered from 1 as the records are. Employee
    // and return number are taken from the stored record, so they have the form they have on file.
    for (int32_t i = 1; i <= f.RecordCount; ++i) {
        const std::string sheet = ReadWholeRecord(f.data, i);
        index.push_back(TimeIndexEntry(i, TextOf(sheet, fields.employee), TextOf(sheet, fields.number)));
    }
    RewriteIndexFile(OpenWrittenFile(kTimeIndexFile, kTimeIndexBytes), index);
    CloseTable(f);
}

// Has to run after WriteTimeSheets, which fills unbilled; with an empty list there would be no
// time to bill.
void WriteInvoices(DemoCounts& counts, const std::vector<std::string>& unbilled) {
    RecordForm f;
    OpenTable(f, InvoiceFields::kForm);
    const ReturnFields returnFields = ReturnFields::Load();
    // The copies in unbilled are raw records, and this layout tells UnbilledTime where their
    // fields lie.
    const TimeSheetFields sheetFields = TimeSheetFields::Load();
    for (const Invoice& inv : kInvoices) {
        const Return& r = kReturns[inv.ret];
        const Client& c = kClients[r.client];
        const std::string number = ReturnNumber(inv.ret);
        // Return 0 was done 50 days ago, so its invoice is dated -50 + 1, 49 days ago. Return 3 is
        // not done and was due 10 days ago, so its invoice carries that date.
        const int when = (r.done != kNotDone ? r.done : r.due) + inv.dayAfterDone;
        const char* termsText = "";
        for (const Code& t : kTerms)
            if (std::strcmp(t.code, inv.terms) == 0) termsText = t.text;
        std::string service = r.service;
        // The text is cut to the width it has in the return record, so the invoice shows what the
        // return file can hold. A shorter text is not padded here.
        service.resize(std::min<size_t>(service.size(), static_cast<size_t>(returnFields.service.width)));
        Append(f, {{"INVDATE", Day(when)},
                   {"RETURN", number},
                   {"ACCOUNT", c.account},
                   {"CLIENT", c.name},
                   {"SERVICE", service},
                   {"BILLED", Money(UnbilledTime(unbilled, sheetFields, number))},
                   {"TERMS", inv.terms},
                   {"TERMSTXT", termsText},
                   {"REF", inv.reference},
                   {"REMARK", inv.remark},
                   {"DISCOUNT", Money(inv.discount)},
                   {"CHARGES", Money(inv.charges)},
                   {"TAXRATE", "0"},
                   {"PRINTED", inv.printed ? "P" : ""}});
        ++counts.invoices;
        if (inv.printed) ++counts.printedInvoices;
    }
    CloseTable(f);
}

}  // namespace

// On failure, files written before the error stay in dir, and counts tells how far the records
// got. The current folder is changed for the whole process while this runs.
bool WriteDemoData(const std::string& dir, DemoCounts& counts, std::string& error) {
    counts = DemoCounts{};
    char here[4096];
    // The starting folder has to be known before the change below, or there would be no way back
    // at the end.
    if (::getcwd(here, sizeof here) == nullptr) {
        error = std::string("Could not tell the current folder: ") + std::strerror(errno) + ".";
        return false;
    }
    // The record code works on names in the current folder, as the programs do.
    if (::chdir(dir.c_str()) != 0) {
        error = "Could not enter the folder " + dir + ": " + std::strerror(errno) + ".";
        return false;
    }
    bool ok = true;
    try {
        // The day is fixed once for all offsets, so dates made with Day keep their distances even
        // if midnight passes during the run.
        gToday = DateToDays(DateText());
        WriteCompany();
        counts.terms = WriteCodes("INVTERM", "TERMS", kTerms);
        counts.statusCodes = WriteCodes("STATUS", "MEANING", kStatusCodes);
        counts.returnTypes = WriteCodes("RETTYPE", "DESCR", kReturnTypes);
        counts.workCodes = WriteCodes("WORKCO", "DESCR", kWorkCodes);
        WriteEmployees(counts);
        WriteClients(counts);
        WriteReturns(counts);
        std::vector<std::string> unbilled;
        // Time sheets come before invoices because they supply the unbilled records. The earlier
        // steps take their references from the tables above, not from each other's files.
        WriteTimeSheets(counts, unbilled);
        WriteInvoices(counts, unbilled);
    } catch (const VoskError& e) {
        error = "The demo data could not be written (file error " + std::to_string(e.number) + ", " +
                std::strerror(errno) + ").";
        ok = false;
    } catch (const DemoFailure& e) {
        error = std::string("The demo data could not be written: ") + e.what() + ".";
        ok = false;
    }
    // Runs after success and failure alike. When an exception skips a CloseTable, this is what
    // closes that table's files.
    CloseAllFiles();
    SetDosError(0);
    // The current folder is restored in either case, but a failure here is reported only if
    // nothing went wrong before, so the first error is the one the caller sees.
    if (::chdir(here) != 0 && ok) {
        error = std::string("Could not go back to the folder ") + here + ".";
        ok = false;
    }
    return ok;
}
