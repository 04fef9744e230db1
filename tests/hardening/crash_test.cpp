// VOSK15 killed with SIGKILL at random moments while it saves clients with
// notes, and started again each time on the records still to come.  After
// every kill, CLIENT.DB holds whole records only, each the one that was
// typed for its place; every note position points at the note typed for its
// record; CLIENT.NDX holds whole entries, each naming a record as it is.
//
// The seeded run of make test saves 200 records (100 under the sanitizers); VOSK_CRASH_RECORDS and
// VOSK_CRASH_SEED set another count and seed (scripts/crash.sh runs 1,000).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "../support/TESTKIT.h"

namespace {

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

TEST(CrashTest, KilledWhileSavingLeavesOnlyWholeTypedRecordsAndValidNotes) {
#ifdef VOSK_SANITIZED
    const int total = EnvInt("VOSK_CRASH_RECORDS", 100);  // the slower build: fewer, for the time
#else
    const int total = EnvInt("VOSK_CRASH_RECORDS", 200);
#endif
    const unsigned seed = static_cast<unsigned>(EnvInt("VOSK_CRASH_SEED", 20261221));
    std::mt19937 random(seed);
    testkit::TempDir dir;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(testkit::LibDir(), ec))
        std::filesystem::copy_file(entry.path(), dir / entry.path().filename().string(), ec);

    // Runs VOSK15 on the script of records first..last; killAfterMs >= 0
    // kills it with SIGKILL that long after its start unless it ended first.
    auto runFrom = [&](int first, int last, int killAfterMs, bool& killed) {
        testkit::WriteFile(dir / ".keys", ScriptFor(first, last));
        pid_t pid = ::fork();
        if (pid == 0) {
            if (::chdir(dir.path.c_str()) != 0) ::_exit(126);
            ::setenv("VOSK_CONSOLE", "headless", 1);
            ::setenv("VOSK_KEYS", (dir / ".keys").c_str(), 1);
            ::setenv("VOSK_SCREEN", "/dev/null", 1);
            ::setenv("VOSK_NOW", "2026-03-02T10:00:00", 1);
            ::unsetenv("VOSK_HANDOVER");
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
    // starts at 20 ms; when runs make no headway (a slow start), the span grows, and
    // when they make much, it shrinks.
    double span = 20;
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

}  // namespace
