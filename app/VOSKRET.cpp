// Returns, the status change and the counter of return numbers: the
// numbering and the status change over the returns and time-sheet files.
#include "VOSKRET.h"

#include "RETREC.h"
#include "TEXTLIB.h"
#include "TIMEREC.h"

namespace {

std::string FieldAt(const std::string& record, int offset, int width) {
    if (offset < 0 || static_cast<size_t>(offset) >= record.size()) return std::string();
    return record.substr(static_cast<size_t>(offset), static_cast<size_t>(width));
}

bool SameCode(const std::string& record, int offset, int width, std::string_view value) {
    return TrimText(FieldAt(record, offset, width)) == TrimText(value);
}

// Writes code at statusAt into every record of file whose account and
// number match.
bool SetStatusWhere(const RecordFile& file, int accountAt, int accountWidth, int numberAt,
                    int numberWidth, int statusAt, std::string_view account,
                    std::string_view number, char code, int& rewritten) {
    rewritten = 0;
    const int32_t count = RecordCount(file);
    if (DosError() != 0) return false;
    std::string record;
    for (int32_t k = 1; k <= count; ++k) {
        if (!ReadRecord(file, k, record)) return false;
        if (!SameCode(record, accountAt, accountWidth, account) ||
            !SameCode(record, numberAt, numberWidth, number))
            continue;
        record[static_cast<size_t>(statusAt)] = code;
        if (!WriteRecord(file, k, record)) return false;
        ++rewritten;
    }
    return true;
}

}  // namespace

std::string NextReturnNumber(std::string_view counter) {
    std::string code(counter.substr(0, ReturnRecord::kNumberWidth));
    code.resize(ReturnRecord::kNumberWidth, ' ');
    // A counter never set counts from 0000, so the first return is 0001.
    if (IsBlank(code) != 0) code = "0000";
    NextCode(code);
    return code;
}

bool SetReturnStatus(const RecordFile& returns, std::string_view account,
                     std::string_view number, char code, int& rewritten) {
    using namespace ReturnRecord;
    return SetStatusWhere(returns, kAccountAt, kAccountWidth, kNumberAt, kNumberWidth, kStatusAt,
                          account, number, code, rewritten);
}

bool SetTimeSheetStatus(const RecordFile& timeSheets, std::string_view account,
                        std::string_view number, char code, int& rewritten) {
    using namespace TimeSheetRecord;
    return SetStatusWhere(timeSheets, kAccountAt, kAccountWidth, kReturnAt, kReturnWidth,
                          kStatusAt, account, number, code, rewritten);
}

int32_t FindReturnBy(const RecordFile& returns, int offset, int width, std::string_view value) {
    const int32_t count = RecordCount(returns);
    if (DosError() != 0) return -1;
    std::string record;
    for (int32_t k = 1; k <= count; ++k) {
        if (!ReadRecord(returns, k, record)) return -1;
        if (SameCode(record, offset, width, value)) return k;
    }
    return 0;
}
