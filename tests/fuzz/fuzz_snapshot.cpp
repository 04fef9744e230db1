// The snapshot file reader of vosk-snapshot: any input as a snapshot file.
#include <string>
#include <string_view>
#include <vector>

#include "SNAPFILE.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<Snapshot> snaps;
    std::string error;
    bool ok = ReadSnapshots(std::string_view(reinterpret_cast<const char*>(data), size), snaps, error);
    if (!ok && (!snaps.empty() || error.empty())) abort();
    for (const Snapshot& s : snaps)
        if (s.rows < 1 || s.rows > Snapshot::kMaxRows || s.cursorRow < 0 || s.cursorCol < 0) abort();
    return 0;
}
