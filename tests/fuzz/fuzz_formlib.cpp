// The form library reader: any file as a .QFL, the form named by its first
// directory entry loaded twice (the second time from the remembered lookup)
// as a first and as a second page of a small table.
#include "FORMLIB.h"
#include "FUZZENV.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzSetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzWrite("FUZZ.QFL", data, size);
    std::string name = FuzzBytes(data, size, 0, 8);
    int n = LibraryFormSize(FuzzPath("FUZZ"), name);
    if (n < 0) abort();
    FieldTable table(40);
    FieldStrings strings(40);
    int code = 0;
    LoadLibraryForm(FuzzPath("FUZZ"), name, 0, table, strings, code);
    if (code == 0) {
        int last = LastFieldIndex(table);
        LoadLibraryForm(FuzzPath("FUZZ.QSL"), name, last + 1, table, strings, code);
        if (LastFieldIndex(table) >= static_cast<int>(table.size())) abort();
    }
    return 0;
}
