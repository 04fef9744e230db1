// Reads each argument as a typed date under the clock the environment sets
// (VOSK_NOW) and writes one line per argument:
//   ARG|the date DateToDays reads, or "refused"|the text NormaliseDate makes
#include <cstdio>
#include <string>

#include "FIELDVAL.h"
#include "TEXTLIB.h"

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string typed = argv[i];
        const int days = DateToDays(typed);
        std::string normalised = typed;
        normalised.resize(10, ' ');
        NormaliseDate(normalised);
        std::printf("%s|%s|%s\n", typed.c_str(), days == kNoDate ? "refused" : DaysToDate(days).c_str(),
                    normalised.c_str());
    }
    return 0;
}
