// Every file operation of a backup (BUA) and of a restore (REA) made to fail
// in turn, as the walk over the main program's saves does: a clean run
// counts the operations (VOSK_FAIL_COUNTS), then one run per operation fails
// that one (VOSK_FAIL=KIND:N).  Each faulted run must end by itself with its
// exit status and a message saying what happened; a backup that failed
// leaves no archive (and no temporary) behind and the practice untouched; a
// restore that failed leaves every data file as before (a rename that fails
// half way is undone), never half written, says so, and leaves no temporary.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "../support/TESTKIT.h"
#include "ARCHIVE.h"
#include "STEPS.h"

namespace {

using Files = std::map<std::string, std::string>;

using testkit::Names;

// The practice folder's files (the run's own standard input and output and
// the counts left out); the backup folder is looked at apart.
Files PracticeFiles(const std::string& dir) {
    Files files;
    for (const std::string& n : Names(dir))
        if (n != "BACKUP" && n != ".stdin" && n != ".stdout" && n != ".counts")
            files[n] = testkit::ReadFile(dir + "/" + n);
    return files;
}

struct Outcome {
    testkit::RunResult run;
    Files practice;
    std::vector<std::string> backups;  // names in the backup folder
    FaultCounts counts;
};

// Runs a tool in a fresh folder holding the practice files and the backup
// folder's files.
Outcome RunTool(const std::string& tool, const Files& practice, const Files& backups, const std::string& input,
                const std::string& now, const std::string& fail, testkit::TempDir& dir) {
    for (const auto& [name, bytes] : practice) testkit::WriteFile(dir / name, bytes);
    if (!backups.empty()) ::mkdir((dir / "BACKUP").c_str(), 0755);
    for (const auto& [name, bytes] : backups) testkit::WriteFile(dir / ("BACKUP/" + name), bytes);
    Outcome o;
    o.run = testkit::Run({"/usr/bin/timeout", "-s", "KILL", "30", testkit::Bin(tool)}, dir.path,
                         {"VOSK_NOW=" + now, "VOSK_FAIL=" + fail, "VOSK_FAIL_WRITE=",
                          "VOSK_FAIL_COUNTS=" + dir / ".counts"},
                         input);
    o.practice = PracticeFiles(dir.path);
    o.backups = Names(dir / "BACKUP");
    o.counts = ReadFaultCounts(dir / ".counts");
    return o;
}

// The files an archive holds, extracted and read back; empty with why set
// when it is not sound.
Files ArchiveFiles(const std::string& path, std::string& why) {
    testkit::TempDir out;
    ArchiveInfo info;
    std::vector<std::string> temporaries;
    Files files;
    if (!ExtractArchive(path, out.path, info, temporaries, why)) return files;
    for (size_t i = 0; i < info.files.size(); ++i) files[info.files[i].name] = testkit::ReadFile(temporaries[i]);
    return files;
}

// Bytes that do not compress, so that the archive takes many writes.
std::string Noise(size_t n, uint32_t seed) {
    std::string s(n, '\0');
    for (char& c : s) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 24);
    }
    return s;
}

// The practice backed up: a few data files, one of some size (several
// writes of the archive), a notes file and an index.
const Files kPractice = {
    {"CLIENT.DB", Noise(40000, 1)},
    {"CLIENT.NDX", std::string(34 * 3, 'x')},
    {"CLIENT.NOT", std::string("\x05\x00notes", 7)},
    {"INVINP.DB", std::string(240, 'i')},
    {"VOSK15.INI", "BACKUPDIR=BACKUP\n"},
};

TEST(ArchiveFaultWalk, AFailedBackupLeavesNoArchiveAndThePracticeUntouched) {
    Files counted;
    FaultCounts totals;
    {
        testkit::TempDir dir;
        Outcome clean = RunTool("BUA", kPractice, {}, "", "2024-03-15T10:00:00", "", dir);
        ASSERT_EQ(clean.run.status, 0) << clean.run.out;
        ASSERT_EQ(clean.backups.size(), 1u);
        totals = clean.counts;
    }
    int walked = 0, failed = 0;
    std::string counts = WalkFaults(totals, [&](const std::string& kind, const std::string& fail) {
        testkit::TempDir dir;
        // The backup folder exists beforehand (the run does not create
        // it), so that what it holds afterwards is all the run's doing.
        ::mkdir((dir / "BACKUP").c_str(), 0755);
        Outcome o = RunTool("BUA", kPractice, {}, "", "2024-03-15T10:00:00", fail, dir);
        ++walked;
        ASSERT_TRUE(o.run.status == 0 || o.run.status == 1) << "status " << o.run.status << "\n" << o.run.out;
        EXPECT_EQ(o.practice, kPractice) << "the practice was changed";
        for (const std::string& b : o.backups)
            EXPECT_NE(b[0], '.') << "a temporary is left in the backup folder: " << b;
        if (o.run.status == 0) {
            EXPECT_FALSE(FailsOnTheWayToTheDisk(kind))
                << "a failure on the way to the disk is reported as a backup\n" << o.run.out;
            ASSERT_EQ(o.backups.size(), 1u);
            std::string why;
            Files held = ArchiveFiles(dir / ("BACKUP/" + o.backups[0]), why);
            Files data = kPractice;
            data.erase("VOSK15.INI");
            EXPECT_EQ(held, data) << "the backup reported done does not hold the practice: " << why;
        } else {
            ++failed;
            EXPECT_TRUE(o.backups.empty()) << "a failed backup left " << o.backups[0];
            EXPECT_TRUE(Contains(o.run.out, "Nothing was backed up.")) << o.run.out;
        }
    });
    if (HasFatalFailure()) return;
    EXPECT_GT(failed, 0);
    std::printf("backup:%s; %d runs, %d failed\n", counts.c_str(), walked, failed);
}

TEST(ArchiveFaultWalk, AFailedRestoreLeavesEachFileAsBeforeOrAsRestoredAndSaysSo) {
    // The backup restored: CLIENT.DB and CLIENT.NOT of another day, and
    // EMPLOY.DB, which the practice no longer holds; the practice's INVINP.DB
    // is not in it and is removed by the restore.
    Files older = {
        {"CLIENT.DB", Noise(30000, 2)},
        {"CLIENT.NOT", std::string("\x03\x00old", 5)},
        {"EMPLOY.DB", std::string(150, 'e')},
    };
    Files backups;
    {
        testkit::TempDir dir;
        Outcome made = RunTool("BUA", older, {}, "", "2024-03-01T08:00:00", "", dir);
        ASSERT_EQ(made.run.status, 0) << made.run.out;
        for (const std::string& b : made.backups) backups[b] = testkit::ReadFile(dir / ("BACKUP/" + b));
    }
    ASSERT_EQ(backups.size(), 1u);
    const std::string answers = "1\nY\n";
    Files restored = older;
    restored["VOSK15.INI"] = kPractice.at("VOSK15.INI");
    FaultCounts totals;
    {
        testkit::TempDir dir;
        Outcome clean = RunTool("REA", kPractice, backups, answers, "2024-03-15T10:00:00", "", dir);
        ASSERT_EQ(clean.run.status, 0) << clean.run.out;
        ASSERT_EQ(clean.practice, restored) << clean.run.out;
        totals = clean.counts;
    }
    int walked = 0, failed = 0, incomplete = 0;
    std::string counts = WalkFaults(totals, [&](const std::string& kind, const std::string& fail) {
        testkit::TempDir dir;
        Outcome o = RunTool("REA", kPractice, backups, answers, "2024-03-15T10:00:00", fail, dir);
        ++walked;
        ASSERT_TRUE(o.run.status == 0 || o.run.status == 1) << "status " << o.run.status << "\n" << o.run.out;
        // Every file as before or as restored (present or removed as the
        // backup has it), and no temporary left.
        std::set<std::string> names;
        for (const auto& [name, bytes] : o.practice) names.insert(name);
        for (const auto& [name, bytes] : kPractice) names.insert(name);
        for (const auto& [name, bytes] : restored) names.insert(name);
        for (const std::string& name : names) {
            auto now = o.practice.find(name);
            auto before = kPractice.find(name);
            auto after = restored.find(name);
            bool asBefore = now == o.practice.end() ? before == kPractice.end()
                                                    : before != kPractice.end() && before->second == now->second;
            bool asRestored = now == o.practice.end() ? after == restored.end()
                                                      : after != restored.end() && after->second == now->second;
            EXPECT_TRUE(asBefore || asRestored) << name << " is neither as before nor as restored";
        }
        for (const std::string& b : o.backups)
            EXPECT_NE(b[0], '.') << "a temporary is left in the backup folder: " << b;
        // Every archive in the backup folder is sound: the one restored
        // from, and the practice as it was, saved first.
        std::string saved;
        for (const std::string& b : o.backups) {
            std::string why;
            Files held = ArchiveFiles(dir / ("BACKUP/" + b), why);
            EXPECT_EQ(why, "") << b;
            if (backups.count(b) == 0) {
                saved = b;
                Files data = kPractice;
                data.erase("VOSK15.INI");
                EXPECT_EQ(held, data) << "the practice saved first is not whole";
            }
        }
        if (o.run.status == 0) {
            EXPECT_FALSE(FailsOnTheWayToTheDisk(kind))
                << "a failure on the way to the disk is reported as a restore\n" << o.run.out;
            EXPECT_EQ(o.practice, restored) << o.run.out;
        } else {
            ++failed;
            if (Contains(o.run.out, "Nothing was restored")) {
                EXPECT_EQ(o.practice, kPractice) << "\"Nothing was restored\", yet files changed\n" << o.run.out;
            } else {
                ++incomplete;
                EXPECT_TRUE(Contains(o.run.out, "The restore is incomplete.")) << o.run.out;
                EXPECT_FALSE(saved.empty()) << "an incomplete restore without the practice saved first";
                EXPECT_TRUE(Contains(o.run.out, saved)) << o.run.out;
            }
        }
    });
    if (HasFatalFailure()) return;
    EXPECT_GT(failed, 0);
    EXPECT_EQ(incomplete, 0) << "a single failure left the restore half done";
    std::printf("restore:%s; %d runs, %d failed (%d incomplete)\n", counts.c_str(), walked, failed, incomplete);
}

}  // namespace
