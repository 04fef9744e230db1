// Speed of whole reports beside sqlite3 on the same rows.  Three reports,
// each over generated data files (the rows also loaded into an sqlite3
// table beforehand; the load is not timed):
//   address  clients in TX sorted by name, through the library's CLIENT
//            layout, at 100,000 and 1,000,000 clients; VOSK-1 three times
//            over: with room to sort in one pass, with its own string space
//            (which sorts this many matches in passes through temporary
//            files), and with a small VOSK_STRING_SPACE that forces many
//            passes;
//            sqlite3: SELECT name, address, city, state, zip FROM clients
//                     WHERE state = 'TX' ORDER BY name;
//   related  every return in file order with the name and city of its
//            client, a related column through the return's client account
//            (1% of the returns name no client), at 100,000 returns x 100,000
//            clients and 1,000,000 x 1,000,000;
//            sqlite3: SELECT r.retno, c.name, c.city FROM returns r
//                     LEFT JOIN clients c ON c.account = r.client;
//   grouped  every client by state, each group with the total of its fees and
//            a grand total, at 100,000 and 1,000,000 clients;
//            sqlite3: the same rows ordered by state, and the totals:
//                     SELECT state, name, fee FROM clients ORDER BY state;
//                     SELECT state, SUM(fee) FROM clients GROUP BY state;
//                     SELECT SUM(fee) FROM clients;
// No side has an index.  Every run is a whole process timed from its start
// to its end; VOSK-1 runs the definition on the headless console.  The
// contenders run in turn for seven rounds (one when a single run takes more
// than ten seconds); the medians are printed with the ratios to sqlite3 and
// the budget each report is held to.  Each size is measured in the two file
// states of BENCHKIT.h: "written" and "settled".  Before the rounds every
// contender runs once untimed, and the outputs of that run are checked.
//
//   report_bench [--bin DIR] [--lib DIR] [--only REPORT] [--sizes N,N] [--limit SECONDS] [--folder DIR]
//     --bin     where VOSK-1 is (default: beside this program)
//     --lib     the compiled library holding CLIENT.AFF (default: DIR/../lib)
//     --only    address, related or grouped: that report alone
//     --sizes   the row counts (default 100000,1000000)
//     --limit   a run not ended after this many seconds is stopped and its
//               time shown as "> limit" (default 600)
//     --folder  the scratch folder (default: a new one under /tmp, removed
//               afterwards)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "BENCHKIT.h"
#include "LAYOUTS.h"
#include "PROCESS.h"

using benchkit::Contender;

namespace {

const char* const kStreets[] = {"Main St", "Oak Ave", "Elm Street", "Maple Dr", "Cedar Ln", "Park Blvd", "Pine Rd"};
const char* const kCities[] = {"Austin", "Dallas", "Houston", "Tulsa", "Denver", "Phoenix", "El Paso", "Omaha"};
const char* const kStates[] = {"TX", "OK", "CO", "AZ", "NM", "NE", "KS", "LA"};

struct Options {
    std::string bin, lib, only, folder;
    std::vector<int> sizes = {100000, 1000000};
    double limit = 600;
};

const std::vector<std::string> kHeadless = {"VOSK_CONSOLE=headless", "VOSK_SCREEN=/dev/null", "VOSK_KEYS=keys",
                                            "VOSK_HANDOVER="};

struct Place {
    int pos = 0, width = 0;
};

Place FieldPlace(const Layout& layout, const char* name) {
    Place p;
    FieldPosition(layout, FieldIndexOf(name, layout), p.pos, p.width);
    return p;
}

void Put(std::string& rec, const Place& p, const std::string& value) {
    for (int i = 0; i < p.width; ++i)
        rec[static_cast<size_t>(p.pos - 1 + i)] = i < static_cast<int>(value.size()) ? value[static_cast<size_t>(i)] : ' ';
}

std::string Trimmed(const std::string& rec, const Place& p) {
    std::string s = rec.substr(static_cast<size_t>(p.pos - 1), static_cast<size_t>(p.width));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

struct Random {
    uint32_t seed;
    uint32_t operator()() { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFFFF; }
};


void Sqlite(const std::string& database, const std::string& create, const std::string& table, const std::string& tsv) {
    std::remove(database.c_str());
    std::system(("sqlite3 " + database + " '" + create + "' '.mode tabs' '.import " + tsv + " " + table + "'").c_str());
}

// ---- Layouts of the related and grouped reports --------------------------------

struct BenchField {
    const char* name;
    int type, store;
    const char* linked;  // the linked form of a Linked field
    int linkField;
    int decimals;
};

void PutWord(std::string& s, size_t at, int value) {
    s[at] = static_cast<char>(value & 0xFF);
    s[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

// Writes NAME.AFF and returns its layout.
Layout WriteLayout(const std::string& name, const std::vector<BenchField>& fields) {
    int length = 1;
    for (const BenchField& f : fields) length += f.store;
    std::string image(40, '\0');
    PutWord(image, 0, static_cast<int>(fields.size()));
    PutWord(image, 2, length);
    for (const BenchField& f : fields) {
        std::string r(40, '\0');
        PutWord(r, 8, f.store);
        PutWord(r, 10, f.type);
        std::string picture = PadName(f.linked);
        std::memcpy(r.data() + 12, picture.data(), 8);
        PutWord(r, 20, f.linkField);
        PutWord(r, 32, f.decimals);
        std::string n = PadName(f.name);
        std::memcpy(r.data() + 24, n.data(), 8);
        image += r;
    }
    std::string bytes = std::string("\xFD\0\0\0\0\0\0", 7) + image + "\x1A";
    std::ofstream(name + ".AFF", std::ios::binary | std::ios::trunc) << bytes;
    Layout layout;
    DecodeLayout(bytes, layout);
    return layout;
}

const std::vector<BenchField> kClientFields = {{"ACCOUNT", FieldKind::Text, 8, "", 0, 0},
                                               {"NAME", FieldKind::Text, 26, "", 0, 0},
                                               {"CITY", FieldKind::Text, 13, "", 0, 0},
                                               {"STATE", FieldKind::UpperText, 2, "", 0, 0},
                                               {"FEE", FieldKind::Money, 8, "", 0, 2}};
const std::vector<BenchField> kReturnFields = {{"RETNO", FieldKind::Text, 8, "", 0, 0},
                                               {"CLIENT", FieldKind::Linked, 8, "CLIENT", 1, 0},
                                               {"YEAR", FieldKind::Integer, 2, "", 0, 0}};

// CLIENT.DB of n clients (accounts in another order than the file's) and
// its rows; fees in whole cents.
void GenerateClients(int n) {
    Layout layout = WriteLayout("CLIENT", kClientFields);
    Place account = FieldPlace(layout, "ACCOUNT"), name = FieldPlace(layout, "NAME"), city = FieldPlace(layout, "CITY"),
          state = FieldPlace(layout, "STATE"), fee = FieldPlace(layout, "FEE");
    std::ofstream db("CLIENT.DB", std::ios::binary | std::ios::trunc);
    std::ofstream rows("clients.tsv", std::ios::binary | std::ios::trunc);
    Random next{7};
    std::string rec(static_cast<size_t>(layout.RecordLength), ' ');
    char buf[32];
    for (int r = 1; r <= n; ++r) {
        std::fill(rec.begin(), rec.end(), ' ');
        std::snprintf(buf, sizeof buf, "C%07d", static_cast<int>((static_cast<int64_t>(r) * 7919) % n));
        Put(rec, account, buf);
        Put(rec, name, benchkit::ClientName(next));
        Put(rec, city, kCities[next() % 8]);
        Put(rec, state, kStates[next() % 8]);
        double amount = static_cast<double>(next() % 500000) / 100.0;
        std::memcpy(rec.data() + fee.pos - 1, &amount, 8);
        db.write(rec.data(), static_cast<std::streamsize>(rec.size()));
        std::snprintf(buf, sizeof buf, "%.2f", amount);
        rows << Trimmed(rec, account) << '\t' << Trimmed(rec, name) << '\t' << Trimmed(rec, city) << '\t'
             << Trimmed(rec, state) << '\t' << buf << '\n';
    }
}

// RETURNS.DB of n returns, each of a client of the n (one in a hundred of
// an account no client has), and its rows.
void GenerateReturns(int n) {
    Layout layout = WriteLayout("RETURNS", kReturnFields);
    Place number = FieldPlace(layout, "RETNO"), client = FieldPlace(layout, "CLIENT"), year = FieldPlace(layout, "YEAR");
    std::ofstream db("RETURNS.DB", std::ios::binary | std::ios::trunc);
    std::ofstream rows("returns.tsv", std::ios::binary | std::ios::trunc);
    Random next{11};
    std::string rec(static_cast<size_t>(layout.RecordLength), ' ');
    char buf[32];
    for (int r = 1; r <= n; ++r) {
        std::fill(rec.begin(), rec.end(), ' ');
        std::snprintf(buf, sizeof buf, "R%07d", r);
        Put(rec, number, buf);
        uint32_t pick = (next() << 8 ^ next()) % static_cast<uint32_t>(n);
        std::snprintf(buf, sizeof buf, "%c%07u", r % 100 == 0 ? 'X' : 'C', pick);
        Put(rec, client, buf);
        int16_t y = static_cast<int16_t>(2020 + r % 6);
        std::memcpy(rec.data() + year.pos - 1, &y, 2);
        db.write(rec.data(), static_cast<std::streamsize>(rec.size()));
        rows << Trimmed(rec, number) << '\t' << Trimmed(rec, client) << '\t' << y << '\n';
    }
}

// ---- Outputs -------------------------------------------------------------------

std::vector<std::string> ReadLines(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::string TrimRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The address report's lines, put in order; empty when the file is not in
// order of its first 26 columns (the name).  Equal names may come in any
// order: passes and one pass leave them in different orders.
std::vector<std::string> SortedLines(const std::string& file) {
    std::vector<std::string> lines = ReadLines(file);
    for (size_t i = 1; i < lines.size(); ++i)
        if (lines[i].compare(0, 26, lines[i - 1], 0, 26) < 0) return {};
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The related report's lines and sqlite3's rows as "number|name|city".
std::vector<std::string> RelatedRows(const std::string& file, bool fromSqlite) {
    std::vector<std::string> rows;
    for (const std::string& line : ReadLines(file)) {
        if (fromSqlite) {
            std::string row = line;
            for (char& c : row)
                if (c == '\t') c = '|';
            rows.push_back(row);
        } else if (line.size() >= 8) {
            std::string padded = line;
            padded.resize(8 + 1 + 26 + 1 + 13, ' ');
            rows.push_back(TrimRight(padded.substr(0, 8)) + "|" + TrimRight(padded.substr(9, 26)) + "|" +
                           TrimRight(padded.substr(36, 13)));
        }
    }
    return rows;
}

// ---- Running a comparison --------------------------------------------------------

struct Comparison {
    std::string title;
    std::vector<std::string> files;     // the files the state applies to
    std::vector<Contender> contenders;  // contenders[0] is sqlite3
    std::vector<std::string> labels;    // of contenders 1..
    double budget = 0;                  // the most contenders[budgetOf] may take, x sqlite3 (0: none)
    size_t budgetOf = 1;
    // Checks the outputs of the untimed runs (run after each); empty when
    // they agree, else what is wrong.  step: the contender just run.
    std::string (*check)(size_t step) = nullptr;
};

std::string Seconds(const Contender& c, double limit) {
    char buf[32];
    if (c.TimedOut())
        std::snprintf(buf, sizeof buf, ">%.0f", limit);
    else
        std::snprintf(buf, sizeof buf, "%.3f", c.Median());
    return buf;
}

void Header(const Comparison& cmp) {
    std::printf("\n%s\n", cmp.title.c_str());
    std::printf("%17s %-8s %6s %9s", "rows", "files", "rounds", "sqlite3 s");
    for (const std::string& l : cmp.labels) std::printf(" | %-24s", l.c_str());
    std::printf(" | budget\n%17s %-8s %6s %9s", "", "", "", "");
    for (size_t i = 0; i < cmp.labels.size(); ++i) std::printf(" | %9s %6s %7s", "seconds", "ratio", "peak MB");
    std::printf(" |\n");
}

void Measure(Comparison& cmp, const std::string& rowsText, const Options& o) {
    for (bool settled : {false, true}) {
        const char* state = settled ? "settled" : "written";
        if (settled) {
            bool dropped = true;
            for (const std::string& f : cmp.files) dropped = benchkit::DropFromCache(f.c_str()) && dropped;
            if (!dropped) {
                std::printf("%17s %-8s (the files could not be dropped from the page cache; not measured)\n",
                            rowsText.c_str(), state);
                continue;
            }
        }
        // Once each, untimed: the outputs are checked here (every round
        // writes them again), and every program is warm when the timing
        // starts.
        std::string wrong;
        double slowest = 0;
        bool stopped = false;
        for (size_t i = 0; i < cmp.contenders.size(); ++i) {
            benchkit::Run r = benchkit::TimeRun(cmp.contenders[i].argv, cmp.contenders[i].env, o.limit);
            slowest = std::max(slowest, r.seconds);
            stopped = stopped || r.timedOut;
            if (wrong.empty() && !r.timedOut && cmp.check != nullptr) wrong = cmp.check(i);
        }
        int rounds = slowest > 10 ? 1 : 7;
        benchkit::RunRounds(cmp.contenders, rounds, o.limit);
        const Contender& base = cmp.contenders[0];
        std::printf("%17s %-8s %6d %9s", rowsText.c_str(), state, rounds, Seconds(base, o.limit).c_str());
        for (size_t i = 1; i < cmp.contenders.size(); ++i) {
            const Contender& c = cmp.contenders[i];
            char ratio[32];
            std::snprintf(ratio, sizeof ratio, c.TimedOut() ? ">%.0f" : "%.2f", benchkit::RatioTo(c, base));
            std::printf(" | %9s %6s %7.1f", Seconds(c, o.limit).c_str(), ratio, static_cast<double>(c.PeakKb()) / 1024.0);
        }
        double ratio = benchkit::RatioTo(cmp.contenders[cmp.budgetOf], base);
        bool met = !cmp.contenders[cmp.budgetOf].TimedOut() && ratio <= cmp.budget;
        if (cmp.budget > 0)
            std::printf(" | <= %.2fx %s", cmp.budget, met ? "met" : "NOT met");
        else
            std::printf(" | none");
        std::printf("%s%s\n", wrong.empty() ? "" : "  ", wrong.c_str());
        std::fflush(stdout);
    }
}

// ---- The three reports ------------------------------------------------------------

const char* kAddressDefinition =
    "File: CLIENT\r\nType: ADDRESS.TXT\r\nCriteria: STATE=TX\r\n"
    "Fields: NAME Sorted\r\nFields: ADDRESS\r\nFields: CITY\r\nFields: STATE\r\nFields: ZIP\r\n.Enddef\r\n"
    ".Data\r\n"
    "\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0 "
    "\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0 "
    "\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0 \xF0\xF0 \xF0\xF0\xF0\xF0\xF0\r\n";

// CLIENT.DB of n records laid out by the library's CLIENT layout, and its
// rows.
void GenerateAddressClients(const Layout& layout, int n) {
    Place account = FieldPlace(layout, "ACCOUNT"), name = FieldPlace(layout, "NAME"),
          address = FieldPlace(layout, "ADDRESS"), city = FieldPlace(layout, "CITY"),
          state = FieldPlace(layout, "STATE"), zip = FieldPlace(layout, "ZIP");
    std::ofstream db("CLIENT.DB", std::ios::binary | std::ios::trunc);
    std::ofstream rows("clients.tsv", std::ios::binary | std::ios::trunc);
    Random next{2024};
    std::string rec(static_cast<size_t>(layout.RecordLength), ' ');
    char buf[64];
    for (int r = 1; r <= n; ++r) {
        std::fill(rec.begin(), rec.end(), ' ');
        std::snprintf(buf, sizeof buf, "%04X", r & 0xFFFF);
        Put(rec, account, buf);
        Put(rec, name, benchkit::ClientName(next));
        std::snprintf(buf, sizeof buf, "%u %s", next() % 9000 + 100, kStreets[next() % 7]);
        Put(rec, address, buf);
        Put(rec, city, kCities[next() % 8]);
        Put(rec, state, kStates[next() % 8]);
        std::snprintf(buf, sizeof buf, "%05u", next() % 90000 + 10000);
        Put(rec, zip, buf);
        db.write(rec.data(), static_cast<std::streamsize>(rec.size()));
        rows << Trimmed(rec, account) << '\t' << Trimmed(rec, name) << '\t' << Trimmed(rec, address) << '\t'
             << Trimmed(rec, city) << '\t' << Trimmed(rec, state) << '\t' << Trimmed(rec, zip) << '\n';
    }
}

std::vector<std::string> gFirstAddressLines;

std::string CheckAddress(size_t step) {
    if (step == 0) return "";
    std::vector<std::string> lines = SortedLines("ADDRESS.TXT");
    if (step == 1) {
        gFirstAddressLines = lines;
        return ReadLines("sqlite.txt").size() == lines.size() ? "" : "(sqlite3 listed another number of rows!)";
    }
    return lines == gFirstAddressLines && !lines.empty() ? "" : "(the passes gave other lines or no order by name!)";
}

void AddressReport(const Options& o, const std::string& vosk1) {
    Layout layout;
    if (!ReadLayoutFile(o.lib + "/CLIENT.AFF", layout) || FieldIndexOf("STATE", layout) == 0) {
        std::printf("\nclient address report: no CLIENT.AFF with a STATE field in %s; not measured.\n", o.lib.c_str());
        return;
    }
    std::system(("cp '" + o.lib + "/CLIENT.AFF' .").c_str());
    std::ofstream("ADDRESS.RPT", std::ios::binary | std::ios::trunc) << kAddressDefinition;
    std::vector<std::string> onePass = kHeadless, manyPasses = kHeadless;
    onePass.push_back("VOSK_STRING_SPACE=100000000");
    manyPasses.push_back("VOSK_STRING_SPACE=20000");  // 469 keys a pass
    Comparison cmp;
    cmp.title = "client address report: STATE = TX, sorted by name, written to a file";
    cmp.labels = {"VOSK-1 one pass", "VOSK-1 own space", "VOSK-1 many passes"};
    cmp.budget = 0.5;
    cmp.budgetOf = 2;
    cmp.check = CheckAddress;
    Header(cmp);
    for (int n : o.sizes) {
        GenerateAddressClients(layout, n);
        Sqlite("clients.sqlite",
               "CREATE TABLE clients(account TEXT, name TEXT, address TEXT, city TEXT, state TEXT, zip TEXT);",
               "clients", "clients.tsv");
        cmp.files = {"CLIENT.DB", "clients.sqlite"};
        cmp.contenders = {{{"sqlite3", "clients.sqlite", ".output sqlite.txt",
                            "SELECT name, address, city, state, zip FROM clients WHERE state = 'TX' ORDER BY name;"},
                           {}, {}},
                          {{vosk1, "ADDRESS"}, onePass, {}},
                          {{vosk1, "ADDRESS"}, kHeadless, {}},
                          {{vosk1, "ADDRESS"}, manyPasses, {}}};
        Measure(cmp, std::to_string(n), o);
    }
}

const std::string kRelatedDefinition =
    "File: RETURNS\r\nType: RETCLI.TXT\r\n"
    "Fields: RETNO\r\nFields: Related CLIENT Field 2\r\nFields: Related CLIENT Field 3\r\n.Enddef\r\n"
    ".Data\r\n" +
    std::string(8, '\xF0') + " " + std::string(26, '\xF0') + " " + std::string(13, '\xF0') + "\r\n";

std::string CheckRelated(size_t step) {
    if (step == 0) return "";
    return RelatedRows("RETCLI.TXT", false) == RelatedRows("sqlite.txt", true)
               ? ""
               : "(the report and sqlite3 gave other rows!)";
}

void RelatedReport(const Options& o, const std::string& vosk1) {
    std::ofstream("RETCLI.RPT", std::ios::binary | std::ios::trunc) << kRelatedDefinition;
    Comparison cmp;
    cmp.title = "related-column report: every return with its client's name and city, in file order";
    cmp.labels = {"VOSK-1"};
    cmp.budget = 1.0;
    cmp.check = CheckRelated;
    Header(cmp);
    for (int n : o.sizes) {
        GenerateClients(n);
        GenerateReturns(n);
        Sqlite("returns.sqlite", "CREATE TABLE clients(account TEXT, name TEXT, city TEXT, state TEXT, fee REAL);",
               "clients", "clients.tsv");
        std::system("sqlite3 returns.sqlite 'CREATE TABLE returns(retno TEXT, client TEXT, year INTEGER);' "
                    "'.mode tabs' '.import returns.tsv returns'");
        cmp.files = {"CLIENT.DB", "RETURNS.DB", "returns.sqlite"};
        cmp.contenders = {{{"sqlite3", "returns.sqlite", ".mode tabs", ".output sqlite.txt",
                            "SELECT r.retno, c.name, c.city FROM returns r LEFT JOIN clients c ON c.account = r.client;"},
                           {}, {}},
                          {{vosk1, "RETCLI"}, kHeadless, {}}};
        Measure(cmp, std::to_string(n) + " x " + std::to_string(n), o);
    }
}

const std::string kGroupedDefinition =
    "File: CLIENT\r\nType: GROUPED.TXT\r\n"
    "Fields: STATE Grouped\r\nFields: NAME\r\nFields: Total FEE\r\n.Enddef\r\n"
    ".Group\r\nState \xF0\xF0\r\n.Data\r\n" +
    std::string(26, '\xF0') + " " + std::string(12, '\xF0') + "\r\n.Enddata\r\n" + std::string(27, ' ') +
    std::string(12, '\xF0') + "\r\n.Endgroup\r\nAll states" + std::string(17, ' ') + std::string(12, '\xF0') + "\r\n";

int gGroupedRows = 0;

std::string CheckGrouped(size_t step) {
    if (step == 0) {
        std::vector<std::string> rows = ReadLines("sqlite.txt");
        return rows.size() == static_cast<size_t>(gGroupedRows) + 8 + 1 ? "" : "(sqlite3 listed another number of rows!)";
    }
    // The data lines: a name in the first column, a fee at the end.
    // (A group's header comes again at the top of every page.)
    size_t lines = 0;
    std::set<std::string> groups;
    for (const std::string& l : ReadLines("GROUPED.TXT")) {
        if (l.rfind("State ", 0) == 0) groups.insert(l);
        else if (!l.empty() && l[0] != ' ' && l.rfind("All states", 0) != 0) ++lines;
    }
    return lines == static_cast<size_t>(gGroupedRows) && groups.size() == 8 ? "" : "(the report lists other rows or groups!)";
}

void GroupedReport(const Options& o, const std::string& vosk1) {
    std::ofstream("GROUPED.RPT", std::ios::binary | std::ios::trunc) << kGroupedDefinition;
    Comparison cmp;
    cmp.title = "grouped report with totals: every client by state, the fees totalled per state and in all";
    cmp.labels = {"VOSK-1"};
    cmp.check = CheckGrouped;
    Header(cmp);
    for (int n : o.sizes) {
        gGroupedRows = n;
        GenerateClients(n);
        Sqlite("clients.sqlite", "CREATE TABLE clients(account TEXT, name TEXT, city TEXT, state TEXT, fee REAL);",
               "clients", "clients.tsv");
        cmp.files = {"CLIENT.DB", "clients.sqlite"};
        cmp.contenders = {{{"sqlite3", "clients.sqlite", ".output sqlite.txt",
                            "SELECT state, name, fee FROM clients ORDER BY state; "
                            "SELECT state, SUM(fee) FROM clients GROUP BY state; SELECT SUM(fee) FROM clients;"},
                           {}, {}},
                          {{vosk1, "GROUPED"}, kHeadless, {}}};
        Measure(cmp, std::to_string(n), o);
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--bin") o.bin = argv[i + 1];
        else if (a == "--lib") o.lib = argv[i + 1];
        else if (a == "--only") o.only = argv[i + 1];
        else if (a == "--folder") o.folder = argv[i + 1];
        else if (a == "--limit") o.limit = std::atof(argv[i + 1]);
        else if (a == "--sizes") o.sizes = benchkit::NumbersOf(argv[i + 1]);
        else {
            std::fprintf(stderr, "report_bench: unknown option %s\n", a.c_str());
            return 2;
        }
    }
    if (o.bin.empty()) o.bin = ExecutableDir();
    if (o.lib.empty()) o.lib = o.bin + "/../lib";
    std::string vosk1 = o.bin + "/VOSK-1";
    if (access(vosk1.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "report_bench: no VOSK-1 in %s\n", o.bin.c_str());
        return 2;
    }
    bool own = o.folder.empty();
    if (own) {
        char templ[] = "/tmp/vosk-report-bench-XXXXXX";
        o.folder = mkdtemp(templ);
    }
    if (chdir(o.folder.c_str()) != 0) {
        std::perror(o.folder.c_str());
        return 1;
    }
    std::ofstream("keys", std::ios::binary | std::ios::trunc) << "";
    std::printf("reports beside sqlite3 (%s); VOSK-1 from %s; %ld cores\n",
                "files: written = as just written, settled = dropped from the page cache, then read once",
                o.bin.c_str(), sysconf(_SC_NPROCESSORS_ONLN));
    if (o.only.empty() || o.only == "address") AddressReport(o, vosk1);
    if (o.only.empty() || o.only == "related") RelatedReport(o, vosk1);
    if (o.only.empty() || o.only == "grouped") GroupedReport(o, vosk1);
    if (own) std::system(("rm -rf '" + o.folder + "'").c_str());
    return 0;
}
