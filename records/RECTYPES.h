// The records of the practice's data files, one type per file, with every
// field the programs read or write found by name in the file's library form.
//
// Each layout is made (From) from a loaded form's table (the form a command has
// open) or loaded (Load) from the application library by its form name.  A form
// that lacks a field the programs need is a damaged library (VoskError
// FileNotFound naming the field); nothing here writes down a position.
#pragma once
#include <string>

#include "FORMTYPES.h"
#include "RECFORM.h"

// CLIENT.DB, notes in CLIENT.NOT.
struct ClientFields {
    static constexpr const char* kForm = "CLIENT";
    int length = 0;
    Field since, account, type, name, birth, ssn, spouse, spouseBirth, spouseSsn, address, city, state, zip,
        email, filing, priorAgi, phone, phone2, contact, preparer, notes, occupation;
    static ClientFields From(const FieldTable& table);
    static ClientFields Load(const std::string& library = kAppLibrary);
};

// EMPLOY.DB: the person and eight billing-rate slots (rate, description,
// work code); slot k is element k - 1.
struct EmployeeFields {
    static constexpr const char* kForm = "EMPLOY";
    static constexpr int kSlots = 8;
    int length = 0;
    Field number, hired, name, address, city, state, zip, ssn, birth, ended;
    Field rate[kSlots], description[kSlots], workCode[kSlots];
    static EmployeeFields From(const FieldTable& table);
    static EmployeeFields Load(const std::string& library = kAppLibrary);
};

// RETINP.DB, notes in RETINP.NOT.  service is the description of service
// that invoices print.
struct ReturnFields {
    static constexpr const char* kForm = "RETINP";
    int length = 0;
    Field number, account, name, status, service, returnType, preparer, done;
    static ReturnFields From(const FieldTable& table);
    static ReturnFields Load(const std::string& library = kAppLibrary);
};

// RETNUM.DB: one record, the last return number given.
struct ReturnCounterFields {
    static constexpr const char* kForm = "RETNUM";
    int length = 0;
    Field last;
    static ReturnCounterFields From(const FieldTable& table);
    static ReturnCounterFields Load(const std::string& library = kAppLibrary);
};

// STATUSCH.DB: a copy of each status change.
struct StatusChangeFields {
    static constexpr const char* kForm = "STATUSCH";
    int length = 0;
    Field account, number, code;
    static StatusChangeFields From(const FieldTable& table);
    static StatusChangeFields Load(const std::string& library = kAppLibrary);
};

// STATUS.DB: a return's status code, what it means, and whether a return
// given the code is finished (finishes holds kFinishesMark).
struct StatusCodeFields {
    static constexpr const char* kForm = "STATUS";
    static constexpr char kFinishesMark = 'Y';
    int length = 0;
    Field code, meaning, finishes;
    static StatusCodeFields From(const FieldTable& table);
    static StatusCodeFields Load(const std::string& library = kAppLibrary);
};

// TIMESH.DB.  billed holds kBilledMark once the time is invoiced.
struct TimeSheetFields {
    static constexpr const char* kForm = "TIMESH";
    static constexpr char kBilledMark = 'B';
    int length = 0;
    Field employee, employeeName, workDate, number, account, clientName, workCode, workDescription, status,
        hours, rate, comment, amount, billed;
    static TimeSheetFields From(const FieldTable& table);
    static TimeSheetFields Load(const std::string& library = kAppLibrary);
};

// INVINP.DB.  addedUp is the sum of the time sheets, amount the invoice
// amount on the service line; printed holds kPrintedMark once printed.
struct InvoiceFields {
    static constexpr const char* kForm = "INVINP";
    static constexpr char kPrintedMark = 'P';
    int length = 0;
    Field date, number, account, clientName, description, addedUp, amount, termsCode, termsText, total,
        reference, remark, discount, charges, taxRate, tax, printed;
    static InvoiceFields From(const FieldTable& table);
    static InvoiceFields Load(const std::string& library = kAppLibrary);
};

// COMPINF.DB: one record, no status byte.
struct CompanyFields {
    static constexpr const char* kForm = "COMPINF";
    int length = 0;
    Field name, name2, city, state, zip, phone, fax;
    static CompanyFields From(const FieldTable& table);
    static CompanyFields Load(const std::string& library = kAppLibrary);
};

// A code table (INVTERM, STATUS, RETTYPE, WORKCO): its code and what the
// code means.
struct CodeTableFields {
    std::string form;
    int length = 0;
    Field code, text;
    static CodeTableFields From(const std::string& form, const FieldTable& table);
    static CodeTableFields Load(const std::string& form, const std::string& library = kAppLibrary);
};
inline constexpr const char* kTermsForm = "INVTERM";
inline constexpr const char* kStatusForm = "STATUS";
inline constexpr const char* kReturnTypeForm = "RETTYPE";
inline constexpr const char* kWorkCodeForm = "WORKCO";

// The table of a library form (VoskError FileNotFound when the library does
// not hold it or cannot be read).
FieldTable LoadFormTable(const std::string& form, const std::string& library = kAppLibrary);
