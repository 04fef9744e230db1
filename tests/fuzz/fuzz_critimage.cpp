// The report program's reader of criteria images (NAME.SCR): any input drawn
// on a screen of 25, 43 or 50 rows.
#include <string>

#include "CRITFORM.h"
#include "FUZZENV.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzSetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int kRows[] = {25, 43, 50};
    SetRows(kRows[size % 3]);
    DrawCriteriaImage(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
