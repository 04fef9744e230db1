// A practice folder for tests that run the main program's modules in this
// process: a scratch folder with the compiled library, made the current
// folder, and the headless console on a fixed virtual clock.
#pragma once
#include <unistd.h>

#include <string>

#include "../support/TESTKIT.h"
#include "SCREEN.h"
#include "FILES.h"

struct InProcessPractice {
    testkit::TempDir dir;
    std::string before;
    InProcessPractice() {
        testkit::CopyLibrary(dir.path);
        char cwd[4096];
        before = ::getcwd(cwd, sizeof cwd) != nullptr ? cwd : ".";
        if (::chdir(dir.path.c_str()) != 0) before.clear();
        testkit::UseHeadlessConsole("2024-03-15T10:00:00");
        ConsoleOpen();
    }
    ~InProcessPractice() {
        CloseAllFiles();
        if (!before.empty() && ::chdir(before.c_str()) != 0) {
        }
    }
    std::string Read(const std::string& name) const { return testkit::ReadFile(dir / name); }
    void Write(const std::string& name, const std::string& bytes) const { testkit::WriteFile(dir / name, bytes); }
};
