// The main program run headless on a practice folder of its own: the
// compiled library copied in, a key script (the first key takes the opening
// picture away), the snapshots and the bells read back.
//
// Answer a choice screen with its letter ("O", "Y") when a snapshot follows:
// Enter on a button shows it pressed for two clock ticks, and a {Snap} may
// be taken in between.  The snapshot written when the script has run out is
// always the screen the program settled on.
#pragma once
#include <string>
#include <vector>

#include "../support/TESTKIT.h"

struct Program {
    testkit::TempDir dir;
    std::vector<testkit::Snap> snaps;
    int bells = 0;
    int status = -1;
    Program() { testkit::CopyLibrary(dir.path); }

    // The last snapshot is the one written when the script has run out and
    // the program has waited a second for more.
    void Run(const std::string& script, const std::string& failWrite = "") {
        testkit::WriteFile(dir / ".keys", "{Enter}" + script);
        testkit::RunResult r = testkit::Run(
            {testkit::Bin("VOSK15")}, dir.path,
            {"VOSK_CONSOLE=headless", "VOSK_KEYS=" + dir / ".keys", "VOSK_SCREEN=" + dir / ".snaps",
             "VOSK_NOW=2024-03-15T10:00:00", "VOSK_FAIL_WRITE=" + failWrite});
        status = r.status;
        std::string text = testkit::ReadFile(dir / ".snaps");
        snaps = testkit::ParseSnaps(text);
        bells = 0;
        for (size_t at = text.find("--- bell\n"); at != std::string::npos; at = text.find("--- bell\n", at + 1))
            ++bells;
    }
    bool Shows(size_t snap, const std::string& text) const {
        if (snap >= snaps.size()) return false;
        for (int r = 1; r <= snaps[snap].rows; ++r)
            if (snaps[snap].Row(r).find(text) != std::string::npos) return true;
        return false;
    }
    std::string Read(const std::string& name) const { return testkit::ReadFile(dir / name); }
    void Write(const std::string& name, const std::string& bytes) const { testkit::WriteFile(dir / name, bytes); }
};

// Key scripts of the menu items.
inline constexpr const char* kCompanyItem = "{Right}{Right}{Enter}";
inline constexpr const char* kTermsItem = "{Right}{Right}{Down}{Enter}";
inline constexpr const char* kWorkCodesItem = "{Right}{Right}{Down}{Down}{Down}{Down}{Enter}";
inline constexpr const char* kEmployeesItem = "{Right}{Right}{Right}{Right}{Enter}";
inline constexpr const char* kClientsItem = "{Right}{Right}{Right}{Right}{Down}{Enter}";

// Little-endian bytes.
inline std::string Le16(int v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }
inline std::string Le32(int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    return std::string{static_cast<char>(u & 0xFF), static_cast<char>((u >> 8) & 0xFF),
                       static_cast<char>((u >> 16) & 0xFF), static_cast<char>((u >> 24) & 0xFF)};
}
inline std::string Pad(const std::string& s, size_t n) {
    std::string t = s.substr(0, n);
    t.resize(n, ' ');
    return t;
}
