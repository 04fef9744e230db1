// VOSK15 killed with SIGKILL at random moments while it saves clients with
// notes, and started again each time on the records still to come.  After
// every kill, CLIENT.DB holds whole records only, each the one that was
// typed for its place; every note position points at the note typed for its
// record; CLIENT.NDX holds whole entries, each naming a record as it is.
// A second test does the same while VOSK15 rewrites records in place (see
// "Records rewritten in place" below).
//
// The seeded runs of make test save 200 records and make 200 changes in
// place (100 each under the sanitizers); VOSK_CRASH_RECORDS and
// VOSK_CRASH_SEED set another count and seed for both (scripts/crash.sh
// runs 1,000).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "../support/TESTKIT.h"
#include "../support/RECORDLAYOUT.h"
#include "TEXTLIB.h"

namespace {

// A day number as stored: a little-endian 16-bit word (the blank date is
// -32767, the bytes 01 80).
std::string DayBytes(int day) {
    const uint16_t u = static_cast<uint16_t>(day);
    return std::string{static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
}

constexpr size_t kRecord = 215, kEntry = 34;
constexpr int kPerRun = 40;  // saves before leaving the command (it takes 50 at most)

// What was typed for record i.
struct Typed {
    std::string account, name;
    std::vector<std::string> lines;  // the note
};

Typed TypedFor(int i) {
    char code[8], name[32];
    std::snprintf(code, sizeof code, "%04d", i);
    std::snprintf(name, sizeof name, "Client %04d", i);
    Typed t{code, name, {}};
    t.lines.push_back("Note of client " + std::string(code) + ".");
    for (int k = 0; k < i % 4; ++k) t.lines.push_back("Line " + std::to_string(k + 2) + " of " + code);
    return t;
}

// Keys from the opening picture into the clients command, saving records
// first..last and leaving the command every kPerRun saves.
std::string ScriptFor(int first, int last) {
    const std::string intoClients = "{Right}{Right}{Right}{Right}{Down}{Enter}";
    std::string s = "{Enter}" + intoClients;
    for (int i = first, inRun = 0; i <= last; ++i) {
        if (inRun == kPerRun) {
            s += "{Esc}{Esc}{Esc}" + intoClients;
            inRun = 0;
        }
        Typed t = TypedFor(i);
        s += "030198" + t.account + "i{Enter}" + t.name;
        for (int k = 0; k < 17; ++k) s += "{Tab}";
        for (size_t k = 0; k < t.lines.size(); ++k) s += (k > 0 ? "{Enter}" : "") + t.lines[k];
        s += "{F3}";
        ++inRun;
    }
    return s + "{Esc}";
}

uint32_t Le32(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<size_t>(k)]);
    return v;
}

std::string RTrim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The findings about the data files of dir (empty when sound); records gets
// the number of whole client records.  (vosk-practice check looks at the
// same at the end; here every record is also compared with what was typed.)
std::string CheckFiles(const std::string& dir, int& records) {
    std::string db = testkit::ReadFile(dir + "/CLIENT.DB");
    std::string notes = testkit::ReadFile(dir + "/CLIENT.NOT");
    std::string ndx = testkit::ReadFile(dir + "/CLIENT.NDX");
    std::string findings;
    if (db.size() % kRecord != 0) findings += "CLIENT.DB is " + std::to_string(db.size()) + " bytes\n";
    if (ndx.size() % kEntry != 0) findings += "CLIENT.NDX is " + std::to_string(ndx.size()) + " bytes\n";
    records = static_cast<int>(db.size() / kRecord);
    for (int i = 1; i <= records; ++i) {
        const std::string r = db.substr((static_cast<size_t>(i) - 1) * kRecord, kRecord);
        const Typed t = TypedFor(i);
        const std::string at = "record " + std::to_string(i) + ": ";
        if (r.substr(3, 4) != t.account || RTrim(r.substr(8, 26)) != t.name) {
            findings += at + "holds " + r.substr(3, 4) + " " + RTrim(r.substr(8, 26)) + "\n";
            continue;
        }
        uint32_t p = Le32(r, 195);
        if (p < 1 || p + 1 > notes.size()) {
            findings += at + "note position " + std::to_string(p) + " outside CLIENT.NOT\n";
            continue;
        }
        size_t m = static_cast<unsigned char>(notes[p - 1]) | (static_cast<unsigned char>(notes[p]) << 8);
        if (p + 1 + m > notes.size()) {
            findings += at + "note runs past the end of CLIENT.NOT\n";
            continue;
        }
        std::string note = notes.substr(p + 1, m);
        // Each line of a note ends with code 20.
        std::string typed;
        for (const std::string& line : t.lines) typed += line + "\x14";
        if (note != typed) findings += at + "note is \"" + note + "\"\n";
    }
    for (size_t e = 0; e + kEntry <= ndx.size(); e += kEntry) {
        uint32_t n = Le32(ndx, e);
        if (n < 1 || static_cast<int>(n) > records) {
            findings += "index entry " + std::to_string(e / kEntry + 1) + " names record " + std::to_string(n) + "\n";
            continue;
        }
        const std::string r = db.substr((n - 1) * kRecord, kRecord);
        if (ndx.substr(e + 4, 4) != r.substr(3, 4) || RTrim(ndx.substr(e + 8, 26)) != RTrim(r.substr(8, 26)))
            findings += "index entry " + std::to_string(e / kEntry + 1) + " does not match record " +
                        std::to_string(n) + "\n";
    }
    return findings;
}

int EnvInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v != nullptr && *v ? std::atoi(v) : fallback;
}

// How many records (or changes) a crash test makes, and the seed of its
// kill times: VOSK_CRASH_RECORDS and VOSK_CRASH_SEED, else fewer under the
// sanitizers, where each run costs more.
int CrashRecords() {
    return EnvInt("VOSK_CRASH_RECORDS", testkit::Sanitized() ? 100 : 200);
}

unsigned CrashSeed() { return static_cast<unsigned>(EnvInt("VOSK_CRASH_SEED", 20261221)); }

// Runs VOSK15 headless in dir on keys; killAfterMs >= 0 kills it with
// SIGKILL that long after its start unless it ended first.  fail is the
// fault switch (VOSK_FAIL), counts where it writes its counts.  The wait
// status.
int RunKilled(const std::string& dir, const std::string& keys, int killAfterMs, bool& killed,
              const std::string& fail = "", const std::string& counts = "") {
    testkit::WriteFile(dir + "/.keys", keys);
    pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(dir.c_str()) != 0) ::_exit(126);
        ::setenv("VOSK_CONSOLE", "headless", 1);
        ::setenv("VOSK_KEYS", (dir + "/.keys").c_str(), 1);
        ::setenv("VOSK_SCREEN", "/dev/null", 1);
        ::setenv("VOSK_NOW", "2026-03-02T10:00:00", 1);
        ::unsetenv("VOSK_HANDOVER");
        ::unsetenv("VOSK_FAIL_WRITE");
        ::setenv("VOSK_FAIL", fail.c_str(), 1);
        ::setenv("VOSK_FAIL_COUNTS", counts.c_str(), 1);
        int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::execl(testkit::Bin("VOSK15").c_str(), "VOSK15", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    killed = false;
    int status = 0;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(killAfterMs);
    while (true) {
        if (::waitpid(pid, &status, WNOHANG) == pid) return status;
        if (killAfterMs >= 0 && std::chrono::steady_clock::now() >= end) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            killed = true;
            return status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TEST(CrashTest, KilledWhileSavingLeavesOnlyWholeTypedRecordsAndValidNotes) {
    const int total = CrashRecords();
    const unsigned seed = CrashSeed();
    std::mt19937 random(seed);
    testkit::TempDir dir;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(testkit::LibDir(), ec))
        std::filesystem::copy_file(entry.path(), dir / entry.path().filename().string(), ec);

    // The saves of records first..last, killed as RunKilled kills.
    auto runFrom = [&](int first, int last, int killAfterMs, bool& killed) {
        return RunKilled(dir.path, ScriptFor(first, last), killAfterMs, killed);
    };

    int done = 0, kills = 0, runs = 0;
    bool killed = false;
    // Ten saves without a kill, timed for the closing line; then the files
    // start again from nothing.
    const int sample = std::min(10, total);
    auto t0 = std::chrono::steady_clock::now();
    int status = runFrom(1, sample, -1, killed);
    double msPerRecord = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / sample;
    std::string findings = CheckFiles(dir.path, done);
    ASSERT_EQ(findings, "");
    ASSERT_EQ(done, sample) << "status " << status;
    for (const char* f : {"CLIENT.DB", "CLIENT.NOT", "CLIENT.NDX"}) ::unlink((dir / f).c_str());
    done = 0;

    // Every run is killed at a moment anywhere within a span of time that
    // starts as long as the sample run took (its start and ten saves); when
    // runs make no headway (a slow start), the span grows, and when they
    // make much, it shrinks.
    double span = std::max(4.0, msPerRecord * sample);
    int stuck = 0;
    while (done < total && runs < 20 * total) {
        ++runs;
        int before = done;
        int killAfter = std::uniform_int_distribution<int>(1, static_cast<int>(span))(random);
        status = runFrom(done + 1, total, killAfter, killed);
        if (killed) ++kills;
        findings = CheckFiles(dir.path, done);
        ASSERT_EQ(findings, "") << "after run " << runs << (killed ? " (killed)" : "") << ", seed " << seed;
        stuck = done > before ? 0 : stuck + 1;
        if (stuck >= 10) {
            span *= 2;
            stuck = 0;
        }
        // A run that got through many saves: the kills come sooner.
        if (done - before > 10 && span > 4) span /= 2;
        if (!killed) {
            ASSERT_TRUE(WIFEXITED(status)) << "run " << runs << " ended by signal " << WTERMSIG(status);
        }
    }
    EXPECT_EQ(done, total) << runs << " runs";
    // A last run into the command and out rebuilds CLIENT.NDX (a kill may
    // have come between a save and its index); then the data checker finds
    // the practice sound.
    testkit::WriteFile(dir / ".keys", "{Enter}{Right}{Right}{Right}{Right}{Down}{Enter}{Esc}");
    testkit::Run({testkit::Bin("VOSK15")}, dir.path,
                 {"VOSK_CONSOLE=headless", "VOSK_KEYS=" + dir / ".keys", "VOSK_SCREEN=/dev/null", "VOSK_HANDOVER="});
    int checkStatus = -1;
    std::string check = testkit::Capture({testkit::Bin("vosk-practice"), "check", dir.path}, &checkStatus);
    EXPECT_EQ(checkStatus, 0) << check;
    EXPECT_GE(kills, std::min(total / 20, 10)) << "kills";
    std::printf("crash test: %d records, %d runs, %d kills, %.2f ms a save, seed %u\n", done, runs, kills,
                msPerRecord, seed);
}

// ---- Records rewritten in place ----------------------------------------------
//
// On the demo practice, VOSK15 rewrites records in place while it is killed
// at random moments: the billed marks of a return's time sheets, set once
// its invoice is saved ("Enter Invoices.", F3), the printed marks the batch
// print sets on every invoice, the company record, and the status of a
// return and of each of its time sheets ("Change Status....."; each change
// is also appended to STATUSCH.DB).  The changes are a fixed list and the state of the data files
// after each of them is worked out beforehand.  After every run, each data
// file holds whole records only and the files are the state after some
// change p of the run, except that each record change p + 1 alters is either
// as before it or as after it, byte for byte; a run that ended by itself has
// made all of its changes; and vosk-practice check finds nothing (note
// positions among them).  An invoice's save is one change as a whole: a kill
// in the middle of it may leave the files half made, but the next start
// (VOSK15 started again, with no keys) puts them back as before it, so that
// after the second start the invoice and all its billed marks are on file or
// none of them is: no time is billed twice or billed without its invoice.

struct DataFileSpec {
    const char* name;
    size_t length;
};
const DataFileSpec kRewritten[] = {{ReturnRec::kDataFile, ReturnRec::kLength},
                                   {TimeSheetRec::kDataFile, TimeSheetRec::kLength},
                                   {"INVINP.DB", InvoiceRecord::kLength},
                                   {"COMPINF.DB", CompanyRec::kLength},
                                   {"STATUSCH.DB", StatusChangeRec::kLength}};

using Records = std::vector<std::string>;
using State = std::map<std::string, Records>;

enum class Kind {
    Reset,    // the test itself puts the invoices and billed marks back as at
              // the start and clears every printed mark (no run)
    Invoice,  // an invoice saved for a return with unbilled time
    Print,    // the batch print of the invoices not printed yet
    Company,  // the company's name typed anew
    Status,   // a new status code for one return
};
struct Change {
    Kind kind;
    int number = 0;   // Status, Invoice: the return's record (from 1); Company: the number in the name
    char code = ' ';  // Status: the new code
};

constexpr char kCodes[] = "RWMVSFC";
constexpr size_t kMostInPlacePerRun = 8;
constexpr const char* kStatusItem = "{Right}{Right}{Right}{Right}{Down}{Down}{Down}{Down}{Enter}";
constexpr const char* kCompanyItem = "{Right}{Right}{Enter}";
constexpr const char* kInvoiceItem = "{Right}{Right}{Right}{Enter}";
// The print of the invoices not printed yet, dated 01-01-2020 to 12-31-2030.
constexpr const char* kPrintKeys = "{Right}{Right}{Right}{Down}{Enter}{Enter}010120123130{F10}";

std::string CompanyName(int number) {
    char name[32];
    std::snprintf(name, sizeof name, "Practice %04d", number);
    std::string s = name;
    s.resize(CompanyRec::kNameWidth, ' ');
    return s;
}

// What the changes are worked out from: the files at the start, and the
// invoice record that "Enter Invoices." saves for each return it bills.
struct Plan {
    State start;
    std::map<int, std::string> invoiceFor;  // by the return's record
};

std::string ReturnNumber(const State& s, int ret) {
    return s.at(ReturnRec::kDataFile)[static_cast<size_t>(ret) - 1].substr(ReturnRec::kNumber, ReturnRec::kNumberWidth);
}

void Apply(State& s, const Change& c, const Plan& plan) {
    namespace T = TimeSheetRec;
    Records& sheets = s[T::kDataFile];
    switch (c.kind) {
        case Kind::Reset:
            s["INVINP.DB"] = plan.start.at("INVINP.DB");
            for (size_t j = 0; j < sheets.size(); ++j) sheets[j][T::kBilled] = plan.start.at(T::kDataFile)[j][T::kBilled];
            [[fallthrough]];
        case Kind::Print:
            for (std::string& r : s["INVINP.DB"])
                r[InvoiceRecord::kPrinted.offset] = c.kind == Kind::Print ? InvoiceRecord::kPrintedMark : ' ';
            break;
        case Kind::Invoice: {
            s["INVINP.DB"].push_back(plan.invoiceFor.at(c.number));
            const std::string number = ReturnNumber(s, c.number);
            for (std::string& r : sheets)
                if (r.substr(T::kReturn, T::kReturnWidth) == number) r[T::kBilled] = T::kBilledMark;
            break;
        }
        case Kind::Company:
            s["COMPINF.DB"][0].replace(CompanyRec::kName, CompanyRec::kNameWidth, CompanyName(c.number));
            break;
        case Kind::Status: {
            using namespace ReturnRec;
            const std::string ret = s[ReturnRec::kDataFile][static_cast<size_t>(c.number) - 1];
            const std::string number = ret.substr(kNumber, kNumberWidth), account = ret.substr(kAccount, kAccountWidth);
            for (std::string& r : s[ReturnRec::kDataFile])
                if (r.substr(kNumber, kNumberWidth) == number && r.substr(kAccount, kAccountWidth) == account) {
                    r[kStatus] = c.code;
                    // The demo's "C" finishes a return: an undated one is dated
                    // done on the day of the run, in the same write.
                    if (c.code == 'C' && r.substr(kDone, 2) == std::string("\x01\x80", 2))
                        r.replace(kDone, 2, DayBytes(DateToDays("03-02-2026")));
                }
            for (std::string& r : sheets)
                if (r.substr(T::kReturn, T::kReturnWidth) == number && r.substr(T::kAccount, T::kAccountWidth) == account)
                    r[T::kStatus] = c.code;
            // The log entry: a blank status byte, the account, the number, the code.
            s["STATUSCH.DB"].push_back(" " + account + number + c.code);
            break;
        }
    }
}

// The returns with time an invoice bills: an unbilled time sheet of work
// code 01 to 08.
std::vector<int> ReturnsToBill(const State& s) {
    using namespace TimeSheetRec;
    std::vector<int> list;
    const Records& returns = s.at(ReturnRec::kDataFile);
    for (size_t i = 0; i < returns.size(); ++i) {
        const std::string number = ReturnNumber(s, static_cast<int>(i) + 1);
        for (const std::string& r : s.at(kDataFile)) {
            const std::string code = r.substr(kWorkCode, kWorkCodeWidth);
            if (r.substr(kReturn, kReturnWidth) == number && r[kBilled] != kBilledMark && code >= "01" &&
                code <= "08") {
                list.push_back(static_cast<int>(i) + 1);
                break;
            }
        }
    }
    return list;
}

// The keys of changes first.. of one kind (up to last at most), from the
// opening picture; *end gets the one after the last of them.
std::string InPlaceScript(const std::vector<Change>& changes, size_t first, size_t last, const State& start,
                          size_t* end) {
    const Kind kind = changes[first].kind;
    std::string s = "{Enter}";
    s += kind == Kind::Status    ? kStatusItem
         : kind == Kind::Company ? kCompanyItem
         : kind == Kind::Invoice ? kInvoiceItem
                                 : kPrintKeys;
    size_t i = first;
    for (; i <= last && changes[i].kind == kind; ++i) {
        const Change& c = changes[i];
        if (kind == Kind::Print) {
            ++i;
            break;
        }
        if (kind == Kind::Company) s += CompanyName(c.number) + "{F3}";
        if (kind == Kind::Invoice) s += "{Tab}" + ReturnNumber(start, c.number) + "{F3}";
        if (kind == Kind::Status) {
            using namespace ReturnRec;
            const std::string& ret = start.at(kDataFile)[static_cast<size_t>(c.number) - 1];
            s += ret.substr(kAccount, kAccountWidth) + ret.substr(kNumber, kNumberWidth) + c.code + "{F3}";
        }
    }
    *end = i;
    return kind == Kind::Print ? s : s + "{Esc}";
}

// The data files of dir; findings about files that are not whole records.
State ReadState(const std::string& dir, std::string& findings) {
    State s;
    for (const DataFileSpec& f : kRewritten) {
        const std::string bytes = testkit::ReadFile(dir + "/" + f.name);
        if (bytes.size() % f.length != 0)
            findings += std::string(f.name) + " is " + std::to_string(bytes.size()) + " bytes\n";
        for (size_t at = 0; at + f.length <= bytes.size(); at += f.length) s[f.name].push_back(bytes.substr(at, f.length));
    }
    return s;
}

// Empty when files are the state now, but for the records that next (when
// given) changes, which may each be as in now or as in next; else the first
// record that is neither.
std::string Mismatch(const State& files, const State& now, const State* next) {
    static const Records kNone;
    for (const DataFileSpec& f : kRewritten) {
        auto find = [&](const State& s) -> const Records& {
            auto it = s.find(f.name);
            return it == s.end() ? kNone : it->second;
        };
        const Records &got = find(files), &a = find(now), &b = next != nullptr ? find(*next) : a;
        if (got.size() != a.size() && got.size() != b.size())
            return std::string(f.name) + " holds " + std::to_string(got.size()) + " records";
        for (size_t i = 0; i < got.size(); ++i)
            if (!(i < a.size() && got[i] == a[i]) && !(i < b.size() && got[i] == b[i]))
                return std::string(f.name) + " record " + std::to_string(i + 1) + " is \"" + got[i] + "\"";
    }
    return "";
}

// The latest change p from first to end (the index of the state after it)
// that the files show, or -1: the files are states[p], except that records
// which change p + 1 alters may each be old or new (unless whole is set and
// change p + 1 is an invoice's save, which must be all or nothing).
long LatestState(const State& files, const std::vector<State>& states, const std::vector<Change>& changes,
                 size_t first, size_t end, bool whole) {
    long p = -1;
    for (size_t q = first; q <= end; ++q) {
        const bool partly = q < end && !(whole && changes[q].kind == Kind::Invoice);
        if (Mismatch(files, states[q], partly ? &states[q + 1] : nullptr).empty()) p = static_cast<long>(q);
    }
    return p;
}

// Empty when every return's time agrees with its invoices: a return with a
// new invoice (one saved by the test) has all its time billed, by that one
// invoice only; a return without one has its time as at the start.
std::string BillingProblem(const State& files, const Plan& plan) {
    namespace T = TimeSheetRec;
    const Records& invoices = files.at("INVINP.DB");
    const Records& start = plan.start.at(T::kDataFile);
    const Records& sheets = files.at(T::kDataFile);
    const size_t old = plan.start.at("INVINP.DB").size();
    for (const auto& [ret, invoice] : plan.invoiceFor) {
        const std::string number = ReturnNumber(plan.start, ret);
        size_t count = 0;
        for (size_t i = old; i < invoices.size(); ++i)
            count += invoices[i].substr(InvoiceRecord::kNumber.offset, InvoiceRecord::kNumber.width) == number;
        if (count > 1) return "return " + number + " is invoiced " + std::to_string(count) + " times";
        for (size_t j = 0; j < sheets.size() && j < start.size(); ++j) {
            if (sheets[j].substr(T::kReturn, T::kReturnWidth) != number || start[j][T::kBilled] == T::kBilledMark)
                continue;
            const bool billed = sheets[j][T::kBilled] == T::kBilledMark;
            if (billed && count == 0)
                return "time sheet " + std::to_string(j + 1) + " is billed without an invoice of return " + number;
            if (!billed && count == 1)
                return "time sheet " + std::to_string(j + 1) + " of invoiced return " + number + " is not billed";
        }
    }
    return "";
}

bool IntentLeft(const std::string& dir) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        if (entry.path().filename().string().rfind(".VOSK-INTENT-", 0) == 0) return true;
    return false;
}

void WriteState(const std::string& dir, const State& s, const char* name) {
    std::string bytes;
    for (const std::string& r : s.at(name)) bytes += r;
    testkit::WriteFile(dir + "/" + name, bytes);
}

// Makes the demo practice in dir (dated 2026-03-02) and reads its data
// files into start; the findings about them, or why it was not made.
std::string MakeDemo(const std::string& dir, State& start) {
    testkit::RunResult made =
        testkit::Run({testkit::Bin("vosk-practice"), "new", dir, "--demo"}, ".", {"VOSK_NOW=2026-03-02T10:00:00"});
    if (made.status != 0) return made.out;
    std::string findings;
    start = ReadState(dir, findings);
    return findings;
}

TEST(CrashTest, KilledWhileRewritingInPlaceLeavesEveryRecordOldOrNew) {
    const int total = CrashRecords();
    const unsigned seed = CrashSeed();
    std::mt19937 random(seed);
    testkit::TempDir scratch;
    const std::string dir = scratch / "practice";
    std::string findings;
    Plan plan;
    ASSERT_EQ(MakeDemo(dir, plan.start), "");
    const size_t returns = plan.start[ReturnRec::kDataFile].size(), invoices = plan.start["INVINP.DB"].size();
    ASSERT_GE(returns, 10u);
    ASSERT_GE(invoices, 2u);
    // The invoice of each return to bill, as a run without a kill saves it
    // on a copy of the practice.
    const std::vector<int> toBill = ReturnsToBill(plan.start);
    ASSERT_GE(toBill.size(), 3u);
    {
        const std::string copy = scratch / "copy";
        std::filesystem::copy(dir, copy, std::filesystem::copy_options::recursive);
        std::vector<Change> bills;
        for (int ret : toBill) bills.push_back({Kind::Invoice, ret});
        size_t end = 0;
        bool killed = false;
        RunKilled(copy, InPlaceScript(bills, 0, bills.size() - 1, plan.start, &end), -1, killed);
        const Records saved = ReadState(copy, findings)["INVINP.DB"];
        ASSERT_EQ(saved.size(), invoices + toBill.size()) << findings;
        for (size_t k = 0; k < toBill.size(); ++k) plan.invoiceFor[toBill[k]] = saved[invoices + k];
    }
    std::vector<State> states{plan.start};

    // Rounds of a hundred changes: the invoices and marks put back, an invoice
    // for each return with time to bill, the batch print of them all, then
    // (counted in the hundred) a fifth company names, the rest status
    // changes (every return in turn, its code another each time round).
    std::vector<Change> changes;
    const int rounds = std::max(1, total / 100);
    int planned = 0;
    for (int round = 0; round < rounds; ++round) {
        changes.push_back({Kind::Reset});
        for (int ret : toBill) changes.push_back({Kind::Invoice, ret});
        changes.push_back({Kind::Print});
        const int inRound = (total - planned) / (rounds - round);
        for (int k = 0; k < inRound / 5; ++k) changes.push_back({Kind::Company, planned + k + 1});
        for (int k = inRound / 5; k < inRound; ++k) {
            const int n = planned + k;
            const int ret = n % static_cast<int>(returns) + 1;
            changes.push_back({Kind::Status, ret, kCodes[(n / static_cast<int>(returns) + ret) % 7]});
        }
        planned += inRound;
    }
    for (const Change& c : changes) {
        states.push_back(states.back());
        Apply(states.back(), c, plan);
    }

    int runs = 0, kills = 0, midway = 0, halfMade = 0, repaired = 0, rewrites = 0;
    double span = 20;
    size_t done = 0;  // changes made
    while (done < changes.size() && runs < 40 * static_cast<int>(changes.size())) {
        if (changes[done].kind == Kind::Reset) {
            WriteState(dir, states[done + 1], "INVINP.DB");
            WriteState(dir, states[done + 1], TimeSheetRec::kDataFile);
            ++done;
            continue;
        }
        ++runs;
        size_t end = 0;
        // A few changes a run, so that the kills fall among them.
        const size_t most = std::uniform_int_distribution<size_t>(1, kMostInPlacePerRun)(random);
        const std::string keys =
            InPlaceScript(changes, done, std::min(changes.size(), done + most) - 1, states[0], &end);
        bool killed = false;
        const int killAfter = std::uniform_int_distribution<int>(1, static_cast<int>(span))(random);
        const int status = RunKilled(dir, keys, killAfter, killed);
        if (killed) ++kills;
        State files = ReadState(dir, findings);
        ASSERT_EQ(findings, "") << "after run " << runs << (killed ? " (killed)" : "") << ", seed " << seed;
        if (killed) {
            // Half an invoice's save at most; the second start undoes it.
            ASSERT_GE(LatestState(files, states, changes, done, end, false), 0)
                << "after run " << runs << " (killed) on changes " << done + 1 << " to " << end << ", seed " << seed
                << ": neither as before nor as after its change: " << Mismatch(files, states[done], &states[done + 1]);
            const bool interrupted = IntentLeft(dir);
            bool again = false;
            RunKilled(dir, "", -1, again);
            files = ReadState(dir, findings);
            ASSERT_EQ(findings, "");
            ASSERT_FALSE(IntentLeft(dir)) << "the second start left the interrupted save";
            if (interrupted) ++repaired;
        }
        // The latest change p of the run the files show.
        const long latest = LatestState(files, states, changes, done, end, true);
        ASSERT_GE(latest, 0) << "after run " << runs << (killed ? " (killed)" : "") << " on changes " << done + 1
                             << " to " << end << ", seed " << seed << ": neither as before nor as after its change: "
                             << Mismatch(files, states[done], &states[done + 1]);
        const size_t p = static_cast<size_t>(latest);
        ASSERT_EQ(BillingProblem(files, plan), "") << "after run " << runs << ", seed " << seed;
        int checkStatus = -1;
        const std::string check = testkit::Capture({testkit::Bin("vosk-practice"), "check", dir}, &checkStatus);
        ASSERT_EQ(checkStatus, 0) << "after run " << runs << "\n" << check;
        if (!killed) {
            ASSERT_TRUE(WIFEXITED(status)) << "run " << runs << " ended by signal " << WTERMSIG(status);
            ASSERT_EQ(p, end) << "run " << runs << " ended by itself with changes " << done + 1 << " to " << end
                              << " to make, but made them only up to " << p;
            ASSERT_EQ(Mismatch(files, states[end], nullptr), "");
        }
        if (killed && p > done) ++midway;
        if (killed && !Mismatch(files, states[p], nullptr).empty()) ++halfMade;
        // The span follows the runs: a kill before the first change makes it
        // longer, a run that ends by itself shorter, so that most kills come
        // while changes are being written.
        if (killed && p == done) span *= 1.3;
        if (!killed && span > 4) span *= 0.7;
        done = p;
    }
    EXPECT_EQ(done, changes.size()) << runs << " runs";
    for (size_t q = 0; q < changes.size(); ++q)
        for (const DataFileSpec& f : kRewritten) {
            const Records &a = states[q][f.name], &b = states[q + 1][f.name];
            for (size_t i = 0; i < a.size() && i < b.size(); ++i) rewrites += a[i] != b[i];
        }
    EXPECT_GE(kills, std::min(static_cast<int>(changes.size()) / 20, 10)) << "kills";
    std::printf("crash test in place: %d changes in %d round%s, each with %zu invoices and a batch print, %d"
                " records rewritten, %d runs, %d kills (%d after a change of the run, %d with a change half made,"
                " %d in an invoice's save, undone by the next start), seed %u\n",
                total, rounds, rounds == 1 ? "" : "s", toBill.size(), rewrites, runs, kills, midway, halfMade,
                repaired, seed);
}

// ---- An invoice's save killed at each of its writes ------------------------
//
// On the demo practice, "Enter Invoices." saves an invoice (F3) and marks
// its return's time sheets billed, while the fault switch kills VOSK15 with
// SIGKILL at one write, flush or rename of the run after another, each in a
// fresh copy of the practice.  Whatever the kill left, VOSK15 started again
// (with no keys) leaves either the invoice and all its billed marks or none
// of them, no intent file, and nothing for vosk-practice check to find; a
// backup (BUA) taken of what a kill left holds none of a half-made save,
// and REA started on it puts the save back before anything else.

TEST(CrashTest, AnInvoiceSaveKilledAtEachWriteIsWholeOrUndoneAtTheNextStart) {
    testkit::TempDir scratch;
    const std::string start = scratch / "start";
    std::string findings;
    Plan plan;
    ASSERT_EQ(MakeDemo(start, plan.start), "");
    const std::vector<int> toBill = ReturnsToBill(plan.start);
    ASSERT_FALSE(toBill.empty());
    const std::vector<Change> bill{{Kind::Invoice, toBill.front()}};
    size_t end = 0;
    const std::string keys = InPlaceScript(bill, 0, 0, plan.start, &end);
    auto copy = [&](const std::string& name) {
        const std::string dir = scratch / name;
        std::filesystem::remove_all(dir);
        std::filesystem::copy(start, dir, std::filesystem::copy_options::recursive);
        return dir;
    };

    // The run without a kill: what it saves, and how many operations it makes.
    const std::string clean = copy("clean");
    bool killed = false;
    RunKilled(clean, keys, -1, killed, "", clean + "/.counts");
    const State after = ReadState(clean, findings);
    ASSERT_EQ(after.at("INVINP.DB").size(), plan.start.at("INVINP.DB").size() + 1) << "the invoice is not saved";
    plan.invoiceFor[toBill.front()] = after.at("INVINP.DB").back();
    std::map<std::string, long> counts;
    {
        std::ifstream in(clean + "/.counts");
        std::string kind;
        long n = 0;
        while (in >> kind >> n) counts[kind] = n;
    }
    auto same = [](const State& a, const State& b) {
        return a.at("INVINP.DB") == b.at("INVINP.DB") && a.at(TimeSheetRec::kDataFile) == b.at(TimeSheetRec::kDataFile);
    };

    int kills = 0, halfMade = 0, undone = 0, kept = 0;
    for (const char* kind : {"write", "flush", "rename"}) {
        for (long n = 1; n <= counts[kind]; ++n) {
            const std::string fail = std::string(kind) + ":" + std::to_string(n) + ":KILL";
            SCOPED_TRACE(fail);
            const std::string dir = copy("run");
            const int status = RunKilled(dir, keys, -1, killed, fail);
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "not killed";
            ++kills;
            const State left = ReadState(dir, findings);
            ASSERT_EQ(findings, "");
            if (!same(left, plan.start) && !same(left, after)) {
                ++halfMade;
                // Each program of the practice started on what the kill
                // left first puts the save back: a backup taken now holds
                // none of it, and a restore (answered with nothing) or the
                // checker leaves the files as before the save.
                struct Start {
                    const char* program;
                    const char* then;  // what the test does after it, in the folder
                    const char* checked;  // the folder whose files must be as at the start
                } starts[] = {
                    {"BUA", " && mkdir unpacked && tar -xzf BACKUP/*.tar.gz -C unpacked", "unpacked"},
                    {"REA", "", "."},
                };
                for (const Start& start : starts) {
                    SCOPED_TRACE(start.program);
                    const std::string other = scratch / "other";
                    std::filesystem::remove_all(other);
                    std::filesystem::copy(dir, other, std::filesystem::copy_options::recursive);
                    int status = -1;
                    const std::string out = testkit::Shell("cd " + testkit::Quote(other) + " && { " +
                                                               testkit::Quote(testkit::Bin(start.program)) +
                                                               " </dev/null 2>&1; true; }" + start.then,
                                                           &status);
                    ASSERT_EQ(status, 0) << out;
                    EXPECT_TRUE(same(ReadState(other + "/" + start.checked, findings), plan.start))
                        << "half an invoice's save is left:\n" << out;
                }
            }
            RunKilled(dir, "", -1, killed);
            const State now = ReadState(dir, findings);
            ASSERT_EQ(findings, "");
            EXPECT_FALSE(IntentLeft(dir));
            EXPECT_TRUE(same(now, plan.start) || same(now, after)) << "the invoice's save is on file in part";
            EXPECT_EQ(BillingProblem(now, plan), "");
            same(now, after) ? ++kept : ++undone;
            int checkStatus = -1;
            const std::string check = testkit::Capture({testkit::Bin("vosk-practice"), "check", dir}, &checkStatus);
            EXPECT_EQ(checkStatus, 0) << check;
        }
    }
    EXPECT_GT(halfMade, 0) << "no kill came between two writes of the save";
    EXPECT_GT(undone, 0);
    std::printf("crash test of an invoice's save: %d kills (%d with the save half made), %d undone by the next"
                " start, %d after the save was whole\n",
                kills, halfMade, undone, kept);
}

}  // namespace
