// BUA, REA and vosk-practice, driven through standard input and output.
// Backups are checked with the standard tar and sha256sum programs; the
// damaged and hostile archives are written here, through libarchive.
#include <archive.h>
#include <archive_entry.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <tuple>

#include "../support/TESTKIT.h"
#include "SHA256.h"

namespace {

using testkit::Exists;
using testkit::ReadFile;
using testkit::WriteFile;

// Fixes BUA's clock so that archive names are known beforehand: this moment yields
// VOSK-20240315-140211.tar.gz. Rea sets a clock nineteen hours later, so the archive a restore
// makes of the current files is named VOSK-20240316-093000.tar.gz and comes first in REA's list,
// which shows the newest on top. Tests that answer "1" or "2" rest on this order.
constexpr const char* kNow = "VOSK_NOW=2024-03-15T14:02:11";

using testkit::Names;

// The data files of a folder and their bytes.
std::map<std::string, std::string> DataFiles(const std::string& dir) {
    // README.TXT passes this filter, although BUA does not back it up, so a test comparing against
    // an archive has to erase it from the map or expect it. The map is sorted by name, and
    // comparing two maps catches added and missing files as well as changed bytes.
    std::map<std::string, std::string> files;
    for (const std::string& n : Names(dir))
        if (n[0] != '.' && n != "BACKUP" && n != "VOSK15.INI") files[n] = ReadFile(dir + "/" + n);
    return files;
}

// The environment is taken by value, so adding the clock does not touch the caller's list. The
// full-disk test passes a byte count as limit, beyond which writes to a file fail.
testkit::RunResult Bua(const std::string& dir, std::vector<std::string> env = {}, long limit = -1) {
    env.push_back(kNow);
    return testkit::Run({testkit::Bin("BUA")}, dir, env, "", limit);
}

// The answers are REA's whole standard input: the first line picks an archive by its number in the
// list, the second confirms with y or Y. Input that stops early counts as an end of file, not as a
// "no", and gives a different exit status.
testkit::RunResult Rea(const std::string& dir, const std::string& answers,
                       std::vector<std::string> env = {}, long limit = -1) {
    env.push_back("VOSK_NOW=2024-03-16T09:30:00");
    return testkit::Run({testkit::Bin("REA")}, dir, env, answers, limit);
}

// The data files of a small practice, with modification times of their own.
const std::map<std::string, std::pair<std::string, time_t>> kPractice = {
    {"CLIENT.DB", {std::string("client \0 records\r\n", 18), 1672628645}},
    {"CLIENT.NOT", {"notes", 1672628700}},
    {"CLIENT.NDX", {std::string(34, 'x'), 1000000000}},
    {"WorkCo.DB", {"work codes", 1700000000}},
};

// Sets access and modification time with zero nanoseconds, so that the whole seconds TimeOf
// returns can be compared exactly.
void SetTime(const std::string& path, time_t mtime) {
    timespec times[2] = {{mtime, 0}, {mtime, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// The structure starts zeroed, so a file that is missing yields 0, which equals none of the times
// in kPractice and makes the comparison fail.
time_t TimeOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mtime;
}

// The four data files add up to 18 + 5 + 34 + 10 = 67 bytes, the total BUA is expected to report.
// README.TXT is there to show that a backup leaves it out and a restore leaves it alone.
void Practice(const std::string& dir) {
    for (const auto& [name, file] : kPractice) {
        WriteFile(dir + "/" + name, file.first);
        // This has to follow the write, which would otherwise set the modification time to the
        // present.
        SetTime(dir + "/" + name, file.second);
    }
    WriteFile(dir + "/README.TXT", "not a data file");
}

// Bytes that do not compress, so that an archive is as large as its files.
std::string Noise(size_t n, uint32_t seed) {
    // A linear congruential generator: the same seed gives the same bytes, and another seed gives
    // other contents of the same length. The multiplication is meant to wrap at 32 bits. The top
    // byte is taken because the low bits of such a generator repeat after short periods. With seed
    // 1 the first state is 1015568748, whose top byte is 0x3C.
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        s += static_cast<char>(seed >> 24);
    }
    return s;
}

using Files = std::vector<std::pair<std::string, std::string>>;

// CRC-32 as the earlier archives use it, for writing them by hand.
uint32_t Crc32(const std::string& bytes) {
    // Works bit by bit from the low end, with the register starting at all ones and inverted at
    // the end; no bytes at all give 0. The loop variable must be unsigned, or bytes above 0x7F
    // would be sign-extended and disturb the upper bits of c.
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        c ^= b;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xFFFFFFFFu;
}

// Writes the low n bytes of v, lowest first: Le(9, 2) is 09 00. Higher bytes are dropped silently,
// so a name length passed with n = 2 must stay below 65536. n must not exceed 4, since shifting a
// 32-bit value by 32 or more is undefined.
std::string Le(uint32_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

// A well-formed archive of the earlier format holding the given files
// (name, bytes), names as given.
std::string MakeArchive(const Files& files) {
    // The heading is 29 bytes: 8 of signature, 15 of date and time, 2 zero bytes and a 4-byte file
    // count. The date is fixed, so REA lists such an archive as 03-01-2024 08:00:00 whatever the
    // name of the file it is stored in.
    std::string a = "VOSKBUA1" + std::string("20240301-080000") + Le(0, 2) +
                    Le(static_cast<uint32_t>(files.size()), 4);
    // A record takes 10 bytes besides the name and contents. Its checksum covers the contents
    // alone; a changed name or length is covered by the checksum at the end of the archive.
    for (const auto& [name, bytes] : files)
        a += Le(static_cast<uint32_t>(name.size()), 2) + name +
             Le(static_cast<uint32_t>(bytes.size()), 4) + bytes + Le(Crc32(bytes), 4);
    // The final checksum covers what precedes "END.", not the marker itself, and fills the last
    // four bytes. One file CLIENT.DB holding "x" makes 29 + 20 + 8 = 57 bytes.
    return a + "END." + Le(Crc32(a), 4);
}

std::string Sha(const std::string& bytes) {
    Sha256 sha;
    sha.Add(bytes.data(), bytes.size());
    return sha.Hex();
}

// The manifest a backup of these files holds.
std::string Manifest(const Files& files) {
    // Three heading lines, then checksum, size and name for one file per line. The lines keep the
    // order given, and REA expects the tar entries in that same order. "backed up clients" gives a
    // line with " 17 " between checksum and name, which a damaged case below edits.
    std::string m = "VOSK backup manifest 1\nwritten 20240301-080000\nfiles " +
                    std::to_string(files.size()) + "\n";
    for (const auto& [name, bytes] : files)
        m += Sha(bytes) + " " + std::to_string(bytes.size()) + " " + name + "\n";
    return m;
}

// One entry of a tar archive written by hand: a plain file (bytes its
// contents), a symbolic or hard link (bytes its target), a device or a folder.
enum class Kind { File, Symlink, Hardlink, Device, Folder };
// Because kind defaults to File, {name, bytes} is enough for a plain file. Device and Folder make
// no use of bytes.
struct Entry {
    std::string name;
    std::string bytes;
    Kind kind = Kind::File;
};

// Entries through format (tar, or raw for a single compressed file) and gzip.
std::string Gzipped(const std::vector<Entry>& entries, bool tar = true) {
    // The buffer must keep its place and size until the archive is closed, because libarchive
    // writes straight into it and counts the bytes in used. One mebibyte is thus the limit for the
    // compressed result; beyond it libarchive's writes fail.
    std::string out(1 << 20, '\0');
    size_t used = 0;
    archive* a = archive_write_new();
    // The raw format writes the contents of one regular entry with no tar header, which gives a
    // valid gzip stream that holds no tar archive.
    tar ? archive_write_set_format_pax_restricted(a) : archive_write_set_format_raw(a);
    archive_write_add_filter_gzip(a);
    // No padding of the last block, so the result ends with the gzip stream and half its size is a
    // point inside the compressed data, where the damaged cases cut it or flip a bit.
    archive_write_set_bytes_in_last_block(a, 1);
    archive_write_open_memory(a, out.data(), out.size(), &used);
    for (const Entry& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name.c_str());
        archive_entry_set_perm(entry, 0644);
        archive_entry_set_mtime(entry, 1709280000, 0);
        // The size stays 0 for links, devices and folders, which carry no data in the archive.
        // Only a plain file raises it, and the header must hold that size before the data are
        // written.
        archive_entry_set_size(entry, 0);
        switch (e.kind) {
            case Kind::File:
                archive_entry_set_filetype(entry, AE_IFREG);
                archive_entry_set_size(entry, static_cast<la_int64_t>(e.bytes.size()));
                break;
            case Kind::Symlink:
                archive_entry_set_filetype(entry, AE_IFLNK);
                archive_entry_set_symlink(entry, e.bytes.c_str());
                break;
            case Kind::Hardlink:
                // A hard link has the type of a regular file in libarchive; the link target set
                // next is what tells it apart. REA must therefore look beyond the file type to
                // refuse it.
                archive_entry_set_filetype(entry, AE_IFREG);
                archive_entry_set_hardlink(entry, e.bytes.c_str());
                break;
            case Kind::Device:
                archive_entry_set_filetype(entry, AE_IFCHR);
                archive_entry_set_rdev(entry, 0x0103);
                break;
            case Kind::Folder:
                archive_entry_set_filetype(entry, AE_IFDIR);
                break;
        }
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be
        // used in a function that returns a string.
        EXPECT_EQ(archive_write_header(a, entry), ARCHIVE_OK) << e.name;
        if (e.kind == Kind::File) archive_write_data(a, e.bytes.data(), e.bytes.size());
        archive_entry_free(entry);
    }
    // Closing writes out what the compressor still holds and the end of the archive, so used is
    // final only after it, and the buffer may be cut to size only then.
    archive_write_close(a);
    archive_write_free(a);
    out.resize(used);
    return out;
}

// A sound backup of these files, as BUA writes one.
std::string MakeTarball(const Files& files) {
    // The manifest comes first and the files follow in the order it lists them; a test below swaps
    // two entries and expects REA to refuse the archive.
    std::vector<Entry> entries = {{"VOSK-MANIFEST.TXT", Manifest(files)}};
    for (const auto& [name, bytes] : files) entries.push_back({name, bytes});
    return Gzipped(entries);
}

// The lines of a shell command's output.
std::vector<std::string> ShellLines(const std::string& command, int* status) {
    return testkit::Lines(testkit::Shell(command, status));
}

TEST(Backup, WritesADatedArchiveOfTheDataFilesAndRestoreBringsThemBack) {
    testkit::TempDir dir;
    Practice(dir.path);
    std::map<std::string, std::string> original = DataFiles(dir.path);
    original.erase("README.TXT");

    testkit::RunResult b = Bua(dir.path);
    ASSERT_EQ(b.status, 0) << b.out;
    EXPECT_NE(b.out.find("The backup is BACKUP/VOSK-20240315-140211.tar.gz."), std::string::npos)
        << b.out;
    EXPECT_NE(b.out.find("Backed up 4 data files (67 bytes)"), std::string::npos) << b.out;
    EXPECT_EQ(b.out.find("README.TXT"), std::string::npos);
    EXPECT_EQ(Names(dir / "BACKUP"), std::vector<std::string>{"VOSK-20240315-140211.tar.gz"});

    // A second backup in the same second gets a name of its own.
    testkit::RunResult again = Bua(dir.path);
    ASSERT_EQ(again.status, 0);
    EXPECT_TRUE(Exists(dir / "BACKUP/VOSK-20240315-140211-2.tar.gz"));
    ::unlink((dir / "BACKUP/VOSK-20240315-140211-2.tar.gz").c_str());

    // Change a file, add one, then restore.
    WriteFile(dir / "CLIENT.DB", "changed after the backup");
    WriteFile(dir / "TIMESH.DB", "new since the backup");
    testkit::RunResult r = Rea(dir.path, "1\ny\n");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("1  03-15-2024 14:02:11  4 files    VOSK-20240315-140211.tar.gz"),
              std::string::npos)
        << r.out;
    // The question names the backup by its date and time, on one line of
    // the 80 columns (the prompt before it ends with the typed answer).
    const size_t question = r.out.find("Restore the backup");
    ASSERT_NE(question, std::string::npos) << r.out;
    const std::string line = r.out.substr(question, r.out.find('\n', question) - question);
    EXPECT_NE(line.find("03-15-2024 14:02:11"), std::string::npos) << line;
    EXPECT_LE(line.size(), 80u) << line;
    std::map<std::string, std::string> now = DataFiles(dir.path);
    now.erase("README.TXT");
    EXPECT_EQ(now, original);
    EXPECT_EQ(ReadFile(dir / "README.TXT"), "not a data file");
    // The files come back with the times they had.
    for (const auto& [name, file] : kPractice) EXPECT_EQ(TimeOf(dir / name), file.second) << name;

    // The files as they were before the restore are an archive of their own,
    // listed first and restorable.
    EXPECT_TRUE(Exists(dir / "BACKUP/VOSK-20240316-093000.tar.gz"));
    testkit::RunResult undo = Rea(dir.path, "1\nY\n");
    ASSERT_EQ(undo.status, 0) << undo.out;
    EXPECT_NE(undo.out.find("(saved before restoring VOSK-20240315-140211.tar.gz)"),
              std::string::npos)
        << undo.out;
    EXPECT_EQ(ReadFile(dir / "CLIENT.DB"), "changed after the backup");
    EXPECT_EQ(ReadFile(dir / "TIMESH.DB"), "new since the backup");
    // Nothing temporary is left behind.
    for (const std::string& n : Names(dir.path)) EXPECT_EQ(n.find(".REA-"), std::string::npos) << n;
}

// Nothing outside the practice is read or written through a link: a data
// file name that is a link is not backed up, a link planted under the name
// of the backup's temporary makes the backup refuse rather than write
// through it, and the file each leads to is byte for byte as it was.
TEST(Backup, NeverGoesThroughALinkOutOfThePractice) {
    testkit::TempDir dir, outside;
    Practice(dir.path);
    WriteFile(outside / "PRIVATE", "123-45-6789");
    WriteFile(outside / "VICTIM", "another user's file");
    ASSERT_EQ(::symlink((outside / "PRIVATE").c_str(), (dir / "LINKED.DB").c_str()), 0);

    testkit::RunResult b = Bua(dir.path);
    ASSERT_EQ(b.status, 0) << b.out;
    EXPECT_NE(b.out.find("LINKED.DB is a symbolic link, not a file of the practice: it is not backed up."),
              std::string::npos)
        << b.out;
    EXPECT_NE(b.out.find("Backed up 4 data files (67 bytes)"), std::string::npos) << b.out;
    testkit::RunResult listed = Rea(dir.path, "\n");
    EXPECT_NE(listed.out.find("4 files"), std::string::npos) << listed.out;

    // The temporary's name is known to whoever knows the process: the shell
    // plants the link, then becomes BUA under the same process number.
    const std::string planted = "BACKUP/.VOSK-20240315-140211.part-$$";
    testkit::RunResult refused = testkit::Run(
        {"/bin/sh", "-c",
         "ln -s " + testkit::Quote(outside / "VICTIM") + " " + planted + " && exec " + testkit::Quote(testkit::Bin("BUA"))},
        dir.path, {kNow});
    EXPECT_EQ(refused.status, 1) << refused.out;
    EXPECT_NE(refused.out.find("Nothing was backed up."), std::string::npos) << refused.out;
    EXPECT_EQ(ReadFile(outside / "PRIVATE"), "123-45-6789");
    EXPECT_EQ(ReadFile(outside / "VICTIM"), "another user's file");
}

// A restored file keeps the mode of the file it replaces, and an archive is
// no wider open than the most private file it holds.
TEST(Backup, PermissionsAreNeverWidened) {
    testkit::TempDir dir;
    Practice(dir.path);
    ASSERT_EQ(::chmod((dir / "CLIENT.DB").c_str(), 0600), 0);
    testkit::RunResult b = Bua(dir.path);
    ASSERT_EQ(b.status, 0) << b.out;
    struct stat st;
    ASSERT_EQ(::stat((dir / "BACKUP/VOSK-20240315-140211.tar.gz").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0077, 0u);
    ASSERT_EQ(::chmod((dir / "CLIENT.NOT").c_str(), 0640), 0);
    ASSERT_EQ(Rea(dir.path, "1\ny\n").status, 0);
    for (const auto& [name, mode] : std::map<std::string, unsigned>{{"CLIENT.DB", 0600}, {"CLIENT.NOT", 0640}}) {
        ASSERT_EQ(::stat((dir / name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, mode) << name;
    }
}

TEST(Backup, StandardToolsListCheckAndExtractABackup) {
    testkit::TempDir dir;
    Practice(dir.path);
    ASSERT_EQ(Bua(dir.path).status, 0);
    std::string archive = testkit::Quote(dir / "BACKUP/VOSK-20240315-140211.tar.gz");

    int status = -1;
    EXPECT_EQ(ShellLines("tar -tzf " + archive, &status),
              (std::vector<std::string>{"VOSK-MANIFEST.TXT", "CLIENT.DB", "CLIENT.NDX",
                                        "CLIENT.NOT", "WorkCo.DB"}));
    EXPECT_EQ(status, 0);

    // The manifest holds what sha256sum and the sizes say of the files.
    std::string expected = "VOSK backup manifest 1\nwritten 20240315-140211\nfiles 4\n";
    // The map runs in byte order, capitals before small letters, which is the order tar lists
    // above: CLIENT.DB, CLIENT.NDX, CLIENT.NOT, WorkCo.DB. The expected manifest is compared as
    // one string, so the order counts as much as the sums.
    for (const auto& [name, file] : kPractice) {
        std::vector<std::string> sum =
            ShellLines("cd " + testkit::Quote(dir.path) + " && sha256sum " + name, &status);
        ASSERT_EQ(sum.size(), 1u);
        expected +=
            sum[0].substr(0, 64) + " " + std::to_string(file.first.size()) + " " + name + "\n";
    }
    EXPECT_EQ(testkit::Shell("tar -xzOf " + archive + " VOSK-MANIFEST.TXT", &status), expected);

    // Everything, then one file alone, as a user gets them back.
    testkit::TempDir all, one;
    // Extracting with tar sets the modification times recorded in the archive, so this checks the
    // times BUA stored independently of REA.
    testkit::Shell("tar -xzf " + archive + " -C " + testkit::Quote(all.path), &status);
    EXPECT_EQ(status, 0);
    for (const auto& [name, file] : kPractice) {
        EXPECT_EQ(ReadFile(all / name), file.first) << name;
        EXPECT_EQ(TimeOf(all / name), file.second) << name;
    }
    testkit::Shell("tar -xzf " + archive + " -C " + testkit::Quote(one.path) + " WorkCo.DB",
                   &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Names(one.path), std::vector<std::string>{"WorkCo.DB"});
    EXPECT_EQ(ReadFile(one / "WorkCo.DB"), "work codes");
}

TEST(Backup, NamesBeyondAsciiComeBackAsTheSameBytes) {
    // One name in UTF-8, one in an 8-bit code page: neither is turned into
    // anything else, by REA or by tar.
    const std::vector<std::string> names = {"K\xc3\x9cNDIG.DB", "L\xe4ND.NOT"};
    testkit::TempDir dir;
    for (const std::string& n : names) WriteFile(dir / n, "bytes of " + n);
    // The C locale has no meaning for bytes above 0x7F, so a program that converted names through
    // the locale would fail or change them here.
    testkit::RunResult b = Bua(dir.path, {"LC_ALL=C"});
    ASSERT_EQ(b.status, 0) << b.out;
    testkit::TempDir out;
    int status = -1;
    testkit::Shell("LC_ALL=C tar -xzf " +
                       testkit::Quote(dir / "BACKUP/VOSK-20240315-140211.tar.gz") + " -C " +
                       testkit::Quote(out.path) + " 2>/dev/null",
                   &status);
    EXPECT_EQ(status, 0);
    // The originals are removed once tar's copies match, so that the final reads can succeed only
    // with files REA has written.
    for (const std::string& n : names) {
        EXPECT_EQ(ReadFile(out / n), "bytes of " + n) << n;
        ::unlink((dir / n).c_str());
    }
    testkit::RunResult r = Rea(dir.path, "1\ny\n", {"LC_ALL=C"});
    ASSERT_EQ(r.status, 0) << r.out;
    for (const std::string& n : names) EXPECT_EQ(ReadFile(dir / n), "bytes of " + n) << n;
}

TEST(Backup, ArchivesOfTheEarlierFormatAreListedAndRestored) {
    testkit::TempDir dir;
    Practice(dir.path);
    ::mkdir((dir / "BACKUP").c_str(), 0755);
    // An earlier archive of the very second BUA runs in: the new one is "-2".
    WriteFile(dir / "BACKUP/VOSK-20240315-140211.BUA",
              MakeArchive({{"CLIENT.DB", "earlier clients"}, {"WorkCo.DB", "earlier codes"}}));
    // The existing archive has another extension and another format, yet its name still counts as
    // taken for that second.
    testkit::RunResult b = Bua(dir.path);
    ASSERT_EQ(b.status, 0) << b.out;
    EXPECT_NE(b.out.find("The backup is BACKUP/VOSK-20240315-140211-2.tar.gz."), std::string::npos)
        << b.out;

    // The list goes by the date inside an archive, not by its file name: the .BUA file is named
    // for March 15 but holds March 1, so it comes second.
    testkit::RunResult r = Rea(dir.path, "2\ny\n");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("    1  03-15-2024 14:02:11  4 files    VOSK-20240315-140211-2.tar.gz\n"
                         "    2  03-01-2024 08:00:00  2 files    VOSK-20240315-140211.BUA\n"),
              std::string::npos)
        << r.out;
    // CLIENT.NOT and CLIENT.NDX are gone because the chosen archive does not hold them. README.TXT
    // is expected here, as this map is not filtered further.
    EXPECT_EQ(DataFiles(dir.path),
              (std::map<std::string, std::string>{{"CLIENT.DB", "earlier clients"},
                                                  {"README.TXT", "not a data file"},
                                                  {"WorkCo.DB", "earlier codes"}}));
}

TEST(Backup, RestoreReplacesAFileWhoseNameDiffersInCase) {
    for (bool earlier : {false, true}) {
        testkit::TempDir dir;
        ::mkdir((dir / "BACKUP").c_str(), 0755);
        Files files = {{"WORKCO.DB", "from backup"}};
        WriteFile(dir / (earlier ? "BACKUP/VOSK-20240301-080000.BUA"
                                 : "BACKUP/VOSK-20240301-080000.tar.gz"),
                  earlier ? MakeArchive(files) : MakeTarball(files));
        WriteFile(dir / "WorkCo.DB", "current");
        testkit::RunResult r = Rea(dir.path, "1\ny\n");
        ASSERT_EQ(r.status, 0) << r.out;
        // The restored bytes go in under the spelling already in the folder, and no second file
        // appears that differs only in case.
        EXPECT_EQ(ReadFile(dir / "WorkCo.DB"), "from backup");
        EXPECT_FALSE(Exists(dir / "WORKCO.DB"));
    }
}

TEST(Backup, AnsweringNoOrNothingRestoresNothing) {
    // Declining ends with status 0: an empty choice, "n", or an empty confirmation. Status 1 means
    // that the input ended before a usable answer. With one archive in the list, 7 and 0 are out
    // of range and "abc" is no number, and then the input is over.
    struct Case {
        const char* answers;
        int status;
    } cases[] = {{"\n", 0}, {"1\nn\n", 0}, {"1\n\n", 0}, {"", 1}, {"1\n", 1}, {"7\n0\nabc\n", 1}};
    for (const Case& c : cases) {
        testkit::TempDir dir;
        Practice(dir.path);
        ASSERT_EQ(Bua(dir.path).status, 0);
        WriteFile(dir / "CLIENT.DB", "changed");
        testkit::RunResult r = Rea(dir.path, c.answers);
        EXPECT_EQ(r.status, c.status) << c.answers << r.out;
        EXPECT_NE(r.out.find("Nothing was restored."), std::string::npos) << r.out;
        EXPECT_EQ(ReadFile(dir / "CLIENT.DB"), "changed");
        // Still one archive: the current files are saved only once a restore has been confirmed.
        EXPECT_EQ(Names(dir / "BACKUP").size(), 1u) << c.answers;
    }
}

TEST(Backup, MissingFoldersAndNoDataAreReported) {
    testkit::TempDir dir;
    Practice(dir.path);
    // The parents of this folder are missing too, and BUA is expected to report that and not to
    // build the whole path.
    WriteFile(dir / "VOSK15.INI", "BACKUPDIR=" + dir / "no/such/folder" + "\n");
    testkit::RunResult b = Bua(dir.path);
    EXPECT_EQ(b.status, 1);
    EXPECT_NE(b.out.find("does not exist and could not be created"), std::string::npos) << b.out;
    EXPECT_NE(b.out.find("Nothing was backed up."), std::string::npos);
    testkit::RunResult r = Rea(dir.path, "1\ny\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("does not exist"), std::string::npos) << r.out;

    testkit::TempDir empty;
    testkit::RunResult none = Bua(empty.path);
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.out.find("There are no data files"), std::string::npos) << none.out;
    EXPECT_TRUE(Names(empty / "BACKUP").empty());
    testkit::RunResult nothing = Rea(empty.path, "1\ny\n");
    EXPECT_EQ(nothing.status, 1);
    EXPECT_NE(nothing.out.find("There are no backups"), std::string::npos) << nothing.out;
}

TEST(Backup, DamagedArchivesAreNeverRestored) {
    // The practice is root/office; nothing may appear anywhere else in root.
    testkit::TempDir root;
    const std::string office = root / "office";
    const Files files = {{"CLIENT.DB", "backed up clients"}, {"EMPLOY.DB", "staff"}};
    const std::string manifest = Manifest(files);
    const Entry list{"VOSK-MANIFEST.TXT", manifest};
    const Entry client{"CLIENT.DB", "backed up clients"}, employ{"EMPLOY.DB", "staff"};
    // Replaces the first occurrence of from, which must be present, or replace throws. The blanks
    // in " 17 " tie the match to the size field, since the digits 17 alone could also occur in a
    // checksum.
    auto with = [&](std::string text, const std::string& from, const std::string& to) {
        return text.replace(text.find(from), from.size(), to);
    };
    std::string tarball = MakeTarball(files);
    std::string flippedTarball = tarball;
    // Where the decompressor notices this depends on the compressed bytes, so the case expects
    // only the general message "is damaged".
    flippedTarball[tarball.size() / 2] ^= 0x20;

    std::string old = MakeArchive(files);
    std::string flipped = old;
    // Turns the c of "clients" into C, which keeps the lengths intact so that only the checksums
    // can tell. The capital letters of CLIENT.DB do not match the search, so it lands in the
    // contents.
    flipped[old.find("clients")] ^= 0x20;
    std::string badTotal = old;
    badTotal[badTotal.size() - 1] ^= 1;
    // problem is a piece of the message that names the particular fault; the loop also looks for
    // "is damaged" in each case. The archives are altered in one respect at a time: "backed up
    // clientS" keeps its 17 bytes, so the size agrees and only the checksum fails.
    struct Case {
        const char* name;
        std::string bytes;
        const char* problem;
    } cases[] = {
        {"cut short", tarball.substr(0, tarball.size() / 2), "cut short"},
        {"compressed byte changed", flippedTarball, "is damaged"},
        {"contents not those listed", Gzipped({list, {"CLIENT.DB", "backed up clientS"}, employ}),
         "contents of CLIENT.DB do not match their checksum"},
        {"size not that listed",
         Gzipped({{"VOSK-MANIFEST.TXT", with(manifest, " 17 ", " 18 ")}, client, employ}),
         "size of CLIENT.DB does not match"},
        {"listed file missing", Gzipped({list, client}),
         "EMPLOY.DB, which its list of files names, is missing"},
        {"file not listed", Gzipped({{"VOSK-MANIFEST.TXT", Manifest({files[0]})}, client, employ}),
         "more files than its list"},
        {"files out of order", Gzipped({list, employ, client}),
         "does not match the files it holds"},
        {"list unreadable",
         Gzipped({{"VOSK-MANIFEST.TXT", with(manifest, "files 2", "files 3")}, client, employ}),
         "list of files is unreadable"},
        {"no list", Gzipped({client, employ}), "no list of its files"},
        {"compressed text", Gzipped({{"notes", "just some text"}}, false), "not a backup archive"},
        {"listed name with a folder", MakeTarball({{"../CLIENT.DB", "x"}}),
         "unusable name \"../CLIENT.DB\""},
        {"file with a folder", Gzipped({list, {"../CLIENT.DB", "backed up clients"}, employ}),
         "unusable name \"../CLIENT.DB\""},
        {"absolute file name", Gzipped({list, {root / "CLIENT.DB", "backed up clients"}, employ}),
         "unusable name"},
        {"listed name not a data file", MakeTarball({{"VOSK15.INI", "x"}}), "unusable name"},
        {"symbolic link", Gzipped({list, {"CLIENT.DB", root / "CLIENT.DB", Kind::Symlink}, employ}),
         "not a plain file"},
        {"hard link", Gzipped({list, {"CLIENT.DB", "../CLIENT.DB", Kind::Hardlink}, employ}),
         "not a plain file"},
        {"device", Gzipped({list, {"CLIENT.DB", "", Kind::Device}, employ}), "not a plain file"},
        {"folder", Gzipped({list, {"CLIENT.DB", "", Kind::Folder}, employ}), "not a plain file"},
        {"same file twice", MakeTarball({{"CLIENT.DB", "a"}, {"client.db", "b"}}), "twice"},
        // The earlier format.
        {"earlier, cut short", old.substr(0, old.size() / 2), "cut short"},
        {"earlier, contents changed", flipped, "do not match their checksum"},
        {"earlier, checksum of the whole changed", badTotal, "checksum does not match"},
        {"not an archive", "just some text", "not a backup archive"},
        {"empty", "", "not a backup archive"},
        {"earlier, bytes after the end", old + "x", "extra bytes"},
        {"earlier, name with a folder", MakeArchive({{"../CLIENT.DB", "x"}}), "unusable name"},
        {"earlier, name not a data file", MakeArchive({{"VOSK15.INI", "x"}}), "unusable name"},
        {"earlier, same file twice", MakeArchive({{"CLIENT.DB", "a"}, {"client.db", "b"}}),
         "twice"},
    };
    for (const Case& c : cases) {
        // The folder is made afresh for each case, so that the checks for leftovers see the traces
        // of one archive only.
        testkit::Shell("rm -rf " + testkit::Quote(office));
        ::mkdir(office.c_str(), 0755);
        ::mkdir((office + "/BACKUP").c_str(), 0755);
        // Archives of the earlier format are stored under the .tar.gz name too, so REA has to
        // recognise the format by the contents to give the expected messages.
        WriteFile(office + "/BACKUP/VOSK-20240301-080000.tar.gz", c.bytes);
        WriteFile(office + "/CLIENT.DB", "current clients");
        testkit::RunResult r = Rea(office, "1\ny\n");
        EXPECT_EQ(r.status, 1) << c.name << "\n" << r.out;
        EXPECT_NE(r.out.find(c.problem), std::string::npos) << c.name << "\n" << r.out;
        EXPECT_NE(r.out.find("is damaged"), std::string::npos) << c.name << "\n" << r.out;
        EXPECT_EQ(ReadFile(office + "/CLIENT.DB"), "current clients") << c.name;
        // Nothing restored, nothing left, nothing written beside the practice
        // and no archive of the current files for a restore that could not
        // happen.
        EXPECT_EQ(Names(office), (std::vector<std::string>{"BACKUP", "CLIENT.DB"})) << c.name;
        EXPECT_EQ(Names(root.path), std::vector<std::string>{"office"}) << c.name;
        EXPECT_EQ(Names(office + "/BACKUP").size(), 1u) << c.name;
    }
}

TEST(Backup, AFullDiskLeavesNoPartialArchiveAndTheDataAsTheyWere) {
    testkit::TempDir dir;
    Practice(dir.path);
    // Ordinary text could shrink below the limit of 4096 bytes when compressed; these 20000 bytes
    // do not, so the archive is sure to run into it.
    WriteFile(dir / "CLIENT.DB", Noise(20000, 1));
    std::map<std::string, std::string> before = DataFiles(dir.path);
    // Writes past 4096 bytes fail as they would on a full disk.
    testkit::RunResult b = Bua(dir.path, {}, 4096);
    EXPECT_EQ(b.status, 1) << b.out;
    EXPECT_NE(b.out.find("not enough room on the disk"), std::string::npos) << b.out;
    EXPECT_TRUE(Names(dir / "BACKUP").empty());
    EXPECT_EQ(DataFiles(dir.path), before);

    // A restore whose first step (saving the current files) hits the full
    // disk restores nothing.
    ASSERT_EQ(Bua(dir.path).status, 0);
    // Other bytes than those in the archive, so that a restore carried out by mistake would show
    // in the comparison.
    WriteFile(dir / "CLIENT.DB", Noise(20000, 2));
    before = DataFiles(dir.path);
    testkit::RunResult r = Rea(dir.path, "1\ny\n", {}, 4096);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("not enough room on the disk"), std::string::npos) << r.out;
    EXPECT_EQ(DataFiles(dir.path), before);
    EXPECT_EQ(Names(dir / "BACKUP").size(), 1u);

    // The restored files themselves do not fit: the current files are
    // saved (the limit is per file), then the second restored file fails.
    for (bool earlier : {false, true}) {
        testkit::TempDir small;
        ::mkdir((small / "BACKUP").c_str(), 0755);
        // With a limit of 8192 bytes, A.DB fits and the 9000 bytes of CLIENT.DB do not, while the
        // archive saved of the seven bytes "current" does. The failure thus comes after one file
        // has been written out, and A.DB must not be left in the folder.
        Files files = {{"A.DB", "aaa"}, {"CLIENT.DB", std::string(9000, 'b')}};
        WriteFile(small / (earlier ? "BACKUP/VOSK-20240301-080000.BUA"
                                   : "BACKUP/VOSK-20240301-080000.tar.gz"),
                  earlier ? MakeArchive(files) : MakeTarball(files));
        WriteFile(small / "CLIENT.DB", "current");
        testkit::RunResult s = Rea(small.path, "1\ny\n", {}, 8192);
        EXPECT_EQ(s.status, 1) << s.out;
        EXPECT_NE(s.out.find("not enough room on the disk"), std::string::npos) << s.out;
        EXPECT_EQ(ReadFile(small / "CLIENT.DB"), "current");
        EXPECT_FALSE(Exists(small / "A.DB"));
        for (const std::string& n : Names(small.path))
            EXPECT_EQ(n.find(".REA-"), std::string::npos) << n;
    }
}

TEST(Practice, NewFolderHasCommentedSettingsAndTheLibrary) {
    testkit::TempDir tree;
    // A program tree of its own: bin/vosk-practice with lib/ beside bin/.
    ::mkdir((tree / "bin").c_str(), 0755);
    ::mkdir((tree / "lib").c_str(), 0755);
    // The program is copied so that it finds the small library made here and not the one of the
    // build. The copy needs the chmod that follows to be executable.
    WriteFile(tree / "bin/vosk-practice", ReadFile(testkit::Bin("vosk-practice")));
    ::chmod((tree / "bin/vosk-practice").c_str(), 0755);
    WriteFile(tree / "lib/VOSK15.QSL", "screens");
    WriteFile(tree / "lib/CLIENT.AFF", "layout");
    WriteFile(tree / "lib/NOTES.TXT", "not library");

    // This library is no real one, so the demo data (written through its
    // forms) cannot be: that is said, and the folder is made all the same.
    testkit::RunResult r =
        testkit::Run({tree / "bin/vosk-practice", "new", "office/demo", "--demo"}, tree.path, {});
    // Status 1 stands for the demo data alone; the checks below show that the library files, the
    // settings and the BACKUP folder were made before or in spite of it.
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("The demo data could not be written"), std::string::npos) << r.out;
    EXPECT_EQ(ReadFile(tree / "office/demo/VOSK15.QSL"), "screens");
    EXPECT_EQ(ReadFile(tree / "office/demo/CLIENT.AFF"), "layout");
    EXPECT_FALSE(Exists(tree / "office/demo/NOTES.TXT"));
    EXPECT_TRUE(Exists(tree / "office/demo/BACKUP"));
    std::string ini = ReadFile(tree / "office/demo/VOSK15.INI");
    for (const char* key : {"#CITY=", "#STATE=", "#ZIP=", "#LPT1=file:LPT1.PRN",
                            "#LPT3=", "#COM1=file:COM1.TXT", "#COM4=", "#BACKUPDIR=BACKUP"})
        EXPECT_NE(ini.find(key), std::string::npos) << key;
    // Every line is a comment or blank: all settings are at their defaults.
    for (const std::string& line : testkit::Lines(ini))
        EXPECT_TRUE(line.empty() || line[0] == '#') << line;

    // Without a library it says so.
    ::unlink((tree / "lib/VOSK15.QSL").c_str());
    ::unlink((tree / "lib/CLIENT.AFF").c_str());
    testkit::RunResult bare =
        testkit::Run({tree / "bin/vosk-practice", "new", "bare"}, tree.path, {});
    // Without --demo a missing library is only reported, and the new folder still counts as a
    // success.
    ASSERT_EQ(bare.status, 0) << bare.out;
    EXPECT_NE(bare.out.find("No compiled application library"), std::string::npos) << bare.out;
}

// A new practice is its owner's only: the folders 0700, every file 0600,
// the demo data included, whatever the umask lets others have.
TEST(Practice, ANewPracticeIsPrivateToItsOwner) {
    testkit::TempDir dir;
    for (const auto& [umask, folderMode, fileMode] :
         std::vector<std::tuple<const char*, unsigned, unsigned>>{{"022", 0700, 0600}, {"002", 0700, 0600},
                                                                  {"077", 0700, 0600}}) {
        SCOPED_TRACE(umask);
        const std::string name = std::string("office-") + umask;
        testkit::RunResult r = testkit::Run(
            {"/bin/sh", "-c", std::string("umask ") + umask + " && exec " + testkit::Quote(testkit::Bin("vosk-practice")) +
                                  " new " + name + " --demo"},
            dir.path, {});
        ASSERT_EQ(r.status, 0) << r.out;
        struct stat st;
        for (const std::string& folder : {name, name + "/BACKUP"}) {
            ASSERT_EQ(::stat((dir / folder).c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, folderMode) << folder;
        }
        int files = 0;
        for (const std::string& n : Names(dir / name)) {
            if (n == "BACKUP") continue;
            ASSERT_EQ(::stat((dir / (name + "/" + n)).c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, fileMode) << n;
            ++files;
        }
        EXPECT_GT(files, 10) << "the library, the settings and the demo data";
    }
}

TEST(Practice, RefusesAFolderWithData) {
    testkit::TempDir dir;
    ::mkdir((dir / "office").c_str(), 0755);
    // The small letters matter: a data file must be recognised whatever the case of its name.
    WriteFile(dir / "office/client.db", "records");
    WriteFile(dir / "office/VOSK15.INI", "CITY=Springfield\n");
    testkit::RunResult r =
        testkit::Run({testkit::Bin("vosk-practice"), "new", "office"}, dir.path, {});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("already holds the data of a practice"), std::string::npos) << r.out;
    EXPECT_EQ(Names(dir / "office"), (std::vector<std::string>{"VOSK15.INI", "client.db"}));
    EXPECT_EQ(ReadFile(dir / "office/VOSK15.INI"), "CITY=Springfield\n");

    // Wrong usage gives status 2, apart from the 1 of a refused folder: no folder named, an
    // unknown command, and one argument too many. The loop variable is a copy, so the program's
    // path can be put in front of it.
    for (std::vector<std::string> bad :
         {std::vector<std::string>{"new"}, std::vector<std::string>{"make", "x"},
          std::vector<std::string>{"new", "a", "b"}}) {
        bad.insert(bad.begin(), testkit::Bin("vosk-practice"));
        EXPECT_EQ(testkit::Run(bad, dir.path, {}).status, 2);
    }
}

}  // namespace
