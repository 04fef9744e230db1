// The report program's reader of report definitions: any input as a .RPT
// file, read as the first definition of a run and again as the next one of
// a chain, its body split and the definition checked.
#include <string>
#include <string_view>
#include <vector>

#include "RPTDEF.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines = SplitDefinitionLines(bytes);
    if (lines.size() > size) abort();
    ReportDefinition def;
    for (int pass = 0; pass < 2; ++pass) {
        size_t bodyStart = 0;
        ReadDefinition(lines, def, bodyStart);
        if (bodyStart > lines.size()) abort();
        def.LineEnd = LineEndFor(def.ReportType);
        ReadBody(lines, bodyStart, def);
        std::vector<std::string> problems = CheckDefinition(def);
        if (!problems.empty() && problems.size() != 2) abort();
        for (const TotalEntry& t : def.TotalEntries)
            if (t.entry < 0 || static_cast<size_t>(t.entry) > def.FieldEntries.size()) abort();
    }
    return 0;
}
