// The decompiler's readers of every compiled file kind (field layouts,
// criteria images, libraries, form files, report definitions): every input
// is read as each kind in turn.
#include <string>

#include "DESIGN.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char* kNames[] = {"X.AFF", "X.SCR", "X.QSL", "X.QFL", "X.Frm", "X.RPT"};
    std::string bytes(reinterpret_cast<const char*>(data), size);
    for (const char* name : kNames) {
        std::string out, error;
        DumpFile(name, bytes, "", out, error);
        out.clear();
        DumpFile(name, bytes, "ORDER", out, error);
    }
    return 0;
}
