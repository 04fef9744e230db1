// File operations, names, record files and device errors.
#include "TEMPDIR.h"

#include <cstring>
#include <fstream>
#include <functional>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

using FilesTest = InTempDir;

// Opens an existing file for the tests below. The checks are EXPECTs, so a failed open is reported
// but the caller still goes on with the number it got. A good handle is 5 or more.
int OpenOrFail(const std::string& name) {
    int h = -1;
    FileOpen(name, h);
    EXPECT_EQ(DosError(), 0) << name;
    EXPECT_GE(h, 5) << name;
    return h;
}

// DosError only says whether something failed, as -1 or 0, while DosErrorCode gives the number
// itself. The 57 set here by hand has to be gone after one successful FileExists.
TEST_F(FilesTest, ErrorStateIsClearedByEachOperation) {
    SetDosError(57);
    EXPECT_EQ(DosError(), -1);
    EXPECT_EQ(DosErrorCode(), 57);
    Write("A.DB", "x");
    EXPECT_EQ(FileExists("A.DB"), -1);
    EXPECT_EQ(DosError(), 0);
    SetDosError(0);
    EXPECT_EQ(DosErrorCode(), 0);
}

TEST_F(FilesTest, FileExistsTable) {
    Write("A.DB", "aaa");
    Write("B.TXT", "b");
    Write("NOEXT", "n");
    Write(".hidden", "h");
    fs::create_directory("Sub");
    Write("Sub/Inner.Db", "i");
    fs::create_directory("ONLYDIR.DB");

    struct Case {
        // The answer is -1 for found and 0 for not found. The error flag is separate: a missing
        // file in a folder that exists is a plain 0, while a missing folder, an empty name or one
        // of 65 characters also sets the error.
        std::string name;
        int result;
        bool error;
    } cases[] = {
        {"A.DB", -1, false},
        {"a.db", -1, false},
        {"C:A.DB", -1, false},
        {"C:\\A.DB", 0, false},  // "\A.DB" names the root folder's file
        {"SUB\\INNER.DB", -1, false},
        {"sub/inner.db", -1, false},
        {".hidden", -1, false},
        {"Sub", 0, false},          // a directory does not count
        {"ONLYDIR.*", 0, false},    // nor when a wildcard matches it
        {"*.DB", -1, false},
        {"?.TXT", -1, false},
        {"??.TXT", 0, false},
        {"*.XYZ", 0, false},
        {"NOEXT.*", -1, false},     // "NAME.*" takes a name without extension
        {"sub\\*.DB", -1, false},
        {"MISSING.DB", 0, false},
        {"NODIR/*.DB", 0, true},
        {"NODIR/X.DB", 0, true},
        {"", 0, true},
        {std::string(65, 'A'), 0, true},
    };
    for (const Case& c : cases) {
        // A leftover error is planted before each case, so the cases without an error pass only if
        // FileExists clears the state itself.
        SetDosError(99);
        EXPECT_EQ(FileExists(c.name), c.result) << c.name;
        EXPECT_EQ(DosError() != 0, c.error) << c.name;
    }
    // Exactly 64 characters is a valid (missing) name.
    EXPECT_EQ(FileExists(std::string(64, 'A')), 0);
    // The last case of the loop left the error set, so a zero here shows that the 64-character
    // name was accepted and the state cleared.
    EXPECT_EQ(DosError(), 0);
}

// With a wildcard the size is that of the first match by name, not by creation: A.DB with 3 bytes,
// though B.DB was written earlier. No match gives -1, which an empty file's size of 0 cannot be
// confused with.
TEST_F(FilesTest, FileSizeOfFirstMatch) {
    Write("B.DB", "1234567890");
    Write("A.DB", "123");
    EXPECT_EQ(FileSize("*.db"), 3);
    EXPECT_EQ(FileSize("b.db"), 10);
    EXPECT_EQ(DosError(), 0);
    EXPECT_EQ(FileSize("*.XYZ"), -1);
    EXPECT_EQ(DosError(), -1);
    EXPECT_EQ(FileSize(""), -1);
    EXPECT_EQ(DosError(), -1);
}

// The length of the buffer is the number of bytes asked for. Seeking to 6 in the 11 bytes and
// asking for 9 brings 5 bytes, so the last four x's stay and the error is set.
TEST_F(FilesTest, FileReadExactAndShort) {
    Write("T.DAT", "HELLO WORLD");
    int h = OpenOrFail("T.DAT");
    struct Case {
        int32_t seek;
        size_t length;
        std::string expected;
        bool error;
    } cases[] = {
        {0, 5, "HELLO", false},
        {6, 5, "WORLD", false},
        {6, 9, "WORLDxxxx", true},  // what was read stays, the rest is kept
        {11, 3, "xxx", true},       // at the end
        {20, 2, "xx", true},        // past the end
        {0, 0, "", true},           // empty buffer
    };
    for (const Case& c : cases) {
        // Seeking past the end, as with 20 here, is no error in itself; the read that follows
        // reports it.
        FileSeek(h, c.seek);
        ASSERT_EQ(DosError(), 0);
        std::string buffer(c.length, 'x');
        FileRead(h, buffer);
        EXPECT_EQ(buffer, c.expected) << c.seek << "/" << c.length;
        EXPECT_EQ(DosError() != 0, c.error) << c.seek << "/" << c.length;
    }
}

TEST_F(FilesTest, FileReadFarAndVar) {
    Write("N.DAT", std::string("\x01\x02\x03\x04\x05\x06", 6));
    int h = OpenOrFail("N.DAT");
    int32_t value = 0;
    FileReadVar(h, value);
    EXPECT_EQ(DosError(), 0);
    // The first byte of the file is the lowest one of the number, so 01 02 03 04 reads as
    // 0x04030201. This leaves the position at 4, with two bytes for the next read.
    EXPECT_EQ(value, 0x04030201);
    uint8_t bytes[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    // Four bytes are asked for and two are left: 5 and 6 arrive, the error is set, and the third
    // byte keeps its 0xEE.
    FileReadFar(h, bytes, 4);
    EXPECT_EQ(DosError(), -1);
    EXPECT_EQ(bytes[0], 5);
    EXPECT_EQ(bytes[1], 6);
    EXPECT_EQ(bytes[2], 0xEE);
    // A request for no bytes counts as an error, just as an empty buffer does with FileRead.
    FileReadFar(h, bytes, 0);
    EXPECT_EQ(DosError(), -1);
}

TEST_F(FilesTest, FileLengthKeepsThePosition) {
    Write("T.DAT", "ABCDEFGHIJK");
    int h = OpenOrFail("T.DAT");
    std::string buf(3, ' ');
    FileRead(h, buf);
    // Asked for between two reads on purpose: if finding the length moved the position from 3, the
    // next read would not give "DEF" and end at 6.
    EXPECT_EQ(FileLength(h), 11);
    EXPECT_EQ(DosError(), 0);
    FileRead(h, buf);
    EXPECT_EQ(buf, "DEF");
    EXPECT_EQ(FilePosition(h), 6);
    EXPECT_EQ(FileLength(77), -1);
    EXPECT_EQ(DosError(), -1);
}

TEST_F(FilesTest, HandlesRefusedAndReused) {
    Write("A", "a");
    Write("B", "b");
    // Nothing has been opened yet, so 5 is refused as well, although it is the first number that
    // an open gives out.
    for (int h : {0, 1, 2, 3, 4, 5, 99, -1}) {
        FileClose(h);
        EXPECT_EQ(DosError(), -1) << h;
    }
    FileSeek(0, 0);
    EXPECT_EQ(DosError(), -1);
    int a = OpenOrFail("A");
    int b = OpenOrFail("B");
    EXPECT_NE(a, b);
    FileSeek(a, -1);
    EXPECT_EQ(DosError(), -1);
    FileClose(a);
    EXPECT_EQ(DosError(), 0);
    FileClose(a);
    EXPECT_EQ(DosError(), -1);  // already closed
    int c = OpenOrFail("B");
    EXPECT_EQ(c, a);  // the freed number is given out again
    // Both numbers must be dead afterwards, the one given out once and the one given out a second
    // time.
    CloseAllFiles();
    EXPECT_EQ(FileLength(b), -1);
    EXPECT_EQ(FileLength(c), -1);
}

// Two opens of one file within this process stand for two sessions: flock
// locks belong to the open, so they exclude each other as across processes.
TEST_F(FilesTest, SharedLocksKeepWritersOutAndLetReadersIn) {
    Write("CLIENT.DB", "c");
    int reader1 = -1, reader2 = -1;
    FileOpenRead("CLIENT.DB", reader1);
    FileOpenRead("CLIENT.DB", reader2);
    const int writer = OpenOrFail("CLIENT.DB");
    EXPECT_EQ(FileLockShared(reader1), -1);
    EXPECT_EQ(FileLockShared(reader2), -1) << "readers share";
    EXPECT_EQ(FileLock(writer), 0);
    EXPECT_EQ(DosErrorCode(), kFileInUse) << "a writer waits for the readers";
    EXPECT_EQ(FileLockFree("CLIENT.DB"), 0);
    FileClose(reader1);
    FileClose(reader2);
    EXPECT_EQ(FileLock(writer), -1);
    int reader3 = -1;
    FileOpenRead("CLIENT.DB", reader3);
    EXPECT_EQ(FileLockShared(reader3), 0);
    EXPECT_EQ(DosErrorCode(), kFileInUse) << "a reader is told the writer has it";
    CloseAllFiles();
}

// FileOpen needs a file it may also write to, which is why the read-only one fails here and opens
// with FileOpenRead further down.
TEST_F(FilesTest, FileOpenFailures) {
    Write("RO.DB", "r");
    chmod("RO.DB", 0444);
    fs::create_directory("DIR");
    const std::vector<std::string> names = {"RO.DB", "MISSING.DB", "DIR", "",
                                            std::string(65, 'x')};
    for (const std::string& name : names) {
        // Starts as a number that could be a real handle, so the -1 below shows that a failed open
        // overwrites it and the caller cannot go on using an old handle.
        int h = 7;
        FileOpen(name, h);
        EXPECT_EQ(h, -1) << name;
        EXPECT_EQ(DosError(), -1) << name;
    }
    // A read-only file can still be read.
    int h = -1;
    FileOpenRead("ro.db", h);
    EXPECT_EQ(DosError(), 0);
    std::string buf(1, ' ');
    FileRead(h, buf);
    EXPECT_EQ(buf, "r");
}

// One file content and what successive calls of FileLineInput return for it. Each list ends with
// an empty line and the error set, which is how a caller learns that nothing more comes.
struct LineCase {
    const char* label;
    std::string content;
    // Also the longest piece of a line that one call can return.
    size_t bufferLength;
    std::vector<std::pair<std::string, bool>> lines;  // line, error set
};

// An error does not always mean the end. With a buffer of 4, "abcdefghij" comes as "abcd" and
// "efgh" with the error set, because the line goes on, and then as "ij" without it. The 0x1A mark
// is dropped from the text but does not stop the reading: "b" still follows "a" in the case where
// the mark stands before the CR.
TEST_F(FilesTest, FileLineInputTable) {
    const LineCase cases[] = {
        {"CR LF lines", "one\r\ntwo\r\n", 20, {{"one", false}, {"two", false}, {"", true}}},
        {"last line ended by the end mark alone", "one\r\nlast\x1a", 20,
         {{"one", false}, {"last", false}, {"", true}}},
        {"last line without end", "abc\r\nlast", 20, {{"abc", false}, {"last", false}, {"", true}}},
        {"end mark before CR", "a\x1a\r\nb\r\n", 20, {{"a", false}, {"b", false}, {"", true}}},
        {"end mark on a line of its own", "a\r\n\x1a", 20, {{"a", false}, {"", false}, {"", true}}},
        {"line longer than the buffer", "abcdefghij\r\nxy\r\n", 4,
         {{"abcd", true}, {"efgh", true}, {"ij", false}, {"xy", false}, {"", true}}},
        {"empty lines", "\r\n\r\nz", 8, {{"", false}, {"", false}, {"z", false}, {"", true}}},
        {"empty file", "", 8, {{"", true}}},
        {"empty buffer", "abc\r\n", 0, {{"", true}}},
    };
    for (const LineCase& c : cases) {
        Write("L.TXT", c.content);
        int h = OpenOrFail("L.TXT");
        for (size_t i = 0; i < c.lines.size(); ++i) {
            // Made anew for each call, since its length is what sets the limit.
            std::string buffer(c.bufferLength, ' ');
            std::string line = FileLineInput(h, buffer);
            EXPECT_EQ(line, c.lines[i].first) << c.label << " line " << i + 1;
            EXPECT_EQ(DosError() != 0, c.lines[i].second) << c.label << " line " << i + 1;
        }
        FileClose(h);
    }
}

// The 7 header bytes never reach the memory. The same header stands before 5 and before 70000
// bytes and both load, so the amount is taken from the file and not from the header.
TEST_F(FilesTest, LoadImageSkipsHeaderAndCaps) {
    std::string header("\xFD\x00\x00\x00\x00\x05\x00", 7);
    Write("SMALL.QSL", header + "12345");
    // Starts with three bytes of other content to show that loading replaces and resizes the
    // vector instead of adding to it.
    std::vector<uint8_t> memory(3, 9);
    LoadImage("small.qsl", memory);
    EXPECT_EQ(DosError(), 0);
    EXPECT_EQ(std::string(memory.begin(), memory.end()), "12345");

    Write("BIG.QSL", header + std::string(70000, 'b'));
    LoadImage("BIG.QSL", memory);
    EXPECT_EQ(DosError(), 0);
    // The largest image is 65535 bytes; the remaining 4465 of the 70000 are dropped without an
    // error.
    EXPECT_EQ(memory.size(), 65535u);

    // Two bytes are fewer than the header needs. The load fails and empties the vector, so the big
    // image from before cannot be taken for this one.
    Write("SHORT.QSL", "\xFD\x01");
    LoadImage("SHORT.QSL", memory);
    EXPECT_EQ(DosError(), -1);
    EXPECT_TRUE(memory.empty());

    LoadImage("MISSING.QSL", memory);
    EXPECT_EQ(DosError(), -1);
    // Nothing stays open.
    EXPECT_EQ(OpenOrFail("SMALL.QSL"), 5);
}

// Each part of a path is matched with what is on disk and takes the spelling found there. A drive
// prefix is dropped and backslashes become slashes. A part without a match keeps the spelling it
// was given.
TEST_F(FilesTest, NamesMatchWithoutRegardToCase) {
    Write("WORKCO.DB", "codes");
    fs::create_directory("Data");
    Write("Data/Client.DB", "c");
    EXPECT_EQ(ResolveName("WorkCo.DB"), "WORKCO.DB");
    EXPECT_EQ(ResolveName("DATA\\CLIENT.DB"), "Data/Client.DB");
    EXPECT_EQ(ResolveName("c:data\\client.db"), "Data/Client.DB");
    EXPECT_EQ(ResolveName("data/NEW.DB"), "Data/NEW.DB");       // new file in the existing folder
    EXPECT_EQ(ResolveName("NODIR/SUB/X.DB"), "NODIR/SUB/X.DB");  // nothing to match
    EXPECT_EQ(ResolveName("./workco.db"), "./WORKCO.DB");

    int h = OpenOrFail("WorkCo.DB");
    std::string buf(5, ' ');
    FileRead(h, buf);
    EXPECT_EQ(buf, "codes");
    // Creating under another case opens the same file rather than a second one.
    int w = -1;
    FileCreateOrOpen("workco.db", w);
    EXPECT_EQ(DosError(), 0);
    // The length of 5 shows that the contents were kept: unlike FileCreate, this call does not cut
    // an existing file.
    EXPECT_EQ(FileLength(w), 5);
    EXPECT_EQ(ListFiles("*.DB"), std::vector<std::string>{"WORKCO.DB"});

    // The old name is found in any case, while the new one is taken as spelled here.
    FileRename("workco.db", "Codes.DB");
    EXPECT_EQ(DosError(), 0);
    EXPECT_EQ(Read("Codes.DB"), "codes");
    FileDelete("CODES.db");
    EXPECT_EQ(DosError(), 0);
    EXPECT_FALSE(fs::exists("Codes.DB"));
    // Deleting what is already gone is an error, not a silent success.
    FileDelete("CODES.db");
    EXPECT_EQ(DosError(), -1);
    // A folder is not a file to delete.
    fs::create_directory("Sub");
    FileDelete("SUB");
    EXPECT_EQ(DosErrorCode(), EISDIR);
    EXPECT_TRUE(fs::is_directory("Sub"));
}

TEST_F(FilesTest, WritesReachTheFileAtOnce) {
    int h = -1;
    FileCreate("OUT.DB", h);
    ASSERT_EQ(DosError(), 0);
    FileWrite(h, "abcdef");
    EXPECT_EQ(DosError(), 0);
    // Read opens the file by itself, so it sees only what has really been handed to the system and
    // not text waiting in a buffer of the handle.
    EXPECT_EQ(Read("OUT.DB"), "abcdef");  // before any flush or close
    EXPECT_EQ(FilePosition(h), 6);
    FileSeek(h, 2);
    FileWrite(h, "XY");
    // "XY" at position 2 makes "abXYef", and the cut to 5 bytes leaves "abXYe".
    FileTruncate(h, 5);
    EXPECT_EQ(DosError(), 0);
    FileFlush(h);
    EXPECT_EQ(DosError(), 0);
    EXPECT_EQ(Read("OUT.DB"), "abXYe");
    FileCreate("OUT.DB", h);  // truncates
    EXPECT_EQ(Read("OUT.DB"), "");
    FileWrite(1, "x");
    EXPECT_EQ(DosError(), -1);
}

// A report file made anew: the old one's text is gone and its permissions
// stay; a file under a second name or a file that may not be written is
// treated as FileCreate treats it, and a link is refused.
TEST_F(FilesTest, FreshFilesReplaceThePlainFileOnly) {
    auto create = [](const std::string& name, const std::string& text) {
        int h = -1;
        FileCreateFresh(name, h);
        if (DosError() != 0) return false;
        FileWrite(h, text);
        FileClose(h);
        return DosError() == 0;
    };
    Write("REPORT.TXT", "old lines, more of them than the new");
    chmod("REPORT.TXT", 0640);
    ASSERT_TRUE(create("report.txt", "new"));  // the existing spelling is found
    EXPECT_EQ(Read("REPORT.TXT"), "new");
    EXPECT_FALSE(fs::exists("report.txt") && !fs::equivalent("report.txt", "REPORT.TXT"));
    struct stat st;
    ASSERT_EQ(stat("REPORT.TXT", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    ASSERT_TRUE(create("MISSING.TXT", "made"));
    EXPECT_EQ(Read("MISSING.TXT"), "made");

    // A second name of the same file sees the new text, as when the file is cut.
    Write("TWO.TXT", "old");
    ASSERT_EQ(link("TWO.TXT", "OTHER.TXT"), 0);
    ASSERT_TRUE(create("TWO.TXT", "both"));
    EXPECT_EQ(Read("OTHER.TXT"), "both");
    // A link is never followed: refused, the file it names kept.
    Write("TARGET.TXT", "old");
    ASSERT_EQ(symlink("TARGET.TXT", "LINK.TXT"), 0);
    EXPECT_FALSE(create("LINK.TXT", "through"));
    EXPECT_TRUE(fs::is_symlink("LINK.TXT"));
    EXPECT_EQ(Read("TARGET.TXT"), "old");
    // A read-only file is refused and kept.
    Write("RO.TXT", "keep");
    chmod("RO.TXT", 0444);
    EXPECT_FALSE(create("RO.TXT", "no"));
    EXPECT_EQ(Read("RO.TXT"), "keep");
}

// No open of a name goes through a symbolic link: the file a link planted
// under a data, notes or report file's name leads to is never read, written
// or cut, whichever way the name is opened.
TEST_F(FilesTest, ALinkUnderAFileNameIsNeverFollowed) {
    Write("PRIVATE.TXT", "social security numbers");
    ASSERT_EQ(symlink("PRIVATE.TXT", "CLIENT.DB"), 0);
    struct Case {
        const char* how;
        std::function<void(int&)> open;
    } cases[] = {
        {"FileOpen", [](int& h) { FileOpen("CLIENT.DB", h); }},
        {"FileOpenRead", [](int& h) { FileOpenRead("client.db", h); }},
        {"FileCreate", [](int& h) { FileCreate("CLIENT.DB", h); }},
        {"FileCreateOrOpen", [](int& h) { FileCreateOrOpen("CLIENT.DB", h); }},
        {"FileCreateFresh", [](int& h) { FileCreateFresh("CLIENT.DB", h); }},
        {"FileCreateExact", [](int& h) { FileCreateExact("CLIENT.DB", h); }},
        {"OpenRecordFile", [](int& h) {
             RecordFile f;
             OpenRecordFile(f, "CLIENT.DB", 10);
             h = f.handle;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        int h = -1;
        c.open(h);
        EXPECT_EQ(DosError(), -1);
        EXPECT_EQ(DosErrorCode(), ELOOP);
        EXPECT_LT(h, 0);
        EXPECT_EQ(Read("PRIVATE.TXT"), "social security numbers");
    }
    EXPECT_TRUE(fs::is_symlink("CLIENT.DB"));
}

// Names users write (report files, the files of batch jobs) stay inside the
// practice folder, also when a folder on the way is a link.
TEST_F(FilesTest, ANameInsideTheFolderHasNoLinkOnTheWay) {
    fs::create_directory("Sub");
    fs::create_directory("../" + fs::current_path().filename().string() + "-elsewhere");
    const std::string elsewhere = fs::current_path().string() + "-elsewhere";
    ASSERT_EQ(symlink(elsewhere.c_str(), "LNK"), 0);
    ASSERT_EQ(symlink("/etc/passwd", "OUT.TXT"), 0);
    struct Case {
        const char* name;
        bool inside;
    } cases[] = {
        {"REPORT.TXT", true},     {"sub/new.txt", true},   {"C:SUB\\NEW.TXT", true},
        {"LNK/new.txt", false},   {"lnk\\new.txt", false}, {"OUT.TXT", false},
        {"out.txt", false},       {"/tmp/x", false},        {"Sub/../../x", false},
        {"..", false},            {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(NameInsideFolder(c.name), c.inside) << c.name;
    fs::remove_all(elsewhere);
}

TEST_F(FilesTest, ListFilesSortedFilesOnly) {
    for (const char* n : {"b.db", "A.DB", "C.NOT", "a.ndx"}) Write(n, "");
    fs::create_directory("D.DB");
    EXPECT_EQ(ListFiles("*.DB"), (std::vector<std::string>{"A.DB", "b.db"}));
    // One letter before the dot fits all four files. The folder D.DB fits the pattern too but is
    // left out.
    EXPECT_EQ(ListFiles("?.*").size(), 4u);
    EXPECT_TRUE(ListFiles("*.XYZ").empty());
    EXPECT_EQ(DosError(), 0);
}

// Records count from 1 and have a fixed length, so record k starts at byte (k - 1) * 10 here. 25
// bytes give a count of 2, as only whole records count.
TEST_F(FilesTest, RecordFiles) {
    Write("R.DB", std::string(25, 'r'));  // two records of 10 and a partial one
    RecordFile f;
    ASSERT_TRUE(OpenRecordFile(f, "r.db", 10, false));
    EXPECT_EQ(RecordCount(f), 2);
    // The new record goes over the partial one, at the next whole position.
    EXPECT_EQ(AppendRecord(f, "third"), 3);
    EXPECT_EQ(Read("R.DB"), std::string(20, 'r') + "third     ");
    EXPECT_EQ(RecordCount(f), 3);
    // Text longer than the record is cut to 10 characters. Written in full, its 18 characters
    // would run into record 3, which is read back below to show it is unharmed.
    EXPECT_TRUE(WriteRecord(f, 2, "0123456789TOO LONG"));
    std::string rec;
    EXPECT_TRUE(ReadRecord(f, 2, rec));
    EXPECT_EQ(rec, "0123456789");
    EXPECT_TRUE(ReadRecord(f, 3, rec));
    EXPECT_EQ(rec, "third     ");
    // The numbers just outside the file: below the first record, and one past the count of 3.
    for (int32_t k : {0, -1, 4}) {
        EXPECT_FALSE(ReadRecord(f, k, rec)) << k;
        EXPECT_EQ(DosError(), -1) << k;
    }
    EXPECT_FALSE(WriteRecord(f, 0, "x"));
    CloseRecordFile(f);
    EXPECT_EQ(f.handle, -1);
    // A closed file gives a count of 0 with the error set, whereas an empty open one gives 0
    // without it, so a caller needs DosError to tell them apart.
    EXPECT_EQ(RecordCount(f), 0);
    EXPECT_EQ(DosError(), -1);

    RecordFile g;
    EXPECT_FALSE(OpenRecordFile(g, "NEW.DB", 34, false));
    EXPECT_EQ(DosError(), -1);
    // A record length of 0 is refused even when creating is allowed.
    EXPECT_FALSE(OpenRecordFile(g, "NEW.DB", 0, true));
    ASSERT_TRUE(OpenRecordFile(g, "NEW.DB", 34, true));
    EXPECT_EQ(RecordCount(g), 0);
    EXPECT_EQ(AppendRecord(g, "first"), 1);
    // Checked while the file is still open: the five letters were filled up to the whole 34 bytes.
    EXPECT_EQ(fs::file_size("NEW.DB"), 34u);
}

TEST_F(FilesTest, RecordRunsAndBatchesOfWrites) {
    RecordFile f;
    ASSERT_TRUE(OpenRecordFile(f, "RUN.DB", 4));
    ASSERT_TRUE(WriteRecordRun(f, 1, "aaaabbbbcccc"));
    EXPECT_FALSE(WriteRecordRun(f, 1, "abc"));  // not whole records
    std::ofstream("RUN.DB", std::ios::app) << "dd";  // a partial record at the end
    std::string out = "left over";
    EXPECT_EQ(ReadRecordRun(f, 2, 5, out), 2);  // only whole records, up to the end
    EXPECT_EQ(out, "bbbbcccc");
    EXPECT_EQ(ReadRecordRun(f, 4, 1, out), 0);
    EXPECT_EQ(out, "");
    EXPECT_EQ(ReadRecordRun(f, 0, 1, out), -1);
    EXPECT_EQ(DosError(), -1);
    CloseRecordFile(f);

    // A batch checks each file for having vanished once, at its first
    // write: a file whose folder went before the batch fails there.
    fs::create_directory("GONE");
    RecordFile g;
    ASSERT_TRUE(OpenRecordFile(g, "GONE/X.DB", 4));
    {
        FileBatch batch;
        EXPECT_TRUE(WriteRecord(g, 1, "one"));
        EXPECT_TRUE(WriteRecord(g, 2, "two"));
    }
    fs::remove_all("GONE");
    {
        FileBatch batch;
        EXPECT_FALSE(WriteRecord(g, 1, "one"));
        EXPECT_EQ(DosError(), -1);
    }
    CloseRecordFile(g);
    EXPECT_EQ(DosError(), -1);
}

TEST_F(FilesTest, DeviceErrorsGoToTheErrorState) {
    // A full disk.
    int full = -1;
    // This Linux device opens like any file, but each write to it fails with "no space left".
    FileOpen("/dev/full", full);
    ASSERT_EQ(DosError(), 0);
    FileWrite(full, "data");
    EXPECT_EQ(DosError(), -1);
    EXPECT_EQ(DosErrorCode(), ENOSPC);
    // Put together by hand from the open handle and a record length of 4, which lets the record
    // calls meet the full device without opening it again.
    RecordFile rf{full, 4};
    EXPECT_FALSE(WriteRecord(rf, 1, "abcd"));
    EXPECT_EQ(AppendRecord(rf, "abcd"), 0);

    // A folder removed while one of its files is open.
    fs::create_directory("GONE");
    int h = -1;
    FileCreate("GONE/X.DB", h);
    ASSERT_EQ(DosError(), 0);
    FileWrite(h, "before");
    EXPECT_EQ(DosError(), 0);
    // The system itself would go on accepting writes to a removed file through an open handle, and
    // the data would vanish at the close. The file layer has to notice the loss and report it for
    // the write, the flush and the close.
    fs::remove_all("GONE");
    FileWrite(h, "after");
    EXPECT_EQ(DosError(), -1);
    FileFlush(h);
    EXPECT_EQ(DosError(), -1);
    FileClose(h);
    EXPECT_EQ(DosError(), -1);
    int n = 7;
    FileCreate("GONE/Y.DB", n);
    EXPECT_EQ(n, -1);
    EXPECT_EQ(DosError(), -1);

    // The practice folder itself removed.
    fs::create_directory("PRACTICE");
    fs::current_path("PRACTICE");
    // The program now stands in a folder that no longer exists, so no relative name can be opened
    // or created.
    fs::remove("../PRACTICE");
    RecordFile r;
    EXPECT_FALSE(OpenRecordFile(r, "CLIENT.DB", 10));
    EXPECT_EQ(DosError(), -1);
    // The 0 alone would read as "no such file"; the error beside it says that the folder could not
    // be searched.
    EXPECT_EQ(FileExists("*.DB"), 0);
    EXPECT_EQ(DosError(), -1);
    // Goes back to the test's own folder, so that the cleanup after the test starts from a place
    // that exists.
    fs::current_path(dir_);
}

}  // namespace

namespace {

using FileMapTest = InTempDir;

TEST_F(FileMapTest, MappingGivesTheBytesAndIsSharedWhileTheFileIsUnchanged) {
    Write("M.DB", "first contents");
    int a = -1, b = -1;
    FileOpenRead("M.DB", a);
    FileOpenRead("m.db", b);
    int64_t la = 0, lb = 0;
    const char* pa = FileMapRead(a, la);
    ASSERT_NE(pa, nullptr);
    EXPECT_EQ(std::string(pa, static_cast<size_t>(la)), "first contents");
    const char* pb = FileMapRead(b, lb);
    EXPECT_EQ(pb, pa);  // the same unchanged file: no second mapping
    FileClose(a);
    FileClose(b);
    EXPECT_EQ(std::string(pa, static_cast<size_t>(la)), "first contents");  // outlives the handles
    FileUnmap(pa, la);
    FileUnmap(pb, lb);

    // Changed (other length): mapped afresh with the new bytes.
    Write("M.DB", "second, longer contents");
    FileOpenRead("M.DB", a);
    const char* pc = FileMapRead(a, la);
    ASSERT_NE(pc, nullptr);
    EXPECT_EQ(std::string(pc, static_cast<size_t>(la)), "second, longer contents");
    FileUnmap(pc, la);
    FileClose(a);
}

// A large mapping (64 MB or more) is read ahead by helpers; giving it up
// while they may still be at work must wait for them (a mapping removed
// under them would end the process).
TEST_F(FileMapTest, ALargeMappingGivesItsBytesAndGoesCleanlyWhileReadAhead) {
    constexpr int64_t kBytes = int64_t{64} << 20;
    {
        std::ofstream big("BIG.DB", std::ios::binary);
        big << "head";
        big.seekp(kBytes / 2 + 5);
        big << "middle";
        big.seekp(kBytes - 4);
        big << "tail";
    }
    Write("SMALL.DB", "small");
    for (int round = 0; round < 3; ++round) {
        int h = -1;
        FileOpenRead("BIG.DB", h);
        int64_t length = 0;
        const char* p = FileMapRead(h, length);
        FileClose(h);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(length, kBytes);
        EXPECT_EQ(std::string(p, 4), "head");
        EXPECT_EQ(std::string(p + kBytes / 2 + 5, 6), "middle");
        EXPECT_EQ(std::string(p + kBytes - 4, 4), "tail");
        EXPECT_EQ(p[kBytes / 4], '\0');
        FileUnmap(p, length);
        // Another file given up: the large mapping, unused, goes now.
        FileOpenRead("SMALL.DB", h);
        const char* q = FileMapRead(h, length);
        FileClose(h);
        ASSERT_NE(q, nullptr);
        FileUnmap(q, length);
    }
}

TEST_F(FileMapTest, WhatCannotBeMappedSetsTheErrorState) {
    Write("EMPTY.DB", "");
    int h = -1;
    FileOpenRead("EMPTY.DB", h);
    int64_t length = 7;
    EXPECT_EQ(FileMapRead(h, length), nullptr);
    EXPECT_EQ(DosError(), -1);
    EXPECT_EQ(length, 0);
    FileClose(h);
    EXPECT_EQ(FileMapRead(h, length), nullptr);  // closed handle
    EXPECT_EQ(DosError(), -1);
    EXPECT_EQ(FileMapRead(3, length), nullptr);  // a standard device
    EXPECT_EQ(DosError(), -1);
}

TEST_F(FileMapTest, ScratchFilesKeepWhatWasWritten) {
    int h = -1;
    FileCreate("$QPass1.Tmp", h);
    // The mark must not cost any data: write, flush and close still report success, and the text
    // can be read by name afterwards.
    FileMarkScratch(h);
    EXPECT_EQ(DosError(), 0);
    FileWrite(h, "sorted keys");
    FileFlush(h);
    EXPECT_EQ(DosError(), 0);
    FileClose(h);
    EXPECT_EQ(DosError(), 0);
    EXPECT_EQ(Read("$QPass1.Tmp"), "sorted keys");
    FileMarkScratch(h);  // no longer open
    EXPECT_EQ(DosError(), -1);
}

}  // namespace

namespace {

// Needs a file system that tells upper from lower case, since two spellings of one name stand side
// by side.
TEST_F(FilesTest, CreateExactKeepsItsOwnSpelling) {
    // FileCreate takes another spelling of the name that is there; the
    // exact create makes its own file beside it and leaves the other alone.
    Write("scratch.tmp", "other");
    int h = -1;
    FileCreateExact("SCRATCH.TMP", h);
    ASSERT_EQ(DosError(), 0);
    FileWrite(h, "mine");
    FileClose(h);
    EXPECT_EQ(Read("SCRATCH.TMP"), "mine");
    EXPECT_EQ(Read("scratch.tmp"), "other");
    // Again: truncated, not added to.
    FileCreateExact("SCRATCH.TMP", h);
    ASSERT_EQ(DosError(), 0);
    FileClose(h);
    EXPECT_EQ(Read("SCRATCH.TMP"), "");
    // A name with a folder is refused.
    FileCreateExact("Sub/X.TMP", h);
    // The handle variable still held a number from before, and the refusal sets it to -1.
    EXPECT_NE(DosError(), 0);
    EXPECT_EQ(h, -1);
}

}  // namespace
