// Test fixtures: return and time-sheet records built at the offsets of the
// record headers, and a scratch folder made the current directory.
#pragma once
#include <unistd.h>

#include <string>

#include <cstdint>
#include <cstring>
#include <vector>

#include "../support/TESTKIT.h"
#include "../support/RECORDLAYOUT.h"
#include "FILES.h"
#include "TEXTLIB.h"

namespace fixtures {

// text put into record at offset, blank-padded or cut to width.
inline void Put(std::string& record, int offset, int width, const std::string& text) {
    std::string field = text.substr(0, static_cast<size_t>(width));
    field.resize(static_cast<size_t>(width), ' ');
    record.replace(static_cast<size_t>(offset), static_cast<size_t>(width), field);
}

// Little-endian images of the stored numbers.
inline std::string Word(int16_t v) {
    std::string b(2, '\0');
    std::memcpy(b.data(), &v, 2);
    return b;
}
inline std::string Single(float v) {
    std::string b(4, '\0');
    std::memcpy(b.data(), &v, 4);
    return b;
}
inline std::string Double(double v) {
    std::string b(8, '\0');
    std::memcpy(b.data(), &v, 8);
    return b;
}
inline std::string Long(int32_t v) {
    std::string b(4, '\0');
    std::memcpy(b.data(), &v, 4);
    return b;
}
inline void PutBytes(std::string& record, int offset, const std::string& bytes) {
    record.replace(static_cast<size_t>(offset), bytes.size(), bytes);
}

inline std::string Return(const std::string& number, const std::string& account,
                          const std::string& name, char status = ' ') {
    using namespace ReturnRec;
    std::string r(kLength, ' ');
    Put(r, kNumber, kNumberWidth, number);
    Put(r, kAccount, kAccountWidth, account);
    Put(r, kName, kNameWidth, name);
    r[kStatus] = status;
    return r;
}

inline std::string TimeSheet(const std::string& employee, const std::string& number,
                             const std::string& account, char status = ' ') {
    using namespace TimeSheetRec;
    std::string t(kLength, ' ');
    Put(t, kEmployee, kEmployeeWidth, employee);
    Put(t, kReturn, kReturnWidth, number);
    Put(t, kAccount, kAccountWidth, account);
    t[kStatus] = status;
    return t;
}

// A status code of STATUS.DB; finishes marks a return finished.
inline std::string StatusCode(char code, const std::string& meaning, bool finishes = false) {
    using namespace StatusRec;
    std::string r(kLength, ' ');
    r[kCode] = code;
    Put(r, kMeaning, kMeaningWidth, meaning);
    r[kFinishes] = finishes ? 'Y' : 'N';
    return r;
}

inline std::string Client(const std::string& account, const std::string& name) {
    std::string c(ClientRec::kLength, ' ');
    Put(c, ClientRec::kAccount, ClientRec::kAccountWidth, account);
    Put(c, ClientRec::kName, ClientRec::kNameWidth, name);
    return c;
}

// An employee with the rates of slots 1..8 (0: an empty slot) and their
// work codes.
inline std::string Employee(const std::string& number, const std::string& name,
                            const std::vector<double>& rates, const std::vector<std::string>& codes) {
    std::string e(EmployRec::kLength, ' ');
    Put(e, EmployRec::kNumber, EmployRec::kNumberWidth, number);
    Put(e, EmployRec::kName, EmployRec::kNameWidth, name);
    for (int k = 1; k <= EmployRec::kSlots; ++k) {
        const size_t i = static_cast<size_t>(k - 1);
        PutBytes(e, EmployRec::Rate(k), Double(i < rates.size() ? rates[i] : 0));
        if (i < codes.size()) Put(e, EmployRec::WorkCode(k), EmployRec::kWorkCodeWidth, codes[i]);
    }
    return e;
}

inline std::string WorkCode(const std::string& code, const std::string& description) {
    std::string w(WorkCodeRec::kLength, ' ');
    Put(w, WorkCodeRec::kCode, WorkCodeRec::kCodeWidth, code);
    Put(w, WorkCodeRec::kDescription, WorkCodeRec::kDescriptionWidth, description);
    return w;
}

// A name index entry as the client and employee commands write them.
inline std::string IndexEntry(int32_t record, const std::string& code, const std::string& name) {
    std::string e = Long(record) + std::string(30, ' ');
    Put(e, 4, 4, code);
    Put(e, 8, 26, name);
    return e;
}

// Where the form RETINP keeps the fields the tests type or leave empty.
constexpr int kTaxYear = 35, kDueDate = 37, kReceived = 89, kCompleted = 107, kNotes = 109;

// A return as the returns command saves it when only the client and the
// tax year were typed: empty dates, no note.
inline std::string SavedReturn(const std::string& number, const std::string& account,
                               const std::string& name, int16_t taxYear) {
    std::string r = Return(number, account, name);
    PutBytes(r, kTaxYear, Word(taxYear));
    for (int date : {kDueDate, kReceived, kCompleted}) PutBytes(r, date, Word(-32767));
    PutBytes(r, kNotes, Long(0));
    return r;
}

// Where the form TIMESH keeps the fields the program does not read itself.
constexpr int kWorkDate = 29, kComment = 104, kCommentWidth = 18;

// A time sheet as the command saves it (date "" for an empty date).
struct Sheet {
    const char* employee;
    const char* employeeName;
    const char* date;
    const char* number;
    const char* account;
    const char* client;
    const char* code;
    const char* description;
    char status;
    float hours;
    double rate, amount;
    const char* comment;
};

inline std::string SavedSheet(const Sheet& s) {
    namespace T = TimeSheetRec;
    std::string t(T::kLength, ' ');
    Put(t, T::kEmployee, T::kEmployeeWidth, s.employee);
    Put(t, T::kEmployeeName, T::kEmployeeNameWidth, s.employeeName);
    const int16_t day = *s.date != '\0' ? static_cast<int16_t>(DateToDays(s.date)) : -32767;
    PutBytes(t, kWorkDate, Word(day));
    Put(t, T::kReturn, T::kReturnWidth, s.number);
    Put(t, T::kAccount, T::kAccountWidth, s.account);
    Put(t, T::kClientName, T::kClientNameWidth, s.client);
    Put(t, T::kWorkCode, T::kWorkCodeWidth, s.code);
    Put(t, T::kWorkDescription, T::kWorkDescriptionWidth, s.description);
    t[T::kStatus] = s.status;
    PutBytes(t, T::kHours, Single(s.hours));
    PutBytes(t, T::kRate, Double(s.rate));
    Put(t, kComment, kCommentWidth, s.comment);
    PutBytes(t, T::kAmount, Double(s.amount));
    return t;
}

// A scratch folder that is the current directory while it lives.
struct ScratchFolder {
    testkit::TempDir dir;
    std::string previous;
    ScratchFolder() {
        char here[4096];
        previous = ::getcwd(here, sizeof here) != nullptr ? here : ".";
        if (::chdir(dir.path.c_str()) != 0) previous.clear();
    }
    ~ScratchFolder() {
        CloseAllFiles();
        if (!previous.empty() && ::chdir(previous.c_str()) != 0) {
        }
    }
    std::string Read(const std::string& name) const { return testkit::ReadFile(dir / name); }
    void Write(const std::string& name, const std::string& bytes) const {
        testkit::WriteFile(dir / name, bytes);
    }
};

}  // namespace fixtures
