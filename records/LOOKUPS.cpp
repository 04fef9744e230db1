// The shared look-ups.  See LOOKUPS.h for the contract.
#include "LOOKUPS.h"

#include <algorithm>

#include "RECFILE.h"
#include "RECVALUE.h"
#include "TEXTLIB.h"

namespace {

// The caller must trim the value first, as every function below does once before its loop. Only
// the record's side is prepared here, through CodeView, so an untrimmed value could miss a record
// that holds the same code.
bool Holds(std::string_view record, const Field& field, std::string_view trimmedValue) {
    return CodeView(record, field) == trimmedValue;
}

}  // namespace

// Walks the file in windows of several records and stops at the first match, so of two clients
// with the same account the lower-numbered one is returned. On a miss the record comes back empty.
bool FindClientByAccount(const RecordFile& file, const ClientFields& fields, std::string_view account,
                         std::string& record) {
    // Read as far as the file can be read: a client that cannot be read
    // is a client not found.
    const std::string_view wanted = TrimView(account);
    const int32_t count = RecordCount(file);
    const int32_t per = ScanWindowRecords(file);
    const size_t length = static_cast<size_t>(file.recordLength);
    std::string window;
    // The last window is cut to what is left: with 250 records and 100 per window the runs start
    // at 1, 101 and 201, and the third asks for 250 - 201 + 1 = 50.
    for (int32_t first = 1; first <= count; first += per) {
        const int32_t n = ReadRecordRun(file, first, std::min(per, count - first + 1), window);
        for (int32_t i = 0; i < n; ++i) {
            const std::string_view r = std::string_view(window).substr(static_cast<size_t>(i) * length, length);
            if (!Holds(r, fields.account, wanted)) continue;
            // Copied out because r only points into the window, which is local and refilled by the
            // next read.
            record.assign(r);
            return true;
        }
        // A run shorter than requested ends the search, but only after the records it did deliver
        // have been compared.
        if (n < std::min(per, count - first + 1)) break;
    }
    record.clear();
    return false;
}

// On a miss the record is not left empty: it receives the last one scanned, and only the return
// value tells this from a match. It stays empty when the scan visits no record.
bool ReadReturnNumbered(const RecordFile& returns, const ReturnFields& fields, std::string_view number,
                        std::string& record) {
    const std::string_view wanted = TrimView(number);
    record.clear();
    int32_t last = 0;
    bool found = false;
    ScanRecords(returns, [&](int32_t k, std::string_view r) {
        last = k;
        found = Holds(r, fields.number, wanted);
        if (found) record.assign(r);
        return !found;
    });
    if (!found && last > 0) record = ReadWholeRecord(returns, last);
    return found;
}

// Returns the number of the first match. Records count from 1, so 0 is free to mean none.
int32_t FindRecordWith(const RecordFile& file, const Field& field, std::string_view value) {
    const std::string_view wanted = TrimView(value);
    int32_t found = 0;
    ScanRecords(file, [&](int32_t k, std::string_view r) {
        if (Holds(r, field, wanted)) found = k;
        return found == 0;
    });
    return found;
}

// Unlike FindRecordWith, neither side is trimmed here, so padding counts in the comparison.
int32_t FindRecordWithBytes(const RecordFile& file, const Field& field, std::string_view bytes) {
    int32_t found = 0;
    ScanRecords(file, [&](int32_t k, std::string_view r) {
        if (TextOf(r, field) == bytes) found = k;
        return found == 0;
    });
    return found;
}

int SetStatusWhere(const RecordFile& file, const Field& accountField, const Field& numberField,
                   const Field& statusField, std::string_view account, std::string_view number, char code) {
    return RewriteWhere(file, accountField, numberField, account, number,
                        [&](std::string& record) { PutMark(record, statusField, code); });
}

// Both fields must match. The scan goes on after a match, so duplicates are all rewritten, and the
// result counts every record written, even one that the change left as it was.
int RewriteWhere(const RecordFile& file, const Field& accountField, const Field& numberField,
                 std::string_view account, std::string_view number,
                 const std::function<void(std::string& record)>& change) {
    const std::string_view wantedAccount = TrimView(account), wantedNumber = TrimView(number);
    int rewritten = 0;
    FileBatch batch;
    ScanRecords(file, [&](int32_t k, std::string_view r) {
        if (!Holds(r, accountField, wantedAccount) || !Holds(r, numberField, wantedNumber)) return true;
        // The change works on a copy, since the scan hands out a read-only view.
        std::string record(r);
        change(record);
        WriteWholeRecord(file, k, record);
        ++rewritten;
        return true;
    });
    return rewritten;
}

int RateSlotForWorkCode(std::string_view workCode) {
    const std::string_view code = TrimView(workCode);
    // The length is tested first so that both index reads are valid. "03" gives 3; "3", "00" and
    // "09" give 0, which means no slot.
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
    const std::string_view wanted = TrimView(code);
    record.clear();
    ScanRecords(file, [&](int32_t, std::string_view r) {
        if (!Holds(r, fields.code, wanted)) return true;
        record.assign(r);
        return false;
    });
    // The record was cleared before the scan, so it holds text only if a match was copied in.
    return !record.empty();
}

namespace {

// The eight totals of UnbilledTime, one sheet added at a time.
struct TimeTotals {
    float totals[EmployeeFields::kSlots] = {};
    void Add(std::string_view sheet, const TimeSheetFields& f, std::string_view wanted) {
        if (CodeView(sheet, f.number) != wanted) return;
        const int slot = RateSlotForWorkCode(CodeView(sheet, f.workCode));
        // Slot 0 has to leave here, because the total is indexed by slot - 1.
        if (slot == 0 || MarkOf(sheet, f.billed) == TimeSheetFields::kBilledMark) return;
        // A time sheet whose amount was left empty bills nothing.
        if (IsBlankDouble(sheet, f.amount)) return;
        const double amount = DoubleOf(sheet, f.amount);
        // Each addition is done in double and rounded back to float, so the order of the sheets
        // can affect the last digits.
        totals[slot - 1] = static_cast<float>(totals[slot - 1] + amount);
    }
    float Sum() const {
        float sum = 0;
        for (float t : totals) sum += t;
        return sum;
    }
};

}  // namespace

float UnbilledTime(const std::vector<std::string>& sheets, const TimeSheetFields& f, std::string_view number) {
    const std::string_view wanted = TrimView(number);
    TimeTotals t;
    for (const std::string& sheet : sheets) t.Add(sheet, f, wanted);
    return t.Sum();
}

float UnbilledTime(const RecordFile& sheets, const TimeSheetFields& f, std::string_view number) {
    const std::string_view wanted = TrimView(number);
    TimeTotals t;
    ScanRecords(sheets, [&](int32_t, std::string_view sheet) {
        t.Add(sheet, f, wanted);
        return true;
    });
    return t.Sum();
}

// Selects by number alone, so sheets that UnbilledTime leaves out of its sum are marked too. The
// writes join the caller's group, which is not ended here.
void MarkTimeSheetsBilled(WriteGroup& group, const RecordFile& sheets, const TimeSheetFields& f,
                          std::string_view number) {
    const std::string_view wanted = TrimView(number);
    ScanRecords(sheets, [&](int32_t j, std::string_view r) {
        if (CodeView(r, f.number) != wanted) return true;
        std::string sheet(r);
        PutMark(sheet, f.billed, TimeSheetFields::kBilledMark);
        GroupWriteRecord(group, sheets, j, sheet);
        return true;
    });
}
