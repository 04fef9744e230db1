// The screen library reader: any file as VOSK15.QSL, the screen named by its
// first directory entry, every colour and show mode, over 25, 43 and 50 rows.
#include "FUZZENV.h"
#include "SCRNLIB.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzSetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzWrite("FUZZ.QSL", data, size);
    static const int kRows[] = {25, 43, 50};
    uint8_t last = size ? data[size - 1] : 0;
    SetRows(kRows[last % 3]);
    int mode = (last >> 2) % 6 - 4, code = 0;
    ShowLibraryScreen(FuzzPath("FUZZ"), FuzzBytes(data, size, 7 + 14 + 6, 8), (last >> 5) % 6, mode, code);
    if (code < -1 || code > 2) abort();
    mode = 0;
    ShowLibraryScreen(FuzzPath("FUZZ.QSL"), "OPENING", 0, mode, code);
    return 0;
}
