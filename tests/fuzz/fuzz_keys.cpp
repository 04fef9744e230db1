// The key script reader, and the reader of the state a child program hands
// back to its parent: any input as a script, then as a hand-over file whose
// items, when it is accepted, are delivered through the polls.
#include <algorithm>
#include <string>
#include <string_view>

#include "CONSOLE.h"
#include "FUZZENV.h"
#include "KEYBOARD.h"
#include "MOUSE.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzSetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    size_t items = 0;
    std::string error;
    bool ok = HeadlessCheckScript(text, items, error);
    if (!ok && error.empty()) abort();
    // Every item takes at least one character of the script.
    if (ok && items > size) abort();

    FuzzWrite("HANDOVER", data, size);
    if (HeadlessReadHandover(FuzzPath("HANDOVER"))) {
        // Each item is taken within a few polls (and each takes two bytes
        // of the file or more).
        size_t polls = std::min<size_t>(2 * size + 8, 4000);
        for (size_t i = 0; i < polls; ++i) {
            InKey();
            if (i % 3 == 0) {
                int x = 0, y = 0, buttons = 0;
                MouseState(x, y, buttons);
            }
        }
    }
    return 0;
}
