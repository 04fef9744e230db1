// Field layouts as the report program reads them from vosk-design's output,
// record access through them, linked sets, choice lists and quick indexes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "../report-kit/REPORTKIT.h"
#include "FILES.h"
#include "LAYOUTS.h"

using namespace testkit;
using namespace reportkit;

namespace {

// Checks that record files can be read, linked, indexed and rewritten through layouts that
// vosk-design has just compiled from the three forms below. The fixture builds them in a scratch
// folder and makes it the working directory, so the tests use bare file names. A test that needs
// data builds records through a decoded layout, writes a .DB file and reads it back through the
// report program's functions. Damaged layouts and files beyond 2 GiB are tested without the
// fixture.
const char* kForms = R"(
form CLIENT
  data
  field STATUS Text      3 2     store 1 protect -1
  field ACCT   UpperText 4 20-23 indexed
  field NAME   Text      5 20-45 indexed
  field DUE    Date      6 20-29 indexed
  field AMOUNT Money     7 20-31
  field KIND   ChoiceNumber 8 20-21 link KINDS LABEL
  field KIND2  ChoiceNumber 9 20-21 link KINDS LABEL
  field EMP    Linked    10 20-23 link EMPLOY CODE
  field LABEL2 Indirect  11 20-39 as Text link KINDS LABEL
end
form KINDS
  data
  field STATUS Text 3 2 store 1 protect -1
  field LABEL  Text 4 20-39
end
form EMPLOY
  data
  field STATUS Text 3 2 store 1 protect -1
  field CODE   UpperText 4 20-23
end
)";

// The folder is built anew for each test, because some tests delete layouts or add data files.
// TearDown leaves it before the TempDir member is destroyed.
struct LayoutsTest : ::testing::Test {
    TempDir dir;
    std::string old;
    void SetUp() override {
        ASSERT_EQ(BuildLayouts(dir.path, kForms, {"CLIENT", "KINDS", "EMPLOY"}), "");
        char buf[4096];
        old = getcwd(buf, sizeof buf);
        ASSERT_EQ(chdir(dir.path.c_str()), 0);
    }
    void TearDown() override { (void)chdir(old.c_str()); }
    Layout Client() { return LoadFixtureLayout(dir / "CLIENT.AFF"); }
};

TEST_F(LayoutsTest, FieldsFollowOneAnotherFromTheSecondByte) {
    Layout l;
    // The lower-case name still leads to CLIENT.AFF, and the data file itself need not exist.
    ASSERT_TRUE(ReadLayout("client.db", l));
    ASSERT_EQ(l.FieldCount, 8);
    // Positions count from 1 and STATUS, which is field 0 and not counted among the eight, takes
    // the first byte. Each field starts where the one before ends: ACCT at 2, NAME at 2 + 4 = 6,
    // DUE at 6 + 26 = 32.
    struct { const char* name; int position, width, type; } expected[] = {
        {"ACCT", 2, 4, FieldKind::UpperText}, {"NAME", 6, 26, FieldKind::Text}, {"DUE", 32, 2, FieldKind::Date},
        {"AMOUNT", 34, 8, FieldKind::Money}, {"KIND", 42, 2, FieldKind::ChoiceNumber},
    };
    for (const auto& e : expected) {
        int k = FieldIndexOf(e.name, l), pos = 0, width = 0;
        // An unknown name gives 0, so it must stop the test here before 0 is used as an index.
        ASSERT_GT(k, 0) << e.name;
        FieldPosition(l, k, pos, width);
        EXPECT_EQ(pos, e.position) << e.name;
        EXPECT_EQ(width, e.width) << e.name;
        EXPECT_EQ(l.fields[k].FieldType, e.type) << e.name;
    }
    EXPECT_NE(l.fields[FieldIndexOf("NAME", l)].Indexed, 0);
    EXPECT_EQ(l.fields[FieldIndexOf("AMOUNT", l)].Indexed, 0);
    EXPECT_EQ(l.fields[FieldIndexOf("KIND", l)].Picture, "KINDS   ");
    // The record holds the status byte and every field.
    int pos = 0, width = 0;
    FieldPosition(l, l.FieldCount, pos, width);
    EXPECT_EQ(l.RecordLength, pos + width - 1);
    EXPECT_EQ(LayoutBound("CLIENT.DB"), static_cast<int>(ReadFile("CLIENT.AFF").size()) / 40 + 1);
    EXPECT_EQ(LayoutBound("NOSUCH.DB"), 0);
    EXPECT_EQ(LayoutFileName(" CLIENT.DB "), "CLIENT.AFF");
}

TEST_F(LayoutsTest, NamesMatchExactlyOnEightCharacters) {
    Layout l = Client();
    LayoutSets sets;
    sets[1].layout = l;
    // Blanks up to the eighth character make no difference, but letter case does, and so does a
    // ninth character even when it is a blank.
    EXPECT_EQ(FieldIndexOf("NAME", l), 2);
    EXPECT_EQ(FieldIndexOf("NAME    ", l), 2);
    EXPECT_EQ(FieldIndexOf("name", l), 0);
    EXPECT_EQ(FieldIndexOf("NAMEXXXXY", l), 0);
    EXPECT_EQ(FieldIndexInSet("NAME", sets, 1), 2);
    EXPECT_EQ(FieldIndexInSet("NAME     ", sets, 1), 0);  // nine characters
}

TEST_F(LayoutsTest, LinkedFormsShareSetsAndOpenBesideTheDataFile) {
    for (const char* f : {"CLIENT.DB", "KINDS.DB"}) WriteFile(f, "");
    LayoutSets sets;
    ASSERT_TRUE(ReadLayout("CLIENT.DB", sets[1].layout));
    std::string missing;
    // KINDS.DB is there but EMPLOY.DB is not: one missing data file fails the whole load with 0
    // and is named in missing.
    EXPECT_EQ(LoadLinkedSets(sets, "CLIENT.DB", missing), 0);
    EXPECT_EQ(missing, "EMPLOY.DB");
    WriteFile("EMPLOY.DB", "");
    // The result is the highest set in use: CLIENT has 1, KINDS 2 and EMPLOY 3. Three fields link
    // to KINDS, but a form gets only one set.
    ASSERT_EQ(LoadLinkedSets(sets, "CLIENT.DB", missing), 3) << missing;
    const Layout& l = sets[1].layout;
    EXPECT_EQ(l.fields[FieldIndexOf("KIND", l)].LinkSet, 2);
    EXPECT_EQ(l.fields[FieldIndexOf("KIND2", l)].LinkSet, 2);
    EXPECT_EQ(l.fields[FieldIndexOf("EMP", l)].LinkSet, 3);
    EXPECT_EQ(sets[3].FormName, "EMPLOY  ");
    EXPECT_EQ(FieldIndexInSet("CODE", sets, 3), 1);
    // Without its layout a linked form is reported by the layout's name.
    ::unlink("KINDS.AFF");
    LayoutSets again;
    again[1].layout = l;
    EXPECT_EQ(LoadLinkedSets(again, "CLIENT.DB", missing), 0);
    EXPECT_EQ(missing, "KINDS.AFF");
}

TEST_F(LayoutsTest, IndirectFieldTakesTheTypeOfItsLinkedField) {
    Layout l = Client();
    std::string missing;
    // No sets are loaded here: the type comes from the linked form's layout file, read at the time
    // of the call.
    EXPECT_EQ(IndirectType(l.fields[FieldIndexOf("LABEL2", l)], missing), FieldKind::Text);
    ::unlink("KINDS.AFF");
    EXPECT_EQ(IndirectType(l.fields[FieldIndexOf("LABEL2", l)], missing), 0);
    EXPECT_EQ(missing, "KINDS.AFF");
}

TEST_F(LayoutsTest, ChoiceListHoldsTheLiveRecordsInFileOrder) {
    Layout kinds = LoadFixtureLayout("KINDS.AFF");
    // A KINDS record has 1 + 20 = 21 bytes, so the file has 3 * 21 + 2 = 65 and holds three whole
    // records, the deleted one included.
    std::string data = RecordBuilder(kinds).Put("LABEL", "Individual").bytes +
                       RecordBuilder(kinds).Put("LABEL", "Gone").Deleted().bytes +
                       RecordBuilder(kinds).Put("LABEL", "Company").bytes + "xx";  // a partial record
    WriteFile("KINDS.DB", data);
    LayoutSet set;
    set.layout = kinds;
    ASSERT_TRUE(OpenRecordFile("KINDS.DB", set));
    EXPECT_EQ(set.file.records, 3);
    std::vector<std::string> list = LoadChoiceList(set, 1);
    // The choices start at entry 1, so two live records make a list of three. The deleted record
    // leaves no gap: Company is record 3 of the file but entry 2 of the list.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(RTrimText(list[1]), "Individual");
    EXPECT_EQ(RTrimText(list[2]), "Company");
}

TEST_F(LayoutsTest, RecordsReadInWindowsMatchTheFile) {
    // Records of 1000 bytes: the reader's windows hold 1048 of them, so this
    // file spans three windows.
    std::string data;
    const int n = 2500;
    for (int r = 1; r <= n; ++r) {
        std::string rec = std::to_string(r);
        rec.resize(1000, '.');
        data += rec;
    }
    WriteFile("BIG.DB", data + "partial");
    ReportDataFile file;
    ASSERT_TRUE(OpenReportDataFile(file, "BIG.DB", 1000));
    EXPECT_EQ(file.records, n);
    // The numbers cross 1048 and later go back from 2000 to 3, so records must be found in any
    // order.
    for (int r : {1, 2, 1048, 1049, 2000, 3, n}) {
        std::string_view v = RecordView(file, r);
        ASSERT_EQ(v.size(), 1000u) << r;
        EXPECT_EQ(std::string(v.substr(0, v.find('.'))), std::to_string(r));
    }
    EXPECT_TRUE(RecordView(file, 0).empty());
    EXPECT_TRUE(RecordView(file, n + 1).empty());
    CloseReportDataFile(file);
    EXPECT_FALSE(OpenReportDataFile(file, "MISSING.DB", 10));
}

TEST_F(LayoutsTest, WrittenRecordsReadBack) {
    Layout kinds = LoadFixtureLayout("KINDS.AFF");
    WriteFile("KINDS.DB", RecordBuilder(kinds).Put("LABEL", "One").bytes);
    LayoutSet set;
    set.layout = kinds;
    ASSERT_TRUE(OpenRecordFile("KINDS.DB", set, true));
    ASSERT_TRUE(ReadSetRecord(set, 1));
    SetFieldBytes(set, 0, "!");
    SetFieldBytes(set, 1, "Two");
    ASSERT_TRUE(WriteDataRecord(set.file, 1, set.record));
    // The file held one record, so writing number 2 extends it, and the same open file must then
    // be able to read the new record.
    ASSERT_TRUE(WriteDataRecord(set.file, 2, set.record));
    ASSERT_TRUE(ReadSetRecord(set, 2));
    EXPECT_EQ(std::string(FieldBytes(set, 0)), "!");
    EXPECT_EQ(RTrimText(FieldBytes(set, 1)), "Two");
    CloseReportDataFile(set.file);
    EXPECT_EQ(ReadFile("KINDS.DB").size(), 2u * static_cast<size_t>(kinds.RecordLength));
}

TEST_F(LayoutsTest, DesignToolWritesTheQuickIndexesOfIndexedFields) {
    Layout l = Client();
    std::string data = RecordBuilder(l).Put("ACCT", "A1").Put("NAME", "SMITH").PutDate("DUE", "03-15-2026").bytes +
                       RecordBuilder(l).Put("ACCT", "B2").Put("NAME", "JONES").PutInt("DUE", -32767).bytes;
    WriteFile("CLIENT.DB", data);
    int status = 0;
    std::string out = Shell(Quote(Bin("vosk-design")) + " index " + Quote(dir.path) + " 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
    QuickIndex names, dues;
    ASSERT_TRUE(LoadQuickIndex("NAME.NDX", names));
    // Two records give three entries: keys[r] belongs to record r, and keys[0] to none.
    ASSERT_EQ(names.Entries(), 3);
    // A text key is the field's first two bytes as a number, low byte first: 83 + 256 * 77 =
    // 19795. Names that begin with the same two letters therefore share a key.
    EXPECT_EQ(names.keys[1], 83 + 256 * 77);  // S, M
    EXPECT_EQ(names.keys[2], 'J' + 256 * 'O');
    ASSERT_TRUE(LoadQuickIndex("DUE.NDX", dues));
    EXPECT_EQ(dues.keys[1], DateToDays("03-15-2026"));
    EXPECT_EQ(dues.keys[2], -32767);
    EXPECT_TRUE(Exists("ACCT.NDX"));
    EXPECT_FALSE(Exists("AMOUNT.NDX"));
    // An index is named after its field, not its form, and lies in the data file's folder.
    EXPECT_EQ(QuickIndexName("C:\\DATA\\CLIENT", "NAME    "), "C:\\DATA\\NAME.NDX");
    // A file too short for one entry has none.
    WriteFile("SHORT.NDX", std::string("\xFD\0\0\0\0\0\0", 7));
    QuickIndex shortIndex;
    ASSERT_TRUE(LoadQuickIndex("SHORT.NDX", shortIndex));
    EXPECT_EQ(shortIndex.Entries(), 0);
}

TEST_F(LayoutsTest, DesignToolNeverReplacesTheMainProgramsNameIndex) {
    // Since indexes are named after fields, the indexed field CLIENT of this form would need
    // CLIENT.NDX, a name the main program already uses.
    const char* forms = R"(
form TIMES
  data
  field STATUS Text 3 2 store 1 protect -1
  field CLIENT UpperText 4 20-23 indexed
end
)";
    TempDir other;
    ASSERT_EQ(BuildLayouts(other.path, forms, {"TIMES"}), "");
    WriteFile(other / "TIMES.DB", std::string(6, ' '));
    WriteFile(other / "CLIENT.NDX", "main program index");
    int status = 0;
    std::string out = Shell(Quote(Bin("vosk-design")) + " index " + Quote(other.path) + " 2>&1", &status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find("CLIENT.NDX is the main program's name index"), std::string::npos) << out;
    EXPECT_EQ(ReadFile(other / "CLIENT.NDX"), "main program index");
}

TEST(LayoutDecode, DamagedLayoutsLoadWhatTheyHold) {
    // A header claiming 50 fields over one field record, and an empty file.
    std::string header(7, '\0');
    // rec0 is the header record, with the field count in bytes 0-1 and the record length in bytes
    // 2-3. rec1 describes field 1; its byte 9 is cleared because the blank fill would turn the
    // width into 100 + 256 * 32 = 8292.
    std::string rec0(40, '\0'), rec1(40, ' ');
    rec0[0] = 50;
    rec0[2] = 10;
    rec1[8] = 100;  // StoreLength 100 in a 10-byte record
    rec1[9] = 0;
    Layout l;
    DecodeLayout(header + rec0 + rec1, l);
    EXPECT_EQ(l.FieldCount, 1);
    LayoutSet set;
    set.layout = l;
    set.record = std::string(10, 'x');
    // Only one field record was present, so the claimed 50 became 1. That field starts at byte 2
    // of a 10-byte record, so its width of 100 is cut to the 9 bytes left.
    EXPECT_EQ(FieldBytes(set, 1).size(), 9u);
    EXPECT_TRUE(FieldBytes(set, 2).empty());
    DecodeLayout("", l);
    EXPECT_EQ(l.FieldCount, 0);
    EXPECT_EQ(FieldIndexOf("X", l), 0);
}

}  // namespace

TEST_F(LayoutsTest, MappedAndWindowedReadsAgree) {
    // Opened for reading only, the file is served from one mapping; opened
    // for writing, from windows.  Both give the same records, the partial
    // one at the end included in neither.
    std::string data;
    const int n = 3000;
    for (int r = 1; r <= n; ++r) {
        std::string rec = "#" + std::to_string(r * 7);
        rec.resize(700, static_cast<char>('a' + r % 26));
        data += rec;
    }
    WriteFile("BOTH.DB", data + "tail");
    ReportDataFile mapped, windowed;
    ASSERT_TRUE(OpenReportDataFile(mapped, "BOTH.DB", 700));
    ASSERT_TRUE(OpenReportDataFile(windowed, "BOTH.DB", 700, true));
    EXPECT_NE(mapped.mapped, nullptr);
    EXPECT_EQ(windowed.mapped, nullptr);
    ASSERT_EQ(mapped.records, n);
    ASSERT_EQ(windowed.records, n);
    // Record 1498 covers bytes 1,047,900 to 1,048,599 and is the first that does not fit whole
    // into 1 MiB (1,048,576 bytes).
    for (int r : {1, 2, 1497, 1498, n - 1, n, 5, n, 1}) {
        std::string_view a = RecordView(mapped, r), b = RecordView(windowed, r);
        EXPECT_EQ(a, std::string_view(data).substr(static_cast<size_t>(r - 1) * 700, 700)) << r;
        EXPECT_EQ(a, b) << r;
    }
    for (int r : {0, -1, n + 1}) {
        EXPECT_TRUE(RecordView(mapped, r).empty()) << r;
        EXPECT_TRUE(RecordView(windowed, r).empty()) << r;
    }
    CloseReportDataFile(mapped);
    CloseReportDataFile(windowed);
    // An empty file has no records and maps nothing.
    WriteFile("EMPTY.DB", "");
    ASSERT_TRUE(OpenReportDataFile(mapped, "EMPTY.DB", 700));
    // mmap refuses a length of 0, so an empty file has to open without a mapping and still count
    // as opened.
    EXPECT_EQ(mapped.mapped, nullptr);
    EXPECT_TRUE(RecordView(mapped, 1).empty());
    CloseReportDataFile(mapped);
}

// A file of this length with these bytes at `at` (the rest a hole that
// takes no space on the disk).
static void SparseFile(const std::string& name, int64_t length, const std::string& bytes = "", int64_t at = 0) {
    int fd = ::open(name.c_str(), O_CREAT | O_TRUNC | O_RDWR, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(length)), 0);
    if (!bytes.empty()) {
        ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(at)), static_cast<ssize_t>(bytes.size()));
    }
    ::close(fd);
}

TEST(LargeDataFile, RecordsPastTwoGigabytesAreReadMappedAndThroughWindows) {
    TempDir dir;
    const std::string name = dir / "BIG.DB";
    const int length = 1000;
    // The last three records lie past 2 GiB; a partial record follows them.
    const int64_t records = (int64_t{1} << 31) / length + 3;
    const std::string last(length, 'L');
    SparseFile(name, records * length + 17, last, (records - 1) * length);
    // The read-only pass has to come first: the writable pass adds a record, and a later open
    // would count one more.
    for (bool writable : {false, true}) {
        ReportDataFile f;
        ASSERT_TRUE(OpenReportDataFile(f, name, length, writable)) << writable;
        EXPECT_EQ(f.records, records);
        EXPECT_EQ(f.mapped != nullptr, !writable);
        EXPECT_EQ(RecordView(f, static_cast<int32_t>(records)), last) << writable;
        EXPECT_EQ(RecordView(f, static_cast<int32_t>(records - 1)), std::string(length, '\0')) << writable;
        if (writable) {
            // The new record starts where the 17 partial bytes lie and replaces them.
            ASSERT_TRUE(WriteDataRecord(f, static_cast<int32_t>(records + 1), "NEW"));
            EXPECT_EQ(RecordView(f, static_cast<int32_t>(records + 1)), "NEW" + std::string(length - 3, ' '));
        }
        CloseReportDataFile(f);
    }
    EXPECT_EQ(DataFileRefusal(name), "");
}

TEST(LargeDataFile, MoreRecordsThanTheLimitAreRefusedWithTheLimit) {
    TempDir dir;
    const std::string name = dir / "HUGE.DB";
    SparseFile(name, kMaxDataRecords + 1);
    ReportDataFile f;
    // The limit counts records, not bytes: the same file is accepted with 2-byte records and
    // refused with 1-byte records.
    EXPECT_TRUE(OpenReportDataFile(f, name, 2));  // half as many records
    EXPECT_EQ(f.records, (kMaxDataRecords + 1) / 2);
    CloseReportDataFile(f);
    EXPECT_EQ(DataFileRefusal(name), "");
    EXPECT_FALSE(OpenReportDataFile(f, name, 1));  // one record a byte: one too many
    // Only the name is passed, and the unchanged file had no refusal after the first open, so the
    // answer reflects the latest attempt to open it.
    EXPECT_EQ(DataFileRefusal(name), "is too large: over 2,147,483,647 records");
}
