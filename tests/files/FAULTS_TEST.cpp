// The fault switch of the file layer (VOSK_FAIL, VOSK_FAIL_WRITE): which
// operation fails, with which error, and that a failed one changes nothing.
#include "TEMPDIR.h"

#include <cerrno>
#include <functional>

namespace fs = std::filesystem;

namespace {

class FaultsTest : public InTempDir {
protected:
    void TearDown() override {
        unsetenv("VOSK_FAIL");
        unsetenv("VOSK_FAIL_WRITE");
        ReloadFaultSwitch();
        InTempDir::TearDown();
    }
    // Sets the switch; the counts start from here.
    static void Switch(const char* fail, const char* failWrite = nullptr) {
        setenv("VOSK_FAIL", fail, 1);
        if (failWrite != nullptr)
            setenv("VOSK_FAIL_WRITE", failWrite, 1);
        else
            unsetenv("VOSK_FAIL_WRITE");
        ReloadFaultSwitch();
    }
    static int Open(const std::string& name) {
        int h = -1;
        FileOpen(name, h);
        return h;
    }
};

// Each kind fails at its Nth operation only, with its own error, and the
// failed operation leaves the files as they were.
TEST_F(FaultsTest, EachKindFailsAtItsCountAndChangesNothing) {
    struct Case {
        const char* fail;
        int errnoValue;
        size_t failing;  // which of the operations run fails (from 0)
        // Runs the operations; returns the error code of each in turn.
        std::function<std::vector<int>()> run;
        // What the folder holds afterwards.
        std::function<void()> check;
    } cases[] = {
        {"write:2", ENOSPC, 1,
         [] {
             int h = -1;
             FileCreate("A.DB", h);
             std::vector<int> codes;
             for (const char* part : {"one", "two", "six"}) {
                 FileWrite(h, part);
                 codes.push_back(DosErrorCode());
             }
             FileClose(h);
             return codes;
         },
         [] { EXPECT_EQ(Read("A.DB"), "onesix"); }},
        {"read:2", EIO, 1,
         [] {
             Write("A.DB", "abcdef");
             int h = Open("A.DB");
             std::vector<int> codes;
             for (int i = 0; i < 3; ++i) {
                 std::string buffer = "..";
                 FileRead(h, buffer);
                 codes.push_back(DosErrorCode());
                 if (i == 1) {
                     EXPECT_EQ(buffer, "..");
                 }
             }
             FileClose(h);
             return codes;
         },
         [] { EXPECT_EQ(Read("A.DB"), "abcdef"); }},
        {"open:1", EACCES, 0,
         [] {
             Write("A.DB", "a");
             std::vector<int> codes;
             int h = Open("A.DB");
             codes.push_back(DosErrorCode());
             EXPECT_LT(h, 5);
             FileCreate("B.DB", h);
             codes.push_back(DosErrorCode());
             FileClose(h);
             return codes;
         },
         [] { EXPECT_TRUE(fs::exists("B.DB")); }},
        {"flush:1", EIO, 0,
         [] {
             int h = -1;
             FileCreate("A.DB", h);
             FileWrite(h, "x");
             FileFlush(h);
             std::vector<int> codes{DosErrorCode()};
             // Still unflushed: the close flushes, which is the second.
             FileClose(h);
             codes.push_back(DosErrorCode());
             return codes;
         },
         [] { EXPECT_EQ(Read("A.DB"), "x"); }},
        {"rename:1", EACCES, 0,
         [] {
             Write("A.TMP", "new");
             Write("A.DB", "old");
             FileRename("A.TMP", "A.DB");
             std::vector<int> codes{DosErrorCode()};
             FileRename("A.TMP", "A.DB");
             codes.push_back(DosErrorCode());
             return codes;
         },
         [] {
             EXPECT_EQ(Read("A.DB"), "new");
             EXPECT_FALSE(fs::exists("A.TMP"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fail);
        for (const auto& entry : fs::directory_iterator(".")) fs::remove(entry.path());
        Switch(c.fail);
        std::vector<int> codes = c.run();
        for (size_t i = 0; i < codes.size(); ++i)
            EXPECT_EQ(codes[i], i == c.failing ? c.errnoValue : 0) << "operation " << i + 1;
        unsetenv("VOSK_FAIL");
        ReloadFaultSwitch();
        c.check();
    }
}

TEST_F(FaultsTest, OnwardErrorNamesSeveralItemsAndTheWriteShorthand) {
    // write:3+ : a disk that fills up and stays full; a record write that
    // fails leaves the file holding whole records only.
    Switch("write:3+");
    RecordFile f;
    ASSERT_TRUE(OpenRecordFile(f, "R.DB", 4));
    EXPECT_EQ(AppendRecord(f, "AAAA"), 1);
    EXPECT_EQ(AppendRecord(f, "BBBB"), 2);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(AppendRecord(f, "CCCC"), 0);
        EXPECT_EQ(DosErrorCode(), ENOSPC);
    }
    EXPECT_FALSE(WriteRecord(f, 1, "ZZZZ"));
    CloseRecordFile(f);
    EXPECT_EQ(Read("R.DB"), "AAAABBBB");

    // Named errors, several items, and VOSK_FAIL_WRITE=N beside VOSK_FAIL.
    Switch("open:2:EMFILE,,read:1:EROFS", "2");
    Write("A.DB", "abc");
    int h = Open("A.DB");
    EXPECT_EQ(DosErrorCode(), 0);
    EXPECT_LT(Open("A.DB"), 5);
    EXPECT_EQ(DosErrorCode(), EMFILE);
    std::string buffer = "a";
    FileRead(h, buffer);
    EXPECT_EQ(DosErrorCode(), EROFS);
    FileWrite(h, "x");
    EXPECT_EQ(DosErrorCode(), 0);
    FileWrite(h, "y");
    EXPECT_EQ(DosErrorCode(), ENOSPC);
    FileClose(h);
    EXPECT_EQ(Read("A.DB"), "xbc");

    // An empty switch is no switch.
    Switch("", "");
    h = -1;
    FileCreate("B.DB", h);
    FileWrite(h, "fine");
    FileClose(h);
    EXPECT_EQ(DosErrorCode(), 0);
    EXPECT_EQ(Read("B.DB"), "fine");
}

// VOSK_FAIL_COUNTS: what a run did, counted whether anything fails or not.
TEST_F(FaultsTest, CountsOfARunAreWrittenAtItsEnd) {
    // Forked, so that the child works in this test's folder.
    GTEST_FLAG_SET(death_test_style, "fast");
    std::string counts = (fs::current_path() / "COUNTS").string();
    EXPECT_EXIT(
        {
            setenv("VOSK_FAIL_COUNTS", counts.c_str(), 1);
            setenv("VOSK_FAIL", "rename:1", 1);
            ReloadFaultSwitch();
            int h = -1;
            FileCreate("A.DB", h);
            FileWrite(h, "ab");
            FileWrite(h, "cd");
            FileSeek(h, 0);
            std::string buffer = "abc";
            FileRead(h, buffer);
            FileClose(h);
            FileRename("A.DB", "B.DB");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(Read("COUNTS"), "read 1\nwrite 2\nopen 1\nflush 1\nrename 1\n");
    EXPECT_TRUE(fs::exists("A.DB")) << "the rename failed";
}

// A switch that cannot be read stops the program instead of letting a test
// run without the failure it asked for.
TEST_F(FaultsTest, MalformedSwitchStopsWithAMessage) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* bad[] = {"write", "write:0", "disk:1", "write:x", "write:1:ENOPE", "open:+"};
    for (const char* value : bad) {
        SCOPED_TRACE(value);
        EXPECT_EXIT(
            {
                setenv("VOSK_FAIL", value, 1);
                ReloadFaultSwitch();
            },
            ::testing::ExitedWithCode(2), "VOSK_FAIL: ");
    }
}

}  // namespace
