// What every fuzz target shares: the headless console, a scratch folder the
// input is written into as a file, and small helpers to take values from the
// input.
#pragma once
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "SCREEN.h"

// The scratch folder (libFuzzer's own paths stay relative to the folder the
// target was started in, so the target does not change folder, except for a
// moment inside FuzzInScratch).
inline std::string& FuzzDir() {
    static std::string dir;
    return dir;
}

// Removes the scratch folder with its files and the files of its folders.
inline void FuzzRemoveTree(const std::string& dir, int depth) {
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n == "." || n == "..") continue;
            std::string path = dir + "/" + n;
            struct stat st;
            if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && depth > 0)
                FuzzRemoveTree(path, depth - 1);
            else
                unlink(path.c_str());
        }
        closedir(d);
    }
    rmdir(dir.c_str());
}

inline void FuzzCleanUp() {
    if (!FuzzDir().empty()) FuzzRemoveTree(FuzzDir(), 2);
}

inline void FuzzSetUp() {
    setenv("VOSK_CONSOLE", "headless", 1);
    unsetenv("VOSK_KEYS");
    unsetenv("VOSK_HANDOVER");
    // Snapshots a reader's input asks for go nowhere.
    setenv("VOSK_SCREEN", "/dev/null", 1);
    ConsoleOpen();
    // In memory where that is offered: some readers flush what they write.
    std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string dir = base + "/voskfuzzXXXXXX";
    if (!mkdtemp(dir.data())) abort();
    FuzzDir() = dir;
    std::atexit(FuzzCleanUp);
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

// Runs work with the scratch folder as the current folder (readers that
// take their file from the practice folder), then goes back.  A crash
// inside leaves its input where -artifact_prefix says, so the targets that
// use this are run with an absolute one (make fuzz-long, the tests).
template <class Work>
void FuzzInScratch(Work work) {
    int back = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (back < 0 || chdir(FuzzDir().c_str()) != 0) abort();
    work();
    if (fchdir(back) != 0) abort();
    close(back);
}

// Makes folder name of the scratch folder empty (creating it when missing)
// and returns its path.  Only plain files are expected inside.
inline std::string FuzzEmptyFolder(const char* name) {
    std::string dir = FuzzPath(name);
    FuzzRemoveTree(dir, 0);
    if (mkdir(dir.c_str(), 0700) != 0) abort();
    return dir;
}
