// A practice folder for the end-to-end tests: the compiled library copied
// in, data files written as fixtures, and VOSK15 run on the headless console
// with a key script.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "../support/TESTKIT.h"

namespace practice {

// The keys that get from the opening picture into a command of the Enter
// menu: item 1 Employees, 2 Clients, 3 Returns, 4 Time Sheet, 5 Change
// Status, 6 Next Return Number.
inline std::string EnterMenuItem(int item) {
    std::string keys = "{Enter}{Right}{Right}{Right}{Right}";
    for (int i = 1; i < item; ++i) keys += "{Down}";
    return keys + "{Enter}";
}
constexpr int kReturns = 3, kTimeSheet = 4, kChangeStatus = 5, kNextNumber = 6;

inline std::string LibraryDir() {
    const char* lib = std::getenv("VOSK_LIB");
    if (lib != nullptr && *lib) return lib;
    return testkit::BuildDir() + "/lib";
}

struct Folder {
    testkit::TempDir dir;
    std::vector<testkit::Snap> snaps;
    int status = -1;
    std::string out;

    Folder() {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(LibraryDir(), ec))
            std::filesystem::copy_file(entry.path(), dir / entry.path().filename().string(), ec);
    }
    void Write(const std::string& name, const std::string& bytes) const {
        testkit::WriteFile(dir / name, bytes);
    }
    std::string Read(const std::string& name) const { return testkit::ReadFile(dir / name); }

    // Runs VOSK15 until the script is used up; snaps are the {Snap}s asked
    // for (the one written when the script ran out is left out).
    void Run(const std::string& script) {
        testkit::WriteFile(dir / ".keys", script);
        testkit::RunResult r = testkit::Run(
            {testkit::Bin("VOSK15")}, dir.path,
            {"VOSK_CONSOLE=headless", "VOSK_KEYS=" + dir / ".keys", "VOSK_SCREEN=" + dir / ".snaps",
             "VOSK_NOW=2026-03-02T10:00:00"});
        status = r.status;
        out = r.out;
        snaps = testkit::ReadSnaps(dir / ".snaps");
        if (status == 3 && !snaps.empty()) snaps.pop_back();
    }
};

inline bool Shows(const testkit::Snap& s, const std::string& text) {
    for (int r = 1; r <= s.rows; ++r)
        if (s.Row(r).find(text) != std::string::npos) return true;
    return false;
}

}  // namespace practice
