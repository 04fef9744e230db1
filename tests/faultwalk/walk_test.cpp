// Every file operation of a command's save made to fail in turn: the main
// program, run headless on a practice prepared by a first run, does one
// thing (a save) once without a failure, to learn what it writes and how
// many operations of each kind it makes (VOSK_FAIL_COUNTS), and then once
// per operation with that one failing (VOSK_FAIL=KIND:N; each write also cut
// short, half of it written before the disk is full).  Each faulted run
// must end by itself (no crash, no hang), show an error screen (for a
// printer that fails, the printer's) whenever the save did not fully
// happen, and leave every data file holding whole records only, each
// either as before or as the clean run left it, the notes file as before or
// as saved, every note position on a whole note.  An invoice's save leaves
// the invoice and all its billed marks or none of them, and its error
// screen says "Invoice not saved" exactly when nothing of it was kept.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include <cstdio>
#include <iterator>
#include <map>

#include "../invoices/INVFIX.h"
#include "../support/TESTKIT.h"
#include "../voskio/PROGRAM.h"
#include "../support/RECORDLAYOUT.h"
#include "STEPS.h"

namespace {

// A practice's files by name.
using Files = std::map<std::string, std::string>;

struct Scenario {
    const char* name;
    Files start;         // files the practice starts with
    std::string setup;   // keys of the run that prepares the practice
    std::string action;  // keys of the run walked
    // The data files checked, with their record lengths.
    std::map<std::string, int> records;
    bool note = false;  // the action saves a client's note (CLIENT.NOT)
    // The data files are saved all together or not at all (an invoice and
    // the billed marks of its time), and a failure that undoes the save says
    // that nothing of it was kept.
    bool together = false;
    // Every write, flush and rename of the action is one of that save's (no
    // printing): each failing one shows that nothing was kept.
    bool onlyTheSave = false;
};

constexpr size_t kLogRecord = 25;       // ERCODE.DB
constexpr int kNameEntry = 4 + 4 + 26;  // CLIENT.NDX, EMPLOY.NDX
// From the client's name to the notes.
const std::string kToNotes = [] {
    std::string keys;
    for (int i = 0; i < 17; ++i) keys += "{Tab}";
    return keys;
}();
constexpr const char* kReturnsItem = "{Right}{Right}{Right}{Right}{Down}{Down}{Enter}";
constexpr const char* kTimeSheetItem = "{Right}{Right}{Right}{Right}{Down}{Down}{Down}{Enter}";
constexpr const char* kChangeStatusItem = "{Right}{Right}{Right}{Right}{Down}{Down}{Down}{Down}{Enter}";
constexpr const char* kEnterInvoicesItem = "{Right}{Right}{Right}{Enter}";
constexpr const char* kPrintInvoicesItem = "{Right}{Right}{Right}{Down}{Enter}";
constexpr const char* kToday = "03-15-2024";

// An office with the records an invoice is made from: company, terms,
// clients Baker and Smith, their returns 0016 and 0017, and time sheets of
// 0017 still to bill (one billed already, one of 0016), printing to a file.
Files InvoiceOffice() {
    using invfix::Sheet;
    return {
        {"VOSK15.INI", "LPT1=file:PRINTED.PRN\n"},
        {"COMPINF.DB", invfix::Company()},
        {"INVTERM.DB", invfix::Terms("1", "Due on receipt") + invfix::Terms("3", "Net 30 days")},
        {"CLIENT.DB", invfix::Client("BAK1", "Baker Ann", "9 Oak Lane", "Riverton", "IL", "62561") +
                          invfix::Client("SMI1", "Smith, John and Mary", "1200 Elm Street", "Chatham", "IL", "62629")},
        {"RETINP.DB", invfix::Return("0016", "BAK1", "Baker Ann", "1040EZ") +
                          invfix::Return("0017", "SMI1", "Smith, John and Mary", "1040 with Schedule C")},
        {"TIMESH.DB", Sheet("0017", "01", 10.10) + Sheet("0016", "01", 7) + Sheet("0017", "03", 5, 'B') +
                          Sheet("0017", "02", 20.20)},
    };
}

// Three of today's invoices not printed yet, one printed, one of the day
// before.
Files InvoicesToPrint() {
    Files f = InvoiceOffice();
    using invfix::Invoice;
    std::string invoices;
    for (const Invoice& in : {Invoice{kToday, "0015", "BAK1", "Baker Ann", "1040EZ", 120, 129.6, "Due on receipt"},
                              Invoice{kToday, "0014", "BAK1", "Baker Ann", "W-2 review", 50, 50, "", 'P'},
                              Invoice{kToday, "0017", "SMI1", "Smith, John and Mary", "Schedule C", 30, 32, ""},
                              Invoice{"03-14-2024", "0013", "BAK1", "Baker Ann", "Estimate", 40, 40, ""},
                              Invoice{kToday, "0018", "BAK1", "Baker Ann", "Amended return", 80, 80, ""}})
        invoices += invfix::InvoiceRecord(in);
    f["INVINP.DB"] = invoices;
    return f;
}

// Employees E1 and E2, work codes and the two returns of a time sheet.
Files TimeSheetOffice() {
    return {{"EMPLOY.DB", fixtures::Employee("E1", "Doe Jane", {50, 60, 85.5}, {"01", "02", "07"}) +
                              fixtures::Employee("E2", "Adams Carl", {40}, {"01"})},
            {"WORKCO.DB", fixtures::WorkCode("01", "Bookkeeping") + fixtures::WorkCode("03", "Tax preparation")},
            {"RETINP.DB", fixtures::Return("0001", "SMIT", "Smith John", 'A') +
                              fixtures::Return("0002", "BAKE", "Baker Ann", 'B')},
            {"TIMESH.DB", fixtures::TimeSheet("E2", "0002", "BAKE")}};
}

// Returns 0001 and 0002 of SMIT, 0001 of BAKE and 0001 of SMIT once more,
// each with a time sheet: a status change meets records 1 and 4 of each.
Files StatusOffice() {
    using fixtures::Return;
    using fixtures::TimeSheet;
    return {{"RETINP.DB", Return("0001", "SMIT", "Smith John", 'A') + Return("0002", "SMIT", "Smith John", 'A') +
                              Return("0001", "BAKE", "Baker Ann", 'A') + Return("0001", "SMIT", "Smith John", 'A')},
            {"TIMESH.DB", TimeSheet("E1", "0001", "SMIT", 'A') + TimeSheet("E1", "0002", "SMIT", 'A') +
                              TimeSheet("E2", "0001", "BAKE", 'A') + TimeSheet("E2", "0001", "SMIT", 'A')},
            {"STATUS.DB", fixtures::StatusCode('A', "Awaiting papers") + fixtures::StatusCode('C', "Checked")}};
}

// The data, index and notes files of the folder (*.DB, *.NDX, *.NOT).
Files DataFiles(const std::string& dir) {
    Files files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        std::string name = entry.path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        for (const char* ending : {".DB", ".NDX", ".NOT"})
            if (name.size() > std::strlen(ending) && name.ends_with(ending))
                files[name] = testkit::ReadFile(dir + "/" + name);
    }
    return files;
}

struct Outcome {
    int status = -1;
    std::vector<testkit::Snap> snaps;
    Files files;
    FaultCounts counts;
};

// Runs the keys on a copy of the practice start (empty when start is).
Outcome RunOn(const Files& start, const std::string& keys, const std::string& fail) {
    testkit::TempDir dir;
    testkit::CopyLibrary(dir.path);
    for (const auto& [name, bytes] : start) testkit::WriteFile(dir / name, bytes);
    testkit::WriteFile(dir / ".keys", "{Enter}" + keys);
    testkit::RunResult r = testkit::Run(
        {"/usr/bin/timeout", "-s", "KILL", "60", testkit::Bin("VOSK15")}, dir.path,
        {"VOSK_CONSOLE=headless", "VOSK_KEYS=" + dir / ".keys", "VOSK_SCREEN=" + dir / ".snaps",
         "VOSK_NOW=2024-03-15T10:00:00", "VOSK_FAIL=" + fail, "VOSK_FAIL_WRITE=",
         "VOSK_FAIL_COUNTS=" + dir / ".counts"});
    Outcome o;
    o.status = r.status;
    o.snaps = testkit::ParseSnaps(testkit::ReadFile(dir / ".snaps"));
    o.files = DataFiles(dir.path);
    o.counts = ReadFaultCounts(dir / ".counts");
    return o;
}

// The script with a snapshot after every key, so that a screen shown for a
// moment (an error screen that the next key takes away) is seen.
std::string SnapAfterEachKey(const std::string& keys) {
    std::string out;
    for (size_t i = 0; i < keys.size();) {
        size_t n = 1;
        if (keys[i] == '{') n = keys.find('}', i) - i + 1;
        else if (static_cast<unsigned char>(keys[i]) >= 0x80)
            while (i + n < keys.size() && (static_cast<unsigned char>(keys[i + n]) & 0xC0) == 0x80) ++n;
        out += keys.substr(i, n) + "{Snap}";
        i += n;
    }
    return out;
}

// Every client's note position is 0 or the start of a whole note (a
// 16-bit length, then that many bytes) in the notes file.
std::string NoteProblem(const std::string& clients, const std::string& notes) {
    for (size_t at = 0; at + ClientRec::kLength <= clients.size(); at += ClientRec::kLength) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(clients.data() + at + ClientRec::kNotes);
        uint32_t position = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
        if (position == 0) continue;
        size_t start = position - 1;
        if (start + 2 > notes.size()) return "a note position past the notes file";
        size_t length = static_cast<unsigned char>(notes[start]) | (static_cast<unsigned char>(notes[start + 1]) << 8);
        if (start + 2 + length > notes.size()) return "a note that runs past the notes file";
    }
    return "";
}

// The screen of a save undone when it failed.
constexpr const char* kNotSavedTitle = "Invoice not saved";

bool ShowsText(const std::vector<testkit::Snap>& snaps, const std::string& text) {
    for (const testkit::Snap& s : snaps)
        for (int r = 1; r <= s.rows; ++r)
            if (s.Row(r).find(text) != std::string::npos) return true;
    return false;
}

// The titles of the error screens.
bool ShowsAnError(const std::vector<testkit::Snap>& snaps) {
    const char* kTitles[] = {"Unexpected error", "File damaged",  "File missing",
                             "File cannot be used", "Too many files", "Bad record number",
                             "Out of memory",    "Printer not ready", kNotSavedTitle};
    for (const testkit::Snap& s : snaps)
        for (int r = 1; r <= s.rows; ++r) {
            const std::string row = s.Row(r);
            for (const char* t : kTitles)
                if (row.find(t) != std::string::npos) return true;
        }
    return false;
}

// The last screen's rows that are not blank.
std::string ScreenText(const std::vector<testkit::Snap>& snaps) {
    std::string text;
    if (snaps.empty()) return text;
    for (int r = 1; r <= snaps.back().rows; ++r)
        if (!testkit::RTrim(snaps.back().Row(r)).empty()) text += testkit::RTrim(snaps.back().Row(r)) + "\n";
    return text;
}

// The error log: the records that were there, then whole new entries
// "MM-DD-YYYY  HH:MM:SS  NN ".
std::string LogProblem(const std::string& bytes, const std::string& before) {
    if (bytes.size() % kLogRecord != 0 || bytes.compare(0, before.size(), before) != 0)
        return "the earlier entries are not kept whole";
    for (size_t at = before.size(); at < bytes.size(); at += kLogRecord) {
        std::string r = bytes.substr(at, kLogRecord);
        if (r.substr(0, 22) != "03-15-2024  10:00:00  ") return "a damaged entry \"" + r + "\"";
    }
    return "";
}

// Whole records only, record k either before[k] or after[k].
std::string RecordProblem(const std::string& bytes, const std::string& before, const std::string& after,
                          int length) {
    if (bytes.size() % static_cast<size_t>(length) != 0)
        return "holds " + std::to_string(bytes.size()) + " bytes, not whole records of " + std::to_string(length);
    for (size_t at = 0; at < bytes.size(); at += static_cast<size_t>(length)) {
        std::string r = bytes.substr(at, static_cast<size_t>(length));
        bool old = at < before.size() && before.compare(at, static_cast<size_t>(length), r) == 0;
        bool fresh = at < after.size() && after.compare(at, static_cast<size_t>(length), r) == 0;
        if (!old && !fresh) return "record " + std::to_string(at / length + 1) + " is neither as before nor as saved";
    }
    return "";
}

const Scenario kScenarios[] = {
    {"a new client among two (the name index shifts) with a note", {},
     std::string(kClientsItem) + "{Tab}A1{Tab}{Tab}adams, ann" + kToNotes + "First.{F3}" +
         "{Tab}C1{Tab}{Tab}carter, cy{F3}{Esc}",
     std::string(kClientsItem) + "{Tab}B1{Tab}{Tab}baker, bill" + kToNotes + "Brings papers.{F3}{Snap}{Esc}",
     {{"CLIENT.DB", ClientRec::kLength}, {"CLIENT.NDX", kNameEntry}},
     true},
    {"the company record rewritten in place", {},
     std::string(kCompanyItem) + "First name{Tab}Line{Tab}Albany{Tab}NY12207{F3}{Esc}",
     std::string(kCompanyItem) + "{Del}{Del}{Del}{Del}{Del}Z{F3}{Snap}{Esc}",
     {{"COMPINF.DB", CompanyRec::kLength}}},
    {"an invoice terms code appended", {},
     std::string(kTermsItem) + "AFirst terms{F3}{Esc}",
     std::string(kTermsItem) + "ZOn account{F3}{Snap}{Esc}",
     {{"INVTERM.DB", TermsRec::kLength}}},
    {"a status code appended", {},
     "{Right}{Right}{Down}{Down}{Enter}AAwaiting papers{F3}{Esc}",
     "{Right}{Right}{Down}{Down}{Enter}FFiled{F3}{Snap}{Esc}",
     {{"STATUS.DB", StatusRec::kLength}}},
    {"a return type appended", {},
     "{Right}{Right}{Down}{Down}{Down}{Enter}1040{Tab}Individual income tax{F3}{Esc}",
     "{Right}{Right}{Down}{Down}{Down}{Enter}1120{Tab}Corporation{F3}{Snap}{Esc}",
     {{"RETTYPE.DB", ReturnTypeRec::kLength}}},
    {"a work code appended", {},
     std::string(kWorkCodesItem) + "01Tax preparation{F3}{Esc}",
     std::string(kWorkCodesItem) + "02Bookkeeping{F3}{Snap}{Esc}",
     {{"WORKCO.DB", WorkCodeRec::kLength}}},
    {"a new employee with its index entry", {},
     std::string(kEmployeesItem) + "E2{Tab}{Tab}zeller, zed{F3}{Esc}",
     std::string(kEmployeesItem) + "E1{Tab}{Tab}baker, bill{F3}{Snap}{Esc}",
     {{"EMPLOY.DB", EmployRec::kLength}, {"EMPLOY.NDX", kNameEntry}}},
    {"a return numbered from the counter, with the return index",
     {{"RETNUM.DB", "0009"}},
     std::string(kClientsItem) + "{Tab}SMIT{Tab}{Tab}smith, john{F3}{Tab}BAKE{Tab}{Tab}baker, ann{F3}{Esc}" +
         kReturnsItem + "{Tab}SMIT2025{F3}{Esc}",
     std::string(kReturnsItem) + "{Tab}BAKE2025{F3}{Snap}{Esc}",
     {{"RETINP.DB", ReturnRec::kLength}, {"RETNUM.DB", ReturnNumRec::kLength},
      {"RETINP.NDX", ReturnIndexRec::kLength}}},
    {"the return counter rewritten in place", {{"RETNUM.DB", "0009"}}, "",
     "{Right}{Right}{Right}{Right}{Down}{Down}{Down}{Down}{Down}{Enter}0041{F3}{Snap}{Esc}",
     {{"RETNUM.DB", ReturnNumRec::kLength}}},
    {"an invoice added up from unbilled time, printed, its time sheets marked billed in place",
     InvoiceOffice(), "",
     std::string(kEnterInvoicesItem) + "{Tab}0017{Tab}3{Tab}{Tab}{Tab}{Tab}8{Tab}{F10}{Snap}{Esc}",
     {{"INVINP.DB", InvoiceRecord::kLength}, {"TIMESH.DB", TimeSheetRec::kLength}},
     false,
     true},
    {"an invoice saved with F3, the time sheets of its return marked billed with it", InvoiceOffice(), "",
     std::string(kEnterInvoicesItem) + "{Tab}0017{Tab}3{Tab}{Tab}{Tab}{Tab}8{Tab}{F3}{Snap}{Esc}",
     {{"INVINP.DB", InvoiceRecord::kLength}, {"TIMESH.DB", TimeSheetRec::kLength}},
     false,
     true,
     true},
    {"the day's invoices printed, each marked printed in place", InvoicesToPrint(), "",
     std::string(kPrintInvoicesItem) + "P" + invfix::TypeDate(kToday) + "{Tab}" + invfix::TypeDate(kToday) +
         "{F10}{Snap}",
     {{"INVINP.DB", InvoiceRecord::kLength}}},
    {"a time sheet, with the employee index built", TimeSheetOffice(), "",
     std::string(kTimeSheetItem) + "E1{Tab}0302{Left}{Left}2024000103" + "2.5{Tab}{Tab}Prepared return{F3}{Esc}",
     {{"TIMESH.DB", TimeSheetRec::kLength}, {"EMPLOY.NDX", kNameEntry}}},
    {"a status change over every matching return and time sheet, logged", StatusOffice(), "",
     std::string(kChangeStatusItem) + "SMIT0001C{Enter}{Esc}",
     {{"RETINP.DB", ReturnRec::kLength}, {"TIMESH.DB", TimeSheetRec::kLength},
      {"STATUSCH.DB", StatusChangeRec::kLength}}},
};

// One test a scenario, so that they run side by side.
class FaultWalk : public ::testing::TestWithParam<size_t> {};

TEST_P(FaultWalk, EveryFailingOperationOfASaveIsShownAndLeavesWholeRecords) {
    const Scenario& sc = kScenarios[GetParam()];
    SCOPED_TRACE(sc.name);
    Outcome setup = RunOn(sc.start, sc.setup, "");
    ASSERT_EQ(setup.status, 3);
    const std::string action = SnapAfterEachKey(sc.action);
    Outcome clean = RunOn(setup.files, action, "");
    ASSERT_EQ(clean.status, 3);
    ASSERT_FALSE(ShowsAnError(clean.snaps)) << "the clean run fails by itself";
    for (const auto& [file, length] : sc.records)
        ASSERT_NE(clean.files[file], setup.files[file]) << file << " is not saved";
    if (sc.note) {
        ASSERT_NE(clean.files["CLIENT.NOT"], setup.files["CLIENT.NOT"]) << "the note is not saved";
    }
    int walked = 0, unsaved = 0;
    std::string counts = WalkFaults(clean.counts, [&](const std::string& kind, const std::string& fail) {
        Outcome o = RunOn(setup.files, action, fail);
        ++walked;
        EXPECT_TRUE(o.status == 0 || o.status == 3) << "status " << o.status << " (124+: killed)";
        EXPECT_FALSE(o.snaps.empty()) << "no screen at the end";
        bool saved = true;
        for (const auto& [file, length] : sc.records) {
            std::string problem = RecordProblem(o.files[file], setup.files[file], clean.files[file], length);
            EXPECT_EQ(problem, "") << file;
            if (o.files[file] != clean.files[file]) saved = false;
        }
        EXPECT_EQ(LogProblem(o.files["ERCODE.DB"], setup.files["ERCODE.DB"]), "");
        if (sc.note) {
            const std::string& notes = o.files["CLIENT.NOT"];
            EXPECT_TRUE(notes == setup.files["CLIENT.NOT"] || notes == clean.files["CLIENT.NOT"])
                << "the notes file is neither as before nor as saved";
            EXPECT_EQ(NoteProblem(o.files["CLIENT.DB"], notes), "");
        }
        if (sc.note && o.files["CLIENT.NOT"] != clean.files["CLIENT.NOT"]) saved = false;
        if (!saved) ++unsaved;
        // A write cut short frees what it wrote: the entry of its failure
        // fits in the error log.
        if (Contains(fail, "SHORT") && ShowsAnError(o.snaps) && !Contains(ScreenText(o.snaps), "Printer")) {
            EXPECT_GT(o.files["ERCODE.DB"].size(), setup.files["ERCODE.DB"].size()) << "the failure is not logged";
        }
        if (sc.together) {
            bool none = true;
            for (const auto& [file, length] : sc.records) none = none && o.files[file] == setup.files[file];
            EXPECT_TRUE(saved || none) << "the save is on file in part";
            const bool saysNotSaved = ShowsText(o.snaps, kNotSavedTitle);
            EXPECT_FALSE(saysNotSaved && !none) << "the screen says nothing was kept, but the files changed";
            if (sc.onlyTheSave && FailsOnTheWayToTheDisk(kind) && !saved) {
                EXPECT_TRUE(saysNotSaved) << "a save undone is not shown as not saved; the screen it ended on:\n"
                                          << ScreenText(o.snaps);
            }
        }
        // A write, flush or rename that fails always leaves something
        // not on the disk as it should be; an open or read that fails
        // matters when the save did not happen.
        if (!saved || FailsOnTheWayToTheDisk(kind)) {
            EXPECT_TRUE(ShowsAnError(o.snaps))
                << (saved ? "a failure on the way to the disk is not reported"
                          : "a save that did not happen is not reported")
                << "; the screen it ended on:\n" << ScreenText(o.snaps);
        }
    }, /*shortWrites=*/true);
    EXPECT_GT(unsaved, 0) << "no failure kept the save from happening";
    std::printf("%s:%s; %d runs, %d with the save not done\n", sc.name, counts.c_str(), walked, unsaved);
}

INSTANTIATE_TEST_SUITE_P(Saves, FaultWalk, ::testing::Range<size_t>(0, std::size(kScenarios)));

}  // namespace
