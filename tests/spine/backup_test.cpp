// BUA, REA and vosk-practice, driven through standard input and output.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "../support/TESTKIT.h"

namespace {

using testkit::Exists;
using testkit::ReadFile;
using testkit::WriteFile;

constexpr const char* kNow = "VOSK_NOW=2024-03-15T14:02:11";

std::vector<std::string> Names(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return names;
    while (dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

// The data files of a folder and their bytes.
std::map<std::string, std::string> DataFiles(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const std::string& n : Names(dir))
        if (n[0] != '.' && n != "BACKUP" && n != "VOSK15.INI") files[n] = ReadFile(dir + "/" + n);
    return files;
}

testkit::RunResult Bua(const testkit::TempDir& dir, std::vector<std::string> env = {},
                       long limit = -1) {
    env.push_back(kNow);
    return testkit::Run({testkit::Bin("BUA")}, dir.path, env, "", limit);
}

testkit::RunResult Rea(const testkit::TempDir& dir, const std::string& answers,
                       std::vector<std::string> env = {}, long limit = -1) {
    env.push_back("VOSK_NOW=2024-03-16T09:30:00");
    return testkit::Run({testkit::Bin("REA")}, dir.path, env, answers, limit);
}

void Practice(const testkit::TempDir& dir) {
    WriteFile(dir / "CLIENT.DB", std::string("client \0 records\r\n", 18));
    WriteFile(dir / "CLIENT.NOT", "notes");
    WriteFile(dir / "CLIENT.NDX", std::string(34, 'x'));
    WriteFile(dir / "WorkCo.DB", "work codes");
    WriteFile(dir / "README.TXT", "not a data file");
}

// CRC-32 as the archives use it, for writing archives by hand.
uint32_t Crc32(const std::string& bytes) {
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        c ^= b;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xFFFFFFFFu;
}

std::string Le(uint32_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

// A well-formed archive holding the given files (name, bytes), names as given.
std::string MakeArchive(const std::vector<std::pair<std::string, std::string>>& files) {
    std::string a = "VOSKBUA1" + std::string("20240301-080000") + Le(0, 2) + Le(static_cast<uint32_t>(files.size()), 4);
    for (const auto& [name, bytes] : files)
        a += Le(static_cast<uint32_t>(name.size()), 2) + name + Le(static_cast<uint32_t>(bytes.size()), 4) +
             bytes + Le(Crc32(bytes), 4);
    return a + "END." + Le(Crc32(a), 4);
}

TEST(Backup, WritesADatedArchiveOfTheDataFilesAndRestoreBringsThemBack) {
    testkit::TempDir dir;
    Practice(dir);
    std::map<std::string, std::string> original = DataFiles(dir.path);
    original.erase("README.TXT");

    testkit::RunResult b = Bua(dir);
    ASSERT_EQ(b.status, 0) << b.out;
    EXPECT_NE(b.out.find("BACKUP/VOSK-20240315-140211.BUA"), std::string::npos) << b.out;
    EXPECT_NE(b.out.find("Backed up 4 data files"), std::string::npos) << b.out;
    EXPECT_EQ(b.out.find("README.TXT"), std::string::npos);
    EXPECT_EQ(Names(dir / "BACKUP"), std::vector<std::string>{"VOSK-20240315-140211.BUA"});

    // A second backup in the same second gets a name of its own.
    testkit::RunResult again = Bua(dir);
    ASSERT_EQ(again.status, 0);
    EXPECT_TRUE(Exists(dir / "BACKUP/VOSK-20240315-140211-2.BUA"));
    ::unlink((dir / "BACKUP/VOSK-20240315-140211-2.BUA").c_str());

    // Change a file, add one, then restore.
    WriteFile(dir / "CLIENT.DB", "changed after the backup");
    WriteFile(dir / "TIMESH.DB", "new since the backup");
    testkit::RunResult r = Rea(dir, "1\ny\n");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("1  03-15-2024 14:02:11  4 files    VOSK-20240315-140211.BUA"),
              std::string::npos)
        << r.out;
    std::map<std::string, std::string> now = DataFiles(dir.path);
    now.erase("README.TXT");
    EXPECT_EQ(now, original);
    EXPECT_EQ(ReadFile(dir / "README.TXT"), "not a data file");

    // The files as they were before the restore are an archive of their own,
    // listed first and restorable.
    EXPECT_TRUE(Exists(dir / "BACKUP/VOSK-20240316-093000.BUA"));
    testkit::RunResult undo = Rea(dir, "1\nY\n");
    ASSERT_EQ(undo.status, 0) << undo.out;
    EXPECT_NE(undo.out.find("(saved before restoring VOSK-20240315-140211.BUA)"), std::string::npos)
        << undo.out;
    EXPECT_EQ(ReadFile(dir / "CLIENT.DB"), "changed after the backup");
    EXPECT_EQ(ReadFile(dir / "TIMESH.DB"), "new since the backup");
    // Nothing temporary is left behind.
    for (const std::string& n : Names(dir.path)) EXPECT_EQ(n.find(".REA-"), std::string::npos) << n;
}

TEST(Backup, RestoreReplacesAFileWhoseNameDiffersInCase) {
    testkit::TempDir dir;
    ::mkdir((dir / "BACKUP").c_str(), 0755);
    WriteFile(dir / "BACKUP/VOSK-20240301-080000.BUA", MakeArchive({{"WORKCO.DB", "from backup"}}));
    WriteFile(dir / "WorkCo.DB", "current");
    testkit::RunResult r = Rea(dir, "1\ny\n");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(ReadFile(dir / "WorkCo.DB"), "from backup");
    EXPECT_FALSE(Exists(dir / "WORKCO.DB"));
}

TEST(Backup, AnsweringNoOrNothingRestoresNothing) {
    struct Case {
        const char* answers;
        int status;
    } cases[] = {{"\n", 0}, {"1\nn\n", 0}, {"1\n\n", 0}, {"", 1}, {"1\n", 1}, {"7\n0\nabc\n", 1}};
    for (const Case& c : cases) {
        testkit::TempDir dir;
        Practice(dir);
        ASSERT_EQ(Bua(dir).status, 0);
        WriteFile(dir / "CLIENT.DB", "changed");
        testkit::RunResult r = Rea(dir, c.answers);
        EXPECT_EQ(r.status, c.status) << c.answers << r.out;
        EXPECT_NE(r.out.find("Nothing was restored."), std::string::npos) << r.out;
        EXPECT_EQ(ReadFile(dir / "CLIENT.DB"), "changed");
        EXPECT_EQ(Names(dir / "BACKUP").size(), 1u) << c.answers;
    }
}

TEST(Backup, MissingFoldersAndNoDataAreReported) {
    testkit::TempDir dir;
    Practice(dir);
    WriteFile(dir / "VOSK15.INI", "BACKUPDIR=" + dir / "no/such/folder" + "\n");
    testkit::RunResult b = Bua(dir);
    EXPECT_EQ(b.status, 1);
    EXPECT_NE(b.out.find("does not exist and could not be created"), std::string::npos) << b.out;
    EXPECT_NE(b.out.find("Nothing was backed up."), std::string::npos);
    testkit::RunResult r = Rea(dir, "1\ny\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("does not exist"), std::string::npos) << r.out;

    testkit::TempDir empty;
    testkit::RunResult none = Bua(empty);
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.out.find("There are no data files"), std::string::npos) << none.out;
    EXPECT_FALSE(Exists(empty / "BACKUP/VOSK-20240315-140211.BUA"));
    testkit::RunResult nothing = Rea(empty, "1\ny\n");
    EXPECT_EQ(nothing.status, 1);
    EXPECT_NE(nothing.out.find("There are no backups"), std::string::npos) << nothing.out;
}

TEST(Backup, DamagedArchivesAreNeverRestored) {
    std::string good = MakeArchive({{"CLIENT.DB", "backed up clients"}, {"EMPLOY.DB", "staff"}});
    std::string flipped = good;
    flipped[good.find("clients")] ^= 0x20;
    std::string badTotal = good;
    badTotal[badTotal.size() - 1] ^= 1;
    struct Case {
        const char* name;
        std::string bytes;
        const char* problem;
    } cases[] = {
        {"cut short", good.substr(0, good.size() / 2), "cut short"},
        {"contents changed", flipped, "do not match their checksum"},
        {"checksum of the whole changed", badTotal, "checksum does not match"},
        {"not an archive", "just some text", "not a backup archive"},
        {"empty", "", "not a backup archive"},
        {"bytes after the end", good + "x", "extra bytes"},
        {"name with a folder", MakeArchive({{"../CLIENT.DB", "x"}}), "unusable name"},
        {"name not a data file", MakeArchive({{"VOSK15.INI", "x"}}), "unusable name"},
        {"same file twice", MakeArchive({{"CLIENT.DB", "a"}, {"client.db", "b"}}), "twice"},
    };
    for (const Case& c : cases) {
        testkit::TempDir dir;
        ::mkdir((dir / "BACKUP").c_str(), 0755);
        WriteFile(dir / "BACKUP/VOSK-20240301-080000.BUA", c.bytes);
        WriteFile(dir / "CLIENT.DB", "current clients");
        testkit::RunResult r = Rea(dir, "1\ny\n");
        EXPECT_EQ(r.status, 1) << c.name << "\n" << r.out;
        EXPECT_NE(r.out.find(c.problem), std::string::npos) << c.name << "\n" << r.out;
        EXPECT_EQ(ReadFile(dir / "CLIENT.DB"), "current clients") << c.name;
        EXPECT_FALSE(Exists(dir / "EMPLOY.DB")) << c.name;
        EXPECT_FALSE(Exists(dir.path + "/../CLIENT.DB")) << c.name;
        // No archive of the current files was made for a restore that could not happen.
        EXPECT_EQ(Names(dir / "BACKUP").size(), 1u) << c.name;
    }
}

TEST(Backup, AFullDiskLeavesNoPartialArchiveAndTheDataAsTheyWere) {
    testkit::TempDir dir;
    Practice(dir);
    WriteFile(dir / "CLIENT.DB", std::string(20000, 'c'));
    std::map<std::string, std::string> before = DataFiles(dir.path);
    // Writes past 4096 bytes fail as they would on a full disk.
    testkit::RunResult b = Bua(dir, {}, 4096);
    EXPECT_EQ(b.status, 1) << b.out;
    EXPECT_NE(b.out.find("not enough room on the disk"), std::string::npos) << b.out;
    EXPECT_TRUE(Names(dir / "BACKUP").empty());
    EXPECT_EQ(DataFiles(dir.path), before);

    // A restore whose first step (saving the current files) hits the full
    // disk restores nothing.
    ASSERT_EQ(Bua(dir).status, 0);
    WriteFile(dir / "CLIENT.DB", std::string(20000, 'n'));
    before = DataFiles(dir.path);
    testkit::RunResult r = Rea(dir, "1\ny\n", {}, 4096);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("not enough room on the disk"), std::string::npos) << r.out;
    EXPECT_EQ(DataFiles(dir.path), before);
    EXPECT_EQ(Names(dir / "BACKUP").size(), 1u);

    // The restored files themselves do not fit: the current files are
    // saved (the limit is per file), then the first restored file fails.
    testkit::TempDir small;
    ::mkdir((small / "BACKUP").c_str(), 0755);
    WriteFile(small / "BACKUP/VOSK-20240301-080000.BUA",
              MakeArchive({{"A.DB", "aaa"}, {"CLIENT.DB", std::string(9000, 'b')}}));
    WriteFile(small / "CLIENT.DB", "current");
    testkit::RunResult s = Rea(small, "1\ny\n", {}, 8192);
    EXPECT_EQ(s.status, 1) << s.out;
    EXPECT_NE(s.out.find("not enough room on the disk"), std::string::npos) << s.out;
    EXPECT_EQ(ReadFile(small / "CLIENT.DB"), "current");
    EXPECT_FALSE(Exists(small / "A.DB"));
    for (const std::string& n : Names(small.path)) EXPECT_EQ(n.find(".REA-"), std::string::npos) << n;
}

TEST(Practice, NewFolderHasCommentedSettingsAndTheLibrary) {
    testkit::TempDir tree;
    // A program tree of its own: bin/vosk-practice with lib/ beside bin/.
    ::mkdir((tree / "bin").c_str(), 0755);
    ::mkdir((tree / "lib").c_str(), 0755);
    WriteFile(tree / "bin/vosk-practice", ReadFile(testkit::Bin("vosk-practice")));
    ::chmod((tree / "bin/vosk-practice").c_str(), 0755);
    WriteFile(tree / "lib/VOSK15.QSL", "screens");
    WriteFile(tree / "lib/CLIENT.AFF", "layout");
    WriteFile(tree / "lib/NOTES.TXT", "not library");

    testkit::RunResult r =
        testkit::Run({tree / "bin/vosk-practice", "new", "office/demo", "--demo"}, tree.path, {});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("no sample data"), std::string::npos) << r.out;
    EXPECT_EQ(ReadFile(tree / "office/demo/VOSK15.QSL"), "screens");
    EXPECT_EQ(ReadFile(tree / "office/demo/CLIENT.AFF"), "layout");
    EXPECT_FALSE(Exists(tree / "office/demo/NOTES.TXT"));
    EXPECT_TRUE(Exists(tree / "office/demo/BACKUP"));
    std::string ini = ReadFile(tree / "office/demo/VOSK15.INI");
    for (const char* key : {"#CITY=", "#STATE=", "#ZIP=", "#LPT1=file:LPT1.PRN", "#LPT3=",
                            "#COM1=file:COM1.TXT", "#COM4=", "#BACKUPDIR=BACKUP"})
        EXPECT_NE(ini.find(key), std::string::npos) << key;
    // Every line is a comment or blank: all settings are at their defaults.
    for (const std::string& line : testkit::Lines(ini))
        EXPECT_TRUE(line.empty() || line[0] == '#') << line;

    // Without a library it says so.
    ::unlink((tree / "lib/VOSK15.QSL").c_str());
    ::unlink((tree / "lib/CLIENT.AFF").c_str());
    testkit::RunResult bare = testkit::Run({tree / "bin/vosk-practice", "new", "bare"}, tree.path, {});
    ASSERT_EQ(bare.status, 0) << bare.out;
    EXPECT_NE(bare.out.find("No compiled application library"), std::string::npos) << bare.out;
}

TEST(Practice, RefusesAFolderWithData) {
    testkit::TempDir dir;
    ::mkdir((dir / "office").c_str(), 0755);
    WriteFile(dir / "office/client.db", "records");
    WriteFile(dir / "office/VOSK15.INI", "CITY=Springfield\n");
    testkit::RunResult r = testkit::Run({testkit::Bin("vosk-practice"), "new", "office"}, dir.path, {});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("already holds the data of a practice"), std::string::npos) << r.out;
    EXPECT_EQ(Names(dir / "office"), (std::vector<std::string>{"VOSK15.INI", "client.db"}));
    EXPECT_EQ(ReadFile(dir / "office/VOSK15.INI"), "CITY=Springfield\n");

    for (std::vector<std::string> bad : {std::vector<std::string>{"new"},
                                         std::vector<std::string>{"make", "x"},
                                         std::vector<std::string>{"new", "a", "b"}}) {
        bad.insert(bad.begin(), testkit::Bin("vosk-practice"));
        EXPECT_EQ(testkit::Run(bad, dir.path, {}).status, 2);
    }
}

}  // namespace
