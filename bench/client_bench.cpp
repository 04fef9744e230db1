// Speed of a whole report beside sqlite3: a client address report (clients
// in TX, sorted by name, written to a file) over 100,000 and 1,000,000
// generated clients laid out by the library's CLIENT layout.  VOSK-1 runs
// the definition on the headless console; sqlite3 runs the same query on the
// same rows, loaded into a table beforehand (the load is not timed).  Each
// run is a whole process, timed from its start to its end.  VOSK-1 runs
// three times over: with room to sort in one pass, with its own string space
// (which sorts this many matches in passes through temporary files), and
// with a small VOSK_STRING_SPACE that forces many passes (27 at 100,000
// clients, 267 at 1,000,000).  The four commands run in turn for seven
// rounds; the medians are printed with the ratios.  Each size is measured
// twice: with the data files as they were just written, and read back from
// the disk (written out and dropped from memory first, as after a restart).
//
// The sqlite3 side is the shell run as
//   sqlite3 clients.sqlite '.output sqlite.txt' "SELECT name, address, city,
//     state, zip FROM clients WHERE state = 'TX' ORDER BY name;"
// on a table of the six fields as text, loaded with ".import" (no index:
// neither side has one for STATE or NAME).
//
//   client_bench [LIBRARY-DIR [FOLDER]]
//     LIBRARY-DIR  the compiled library holding CLIENT.AFF (default ../lib
//                  beside this program); FOLDER the scratch folder (default a
//                  new one under /tmp, removed afterwards)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "BENCHRUN.h"
#include "LAYOUTS.h"
#include "PROCESS.h"

namespace {

const char* const kLast[] = {"Smith", "Johnson", "Williams", "Brown", "Jones", "Garcia", "Miller", "Davis",
                             "Rodriguez", "Martinez", "Hernandez", "Lopez", "Gonzalez", "Wilson", "Anderson",
                             "Thomas", "Taylor", "Moore", "Jackson", "Martin", "Lee", "Perez", "Thompson", "White"};
const char* const kFirst[] = {"James", "Mary", "Robert", "Patricia", "John", "Jennifer", "Michael", "Linda",
                              "David", "Elizabeth", "William", "Barbara", "Richard", "Susan", "Joseph", "Jessica"};
const char* const kStreets[] = {"Main St", "Oak Ave", "Elm Street", "Maple Dr", "Cedar Ln", "Park Blvd", "Pine Rd"};
const char* const kCities[] = {"Austin", "Dallas", "Houston", "Tulsa", "Denver", "Phoenix", "El Paso", "Omaha"};
const char* const kStates[] = {"TX", "OK", "CO", "AZ", "NM", "NE", "KS", "LA"};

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

// CLIENT.DB of n records, and the same rows as tab-separated lines.
void Generate(const Layout& layout, int n, const std::string& tsv) {
    Place account = FieldPlace(layout, "ACCOUNT"), name = FieldPlace(layout, "NAME"),
          address = FieldPlace(layout, "ADDRESS"), city = FieldPlace(layout, "CITY"),
          state = FieldPlace(layout, "STATE"), zip = FieldPlace(layout, "ZIP");
    std::ofstream db("CLIENT.DB", std::ios::binary | std::ios::trunc);
    std::ofstream rows(tsv, std::ios::binary | std::ios::trunc);
    uint32_t seed = 2024;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFFFF; };
    std::string rec(static_cast<size_t>(layout.RecordLength), ' ');
    char buf[64];
    for (int r = 1; r <= n; ++r) {
        std::fill(rec.begin(), rec.end(), ' ');
        std::snprintf(buf, sizeof buf, "%04X", r & 0xFFFF);
        Put(rec, account, buf);
        Put(rec, name, std::string(kLast[next() % 24]) + ", " + kFirst[next() % 16] + " " +
                           static_cast<char>('A' + next() % 26) + ".");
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

const char* kDefinition =
    "File: CLIENT\r\nType: ADDRESS.TXT\r\nCriteria: STATE=TX\r\n"
    "Fields: NAME Sorted\r\nFields: ADDRESS\r\nFields: CITY\r\nFields: STATE\r\nFields: ZIP\r\n.Enddef\r\n"
    ".Data\r\n"
    "\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0 "
    "\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0 "
    "\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0 \xF0\xF0 \xF0\xF0\xF0\xF0\xF0\r\n";

const char* kQuery =
    "SELECT name, address, city, state, zip FROM clients WHERE state = 'TX' ORDER BY name;";

// One command of the comparison and its times, one a round.
struct Contender {
    std::vector<std::string> argv, env;
    std::vector<double> seconds;
};

// The contenders run in turn, round after round (each round starting with
// the next one), so that the machine's speed drifting during the run
// touches them all alike.  A contender's time is the median of its rounds;
// its ratio to the first contender is the median of the ratios within the
// rounds.
constexpr int kRounds = 7;

void RunRounds(std::vector<Contender>& contenders) {
    for (Contender& c : contenders) c.seconds.clear();
    for (int round = 0; round < kRounds; ++round)
        for (size_t i = 0; i < contenders.size(); ++i) {
            Contender& c = contenders[(static_cast<size_t>(round) + i) % contenders.size()];
            c.seconds.push_back(TimeRun(c.argv, c.env));
        }
}

double RatioTo(const Contender& c, const Contender& base) {
    std::vector<double> ratios;
    for (size_t r = 0; r < c.seconds.size() && r < base.seconds.size(); ++r)
        if (base.seconds[r] > 0) ratios.push_back(c.seconds[r] / base.seconds[r]);
    return MedianOf(ratios);
}

// Writes the file out to the disk and drops it from the system's memory, so
// that the next program to read it reads it from the disk.  False when the
// system would not.
bool DropFromMemory(const char* name) {
    int fd = open(name, O_RDONLY);
    if (fd < 0) return false;
    bool ok = fsync(fd) == 0 && posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
    close(fd);
    return ok;
}

// The lines of a report file, put in order; empty when the file is not in
// order of its first 26 columns (the name).  Equal names may come in any
// order: passes and one pass leave them in different orders.
std::vector<std::string> SortedLines(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!lines.empty() && line.compare(0, 26, lines.back(), 0, 26) < 0) return {};
        lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

size_t Lines(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    size_t n = 0;
    std::string line;
    while (std::getline(in, line)) ++n;
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    std::string lib = argc > 1 ? argv[1] : ExecutableDir() + "/../lib";
    Layout layout;
    if (!ReadLayoutFile(lib + "/CLIENT.AFF", layout) || FieldIndexOf("STATE", layout) == 0) {
        std::printf("client_bench: no CLIENT.AFF with a STATE field in %s (the library has not got the\n"
                    "client form); nothing was measured.\n",
                    lib.c_str());
        return 0;
    }
    std::string vosk1 = FindProgram("VOSK-1");
    std::string folder;
    bool own = false;
    if (!EnterScratchFolder(argc, argv, 2, "client-bench", folder, own)) return 1;
    std::system(("cp '" + lib + "/CLIENT.AFF' .").c_str());
    std::ofstream("ADDRESS.RPT", std::ios::binary | std::ios::trunc) << kDefinition;
    std::ofstream("keys", std::ios::binary | std::ios::trunc) << "";
    const std::vector<std::string> headless = {"VOSK_CONSOLE=headless", "VOSK_SCREEN=/dev/null", "VOSK_KEYS=keys",
                                               "VOSK_HANDOVER="};
    std::vector<std::string> onePass = headless, manyPasses = headless;
    onePass.push_back("VOSK_STRING_SPACE=100000000");
    manyPasses.push_back("VOSK_STRING_SPACE=20000");  // 469 keys a pass

    std::printf("client address report: STATE = TX, sorted by name, written to a file\n");
    std::printf("%9s %7s %-10s %9s | %-18s | %-18s | %-18s\n", "clients", "matches", "files", "sqlite3 s",
                "VOSK-1 one pass", "VOSK-1 own space", "VOSK-1 many passes");
    std::printf("%9s %7s %-10s %9s | %9s %8s | %9s %8s | %9s %8s\n", "", "", "", "", "seconds", "ratio", "seconds",
                "ratio", "seconds", "ratio");
    for (int n : {100000, 1000000}) {
        Generate(layout, n, "clients.tsv");
        std::remove("clients.sqlite");
        std::system("sqlite3 clients.sqlite 'CREATE TABLE clients(account TEXT, name TEXT, address TEXT, "
                    "city TEXT, state TEXT, zip TEXT);' '.mode tabs' '.import clients.tsv clients'");
        std::vector<Contender> c = {{{"sqlite3", "clients.sqlite", ".output sqlite.txt", kQuery}, {}, {}},
                                    {{vosk1, "ADDRESS"}, onePass, {}},
                                    {{vosk1, "ADDRESS"}, headless, {}},
                                    {{vosk1, "ADDRESS"}, manyPasses, {}}};
        // Twice: with the two files as they were just written (in the
        // memory of the system, as the programs that wrote them left them),
        // and read back from the disk (as after a restart: each program's
        // first run reads its file in its own way).
        for (bool fromDisk : {false, true}) {
            if (fromDisk && !(DropFromMemory("CLIENT.DB") && DropFromMemory("clients.sqlite"))) {
                std::printf("%9d %7s %-10s (the files could not be put out of memory; not measured)\n", n, "",
                            "from disk");
                continue;
            }
            // Once each before the rounds, untimed: the outputs are checked
            // here (the files are written again by every round), and every
            // program and file is warm when the timing starts.
            TimeRun(c[0].argv, c[0].env);
            size_t rows = Lines("sqlite.txt");
            TimeRun(c[1].argv, c[1].env);
            size_t matches = Lines("ADDRESS.TXT");
            std::vector<std::string> first = SortedLines("ADDRESS.TXT");
            TimeRun(c[2].argv, c[2].env);
            bool same = SortedLines("ADDRESS.TXT") == first;
            TimeRun(c[3].argv, c[3].env);
            same = same && SortedLines("ADDRESS.TXT") == first;
            RunRounds(c);
            double sqlite = MedianOf(c[0].seconds);
            std::printf("%9d %7zu %-10s %9.3f | %9.3f %8.2f | %9.3f %8.2f | %9.3f %8.2f%s%s\n", n, matches,
                        fromDisk ? "from disk" : "written", sqlite, MedianOf(c[1].seconds), RatioTo(c[1], c[0]),
                        MedianOf(c[2].seconds), RatioTo(c[2], c[0]), MedianOf(c[3].seconds), RatioTo(c[3], c[0]),
                        rows == matches ? "" : "  (sqlite3 listed another number of rows!)",
                        same ? "" : "  (the passes gave other lines or no order by name!)");
            std::fflush(stdout);
        }
    }
    if (own) std::system(("rm -rf '" + folder + "'").c_str());
    return 0;
}
