// Speed of the export to SQLite beside sqlite3's own ".import": a practice
// of 100,000 clients and 1,000,000 time sheets, generated through the
// library's CLIENT and TIMESH forms (every field found by its name, the
// others holding their blank markers), is exported by
//   vosk-practice export PRACTICE --sqlite export.sqlite
// (all its files, with the keys, indexes and views), and the same rows are
// loaded by the shell from the CSV files that the export writes:
//   sqlite3 import.sqlite '.import --csv --skip 1 CLIENT.csv CLIENT'
//                         '.import --csv --skip 1 TIMESH.csv TIMESH'
// into tables made beforehand with the export's own column types (no index;
// making them is not timed).  Each run is a whole process, timed from its
// start to its end; the two run in turn for five rounds, and the medians and
// the median of the ratios within the rounds are printed.  Names carry
// accented letters (typed here as UTF-8, stored as code page 437).  The row counts of
// both databases are compared once.
//
//   export_bench [LIBRARY-DIR [FOLDER]]
//     LIBRARY-DIR  the compiled library (default ../lib beside this program);
//                  FOLDER the scratch folder (default a new one under /tmp,
//                  removed afterwards)
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "BENCHKIT.h"
#include "CP437.h"
#include "FIELDVAL.h"
#include "FILES.h"
#include "FORMLIB.h"
#include "PROCESS.h"
#include "TEXTLIB.h"

namespace {

constexpr int kClients = 100000, kTimeSheets = 1000000, kRounds = 5;

const char* const kLast[] = {"Smith", "Johnson", "Williams", "Brown", "Jones", "García", "Miller", "Davis",
                             "Rodríguez", "Martínez", "Hernández", "López", "González", "Wilson", "Anderson"};
const char* const kFirst[] = {"James", "Mary", "Robert", "Patricia", "John", "Jennifer", "Michael", "Linda"};
const char* const kCities[] = {"Austin", "Dallas", "Houston", "Tulsa", "Denver", "Phoenix", "El Paso", "Omaha"};
const char* const kComments[] = {"", "", "Papers, interview", "Schedule C", "Called the client", "K-1s"};

// A form's fields by name, and its blank record.
struct Form {
    FieldTable table;
    FieldStrings strings;
    std::string blank;

    bool Load(const std::string& lib, const char* name) {
        const int n = LibraryFormSize(lib, name);
        if (n <= 0) return false;
        table.assign(static_cast<size_t>(n) + 1, FieldInfo{});
        strings.assign(static_cast<size_t>(n) + 1, {});
        int code = 0;
        LoadLibraryForm(lib, name, 0, table, strings, code);
        if (code != 0) return false;
        // Every field's empty text stored as the editor stores it.
        strings[0][kValueText].assign(static_cast<size_t>(table[0].RecordLength()), ' ');
        for (int i = 1; i <= n; ++i) {
            int error = 0;
            strings[static_cast<size_t>(i)][kValueText].clear();
            StoreField(i, strings, table, error);
        }
        blank = strings[0][kValueText];
        // No note: position 0.
        for (int i = 1; i <= n; ++i)
            if (table[static_cast<size_t>(i)].FieldType == FieldTypes::Memo)
                blank.replace(static_cast<size_t>(table[static_cast<size_t>(i)].Position - 1), 4, 4, '\0');
        return true;
    }
    const FieldInfo* Field(const char* name) const {
        for (size_t i = 1; i < table.size(); ++i)
            if (TrimText(FieldText8(table[i].FieldName)) == name) return &table[i];
        return nullptr;
    }
    // Puts the value text into the record as the form stores it.
    void Put(std::string& record, const char* name, const std::string& text) {
        for (size_t i = 1; i < table.size(); ++i)
            if (TrimText(FieldText8(table[i].FieldName)) == name) {
                strings[0][kValueText] = record;
                strings[i][kValueText] = text;
                int error = 0;
                StoreField(static_cast<int>(i), strings, table, error);
                record = strings[0][kValueText];
                return;
            }
    }
};

// Four letters or digits, one code for each of 36^4 numbers.
std::string Code(int n) {
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string code(4, '0');
    for (int i = 3; i >= 0; --i, n /= 36) code[static_cast<size_t>(i)] = digits[n % 36];
    return code;
}

bool Generate(const std::string& lib) {
    Form client, sheet;
    if (!client.Load(lib, "CLIENT") || !sheet.Load(lib, "TIMESH") || client.Field("ACCOUNT") == nullptr ||
        sheet.Field("HOURS") == nullptr)
        return false;
    uint32_t seed = 2024;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFFFF; };
    char buf[64];
    std::ofstream clients("PRACTICE/CLIENT.DB", std::ios::binary | std::ios::trunc);
    std::vector<std::string> names;
    for (int r = 1; r <= kClients; ++r) {
        std::string rec = client.blank;
        client.Put(rec, "ACCOUNT", Code(r));
        names.push_back(Utf8ToCp437(std::string(kLast[next() % 15]) + ", " + kFirst[next() % 8]));
        client.Put(rec, "NAME", names.back());
        std::snprintf(buf, sizeof buf, "%u Main St", next() % 9000 + 100);
        client.Put(rec, "ADDRESS", buf);
        client.Put(rec, "CITY", kCities[next() % 8]);
        client.Put(rec, "STATE", "TX");
        std::snprintf(buf, sizeof buf, "%05u", next() % 90000 + 10000);
        client.Put(rec, "ZIP", buf);
        std::snprintf(buf, sizeof buf, "(512) 555-%04u", next() % 10000);
        client.Put(rec, "PHONE", buf);
        std::snprintf(buf, sizeof buf, "%02u-%02u-%04u", next() % 12 + 1, next() % 28 + 1, 1950 + next() % 50);
        client.Put(rec, "BIRTH", buf);
        clients.write(rec.data(), static_cast<std::streamsize>(rec.size()));
    }
    // The time sheets vary in what changes from one to the next; the rest of
    // a sheet is put once per return.
    std::ofstream sheets("PRACTICE/TIMESH.DB", std::ios::binary | std::ios::trunc);
    std::string rec = sheet.blank;
    for (int r = 0; r < kTimeSheets; ++r) {
        if (r % 10 == 0) {
            const int c = static_cast<int>(next() % kClients);
            sheet.Put(rec, "ACCOUNT", Code(c + 1));
            sheet.Put(rec, "CLIENT", names[static_cast<size_t>(c)]);
            std::snprintf(buf, sizeof buf, "%04u", r / 10 % 10000);
            sheet.Put(rec, "RETNO", buf);
            std::snprintf(buf, sizeof buf, "E%02u", next() % 20 + 1);
            sheet.Put(rec, "EMPNO", buf);
            sheet.Put(rec, "EMPNAME", Utf8ToCp437(std::string(kLast[next() % 15]) + ", Pat"));
            sheet.Put(rec, "RSTATUS", "W");
        }
        std::snprintf(buf, sizeof buf, "%02u-%02u-2025", next() % 12 + 1, next() % 28 + 1);
        sheet.Put(rec, "WORKDATE", buf);
        std::snprintf(buf, sizeof buf, "%02u", next() % 8 + 1);
        sheet.Put(rec, "WORKCODE", buf);
        sheet.Put(rec, "WORKDESC", "Return preparation");
        const unsigned quarters = next() % 40 + 1;
        std::snprintf(buf, sizeof buf, "%u.%02u", quarters / 4, quarters % 4 * 25);
        sheet.Put(rec, "HOURS", buf);
        const unsigned rate = 40 + next() % 12 * 10;
        sheet.Put(rec, "RATE", std::to_string(rate));
        std::snprintf(buf, sizeof buf, "%.2f", quarters / 4.0 * rate);
        sheet.Put(rec, "AMOUNT", buf);
        sheet.Put(rec, "COMMENT", kComments[next() % 6]);
        sheet.Put(rec, "BILLED", next() % 3 == 0 ? "" : "B");
        sheets.write(rec.data(), static_cast<std::streamsize>(rec.size()));
    }
    return true;
}

std::string Capture(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, p) != nullptr) out += buf;
        ::pclose(p);
    }
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    std::string lib = argc > 1 ? argv[1] : ExecutableDir() + "/../lib";
    char here[4096];
    if (lib[0] != '/' && ::getcwd(here, sizeof here) != nullptr) lib = std::string(here) + "/" + lib;
    const std::string practice = FindProgram("vosk-practice");
    std::string folder;
    bool own = false;
    if (!benchkit::EnterScratchFolder(argc, argv, 2, "export-bench", folder, own)) return 1;
    std::system(("rm -rf PRACTICE && mkdir PRACTICE && cp '" + lib + "'/*.QSL '" + lib + "'/*.QFL PRACTICE/").c_str());
    if (!Generate(lib + "/VOSK15.QSL")) {
        std::printf("export_bench: the library in %s has not got the CLIENT and TIMESH forms; nothing was "
                    "measured.\n", lib.c_str());
        return 0;
    }
    // The CSV files of the same rows, and the tables they are imported into.
    std::system(("'" + practice + "' export PRACTICE --csv csv >/dev/null 2>&1").c_str());
    std::system(("'" + practice + "' export PRACTICE --sqlite export.sqlite >/dev/null 2>&1").c_str());
    const std::string schema = Capture("sqlite3 export.sqlite '.schema CLIENT' '.schema TIMESH' | grep '^CREATE TABLE'");
    std::ofstream("schema.sql", std::ios::binary | std::ios::trunc) << schema << "\n";

    const std::vector<std::string> exportRun = {practice, "export", "PRACTICE", "--sqlite", "export.sqlite"};
    const std::vector<std::string> importRun = {"sqlite3", "import.sqlite", ".import --csv --skip 1 csv/CLIENT.csv CLIENT",
                                                ".import --csv --skip 1 csv/TIMESH.csv TIMESH"};
    auto freshImport = [&] {
        std::remove("import.sqlite");
        std::system("sqlite3 import.sqlite < schema.sql");
    };
    freshImport();
    benchkit::RunDirect(importRun, {}).seconds;
    const std::string counts = "'SELECT count(*) FROM CLIENT' 'SELECT count(*) FROM TIMESH' "
                               "'SELECT sum(HOURS), sum(AMOUNT) FROM TIMESH'";
    const std::string exported = Capture("sqlite3 export.sqlite " + counts);
    const std::string imported = Capture("sqlite3 import.sqlite " + counts);

    std::vector<double> exportSeconds, importSeconds, ratios;
    for (int round = 0; round < kRounds; ++round) {
        freshImport();
        double e = 0, i = 0;
        if (round % 2 == 0) {
            e = benchkit::RunDirect(exportRun, {}).seconds;
            i = benchkit::RunDirect(importRun, {}).seconds;
        } else {
            i = benchkit::RunDirect(importRun, {}).seconds;
            e = benchkit::RunDirect(exportRun, {}).seconds;
        }
        exportSeconds.push_back(e);
        importSeconds.push_back(i);
        ratios.push_back(e / i);
    }
    std::printf("export to SQLite: %d clients and %d time sheets\n", kClients, kTimeSheets);
    std::printf("  vosk-practice export --sqlite (all files, keys, indexes, views) %8.3f s\n", benchkit::MedianOf(exportSeconds));
    std::printf("  sqlite3 .import of the same rows from CSV (no index)            %8.3f s\n", benchkit::MedianOf(importSeconds));
    std::printf("  ratio export / .import                                          %8.2f\n", benchkit::MedianOf(ratios));
    if (exported != imported)
        std::printf("  (the two databases differ: export %s, import %s!)\n", exported.c_str(), imported.c_str());
    if (own) std::system(("rm -rf '" + folder + "'").c_str());
    return 0;
}
