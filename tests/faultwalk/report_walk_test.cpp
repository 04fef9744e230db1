// Every file operation of the report program's writing runs, and of
// compaction, made to fail in turn, as the walk over the main program's
// saves does (a clean run counts them, VOSK_FAIL=KIND:N fails one): a sorted
// report in passes written to a report file or a printer port, the purge
// batch jobs that mark printed invoices and billed time sheets deleted in
// place, a Modify job that rewrites records, an Add job that appends them,
// and `vosk-practice compact`.  Each faulted run
// must end by itself, say what failed whenever something did not reach the
// disk, and leave every data file holding whole records, each as before or
// as the clean run left it, no sort temporary behind and, for a report
// file, either the whole report or a message that it failed.
#include <gtest/gtest.h>
#include <dirent.h>

#include <cstdio>
#include <functional>
#include <map>

#include "../report-kit/REPORTKIT.h"
#include "ARCHIVE.h"
#include "STEPS.h"

using namespace testkit;
using namespace reportkit;

namespace {

using Files = std::map<std::string, std::string>;

using testkit::Names;

// The folder's files, the run's own (keys, snapshots, counts) left out.
Files FolderFiles(const std::string& dir) {
    Files files;
    for (const std::string& n : Names(dir))
        if (n[0] != '.' && n != "BACKUP") files[n] = ReadFile(dir + "/" + n);
    return files;
}

struct Outcome {
    int status = -1;
    std::string shown;  // the screens' text, or what the program printed
    Files files;
    std::vector<std::string> backups;
    FaultCounts counts;
};

// A program run on a copy of the start files: VOSK-1 on the headless
// console with the keys, or vosk-practice with its arguments.
struct Job {
    const char* name;
    Files start;
    std::vector<std::string> argv;  // after the program's path; "DIR" stands for the folder
    std::string program;
    std::string keys;
    std::vector<std::string> env;
    std::map<std::string, int> records;  // data files checked, with their record lengths
    std::vector<int> statuses;           // exit statuses a run may end with
};

Outcome RunJob(const Job& job, const std::string& fail) {
    TempDir dir;
    for (const auto& [name, bytes] : job.start) WriteFile(dir / name, bytes);
    WriteFile(dir / ".keys", job.keys);
    std::vector<std::string> argv = {"/usr/bin/timeout", "-s", "KILL", "30", Bin(job.program)};
    for (const std::string& a : job.argv) argv.push_back(a == "DIR" ? dir.path : a);
    std::vector<std::string> env = {"VOSK_CONSOLE=headless", "VOSK_SCREEN=" + dir / ".snaps",
                                    "VOSK_KEYS=" + dir / ".keys", "VOSK_NOW=2026-03-15T10:00:00",
                                    "VOSK_HANDOVER=", "VOSK_FAIL=" + fail, "VOSK_FAIL_WRITE=",
                                    "VOSK_FAIL_COUNTS=" + dir / ".counts"};
    env.insert(env.end(), job.env.begin(), job.env.end());
    RunResult r = testkit::Run(argv, dir.path, env);
    Outcome o;
    o.status = r.status;
    o.shown = r.out;
    for (const Snap& s : ReadSnaps(dir / ".snaps"))
        for (int row = 1; row <= s.rows; ++row) o.shown += RTrim(s.Row(row)) + "\n";
    o.files = FolderFiles(dir.path);
    o.backups = Names(dir / "BACKUP");
    for (const std::string& b : o.backups) {
        if (b[0] == '.') {
            o.backups.push_back("a temporary " + b);
            continue;
        }
        std::string why;
        if (!VerifyArchive(dir / ("BACKUP/" + b), why)) o.backups.push_back("unsound " + b + ": " + why);
    }
    o.counts = ReadFaultCounts(dir / ".counts");
    return o;
}

// Whole records only, record k either before[k] or after[k].
std::string RecordProblem(const std::string& bytes, const std::string& before, const std::string& after,
                          int length) {
    if (bytes.size() % static_cast<size_t>(length) != 0)
        return "holds " + std::to_string(bytes.size()) + " bytes, not whole records of " + std::to_string(length);
    size_t n = static_cast<size_t>(length);
    for (size_t at = 0; at < bytes.size(); at += n) {
        std::string r = bytes.substr(at, n);
        bool old = at < before.size() && before.compare(at, n, r) == 0;
        bool fresh = at < after.size() && after.compare(at, n, r) == 0;
        if (!old && !fresh) return "record " + std::to_string(at / n + 1) + " is neither as before nor as saved";
    }
    return "";
}

// What the programs say when a file operation failed.
bool ToldAFailure(const std::string& shown) {
    for (const char* t : {"failed", "Cannot", "cannot", "Could not", "could not", "run the report again",
                          "Nothing was changed", "Unexpected error"})
        if (Contains(shown, t)) return true;
    return false;
}

void Walk(const Job& job, const std::function<void(const Outcome&, const Outcome&, bool)>& more = nullptr) {
    SCOPED_TRACE(job.name);
    Outcome clean = RunJob(job, "");
    ASSERT_EQ(clean.status, job.statuses[0]) << clean.shown;
    ASSERT_FALSE(ToldAFailure(clean.shown)) << "the clean run fails by itself\n" << clean.shown;
    for (const auto& [file, length] : job.records)
        ASSERT_NE(clean.files[file], job.start.at(file)) << file << " is not changed by the clean run";
    if (more) more(clean, clean, true);
    // A switch that fails nothing changes nothing.
    ASSERT_EQ(RunJob(job, "read:999999").files, clean.files) << "the runs do not repeat";
    int walked = 0, unsaved = 0;
    std::string counts = WalkFaults(clean.counts, [&](const std::string& kind, const std::string& fail) {
        Outcome o = RunJob(job, fail);
        ++walked;
        EXPECT_NE(std::find(job.statuses.begin(), job.statuses.end(), o.status), job.statuses.end())
            << "status " << o.status << " (124+: killed)\n" << o.shown;
        bool done = o.files == clean.files;
        for (const auto& [file, length] : job.records)
            EXPECT_EQ(RecordProblem(o.files[file], job.start.at(file), clean.files[file], length), "") << file;
        for (const auto& [name, bytes] : o.files)
            EXPECT_TRUE(job.start.count(name) || clean.files.count(name)) << name << " is left behind";
        for (const std::string& b : o.backups)
            EXPECT_TRUE(b.find(' ') == std::string::npos) << b;
        if (!done) ++unsaved;
        if (!done || FailsOnTheWayToTheDisk(kind)) {
            EXPECT_TRUE(ToldAFailure(o.shown))
                << (done ? "a failure on the way to the disk is not told" : "a run that did not finish is not told")
                << "\n" << o.shown;
        }
        // Every file is there: one that failed is not told missing.
        EXPECT_FALSE(Contains(o.shown, "not found!")) << o.shown;
        if (more) more(o, clean, done);
    });
    EXPECT_GT(unsaved, 0) << "no failure kept the run from finishing";
    std::printf("%s:%s; %d runs, %d not done\n", job.name, counts.c_str(), walked, unsaved);
}

std::string LibDir() {
    const char* lib = std::getenv("VOSK_LIB");
    return lib != nullptr ? lib : BinDir() + "/../lib";
}

// ---- The sorted report to a file ------------------------------------------------

TEST(ReportFaultWalk, ASortedReportInPassesToAFileOrAPort) {
    TempDir forms;
    ASSERT_EQ(BuildLayouts(forms.path, R"(
form EMP
  data
  field STATUS Text  3 2     store 1 protect -1
  field NAME  Text   4 20-25
  field DEPT  Text   5 20-21
  field HOURS Double 6 20-29
end
)", {"EMP"}), "");
    Layout layout = LoadFixtureLayout(forms / "EMP.AFF");
    std::string data;
    const char* names[] = {"Evans", "Adams", "Gray", "Dunn", "Clark", "Baker", "Irwin", "Hale", "Fox", "Jones"};
    for (int i = 0; i < 10; ++i)
        data += RecordBuilder(layout).Put("NAME", names[i]).Put("DEPT", std::string(1, static_cast<char>('A' + i % 3)))
                    .PutDouble("HOURS", i + 1).bytes;
    auto run = [](int n) { return std::string(static_cast<size_t>(n), '\xF0'); };
    // To a report file, and to a printer port whose destination is a file.
    const struct {
        const char* what;
        const char* type;
        const char* output;
    } destinations[] = {{"a sorted report in passes to a report file", "HOURS.TXT", "HOURS.TXT"},
                        {"a sorted report in passes to a printer port", "Lpt1:", "OUT.PRN"}};
    for (const auto& d : destinations) {
        std::string def;
        for (const std::string& l :
             {std::string("File: EMP"), "Type: " + std::string(d.type), std::string("Pagesize: 12"),
              std::string("Fields: DEPT Grouped"), std::string("Fields: NAME Sorted"), std::string("Fields: Total HOURS"),
              std::string(".Enddef"), std::string(".Group"), "Dept " + run(2), std::string(".Data"),
              " " + run(6) + " " + run(3), std::string(".Enddata"), " Sum " + run(3), std::string(".Endgroup"),
              "Total " + run(3)})
            def += l + "\r\n";
        Job job{d.what,
                {{"EMP.AFF", ReadFile(forms / "EMP.AFF")}, {"EMP.DB", data}, {"HOURS.RPT", def},
                 {"VOSK15.INI", "LPT1=file:OUT.PRN\n"}},
                {"HOURS"}, "VOSK-1", "", {"VOSK_STRING_SPACE=5040"}, {}, {3}};
        const std::string output = d.output;
        Walk(job, [&](const Outcome& o, const Outcome& clean, bool done) {
            EXPECT_EQ(o.files.at("EMP.DB"), data) << "the report changed its data file";
            if (&o == &clean) {
                ASSERT_TRUE(clean.files.count(output));
                EXPECT_TRUE(Contains(clean.files.at(output), "Total  55"));
                return;
            }
            // A report not whole is told: the run could not continue.
            auto file = o.files.find(output);
            if (!done && file != o.files.end() && file->second != clean.files.at(output)) {
                EXPECT_TRUE(Contains(o.shown, "run the report again") || Contains(o.shown, "Cannot continue"))
                    << o.shown;
            }
        });
    }
}

// ---- The batch jobs ---------------------------------------------------------------

// 12 invoices of 01-01-2026 on, every third one not printed, with the files
// of the purge job.
Files InvoicePractice() {
    TempDir forms;
    EXPECT_EQ(BuildLayouts(forms.path, kPurgeInvoiceForm, {"INVINP"}), "");
    Layout invoices = LoadFixtureLayout(forms / "INVINP.AFF");
    std::string data;
    for (int i = 0; i < 12; ++i)
        data += RecordBuilder(invoices)
                    .PutInt("INVDATE", static_cast<int16_t>(DateToDays("01-01-2026") + i))
                    .Put("RETURN", "R" + std::to_string(100 + i))
                    .Put("REST", "invoice " + std::to_string(i))
                    .Put("PRINTED", i % 3 == 0 ? " " : "P")
                    .bytes;
    Files files = {{"INVINP.AFF", ReadFile(forms / "INVINP.AFF")}, {"INVINP.DB", data},
                   {"CLIENT.DB", std::string(120, 'c')}, {"CLIENT.NOT", std::string("\x03\x00" "abc", 5)}};
    for (const char* f : {"INVPURGE.RPT", "INVPDATE.SCR", "INVPDATE.AFF"}) files[f] = ReadFile(LibDir() + "/" + f);
    return files;
}

TEST(ReportFaultWalk, ThePurgeBatchJobsMarkInPlace) {
    Job job{"the purge of printed invoices", InvoicePractice(), {"INVPURGE"}, "VOSK-1",
            "{Snap}0102202601092026{F2}{Snap}{Enter}", {}, {{"INVINP.DB", 262}}, {0, 3}};
    Walk(job);

    // The time sheets' purge, over the shipped layout: 12 sheets of
    // 01-01-2026 on, every third one not billed.
    Layout sheets = LoadFixtureLayout(LibDir() + "/TIMESH.AFF");
    ASSERT_GT(sheets.RecordLength, 0);
    std::string data;
    for (int i = 0; i < 12; ++i)
        data += RecordBuilder(sheets)
                    .PutInt("WORKDATE", static_cast<int16_t>(DateToDays("01-01-2026") + i))
                    .Put("BILLED", i % 3 == 0 ? " " : "B")
                    .bytes;
    Files start = {{"TIMESH.DB", data}, {"CLIENT.DB", std::string(120, 'c')}};
    for (const char* f : {"TIMESH.AFF", "TIMEPURG.RPT", "TIMPDATE.SCR", "TIMPDATE.AFF"})
        start[f] = ReadFile(LibDir() + "/" + f);
    Walk(Job{"the purge of billed time sheets", start, {"TIMEPURG"}, "VOSK-1",
             "{Snap}0102202601092026{F2}{Snap}{Enter}", {}, {{"TIMESH.DB", sheets.RecordLength}}, {0, 3}});
}

TEST(ReportFaultWalk, ModifyAndAddJobsRewriteAndAppendWholeRecords) {
    Files start = InvoicePractice();
    start["JOB.RPT"] = "File: INVINP\r\nType: Modify\r\nRETURN = ZZZZ\r\n.Enddef\r\n";
    Walk(Job{"a Modify job over every invoice", start, {"JOB"}, "VOSK-1", "{Snap}{Enter}", {},
             {{"INVINP.DB", 262}}, {0, 3}});
    TempDir forms;
    ASSERT_EQ(BuildLayouts(forms.path, "form ARCH\n  data\n  field STATUS Text 3 2 store 1 protect -1\n"
                                       "  field RETURN UpperText 4 20-23\nend\n", {"ARCH"}), "");
    start["ARCH.AFF"] = ReadFile(forms / "ARCH.AFF");
    start["ARCH.DB"] = "";
    start["JOB.RPT"] = "File: INVINP\r\nType: Add ARCH\r\nField 1 = Field 2\r\n.Enddef\r\n";
    Walk(Job{"an Add job of every invoice", start, {"JOB"}, "VOSK-1", "{Snap}{Enter}", {},
             {{"ARCH.DB", LoadFixtureLayout(forms / "ARCH.AFF").RecordLength}}, {0, 3}});
}

// ---- Compaction ----------------------------------------------------------------------

TEST(ReportFaultWalk, CompactionLeavesEachFileAsBeforeOrCompacted) {
    Files start = InvoicePractice();
    std::string& data = start["INVINP.DB"];
    for (int k : {1, 2, 7}) data[static_cast<size_t>(k) * 262] = '!';
    start["INVDATE.NDX"] = std::string(7 + 24, '\0');
    Job job{"compaction", start, {"compact", "DIR"}, "vosk-practice", "", {}, {}, {0, 1}};
    Walk(job, [&](const Outcome& o, const Outcome& clean, bool done) {
        const std::string& now = o.files.count("INVINP.DB") ? o.files.at("INVINP.DB") : "";
        EXPECT_TRUE(now == start.at("INVINP.DB") || now == clean.files.at("INVINP.DB"))
            << "INVINP.DB is neither as before nor compacted";
        for (const char* f : {"CLIENT.DB", "CLIENT.NOT"}) EXPECT_EQ(o.files.at(f), start.at(f)) << f;
        if (&o == &clean) {
            EXPECT_EQ(clean.files.at("INVINP.DB").size(), 9u * 262u);
            EXPECT_EQ(clean.backups.size(), 1u);
            return;
        }
        // Not done: a failure (status 1), or a layout it could not read and
        // said so.
        if (!done) {
            EXPECT_TRUE(o.status == 1 || Contains(o.shown, "cannot be read")) << o.shown;
        }
        // The data file is compacted only after a sound backup of it.
        if (now != start.at("INVINP.DB")) {
            EXPECT_EQ(o.backups.size(), 1u);
        }
    });
}

}  // namespace
