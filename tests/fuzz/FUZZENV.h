// What every fuzz target shares: the headless console, a scratch folder the
// input is written into as a file, and small helpers to take values from the
// input.
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "SCREEN.h"

// The scratch folder (libFuzzer's own paths stay relative to the folder the
// target was started in, so the target does not change folder).
inline std::string& FuzzDir() {
    static std::string dir;
    return dir;
}

inline void FuzzSetUp() {
    setenv("VOSK_CONSOLE", "headless", 1);
    unsetenv("VOSK_KEYS");
    unsetenv("VOSK_SCREEN");
    ConsoleOpen();
    char dir[] = "/tmp/voskfuzzXXXXXX";
    if (!mkdtemp(dir)) abort();
    FuzzDir() = dir;
}

// The path of a file in the scratch folder.
inline std::string FuzzPath(const char* name) { return FuzzDir() + "/" + name; }

inline void FuzzWrite(const char* name, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(FuzzPath(name).c_str(), "wb");
    if (!f) abort();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

inline std::string FuzzBytes(const uint8_t* data, size_t size, size_t at, size_t count) {
    if (at >= size) return "";
    return std::string(reinterpret_cast<const char*>(data) + at, size - at < count ? size - at : count);
}
