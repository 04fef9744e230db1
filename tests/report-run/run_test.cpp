// VOSK-1 run on the headless console: every message that ends a run, with
// its exact text and the closing line, the destination dialog, and an
// unattended run over many records that goes to its end.
#include <gtest/gtest.h>
#include <unistd.h>

#include "../report-kit/REPORTKIT.h"

using namespace testkit;
using namespace reportkit;

namespace {

const char* kForms = R"(
form CLIENT
  data
  field STATUS Text      3 2     store 1 protect -1
  field NAME   Text      4 20-39 indexed
  field CITY   Text      5 20-39
  field AMOUNT Money     6 20-31
  field KIND   ChoiceNumber 7 20-21 link KINDS LABEL
  field LABEL2 Indirect  8 20-39 as Text link KINDS LABEL
end
form KINDS
  data
  field STATUS Text 3 2 store 1 protect -1
  field LABEL  Text 4 20-39
end
)";

const std::string kClosing =
    "..........................Press any Key To Return...............................";

struct Vosk1 {
    int status = -1;
    std::vector<Snap> snaps;
    std::string out;
    const Snap& Last() const { return snaps.back(); }
};

struct RunTest : ::testing::Test {
    TempDir dir;
    Layout client;
    void SetUp() override {
        ASSERT_EQ(BuildLayouts(dir.path, kForms, {"CLIENT", "KINDS"}), "");
        client = LoadFixtureLayout(dir / "CLIENT.AFF");
        WriteFile(dir / "KINDS.DB", "");
    }
    void WriteClients(int n) {
        std::string data;
        for (int i = 1; i <= n; ++i)
            data += RecordBuilder(client).Put("NAME", i % 2 ? "SMITH" : "JONES").PutDouble("AMOUNT", i).bytes;
        WriteFile(dir / "CLIENT.DB", data);
    }
    // A definition file; lines joined with CR LF.
    void Definition(const std::string& name, const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& l : lines) text += l + "\r\n";
        WriteFile(dir / name, text);
    }
    Vosk1 Run(const std::vector<std::string>& args, const std::string& script, bool useScript = true) {
        WriteFile(dir / ".keys", script);
        std::vector<std::string> argv = {Bin("VOSK-1")};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<std::string> env = {"VOSK_CONSOLE=headless", "VOSK_SCREEN=" + dir / ".snaps",
                                        "VOSK_NOW=2026-03-15T10:00:00", "VOSK_HANDOVER="};
        env.push_back(useScript ? "VOSK_KEYS=" + dir / ".keys" : "VOSK_KEYS=");
        RunResult r = testkit::Run(argv, dir.path, env);
        Vosk1 v;
        v.status = r.status;
        v.out = r.out;
        v.snaps = ReadSnaps(dir / ".snaps");
        return v;
    }
};

// A report definition of the fixture's data file with these criteria.
std::vector<std::string> ReportWith(const std::string& criteria) {
    std::vector<std::string> lines = {"File: CLIENT", "Type: Lpt2:", "Fields: NAME"};
    if (!criteria.empty()) lines.push_back("Criteria: " + criteria);
    lines.insert(lines.end(), {".Enddef", ".Data", "\xF0\xF0\xF0\xF0"});
    return lines;
}

TEST_F(RunTest, EveryErrorShowsItsMessageAndTheClosingLine) {
    WriteClients(3);
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::vector<std::string> definition;  // written as the file below
        const char* file;
        std::vector<std::string> rows;        // rows 1.. of the screen, right-trimmed
    } cases[] = {
        {"missing definition", {"NOSUCH"}, {}, nullptr, {"File: NOSUCH.RPT not found!  Cannot continue."}},
        {"a name with an extension is read as it is", {"MY.DEF"}, {"File: CLIENT", ".Enddef"}, "MY.DEF",
         {"Incomplete or damaged report file.", "Missing - Report Type!  Report Fields!"}},
        {"nothing in the definition", {"EMPTY"}, {"Fields:"}, "EMPTY.RPT",
         {"Incomplete or damaged report file.", "Missing - Data File Name!  Report Type!  Report Fields!"}},
        {"no .Enddef: no data section", {"NOBODY"}, {"File: CLIENT", "Type: Lpt2:", "Fields: NAME"}, "NOBODY.RPT",
         {"Field layout is missing.  Use the [Auto Format] feature of [Tendro.exe]."}},
        {"lower-case argument, missing layout", {"client1"},
         {"File: NOPE", "Type: Lpt2:", "Fields: NAME", ".Enddef", ".Data", "\xF0"}, "CLIENT1.RPT",
         {"File: NOPE.AFF not found!  Cannot continue."}},
        {"missing batch file", {"BATCH"}, ReportWith("NAME=Batch:NAMES.TXT"), "BATCH.RPT",
         {"File: NAMES.TXT not found!  Cannot continue."}},
        {"no operator after the last name", {"CRIT"}, ReportWith("NAME=A And CITY"), "CRIT.RPT",
         {" NAME=A And CITY", "            ^", "Incomplete Criteria!"}},
        {"a field the layout does not have", {"CRIT"}, ReportWith("NAME=A And TOWN=B"), "CRIT.RPT",
         {" NAME=A And TOWN=B", "           ^", "Bad Field Name!"}},
        {"an empty choice number", {"CRIT"}, ReportWith("KIND=Choice"), "CRIT.RPT", {"Bad Choice Number!"}},
        {"Form; without a criteria form", {"CRIT"}, ReportWith("CITY=Form; TOWN"), "CRIT.RPT",
         {"Form; TOWN", "    ^", "Bad Field Name!"}},
    };
    for (const Case& c : cases) {
        if (c.file != nullptr) Definition(c.file, c.definition);
        Vosk1 v = Run(c.args, "{Snap}{Enter}");
        EXPECT_EQ(v.status, 0) << c.what << "\n" << v.out;
        ASSERT_EQ(v.snaps.size(), 1u) << c.what << "\n" << v.out;
        const Snap& s = v.Last();
        for (size_t i = 0; i < c.rows.size(); ++i)
            EXPECT_EQ(RTrim(s.Row(static_cast<int>(i) + 1)), c.rows[i]) << c.what << " row " << i + 1;
        EXPECT_EQ(s.Row(25), kClosing) << c.what;
        EXPECT_EQ(s.Attr(25, 1), 0x1F) << c.what;
        if (c.file != nullptr) ::unlink((dir / c.file).c_str());
    }
}

TEST_F(RunTest, MissingFilesFoundLaterEndTheRunToo) {
    Definition("CLIENTS.RPT", ReportWith("LABEL2=A"));
    // The data file, then the layout of an Indirect field's form.
    Vosk1 v = Run({"CLIENTS"}, "{Snap}{Enter}");
    ASSERT_EQ(v.snaps.size(), 1u) << v.out;
    EXPECT_EQ(RTrim(v.Last().Row(1)), "File: CLIENT.DB not found!  Cannot continue.");
    WriteClients(2);
    ::unlink((dir / "KINDS.AFF").c_str());
    v = Run({"CLIENTS"}, "{Snap}{Enter}");
    ASSERT_EQ(v.snaps.size(), 1u) << v.out;
    EXPECT_EQ(RTrim(v.Last().Row(2)), "Related Form KINDS.AFF Not Found!");
    EXPECT_EQ(v.Last().Row(25), kClosing);
}

TEST_F(RunTest, ADataFileOfMoreRecordsThanTheLimitIsToldSo) {
    // A sparse file of 2^31 records (no space taken on the disk).
    const off_t length = static_cast<off_t>(client.RecordLength) * (off_t{1} << 31);
    WriteFile(dir / "CLIENT.DB", "");
    ASSERT_EQ(::truncate((dir / "CLIENT.DB").c_str(), length), 0);
    Definition("BIG.RPT", ReportWith("NAME=SM"));
    Vosk1 v = Run({"BIG"}, "{Snap}{Enter}");
    ASSERT_EQ(v.snaps.size(), 1u) << v.out;
    EXPECT_EQ(RTrim(v.Last().Row(1)), "File: CLIENT.DB is too large: over 2,147,483,647 records!  Cannot continue.");
    EXPECT_EQ(v.Last().Row(25), kClosing);
}

TEST_F(RunTest, AnEmptyCommandLineEndsAtOnce) {
    Vosk1 v = Run({}, "{Snap}{Enter}");
    EXPECT_EQ(v.status, 0);
    EXPECT_TRUE(v.snaps.empty());  // no closing line waits for a key
}

TEST_F(RunTest, ChainedDefinitionRunsAfterTheFirstAndItsErrorEndsTheRun) {
    WriteClients(3);
    // A type of the batch-job list that names no job does nothing, so the
    // first definition's pass ends by itself.
    Definition("FIRST.RPT", {"File: CLIENT", "Type: Brow", "Fields: NAME", "Chain: NEXT", ".Enddef", ".Data", "\xF0"});
    Vosk1 v = Run({"FIRST"}, "{Snap}{Enter}");
    ASSERT_EQ(v.snaps.size(), 1u) << v.out;
    EXPECT_EQ(RTrim(v.Last().Row(7)), "File: NEXT.RPT not found!  Cannot continue.");
    // The selection of the first definition ran: the status box says so.
    EXPECT_EQ(v.Last().Text(2, 3, 31), " 3 matching records were found.");
    EXPECT_EQ(v.Last().Attr(2, 3), 112);
}

TEST_F(RunTest, EveryBatchValueGetsAPassOfItsOwn) {
    WriteClients(5);  // SMITH, JONES, SMITH, JONES, SMITH
    WriteFile(dir / "NAMES.TXT", "JONES\r\nSMITH\r\n");
    Definition("BATCH.RPT", {"File: CLIENT", "Type: Brow", "Fields: NAME", "Criteria: NAME=Batch:NAMES.TXT",
                             "Chain: NEXT", ".Enddef", ".Data", "\xF0"});
    Vosk1 v = Run({"BATCH"}, "{Snap}{Enter}");
    ASSERT_EQ(v.snaps.size(), 1u) << v.out;
    // The second pass took the second value.
    EXPECT_EQ(v.Last().Text(2, 3, 31), " 3 matching records were found.");
    EXPECT_EQ(RTrim(v.Last().Row(7)), "File: NEXT.RPT not found!  Cannot continue.");
    WriteFile(dir / "NAMES.TXT", "JONES\r\n");
    v = Run({"BATCH"}, "{Snap}{Enter}");
    ASSERT_EQ(v.snaps.size(), 1u) << v.out;
    EXPECT_EQ(v.Last().Text(2, 3, 31), " 2 matching records were found.");
}

TEST_F(RunTest, DeferredReportAsksForItsDestination) {
    WriteClients(1);
    Definition("DEFER.RPT", {"File: CLIENT", "Type: Defer", "Fields: NAME", ".Enddef", ".Data", "\xF0"});
    // Esc in the menu ends the run.
    Vosk1 v = Run({"DEFER"}, "{Snap}{Esc}{Snap}{Enter}");
    ASSERT_EQ(v.snaps.size(), 2u) << v.out;
    EXPECT_EQ(v.snaps[0].Text(3, 4, 19), "File: Send To File ");
    EXPECT_EQ(v.snaps[0].Text(5, 4, 21), "Scrn: View on Screen ");
    EXPECT_EQ(v.snaps[1].Row(25), kClosing);
    // A file that exists: the question whether to add to it.
    WriteFile(dir / "OUT.TXT", "old");
    v = Run({"DEFER"}, "{Enter}{Snap}  OUT.TXT {Snap}{Enter}{Snap}{Esc}{Snap}{Enter}");
    ASSERT_EQ(v.snaps.size(), 4u) << v.out;
    EXPECT_EQ(v.snaps[0].Text(2, 3, 20), "Send Report to File:");
    EXPECT_EQ(v.snaps[1].Text(2, 24, 12), "  OUT.TXT   ");
    EXPECT_EQ(RTrim(v.snaps[2].Text(2, 3, 60)), "File ``OUT.TXT'' already exists!");
    EXPECT_EQ(v.snaps[2].Attr(2, 3), 10);
    EXPECT_EQ(v.snaps[2].Text(5, 3, 17), "Add data to file.");
    EXPECT_EQ(v.snaps[3].Row(25), kClosing);
    EXPECT_EQ(ReadFile(dir / "OUT.TXT"), "old");
}

TEST_F(RunTest, UnattendedRunOverManyRecordsGoesToItsEnd) {
    // 60,000 records: the scan polls the keyboard 3,000 times, far more than
    // a second of idle polls, and still runs to its end without a key.
    const int n = 60000;
    std::string one = RecordBuilder(client).Put("NAME", "SMITH").bytes, data;
    data.reserve(one.size() * n);
    for (int i = 0; i < n; ++i) data += one;
    WriteFile(dir / "CLIENT.DB", data);
    Definition("NIGHT.RPT", ReportWith("NAME=SM"));
    Vosk1 v = Run({"NIGHT"}, "");
    EXPECT_EQ(v.status, 3);  // ended by the idle end only at the closing line
    ASSERT_FALSE(v.snaps.empty()) << v.out;
    EXPECT_EQ(v.Last().Row(25), kClosing);
    // Every record was printed: "Lpt2:" is the file LPT2.PRN by default.
    std::string expected;
    for (int i = 0; i < n; ++i) expected += "SMIT\r\n";  // a port ends lines with CR LF
    EXPECT_TRUE(ReadFile(dir / "LPT2.PRN") == expected);
}

}  // namespace
