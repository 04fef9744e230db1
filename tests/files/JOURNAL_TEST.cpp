// Groups of writes: a group reaches its files whole or not at all, whatever
// operation fails and wherever the process is killed, and the next start
// undoes what a killed one left.
#include "TEMPDIR.h"

#include <sys/wait.h>

#include <csignal>
#include <functional>

#include <map>

#include "JOURNAL.h"

namespace fs = std::filesystem;

namespace {

using Files = std::map<std::string, std::string>;

// Two files of 4-byte records; the group appends a record to A, rewrites
// record 2 of A and one byte of B.
const Files kBefore = {{"A.DB", "aaaabbbbcccc"}, {"B.DB", "xxxx"}};
const Files kAfter = {{"A.DB", "aaaaBBBBccccDDDD"}, {"B.DB", "xxYx"}};

class JournalTest : public InTempDir {
protected:
    void TearDown() override {
        unsetenv("VOSK_FAIL");
        ReloadFaultSwitch();
        InTempDir::TearDown();
    }
    static void Prepare() {
        for (const auto& entry : fs::directory_iterator(".")) fs::remove(entry.path());
        for (const auto& [name, bytes] : kBefore) Write(name, bytes);
    }
    // The group, with the fault switch set to fail (once the files are open).
    static GroupOutcome Commit(const char* fail) {
        RecordFile a, b;
        EXPECT_TRUE(OpenRecordFile(a, "A.DB", 4));
        EXPECT_TRUE(OpenRecordFile(b, "B.DB", 4));
        WriteGroup group;
        GroupWriteRecord(group, a, 4, "DDDD");
        GroupWriteRecord(group, a, 2, "BBBB");
        GroupWrite(group, b.handle, 2, "Y");
        setenv("VOSK_FAIL", fail, 1);
        ReloadFaultSwitch();
        const GroupOutcome outcome = CommitWriteGroup(group);
        unsetenv("VOSK_FAIL");
        ReloadFaultSwitch();
        CloseAllFiles();
        return outcome;
    }
    static Files Now() { return {{"A.DB", Read("A.DB")}, {"B.DB", Read("B.DB")}}; }
    static std::vector<std::string> Intents() {
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator("."))
            if (entry.path().filename().string().rfind(kIntentPrefix, 0) == 0)
                left.push_back(entry.path().filename().string());
        return left;
    }
    // Commits in a child process that the fault switch kills at fail; true
    // when it was killed.
    static bool CommitKilled(const std::string& fail) {
        pid_t pid = ::fork();
        if (pid == 0) {
            Commit(fail.c_str());
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }
};

TEST_F(JournalTest, EveryFailingOperationLeavesTheWholeGroupOrNoneOfIt) {
    std::map<GroupOutcome, int> seen;
    for (const char* kind : {"write", "flush", "rename", "open", "read"}) {
        int failed = 0;
        for (int n = 1; n <= 12; ++n) {
            const std::string fail = std::string(kind) + ":" + std::to_string(n);
            SCOPED_TRACE(fail);
            Prepare();
            const GroupOutcome outcome = Commit(fail.c_str());
            ++seen[outcome];
            EXPECT_EQ(Now(), outcome == GroupOutcome::Written ? kAfter : kBefore);
            EXPECT_EQ(Intents(), std::vector<std::string>{});
            if (outcome != GroupOutcome::Written) ++failed;
        }
        EXPECT_GT(failed, 0) << kind << ": no failure met the group";
    }
    // Failures before the first write and during the writes both happened.
    EXPECT_GT(seen[GroupOutcome::NotWritten], 0);
    EXPECT_GT(seen[GroupOutcome::Undone], 0);
    EXPECT_EQ(seen[GroupOutcome::LeftToUndo], 0);
}

TEST_F(JournalTest, AKillAnywhereIsUndoneByTheNextStart) {
    int kills = 0, halfMade = 0;
    for (const char* kind : {"write", "flush", "rename"}) {
        for (int n = 1; n <= 8; ++n) {
            const std::string fail = std::string(kind) + ":" + std::to_string(n) + ":KILL";
            SCOPED_TRACE(fail);
            Prepare();
            if (!CommitKilled(fail)) {
                EXPECT_EQ(Now(), kAfter) << "a commit that was not killed";
                continue;
            }
            ++kills;
            const Files left = Now();
            if (left != kBefore && left != kAfter) ++halfMade;
            const GroupRecovery report = RecoverWriteGroups();
            EXPECT_EQ(report.problem, "");
            EXPECT_EQ(report.busy, 0);
            // A kill after the intent file was deleted leaves the whole group.
            const Files now = Now();
            EXPECT_TRUE(now == kBefore || now == kAfter) << "A.DB " << now.at("A.DB") << ", B.DB " << now.at("B.DB");
            if (now == kAfter) {
                EXPECT_EQ(left, kAfter);
            }
            EXPECT_EQ(Intents(), std::vector<std::string>{});
            // Nothing is left for a later start.
            EXPECT_EQ(RecoverWriteGroups().undone, 0);
        }
    }
    EXPECT_GE(kills, 8);
    EXPECT_GT(halfMade, 0) << "no kill came between two writes";
}

TEST_F(JournalTest, AnUnfinishedIntentIsDeletedAndNothingIsUndone) {
    // Killed at the first write into the files: the intent is whole and
    // nothing is written yet.  Made unfinished three ways, it is dropped
    // without a write (A.DB is set apart so that a wrong undo shows).
    struct Case {
        const char* what;
        std::function<void(const std::string& intent)> spoil;
    } cases[] = {
        {"cut short", [](const std::string& f) { fs::resize_file(f, fs::file_size(f) - 1); }},
        {"a byte changed",
         [](const std::string& f) {
             std::string bytes = Read(f);
             bytes[bytes.size() / 2] ^= 0x20;
             Write(f, bytes);
         }},
        {"never renamed from its .part name", [](const std::string& f) { fs::rename(f, f + ".part"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Prepare();
        ASSERT_TRUE(CommitKilled("write:2:KILL"));
        ASSERT_EQ(Intents().size(), 1u);
        c.spoil(Intents()[0]);
        Write("A.DB", "changed since");
        const GroupRecovery report = RecoverWriteGroups();
        EXPECT_EQ(report.removed, 1);
        EXPECT_EQ(report.undone, 0);
        EXPECT_EQ(Read("A.DB"), "changed since");
        EXPECT_EQ(Read("B.DB"), kBefore.at("B.DB"));
        EXPECT_EQ(Intents(), std::vector<std::string>{});
    }
}

TEST_F(JournalTest, AGroupInUseElsewhereIsLeftAloneUntilItIsFree) {
    // Locked: its intent file (a program still writing it) or one of its
    // files (a program that has it open for writing).
    for (const bool intentHeld : {true, false}) {
        SCOPED_TRACE(intentHeld ? "intent file locked" : "data file locked");
        Prepare();
        ASSERT_TRUE(CommitKilled("write:3:KILL"));
        const Files half = Now();
        ASSERT_NE(half, kBefore);
        ASSERT_EQ(Intents().size(), 1u);
        int held = -1;
        FileOpen(intentHeld ? Intents()[0] : "B.DB", held);
        ASSERT_EQ(FileLock(held), -1);
        GroupRecovery report = RecoverWriteGroups();
        EXPECT_EQ(report.busy, 1);
        EXPECT_EQ(report.undone, 0);
        EXPECT_EQ(Now(), half);
        FileClose(held);
        report = RecoverWriteGroups();
        EXPECT_EQ(report.undone, 1);
        EXPECT_EQ(Now(), kBefore);
    }
}

TEST_F(JournalTest, AFileReplacedSinceTheKillIsLeftAsItIs) {
    // A.DB taken back by hand from a backup after a kill left the group
    // half made: the undo leaves it alone and puts only B.DB back.
    for (const char* backup : {"from an old backup", "zzzzzzzzzzzzzzzz"}) {
        SCOPED_TRACE(backup);
        Prepare();
        ASSERT_TRUE(CommitKilled("flush:3:KILL"));  // every write made, none flushed
        ASSERT_EQ(Now(), kAfter);
        Write("A.NEW", backup);
        fs::rename("A.NEW", "A.DB");
        const GroupRecovery report = RecoverWriteGroups();
        EXPECT_EQ(report.undone, 1);
        EXPECT_EQ(Read("A.DB"), backup);
        EXPECT_EQ(Read("B.DB"), kBefore.at("B.DB"));
        EXPECT_EQ(Intents(), std::vector<std::string>{});
    }
}

TEST_F(JournalTest, TwoWritesToOnePartOfAFileAreRefusedBeforeAnyWrite) {
    Prepare();
    RecordFile a;
    ASSERT_TRUE(OpenRecordFile(a, "A.DB", 4));
    WriteGroup group;
    GroupWriteRecord(group, a, 2, "BBBB");
    GroupWrite(group, a.handle, 6, "XY");
    EXPECT_EQ(CommitWriteGroup(group), GroupOutcome::NotWritten);
    CloseAllFiles();
    EXPECT_EQ(Now(), kBefore);
    EXPECT_EQ(Intents(), std::vector<std::string>{});
}

}  // namespace
