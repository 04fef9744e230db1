// Test fixtures: return and time-sheet records built at the offsets of the
// record headers, and a scratch folder made the current directory.
#pragma once
#include <unistd.h>

#include <string>

#include "../support/TESTKIT.h"
#include "FILES.h"
#include "RETREC.h"
#include "TIMEREC.h"

namespace fixtures {

// text put into record at offset, blank-padded or cut to width.
inline void Put(std::string& record, int offset, int width, const std::string& text) {
    std::string field = text.substr(0, static_cast<size_t>(width));
    field.resize(static_cast<size_t>(width), ' ');
    record.replace(static_cast<size_t>(offset), static_cast<size_t>(width), field);
}

inline std::string Return(const std::string& number, const std::string& account,
                          const std::string& name, char status = ' ') {
    using namespace ReturnRecord;
    std::string r(kLength, ' ');
    Put(r, kNumberAt, kNumberWidth, number);
    Put(r, kAccountAt, kAccountWidth, account);
    Put(r, kNameAt, kNameWidth, name);
    r[kStatusAt] = status;
    return r;
}

inline std::string TimeSheet(const std::string& employee, const std::string& number,
                             const std::string& account, char status = ' ') {
    using namespace TimeSheetRecord;
    std::string t(kLength, ' ');
    Put(t, kEmployeeAt, kEmployeeWidth, employee);
    Put(t, kReturnAt, kReturnWidth, number);
    Put(t, kAccountAt, kAccountWidth, account);
    t[kStatusAt] = status;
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
