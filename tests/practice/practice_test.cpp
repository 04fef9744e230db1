// vosk-practice new --demo and vosk-practice check: the demo practice is
// whole and consistent (read here on its own, and by the checker), it opens
// on the main screen with its company panel, and each kind of damage is
// found by the checker with its own line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../support/TESTKIT.h"
#include "../support/RECORDLAYOUT.h"
#include "FORMLIB.h"
#include "TEXTLIB.h"
#include "VOSK15IO.h"
#include "VOSKDLG.h"

namespace {

// Passed as VOSK_NOW when the practice is made and when the programs run on it. The first test
// spells the same day again as 03-02-2026 and the opening test looks for that text on the screen,
// so a change here must be made in those places too.
constexpr const char* kNow = "2026-03-02T10:00:00";  // the demo is dated from this day
// A byte offset into a RETINP record. The word read there is compared directly with DateToDays
// numbers, so it must follow the form if its fields move.
constexpr int kDueDate = 37;  // the due date of a return (form RETINP, field DUEDATE)

// A demo practice in its own temporary folder, so damage done in one test or table row cannot
// reach another. The member order matters: dir is built from tmp, and members are initialised in
// the order they are declared.
struct Demo {
    testkit::TempDir tmp;
    std::string dir = tmp / "practice";
    testkit::RunResult made;

    // A constructor cannot use the ASSERT macros, which return from the calling function. The
    // result is therefore kept in made, and a test must assert its status before relying on the
    // files.
    Demo() {
        made = testkit::Run({testkit::Bin("vosk-practice"), "new", dir, "--demo"}, tmp.path,
                            {"VOSK_NOW=" + std::string(kNow), "VOSK_CONSOLE="});
    }
    // Read and Write take names relative to the practice folder. Damage is made by reading a whole
    // file, changing the string and writing it all back.
    std::string Read(const std::string& name) const { return testkit::ReadFile(dir + "/" + name); }
    void Write(const std::string& name, const std::string& bytes) const {
        testkit::WriteFile(dir + "/" + name, bytes);
    }
    // An empty folder argument means the demo's own practice. The folder goes to the checker as an
    // argument, and its summary line repeats it, which is why the expected lines start with
    // demo.dir.
    testkit::RunResult Check(const std::string& folder = "") const {
        return testkit::Run({testkit::Bin("vosk-practice"), "check", folder.empty() ? dir : folder},
                            tmp.path, {});
    }
};

// Cuts a data file into fixed-length records and drops an incomplete tail: 25 bytes at length 10
// give the records at 0 and 10, and the last 5 bytes are lost. The length must be above 0, since a
// step of 0 would not end the loop.
std::vector<std::string> Records(const std::string& bytes, int length) {
    std::vector<std::string> out;
    for (size_t at = 0; at + static_cast<size_t>(length) <= bytes.size(); at += static_cast<size_t>(length))
        out.push_back(bytes.substr(at, static_cast<size_t>(length)));
    return out;
}

// Both the sets of known codes and the look-ups in them go through this trimming, so a code padded
// to fill its field, such as "E01 ", compares by its text alone.
std::string Field(const std::string& record, int offset, int width) {
    return TrimText(RecordBytes(record, offset, width));
}

// The record length of a form of the practice's own library.
int FormLength(const std::string& dir, const std::string& form) {
    // The library is named without a folder, so the whole process moves into the practice while
    // the form is read and must move back afterwards. Because the working directory belongs to the
    // process, this must not run beside code that uses relative paths in another thread.
    char here[4096];
    if (::getcwd(here, sizeof here) == nullptr || ::chdir(dir.c_str()) != 0) return -1;
    int length = -1;
    const int count = LibraryFormSize(kAppLibrary, form);
    if (count > 0) {
        // One element more than the number of fields, because element 0 describes the form itself
        // and gives the record length below.
        FieldTable table(static_cast<size_t>(count) + 1);
        FieldStrings strings(static_cast<size_t>(count) + 1);
        int code = 0;
        LoadLibraryForm(kAppLibrary, form, 0, table, strings, code);
        // A load error leaves length at -1, the same answer as for a form that is not found, so
        // the caller needs just one test.
        if (code == 0) length = table[0].RecordLength();
    }
    // Failing to get back counts as an error even when the length was found, because the rest of
    // the test would then run inside the practice folder.
    if (::chdir(here) != 0) return -1;
    return length;
}

// Compares whole lines, not parts of them, so a finding with extra text or another record number
// does not pass as the expected one.
bool HasLine(const std::string& out, const std::string& line) {
    for (const std::string& l : testkit::Lines(out))
        if (l == line) return true;
    return false;
}

TEST(DemoPractice, PassesTheCheckerAndHoldsWholeConsistentRecords) {
    Demo demo;
    ASSERT_EQ(demo.made.status, 0) << demo.made.out;
    const testkit::RunResult check = demo.Check();
    EXPECT_EQ(check.status, 0) << check.out;
    // The 11 files are the 11 forms in the table below; a data file added to the practice changes
    // both.
    EXPECT_TRUE(HasLine(check.out, demo.dir + ": 11 data files checked, no findings.")) << check.out;

    // Every data file a whole number of its form's records, with the counts
    // the demo promises.
    const std::map<std::string, std::pair<int, int>> expected = {
        // form: least, most records
        {"COMPINF", {1, 1}}, {"INVTERM", {2, 9}},  {"STATUS", {3, 9}}, {"RETTYPE", {2, 9}},
        {"WORKCO", {8, 8}},  {"EMPLOY", {3, 3}},   {"CLIENT", {12, 12}}, {"RETINP", {18, 22}},
        {"RETNUM", {1, 1}},  {"TIMESH", {15, 40}}, {"INVINP", {3, 6}}};
    // Filled once here, by form name, and used by the rest of the test for the indexes, the cross
    // references and the counts.
    std::map<std::string, std::vector<std::string>> files;
    for (const auto& [form, range] : expected) {
        const int length = FormLength(demo.dir, form);
        // This has to stop the test and not just record a failure: the length is next used as a
        // divisor and as the step of Records, where 0 or -1 would do harm.
        ASSERT_GT(length, 0) << form;
        const std::string bytes = demo.Read(form + ".DB");
        // Checked on the raw bytes, because Records drops a partial last record and its result
        // could not show one.
        EXPECT_EQ(bytes.size() % static_cast<size_t>(length), 0u) << form;
        files[form] = Records(bytes, length);
        EXPECT_GE(files[form].size(), static_cast<size_t>(range.first)) << form;
        EXPECT_LE(files[form].size(), static_cast<size_t>(range.second)) << form;
    }

    // The name indexes: CLIENT.NDX and EMPLOY.NDX as the commands write them.
    auto nameIndex = [&](const std::vector<std::string>& records, int codeAt, int codeWidth, int nameAt,
                         int nameWidth) {
        // Rebuilds an index from the data records alone: one entry per record, then sorted, then
        // turned into bytes. The file is compared with this result byte for byte, so order and
        // padding count as well as content.
        NameIndex index;
        // Record numbers in the index start at 1 while the vector starts at 0, hence i + 1. Code
        // and name are passed at full field width, untrimmed.
        for (size_t i = 0; i < records.size(); ++i)
            index.entries.push_back(MakeNameEntry(static_cast<int32_t>(i + 1),
                                                  RecordBytes(records[i], codeAt, codeWidth),
                                                  RecordBytes(records[i], nameAt, nameWidth)));
        SortNameIndex(static_cast<int>(index.entries.size()), index.entries);
        std::string bytes;
        for (const NameEntry& e : index.entries) bytes += NameEntryBytes(e);
        return bytes;
    };
    const std::string clientIndex = nameIndex(files["CLIENT"], ClientRec::kAccount, ClientRec::kAccountWidth,
                                              ClientRec::kName, ClientRec::kNameWidth);
    // Compared in hex so that a mismatch prints readably, since the entries hold binary record
    // numbers.
    EXPECT_EQ(testkit::Hex(demo.Read("CLIENT.NDX")), testkit::Hex(clientIndex));
    EXPECT_EQ(testkit::Hex(demo.Read("EMPLOY.NDX")),
              testkit::Hex(nameIndex(files["EMPLOY"], EmployRec::kNumber, EmployRec::kNumberWidth,
                                     EmployRec::kName, EmployRec::kNameWidth)));
    // RETINP.NDX: the client list with four bytes 0 after each record number.
    std::string returnIndex;
    // Splits a client entry after its 4-byte record number and puts the zeros between that and the
    // 30 bytes that follow, so 34 bytes become 38. The order is that of the sorted client index.
    // The zeros are made by count because a string literal would end at its first zero byte.
    for (size_t at = 0; at < clientIndex.size(); at += kNameEntryBytes)
        returnIndex += clientIndex.substr(at, 4) + std::string(4, '\0') + clientIndex.substr(at + 4, 30);
    EXPECT_EQ(testkit::Hex(demo.Read(ReturnIndexRec::kFile)), testkit::Hex(returnIndex));
    // TIMESH.NDX: record number, employee, return, in record order.
    std::string timeIndex;
    for (size_t i = 0; i < files["TIMESH"].size(); ++i) {
        const std::string& s = files["TIMESH"][i];
        // The number is written low byte first, so record 1 gives 01 00 00 00 and record 300 would
        // give 2C 01 00 00. Working unsigned keeps the shifts free of sign bits.
        const uint32_t n = static_cast<uint32_t>(i + 1);
        timeIndex += std::string{static_cast<char>(n & 0xFF), static_cast<char>(n >> 8 & 0xFF),
                                 static_cast<char>(n >> 16 & 0xFF), static_cast<char>(n >> 24)};
        // The two codes are copied as they stand in the record, blanks included, which makes an
        // entry of 12 bytes. There is no sort here, unlike in the name indexes.
        timeIndex += RecordBytes(s, TimeSheetRec::kEmployee, 4) + RecordBytes(s, TimeSheetRec::kReturn, 4);
    }
    EXPECT_EQ(testkit::Hex(demo.Read(TimeIndexRec::kFile)), testkit::Hex(timeIndex));

    // Time sheets name returns and employees on file; invoices name returns.
    std::set<std::string> returns, employees, accounts;
    for (const std::string& r : files["RETINP"]) returns.insert(Field(r, ReturnRec::kNumber, 4));
    for (const std::string& e : files["EMPLOY"]) employees.insert(Field(e, EmployRec::kNumber, 4));
    for (const std::string& c : files["CLIENT"]) accounts.insert(Field(c, ClientRec::kAccount, 4));
    // A set keeps one copy of equal numbers, so two returns sharing a number would make it smaller
    // than the list of records.
    EXPECT_EQ(returns.size(), files["RETINP"].size()) << "return numbers are unique";
    int billed = 0, printed = 0;
    for (const std::string& s : files["TIMESH"]) {
        EXPECT_EQ(returns.count(Field(s, TimeSheetRec::kReturn, 4)), 1u);
        EXPECT_EQ(employees.count(Field(s, TimeSheetRec::kEmployee, 4)), 1u);
        // The comparison adds 1 or 0. The invoices are counted the same way below.
        billed += s[TimeSheetRec::kBilled] == TimeSheetRec::kBilledMark;
    }
    for (const std::string& i : files["INVINP"]) {
        EXPECT_EQ(returns.count(Field(i, InvoiceRecord::kNumber.offset, 4)), 1u);
        EXPECT_EQ(accounts.count(Field(i, InvoiceRecord::kAccount.offset, 4)), 1u);
        EXPECT_GT(RecordDouble(i, InvoiceRecord::kTotal.offset), 0.0);
        printed += i[InvoiceRecord::kPrinted.offset] == InvoiceRecord::kPrintedMark;
    }
    // With the upper bound that follows, this asks for a mix: at least one billed time sheet and
    // at least one unbilled. The same pair of tests is made for printed invoices.
    EXPECT_GT(billed, 0);
    EXPECT_LT(billed, static_cast<int>(files["TIMESH"].size()));
    EXPECT_GT(printed, 0);
    EXPECT_LT(printed, static_cast<int>(files["INVINP"].size()));

    // Due dates around the day it was made: some open returns past due, some
    // due within two weeks; status codes for "needs more information" and
    // "completed" among the codes.
    const int today = DateToDays("03-02-2026");
    // The codes are looked up by their meaning in STATUS.DB, so the test does not depend on which
    // letter or digit the demo gives them.
    std::string completed, needsMore;
    for (const std::string& s : files["STATUS"]) {
        const std::string meaning = Field(s, StatusRec::kMeaning, StatusRec::kMeaningWidth);
        if (meaning == "Completed") completed = Field(s, StatusRec::kCode, StatusRec::kCodeWidth);
        if (meaning == "Needs more information") needsMore = Field(s, StatusRec::kCode, StatusRec::kCodeWidth);
    }
    // Without a code the searches below would look for a text with a gap in it, and the completed
    // returns could not be told from the open ones.
    ASSERT_FALSE(needsMore.empty());
    ASSERT_FALSE(completed.empty());
    // RET4 ("Returns That need more Info") selects that code, and the guide
    // names the same one.
    EXPECT_NE(demo.Read("RET4.RPT").find("RSTATUS=" + needsMore + " "), std::string::npos);
    const std::string guide = testkit::ReadFile(std::string(VOSK_SOURCE_DIR) + "/docs/guide.md");
    const size_t row = guide.find("| RET4 |");
    ASSERT_NE(row, std::string::npos);
    // The search is confined to the RET4 row, from its start to the end of that line, so the same
    // words about another report cannot satisfy it. The blank after the code stops a longer code
    // that merely begins with it from matching.
    EXPECT_NE(guide.substr(row, guide.find('\n', row) - row).find("status is " + needsMore + " "), std::string::npos);
    int pastDue = 0, soon = 0;
    for (const std::string& r : files["RETINP"]) {
        // Completed returns are left out whatever their due date, since the counts are about work
        // still open.
        if (Field(r, ReturnRec::kStatus, 1) == completed) continue;
        const int due = RecordWord(r, kDueDate);
        // A return due on the day itself is not past due but counts as soon. Both ends of the two
        // weeks belong to it: 03-16-2026 still counts, 03-17-2026 counts as neither.
        pastDue += due < today;
        soon += due >= today && due <= today + 14;
    }
    EXPECT_GE(pastDue, 2);
    EXPECT_GE(soon, 4);
}

TEST(DemoPractice, OpensOnTheMainScreenWithTheCompanyPanel) {
    Demo demo;
    ASSERT_EQ(demo.made.status, 0) << demo.made.out;
    testkit::WriteFile(demo.dir + "/.keys", "{Enter}{Snap}");
    // Unlike the checker, VOSK15 is given no folder argument; it is started with the practice as
    // its working directory.
    const testkit::RunResult r =
        testkit::Run({testkit::Bin("VOSK15")}, demo.dir,
                     {"VOSK_CONSOLE=headless", "VOSK_KEYS=" + demo.dir + "/.keys",
                      "VOSK_SCREEN=" + demo.dir + "/.snaps", "VOSK_NOW=" + std::string(kNow)});
    const std::vector<testkit::Snap> snaps = testkit::ReadSnaps(demo.dir + "/.snaps");
    // Must stop the test, because the reference below is taken to the first snapshot. A program
    // that ended before reaching {Snap} would leave none, and its output is shown instead.
    ASSERT_FALSE(snaps.empty()) << r.out;
    const testkit::Snap& s = snaps[0];
    auto shows = [&](const std::string& text) {
        for (int row = 1; row <= s.rows; ++row)
            if (s.Row(row).find(text) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(shows("File Maintance"));
    EXPECT_TRUE(shows("Company"));
    EXPECT_TRUE(shows("Harborview Tax & Bookkeeping"));
    EXPECT_TRUE(shows("Portland  OR  97205"));
    EXPECT_TRUE(shows("Phone (503)555-0140 Fax (503)555-0149"));
    EXPECT_TRUE(shows("03-02-2026"));
}

TEST(DemoPractice, IsNotWrittenOverAPracticeWithData) {
    Demo demo;
    ASSERT_EQ(demo.made.status, 0) << demo.made.out;
    const std::string before = demo.Read("CLIENT.DB");
    // Repeats the command that made the practice, on the same folder. It must both report failure
    // and leave the client file as it was; a status of 1 alone would not show that nothing had
    // been written.
    const testkit::RunResult again = testkit::Run(
        {testkit::Bin("vosk-practice"), "new", demo.dir, "--demo"}, demo.tmp.path, {});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(demo.Read("CLIENT.DB"), before);
}

// ---- The checker on damaged practices ------------------------------------------------

void PutBytes(std::string& file, size_t at, const std::string& bytes) { file.replace(at, bytes.size(), bytes); }

// Four bytes, low byte first, as the note position is stored: 99999 is 0x1869F and becomes 9F 86
// 01 00. Going through the unsigned type makes the shifts well defined for negative values too.
std::string Le32(int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    return std::string{static_cast<char>(u & 0xFF), static_cast<char>(u >> 8 & 0xFF),
                       static_cast<char>(u >> 16 & 0xFF), static_cast<char>(u >> 24)};
}

// One row of the damage table: a name for messages, a change made to a freshly built practice, and
// the exact line expected for it.
struct Damage {
    const char* what;
    std::function<void(const Demo&)> apply;
    // The line the checker must print; {NOT} stands for the size of CLIENT.NOT.
    std::string line;
};

TEST(PracticeCheck, FindsEachKindOfDamageWithItsLine) {
    // The first row counts on exactly 20 returns: taking 5 bytes off the end leaves 19 whole
    // records and a rest 5 bytes short of one. This is stricter than the 18 to 22 the first test
    // accepts.
    const size_t returnLength = ReturnRec::kLength;
    const std::vector<Damage> table = {
        {"a record cut short",
         [](const Demo& d) {
             const std::string b = d.Read("RETINP.DB");
             d.Write("RETINP.DB", b.substr(0, b.size() - 5));
         },
         "RETINP.DB: " + std::to_string(20 * returnLength - 5) + " bytes are not a whole number of " +
             std::to_string(returnLength) + "-byte records: 19 records and " +
             std::to_string(returnLength - 5) + " bytes over"},
        {"a note position past the end of the notes",
         [](const Demo& d) {
             // Record 1 starts at byte 0, so the field's offset in the record is also its position
             // in the file.
             std::string b = d.Read("CLIENT.DB");
             PutBytes(b, ClientRec::kNotes, Le32(99999));
             d.Write("CLIENT.DB", b);
         },
         "CLIENT.DB record 1: note position 99999 is outside CLIENT.NOT ({NOT} bytes)"},
        {"a note longer than the notes file",
         [](const Demo& d) {
             std::string n = d.Read("CLIENT.NOT");
             // The note's first two bytes are its length, low byte first: FF 10 is 0x10FF, or
             // 4351. Note positions count from 1, so the note at byte 0 is reported as position 1.
             n.replace(0, 2, std::string("\xff\x10", 2));  // the first note, 4351 bytes
             d.Write("CLIENT.NOT", n);
         },
         "CLIENT.DB record 1: the note at position 1 is 4351 bytes long, more than CLIENT.NOT holds there"},
        {"an invoiced return's time sheet left unbilled",
         [](const Demo& d) {
             std::string b = d.Read("TIMESH.DB");
             // Six records are skipped, so this is record 7 in the checker's counting. The row
             // relies on that sheet belonging to return 0002 and on that return being invoiced in
             // INVINP.DB record 2.
             PutBytes(b, 6 * TimeSheetRec::kLength + TimeSheetRec::kBilled, " ");
             d.Write("TIMESH.DB", b);
         },
         "TIMESH.DB record 7: return 0002 is invoiced (INVINP.DB record 2), but this time sheet is not billed"},
        {"a time sheet for a missing employee",
         [](const Demo& d) {
             std::string b = d.Read("TIMESH.DB");
             // The trailing blank fills the 4-byte field. PutBytes replaces as many bytes as it is
             // given, so the file keeps its length and later records stay in place; a shorter code
             // would leave the old last byte behind.
             PutBytes(b, 2 * TimeSheetRec::kLength + TimeSheetRec::kEmployee, "E09 ");
             d.Write("TIMESH.DB", b);
         },
         "TIMESH.DB record 3: employee E09 is not in EMPLOY.DB"},
        {"an invoice for a missing return",
         [](const Demo& d) {
             std::string b = d.Read("INVINP.DB");
             PutBytes(b, InvoiceRecord::kNumber.offset, "0999");
             d.Write("INVINP.DB", b);
         },
         "INVINP.DB record 1: return 0999 is not in RETINP.DB"},
        {"a return of a client not on file",
         [](const Demo& d) {
             std::string b = d.Read("RETINP.DB");
             PutBytes(b, ReturnRec::kAccount, "7777");
             d.Write("RETINP.DB", b);
         },
         "RETINP.DB record 1: client account 7777 is not in CLIENT.DB"},
        {"a duplicate account",
         [](const Demo& d) {
             std::string b = d.Read("CLIENT.DB");
             // Gives record 5 the account of record 1. The finding is expected on the later of the
             // two records and names the earlier one.
             PutBytes(b, 4 * ClientRec::kLength + ClientRec::kAccount, "1001");
             d.Write("CLIENT.DB", b);
         },
         "CLIENT.DB record 5: account 1001 is also that of record 1"},
        {"a duplicate return number",
         [](const Demo& d) {
             std::string b = d.Read("RETINP.DB");
             PutBytes(b, 6 * ReturnRec::kLength + ReturnRec::kNumber, "0002");
             d.Write("RETINP.DB", b);
         },
         "RETINP.DB record 7: return number 0002 is also that of record 2"},
    };
    for (const Damage& damage : table) {
        // Built anew for each row, so that findings do not add up from one kind of damage to the
        // next.
        Demo demo;
        ASSERT_EQ(demo.made.status, 0) << demo.made.out;
        damage.apply(demo);
        std::string line = damage.line;
        const size_t at = line.find("{NOT}");
        // Filled in after the damage is applied, because the size is known only once the practice
        // exists. The 5 is the length of the placeholder.
        if (at != std::string::npos) line.replace(at, 5, std::to_string(demo.Read("CLIENT.NOT").size()));
        const testkit::RunResult r = demo.Check();
        EXPECT_EQ(r.status, 1) << damage.what << "\n" << r.out;
        EXPECT_TRUE(HasLine(r.out, line)) << damage.what << ": expected\n  " << line << "\ngot\n" << r.out;
        // The summary closes the report: one line per finding before it.
        const std::vector<std::string> lines = testkit::Lines(r.out);
        ASSERT_FALSE(lines.empty());
        // The number is taken from the output, not fixed at one, because a single change can break
        // several things: a return given another number may leave other records naming its old
        // one.
        const std::string findings = std::to_string(lines.size() - 1);
        // Two lines mean one finding and the summary, which takes the singular.
        EXPECT_EQ(lines.back(), demo.dir + ": 11 data files checked, " + findings +
                                    (lines.size() == 2 ? " finding." : " findings."))
            << damage.what;
    }
}

// What the programs put right by themselves is no finding: a name index
// out of date or missing (every command that reads one rebuilds it when it
// starts), time entered after its return's invoice.
TEST(PracticeCheck, IndexesTheProgramsRebuildAndTimeAfterAnInvoiceAreNoFinding) {
    const std::vector<std::pair<const char*, std::function<void(const Demo&)>>> table = {
        {"a client index one entry short",
         [](const Demo& d) {
             // Takes off one whole entry, so the index stays well formed but no longer lists every
             // client.
             const std::string b = d.Read("CLIENT.NDX");
             d.Write("CLIENT.NDX", b.substr(0, b.size() - kNameEntryBytes));
         }},
        {"a client renamed since its index was written",
         [](const Demo& d) {
             // Changes the data file and leaves CLIENT.NDX alone, so the index still holds the old
             // name for record 4.
             std::string b = d.Read("CLIENT.DB");
             PutBytes(b, 3 * ClientRec::kLength + ClientRec::kName, "Dawes, Priya  ");
             d.Write("CLIENT.DB", b);
         }},
        {"no name indexes at all",
         [](const Demo& d) {
             for (const char* f : {"CLIENT.NDX", "EMPLOY.NDX", ReturnIndexRec::kFile, TimeIndexRec::kFile})
                 ::unlink((d.dir + "/" + f).c_str());
         }},
        {"a time sheet of an invoiced return entered after its invoice",
         [](const Demo& d) {
             // This is the sheet whose billed mark the damage table clears in place, which is a
             // finding. Here the billed record stays and an unbilled copy is added at the end of
             // the file, which is not. TIMESH.NDX is not updated for the new record either.
             std::string sheet = d.Read("TIMESH.DB").substr(6 * TimeSheetRec::kLength, TimeSheetRec::kLength);
             PutBytes(sheet, TimeSheetRec::kBilled, " ");
             d.Write("TIMESH.DB", d.Read("TIMESH.DB") + sheet);
         }},
    };
    for (const auto& [what, apply] : table) {
        Demo demo;
        ASSERT_EQ(demo.made.status, 0) << demo.made.out;
        apply(demo);
        const testkit::RunResult r = demo.Check();
        EXPECT_EQ(r.status, 0) << what << "\n" << r.out;
    }
}

// A day of ordinary work on the demo, each step a headless key script (or
// the report program's purge, or compaction): after every step the checker
// finds nothing.
TEST(PracticeCheck, AnOrdinaryDayOnTheDemoLeavesNothingToFind) {
    Demo demo;
    ASSERT_EQ(demo.made.status, 0) << demo.made.out;
    // Shared start of the key scripts that work in this menu: four steps right, then down into it.
    // The {Down} keys a step adds choose the entry; the invoice step takes its own path.
    const std::string enter = "{Right}{Right}{Right}{Right}{Down}";
    // The winter's billed time and printed invoices, 12-01-2025 to 02-10-2026.
    const std::string winter = "1201202502102026{F2}{Enter}";
    // The steps run in this order on one practice and build on each other. The first adds client
    // 1013, the second a return for it, and the third, fourth and fifth use that return as 0021.
    struct Step {
        const char* what;
        std::string program;  // VOSK15, a report definition for VOSK-1, or "compact"
        std::string keys;
        const char* changes;  // the file the step writes
    } steps[] = {
        {"a client added", "VOSK15", enter + "{Enter}{Tab}1013{Tab}Baker, Bill{F3}{Esc}", "CLIENT.DB"},
        {"a return for the client", "VOSK15", enter + "{Down}{Enter}{Tab}1013{F3}{Esc}", "RETINP.DB"},
        {"a time sheet for the return", "VOSK15",
         enter + "{Down}{Down}{Enter}E01{Tab}0302{Left}{Left}2026002102" + "2.5{Tab}{Tab}Prepared return{F3}{Esc}",
         "TIMESH.DB"},
        {"the return invoiced", "VOSK15", "{Right}{Right}{Right}{Enter}{Tab}0021{Tab}3{Tab}{F3}{Esc}", "INVINP.DB"},
        {"its status changed", "VOSK15", enter + "{Down}{Down}{Down}{Enter}10130021W{Enter}{Esc}", "RETINP.DB"},
        {"the winter's billed time purged", "TIMEPURG", winter, "TIMESH.DB"},
        {"the winter's printed invoices purged", "INVPURGE", winter, "INVINP.DB"},
        {"the purged records compacted away", "compact", "", "TIMESH.DB"},
        {"more time for a return invoiced in the winter", "VOSK15",
         enter + "{Down}{Down}{Enter}E01{Tab}0302{Left}{Left}2026000302" + "1.5{Tab}{Tab}Amended return{F3}{Esc}",
         "TIMESH.DB"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Kept to prove that the step did something. A key script that went astray would leave the
        // practice unchanged, and the checker would still find nothing.
        const std::string before = demo.Read(step.changes);
        // VOSK15 needs one more {Enter} before its menus take keys, as in the test of the main
        // screen; the report program's scripts start directly with their input.
        testkit::WriteFile(demo.dir + "/.keys", (step.program == "VOSK15" ? "{Enter}" : "") + step.keys);
        const std::vector<std::string> env = {"VOSK_CONSOLE=headless", "VOSK_KEYS=" + demo.dir + "/.keys",
                                              "VOSK_SCREEN=/dev/null", "VOSK_NOW=" + std::string(kNow),
                                              "VOSK_HANDOVER="};
        // Compaction gets the practice as an argument, while the two programs are run inside it.
        // Their exit statuses are not looked at: the changed file and the checker decide.
        if (step.program == "compact") {
            testkit::Run({testkit::Bin("vosk-practice"), "compact", demo.dir}, demo.tmp.path, env);
        } else if (step.program == "VOSK15") {
            testkit::Run({testkit::Bin("VOSK15")}, demo.dir, env);
        } else {
            testkit::Run({testkit::Bin("VOSK-1"), step.program}, demo.dir, env);
        }
        // Stops the test, since the later steps need the records this one should have written.
        ASSERT_NE(demo.Read(step.changes), before) << step.changes << " is not written";
        const testkit::RunResult r = demo.Check();
        EXPECT_EQ(r.status, 0) << r.out;
    }
}

TEST(PracticeCheck, RecordsMarkedDeletedNeitherReferNorCount) {
    Demo demo;
    ASSERT_EQ(demo.made.status, 0) << demo.made.out;
    // A deleted time sheet of an employee no longer on file, and a deleted
    // client that has the account of another: nothing to report.
    std::string sheets = demo.Read("TIMESH.DB");
    // A "!" in the first byte of a record marks it deleted. This is record 3, given the same
    // unknown employee as in the damage table, where without the mark it is a finding.
    PutBytes(sheets, 2 * TimeSheetRec::kLength, "!");
    PutBytes(sheets, 2 * TimeSheetRec::kLength + TimeSheetRec::kEmployee, "E09 ");
    demo.Write("TIMESH.DB", sheets);
    ::unlink((demo.dir + "/" + TimeIndexRec::kFile).c_str());  // rebuilt by its command
    const testkit::RunResult clean = demo.Check();
    EXPECT_EQ(clean.status, 0) << clean.out;

    // A deleted client is no longer there for its returns.
    std::string clients = demo.Read("CLIENT.DB");
    // Record 2 is the client with account 1002. Marking it deleted takes the account away from
    // returns that are themselves still live, so now there is something to report.
    PutBytes(clients, 1 * ClientRec::kLength, "!");
    demo.Write("CLIENT.DB", clients);
    const testkit::RunResult r = demo.Check();
    EXPECT_EQ(r.status, 1);
    // Leaves out the file and record number, since what matters is that the missing client is
    // reported, not which return names it.
    EXPECT_NE(r.out.find(": client account 1002 is not in CLIENT.DB"), std::string::npos) << r.out;
}

TEST(PracticeCheck, UnreadableFolderOrLibraryIsStatus2AndGarbageNeverCrashes) {
    Demo demo;
    ASSERT_EQ(demo.made.status, 0) << demo.made.out;
    // Status 2 means the check could not be made, as distinct from 1 for findings and 0 for none.
    EXPECT_EQ(demo.Check(demo.tmp / "nowhere").status, 2);

    // Every data and index file replaced by bytes of odd lengths.
    const char* const names[] = {"CLIENT.DB", "CLIENT.NDX", "CLIENT.NOT", "EMPLOY.DB", "EMPLOY.NDX",
                                 "RETINP.DB", "RETINP.NDX", "RETINP.NOT", "TIMESH.DB", "TIMESH.NDX",
                                 "INVINP.DB", "WORKCO.DB",  "COMPINF.DB", "STATUS.DB"};
    // A fixed start value gives the same bytes on every run, so a failure can be repeated.
    // Unsigned arithmetic wraps around by definition, which the generator below relies on.
    uint32_t seed = 12345;
    for (const char* name : names) {
        std::string junk;
        seed = seed * 1103515245u + 12345u;
        // Lengths run from 1 to 3000, so no file is left empty.
        const size_t n = 1 + seed % 3000;
        for (size_t i = 0; i < n; ++i) {
            seed = seed * 1103515245u + 12345u;
            // Takes bits 16 to 23, because the low bits of a generator of this kind repeat after
            // short periods.
            junk += static_cast<char>(seed >> 16);
        }
        demo.Write(name, junk);
    }
    const testkit::RunResult garbage = demo.Check();
    // Exactly 1 is asked for: a crash would give another status, and so would giving up on the
    // practice as unreadable. The summary must still be reached, with the full count of files.
    EXPECT_EQ(garbage.status, 1) << garbage.out;
    EXPECT_NE(garbage.out.find(demo.dir + ": 11 data files checked, "), std::string::npos) << garbage.out;
    // One line per finding, whatever bytes the records hold.
    for (char c : garbage.out) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << testkit::Hex(std::string(1, c));

    ::unlink((demo.dir + "/VOSK15.QSL").c_str());
    // The data files are still the garbage that gave status 1 just before, so this also shows that
    // a missing library takes precedence over findings.
    const testkit::RunResult noLibrary = demo.Check();
    EXPECT_EQ(noLibrary.status, 2) << noLibrary.out;
}

}  // namespace
