// Which operations of a kind a fault walk fails, given how many the clean
// run made: every one up to 40, else a spread of about 20.  Under the
// sanitizers, where each run costs several times as much, opens and reads
// (most of them load screens from the library) are walked as a spread of
// about 8; every write, flush and rename is still walked as above, and the
// optimised build walks them all in full.
#pragma once
#include <string>
#include <vector>

// The kinds of operation a walk fails, in the order it walks them.
inline const char* const kKinds[] = {"write", "flush", "rename", "open", "read"};

inline std::vector<long> WalkSteps([[maybe_unused]] const std::string& kind, long total) {
    long limit = 40, spread = 20;
#ifdef VOSK_SANITIZED
    if (kind == "open" || kind == "read") limit = spread = 8;
#endif
    long step = total <= limit ? 1 : total / spread;
    std::vector<long> steps;
    for (long n = 1; n <= total; n += step) steps.push_back(n);
    return steps;
}
