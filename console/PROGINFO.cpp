// PROGINFO: "--help" and "--version" of every program (see PROGINFO.h).
#include "PROGINFO.h"

#include <cstdio>
#include <cstring>

#ifndef VOSK_VERSION
#error "the build defines VOSK_VERSION from the project's version"
#endif

std::string_view VoskVersion() { return VOSK_VERSION; }

bool AnswerInfoOption(int argc, char** argv, std::string_view name, std::string_view usage) {
    // The null tests come first because building a string_view from a null pointer is undefined.
    if (argc != 2 || argv == nullptr || argv[1] == nullptr) return false;
    std::string_view option = argv[1];
    if (option == "--help") {
        std::fwrite(usage.data(), 1, usage.size(), stdout);
    } else if (option == "--version") {
        // A string_view need not end in a NUL, so each length is passed as the precision, which
        // printf takes as an int; "VOSK15" prints with precision 6.
        std::printf("%.*s %.*s\n", static_cast<int>(name.size()), name.data(),
                    static_cast<int>(VoskVersion().size()), VoskVersion().data());
    } else {
        return false;
    }
    std::fflush(stdout);
    return true;
}
