// The shared look-ups.  See LOOKUPS.h for the contract.
#include "LOOKUPS.h"

#include "RECFILE.h"
#include "RECVALUE.h"
#include "TEXTLIB.h"

namespace {

bool Holds(std::string_view record, const Field& field, std::string_view value) {
    return CodeOf(record, field) == TrimText(value);
}

}  // namespace

bool FindClientByAccount(const RecordFile& file, const ClientFields& fields, std::string_view account,
                         std::string& record) {
    const int32_t count = RecordCount(file);
    for (int32_t k = 1; k <= count; ++k) {
        if (!ReadRecord(file, k, record)) break;
        if (Holds(record, fields.account, account)) return true;
    }
    record.clear();
    return false;
}

bool ReadReturnNumbered(const RecordFile& returns, const ReturnFields& fields, std::string_view number,
                        std::string& record) {
    const int32_t count = CountRecords(returns);
    record.clear();
    for (int32_t k = 1; k <= count; ++k) {
        record = ReadWholeRecord(returns, k);
        if (Holds(record, fields.number, number)) return true;
    }
    return false;
}

int32_t FindRecordWith(const RecordFile& file, const Field& field, std::string_view value) {
    const int32_t count = CountRecords(file);
    for (int32_t k = 1; k <= count; ++k)
        if (Holds(ReadWholeRecord(file, k), field, value)) return k;
    return 0;
}

int SetStatusWhere(const RecordFile& file, const Field& accountField, const Field& numberField,
                   const Field& statusField, std::string_view account, std::string_view number, char code) {
    return RewriteWhere(file, accountField, numberField, account, number,
                        [&](std::string& record) { PutMark(record, statusField, code); });
}

int RewriteWhere(const RecordFile& file, const Field& accountField, const Field& numberField,
                 std::string_view account, std::string_view number,
                 const std::function<void(std::string& record)>& change) {
    int rewritten = 0;
    const int32_t count = CountRecords(file);
    for (int32_t k = 1; k <= count; ++k) {
        std::string record = ReadWholeRecord(file, k);
        if (!Holds(record, accountField, account) || !Holds(record, numberField, number)) continue;
        change(record);
        WriteWholeRecord(file, k, record);
        ++rewritten;
    }
    return rewritten;
}

int RateSlotForWorkCode(std::string_view workCode) {
    const std::string code = TrimText(workCode);
    if (code.size() != 2 || code[0] != '0' || code[1] < '1' || code[1] > '8') return 0;
    return code[1] - '0';
}

std::array<double, EmployeeFields::kSlots> EmployeeRates(std::string_view employee,
                                                         const EmployeeFields& fields) {
    std::array<double, EmployeeFields::kSlots> rates{};
    for (int k = 0; k < EmployeeFields::kSlots; ++k) rates[static_cast<size_t>(k)] = DoubleOf(employee, fields.rate[k]);
    return rates;
}

bool FindCodeRecord(const RecordFile& file, const CodeTableFields& fields, std::string_view code,
                    std::string& record) {
    const int32_t count = CountRecords(file);
    for (int32_t k = 1; k <= count; ++k) {
        record = ReadWholeRecord(file, k);
        if (Holds(record, fields.code, code)) return true;
    }
    record.clear();
    return false;
}

float UnbilledTime(const std::vector<std::string>& sheets, const TimeSheetFields& f, std::string_view number) {
    const std::string wanted = TrimText(number);
    float totals[EmployeeFields::kSlots] = {};
    for (const std::string& sheet : sheets) {
        if (CodeOf(sheet, f.number) != wanted) continue;
        const int slot = RateSlotForWorkCode(TextOf(sheet, f.workCode));
        if (slot == 0 || MarkOf(sheet, f.billed) == TimeSheetFields::kBilledMark) continue;
        // A time sheet whose amount was left empty bills nothing.
        if (IsBlankDouble(sheet, f.amount)) continue;
        const double amount = DoubleOf(sheet, f.amount);
        totals[slot - 1] = static_cast<float>(totals[slot - 1] + amount);
    }
    float sum = 0;
    for (float t : totals) sum += t;
    return sum;
}

void MarkTimeSheetsBilled(WriteGroup& group, const RecordFile& sheets, const TimeSheetFields& f,
                          std::string_view number) {
    const std::string wanted = TrimText(number);
    const int32_t count = CountRecords(sheets);
    for (int32_t j = 1; j <= count; ++j) {
        std::string sheet = ReadWholeRecord(sheets, j);
        if (CodeOf(sheet, f.number) != wanted) continue;
        PutMark(sheet, f.billed, TimeSheetFields::kBilledMark);
        GroupWriteRecord(group, sheets, j, sheet);
    }
}
