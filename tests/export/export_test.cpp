// vosk-practice export: the demo practice written out to CSV files and to a
// SQLite database, read back with sqlite3 (its CSV reader for the files);
// the figures of three shipped reports answered from the database; damage
// reported and the rest written; the practice never changed.
//
// Expected values are what the demo's forms show for its records (dates as
// YYYY-MM-DD); field places for the fixtures come from the practice's own
// compiled forms.
#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../support/TESTKIT.h"
#include "CP437.h"
#include "FORMLIB.h"
#include "TEXTLIB.h"

namespace {

constexpr const char* kNow = "2026-03-02T10:00:00";  // the demo's day

const char* const kDataFiles[] = {"CLIENT", "EMPLOY",  "RETINP", "TIMESH",  "INVINP", "WORKCO",
                                  "INVTERM", "STATUS", "RETTYPE", "COMPINF", "RETNUM", "STATUSCH"};

struct Place {
    int offset = -1, width = 0;
};

// A form of the practice's library: its record length, its fields' places
// by name, and the names of its stored fields in order.
struct Form {
    int length = 0;
    bool statusByte = false;
    std::map<std::string, Place> places;
    std::vector<std::string> stored;
};

Form LoadForm(const std::string& dir, const std::string& name) {
    Form form;
    char here[4096];
    if (::getcwd(here, sizeof here) == nullptr || ::chdir(dir.c_str()) != 0) return form;
    const int count = LibraryFormSize("VOSK15.QSL", name);
    if (count > 0) {
        FieldTable table(static_cast<size_t>(count) + 1);
        FieldStrings strings(static_cast<size_t>(count) + 1);
        int code = 0;
        LoadLibraryForm("VOSK15.QSL", name, 0, table, strings, code);
        if (code == 0) {
            form.length = table[0].RecordLength();
            for (int i = 1; i <= count; ++i) {
                const FieldInfo& f = table[static_cast<size_t>(i)];
                const std::string n = TrimText(FieldText8(f.FieldName));
                form.places[n] = {f.Position - 1, f.StoreLength};
                if (i == 1 && f.StoreLength == 1 && f.Protect == -1) {
                    form.statusByte = true;
                    continue;
                }
                if (f.FieldType != FieldTypes::Button) form.stored.push_back(n);
            }
        }
    }
    if (::chdir(here) != 0) return Form{};
    return form;
}

struct Demo {
    testkit::TempDir tmp;
    std::string dir = tmp / "practice";
    testkit::RunResult made;

    Demo() {
        made = testkit::Run({testkit::Bin("vosk-practice"), "new", dir, "--demo"}, tmp.path,
                            {"VOSK_NOW=" + std::string(kNow), "VOSK_CONSOLE="});
    }
    std::string Read(const std::string& name) const { return testkit::ReadFile(dir + "/" + name); }
    void Write(const std::string& name, const std::string& bytes) const { testkit::WriteFile(dir + "/" + name, bytes); }
    testkit::RunResult Export(const std::string& option, const std::string& out) const {
        return testkit::Run({testkit::Bin("vosk-practice"), "export", dir, option, out}, tmp.path, {});
    }
    // Every file of the folder with its bytes.
    std::map<std::string, std::string> Files() const {
        std::map<std::string, std::string> files;
        for (const std::string& n : testkit::Names(dir))
            if (n != "BACKUP") files[n] = Read(n);
        return files;
    }
    // Puts bytes into record k (from 1) of NAME.DB at the field's place.
    void Put(const std::string& file, int k, const std::string& field, const std::string& bytes) const {
        const Form form = LoadForm(dir, file);
        const Place p = form.places.at(field);
        std::string data = Read(file + ".DB");
        std::string value = bytes;
        value.resize(static_cast<size_t>(p.width), ' ');
        data.replace(static_cast<size_t>((k - 1) * form.length + p.offset), value.size(), value);
        Write(file + ".DB", data);
    }
};

template <class T>
std::string Bytes(T value) {
    std::string b(sizeof value, '\0');
    std::memcpy(b.data(), &value, sizeof value);
    return b;
}

// sqlite3 run on a database with statements; its output without the last
// line end.
std::string Sql(const std::string& db, const std::vector<std::string>& statements) {
    std::vector<std::string> argv = {"sqlite3", "-batch", db};
    argv.insert(argv.end(), statements.begin(), statements.end());
    int status = 0;
    std::string out = testkit::Capture(argv, &status);
    EXPECT_EQ(status, 0) << out;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// A CSV file read by sqlite3's CSV reader into table t, and a query on it.
std::string FromCsv(const std::string& csv, const std::string& query) {
    return Sql(":memory:", {".import --csv " + csv + " t", query});
}

bool HasLine(const std::string& out, const std::string& line) {
    for (const std::string& l : testkit::Lines(out))
        if (l == line) return true;
    return false;
}

TEST(ExportCsv, EveryFileReadsBackWithTheValuesTheFormsShow) {
    Demo demo;
    ASSERT_EQ(demo.made.status, 0) << demo.made.out;
    // A client whose name has letters beyond ASCII (record 13, without a
    // note), a time sheet marked deleted, and numbers whose images matter.
    const Form client = LoadForm(demo.dir, "CLIENT");
    ASSERT_GT(client.length, 0);
    std::string clients = demo.Read("CLIENT.DB");
    demo.Write("CLIENT.DB", clients + clients.substr(0, static_cast<size_t>(client.length)));
    demo.Put("CLIENT", 13, "ACCOUNT", "1013");
    demo.Put("CLIENT", 13, "NAME", Utf8ToCp437("Ibáñez, Zoë Müller"));
    demo.Put("CLIENT", 13, "NOTES", Bytes<int32_t>(0));
    demo.Put("TIMESH", 1, "STATUS", "!");
    demo.Put("TIMESH", 3, "HOURS", Bytes(0.1f));
    demo.Put("TIMESH", 3, "AMOUNT", Bytes(static_cast<double>(10.10f + 20.20f)));
    demo.Put("INVINP", 4, "TOTAL", Bytes(1e22));
    const std::map<std::string, std::string> before = demo.Files();

    const testkit::RunResult r = demo.Export("--csv", demo.tmp / "out");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find(".DB record "), std::string::npos) << "no damage is reported:\n" << r.out;
    EXPECT_TRUE(demo.Files() == before) << "the practice changed";

    for (const char* file : kDataFiles) {
        SCOPED_TRACE(file);
        const Form form = LoadForm(demo.dir, file);
        ASSERT_GT(form.length, 0);
        const std::string csv = demo.tmp / ("out/" + std::string(file) + ".csv");
        ASSERT_TRUE(testkit::Exists(csv));
        // One row per record, RFC 4180 line ends.
        const size_t records = testkit::Exists(demo.dir + "/" + file + ".DB")
                                   ? demo.Read(std::string(file) + ".DB").size() / static_cast<size_t>(form.length)
                                   : 0;
        EXPECT_EQ(FromCsv(csv, "SELECT count(*) FROM t"), std::to_string(records));
        const std::string bytes = testkit::ReadFile(csv);
        EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
        struct stat st;
        ASSERT_EQ(::stat(csv.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        // The header names the form's stored fields, in field order.
        std::string header = form.statusByte ? "RECORD_NO,IS_DELETED" : "RECORD_NO";
        for (const std::string& n : form.stored) header += "," + n;
        EXPECT_EQ(bytes.substr(0, bytes.find("\r\n")), header);
    }

    struct Sample {
        const char* file;
        const char* where;
        const char* column;
        const char* shown;
    };
    const Sample samples[] = {
        {"CLIENT", "ACCOUNT = '1001'", "NAME", "Alvarez, Maria"},
        {"CLIENT", "ACCOUNT = '1001'", "BIRTH", "1979-04-12"},
        {"CLIENT", "ACCOUNT = '1001'", "SSN", "900-23-4411"},
        {"CLIENT", "ACCOUNT = '1001'", "PHONE", "(503) 555-0112"},
        {"CLIENT", "ACCOUNT = '1001'", "NOTES",
         "Two children in college; ask for the 1098-T forms every year.\nPrefers e-mail to phone calls."},
        {"CLIENT", "ACCOUNT = '1002'", "SPBIRTH", ""},
        {"CLIENT", "ACCOUNT = '1002'", "PHONE2", ""},
        {"CLIENT", "ACCOUNT = '1013'", "NAME", "Ibáñez, Zoë Müller"},
        {"CLIENT", "ACCOUNT = '1013'", "NOTES", ""},
        {"EMPLOY", "EMPNO = 'E01'", "ZIP", "97212-4410"},
        {"EMPLOY", "EMPNO = 'E01'", "RATE2", "120"},
        {"RETINP", "RETNO = '0005'", "DUEDATE", "2026-02-25"},
        {"RETINP", "RETNO = '0005'", "EXTEND", "Y"},
        {"RETINP", "RETNO = '0005'", "DONE", ""},
        {"RETINP", "RETNO = '0005'", "TAXYEAR", "2025"},
        {"RETINP", "RETNO = '0001'", "DONE", "2026-01-11"},
        {"TIMESH", "RECORD_NO = '1'", "IS_DELETED", "Y"},
        {"TIMESH", "RECORD_NO = '2'", "IS_DELETED", "N"},
        {"TIMESH", "RECORD_NO = '2'", "WORKDATE", "2026-01-01"},
        {"TIMESH", "RECORD_NO = '2'", "HOURS", "3.5"},
        {"TIMESH", "RECORD_NO = '2'", "AMOUNT", "315"},
        {"TIMESH", "RECORD_NO = '2'", "BILLED", "B"},
        {"TIMESH", "RECORD_NO = '3'", "HOURS", "0.1"},
        {"TIMESH", "RECORD_NO = '3'", "AMOUNT", "30.30000114440918"},
        {"INVINP", "RECORD_NO = '2'", "INVDATE", "2026-01-30"},
        {"INVINP", "RECORD_NO = '2'", "DISCOUNT", "50"},
        {"INVINP", "RECORD_NO = '2'", "CHARGES", "12.5"},
        {"INVINP", "RECORD_NO = '2'", "AMOUNT", "990.5"},
        {"INVINP", "RECORD_NO = '2'", "PRINTED", "P"},
        {"INVINP", "RECORD_NO = '4'", "TOTAL", "10000000000000000000000"},
        {"COMPINF", "RECORD_NO = '1'", "NAME", "Harborview Tax & Bookkeeping"},
        {"WORKCO", "CODE = '08'", "DESCR", "Electronic filing"},
    };
    for (const Sample& s : samples) {
        const std::string csv = demo.tmp / ("out/" + std::string(s.file) + ".csv");
        EXPECT_EQ(FromCsv(csv, std::string("SELECT ") + s.column + " FROM t WHERE " + s.where), s.shown)
            << s.file << " " << s.where << " " << s.column;
    }
}

TEST(ExportCsv, AFieldAddedToAFormBecomesAColumn) {
    Demo demo;
    ASSERT_EQ(demo.made.status, 0) << demo.made.out;
    // The library with a field REMARK added at the end of the work codes'
    // form, compiled into the practice, and the work codes lengthened by it.
    const std::string src = demo.tmp / "library";
    ASSERT_EQ(std::system(("cp -r '" + std::string(VOSK_SOURCE_DIR) + "/library' '" + src + "'").c_str()), 0);
    const std::string formFile = src + "/forms/workco.form";
    std::string form = testkit::ReadFile(formFile);
    const size_t record = form.find("record 26"), end = form.rfind("end");
    ASSERT_NE(record, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    form.insert(end, "  field REMARK   Text 15 25-34\n    help A remark on the work code.\n");
    form.replace(record, 9, "record 36");
    testkit::WriteFile(formFile, form);
    const testkit::RunResult built =
        testkit::Run({testkit::Bin("vosk-design"), "build", src, demo.tmp / "lib"}, demo.tmp.path, {});
    ASSERT_EQ(built.status, 0) << built.out;
    for (const char* lib : {"VOSK15.QSL", "VOSK15.QFL"})
        demo.Write(lib, testkit::ReadFile(demo.tmp / ("lib/" + std::string(lib))));
    const std::string codes = demo.Read("WORKCO.DB");
    std::string longer;
    for (size_t at = 0; at + 26 <= codes.size(); at += 26) {
        char remark[32];
        std::snprintf(remark, sizeof remark, "Remark %-3zu", at / 26 + 1);  // ten characters
        longer += codes.substr(at, 26) + remark;
    }
    demo.Write("WORKCO.DB", longer);

    const testkit::RunResult r = demo.Export("--csv", demo.tmp / "out");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string csv = demo.tmp / "out/WORKCO.csv";
    EXPECT_EQ(testkit::Lines(testkit::ReadFile(csv))[0], "RECORD_NO,IS_DELETED,CODE,DESCR,REMARK\r");
    EXPECT_EQ(FromCsv(csv, "SELECT CODE, DESCR, REMARK FROM t WHERE RECORD_NO = '8'"),
              "08|Electronic filing|Remark 8");
}

// A report run by VOSK-1 in the practice, to a file.
std::string RunReport(const Demo& demo, const std::string& report) {
    const std::string out = "OUT-" + report + ".TXT";
    testkit::WriteFile(demo.tmp / "keys", "{Enter}" + out + "{Enter}{Wait 100}");
    testkit::Run({testkit::Bin("VOSK-1"), report}, demo.dir,
                 {"VOSK_CONSOLE=headless", "VOSK_SCREEN=" + demo.tmp / "snaps", "VOSK_KEYS=" + demo.tmp / "keys",
                  "VOSK_NOW=" + std::string(kNow), "VOSK_HANDOVER="});
    std::string text = demo.Read(out);
    ::unlink((demo.dir + "/" + out).c_str());
    return text;
}

// The figures after a label on the report's lines ("Total pending  $967.00
// $967.00" gives "967.00 967.00"), one line each.
std::string FiguresAfter(const std::string& report, const std::string& label) {
    std::string figures;
    for (const std::string& line : testkit::Lines(report)) {
        const size_t at = line.find(label);
        if (at == std::string::npos) continue;
        std::string rest;
        for (char c : line.substr(at + label.size()))
            if (c != '$' && c != ',' && c != '\r') rest += c;
        figures += (figures.empty() ? "" : "\n") + testkit::Trim(rest);
    }
    // The columns are apart by blanks; one blank between figures.
    std::string out;
    for (char c : figures)
        if (!(c == ' ' && !out.empty() && out.back() == ' ')) out += c;
    return out;
}

TEST(ExportSqlite, AnswersWhatThreeShippedReportsAnswer) {
    Demo demo;
    ASSERT_EQ(demo.made.status, 0) << demo.made.out;
    const std::string employ3 = RunReport(demo, "EMPLOY3"), inv1 = RunReport(demo, "INV1"),
                      ret2 = RunReport(demo, "RET2");
    ASSERT_FALSE(employ3.empty() || inv1.empty() || ret2.empty());
    const std::map<std::string, std::string> before = demo.Files();
    const std::string db = demo.tmp / "practice.sqlite";
    const testkit::RunResult r = demo.Export("--sqlite", db);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(demo.Files() == before) << "the practice changed";
    EXPECT_FALSE(testkit::Exists(db + ".part"));
    struct stat st;
    ASSERT_EQ(::stat(db.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the database is its owner's alone";

    // EMPLOY3: hours and amounts per employee, then of all.
    EXPECT_EQ(Sql(db, {"SELECT printf('%.2f %.2f', sum(HOURS), sum(AMOUNT)) FROM TIMESH WHERE IS_DELETED = 'N' "
                       "GROUP BY EMPNO ORDER BY EMPNO"}),
              FiguresAfter(employ3, "Total for the employee"));
    EXPECT_EQ(Sql(db, {"SELECT printf('%.2f %.2f', sum(HOURS), sum(AMOUNT)) FROM TIMESH WHERE IS_DELETED = 'N'"}),
              FiguresAfter(employ3, "All employees"));
    // INV1: the invoices not printed yet.
    EXPECT_EQ(Sql(db, {"SELECT printf('%.2f %.2f', sum(AMOUNT), sum(TOTAL)) FROM INVINP "
                       "WHERE PRINTED = '' AND IS_DELETED = 'N'"}),
              FiguresAfter(inv1, "Total pending"));
    // RET2: the open returns due within 14 days or overdue, by due date,
    // from the view of open returns.
    std::string listed;
    for (const std::string& line : testkit::Lines(ret2))
        if (line.size() > 16 && std::isdigit(static_cast<unsigned char>(line[0])) && line[2] == '-' &&
            line[10] == ' ' && line[12] != ' ')
            listed += (listed.empty() ? "" : "\n") + line.substr(12, 4) + " " + line.substr(18, 4);
    EXPECT_EQ(Sql(db, {"SELECT RETNO || ' ' || ACCOUNT FROM OPEN_RETURNS WHERE DUEDATE > '1980-01-01' "
                       "AND DUEDATE < date('2026-03-02', '+14 days')"}),
              listed);
    EXPECT_NE(listed.find("0004 1002"), std::string::npos) << ret2;

    // Typed columns: numbers exactly as stored, blank markers NULL.
    EXPECT_EQ(Sql(db, {"SELECT typeof(HOURS), typeof(AMOUNT), typeof(WORKDATE) FROM TIMESH WHERE RECORD_NO = 2"}),
              "real|real|text");
    EXPECT_EQ(Sql(db, {"SELECT typeof(DONE), typeof(TAXYEAR) FROM RETINP WHERE RETNO = '0005'"}), "null|integer");
    // The keys refuse a second client of one account.
    int refused = 0;
    testkit::Capture({"sqlite3", db, "INSERT INTO CLIENT (RECORD_NO, IS_DELETED, ACCOUNT) VALUES (99, 'N', '1001')"},
                     &refused);
    EXPECT_NE(refused, 0);
    EXPECT_EQ(Sql(db, {"SELECT count(*) FROM CLIENT WHERE ACCOUNT = '1001'"}), "1");
    // The views answer the office's questions.
    EXPECT_EQ(Sql(db, {"SELECT CLIENT, HOURS, AMOUNT FROM UNBILLED_TIME WHERE RETNO = '0005'"}),
              "Dawson, Priya|1.5|120.0");
    EXPECT_EQ(Sql(db, {"SELECT MONTH, INVOICES, TOTAL, NOT_PRINTED FROM INVOICES_BY_MONTH"}),
              "2026-01|2|1483.0|0\n2026-02|2|967.0|2");
}

TEST(ExportDamage, EachDamageIsReportedAndTheRestWritten) {
    Demo demo;
    ASSERT_EQ(demo.made.status, 0) << demo.made.out;
    const Form sheet = LoadForm(demo.dir, "TIMESH");
    ASSERT_GT(sheet.length, 0);
    demo.Put("CLIENT", 2, "NOTES", Bytes<int32_t>(999999));       // a note position outside the notes
    demo.Put("RETINP", 3, "DUEDATE", Bytes<int16_t>(32000));     // a day number that is no date
    demo.Put("CLIENT", 3, "ACCOUNT", "1001");                     // a second client 1001
    std::string sheets = demo.Read("TIMESH.DB");
    const size_t count = sheets.size() / static_cast<size_t>(sheet.length);
    sheets.resize(sheets.size() - static_cast<size_t>(sheet.length) + 50);  // the last one cut after 50 bytes
    demo.Write("TIMESH.DB", sheets);
    const std::map<std::string, std::string> before = demo.Files();

    const std::string db = demo.tmp / "practice.sqlite";
    const testkit::RunResult s = demo.Export("--sqlite", db);
    const testkit::RunResult c = demo.Export("--csv", demo.tmp / "out");
    EXPECT_TRUE(demo.Files() == before) << "the practice changed";
    const std::string last = std::to_string(count);
    for (const testkit::RunResult* r : {&s, &c}) {
        EXPECT_EQ(r->status, 1) << r->out;
        EXPECT_TRUE(HasLine(r->out, "CLIENT.DB record 2: note position 999999 is outside CLIENT.NOT (" +
                                        std::to_string(demo.Read("CLIENT.NOT").size()) + " bytes); the note is empty"))
            << r->out;
        EXPECT_TRUE(HasLine(r->out, "RETINP.DB record 3: DUEDATE holds the day number 32000, which is no date; "
                                    "it is exported empty"))
            << r->out;
        EXPECT_TRUE(HasLine(r->out, "TIMESH.DB record " + last + ": cut short: 50 of " + std::to_string(sheet.length) +
                                        " bytes; CLIENT and the fields after it are empty"))
            << r->out;
    }
    EXPECT_TRUE(HasLine(s.out, "CLIENT.DB record 3: ACCOUNT 1001 is also that of record 1; the database has no "
                               "unique key on ACCOUNT"))
        << s.out;
    // The rest is there: every record, the damaged ones as far as they read.
    EXPECT_EQ(Sql(db, {"SELECT count(*) FROM TIMESH"}), last);
    EXPECT_EQ(Sql(db, {"SELECT EMPNO, RETNO, quote(CLIENT), quote(HOURS) FROM TIMESH WHERE RECORD_NO = " + last}),
              "E03|0015|NULL|NULL");
    EXPECT_EQ(Sql(db, {"SELECT NAME, NOTES FROM CLIENT WHERE RECORD_NO = 2"}), "Brennan, Thomas|");
    EXPECT_EQ(Sql(db, {"SELECT quote(DUEDATE), RETNO FROM RETINP WHERE RECORD_NO = 3"}), "NULL|0003");
    EXPECT_EQ(Sql(db, {"SELECT count(*) FROM sqlite_master WHERE name = 'CLIENT_ACCOUNT_KEY'"}), "0");
    EXPECT_EQ(Sql(db, {"SELECT count(*) FROM sqlite_master WHERE name = 'EMPLOY_EMPNO_KEY'"}), "1");
    EXPECT_EQ(FromCsv(demo.tmp / "out/TIMESH.csv", "SELECT count(*), sum(HOURS = '') FROM t"), last + "|1");
}

// A large file is converted and written in pieces side by side: its rows,
// its damage and its figures come out as for the records one by one.
TEST(ExportLarge, ManyRecordsKeepTheirOrderValuesAndDamage) {
    Demo demo;
    ASSERT_EQ(demo.made.status, 0) << demo.made.out;
    const Form sheet = LoadForm(demo.dir, "TIMESH");
    ASSERT_GT(sheet.length, 0);
    const std::string one = demo.Read("TIMESH.DB");
    const size_t n = one.size() / static_cast<size_t>(sheet.length);
    ASSERT_GT(n, 0u);
    const std::string small = demo.tmp / "small.sqlite";
    ASSERT_EQ(demo.Export("--sqlite", small).status, 0);
    // The demo's sheets over and over, past 20,000 records.
    const size_t copies = 20000 / n + 1, count = copies * n;
    std::string many;
    for (size_t i = 0; i < copies; ++i) many += one;
    demo.Write("TIMESH.DB", many);
    // Two damaged dates far enough apart to be converted by different
    // threads, the later one possibly first.
    const int middle = 2100, late = 8200;
    demo.Put("TIMESH", middle, "WORKDATE", Bytes<int16_t>(32000));
    demo.Put("TIMESH", late, "WORKDATE", Bytes<int16_t>(32001));

    const std::string db = demo.tmp / "many.sqlite";
    const testkit::RunResult r = demo.Export("--sqlite", db);
    EXPECT_EQ(r.status, 1) << r.out;
    const std::string first = "TIMESH.DB record " + std::to_string(middle) + ": WORKDATE holds the day number 32000";
    const std::string second = "TIMESH.DB record " + std::to_string(late) + ": WORKDATE holds the day number 32001";
    ASSERT_NE(r.out.find(first), std::string::npos) << r.out;
    EXPECT_LT(r.out.find(first), r.out.find(second)) << r.out;
    EXPECT_EQ(Sql(db, {"SELECT count(*), min(RECORD_NO), max(RECORD_NO) FROM TIMESH"}),
              std::to_string(count) + "|1|" + std::to_string(count));
    // Every row is the demo's sheet it was copied from, the two damaged
    // dates apart.
    std::string mine, theirs;
    for (const char* c : {"EMPNO", "EMPNAME", "WORKDATE", "RETNO", "ACCOUNT", "CLIENT", "WORKCODE", "HOURS", "RATE",
                          "AMOUNT", "BILLED", "IS_DELETED"}) {
        mine += std::string(mine.empty() ? "" : ", ") + "t." + c;
        theirs += std::string(theirs.empty() ? "" : ", ") + "o." + c;
    }
    EXPECT_EQ(Sql(db, {"ATTACH '" + small + "' AS s",
                       "SELECT group_concat(t.RECORD_NO) FROM TIMESH t JOIN s.TIMESH o ON o.RECORD_NO = "
                       "(t.RECORD_NO - 1) % " + std::to_string(n) + " + 1 WHERE (" + mine + ") IS NOT (" + theirs +
                           ")"}),
              std::to_string(middle) + "," + std::to_string(late));
    EXPECT_EQ(Sql(db, {"SELECT quote(WORKDATE) FROM TIMESH WHERE RECORD_NO IN (" + std::to_string(middle) + ", " +
                       std::to_string(late) + ")"}),
              "NULL\nNULL");
    EXPECT_EQ(Sql(db, {"ATTACH '" + small + "' AS s",
                       "SELECT (SELECT printf('%.2f', sum(HOURS)) FROM TIMESH) = "
                       "(SELECT printf('%.2f', " + std::to_string(copies) + " * sum(HOURS)) FROM s.TIMESH)"}),
              "1");
    EXPECT_EQ(Sql(db, {"PRAGMA integrity_check"}), "ok");

    // A disk that fills up while the pieces are written: nothing is left.
    const std::string full = demo.tmp / "full.sqlite";
    const testkit::RunResult f = testkit::Run({testkit::Bin("vosk-practice"), "export", demo.dir, "--sqlite", full},
                                              demo.tmp.path, {}, "", 1 << 20);
    EXPECT_EQ(f.status, 2) << f.out;
    EXPECT_NE(f.out.find("no database was written"), std::string::npos) << f.out;
    EXPECT_FALSE(testkit::Exists(full));
    EXPECT_FALSE(testkit::Exists(full + ".part"));
}

TEST(ExportSafety, AFileHeldForWritingIsReadWithoutItsLockAndSaidSo) {
    Demo demo;
    ASSERT_EQ(demo.made.status, 0) << demo.made.out;
    // A session in the client command holds CLIENT.DB for writing.
    const int fd = ::open((demo.dir + "/CLIENT.DB").c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    const std::string db = demo.tmp / "practice.sqlite";
    const testkit::RunResult r = demo.Export("--sqlite", db);
    ::close(fd);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(HasLine(r.out, "CLIENT.DB: another session has it open for writing; read without the lock, whole "
                               "records as they stood"))
        << r.out;
    EXPECT_EQ(Sql(db, {"SELECT count(*) FROM CLIENT"}), "12");
    // No progress line when standard error is no terminal.
    EXPECT_EQ(r.out.find('\r'), std::string::npos);
}

TEST(ExportSafety, RefusesWhatItCannotDoAndWritesNothing) {
    Demo demo;
    ASSERT_EQ(demo.made.status, 0) << demo.made.out;
    testkit::TempDir empty;
    const std::map<std::string, std::string> before = demo.Files();
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {
        {{"export", demo.dir}, "usage: vosk-practice"},
        {{"export", demo.dir, "--xml", demo.tmp / "out.xml"}, "usage: vosk-practice"},
        {{"export", demo.dir, "--csv", demo.dir}, "not into its folder"},
        {{"export", demo.dir, "--sqlite", demo.dir + "/PRACTICE.SQLITE"}, "not into its folder"},
        {{"export", demo.dir, "--sqlite", demo.tmp / "no/such/folder.sqlite"}, "There is no folder"},
        {{"export", demo.tmp / "nothere", "--csv", demo.tmp / "out"}, "the folder cannot be read"},
        {{"export", empty.path, "--sqlite", demo.tmp / "out.sqlite"}, "no usable compiled library"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {testkit::Bin("vosk-practice")};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const testkit::RunResult r = testkit::Run(argv, demo.tmp.path, {});
        EXPECT_EQ(r.status, 2) << c.says << "\n" << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    }
    EXPECT_TRUE(demo.Files() == before);
    EXPECT_FALSE(testkit::Exists(demo.tmp / "out.sqlite"));
    EXPECT_FALSE(testkit::Exists(demo.tmp / "out.xml"));
}

TEST(ExportSafety, AFullDiskLeavesNoHalfWrittenOutput) {
    Demo demo;
    ASSERT_EQ(demo.made.status, 0) << demo.made.out;
    // The CSV files: the second write (the employees' file, after the
    // clients' one) fails as on a full disk; the clients' file stays whole.
    const testkit::RunResult csv = testkit::Run(
        {testkit::Bin("vosk-practice"), "export", demo.dir, "--csv", demo.tmp / "out"}, demo.tmp.path,
        {"VOSK_FAIL=write:2"});
    EXPECT_EQ(csv.status, 2) << csv.out;
    EXPECT_NE(csv.out.find("Could not write " + demo.tmp / "out/EMPLOY.csv.part"), std::string::npos) << csv.out;
    EXPECT_EQ(testkit::Names(demo.tmp / "out"), std::vector<std::string>{"CLIENT.csv"});
    // The database: every write past 64 KB fails.
    const std::string db = demo.tmp / "practice.sqlite";
    const testkit::RunResult full = testkit::Run({testkit::Bin("vosk-practice"), "export", demo.dir, "--sqlite", db},
                                                 demo.tmp.path, {}, "", 65536);
    EXPECT_EQ(full.status, 2) << full.out;
    EXPECT_NE(full.out.find("no database was written"), std::string::npos) << full.out;
    EXPECT_FALSE(testkit::Exists(db));
    EXPECT_FALSE(testkit::Exists(db + ".part"));
}

}  // namespace
