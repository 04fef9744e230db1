/*
 * Converts letters to scan codes and back by position within a keyboard row, both ways from the
 * same two tables.
 */
#include "SHARED.h"

#include <cctype>
#include <cstring>

namespace {
// The keyboard rows QWERTYUIOP (16..25), ASDFGHJKL (30..38), ZXCVBNM (44..50).
constexpr const char* kRows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
constexpr int kRowStart[] = {16, 30, 44};
}  // namespace

int AltLetterScan(char letter) {
    char up = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    for (int r = 0; r < 3; ++r) {
        const char* p = std::strchr(kRows[r], up);
        // strchr also finds the terminating NUL, so without the zero test a NUL letter would
        // return 16 + 10 = 26.
        if (up != 0 && p != nullptr) return kRowStart[r] + static_cast<int>(p - kRows[r]);
    }
    return 0;
}

char AltScanLetter(int scan) {
    for (int r = 0; r < 3; ++r) {
        int n = static_cast<int>(std::strlen(kRows[r]));
        // The upper bound rejects gaps between rows, such as 26..29.
        if (scan >= kRowStart[r] && scan < kRowStart[r] + n) return kRows[r][scan - kRowStart[r]];
    }
    return 0;
}
