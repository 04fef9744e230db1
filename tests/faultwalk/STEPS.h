// What the fault walks share.  A clean run counts the file operations of
// each kind it makes (VOSK_FAIL_COUNTS); the walk then runs once more for
// each operation it picks, with that one failed (VOSK_FAIL=KIND:N).
//
// Which operations of a kind are failed, given how many the clean run made:
// every one up to 40, else a spread of about 20.  Under the sanitizers,
// where each run costs several times as much, opens and reads (most of them
// load screens from the library) are walked as a spread of about 8; every
// write, flush and rename is still walked as above, and the optimised build
// walks them all in full.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "../support/TESTKIT.h"

// The kinds of operation a walk fails, in the order it walks them.
inline const char* const kKinds[] = {"write", "flush", "rename", "open", "read"};

using FaultCounts = std::map<std::string, long>;

inline std::vector<long> WalkSteps(const std::string& kind, long total) {
    long limit = 40, spread = 20;
    if (testkit::Sanitized() && (kind == "open" || kind == "read")) limit = spread = 8;
    long step = total <= limit ? 1 : total / spread;
    std::vector<long> steps;
    for (long n = 1; n <= total; n += step) steps.push_back(n);
    return steps;
}

inline bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The counts a run left in its VOSK_FAIL_COUNTS file, a "KIND N" line each
// (none when the file is missing).
inline FaultCounts ReadFaultCounts(const std::string& path) {
    FaultCounts counts;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        size_t blank = line.find(' ');
        if (blank != std::string::npos) counts[line.substr(0, blank)] = std::stol(line.substr(blank + 1));
    }
    return counts;
}

// A failed write, flush or rename always leaves something not on the disk
// as it should be: the run must say so whatever else it did.
inline bool FailsOnTheWayToTheDisk(const std::string& kind) {
    return kind == "write" || kind == "flush" || kind == "rename";
}

// Calls run(kind, fail) for every operation the walk picks from the clean
// run's totals, fail being its VOSK_FAIL value, under a trace naming it; a
// fatal failure ends the walk.  With shortWrites every write it picks is
// also cut short (half its bytes written, then the disk full).  Returns the
// totals as " KIND N ..." for the walk's summary line.
template <class Run>
std::string WalkFaults(const FaultCounts& totals, Run run, bool shortWrites = false) {
    std::string counts;
    for (const char* kind : kKinds) {
        auto found = totals.find(kind);
        long total = found == totals.end() ? 0 : found->second;
        counts += " " + std::string(kind) + " " + std::to_string(total);
        for (long n : WalkSteps(kind, total)) {
            std::vector<std::string> fails = {std::string(kind) + ":" + std::to_string(n)};
            if (shortWrites && std::string(kind) == "write") fails.push_back(fails[0] + ":SHORT");
            for (const std::string& fail : fails) {
                SCOPED_TRACE(fail);
                run(std::string(kind), fail);
                if (::testing::Test::HasFatalFailure()) return counts;
            }
        }
    }
    return counts;
}
