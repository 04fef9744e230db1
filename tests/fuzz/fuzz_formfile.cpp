// The form file reader: any file as a .Frm, loaded into a small table and
// into one large enough for its field count.
#include "FORMFILE.h"
#include "FORMLIB.h"
#include "FUZZENV.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzSetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzWrite("FUZZ.Frm", data, size);
    int n = FormFileSize(FuzzPath("FUZZ"));
    FieldTable small(8);
    FieldStrings smallStrings(8);
    int code = 0;
    LoadFormFile(FuzzPath("FUZZ"), 0, small, smallStrings, code);
    if (n > 0 && n < 2000) {
        FieldTable table(static_cast<size_t>(n) + 1);
        FieldStrings strings(static_cast<size_t>(n) + 1);
        LoadFormFile(FuzzPath("FUZZ.Frm"), 0, table, strings, code);
        for (const auto& s : strings)
            if (s[kHelpText].size() > static_cast<size_t>(kFormLineLength)) abort();
    }
    return 0;
}
