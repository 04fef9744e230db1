// Every program answers a lone "--help" with its usage on standard output
// and a lone "--version" with "NAME VERSION", both with status 0, without
// opening the console or touching the folder it runs in.  An option among
// other arguments is the program's own business: VOSK15 still reads "/B"
// anywhere, and for VOSK-1 the whole command line is a definition name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/TESTKIT.h"

namespace {

const char* const kPrograms[] = {"VOSK15",        "VOSK-1",    "BUA",          "REA", "vosk-design",
                                 "vosk-practice", "vosk-keys", "vosk-snapshot"};

// Runs a program with args in an empty folder on the headless console with
// an empty key script, so a program that ignored the option would start,
// wait idle for a key and end, not hang on a terminal.
testkit::RunResult RunIn(const testkit::TempDir& dir, const std::string& program,
                         const std::vector<std::string>& args) {
    static testkit::TempDir scratch;
    const std::string keys = scratch / "no-keys";
    if (!testkit::Exists(keys)) testkit::WriteFile(keys, "");
    std::vector<std::string> argv{testkit::Bin(program)};
    argv.insert(argv.end(), args.begin(), args.end());
    return testkit::Run(argv, dir.path,
                        {"VOSK_CONSOLE=headless", "VOSK_SCREEN=/dev/null", "VOSK_KEYS=" + keys,
                         "VOSK_HANDOVER="});
}

TEST(ProgramInfo, EveryProgramAnswersHelpAndVersion) {
    for (const char* program : kPrograms) {
        SCOPED_TRACE(program);
        testkit::TempDir dir;
        testkit::RunResult version = RunIn(dir, program, {"--version"});
        EXPECT_EQ(version.status, 0);
        EXPECT_EQ(version.out, std::string(program) + " " + VOSK_PROJECT_VERSION + "\n");

        testkit::RunResult help = RunIn(dir, program, {"--help"});
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.out.rfind(std::string("usage: ") + program, 0), 0u) << help.out;
        EXPECT_EQ(testkit::Shell("ls -A " + testkit::Quote(dir.path)), "") << "the folder was changed";
    }
}

TEST(ProgramInfo, AnOptionAmongOtherArgumentsIsNotAnsweredAsOne) {
    struct Case {
        const char* program;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"VOSK-1", {"--help", "X"}},        // a definition name of two words
        {"VOSK-1", {"--version", "--help"}},
        {"BUA", {"--wait", "--version"}},   // not an option BUA knows: its usage on stderr, status 2
        {"vosk-practice", {"--help", "new"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.args[0] + " " + c.args[1]);
        testkit::TempDir dir;
        testkit::RunResult run = RunIn(dir, c.program, c.args);
        EXPECT_NE(run.out, std::string(c.program) + " " + VOSK_PROJECT_VERSION + "\n");
        EXPECT_NE(run.status, 0);
    }
}

}  // namespace
