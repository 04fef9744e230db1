// The report program's readers of a practice's files: a field layout, the
// criteria with the values of a batch-value file, the data records and the
// quick indexes, taken together as a report run takes them.
//
// Input: a 16-bit little-endian length L, then L bytes of the layout
// (ORDER.AFF, also PRODUCT.AFF for the forms its fields link to), then the
// text up to the first NUL byte (first line: the criteria; the lines after
// it: the batch values), then the records (ORDER.DB and PRODUCT.DB, and
// every quick index the layout asks for).
#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "FUZZENV.h"
#include "LAYOUTS.h"
#include "RPTDEF.h"
#include "SELECT.h"

namespace {

void WriteScratch(const std::string& name, std::string_view bytes) {
    FuzzWrite(name.c_str(), reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

void Run(std::string_view layoutBytes, std::string_view text, std::string_view records) {
    WriteScratch("ORDER.AFF", layoutBytes);
    WriteScratch("PRODUCT.AFF", layoutBytes);
    WriteScratch("ORDER.DB", records);
    WriteScratch("PRODUCT.DB", records);
    Layout layout;
    if (!ReadLayout("ORDER.DB", layout)) abort();
    if (layout.fields.size() != static_cast<size_t>(layout.FieldCount) + 1) abort();
    for (int k = 1; k <= layout.FieldCount; ++k) {
        // A field may lie outside the record (a damaged layout): it reads
        // as empty.
        int position = 0, width = 0;
        FieldPosition(layout, k, position, width);
        const LayoutField& f = layout.fields[static_cast<size_t>(k)];
        if (f.Indexed != 0 && QuickIndexType(f.FieldType)) {
            std::string name = QuickIndexName("ORDER.DB", f.FieldName);
            // Only plain names are written (inside the scratch folder).
            bool plain = name.size() > 4 && name.size() <= 64 &&
                         std::all_of(name.begin(), name.end(), [](char c) {
                             return std::isalnum(static_cast<unsigned char>(c)) || c == '.' ||
                                    c == '_' || c == '-';
                         });
            if (plain && name[0] != '.') WriteScratch(name, records);
        }
    }

    std::vector<std::string> lines = SplitDefinitionLines(text);
    std::string criteria = lines.empty() ? "" : lines[0];
    BatchValues batch;
    if (lines.size() > 1) batch.lines.assign(lines.begin() + 1, lines.end());
    CriteriaTable table;
    CriteriaError error;
    if (!ParseCriteria(criteria, layout, table, batch, nullptr, 45000, error)) {
        if (!error.Failed()) abort();
        return;
    }
    if (batch.used > batch.lines.size()) abort();
    int groups = CriteriaGroups(criteria);
    MatchList matches;
    std::string missing;
    if (layout.RecordLength <= 0) return;
    if (!SelectRecords("ORDER.DB", groups, table, layout, matches, missing)) return;
    if (matches.empty() || matches[0] != static_cast<int32_t>(matches.size()) - 1) abort();

    LayoutSets sets;
    sets[1].layout = layout;
    if (!OpenRecordFile("ORDER.DB", sets[1])) return;
    LoadLinkedSets(sets, "ORDER.DB", missing);
    for (size_t m = 1; m < matches.size() && m < 50; ++m) {
        if (!ReadSetRecord(sets[1], matches[m])) continue;
        for (int k = 0; k <= layout.FieldCount; ++k) {
            std::string_view field = FieldBytes(sets[1], k);
            if (field.size() > sets[1].record.size()) abort();
            if (field.size() >= 2) Int16At(field);
            if (field.size() >= 4) SingleAt(field);
            if (field.size() >= 8) DoubleAt(field);
        }
    }
    for (int s = 2; s <= sets.Count(); ++s)
        for (int k = 1; k <= sets[s].layout.FieldCount && k <= 3; ++k) LoadChoiceList(sets[s], k);
    for (int s = 1; s <= sets.Count(); ++s) CloseReportDataFile(sets[s].file);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzSetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    std::string_view in(reinterpret_cast<const char*>(data), size);
    size_t length = std::min<size_t>(data[0] | (data[1] << 8), size - 2);
    std::string_view layoutBytes = in.substr(2, length), rest = in.substr(2 + length);
    size_t nul = rest.find('\0');
    std::string_view text = rest.substr(0, nul);
    std::string_view records = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);
    FuzzInScratch([&] { Run(layoutBytes, text, records); });
    return 0;
}
