// cmake --install: the programs, the compiled application library and the
// manual pages land under the prefix, and the installed vosk-practice makes
// a practice folder from the installed library alone.  The manual pages
// format cleanly.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "../support/TESTKIT.h"

namespace {

// A missing path gives false before st is read, since stat leaves it unfilled on failure. stat
// follows links, so a link to a program passes too, and only the owner's execute bit counts.
bool Executable(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IXUSR);
}

TEST(Install, ThePrefixHoldsEverythingAndVoskPracticeWorksFromIt) {
    testkit::TempDir prefix;
    // Starts at -1 so that the check for 0 cannot pass unless Shell has stored a real exit status.
    int status = -1;
    std::string log = testkit::Shell(testkit::Quote(VOSK_CMAKE_COMMAND) + " --install " +
                                         testkit::Quote(testkit::BuildDir()) + " --prefix " +
                                         testkit::Quote(prefix.path) + " 2>&1",
                                     &status);
    ASSERT_EQ(status, 0) << log;

    const std::string built = testkit::BuildDir() + "/bin/";
    for (const char* program :
         {"VOSK15", "VOSK-1", "BUA", "REA", "vosk-design", "vosk-practice", "vosk-keys"}) {
        // Names the program in each failure below, since the expectations let the loop go on to
        // the next one.
        SCOPED_TRACE(program);
        // VOSK-1 is installed once the build makes it.
        if (!testkit::Exists(built + program)) continue;
        EXPECT_TRUE(Executable(prefix / "bin/" + program));
        EXPECT_TRUE(testkit::Exists(prefix / "share/man/man1/" + program + ".1"));
    }
    // The loop passes over whatever was not built, so on its own it would pass with an empty bin
    // folder. VOSK15 is therefore required here regardless, and so is the VOSK-1 page, even when
    // that program is not built.
    EXPECT_TRUE(Executable(prefix / "bin/VOSK15"));
    EXPECT_TRUE(testkit::Exists(prefix / "share/man/man1/VOSK-1.1"));
    EXPECT_TRUE(testkit::Exists(prefix / "share/doc/VOSK/guide.md"));
    EXPECT_TRUE(testkit::Exists(prefix / "share/doc/VOSK/images/main-menu.png"));
    const std::string library = testkit::BuildDir() + "/lib/";
    for (const char* file : {"VOSK15.QSL", "VOSK15.QFL"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(testkit::ReadFile(prefix / "share/vosk/lib/" + file),
                  testkit::ReadFile(library + file));
    }

    // The installed copy, far from the build, on a new folder.
    testkit::TempDir work;
    testkit::RunResult r = testkit::Run({prefix / "bin/vosk-practice", "new", work / "office"},
                                        work.path, {});
    ASSERT_EQ(r.status, 0) << r.out;
    // The text is matched unresolved, with "bin/.." in it: the library must be reached from the
    // program's own folder under the prefix. Printing a normalised path would fail here.
    EXPECT_NE(r.out.find(prefix / "bin/../share/vosk/lib"), std::string::npos) << r.out;
    EXPECT_TRUE(testkit::Exists(work / "office/VOSK15.INI"));
    EXPECT_EQ(testkit::ReadFile(work / "office/VOSK15.QSL"), testkit::ReadFile(library + "VOSK15.QSL"));
}

TEST(ManPages, EveryPageFormatsWithoutWarnings) {
    if (testkit::Shell("command -v man >/dev/null 2>&1 && echo yes") != "yes\n")
        GTEST_SKIP() << "man is not installed";
    const std::string dir = std::string(VOSK_SOURCE_DIR) + "/docs/man/";
    for (const char* page :
         {"VOSK15", "VOSK-1", "vosk-design", "vosk-practice", "vosk-keys", "BUA", "REA"}) {
        SCOPED_TRACE(page);
        int status = -1;
        // The order of the redirections matters: stderr goes to the captured output first, then
        // stdout alone is dropped. Swapped, both would be dropped and the check for empty text
        // would always pass.
        std::string text = testkit::Shell("MANWIDTH=80 man --warnings -l " +
                                          testkit::Quote(dir + page + ".1") + " 2>&1 >/dev/null",
                                          &status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(text, "");
        // The page is about its program.
        std::string shown = testkit::Shell("MANWIDTH=80 man -l " + testkit::Quote(dir + page + ".1") +
                                           " 2>/dev/null");
        EXPECT_NE(shown.find("SYNOPSIS"), std::string::npos);
        EXPECT_NE(shown.find("EXIT STATUS"), std::string::npos);
    }
}

}  // namespace
