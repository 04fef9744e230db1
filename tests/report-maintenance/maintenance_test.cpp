// The shipped maintenance definitions and `vosk-practice compact` on a
// practice with 50 invoices: INVPURGE over a date range marks exactly the
// printed invoices of the range deleted, compact removes them (after a
// backup) and leaves the other invoices and every other file byte for byte
// as they were; a file held by another session stops compact before it
// changes anything.  CLIBROWS and TIMEPURG are checked to name fields of
// their files.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cstdlib>

#include "../report-kit/REPORTKIT.h"

using namespace testkit;
using namespace reportkit;

namespace {

// The invoice record as the purge reads it; a client file with notes and a
// name index stands for everything else in the folder.
const std::string kForms = std::string(kPurgeInvoiceForm) + R"(
form CLIENT
  data
  field STATUS  Text      3 2     store 1 protect -1
  field ACCOUNT UpperText 4 20-23
  field NAME    Text      5 20-45
end
)";

// VOSK_LIB, when set, names the folder of the shipped definitions; otherwise it is the lib folder
// beside the programs' own folder.
std::string LibDir() {
    const char* lib = std::getenv("VOSK_LIB");
    return lib != nullptr ? lib : BinDir() + "/../lib";
}

struct PurgeTest : ::testing::Test {
    TempDir dir;
    Layout invoices, clients;
    std::vector<std::string> records;
    void SetUp() override {
        ASSERT_EQ(BuildLayouts(dir.path, kForms, {"INVINP", "CLIENT"}), "");
        for (const char* f : {"INVPURGE.RPT", "INVPDATE.SCR", "INVPDATE.AFF"}) {
            ASSERT_TRUE(Exists(LibDir() + "/" + f)) << f;
            Shell("cp " + Quote(LibDir() + "/" + f) + " " + Quote(dir.path));
        }
        invoices = LoadFixtureLayout(dir / "INVINP.AFF");
        clients = LoadFixtureLayout(dir / "CLIENT.AFF");
        ASSERT_EQ(invoices.RecordLength, 262);
        // 50 invoices of 01-01-2026 .. 02-19-2026; every third one not printed.
        std::string data;
        for (int i = 0; i < 50; ++i) {
            RecordBuilder r(invoices);
            r.PutInt("INVDATE", static_cast<int16_t>(DateToDays("01-01-2026") + i))
                .Put("RETURN", "R" + std::to_string(100 + i))
                .Put("REST", "invoice " + std::to_string(i))
                .Put("PRINTED", i % 3 == 0 ? " " : "P");
            records.push_back(r.bytes);
            data += r.bytes;
        }
        WriteFile(dir / "INVINP.DB", data);
        WriteFile(dir / "CLIENT.DB", RecordBuilder(clients).Put("ACCOUNT", "AB12").Put("NAME", "ABLE").bytes +
                                         RecordBuilder(clients).Put("ACCOUNT", "CD34").Put("NAME", "CANE").bytes);
        WriteFile(dir / "CLIENT.NOT", "notes of the clients\r\n");
        WriteFile(dir / "CLIENT.NDX", std::string(34, 'x'));
        WriteFile(dir / "INVDATE.NDX", DateIndex());
    }
    // The quick index of INVDATE for the 50 invoices.
    static std::string DateIndex() {
        std::vector<int16_t> keys = {0};
        for (int i = 0; i < 50; ++i) keys.push_back(static_cast<int16_t>(DateToDays("01-01-2026") + i));
        return EncodeQuickIndex(keys);
    }
    // The invoices of 01-10-2026 .. 01-20-2026 (i = 9 .. 19) that are printed.
    static bool Purged(int i) { return i >= 9 && i <= 19 && i % 3 != 0; }
    int Practice(const std::string& command) {
        int status = -1;
        Shell(Quote(Bin("vosk-practice")) + " " + command + " " + Quote(dir.path) + " >" + Quote(dir / ".out") + " 2>&1",
              &status);
        return status;
    }
};

TEST_F(PurgeTest, PurgeAndCompactMakeRoomAndChangeNothingElse) {
    const std::string clientDb = ReadFile(dir / "CLIENT.DB"), notes = ReadFile(dir / "CLIENT.NOT"),
                      nameIndex = ReadFile(dir / "CLIENT.NDX"), affBefore = ReadFile(dir / "CLIENT.AFF");
    WriteFile(dir / ".keys", "{Snap}0110202601202026{F2}{Snap}{Enter}");
    RunResult r = testkit::Run({Bin("VOSK-1"), "INVPURGE"}, dir.path,
                               {"VOSK_CONSOLE=headless", "VOSK_SCREEN=" + dir / ".snaps", "VOSK_NOW=2026-03-15T10:00:00",
                                "VOSK_HANDOVER=", "VOSK_KEYS=" + dir / ".keys"});
    ASSERT_EQ(r.status, 0) << r.out;
    std::vector<Snap> snaps = ReadSnaps(dir / ".snaps");
    ASSERT_EQ(snaps.size(), 2u);
    EXPECT_EQ(RTrim(snaps[0].Text(7, 13, 56)), "╔═══════════════ Purge Printed Invoices ═══════════════╗");
    EXPECT_EQ(RTrim(snaps[1].Row(7)), "  Deleting records in INVINP.DAT . . .");

    std::string want;
    int purged = 0;
    for (int i = 0; i < 50; ++i) {
        std::string rec = records[static_cast<size_t>(i)];
        if (Purged(i)) {
            rec[0] = '!';
            ++purged;
        }
        want += rec;
    }
    ASSERT_EQ(purged, 7);
    EXPECT_EQ(Hex(ReadFile(dir / "INVINP.DB")), Hex(want)) << "exactly the printed invoices of the range";
    EXPECT_FALSE(Exists(dir / "INVDATE.NDX")) << "Delete removes the quick indexes of the file";
    WriteFile(dir / "INVDATE.NDX", DateIndex());

    ASSERT_EQ(Practice("compact"), 0) << ReadFile(dir / ".out");
    std::string kept;
    for (int i = 0; i < 50; ++i)
        if (!Purged(i)) kept += records[static_cast<size_t>(i)];
    EXPECT_EQ(ReadFile(dir / "INVINP.DB").size(), 43u * 262u);
    EXPECT_EQ(Hex(ReadFile(dir / "INVINP.DB")), Hex(kept));
    EXPECT_FALSE(Exists(dir / "INVDATE.NDX"));
    // Every other file is as it was.
    EXPECT_EQ(ReadFile(dir / "CLIENT.DB"), clientDb);
    EXPECT_EQ(ReadFile(dir / "CLIENT.NDX"), nameIndex);
    EXPECT_EQ(ReadFile(dir / "CLIENT.NOT"), notes);
    EXPECT_EQ(ReadFile(dir / "CLIENT.AFF"), affBefore);
    EXPECT_EQ(Shell("ls " + Quote(dir / "BACKUP") + " | wc -l"), "1\n") << "one backup archive written first";
    EXPECT_EQ(Shell("ls " + Quote(dir.path) + " | grep -c TMP"), "0\n");

    // Nothing left to compact: nothing changes, no new backup.
    ASSERT_EQ(Practice("compact"), 0) << ReadFile(dir / ".out");
    EXPECT_EQ(Hex(ReadFile(dir / "INVINP.DB")), Hex(kept));
    EXPECT_EQ(Shell("ls " + Quote(dir / "BACKUP") + " | wc -l"), "1\n");
}

// The new data file keeps the old one's mode (the folder's files may be
// its owner's only), the backup is no wider open than the most private file
// it holds, and what a compaction and a backup stopped on the way left
// behind is removed.
TEST_F(PurgeTest, CompactKeepsTheModeAndRemovesWhatAStoppedRunLeft) {
    std::string data = ReadFile(dir / "INVINP.DB");
    data[0] = '!';
    WriteFile(dir / "INVINP.DB", data);
    ASSERT_EQ(::chmod((dir / "INVINP.DB").c_str(), 0600), 0);
    WriteFile(dir / "CLIENT.DB.TMP", "half of a new CLIENT.DB");
    ::mkdir((dir / "BACKUP").c_str(), 0755);
    WriteFile(dir / "BACKUP/.VOSK-20260101-000000.part-999999999", "half an archive");
    ASSERT_EQ(Practice("compact"), 0) << ReadFile(dir / ".out");
    struct stat st;
    ASSERT_EQ(::stat((dir / "INVINP.DB").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(ReadFile(dir / "INVINP.DB").size(), 49u * 262u);
    EXPECT_FALSE(Exists(dir / "CLIENT.DB.TMP"));
    std::vector<std::string> backups = Names(dir / "BACKUP");
    ASSERT_EQ(backups.size(), 1u) << "the stopped backup's temporary is gone";
    ASSERT_EQ(::stat((dir / "BACKUP/" + backups[0]).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0077, 0u) << "the archive holds INVINP.DB, which only its owner may read";
}

TEST_F(PurgeTest, AFileInUseStopsCompactBeforeAnythingChanges) {
    std::string data = ReadFile(dir / "INVINP.DB");
    // One record is marked deleted so that compact has work to do; without it, an unchanged file
    // would prove nothing about the lock.
    data[0] = '!';
    WriteFile(dir / "INVINP.DB", data);
    int fd = ::open((dir / "INVINP.DB").c_str(), O_RDONLY);
    // A flock belongs to the open file, so compact's own open of INVINP.DB conflicts with this one
    // even though the test started it. The descriptor has to stay open until Practice returns,
    // because closing it releases the lock.
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(Practice("compact"), 1);
    ::close(fd);
    EXPECT_NE(ReadFile(dir / ".out").find("INVINP.DB is in use by another session.  Nothing was changed"),
              std::string::npos)
        << ReadFile(dir / ".out");
    EXPECT_EQ(ReadFile(dir / "INVINP.DB"), data);
    // The index and the absent BACKUP folder show that compact gave up before its first step, not
    // halfway through.
    EXPECT_TRUE(Exists(dir / "INVDATE.NDX"));
    EXPECT_FALSE(Exists(dir / "BACKUP"));
}

// The two purge definitions are compared as whole files, CR LF line ends included, so an added
// line or a changed blank fails. For CLIBROWS the check covers its type line alone.
TEST(ShippedDefinitions, NameTheirFilesAndForms) {
    struct Def {
        const char* file;
        std::vector<std::string> lines;
    } defs[] = {
        {"INVPURGE.RPT", {"File: INVINP", "Type: Delete", "Formname: INVPDATE",
                          "Criteria: PRINTED=P And INVDATE>Form; FROM And INVDATE<Form; TO", ".Enddef"}},
        {"TIMEPURG.RPT", {"File: TIMESH", "Type: Delete", "Formname: TIMPDATE",
                          "Criteria: BILLED=B And WORKDATE>Form; FROM And WORKDATE<Form; TO", ".Enddef"}},
    };
    for (const Def& d : defs) {
        std::string text;
        for (const std::string& l : d.lines) text += l + "\r\n";
        EXPECT_EQ(ReadFile(LibDir() + "/" + d.file), text) << d.file;
    }
    EXPECT_NE(ReadFile(LibDir() + "/CLIBROWS.RPT").find("Type: Browse\r\n"), std::string::npos);
    EXPECT_TRUE(Exists(LibDir() + "/TIMPDATE.SCR"));
}

}  // namespace
